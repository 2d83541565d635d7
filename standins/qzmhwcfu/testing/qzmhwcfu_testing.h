// Test control of the hardware-configuration library.
#pragma once

#include <qzmhwcf/qzmhwcf.h>
#include <qzmhwcf/teds.h>

namespace qzmhwcfTesting {

// Replaces the configuration for the life of the object (a test's fixture),
// then restores the embedded default. `loaded()` tells whether the text was
// taken; `status()` why not.
class tScopedConfiguration {
 public:
  explicit tScopedConfiguration(std::u16string_view text) {
    nQZMHWCF100::tHardwareConfiguration::getInstance().loadConfiguration(text, _status, &_errorLine);
  }
  ~tScopedConfiguration() { nQZMHWCF100::tHardwareConfiguration::getInstance().restoreDefault(); }
  tScopedConfiguration(const tScopedConfiguration&) = delete;
  tScopedConfiguration& operator=(const tScopedConfiguration&) = delete;

  bool loaded() const { return _status.isOK(); }
  const nQZMDBG100::tStatus2& status() const { return _status; }
  uint32_t errorLine() const { return _errorLine; }

 private:
  nQZMDBG100::tStatus2 _status;
  uint32_t _errorLine = 0;
};

// Puts a sensor's data sheet on a physical channel for the life of the
// object, then restores what the channel had (its record or none).
// `written()` tells whether the channel took it.
class tScopedTeds {
 public:
  tScopedTeds(std::u16string_view physicalChannel, const nQZMHWCF100::tTedsRecord& record) {
    auto& store = nQZMHWCF100::tTedsStore::getInstance();
    nQZMHWCF100::tPhysicalChannel channel;
    if (!nQZMHWCF100::tHardwareConfiguration::getInstance().findPhysicalChannel(physicalChannel, channel, _status))
      return;
    _channel = channel.name;
    _had = store.find(_channel, _previous);
    store.write(_channel, record, _status);
  }
  // No data sheet on the channel for the life of the object.
  explicit tScopedTeds(std::u16string_view physicalChannel) {
    nQZMHWCF100::tPhysicalChannel channel;
    if (!nQZMHWCF100::tHardwareConfiguration::getInstance().findPhysicalChannel(physicalChannel, channel, _status))
      return;
    _channel = channel.name;
    _had = nQZMHWCF100::tTedsStore::getInstance().find(_channel, _previous);
    nQZMHWCF100::tTedsStore::getInstance().erase(_channel);
  }
  ~tScopedTeds() {
    if (_channel.empty()) return;
    auto& store = nQZMHWCF100::tTedsStore::getInstance();
    nQZMDBG100::tStatus2 local;
    if (_had) store.write(_channel, _previous, local);
    else store.erase(_channel);
  }
  tScopedTeds(const tScopedTeds&) = delete;
  tScopedTeds& operator=(const tScopedTeds&) = delete;

  bool written() const { return _status.isOK(); }

 private:
  nQZMDBG100::tStatus2 _status;
  std::u16string _channel;
  nQZMHWCF100::tTedsRecord _previous;
  bool _had = false;
};

}  // namespace qzmhwcfTesting

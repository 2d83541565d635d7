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

// A sensor with a TEDS memory on a physical channel for the life of the
// object (its memory as given), then what the channel had: its sensor
// and memory, or none. `attached()` tells whether the channel took it.
class tScopedTedsSensor {
 public:
  tScopedTedsSensor(std::u16string_view physicalChannel, const std::string& memory) {
    nQZMHWCF100::tPhysicalChannel channel;
    if (!nQZMHWCF100::tHardwareConfiguration::getInstance().findPhysicalChannel(physicalChannel, channel, _status))
      return;
    _channel = channel.name;
    auto& store = nQZMHWCF100::tTedsStore::getInstance();
    _had = store.readSensor(_channel, _previous);
    store.attachSensor(_channel, memory, _status);
  }
  ~tScopedTedsSensor() {
    if (_channel.empty()) return;
    auto& store = nQZMHWCF100::tTedsStore::getInstance();
    nQZMDBG100::tStatus2 local;
    if (_had) store.attachSensor(_channel, _previous, local);
    else store.detachSensor(_channel);
  }
  tScopedTedsSensor(const tScopedTedsSensor&) = delete;
  tScopedTedsSensor& operator=(const tScopedTedsSensor&) = delete;

  bool attached() const { return _status.isOK(); }

 private:
  nQZMDBG100::tStatus2 _status;
  std::u16string _channel;
  std::string _previous;
  bool _had = false;
};

// A handle on a system's hardware configuration for the life of the object.
class tScopedMHWConfiguration {
 public:
  explicit tScopedMHWConfiguration(std::u16string_view system = u"")
      : _handle(nQZMHWCF100::tMHWConfiguration::issue(system)) {}
  ~tScopedMHWConfiguration() { nQZMHWCF100::tMHWConfiguration::withdraw(_handle); }
  tScopedMHWConfiguration(const tScopedMHWConfiguration&) = delete;
  tScopedMHWConfiguration& operator=(const tScopedMHWConfiguration&) = delete;

  uint32_t handle() const { return _handle; }

 private:
  uint32_t _handle;
};

}  // namespace qzmhwcfTesting

// Test control of the hardware-configuration library.
#pragma once

#include <qzmhwcf/qzmhwcf.h>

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

}  // namespace qzmhwcfTesting

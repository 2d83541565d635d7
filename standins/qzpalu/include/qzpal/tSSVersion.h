// A packed component version: major in the top byte, then minor, update and
// phase nibbles, then a 12-bit build number. Compared as an unsigned number.
#pragma once

#include <cstddef>
#include <cstdint>

#include <qzpal/qzpal.h>

namespace nQZPAL100 {

class QZPALU_API tSSVersion {
 public:
  explicit tSSVersion(uint32_t packed) : _packed(packed) {}
  uint32_t packed() const { return _packed; }
  // "major.minor.update" followed by the phase letter and the build, such as
  // "25.0.1f5" (d development, a alpha, b beta, f final); always terminated.
  void toString(char* buffer, size_t size) const;

 private:
  uint32_t _packed;
};

}  // namespace nQZPAL100

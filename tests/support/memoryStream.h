// A big-endian byte sink and source over memory, for the tests of the
// external form.
#pragma once

#include <qzorb/iDataStream.h>
#include <qzorb/tObject.h>

#include <cstring>
#include <vector>

namespace reportablesTesting {

using nQZPAL100::tVector;

// Encodes values into a growing byte vector and decodes them again, most significant byte first.
// Writer methods all end in put and reader methods in take, so byte order and the handling of the
// status code are decided in those two places. The code is passed by reference through successive
// calls: once negative, it turns later writes and reads into no-ops. Nothing in the bytes marks a
// type, so values must be read in the order and widths they were written.
inline void mergeLocal(int32_t& code, int32_t local) { nQZORB100::mergeCode(code, local); }

class tMemoryWriter : public nQZWQSL100::iDataWriter {
 public:
  std::vector<uint8_t> bytes;

  // Shifts out the low `size` bytes from the highest down: 0x1225 with size 2 appends 0x12, then
  // 0x25. A positive code, a warning, does not stop the write.
  void put(uint64_t value, int size, int32_t& code) {
    if (code < 0) return;
    for (int i = size - 1; i >= 0; --i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
  }
  void writeByteArray(const tVector<uint8_t>& b, int32_t& code) override {
    put(b.size(), 4, code);
    for (uint8_t x : b) put(x, 1, code);
  }
  void writeWideString(const std::u16string& t, int32_t& code) override {
    // The count is in UTF-16 units, not bytes: u"ab" becomes 00 00 00 02 00 61 00 62.
    put(t.size(), 4, code);
    for (char16_t u : t) put(u, 2, code);
  }
  void writeInt8(int8_t v, int32_t& c) override { put(static_cast<uint8_t>(v), 1, c); }
  void writeInt8(uint8_t v, int32_t& c) override { put(v, 1, c); }
  void writeInt16(int16_t v, int32_t& c) override { put(static_cast<uint16_t>(v), 2, c); }
  void writeInt16(uint16_t v, int32_t& c) override { put(v, 2, c); }
  void writeInt32(int32_t v, int32_t& c) override { put(static_cast<uint32_t>(v), 4, c); }
  void writeInt32(uint32_t v, int32_t& c) override { put(v, 4, c); }
  void writeInt64(int64_t v, int32_t& c) override { put(static_cast<uint64_t>(v), 8, c); }
  void writeInt64(uint64_t v, int32_t& c) override { put(v, 8, c); }
  void writeFloat32(float v, int32_t& c) override {
    uint32_t bits;
    // Copies the bit pattern rather than converting the number, so 1.0f is written as 3F 80 00 00.
    std::memcpy(&bits, &v, 4);
    put(bits, 4, c);
  }
  void writeFloat64(double v, int32_t& c) override {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    put(bits, 8, c);
  }
};

class tMemoryReader : public nQZWQSL100::iDataReader {
 public:
  explicit tMemoryReader(std::vector<uint8_t> data) : bytes(std::move(data)) {}
  std::vector<uint8_t> bytes;
  // Index of the next unread byte; it stops at bytes.size() and stays put while the code is
  // negative.
  size_t position = 0;

  uint64_t take(int size, int32_t& code) {
    if (code < 0) return 0;
    int32_t local = 0;
    uint64_t value = 0;
    for (int i = 0; i < size; ++i) {
      value <<= 8;
      // Missing bytes count as zeros at the low end: with 0x12 alone left, a two-byte read gives
      // 0x1200 and the end-of-data warning.
      if (local == 0 && position < bytes.size()) value |= bytes[position++];
      else local = kWarningEndOfData;
    }
    mergeLocal(code, local);
    return value;
  }
  tVector<uint8_t> readByteArray(int32_t& code) override {
    tVector<uint8_t> out;
    uint32_t n = static_cast<uint32_t>(take(4, code));
    // Stopping at the warning keeps a corrupt count from looping up to four billion times. The
    // element that ran short is still appended, zero-filled.
    for (uint32_t i = 0; i < n && code != kWarningEndOfData; ++i) out.push_back(static_cast<uint8_t>(take(1, code)));
    return out;
  }
  std::u16string readWideString(int32_t& code) override {
    std::u16string out;
    uint32_t n = static_cast<uint32_t>(take(4, code));
    for (uint32_t i = 0; i < n && code != kWarningEndOfData; ++i) out.push_back(static_cast<char16_t>(take(2, code)));
    return out;
  }
  int8_t readInt8(int32_t& c) override { return static_cast<int8_t>(take(1, c)); }
  uint8_t readUInt8(int32_t& c) override { return static_cast<uint8_t>(take(1, c)); }
  int16_t readInt16(int32_t& c) override { return static_cast<int16_t>(take(2, c)); }
  uint16_t readUInt16(int32_t& c) override { return static_cast<uint16_t>(take(2, c)); }
  int32_t readInt32(int32_t& c) override { return static_cast<int32_t>(take(4, c)); }
  uint32_t readUInt32(int32_t& c) override { return static_cast<uint32_t>(take(4, c)); }
  int64_t readInt64(int32_t& c) override { return static_cast<int64_t>(take(8, c)); }
  uint64_t readUInt64(int32_t& c) override { return take(8, c); }
  float readFloat32(int32_t& c) override {
    uint32_t bits = static_cast<uint32_t>(take(4, c));
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
  }
  double readFloat64(int32_t& c) override {
    uint64_t bits = take(8, c);
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
  }
};

}  // namespace reportablesTesting

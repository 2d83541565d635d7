// Fuzzes the byte-stream reader over a status buffer as the kernel transport
// returns it: 3,072 bytes, byte 0 non-zero when a serialized Status follows in
// bytes 4 to 3071. The Status is read through the object reader; a Status
// that reads without error is written again and reads back the same. Then the
// same bytes go through the reader's own operations in an order that bytes 1
// to 3 choose, checking the end-of-data rule and the sequence bound.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <qzorb/tSafeObjectStream.h>

#include "fuzzCheck.h"
#include "utilities/byteStream.h"
#include "utilities/jsonStatusRecord.h"

using namespace nQZWQSL100;
using nQZMDBG100::tStatus2;

namespace {

constexpr size_t kStatusBufferSize = 3072;
constexpr uint32_t kSerializedOffset = 4;
constexpr uint32_t kSerializedSize = kStatusBufferSize - kSerializedOffset;


std::string describe(const tStatus2& status) {
  return std::to_string(status.getCode()) + "|" + status.getComponent() + "|" + status.getFile() + "|" +
         std::to_string(status.getLine()) + "|" + (status.getDescription() ? "d" : "-");
}

void readStatus(const uint8_t* serialized) {
  int32_t code = 0;
  tStatus2 status;
  {
    tVirtualDataReader data(serialized, kSerializedSize);
    nQZORB100::tSafeObjectReader reader(data, code);
    status.readExternal(reader);
    FUZZ_CHECK(data.position() <= kSerializedSize);
  }
  if (code < 0) return;

  tByteArray bytes;
  int32_t writeCode = 0;
  {
    tVirtualDataWriter data(bytes);
    nQZORB100::tSafeObjectWriter writer(data, writeCode);
    status.writeExternal(writer);
  }
  FUZZ_CHECK(writeCode == 0 && bytes.size() <= UINT32_MAX);
  int32_t againCode = 0;
  tStatus2 again;
  tVirtualDataReader data(bytes.data(), uint32_t(bytes.size()));
  nQZORB100::tSafeObjectReader reader(data, againCode);
  again.readExternal(reader);
  FUZZ_CHECK(againCode == 0 && data.position() == bytes.size());
  FUZZ_CHECK(describe(again) == describe(status));
}

// The reader's operations in an order from a small generator.
void readPrimitives(const uint8_t* bytes, uint32_t seed) {
  tVirtualDataReader reader(bytes, kSerializedSize);
  int32_t code = 0;
  uint32_t state = seed | 1;
  for (int step = 0; step < 64; ++step) {
    state = state * 1664525u + 1013904223u;
    const uint32_t before = reader.position();
    const uint32_t remaining = kSerializedSize - before;
    const int32_t codeBefore = code;
    uint32_t wanted = 0;  // the bytes the operation takes when the data holds them
    switch ((state >> 24) % 12) {
      case 0: reader.readInt8(code); wanted = 1; break;
      case 1: reader.readUInt8(code); wanted = 1; break;
      case 2: reader.readInt16(code); wanted = 2; break;
      case 3: reader.readUInt16(code); wanted = 2; break;
      case 4: reader.readInt32(code); wanted = 4; break;
      case 5: reader.readUInt32(code); wanted = 4; break;
      case 6: reader.readInt64(code); wanted = 8; break;
      case 7: reader.readUInt64(code); wanted = 8; break;
      case 8: reader.readFloat32(code); wanted = 4; break;
      case 9: reader.readFloat64(code); wanted = 8; break;
      case 10: {
        tByteArray value = reader.readByteArray(code);
        FUZZ_CHECK(value.size() <= (remaining >= 4 ? remaining - 4 : 0));
        wanted = 4 + uint32_t(value.size());
        break;
      }
      default: {
        tWideString value = reader.readWideString(code);
        FUZZ_CHECK(value.size() <= (remaining >= 4 ? (remaining - 4 + 1) / 2 : 0));
        wanted = 4 + uint32_t(value.size()) * 2;
        break;
      }
    }
    const uint32_t taken = reader.position() - before;
    FUZZ_CHECK(reader.position() <= kSerializedSize);
    if (codeBefore < 0 || codeBefore == kWarningEndOfData) {
      // Once the data has ended or failed nothing more is read.
      FUZZ_CHECK(code == codeBefore && taken == 0);
    } else if (code == kWarningEndOfData) {
      FUZZ_CHECK(taken <= wanted && reader.position() == kSerializedSize);
    } else {
      FUZZ_CHECK(code == codeBefore && taken == wanted);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The buffer as the transport leaves it: what it wrote, the rest as it was.
  auto buffer = std::make_unique<uint8_t[]>(kStatusBufferSize);
  std::memset(buffer.get(), 0, kStatusBufferSize);
  std::memcpy(buffer.get(), data, size < kStatusBufferSize ? size : kStatusBufferSize);
  // The serialized form in a block of its own, so that a read past its end is caught.
  auto serialized = std::make_unique<uint8_t[]>(kSerializedSize);
  std::memcpy(serialized.get(), buffer.get() + kSerializedOffset, kSerializedSize);

  if (buffer[0] != 0) readStatus(serialized.get());
  readPrimitives(serialized.get(), uint32_t(buffer[1]) | uint32_t(buffer[2]) << 8 | uint32_t(buffer[3]) << 16);
  return 0;
}

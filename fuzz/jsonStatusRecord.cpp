// Fuzzes the JSON status record's readers: a record from another library
// (its code and its text, in a buffer the record's writer made or in one of
// exactly the text's bytes) into a Status and into a C status record, then
// the Status back into a record and into a Status again, which must give the
// same code, source and text.
//
// Input: byte 0 the form (bit 0: a buffer of the text's bytes alone, perhaps
// unterminated; bit 1: the Status already holds a warning), bytes 1-4 the
// record's code (little-endian), the rest the JSON text.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "fuzzCheck.h"
#include "utilities/json.h"
#include "utilities/jsonStatusRecord.h"

using namespace nQZOXKAI100;

namespace {


bool refuseGrowth(tJsonStatusRecord*, uint32_t) { return false; }

// A status as text, for comparing two of them.
std::string describe(const tStatus2& status) {
  std::string text = std::to_string(status.getCode()) + "|" + status.getComponent() + "|" + status.getFile() +
                     "|" + std::to_string(status.getLine());
  if (auto* json = nQZORB100::orbCast<tJSONStatusDescription>(status.getDescription())) text += json->getJSON();
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  const uint8_t form = data[0];
  int32_t code;
  std::memcpy(&code, data + 1, 4);
  const char* text = reinterpret_cast<const char*>(data + 5);
  const size_t length = size - 5;

  // The record: a writer's buffer (text, terminator, zeros, end marker) or
  // exactly the text's bytes, which its reader must not read past.
  const bool bare = form & 1;
  const size_t capacity = bare ? length : length + 2;
  auto buffer = std::make_unique<char[]>(capacity ? capacity : 1);
  std::memcpy(buffer.get(), text, length);
  if (!bare) {
    buffer[length] = 0;
    copyToJsonBuffer(buffer.get(), capacity, nullptr);
  }
  tJsonStatusRecord record{code, uint32_t(capacity), &refuseGrowth, capacity ? buffer.get() : nullptr};

  tStatus2 status;
  if (form & 2) status.setCode(7, "warner", "warning.cpp", 3);
  jsonStatusRecordToStatus(record, status);
  if (code < 0 || !(form & 2)) FUZZ_CHECK(status.getCode() == (code ? code : (form & 2) ? 7 : 0));

  tStatusRecord c;
  jsonStatusRecordToStatusRecord(record, c);
  FUZZ_CHECK(c.code == code);
  FUZZ_CHECK(std::memchr(c.component, 0, sizeof c.component) && std::memchr(c.file, 0, sizeof c.file));

  // Back into a record of the default kind and into a Status again.
  tJsonStatusRecord again = makeJsonStatusRecord();
  statusToJsonStatusRecord(status, again);
  FUZZ_CHECK(again.code == status.getCode());
  if (again.json) FUZZ_CHECK(std::memchr(again.json, 0, again.capacity) != nullptr);
  tStatus2 back;
  jsonStatusRecordToStatus(again, back);
  FUZZ_CHECK(back.getCode() == status.getCode());
  // A record without text gave a source of its own, which no text carries.
  if (record.json || status.getCode() != code) FUZZ_CHECK(describe(back) == describe(status));
  releaseJsonStatusRecord(again);

  // A C status record into a record and back keeps its code, and the texts
  // that fitted into the record. They are cut by their escaped lengths: the
  // file keeps its last 100 bytes, a suffix of what it was, and the component
  // its first 9, all it had (a cut inside the six-byte escape of a control
  // byte is no suffix).
  tJsonStatusRecord fromC = makeJsonStatusRecord();
  statusRecordToJsonStatusRecord(c, fromC);
  tStatusRecord c2;
  jsonStatusRecordToStatusRecord(fromC, c2);
  FUZZ_CHECK(c2.code == c.code);
  auto hasControlBytes = [](const char* text) {
    for (; *text; ++text)
      if (uint8_t(*text) < 0x20 || *text == 0x7F) return true;
    return false;
  };
  if (fromC.json && findJsonMember(fromC.json, "file")) {
    // The line travels when its member fitted into the record too.
    if (findJsonMember(fromC.json, "line")) FUZZ_CHECK(c2.line == c.line);
    const size_t fileLength = std::strlen(c.file), keptLength = std::strlen(c2.file);
    if (!hasControlBytes(c.file))
      FUZZ_CHECK(keptLength <= fileLength && std::strcmp(c.file + fileLength - keptLength, c2.file) == 0);
  }
  if (fromC.json && findJsonMember(fromC.json, "component") && !hasControlBytes(c.component))
    FUZZ_CHECK(std::strcmp(c2.component, c.component) == 0);
  releaseJsonStatusRecord(fromC);
  return 0;
}

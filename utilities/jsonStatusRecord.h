// The JSON status record: a code and JSON text in a plain C record shared with
// the host's timed-loop support library, its buffer growth, and the
// conversions between it, tStatus2 and the C status record. A whole status
// travels inside the JSON as base64 text of its serialized form, so that it
// comes back with its description and report items.
#pragma once

#include <cstddef>
#include <cstdint>

#include <qzmdbg/tStatus2.h>
#include <qzmdbg/tStatus2Description.h>
#include <qzorb/tObject.h>

#include "utilities/byteStream.h"
#include "utilities/narrowString.h"
#include "utilities/statusRecord.h"

namespace nQZOXKAI100 {

struct tJsonStatusRecord;

// Enlarges the record's buffer to at least `size` bytes, keeping its text
// (size 0 frees it). True on success.
typedef bool (*tJsonStatusGrow)(tJsonStatusRecord* record, uint32_t size);

// Shared with another library: 64-bit layout, 24 bytes. Every library that
// touches the buffer grows or frees it only through `grow`.
struct tJsonStatusRecord {
  int32_t code;
  uint32_t capacity;    // bytes of the buffer `json` points to
  tJsonStatusGrow grow;
  char* json;           // a JSON text buffer, or null
};
static_assert(sizeof(void*) != 8 || sizeof(tJsonStatusRecord) == 24);
static_assert(offsetof(tJsonStatusRecord, code) == 0);
static_assert(offsetof(tJsonStatusRecord, capacity) == 4);
static_assert(offsetof(tJsonStatusRecord, grow) == 8);
static_assert(sizeof(void*) != 8 || offsetof(tJsonStatusRecord, json) == 16);

// A record as its creator makes it: no code, no buffer, the default growth.
tJsonStatusRecord makeJsonStatusRecord();
// Frees the record's buffer through its grow callback.
void releaseJsonStatusRecord(tJsonStatusRecord& record);

// Where an error is raised, for the error details of a record.
struct tJsonErrorSource {
  const char* file;
  uint32_t line;
  const char* component;       // may be null
  const char* errorConstant;   // the error's constant name
};

// The description of a status that came back as JSON text it could not be
// restored from: the text, kept as it was, besides the base's items.
class tJSONStatusDescription final : public nQZMDBG100::tStatus2Description {
  QZORB_CLASS_MEMBERS()
 public:
  tJSONStatusDescription() noexcept = default;

  const char* getJSON() const { return _json.c_str(); }
  // Takes a copy of the text; kErrorOutOfMemory into `code` when it cannot be made.
  void setJSON(const char* json, int32_t& code);

  nQZORB100::iCloneable* clone(int32_t& code) const override;
  tStatus2Description* clone() const override;
  nQZORB100::tClass getClass(int32_t& code) const override;
  // The base's external form, then the text.
  void writeExternal(nQZORB100::tSafeObjectWriter& writer) const override;
  void readExternal(nQZORB100::tSafeObjectReader& reader) override;

 private:
  tNarrowString _json;
};

// The default grow callback: the C run-time's malloc and free, capacities of
// 512 bytes or powers of two, at most 0x7FFFFFFF bytes.
bool growJsonStatusBuffer(tJsonStatusRecord* record, uint32_t size);

// The grow callback of the growing JSON inserts into a record's text: doubles
// the buffer and returns `position` in the grown buffer, or null.
char* growJsonStatusRecordAt(char* position, tJsonStatusRecord* record);

// Replaces the record's text (null: "{}"), growing as needed. Returns the
// position of the text's last character, or null.
char* setJsonStatusRecordText(tJsonStatusRecord& record, const char* text);

// Insert into the record's text at `position`, growing as needed. Each returns
// the position after the insertion, or null.
char* insertJsonStatusRecordString(tJsonStatusRecord& record, char* position, const char* name,
                                   const char* value);
char* insertJsonStatusRecordLine(tJsonStatusRecord& record, char* position, int32_t line);
char* insertJsonStatusRecordUint(tJsonStatusRecord& record, char* position, const char* name, uint32_t value);
// An empty object: its members go in at the returned position minus one.
char* insertJsonStatusRecordObject(tJsonStatusRecord& record, char* position, const char* name);
// "file", "line" and, when the source names one, "component".
char* addJsonStatusRecordSource(tJsonStatusRecord& record, char* position, const tJsonErrorSource& source);

// The position of the closing brace of the record's object, growing the
// buffer to 4 bytes ("{}") first when it is smaller; null when there is none.
char* jsonStatusRecordObjectEnd(tJsonStatusRecord& record);

// Sets an error with its details ("error_constant", "file", "line",
// "component") by the code rule. True when the record took the code.
bool setJsonStatusRecordError(tJsonStatusRecord& record, int32_t code, const tJsonErrorSource& source);

// Status <-> record, each by the code rule (an error is never replaced).
bool statusToJsonStatusRecord(const tStatus2& status, tJsonStatusRecord& record);
bool jsonStatusRecordToStatus(const tJsonStatusRecord& record, tStatus2& status);

// C status record <-> record.
bool statusRecordToJsonStatusRecord(const tStatusRecord& source, tJsonStatusRecord& record);
bool jsonStatusRecordToStatusRecord(const tJsonStatusRecord& record, tStatusRecord& destination);

// A status serialized and encoded as base64 text followed by a zero byte, and
// back. True when no error arose.
bool statusToBase64(const tStatus2& status, nQZWQSL100::tByteArray& output);
bool statusFromBase64(const char* text, size_t length, tStatus2& status);
// A status read from its serialized form in `size` bytes. True when no error arose.
bool statusFromBytes(const uint8_t* bytes, uint32_t size, tStatus2& status);

}  // namespace nQZOXKAI100

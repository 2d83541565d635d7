/*
 * Moves an error between a status object, a plain C status record and a JSON record made of a code
 * and text. Going out, the code is stored first and the text is rebuilt by chained inserts, each
 * handing its returned position to the next, with null passing through the chain. Growth goes
 * through the record's callback and can move the buffer, so positions taken before an insert are
 * stale after it. Coming back, members are read only from a well-formed object; a serialized
 * status inside it is preferred, and otherwise the text itself is kept in a description.
 */
#include "utilities/jsonStatusRecord.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include <qzorb/tSafeObjectStream.h>

#include "utilities/base64.h"
#include "utilities/json.h"

namespace nQZOXKAI100 {

using nQZMDBG100::statusMayReplace;

namespace {

constexpr uint32_t kMaxJsonBuffer = 0x7FFFFFFF;
constexpr const char* kEmptyRecordFile = "json empty mdbgStatus_errStatus";

bool grow(tJsonStatusRecord& record, uint32_t size) { return record.grow && record.grow(&record, size); }

char* growAt(char* position, void* record) {
  return growJsonStatusRecordAt(position, static_cast<tJsonStatusRecord*>(record));
}

// Back to "{}", growing to 4 bytes when the buffer is smaller. False when
// there is no room for it.
bool resetJsonText(tJsonStatusRecord& record) {
  // Four bytes hold the two braces, the terminator and the end marker.
  if (record.capacity < 4 && !grow(record, 4)) return false;
  return record.json && copyToJsonBuffer(record.json, record.capacity, "{}");
}

// The escaped content of the object's string member `name`, or null.
const char* stringMember(const char* json, const char* name, uint32_t& length) {
  // The result points into `json` and has no terminator of its own, so it is read with `length`,
  // which is written only on success.
  JsonToken token;
  const char* value = findJsonMember(json, name);
  if (!value || !parseJsonValue(value, &token) || token.kind != kJsonTokenString) return nullptr;
  length = token.length;
  return token.start;
}

// The member's escaped content cut to its first or last `keep` bytes, then
// unescaped into `out` (room for keep + 1 bytes); empty when it is missing.
// A cut from the back is moved forward past any backslashes it falls on, so
// that it does not start inside an escape.
void cutMember(const char* json, const char* name, size_t keep, bool fromBack, char* out) {
  out[0] = 0;
  uint32_t length = 0;
  const char* content = json ? stringMember(json, name, length) : nullptr;
  if (!content) return;
  if (length > keep) {
    if (fromBack) {
      const char* end = content + length;
      // With keep 4, the five bytes a, backslash, n, b, c are cut to start at the backslash; the
      // loop steps over it and leaves nbc, so the length becomes 3.
      content = end - keep;
      while (content < end && *content == '\\') ++content;
      length = static_cast<uint32_t>(end - content);
    } else {
      // A cut at the front can split the last escape; decoding then stops there, so the result can
      // be shorter than `keep`.
      length = static_cast<uint32_t>(keep);
    }
  }
  unescapeJsonString(content, length, out);  // keeps what decoded before a bad escape
}

// The text when it is a well-formed object, else null: members of a text
// that is not well-formed are not read, even where they precede the fault.
const char* wellFormedObject(const char* json) {
  if (!json) return nullptr;
  while (*json == ' ' || *json == '\t' || *json == '\n' || *json == '\r') ++json;
  return *json == '{' && findJsonContainerEnd(json) ? json : nullptr;
}

// The record's text: its buffer up to the terminator, or, when the library
// that filled the buffer left no terminator in it, every byte up to its
// capacity, copied into `bounded` and terminated there. Null without a buffer
// or when that copy could not be made (bounded.allocationFailed()).
const char* recordText(const tJsonStatusRecord& record, tNarrowString& bounded) {
  if (!record.json) return nullptr;
  if (std::memchr(record.json, 0, record.capacity)) return record.json;
  // The copy lives in `bounded`, so the caller must keep that string as long as it reads the
  // result.
  return bounded.assign(record.json, record.capacity) ? bounded.c_str() : nullptr;
}

struct tSourceTexts {
  char component[24];
  char file[101];
  uint32_t line;
};

// Into a status the component keeps its last 23 bytes, into a C status
// record its first 9; the file keeps its last 100 either way.
void readSourceTexts(const char* json, bool forStatus, tSourceTexts& texts) {
  json = wellFormedObject(json);
  cutMember(json, "component", forStatus ? 23 : 9, forStatus, texts.component);
  cutMember(json, "file", 100, true, texts.file);
  texts.line = json ? readJsonU32(findJsonMember(json, "line")) : 0;
}

}  // namespace

tJsonStatusRecord makeJsonStatusRecord() { return tJsonStatusRecord{0, 0, &growJsonStatusBuffer, nullptr}; }

void releaseJsonStatusRecord(tJsonStatusRecord& record) { grow(record, 0); }

QZORB_DEFINE_CLASS_IDENTITY(tJSONStatusDescription, "nQZOXKAI100::tJSONStatusDescription")
QZORB_DEFINE_CASTS(tJSONStatusDescription, nQZMDBG100::tStatus2Description)

namespace {
nQZORB100::tObject* makeJsonDescription() { return new (std::nothrow) tJSONStatusDescription; }
const nQZORB100::tClassRegistration gJsonDescriptionRegistration(tJSONStatusDescription::___myClassImplementation,
                                                                 &makeJsonDescription);
}  // namespace

void tJSONStatusDescription::setJSON(const char* json, int32_t& code) {
  if (!_json.assign(json)) nQZORB100::mergeCode(code, kErrorOutOfMemory);
}

// Makes no copy when `code` already holds an error. The base's items and the text are copied
// separately, and an error in either deletes the partial copy.
nQZORB100::iCloneable* tJSONStatusDescription::clone(int32_t& code) const {
  if (code < 0) return nullptr;
  auto* copy = new (std::nothrow) tJSONStatusDescription;
  if (!copy) {
    nQZORB100::mergeCode(code, kErrorOutOfMemory);
    return nullptr;
  }
  copy->assign(*this, code);
  copy->setJSON(getJSON(), code);
  if (code < 0) {
    delete copy;
    return nullptr;
  }
  return copy;
}

nQZMDBG100::tStatus2Description* tJSONStatusDescription::clone() const {
  int32_t code = 0;
  return nQZORB100::orbCast<tStatus2Description>(clone(code));
}

nQZORB100::tClass tJSONStatusDescription::getClass(int32_t& code) const {
  return bindClass(___myClassImplementation, code);
}

// readExternal consumes the same order, base first and then the text, so the two must change
// together.
void tJSONStatusDescription::writeExternal(nQZORB100::tSafeObjectWriter& writer) const {
  tStatus2Description::writeExternal(writer);
  writer.writeText(getJSON());
}

void tJSONStatusDescription::readExternal(nQZORB100::tSafeObjectReader& reader) {
  tStatus2Description::readExternal(reader);
  char* json = reader.readText();
  if (json) setJSON(json, reader.getCode());
  _memDelete(json);
}

// Copies into a new block and swaps it in last, so a failed malloc leaves the record as it was.
bool growJsonStatusBuffer(tJsonStatusRecord* record, uint32_t size) {
  if (!record) return false;
  if (size == 0) {
    std::free(record->json);
    record->json = nullptr;
    record->capacity = 0;
    return true;
  }
  if (size <= record->capacity && record->json) return true;
  if (size > kMaxJsonBuffer) return false;
  // Doubles from 512 until the request fits: 600 gives 1024. The limit above keeps the doubling
  // within 32 bits, since it stops at 0x80000000 at the latest.
  uint32_t capacity = 512;
  while (capacity < size) capacity *= 2;
  char* grown = static_cast<char*>(std::malloc(capacity));
  if (!grown) return false;
  if (record->json) {
    // The search is bounded because the text may lack a terminator. Here n is at most the old
    // capacity, which is below `size`, so grown[n] lies inside the new block.
    const size_t n = strnlen(record->json, record->capacity);
    std::memcpy(grown, record->json, n);
    grown[n] = 0;
    copyToJsonBuffer(grown, capacity, nullptr);
  } else {
    copyToJsonBuffer(grown, capacity, "{}");
  }
  std::free(record->json);
  record->json = grown;
  record->capacity = capacity;
  return true;
}

char* growJsonStatusRecordAt(char* position, tJsonStatusRecord* record) {
  if (!record || !record->json || !position) return nullptr;
  const uint32_t capacity = record->capacity;
  // A capacity of 512 asks for 1022, which the default callback rounds up to 1024. The next test
  // refuses capacities 0, 1 and 2 and those whose doubling passes its limit.
  const uint32_t wanted = 2 * capacity - 2;
  if (wanted <= capacity || 2 * capacity - 4 > 0x7FFFFFFDu) return nullptr;
  // Taken before growing, because the callback may free the buffer `position` points into.
  const size_t offset = static_cast<size_t>(position - record->json);
  if (offset >= capacity) return nullptr;
  // A callback that reports success without growing would make the insert retry forever.
  if (!grow(*record, wanted) || record->capacity <= capacity || !record->json) return nullptr;
  if (!findJsonContainerEnd(record->json)) return nullptr;
  return record->json + offset;
}

char* setJsonStatusRecordText(tJsonStatusRecord& record, const char* text) {
  if (!text) text = "{}";
  const size_t length = std::strlen(text);
  if (length > 0x7FFFFFFD) return nullptr;
  // The two extra bytes are the terminator and the end marker; the limit above makes the largest
  // request 0x7FFFFFFF. `text` must not lie in the record's own buffer, which growing can free
  // before the copy.
  if (record.capacity < length + 2 && !grow(record, static_cast<uint32_t>(length + 2))) return nullptr;
  if (!record.json) return nullptr;
  return copyToJsonBuffer(record.json, record.capacity, text);
}

char* insertJsonStatusRecordString(tJsonStatusRecord& record, char* position, const char* name,
                                   const char* value) {
  return insertJsonStringGrowing(position, name, value, &growAt, &record);
}

char* insertJsonStatusRecordLine(tJsonStatusRecord& record, char* position, int32_t line) {
  return insertJsonIntGrowing(position, "line", line, &growAt, &record);
}

char* insertJsonStatusRecordUint(tJsonStatusRecord& record, char* position, const char* name, uint32_t value) {
  return insertJsonUintGrowing(position, name, value, &growAt, &record);
}

char* insertJsonStatusRecordObject(tJsonStatusRecord& record, char* position, const char* name) {
  return insertJsonObjectGrowing(position, name, &growAt, &record);
}

char* addJsonStatusRecordSource(tJsonStatusRecord& record, char* position, const tJsonErrorSource& source) {
  position = insertJsonStatusRecordString(record, position, "file", source.file ? source.file : "");
  // A line above 0x7FFFFFFF is written as a negative number, which readJsonU32 wraps back:
  // 4294967295 is stored as -1.
  position = insertJsonStatusRecordLine(record, position, static_cast<int32_t>(source.line));
  if (source.component && *source.component)
    position = insertJsonStatusRecordString(record, position, "component", source.component);
  return position;
}

char* jsonStatusRecordObjectEnd(tJsonStatusRecord& record) {
  // A new record has capacity 0, so this growth is what gives it its "{}".
  if (record.capacity < 4 && !grow(record, 4)) return nullptr;
  return record.json ? findJsonContainerEnd(record.json) : nullptr;
}

bool setJsonStatusRecordError(tJsonStatusRecord& record, int32_t code, const tJsonErrorSource& source) {
  if (!statusMayReplace(record.code, code)) return false;
  record.code = code;
  // The code is already stored, so the error counts as taken even when there is no room for its
  // details.
  if (!resetJsonText(record)) return true;
  // After the reset the text is "{}", so json + 1 is the closing brace, where the members go in.
  char* position = insertJsonStatusRecordString(record, record.json + 1, "error_constant",
                                                source.errorConstant ? source.errorConstant : "");
  addJsonStatusRecordSource(record, position, source);
  return true;
}

bool statusToJsonStatusRecord(const tStatus2& status, tJsonStatusRecord& record) {
  const int32_t code = status.getCode();
  if (!statusMayReplace(record.code, code)) return true;
  record.code = code;
  if (record.json) resetJsonText(record);

  // A status that carries JSON text gives it back unchanged, without wrapping it in a second
  // serialized form.
  if (auto* json = nQZORB100::orbCast<tJSONStatusDescription>(status.getDescription()))
    return setJsonStatusRecordText(record, json->getJSON()) != nullptr;

  nQZWQSL100::tByteArray base64;
  const bool serialized = statusToBase64(status, base64);
  char* p = jsonStatusRecordObjectEnd(record);
  p = insertJsonStatusRecordString(record, p, "file", status.getFile());
  p = insertJsonStatusRecordLine(record, p, static_cast<int32_t>(status.getLine()));
  if (*status.getComponent()) p = insertJsonStatusRecordString(record, p, "component", status.getComponent());
  p = insertJsonStatusRecordString(record, p, "translator", "mdbg");
  p = insertJsonStatusRecordObject(record, p, "translator_info");
  // The position after the inserted object, less one, is its closing brace, so the member lands
  // inside translator_info.
  p = p ? insertJsonStatusRecordString(record, p - 1, "tStatus2_base64",
                                       reinterpret_cast<const char*>(base64.data()))
        : nullptr;
  if (serialized && p) return true;
  // A failed serialization or a failed insert drops the partial text; the record keeps the code.
  resetJsonText(record);
  return false;
}

bool jsonStatusRecordToStatus(const tJsonStatusRecord& record, tStatus2& status) {
  if (record.code == 0 || status.isFatal()) return true;
  tNarrowString bounded;
  const char* json = recordText(record, bounded);
  if (!json) {
    if (!status.setCode(record.code, kComponent, kEmptyRecordFile, 0)) return true;
  } else {
    tSourceTexts texts;
    readSourceTexts(json, true, texts);
    // Set first from the plain members, so the status has a code and a source even when the
    // serialized form below cannot be read.
    if (!status.setCode(record.code, texts.component, texts.file, texts.line)) return true;

    uint32_t length = 0;
    const char* members = wellFormedObject(json);
    const char* translator = members ? stringMember(members, "translator", length) : nullptr;
    if (translator && length == 4 && std::memcmp(translator, "mdbg", 4) == 0) {
      JsonToken info;
      const char* infoText = findJsonMember(members, "translator_info");
      if (!infoText || !parseJsonValue(infoText, &info)) return false;
      if (info.kind == kJsonTokenObject) {
        const char* base64 = stringMember(infoText, "tStatus2_base64", length);
        // The serialized Status stands for the record only when it carries the
        // record's code: one that would turn the error into another code (or
        // into success) is no Status of this record, which then keeps its
        // code and its text as for a record of no translator.
        tStatus2 restored;
        // `length` still holds 4 from the translator when the member is missing, so the pointer is
        // tested first.
        if (base64 && length) {
          // Read into a separate status, so a failed read leaves `status` with the values set
          // above.
          if (!statusFromBase64(base64, length, restored)) return false;
          if (restored.getCode() == record.code) {
            status = restored;
            return true;
          }
        }
      }
    }
  }
  auto* description = new (std::nothrow) tJSONStatusDescription;
  if (!description) return false;
  int32_t code = 0;
  description->setJSON(json ? json : "{}", code);
  status.setDescription(description);
  // When recordText could not make its copy, the status has the code and a "{}" description, yet
  // the result is false.
  return code >= 0 && !bounded.allocationFailed();
}

bool statusRecordToJsonStatusRecord(const tStatusRecord& source, tJsonStatusRecord& record) {
  if (!statusMayReplace(record.code, source.code)) return true;
  record.code = source.code;
  if (record.json) resetJsonText(record);
  if (!source.carriesText()) return true;
  // The fields are terminated within their widths; never read past them.
  char file[sizeof source.file + 1] = {}, component[sizeof source.component + 1] = {};
  // Each array is one byte longer than its field and zero-filled, so a field used to its full
  // width still ends in a zero.
  std::memcpy(file, source.file, sizeof source.file);
  std::memcpy(component, source.component, sizeof source.component);
  bool inserted = true;
  char* p = nullptr;
  if (*file) {
    // The inserts below do not grow the buffer, so room is made beforehand; a record without a
    // buffer gets 512 bytes from the default callback.
    p = record.capacity < 258 && !grow(record, 258) ? nullptr : jsonStatusRecordObjectEnd(record);
    p = insertJsonString(p, "file", file);
    p = insertJsonUint(p, "line", source.line);
    inserted = p != nullptr;
  }
  if (*component) {
    if (!p) p = record.capacity < 258 && !grow(record, 258) ? nullptr : jsonStatusRecordObjectEnd(record);
    p = insertJsonString(p, "component", component);
    inserted = p != nullptr;
  }
  return inserted;
}

bool jsonStatusRecordToStatusRecord(const tJsonStatusRecord& record, tStatusRecord& destination) {
  if (record.code == 0 || destination.isFatal()) return true;
  tNarrowString bounded;
  tSourceTexts texts;
  readSourceTexts(recordText(record, bounded), false, texts);
  setStatusRecordCode(destination, record.code, texts.component, texts.file, texts.line);
  return true;
}

bool statusToBase64(const tStatus2& status, nQZWQSL100::tByteArray& output) {
  nQZWQSL100::tByteArray bytes;
  if (!nQZWQSL100::reserveByteArray(bytes)) return false;
  int32_t code = 0;
  {
    nQZWQSL100::tVirtualDataWriter data(bytes);
    nQZORB100::tSafeObjectWriter writer(data, code);
    status.writeExternal(writer);
  }
  if (code < 0) return false;
  const size_t encoded = base64EncodedLength(bytes.size());
  output.clear();
  // Room for the larger of the encoded text with its terminator and twice the input, so the
  // appends below stay within the reservation.
  if (!output.reserve(encoded + 1 > 2 * bytes.size() ? encoded + 1 : 2 * bytes.size())) return false;
  // Encoded a few groups at a time into a small buffer, then appended.
  for (size_t at = 0; at < bytes.size(); at += 48) {
    // 48 bytes are sixteen groups of three and encode to exactly 64 characters, so only the last
    // chunk can hold an incomplete group: 100 bytes go as 48, 48 and 4.
    char chunk[64];
    const size_t n = bytes.size() - at < 48 ? bytes.size() - at : 48;
    const char* end = encodeBase64(bytes.data() + at, n, chunk);
    for (const char* c = chunk; c < end; ++c) output.push_back(static_cast<uint8_t>(*c));
  }
  // The zero lets statusToJsonStatusRecord pass the bytes on as a C string.
  return output.push_back(0);
}

bool statusFromBase64(const char* text, size_t length, tStatus2& status) {
  if (!text) return false;
  nQZPAL100::tVector<uint8_t> bytes;
  if (!bytes.reserve(length ? length : 1)) return false;
  // Gives the vector its size, since decodeBase64 writes through data(). Base64 never decodes to
  // more bytes than it has characters, so `length` is enough.
  for (size_t i = 0; i < length; ++i) bytes.push_back(0);
  const size_t decoded = decodeBase64(text, length, bytes.data());
  if (decoded > UINT32_MAX) return false;
  return statusFromBytes(bytes.data(), static_cast<uint32_t>(decoded), status);
}

bool statusFromBytes(const uint8_t* bytes, uint32_t size, tStatus2& status) {
  int32_t code = 0;
  nQZWQSL100::tVirtualDataReader data(bytes, size);
  nQZORB100::tSafeObjectReader reader(data, code);
  // Errors arrive through `code`; after one, `status` may be partly filled.
  status.readExternal(reader);
  return code >= 0;
}

}  // namespace nQZOXKAI100

// The C status record: a fixed 208-byte plain record through which status
// crosses into plain routines, and the bridge that lends a tStatus2 to them.
#pragma once

#include <cstddef>
#include <cstdint>

#include <qzmdbg/tStatus2.h>
#include <qzstatus/statusCodes.h>
#include <qzstatus/statusLines.h>

namespace nQZOXKAI100 {

using nQZMDBG100::tStatus2;

inline constexpr uint32_t kStatusRecordSize = 208;
inline constexpr int kStatusRecordExtraWords = 10;

struct tStatusRecord {
  uint32_t size = kStatusRecordSize;
  int32_t code = 0;
  char component[10] = {};
  char file[101] = {};
  uint8_t padding0 = 0;
  uint32_t line = 0;
  uint32_t padding1 = 0;
  uint64_t extra[kStatusRecordExtraWords] = {};

  bool isFatal() const { return code < 0; }
  bool isNotFatal() const { return code >= 0; }
  bool carriesText() const { return size >= kStatusRecordSize; }
};

static_assert(sizeof(tStatusRecord) == 208);
static_assert(offsetof(tStatusRecord, size) == 0);
static_assert(offsetof(tStatusRecord, code) == 4);
static_assert(offsetof(tStatusRecord, component) == 8);
static_assert(offsetof(tStatusRecord, file) == 18);
static_assert(offsetof(tStatusRecord, line) == 120);
static_assert(offsetof(tStatusRecord, extra) == 128);

// The library's own component name, and the source every status it raises names.
inline constexpr const char* kComponent = "qzoxkai_nr_mbcs";

// Stores the code by the set rule, with its texts when the record carries
// them. Returns whether the code was stored.
bool setStatusRecordCode(tStatusRecord& record, int32_t code, const char* component, const char* file,
                         uint32_t line);

// Sets the source's code (and texts, and extra words) into the destination.
bool mergeStatusRecord(tStatusRecord& destination, const tStatusRecord& source);

// Copies a status into a record (by the set rule).
void copyStatusToRecord(const tStatus2& status, tStatusRecord& record);

// Sets a record's non-zero code into a status by the set rule.
void mergeRecordIntoStatus(const tStatusRecord& record, tStatus2& status);

// A tStatus2 lent to a routine that speaks the record: opened by copying the
// status into a fresh record, closed (at scope end or by merge()) by merging
// the record back.
class tStatusBridge {
 public:
  explicit tStatusBridge(tStatus2& status) : _status(&status) { copyStatusToRecord(status, _record); }
  ~tStatusBridge() { merge(); }
  tStatusBridge(const tStatusBridge&) = delete;
  tStatusBridge& operator=(const tStatusBridge&) = delete;

  tStatusRecord& record() { return _record; }
  operator tStatusRecord&() { return _record; }
  void merge() {
    if (_status) mergeRecordIntoStatus(_record, *_status);
    _status = nullptr;
  }

 private:
  tStatus2* _status;
  tStatusRecord _record;
};

}  // namespace nQZOXKAI100

// The source file a raised status names: its base name ("oxktask.cpp"), so
// that no path of the machine that built the library is in the module.
#if defined(__FILE_NAME__)
#define QZ_SOURCE_FILE_NAME __FILE_NAME__
#else
#define QZ_SOURCE_FILE_NAME __FILE__  // relative to its tree (-ffile-prefix-map)
#endif

// Raises `code` in a status or record at a place of codegen/statusLines.tsv
// (nStatusLine::k...): the source and the line given for it, by the set rule.
#define QZ_RAISE_AT(status, code, place) ::nQZOXKAI100::setStatusCode((status), (code), (place).source, (place).line)

// The two below are for raises whose line is not given: they name the C++
// line of the raise, which moves with every edit.

// The calling C++ line, for a raise through a call that takes its line as an
// argument (setCode, the accessors' and frame's raisers), where no line is given.
#define QZ_OWN_LINE __LINE__

// Raises `code` in a status or record at the calling source line, by the set rule.
#define QZ_SET_STATUS(status, code) ::nQZOXKAI100::setStatusCode((status), (code), QZ_SOURCE_FILE_NAME, __LINE__)

// Raises `code` in a status or record from the named source (a constant such as
// "nOXKConvert", the name the family's errors carry) at the calling line.
#define QZ_SET_STATUS_FROM(status, code, file) ::nQZOXKAI100::setStatusCode((status), (code), (file), __LINE__)

namespace nQZOXKAI100 {
inline bool setStatusCode(tStatus2& status, int32_t code, const char* file, uint32_t line) {
  return status.setCode(code, kComponent, file, line);
}
inline bool setStatusCode(tStatusRecord& record, int32_t code, const char* file, uint32_t line) {
  return setStatusRecordCode(record, code, kComponent, file, line);
}
}  // namespace nQZOXKAI100

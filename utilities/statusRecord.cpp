/*
 * Moves status codes and their texts between fixed-size records and tStatus2. Writes into a record
 * go through setStatusRecordCode, which asks statusMayReplace first and leaves the record
 * untouched on refusal. mergeStatusRecord adds the extra words once that call has accepted the
 * code.
 */
#include "utilities/statusRecord.h"

#include <cstring>

namespace nQZOXKAI100 {

namespace {

// Copies up to `width` bytes of `text`, stopping at its terminator and
// zero-filling the rest, then forces the last byte to 0.
void copyField(char* field, size_t width, const char* text) {
  if (!text) text = "";
  size_t n = strnlen(text, width);
  std::memcpy(field, text, n);
  std::memset(field + n, 0, width - n);
  // Text that fills the field loses its last character: the 10-byte component keeps "qzoxkai_n" of
  // "qzoxkai_nr_mbcs".
  field[width - 1] = 0;
}

}  // namespace

bool setStatusRecordCode(tStatusRecord& record, int32_t code, const char* component, const char* file,
                         uint32_t line) {
  if (!nQZMDBG100::statusMayReplace(record.code, code)) return false;
  record.code = code;
  // A record whose size is below 208 gets its code and nothing else.
  if (!record.carriesText()) return true;
  copyField(record.component, sizeof record.component, component);
  // A path longer than the field keeps its first 49 and last 49 characters.
  size_t fileLength = file ? std::strlen(file) : 0;
  // 49 + 2 + 49 characters and the terminator fill the 101 bytes exactly.
  if (fileLength > 100) {
    std::memcpy(record.file, file, 49);
    std::memcpy(record.file + 49, "..", 2);
    std::memcpy(record.file + 51, file + fileLength - 49, 49);
    record.file[100] = 0;
  } else {
    copyField(record.file, sizeof record.file, file);
  }
  record.line = line;
  // A zero word ends the list, so clearing the first drops the previous code's words.
  record.extra[0] = 0;
  return true;
}

bool mergeStatusRecord(tStatusRecord& destination, const tStatusRecord& source) {
  const bool text = source.carriesText();
  if (!setStatusRecordCode(destination, source.code, text ? source.component : "",
                           text ? source.file : "", text ? source.line : 0))
    return false;
  // Must follow the set call, which clears extra[0].
  if (text && destination.carriesText()) {
    for (int i = 0; i < kStatusRecordExtraWords; ++i) {
      destination.extra[i] = source.extra[i];
      if (source.extra[i] == 0) break;
    }
  }
  return true;
}

void copyStatusToRecord(const tStatus2& status, tStatusRecord& record) {
  setStatusRecordCode(record, status.getCode(), status.getComponent(), status.getFile(), status.getLine());
}

void mergeRecordIntoStatus(const tStatusRecord& record, tStatus2& status) {
  if (record.code == 0) return;
  const bool text = record.carriesText();
  status.setCode(record.code, text ? record.component : "", text ? record.file : "",
                 text ? record.line : 0);
}

}  // namespace nQZOXKAI100

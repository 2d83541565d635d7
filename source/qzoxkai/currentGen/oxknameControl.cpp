// --- Name controls: queries, object GUIDs and name lists ---
// What the host's name controls (controls holding the name of a task, a
// global channel or a scale) ask of the framework. Each export is a thin
// layer over one framework function: the query lists (a handle the framework
// makes and checks; the library never reads it), the GUIDs and types of
// stored objects by name, the fixed control GUIDs and the name lists. None is
// traced or takes a task lock; the query and object exports return the
// status code alone, the list exports write error text as well. The fixed
// GUIDs, the GUIDs by name and the task and global-channel lists are rows
// of codegen/nameControls.tsv on the helpers below.
#include "source/qzoxkai/currentGen/oxknameControl.h"

#include <cstring>

#include <qzstatus/statusLines.h>
#include <qzstatus/statusSources.h>
#include <qzvyx/nameControls.h>

#include "hostbinding/hostStrings.h"
#include "source/qzoxkai/frame/oxkframe.h"
#include "source/qzoxkai/store/tStorageSessionReaderAccessor.h"

namespace nQZOXKAI100 {

namespace {

constexpr const char* kNameControlSource = nStatusSource::kNameControl;

static_assert(sizeof(VyrGUID) == sizeof(tGuid) && sizeof(VyrGUID) == sizeof(nQZPAL100::tSSGUID));

// The host's text as a wide name into a working string made first (its
// failure kErrorOutOfMemory at `line`); a null or empty handle is the empty
// name. Trimmed at both ends when `trimmed`.
bool readName(LStrHandle* handle, tCaseInsensitiveWString& name, bool trimmed, const char* source, uint32_t line,
              tStatus2& status) {
  if (!makeWorkingString(name, source, line, status)) return false;
  hostStringToWideString(handle ? *handle : nullptr, name, status);
  if (trimmed) trimWideStringWithStatus(name, status);
  return status.isNotFatal();
}

// The names into the caller's string array, without an error.
void writeNames(const std::vector<std::u16string>& names, LStrArrayHandle* out, tStatus2& status) {
  if (status.isNotFatal()) storageNamesOut(names, out, status);
}

// A list export: no trace, no task, the error text for an error.
template <class Work>
int32_t runListExport(LStrHandle* errorText, Work&& work) {
  return runFrame<kTasklessExportForm>({.errorTextAddress = errorText, .source = kNameControlSource}, kNoObject,
                                       tTraceNothing{}, work);
}

const nQZMSAI100::tControlObjectQueryList* queryOf(void* query) {
  return static_cast<const nQZMSAI100::tControlObjectQueryList*>(query);
}

}  // namespace

void copyControlGuid(const tGuid& guid, VyrGUID* out) noexcept {
  if (out) std::memcpy(out, &guid, sizeof guid);
}

int32_t runObjectGuidExport(LStrHandle* name, LStrHandle* guidText, uint32_t line, tGuidLookUp lookUp) {
  return runUntracedExport(
      [&](tStatus2& status) {
        tCaseInsensitiveWString text;
        if (!readName(name, text, false, kNameControlSource, line, status)) return;
        nQZPAL100::tSSGUID guid;
        lookUp(text.str(), guid, status);
        if (status.isNotFatal()) storageGuidOut(guid, guidText, status);
      },
      kNameControlSource);
}

int32_t runStoreNameListExport(LStrHandle* text, uint32_t first, uint32_t second, uint32_t third,
                               LStrArrayHandle* names, LStrHandle* errorText, uint32_t line, tStoreNameList list) {
  return runListExport(errorText, [&](tStatus2& status) {
    tCaseInsensitiveWString given;
    if (!readName(text, given, true, kNameControlSource, line, status)) return;
    std::vector<std::u16string> found;
    list(given.str(), first, second, third, found, status);
    writeNames(found, names, status);
  });
}

}  // namespace nQZOXKAI100

using namespace nQZOXKAI100;

extern "C" {

QZOXKAI_API int32_t VyrexIsCurrentQuery(int32_t storageClass, int32_t sorted, void** query, uint32_t* isCurrent) {
  return runUntracedExport(
      [&](tStatus2& status) {
        const int32_t answer = nQZMSAI100::MAPIIsCurrentQuery(
            storageClass, sorted, reinterpret_cast<nQZMSAI100::tControlObjectQueryList**>(query), status);
        if (isCurrent) *isCurrent = uint32_t(answer);  // the framework's answer, an error or not
      },
      kNameControlSource);
}

QZOXKAI_API int32_t VyrexGetInfoObjectI32(void* query, int32_t index, uint32_t info, int32_t* value) {
  return runUntracedExport(
      [&](tStatus2& status) {
        int32_t read = 0;
        nQZMSAI100::MAPIGetInfoObjectI32(queryOf(query), index, info, read, status);
        if (status.isFatal()) return;
        if (!value) return void(QZ_SET_STATUS_FROM(status, kErrorNullOutput, kNameControlSource));
        *value = read;
      },
      kNameControlSource);
}

QZOXKAI_API int32_t VyrexGetInfoObjectGUID(void* query, int32_t index, uint32_t info, VyrGUID* guid) {
  return runUntracedExport(
      [&](tStatus2& status) {
        nQZPAL100::tSSGUID read;
        nQZMSAI100::MAPIGetInfoObjectGUID(queryOf(query), index, info, read, status);
        if (status.isFatal()) return;
        if (!guid) return void(QZ_SET_STATUS_FROM(status, kErrorNullOutput, kNameControlSource));
        std::memcpy(guid, &read, sizeof read);
      },
      kNameControlSource);
}

QZOXKAI_API int32_t VyrexGetInfoObjectStr(void* query, int32_t index, uint32_t info, LStrHandle* text) {
  return runUntracedExport(
      [&](tStatus2& status) {
        tCaseInsensitiveWString read;
        if (!makeWorkingString(read, nStatusLine::kNameControlInfoText.source, nStatusLine::kNameControlInfoText.line,
                               status))
          return;
        nQZMSAI100::MAPIGetInfoObjectStr(queryOf(query), index, info, read.str(), status);
        if (status.isNotFatal()) storageTextOut(read.str(), text, status);
      },
      kNameControlSource);
}

QZOXKAI_API int32_t VyrexDestroyQuery(void* query) {
  return runUntracedExport([&](tStatus2& status) { nQZMSAI100::MAPIDestroyQuery(queryOf(query), status); },
                           kNameControlSource);
}

QZOXKAI_API int32_t VyrexGetChannelType(LStrHandle* name, int32_t* type) {
  return runUntracedExport(
      [&](tStatus2& status) {
        tCaseInsensitiveWString text;
        if (!readName(name, text, false, nStatusLine::kNameControlChannelTypeName.source,
                      nStatusLine::kNameControlChannelTypeName.line, status))
          return;
        int32_t read = 0;
        nQZMSAI100::MAPIGetChannelType(text.str(), read, status);
        if (status.isFatal()) return;
        if (!type) return void(QZ_SET_STATUS_FROM(status, kErrorNullOutput, kNameControlSource));
        *type = read;
      },
      kNameControlSource);
}

QZOXKAI_API int32_t VyrexGetTerminals(LStrHandle* device, LStrHandle* filter, uint32_t first, uint32_t second,
                                      LStrArrayHandle* names, LStrHandle* errorText) {
  return runListExport(errorText, [&](tStatus2& status) {
    tCaseInsensitiveWString deviceText, filterText;
    if (!readName(device, deviceText, true, nStatusLine::kNameControlTerminalsDevice.source,
                  nStatusLine::kNameControlTerminalsDevice.line, status) ||
        !readName(filter, filterText, true, nStatusLine::kNameControlTerminalsFilter.source,
                  nStatusLine::kNameControlTerminalsFilter.line, status))
      return;
    std::vector<std::u16string> found;
    nQZMSAI100::GetTerminals(deviceText.str(), filterText.str(), first, second, found, status);
    writeNames(found, names, status);
  });
}

}  // extern "C"

// What the configuration-file exports share (codegen/configurationFiles.tsv
// makes them): a frame that traces nothing, holds no lock and writes the
// caller's error text for an error, and their two texts. Their own errors
// name oxkexportImport, at the line the export gives.
#pragma once

#include <cstdint>

#include <oxkrt/hostTypes.h>
#include <qzstatus/statusSources.h>

#include "source/qzoxkai/frame/oxkframe.h"
#include "utilities/caseInsensitive.h"

namespace nQZOXKAI100 {

inline constexpr const char* kExportImportSource = nStatusSource::kExportImport;

// A host text as a local wide string, neither trimmed nor qualified (null:
// empty); kErrorOutOfMemory at `line` when the string cannot be made.
tCaseInsensitiveWString configurationText(LStrHandle text, nQZMDBG100::tStatus2& status, uint32_t line);

// Runs `work(status)` as a configuration-file export: never traced, no task
// and no lock, the error text into the caller's handle for an error.
template <class Work>
int32_t runConfigurationFileExport(LStrHandle* errorText, Work&& work) {
  return runFrame<kTasklessExportForm>({.errorTextAddress = errorText, .source = kExportImportSource}, kNoObject,
                                       tTraceNothing{}, work);
}

}  // namespace nQZOXKAI100

// The calibration frame: every calibration export runs runFrame on no object
// (the framework's sessions are named by the calHandle the export hands on),
// takes no lock, receives the caller's error-text handle by value (null: no
// text) and traces the error text as its form says: the text made for the
// trace (kTasklessHandleByValueForm), the caller's handle as it came in
// (kCalibrationCallersTextForm, under `errorTextName`) or not at all
// (kCalibrationNoTextTraceForm) or the made text, then the caller's
// (kCalibrationBothTextsForm). The frame's own errors name oxkcalibration.
#pragma once

#include <qzstatus/statusSources.h>

#include <string>

#include "hostbinding/hostStrings.h"
#include "source/qzoxkai/frame/oxkframe.h"

namespace nQZOXKAI100 {

inline constexpr const char* kCalibrationSource = nStatusSource::kCalibration;
// What a null result pointer is traced with: no bytes of it are read.
inline constexpr double kUnreadResult = 0.0;

template <tFrameForm Form, class TraceParams, class Work, class TraceResults = tTraceNothing>
int32_t runCalibrationExport(const char* tracedName, LStrHandle errorText, TraceParams&& traceParams, Work&& work,
                             TraceResults&& traceResults = {}, const char* errorTextName = "extendedErrorInfo") {
  return runFrame<Form>({.tracedName = tracedName,
                         .errorText = errorText,
                         .source = kCalibrationSource,
                         .errorTextName = Form.returns == tReturnsTrace::kUnderLock ? kTracedErrorTextName
                                                                                      : errorTextName},
                        kNoObject, traceParams, work, traceResults);
}

// The task-based calibrations (nulling, shunt calibration of a task's
// channels): the task's frame, "taskName" first, the task's lock held from
// its lookup to the end of the returns trace and released before the
// caller's handle (by value) gets the text of an error.
template <class TraceParams, class Work, class TraceResults = tTraceNothing>
int32_t runCalibrationTaskExport(const char* tracedName, const nQZMSAI100::tTask* task, LStrHandle errorText,
                                 TraceParams&& traceParams, Work&& work, TraceResults&& traceResults = {}) {
  return runFrame<kTaskExportHandleByValueForm>(
      {.tracedName = tracedName, .errorText = errorText, .source = kCalibrationSource}, task, traceParams, work,
      traceResults);
}

// The attribute identifiers the enumerations of the calibration steps are
// traced with (type 103) where no attribute of the catalogue is theirs.
inline constexpr uint32_t kTerminalConfigurationTraceId = 0x188E;
inline constexpr uint32_t kCouplingTraceId = 0x64;
inline constexpr uint32_t kCalModeTraceId = 0x695;

// A label traced as text (type 79), "" for a value without one.
inline void traceCalibrationLabel(tTraceDescriptors& params, const char* name, const char* label) {
  params.text(name, label, static_cast<int32_t>(std::char_traits<char>::length(label)));
}

// A host string as a wide string (one trailing NUL dropped, a null handle
// the empty string), trimmed of the six white-space characters at both ends.
inline void trimmedWideString(LStrHandle handle, tCaseInsensitiveWString& out, tStatus2& status) {
  hostStringToWideString(handle, out, status);
  trimWideStringWithStatus(out, status);
}

}  // namespace nQZOXKAI100

// The name arguments, host arrays and traces of the device-service exports
// (oxkdeviceServices.h).
#include "source/qzoxkai/devices/oxkdeviceServices.h"

#include <vector>

#include <qzstatus/statusCodes.h>
#include <qzvyx/channelStrings.h>

#include "source/qzoxkai/tasks/oxktaskArguments.h"
#include "utilities/allocationOutcome.h"
#include "utilities/statusRecord.h"

namespace nQZOXKAI100 {

// Carries names and numbers between host handles and the framework's strings and lists. Array
// reads go from the host array into a std::vector and then through appendAll, which adds to the
// caller's list without clearing it; writes hand the list's contents to a host array converter.
// The array readers and writers return at once on a fatal status, so calls can follow one another
// on one status. Failures travel in that status alone, as nothing here returns a result.
void readNameArguments(const tNameArgument* arguments, tCaseInsensitiveWString* names, size_t count,
                       tNameCleaning cleaning, const char* source, tStatus2& status) {
  // `names` must already hold `count` strings: they are reached by index and none is added.
  for (size_t i = 0; i < count; ++i) makeWorkingString(names[i].str(), source, arguments[i].line, status);
  for (size_t i = 0; i < count; ++i) {
    hostStringToWideString(arguments[i].handle, names[i], status);
    if (cleaning == tNameCleaning::kTrimmed)
      trimWideStringWithStatus(names[i], status);
    else
      nQZMSAI100::filterWhiteSpaceW(names[i].str(), status);
  }
}

}  // namespace nQZOXKAI100

namespace nQZOXKAI100::nDevices {

namespace {

// Stops at the first element the list refuses and leaves the earlier ones in place: if the third
// of five fails, two have been added. An error already in the status is kept.
template <class T>
void appendAll(const std::vector<T>& from, tList<T>& to, tStatus2& status) {
  for (const T& value : from)
    if (!to.push_back(value)) {
      if (status.isNotFatal()) QZ_RAISE_AT(status, kErrorOutOfMemory, nStatusLine::kConvertArrayCopy);
      return;
    }
}

}  // namespace

void readTrimmedName(LStrHandle handle, tCaseInsensitiveWString& name, const char* source, uint32_t line,
                     tStatus2& status) {
  if (!makeWorkingString(name, source, line, status)) return;
  hostStringToWideString(handle, name, status);
  trimWideStringWithStatus(name, status);
}

void readHostNames(const LStrArrayHandle* array, tList<tWideString>& names, tStatus2& status) {
  if (!array || !*array || status.isFatal()) return;
  std::vector<tCaseInsensitiveWString> read;
  hostStringArrayToWideStrings(reinterpret_cast<tHostStringArrayHandle>(*array), read, status);
  // The converter fills case-insensitive strings, while the framework's list holds plain ones,
  // hence this second vector.
  std::vector<tWideString> plain;
  if (!allocationSucceeded([&] {
        for (const tCaseInsensitiveWString& name : read) plain.push_back(name.str());
      }))
    plain.clear();
  appendAll(plain, names, status);
}

void readHostValues(const UHandle* array, tList<int32_t>& values, tStatus2& status) {
  if (!array || !*array || status.isFatal()) return;
  std::vector<int32_t> read;
  {
    tStatusBridge bridge(status);
    convertHostI32ArrayToVector(*array, read, bridge);
  }
  appendAll(read, values, status);
}

void readHostValues(const UHandle* array, tList<double>& values, tStatus2& status) {
  if (!array || !*array || status.isFatal()) return;
  std::vector<double> read;
  hostF64ArrayToVector(*array, read, status);
  appendAll(read, values, status);
}

void writeHostNames(const tList<tWideString>& names, LStrArrayHandle* array, tStatus2& status) {
  if (status.isFatal()) return;
  std::vector<tCaseInsensitiveWString> strings;
  if (!allocationSucceeded([&] {
        for (const tWideString& name : names) strings.emplace_back(name);
      })) {
    // Needs no test for an earlier fatal error, unlike appendAll, because the first line has
    // already turned one away. Returning here leaves the caller's array as it was.
    QZ_RAISE_AT(status, kErrorOutOfMemory, nStatusLine::kConvertArrayCopy);
    return;
  }
  tStatusBridge bridge(status);
  convertWideStringsToHostStringArray(strings, reinterpret_cast<tHostStringArrayHandle*>(array), bridge);
}

void writeHostValues(const tList<int32_t>& values, UHandle* array, tStatus2& status) {
  if (status.isFatal()) return;
  tStatusBridge bridge(status);
  // The span only views the list's storage, so no intermediate copy is made as there is for names.
  convertI32VectorToHostArray(std::span<const int32_t>(values.data(), values.size()), array, bridge);
}

void writeHostValues(const tList<double>& values, UHandle* array, tStatus2& status) {
  if (status.isFatal()) return;
  tStatusBridge bridge(status);
  convertF64VectorToHostArray(std::span<const double>(values.data(), values.size()), array, bridge);
}

void traceNames(tTraceDescriptors& d, const char* name, const LStrArrayHandle* array) {
  if (array) d.stringArray(name, reinterpret_cast<UHandle>(*array));
}

void traceValues(tTraceDescriptors& d, const char* name, const UHandle* array, int32_t width, tTraceType type) {
  if (!array || !*array || !**array) return;
  // The array is taken as one-dimensional (the 1 in both calls below), so its first size is also
  // the element count.
  const int32_t* count = tTraceDescriptors::hostArraySizes(*array);
  d.arraySizes(name, count, 1);
  d.arrayElementsSizeNamedWhenFull(name, tTraceDescriptors::hostArrayElements(*array, 1, width), *count, width,
                                   type);
}

}  // namespace nQZOXKAI100::nDevices

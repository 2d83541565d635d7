// What the tracing tool stand-in records, and the types of its control
// functions (shared by the tool and the tests that control it).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qzpeekrTesting {

// One descriptor as the tool received it.
struct tDescriptor {
  int32_t index = 0;
  int32_t elementSize = 0;
  int32_t size = 0;
  int32_t typeCode = 0;
  int32_t success = -1;      // the function's return only: the success flag
  bool functionReturn = false;
  bool nullName = false;
  bool nullValue = false;
  std::string name;
  std::string bytes;         // the `size` bytes the value pointer covered
};

// One traced call, by its cookie.
struct tCall {
  uint64_t cookie = 0;
  std::string function;
  int32_t fixed[3] = {};             // the three values given with the cookie request
  std::vector<tDescriptor> params;
  std::vector<tDescriptor> results;  // the function's return included
  int32_t paramsEnded = -1;          // the count given to QzPeekrEndParams; -1 before
  int32_t returnsEnded = -1;         // the count given to QzPeekrEndReturns; -1 before
};

// How often each entry point was called.
struct tEntryCounts {
  int64_t getVersion = 0, modeLocation = 0, getCookie = 0, setParam = 0, endParams = 0,
          setReturn = 0, setFuncReturn = 0, endReturns = 0;
  int64_t unknownCookie = 0;  // descriptors and ends given a cookie the tool never gave
};

}  // namespace qzpeekrTesting

// The control functions the tool exports besides its entry points.
typedef void (*tQzPeekrTestingSetVersion)(int32_t major, int32_t minor);
typedef void (*tQzPeekrTestingSetMode)(int32_t mode);
typedef void (*tQzPeekrTestingRefuseCookies)(int32_t refuse);
typedef void (*tQzPeekrTestingCalls)(std::vector<qzpeekrTesting::tCall>* calls);
typedef void (*tQzPeekrTestingCounts)(qzpeekrTesting::tEntryCounts* counts);
typedef void (*tQzPeekrTestingClear)();
typedef void (*tQzPeekrTestingSetTraceFile)(const char* path);

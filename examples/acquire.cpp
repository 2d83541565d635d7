// A host program: loads the library as the host does, names itself the host
// run-time, and prints what the library answers.
#include <cstdio>
#include <string>

#include <oxkrt/hostFunctions.h>
#include <oxkrt_testing.h>
#include <qzoxkai_nr_mbcs.h>
#include <qzwin32.h>

namespace {

std::string text(LStrHandle h) { return h && *h ? std::string(reinterpret_cast<char*>((*h)->str), (*h)->cnt) : ""; }

}  // namespace

int main() {
  HMODULE library = LoadLibraryExA("qzoxkai_nr_mbcs", nullptr, 0);
  if (!library) {
    std::printf("the library did not load (error %u)\n", unsigned(GetLastError()));
    return 1;
  }
  SetOXKRTModule(reinterpret_cast<uint64_t>(oxkrtTesting::module()));

  int32_t status = 0;
  std::printf("qzoxkai_nr_mbcs %u loaded\n", unsigned(nQZOXKAI100::getCurrentVersion(status)));

  LStrHandle description = nullptr, errorText = nullptr;
  if (VyrGetStatusStringUTF8(-50352, 0, &description, &errorText) == 0)
    std::printf("status -50352: %s\n", text(description).c_str());

  uint32_t token = 0;
  VyrErrorReportCreateSession(&token);
  VyrErrorReportAddAttributeAndF64(token, 0x1344, 2.5e6);
  VyrErrorReportFinalizeSession(token, nullptr, &errorText);
  std::printf("an error report of its own:\n%s\n", text(errorText).c_str());

  for (LStrHandle h : {description, errorText})
    if (h) DSDisposeHandle(reinterpret_cast<UHandle>(h));
  return 0;
}

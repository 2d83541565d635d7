// A host program: loads the library as the host does and prints what it answers.
#include <cstdio>

#include <oxkrt/hostFunctions.h>
#include <qzoxkai_nr_mbcs.h>
#include <qzwin32.h>

int main() {
  HMODULE library = LoadLibraryExA("qzoxkai_nr_mbcs", nullptr, 0);
  if (!library) {
    std::printf("the library did not load (error %u)\n", unsigned(GetLastError()));
    return 1;
  }
  auto clear = reinterpret_cast<int32_t (*)()>(reinterpret_cast<void (*)()>(GetProcAddress(library, "clearCaches")));
  std::printf("qzoxkai_nr_mbcs loaded; clearCaches answers %d\n", clear ? clear() : -1);
  FreeLibrary(library);
  return 0;
}

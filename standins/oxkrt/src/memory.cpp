#include <oxkrt/hostFunctions.h>

#include <cstdlib>
#include <cstring>

// Placeholder memory manager; the full host run-time replaces it.
extern "C" {
UHandle DSNewHandle(size_t size) {
  auto** h = static_cast<uint8_t**>(std::malloc(sizeof(uint8_t*)));
  if (!h) return nullptr;
  *h = static_cast<uint8_t*>(std::malloc(size ? size : 1));
  return h;
}
MgErr DSDisposeHandle(UHandle h) {
  if (h) {
    std::free(*h);
    std::free(h);
  }
  return 0;
}
int32_t StrLen(ConstCStr text) { return text ? int32_t(std::strlen(reinterpret_cast<const char*>(text))) : 0; }
void MoveBlock(const void* source, void* destination, size_t count) { std::memmove(destination, source, count); }
}

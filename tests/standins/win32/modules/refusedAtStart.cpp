// A program that links a module whose entry refuses: it must never reach main.
#include <cstdio>

extern "C" int qzwRefuserMarker();

int main() {
  std::printf("started %d\n", qzwRefuserMarker());
  return 0;
}

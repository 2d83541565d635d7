// A program that loads the module named by its first argument and ends
// through exit(), leaving the module loaded.
#include <cstdio>

#include <qzwin32.h>

int main(int argc, char** argv) {
  if (argc < 2 || !LoadLibraryA(argv[1])) {
    std::printf("load failed\n");
    return 2;
  }
  return 0;
}

// A static object of qzw_probe, built before the module's entry runs (this
// source comes first in the link, as a module's entry comes last).
#include <cstdio>
#include <cstdlib>

namespace {

struct tStatic {
  ~tStatic() {
    if (std::getenv("QZW_PROBE_STDERR")) std::fprintf(stderr, "qzw_probe static destroyed\n");
  }
} gStatic;

}  // namespace

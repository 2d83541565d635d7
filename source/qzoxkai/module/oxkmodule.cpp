// Exports whose whole body returns 0: they keep names the host still calls.
#include <qzoxkai_nr_mbcs.h>

namespace {
int32_t nothingToDo() { return 0; }
}  // namespace

extern "C" {
QZOXKAI_API int32_t clearCaches(void) { return nothingToDo(); }
QZOXKAI_API int32_t VyrGetTaskID(void) { return nothingToDo(); }
QZOXKAI_API int32_t GetIOControlAttributes(void) { return nothingToDo(); }
}

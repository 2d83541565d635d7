/*
 * Provides two startup hooks whose outcome tests can steer and observe. Each counts its call, then
 * reports a forced code if one is set; all state sits in atomics shared with the test functions
 * below.
 */
#include <qzvyx/qzvyx.h>

#include "qzvyxfu_testing.h"

#include <atomic>

namespace {
std::atomic<int32_t> gVerifyFailure{0};
std::atomic<int32_t> gHideFailure{0};
std::atomic<int> gVerifyCalls{0};
std::atomic<int> gHideCalls{0};
std::atomic<bool> gLeaksHidden{false};
}  // namespace

namespace nQZMSAI100 {

const std::string tConstCache::emptyStrMB;

void tConstCache::verifyCacheCreation(tStatus2& status) {
  if (status.isFatal()) return;
  // Counted before the forced failure, so failing calls count too, while calls with an already
  // fatal status do not.
  gVerifyCalls.fetch_add(1);
  if (int32_t code = gVerifyFailure.load()) status.setCode(code, kFrameworkComponent, __FILE__, __LINE__);
}

void hideLeaks(tStatus2& status) {
  if (status.isFatal()) return;
  gHideCalls.fetch_add(1);
  if (int32_t code = gHideFailure.load()) {
    status.setCode(code, kFrameworkComponent, __FILE__, __LINE__);
    return;
  }
  // Reached only without a forced failure. Nothing here sets it back to false, so a later failing
  // call leaves it true.
  gLeaksHidden.store(true);
}

}  // namespace nQZMSAI100

namespace qzvyxTesting {
void failVerifyCacheCreation(int32_t code) { gVerifyFailure.store(code); }
void failHideLeaks(int32_t code) { gHideFailure.store(code); }
int verifyCacheCreationCalls() { return gVerifyCalls.load(); }
int hideLeaksCalls() { return gHideCalls.load(); }
bool leaksHidden() { return gLeaksHidden.load(); }
}  // namespace qzvyxTesting

// The version exports: the library's version, the oldest it is compatible
// with, and the range check other components of the driver make.
#include <qzmdbg/check.h>
#include <qzpal/tSSVersion.h>
#include <qzoxkai_nr_mbcs.h>

#include "utilities/statusRecord.h"
#include "version.h"

namespace nQZOXKAI100 {

namespace {

// Reports a failed range check through the status library's check facility,
// which decides whether the trace line is written.
void reportFailedCheck(int32_t result, uint32_t upper, uint32_t lower, const char* component) {
  const nQZMDBG100::tCheckSite site{"warning", kComponent, "version", QZ_OWN_LINE,
                                    "CHECK(palStatusIsNonfatal(status))"};
  if (nQZMDBG100::evalCheck(site) != nQZMDBG100::kCheckNotify) return;
  nQZMDBG100::notificationAction(site);
  char lowerText[32], upperText[32], oldestText[32], currentText[32];
  nQZPAL100::tSSVersion(lower).toString(lowerText, sizeof lowerText);
  nQZPAL100::tSSVersion(upper).toString(upperText, sizeof upperText);
  nQZPAL100::tSSVersion(QZOXKAI_OLDEST_COMPATIBLE_VERSION).toString(oldestText, sizeof oldestText);
  nQZPAL100::tSSVersion(QZOXKAI_CURRENT_VERSION).toString(currentText, sizeof currentText);
  const nQZMDBG100::tTrace trace(kComponent);
  if (component)
    trace("version check failed with status = %d. Component '%s' desires the range %s - %s however the "
          "installed range is %s - %s",
          result, component, lowerText, upperText, oldestText, currentText);
  else
    trace("version check failed with status = %d. The calling component desires the range %s - %s however "
          "the installed range is %s - %s",
          result, lowerText, upperText, oldestText, currentText);
  nQZMDBG100::continuationAction(site);
}

}  // namespace

uint32_t getCurrentVersion(int32_t&) { return QZOXKAI_CURRENT_VERSION; }

uint32_t getOldestCompatibleVersion(int32_t&) { return QZOXKAI_OLDEST_COMPATIBLE_VERSION; }

void compareVersion(uint32_t upper, uint32_t lower, int32_t& status, const char* component) {
  if (status < 0) return;
  int32_t result = 0;
  if (upper < lower)
    result = kErrorRangeBoundsReversed;
  else if (upper < QZOXKAI_OLDEST_COMPATIBLE_VERSION)
    result = kErrorVersionTooOld;  // the caller wants only versions older than the oldest supported
  else if (lower > QZOXKAI_CURRENT_VERSION)
    result = kErrorNewerVersionRequired;  // the caller needs a newer library
  if (status > 0 && result >= 0) return;  // a warning stays unless the check failed
  status = result;
  if (result < 0) reportFailedCheck(result, upper, lower, component);
}

}  // namespace nQZOXKAI100

// The timing sources by session-qualified name: each configuration of
// qzvyx/timingSources.h names the source it makes of a task, and the
// per-attribute entry points (qzvyx/namedAccessorsApi.h) read the source
// from that task as it is now:
//   0x2269 the kind (tTimingSourceType), by the configuration that made it
//   0x224F the signal (timing attribute 0x224F), 0x2554 the sleep time (0x2554)
//   0x226F, 0x2270 a change-detection source's rising and falling lines
//   0x226A, 0x224A a frequency source's counter and its tick rate (two
//          ticks per period of its counter's pulses)
//   0x226C, 0x224C, 0x224D, 0x224E a digital-edge counter source's counter,
//          the edge it counts, its edges per tick and the terminal they come in on
// The name before the session marker is the source's (ignoring case and the
// blanks at its ends); an unknown one, or one whose task has gone, is
// kErrorTimingSourceNotFound naming it; an attribute of another kind of
// source kErrorAttributeNotSupported.
#pragma once

#include <cstdint>

#include <qzpal/tVector.h>
#include <qzvyx/qzvyx.h>

namespace nQZMSAI100 {

class tTask;

struct tNamedTimingSource {
  tTask* task = nullptr;
  int32_t type = 0;          // tTimingSourceType
  uint32_t edgeCount = 1;    // a digital-edge counter source's edges per tick
};

// Kept by the configurations (a later one of the same name replaces it).
void rememberTimingSource(const tWideString& name, const tNamedTimingSource& source, tStatus2& status);
bool findTimingSource(const tWideString& name, tNamedTimingSource& source);

void namedTimingSourceGet(uint32_t identifier, const tWideString& name, int32_t& value, tStatus2& status);
void namedTimingSourceGet(uint32_t identifier, const tWideString& name, double& value, tStatus2& status);
void namedTimingSourceGet(uint32_t identifier, const tWideString& name, uint32_t& value, tStatus2& status);
void namedTimingSourceGet(uint32_t identifier, const tWideString& name, tWideString& value, tStatus2& status);
void namedTimingSourceGet(uint32_t identifier, const tWideString& name, nQZPAL100::tVector<tWideString>& value,
                          tStatus2& status);

}  // namespace nQZMSAI100

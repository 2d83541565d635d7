// The timed-loop library stand-in: the host scheduler's side of timing
// sources. A client registers a source by name, hands over the object that
// drives it, and the scheduler runs loops on it through these interfaces.
#pragma once

#include <cstdint>

#include <qzexport.h>

#if defined(QZ_BUILDING_OXKALARMS)
#define OXKALARMS_API QZ_DLL_EXPORT
#else
#define OXKALARMS_API QZ_DLL_IMPORT
#endif

namespace nQZOXKTL100 {

// The host scheduler's callback.
class iSchedulerAction {
 public:
  virtual void reportError(int32_t code, const char* text) = 0;
  // Called for each batch of occurrences (ticks) of the source.
  virtual void fire(uint64_t occurrences) = 0;
  virtual iSchedulerAction* getAlternateAction() = 0;

 protected:
  virtual ~iSchedulerAction() = default;
};

class iTimingSource {
 public:
  // Ends the source: the scheduler calls no member after this.
  virtual void release() = 0;
  virtual void setSchedulerAction(iSchedulerAction& action) = 0;
  virtual void prepare() = 0;
  virtual void start() = 0;
  virtual void stop() = 0;
  virtual void unprepare() = 0;
  virtual ~iTimingSource() = default;
};

// A source the scheduler waits on instead of being fired by.
class iBlockingTimingSource : public iTimingSource {
 public:
  virtual void wait(int32_t& status, uint64_t& value, uint32_t waitArgument) = 0;
};

}  // namespace nQZOXKTL100

extern "C" {

// Registers a timing source name; `*id` receives its identifier. `flags` 1 or 3.
OXKALARMS_API void RegisterTSrcExternal__QUELLAND_ZORTRONICS_oxkalarms(const char* name, uint32_t* id,
                                                                     uint32_t flags, int32_t* error);
// Hands the source's object to the library, which owns it from then on and
// ends it through release().
OXKALARMS_API void SetTSrcInfoExternal__QUELLAND_ZORTRONICS_oxkalarms(uint32_t id,
                                                                    nQZOXKTL100::iTimingSource* source,
                                                                    int32_t* error);
// What the library supports of its clients. Older builds lack this entry.
#if !defined(OXKALARMS_NO_CAPABILITIES)
OXKALARMS_API uint32_t GetExtTSrcClientCapabilities_oxkalarms(void);
#endif

}  // extern "C"

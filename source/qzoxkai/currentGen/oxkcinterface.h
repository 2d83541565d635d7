// Host VI calls: the editor actions that host programs (VIs) carry out run
// through the host's C-interface table. Each host thread has one call
// manager, which binds the table and holds the thread's host context; a VI
// call is one opened VI with typed access to its controls by index and a run.
// Every operation does nothing while the status holds an error; a refusal of
// the host's table is kErrorItemNotSupported.
#pragma once

#include <cstdint>
#include <string>

#include <oxkrt/hostCInterface.h>
#include <qzmdbg/tStatus2.h>

#include "utilities/caseInsensitive.h"

namespace nQZOXKAI100 {

using nQZMDBG100::tStatus2;

class tVICall {
 public:
  // Opens the VI at `path` in the caller's context number, or in a context
  // of its own when `callerContext` is null. A call whose opening failed
  // still exists, with the error in the status.
  tVICall(void** table, const char* path, const uint32_t* callerContext, tStatus2& status);
  virtual ~tVICall();
  tVICall(const tVICall&) = delete;
  tVICall& operator=(const tVICall&) = delete;

  // Controls by their index in the VI's control-value table; a VI that is
  // not open, or a negative index, is refused.
  virtual void getBoolean(int32_t index, uint32_t* value, tStatus2& status);
  virtual void getI32(int32_t index, uint32_t* value, tStatus2& status);
  virtual void getString(int32_t index, std::string& value, tStatus2& status);
  virtual void getWideString(int32_t index, tCaseInsensitiveWString& value, tStatus2& status);
  virtual void setBoolean(int32_t index, int32_t value, tStatus2& status);
  virtual void setI32(int32_t index, uint32_t value, tStatus2& status);
  // Mode 0 hands the text to entry 34, any other mode to entry 35.
  virtual void setString(int32_t index, const char* text, tStatus2& status, int32_t mode);
  virtual void setWideString(int32_t index, const char16_t* text, tStatus2& status, int32_t mode);
  virtual void run(tStatus2& status, uint32_t option);

 private:
  tHostControlValue* control(int32_t index, tStatus2& status);
  void setBytes(int32_t index, const char* bytes, size_t count, tStatus2& status, int32_t mode,
                uint32_t slotFirstLine, uint32_t bytesFirstLine);

  uint32_t _contextNumber = 0;
  tHostControlValue* _controls = nullptr;
  uint32_t _viReference = 0;
  uint64_t _further = 0;
  void** _table;
  char _errorArea[kHostCInterfaceErrorAreaSize] = {};
  uint32_t _ownsContext = 0;
};

class tVICallMgr {
 public:
  // Binds the host's table (kErrorItemNotSupported when the host has none)
  // and opens the thread's context.
  explicit tVICallMgr(tStatus2& status);
  virtual ~tVICallMgr();
  tVICallMgr(const tVICallMgr&) = delete;
  tVICallMgr& operator=(const tVICallMgr&) = delete;

  // A call on this manager's table; null, with kErrorOutOfMemory, when it
  // cannot be allocated.
  virtual tVICall* newVICall(const char* path, tStatus2& status, const uint32_t* callerContext);
  // Destroys the call (null is fine).
  virtual void deleteVICall(tVICall* call);

 private:
  void** _table = nullptr;
  uint64_t _context = 0;
};

// The calling thread's manager, made on its first call; null when the
// status holds an error afterwards (nothing is then kept for the thread).
// The manager goes, and its host context with it, when its thread ends.
tVICallMgr* getThreadVICallMgr(tStatus2& status);

// What the manager map holds now: its entries and its buckets.
uint32_t threadVICallMgrCount();
uint32_t threadVICallMgrBuckets();

// Library unload: destroys every manager still in the map.
void destroyThreadVICallMgrs();

}  // namespace nQZOXKAI100

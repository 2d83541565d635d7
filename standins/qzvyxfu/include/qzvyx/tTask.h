// A task of the simulated driver framework: a named set of channels with its
// timing, triggers and state, paced by a monotonic clock.
//
// The framework makes and destroys tasks (the creation and destroy functions
// of taskApi.h); callers hold them by pointer. Every framework function that
// takes a task checks the pointer against the live tasks first, so that a
// null, unknown or destroyed task gives kErrorInvalidTask and never a crash.
// The member operations below do not: call them only while holding a
// reference to the task's lock object (tTaskSyncManager::getTaskMutex),
// which keeps the task's storage alive even when another thread destroys it
// meanwhile; an operation on a destroyed task then reports kErrorInvalidTask.
#pragma once

#include <cstdint>
#include <string>

#include <qzpal/tVector.h>
#include <qzvyx/attributes/tAttribute.h>
#include <qzvyx/qzvyx.h>

namespace nQZMSAI100 {

using nQZMDBG100::tWideString;
class tTaskModel;
class iTaskReader;
class tTaskReader;
class iTaskWriter;
class tTaskWriter;
class tChannelSupport;
class iTimingObject;
class tTimingSupport;
class tTask;
tTimingSupport* timingSupportOf(tTask& task);
size_t timingObserverCount(tTask& task);
tChannelSupport* channelSupportOf(tTask& task);

using nQZMEL200::tSSTimeAbsolute;

// Waits for a running, sample-clock timed task's next sample clock.
class QZVYXFU_API iWaitForNextSampleClockExpert {
 public:
  // Blocks until the task's next sample clock (the first one after the
  // previous wait returned) or `timeoutSeconds` (-1: no limit). `isLate` is
  // 1 when that clock had already come when the call began (the caller has
  // missed it; the wait then returns at once and the next one waits for
  // the clock after the latest one), else 0. Errors: time-out kErrorSampleClockWaitTimedOut; a
  // task not running kErrorTaskNotRunning (also once a finite task has had all its
  // clocks); not sample-clock timed kErrorNotSampleClockTimed; abort kErrorTaskAborted; destroyed
  // kErrorInvalidTask; a time-out that is NaN or below -1 kErrorInvalidTimeout.
  virtual void wait(double timeoutSeconds, uint32_t& isLate, tStatus2& status) = 0;
  virtual ~iWaitForNextSampleClockExpert();
};

class QZVYXFU_API tTask {
 public:
  tTask(const tTask&) = delete;
  tTask& operator=(const tTask&) = delete;

  // The name the task was made with; it never changes.
  const tWideString& getName() const { return _name; }

  // The task's own transitions (as the control actions of MAPIControl130).
  virtual void abort(tStatus2& status);
  virtual void prepare(tStatus2& status);    // commit: verify and reserve, for a quick start
  virtual void start(tStatus2& status);
  virtual void stop(tStatus2& status);
  virtual void unprepare(tStatus2& status);  // unreserve

  // The task's next-sample-clock expert, null until made.
  iWaitForNextSampleClockExpert* getWaitForNextSampleClockExpert() const;
  // Makes it when the task has none yet.
  void initializeWaitForNextSampleClockExperttInterface(tStatus2& status);

  // The framework's state of the task.
  tTaskModel& model() const { return *_model; }

  // --- Channel support (channelSupport.h) ---
  // The task's object of that class (its channel manager, its writer of
  // custom channel attributes), or null when it has none. Nothing when the
  // status holds an error.
  virtual nQZORB100::tObject* findObject(const nQZORB100::tClass& objectClass, tStatus2& status);
  // The library's scratch list of channel names, filled and used only under
  // the task's lock.
  nQZPAL100::tVector<tWideString>& scratchChannelList() { return _scratchChannelList; }

  // --- Timing sources (timingSources.h) ---
  // The task's timing object; null for watchdog and switch tasks.
  iTimingObject* timingObject() const;

  // --- Reading (iTaskReader.h) ---
  // The task's reader; null while the task has no input channels.
  iTaskReader* getReader() const;
  // The read timeout the library last wrote to the reader's attribute 0x1224.
  // It starts as NaN, which no timeout equals, and becomes NaN again whenever
  // that attribute is committed by anyone, so that the library's next read
  // writes its timeout again.
  double& cachedReadTimeout() { return _cachedReadTimeout; }
  // The library's copies of the read attributes 0x1225 (waveform-attribute
  // mode) and 0x1215 (read all available), set after each change it makes to
  // them; they start at the attributes' defaults.
  int32_t& waveformAttributeMode() { return _waveformAttributeMode; }
  uint32_t& readAllAvailableSamples() { return _readAllAvailableSamples; }
  // The per-channel data addresses of the library's last analog, digital and
  // power waveform reads, kept for reuse from read to read.
  nQZPAL100::tVector<void*>& analogWaveformBufferList() { return _analogWaveformBuffers; }
  nQZPAL100::tVector<void*>& digitalWaveformBufferList() { return _digitalWaveformBuffers; }
  nQZPAL100::tVector<void*>& powerWaveformBufferList() { return _powerWaveformBuffers; }
  // The framework's reader object, also while the task has no input channels.
  tTaskReader& readerObject() const { return *_reader; }

  // --- Writing (iTaskWriter.h) ---
  // The task's writer; null while the task has no output channels.
  iTaskWriter* getWriter() const;
  // The write timeout the library last wrote to the writer's attribute
  // 0x1461: NaN at first and whenever that attribute is committed by anyone.
  double& cachedWriteTimeout() { return _cachedWriteTimeout; }
  // The task's auto-start attribute (0x7A10, 32 bits, committed at once, so
  // that a write to a running task may change it): whether a write starts
  // the task. Null only when it could not be made.
  nQZMEL200::tAttribute<uint32_t>* autoStartAttribute() const;
  // The per-channel widths (lines) of the library's last line write, kept
  // for reuse from write to write.
  nQZPAL100::tVector<uint32_t>& channelWidthList() { return _channelWidths; }
  // The framework's writer object, also while the task has no output channels.
  tTaskWriter& writerObject() const { return *_writer; }

 private:
  friend struct tTaskLifetime;
  tTask(tWideString name, tTaskModel* model);
  virtual ~tTask();

  tWideString _name;  // settled before the task becomes live, never changed after
  tTaskModel* const _model;
  tTaskReader* _reader;
  tTaskWriter* _writer;
  double _cachedReadTimeout;
  double _cachedWriteTimeout;
  int32_t _waveformAttributeMode;
  uint32_t _readAllAvailableSamples;
  nQZPAL100::tVector<void*> _analogWaveformBuffers;
  nQZPAL100::tVector<void*> _digitalWaveformBuffers;
  nQZPAL100::tVector<void*> _powerWaveformBuffers;
  nQZPAL100::tVector<uint32_t> _channelWidths;
  nQZPAL100::tVector<tWideString> _scratchChannelList;
  tChannelSupport* _channelSupport = nullptr;  // made on first need (channelSupport.cpp)
  friend tChannelSupport* channelSupportOf(tTask& task);
  tTimingSupport* _timingSupport = nullptr;  // made on first need (timingSources.cpp)
  friend tTimingSupport* timingSupportOf(tTask& task);
  friend size_t timingObserverCount(tTask& task);
};

}  // namespace nQZMSAI100

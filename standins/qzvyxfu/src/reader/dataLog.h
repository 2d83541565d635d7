// The logging of a task's samples to files (inside the framework; the
// format and the rules are those of qzvyx/runningTaskApi.h).
//
// The log writes what a run has acquired when it is told to (by the
// reader: at each read and when the run ends), from the run's signals, so
// that every sample goes into the files once and in order, read or not. A
// request for a new file only marks the sample from which the next file
// holds the samples: it needs neither the task's lock nor the reader's,
// and the files change hands when the samples up to that mark are written.
// Every member is safe for concurrent callers.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <fstream>
#include <mutex>
#include <string>

#include <qzvyx/enums.h>
#include <qzvyx/qzvyx.h>

namespace nQZMSAI100 {

using nQZMDBG100::tStatus2;
using nQZMDBG100::tWideString;

class tDataLog {
 public:
  // What the log writes from: the input channels of the run.
  class iSource {
   public:
    virtual size_t channelCount() const = 0;
    virtual const std::string& channelNameUtf8(size_t channel) const = 0;
    // `count` values of the channel from the run's sample `first` on.
    virtual void values(size_t channel, uint64_t first, uint64_t count, double* out, tStatus2& status) = 0;

   protected:
    ~iSource() = default;
  };

  // Checks the settings and takes them for the next run (the caller has
  // checked that the task does not run).
  void configure(const tWideString& path, uint32_t mode, const tWideString& group, uint32_t operation,
                 tStatus2& status);
  uint32_t mode() const { return _mode.load(); }
  bool readsRefused() const { return _mode.load() == nQZVYXA100::kLoggingLogOnly; }
  // The next file: `path`, or for the empty path the next numbered file of
  // `basePath` (the empty base: of the configured path). For a running run
  // `run` it holds the samples from `from` on; otherwise the next run begins
  // with it.
  void startNewFile(const tWideString& path, const tWideString& basePath, uint64_t run, bool running, uint64_t from,
                    tStatus2& status);
  // Writes the samples of run `run` up to `acquired`, then, when `ended`,
  // closes the run's file.
  void write(uint64_t run, uint64_t acquired, bool ended, iSource& source);
  // The error that ended logging, reported once.
  void reportError(tStatus2& status);
  // Makes the n-th write of samples from now fail as a full disk would (tests).
  void failWriteAfter(uint64_t n) { _failAfter.store(n); }

 private:
  struct tSwitch {
    uint64_t run;
    uint64_t from;
    tWideString path;
  };
  using tLock = std::lock_guard<std::mutex>;
  bool open(const tWideString& path, uint32_t operation, iSource& source);
  void close();
  void fail();  // under the lock
  tWideString numbered(const tWideString& base);

  std::mutex _mutex;
  std::atomic<uint32_t> _mode{nQZVYXA100::kLoggingOff};
  tWideString _base;       // the path the numbered files are named after
  tWideString _nextPath;   // the file being written, or the one the next run begins with
  tWideString _group;
  uint32_t _operation = nQZVYXA100::kLoggingOpenOrCreate;
  uint64_t _numbered = 0;  // numbered files made so far
  uint64_t _run = 0;       // the run being logged (0: none)
  bool _runEnded = false;
  uint64_t _written = 0;   // samples per channel of that run in the files
  std::deque<tSwitch> _switches;
  std::ofstream _file;
  bool _failed = false;
  int32_t _pendingError = 0;
  std::atomic<uint64_t> _failAfter{0};
};

}  // namespace nQZMSAI100

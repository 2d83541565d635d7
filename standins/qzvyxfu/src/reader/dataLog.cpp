/*
 * Logs a run's samples as text: a header with the group and channel names, then one line per
 * sample with a tab between channels. After configure() has set the path and operation, each
 * write() catches up from the samples already in the files to the number acquired, pulling values
 * from the source block by block. startNewFile() only records a path, and write() opens it when
 * its turn comes. One mutex guards the state they share. A failure while writing ends logging
 * until the next configure(), and its code waits for reportError().
 */
#include "reader/dataLog.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <system_error>
#include <vector>

#include <qzmhwcf/qzmhwcf.h>
#include <qzvyx/statusCodes.h>

#include "status/frameworkStatus.h"

namespace nQZMSAI100 {

namespace {

constexpr const char* kFile = "dataLog";
constexpr uint64_t kBlock = 4096;

std::filesystem::path pathOf(const tWideString& text) { return std::filesystem::path(std::u16string(text)); }

bool fileExists(const tWideString& path) {
  std::error_code ignored;
  return std::filesystem::exists(pathOf(path), ignored);
}

bool validMode(uint32_t mode) {
  return mode == nQZVYXA100::kLoggingOff || mode == nQZVYXA100::kLoggingLogOnly ||
         mode == nQZVYXA100::kLoggingLogAndRead;
}

bool validOperation(uint32_t operation) {
  using namespace nQZVYXA100;
  return operation == kLoggingOpen || operation == kLoggingOpenOrCreate || operation == kLoggingCreateOrReplace ||
         operation == kLoggingCreate;
}

// Whether the operation may open the file as it stands; the code when not.
int32_t refusal(const tWideString& path, uint32_t operation) {
  if (operation == nQZVYXA100::kLoggingOpen && !fileExists(path)) return kErrorLoggingFileMissing;
  if (operation == nQZVYXA100::kLoggingCreate && fileExists(path)) return kErrorLoggingFileExists;
  return 0;
}

// Gives the shortest text that reads back as the same double, whatever the locale: 0.1 becomes
// "0.1". Such text takes at most 24 characters, so 32 are enough.
void appendNumber(std::string& line, double value) {
  char text[32];
  auto [end, error] = std::to_chars(text, text + sizeof text, value);
  line.append(text, error == std::errc() ? end : text);
}

}  // namespace

// All checks come before the lock and the first change, so a refused call leaves the earlier
// settings and an open file alone. With logging off the path may be empty, but the operation must
// still be valid.
void tDataLog::configure(const tWideString& path, uint32_t mode, const tWideString& group, uint32_t operation,
                         tStatus2& status) {
  if (status.isFatal()) return;
  if (!validMode(mode))
    return tErrorReport().number(nQZMDBG100::kReportKeyAttributeValue, mode)
        .raise(status, kErrorLoggingModeInvalid, kFile, __LINE__);
  if (!validOperation(operation))
    return tErrorReport().number(nQZMDBG100::kReportKeyAttributeValue, operation)
        .raise(status, kErrorLoggingOperationInvalid, kFile, __LINE__);
  if (mode != nQZVYXA100::kLoggingOff) {
    if (path.empty()) return setError(status, kErrorLoggingPathEmpty, kFile, __LINE__);
    if (int32_t code = refusal(path, operation)) return tErrorReport().context(path).raise(status, code, kFile, __LINE__);
  }
  tLock lock(_mutex);
  guardAllocation(status, kFile, __LINE__, [&] {
    tWideString copy = path, groupCopy = group;
    _base = copy;
    _nextPath = std::move(copy);
    _group = std::move(groupCopy);
  });
  if (status.isFatal()) return;
  close();
  _operation = operation;
  _numbered = 0;
  _switches.clear();
  // write() ignores run 0, so its next run differs from this and opens a file afresh.
  _run = 0;
  _runEnded = false;
  _failed = false;
  _pendingError = 0;
  _mode.store(mode);
}

// With the counter at 0, "data/log.txt" gives "data/log_1.txt", then "data/log_2.txt".
tWideString tDataLog::numbered(const tWideString& base) {
  const std::filesystem::path path = pathOf(base);
  std::u16string stem = path.parent_path().empty() ? std::u16string() : (path.parent_path() / "").u16string();
  stem += path.stem().u16string();
  return stem + u"_" + numberText(++_numbered) + path.extension().u16string();
}

void tDataLog::startNewFile(const tWideString& path, const tWideString& basePath, uint64_t run, bool running,
                            uint64_t from, tStatus2& status) {
  if (status.isFatal()) return;
  tLock lock(_mutex);
  if (_mode.load() == nQZVYXA100::kLoggingOff || _failed)
    return tErrorReport().number(nQZMDBG100::kReportKeyAttributeValue, _mode.load())
        .raise(status, kErrorLoggingModeInvalid, kFile, __LINE__);
  guardAllocation(status, kFile, __LINE__, [&] {
    // Another base starts again at 1; the same base goes on counting across requests.
    if (!basePath.empty() && basePath != _base) {
      _base = basePath;
      _numbered = 0;
    }
    tWideString next = path.empty() ? numbered(_base) : path;
    if (running)
      _switches.push_back(tSwitch{run, from, std::move(next)});
    else
      _nextPath = std::move(next);
  });
}

bool tDataLog::open(const tWideString& path, uint32_t operation, iSource& source) {
  if (refusal(path, operation)) return false;
  // Appending keeps what the file holds, and the header is written again after it.
  const bool append = operation == nQZVYXA100::kLoggingOpen || operation == nQZVYXA100::kLoggingOpenOrCreate;
  _file.open(pathOf(path), append ? std::ios::binary | std::ios::app : std::ios::binary | std::ios::trunc);
  if (!_file) return false;
  std::string header = "group\t" + nQZMHWCF100::utf8FromWide(_group) + "\nchannels";
  for (size_t c = 0; c < source.channelCount(); ++c) header += "\t" + source.channelNameUtf8(c);
  header += "\n";
  _file << header;
  return bool(_file.flush());
}

void tDataLog::close() {
  if (_file.is_open()) _file.close();
}

// Dropping the queue is final: _failed makes write() and startNewFile() refuse until configure()
// clears it.
void tDataLog::fail() {
  close();
  _failed = true;
  _pendingError = kErrorLoggingFileNotWritable;
  _switches.clear();
}

void tDataLog::write(uint64_t run, uint64_t acquired, bool ended, iSource& source) {
  tLock lock(_mutex);
  if (_mode.load() == nQZVYXA100::kLoggingOff || _failed || !run) return;
  try {
    if (run != _run) {
      // A new run begins with the file the last new-file request named.
      close();
      _run = run;
      _runEnded = false;
      _written = 0;
      while (!_switches.empty() && _switches.front().run != run) _switches.pop_front();
      if (!open(_nextPath, _operation, source)) return fail();
    }
    if (_runEnded) return;
    // Only the run's first file has to exist already for kLoggingOpen; the files it switches to
    // may be new.
    const uint32_t opensAgain =
        _operation == nQZVYXA100::kLoggingOpen ? uint32_t(nQZVYXA100::kLoggingOpenOrCreate) : _operation;
    std::vector<double> values;
    std::string text;
    for (;;) {
      // A block ends at the next mark, so no block spans two files. With 10000 acquired and a mark
      // at 5000, blocks of 4096 and 904 go to the old file, then 4096 and 904 to the new one. A
      // mark beyond the acquired samples stays queued for a later call.
      while (!_switches.empty() && _switches.front().from <= _written) {
        close();
        _nextPath = _switches.front().path;
        _switches.pop_front();
        if (!open(_nextPath, opensAgain, source)) return fail();
      }
      const uint64_t until = std::min(acquired, _switches.empty() ? acquired : _switches.front().from);
      if (_written >= until) break;
      const uint64_t count = std::min(until - _written, kBlock);
      const size_t channels = source.channelCount();
      // The source fills channel after channel, and the loops below turn that into lines: with 2
      // channels and 4096 samples, the second channel starts at index 4096.
      values.resize(size_t(count) * channels);
      tStatus2 status;
      for (size_t c = 0; c < channels; ++c) source.values(c, _written, count, values.data() + c * count, status);
      if (status.isFatal()) return fail();
      text.clear();
      for (uint64_t i = 0; i < count; ++i) {
        for (size_t c = 0; c < channels; ++c) {
          if (c) text += '\t';
          appendNumber(text, values[c * count + i]);
        }
        text += '\n';
      }
      const uint64_t failAfter = _failAfter.load();
      // The counter falls by one per block: set to 3, two blocks are written, the third fails and
      // the counter rests at 0, which means off.
      if (failAfter && _failAfter.fetch_sub(1) == 1) return fail();
      _file << text;
      if (!_file.flush()) return fail();
      // Counted only after a successful flush, since the next block and the marks go by it.
      _written += count;
    }
    if (ended) {
      close();
      _runEnded = true;
    }
  } catch (const std::bad_alloc&) {
    fail();
  }
}

void tDataLog::reportError(tStatus2& status) {
  tLock lock(_mutex);
  // When the status is already fatal, the pending code is kept for a later call.
  if (!_pendingError || status.isFatal()) return;
  setError(status, _pendingError, kFile, __LINE__);
  _pendingError = 0;
}

}  // namespace nQZMSAI100

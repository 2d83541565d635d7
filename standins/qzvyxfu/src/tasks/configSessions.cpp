#include <qzvyx/tConfigSessionManager.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <algorithm>
#include <atomic>

#ifdef _WIN32
#include <io.h>
#include <process.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <qzvyxfu_testing.h>

#include "status/frameworkStatus.h"
#include "tasks/configSessions.h"
#include "tasks/taskRegistry.h"

namespace nQZMSAI100 {

// A session of a location. The session of a store (its canonical location)
// also holds the store's lock and, for the default store without a file,
// the store's text.
class tConfigSession {
 public:
  explicit tConfigSession(tWideString location) : location(std::move(location)) {}
  const tWideString location;
  std::mutex storeLock;
  tWideString memoryText;  // the default store in memory
  std::atomic<uint64_t> changes{0};  // changes written by this process
};

namespace {

constexpr const char* kFile = "configSessions";
constexpr std::u16string_view kIniLocationPrefix = u"127.0.0.1:INIFILESTORAGE=";

std::u16string folded(const tWideString& text) {
  std::u16string f = text;
  for (char16_t& c : f)
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
  return f;
}

struct tSessions {
  std::mutex lock;
  std::map<std::u16string, std::unique_ptr<tConfigSession>> byLocation;
  tWideString defaultStorePath;  // set by the testing header
  bool defaultStorePathSet = false;
  int failWrites = 0;  // writes to fail, from the testing header
  int failRenames = 0;  // renames over the store to fail, from the testing header
  // The store locations of tasks whose session is not this system's default
  // store (set by tests).
  std::map<const tTask*, tWideString> taskLocations;
};
tSessions& sessions() {
  static auto* s = new tSessions;  // sessions live as long as the process
  return *s;
}

tConfigSession* sessionFor(const tWideString& location) {
  tSessions& s = sessions();
  std::lock_guard<std::mutex> guard(s.lock);
  std::unique_ptr<tConfigSession>& entry = s.byLocation[folded(location)];
  if (!entry) entry = std::make_unique<tConfigSession>(location);
  return entry.get();
}

// A store path as a path of this system: '\' separates folders on both
// targets (the host joins its application folder and a relative store name
// with it), so on Linux it becomes '/', never part of a file's name.
std::filesystem::path nativePath(tWideString text) {
#ifndef _WIN32
  std::replace(text.begin(), text.end(), u'\\', u'/');
#endif
  return std::filesystem::path(text);
}

// The file of a location's store; empty for the default store in memory.
std::filesystem::path storeFile(const tLocation& location) {
  if (!location.memoryName.empty()) return {};
  if (!location.storePath.empty()) return nativePath(location.storePath).lexically_normal();
  tSessions& s = sessions();
  {
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.defaultStorePathSet) return nativePath(s.defaultStorePath);
  }
  const char* named = std::getenv("QZ_DEFAULT_STORE");
  return named && *named ? std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(named)))
                         : std::filesystem::path();
}

// The session that holds the store: its file's canonical location, or ""
// for the default store in memory ("memory:<name>" for a store of its own in memory).
tConfigSession* storeSession(const tLocation& location, const std::filesystem::path& file) {
  if (file.empty()) return sessionFor(location.memoryName.empty() ? tWideString() : u"memory:" + location.memoryName);
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(file, error);
  return sessionFor(tWideString(kIniLocationPrefix) + (error ? file : absolute).lexically_normal().u16string());
}

void readStoreText(const std::filesystem::path& file, tConfigSession& session, tWideString& text, tStatus2& status) {
  if (file.empty()) {
    guardAllocation(status, kFile, __LINE__, [&] { text = session.memoryText; });
    return;
  }
  std::error_code error;
  if (!std::filesystem::exists(file, error)) return text.clear();  // a store not written yet
  int32_t code = 0;
  // On Windows a save of another process that replaces the file holds it
  // for a moment, when it cannot be opened: the read is tried again for a
  // while, as that save's rename is.
  for (int tries = 0; tries < 200; ++tries) {
    tStatus2 local;
    nQZMHWCF100::readTextFile(file, text, local);
    code = local.isFatal() ? local.getCode() : 0;
#ifdef _WIN32
    if (code == kErrorFileNotReadable && std::filesystem::exists(file, error)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      continue;
    }
#endif
    break;
  }
  if (code < 0) tErrorReport().context(file.u16string()).raise(status, code, kFile, __LINE__);
}

void readSections(const std::filesystem::path& file, tConfigSession& session,
                  std::vector<nQZMHWCF100::tIniSection>& sections, tStatus2& status) {
  tWideString text;
  readStoreText(file, session, text, status);
  readConfigurationSections(tURL::kFileFormatINI, text, sections, status);
}

bool takeFailure(int tSessions::*count) {
  tSessions& s = sessions();
  std::lock_guard<std::mutex> guard(s.lock);
  if (s.*count <= 0) return false;
  --(s.*count);
  return true;
}

// The lock other processes see: an exclusive OS lock on a file beside the
// store (the store itself is replaced by each change, so its own handle
// could not carry the lock), held for the whole read-change-write.
class tStoreFileLock {
 public:
  explicit tStoreFileLock(const std::filesystem::path& file) {
    if (file.empty()) return;
    std::filesystem::path lockFile = file;
    lockFile += ".lock";
#ifdef _WIN32
    _handle = CreateFileW(lockFile.c_str(), GENERIC_READ | GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    OVERLAPPED whole{};
    if (_handle != INVALID_HANDLE_VALUE && !LockFileEx(_handle, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &whole)) {
      CloseHandle(_handle);
      _handle = INVALID_HANDLE_VALUE;
    }
#else
    _fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (_fd >= 0)
      while (::flock(_fd, LOCK_EX) != 0)
        if (errno != EINTR) {
          ::close(_fd);
          _fd = -1;
          break;
        }
#endif
  }
  ~tStoreFileLock() {
#ifdef _WIN32
    if (_handle != INVALID_HANDLE_VALUE) {
      OVERLAPPED whole{};
      UnlockFileEx(_handle, 0, 1, 0, &whole);
      CloseHandle(_handle);
    }
#else
    if (_fd >= 0) ::close(_fd);  // closing releases the lock
#endif
  }
  tStoreFileLock(const tStoreFileLock&) = delete;
  tStoreFileLock& operator=(const tStoreFileLock&) = delete;

 private:
#ifdef _WIN32
  HANDLE _handle = INVALID_HANDLE_VALUE;
#else
  int _fd = -1;
#endif
};

int processId() {
#ifdef _WIN32
  return _getpid();
#else
  return int(::getpid());
#endif
}

// Writes the bytes to a new file and syncs them to the disk.
bool writeSynced(const std::filesystem::path& file, const std::string& bytes) {
#ifdef _WIN32
  std::FILE* out = _wfopen(file.c_str(), L"wb");
#else
  std::FILE* out = std::fopen(file.c_str(), "wb");
#endif
  if (!out) return false;
  // An injected failure stops halfway, as a full disk would.
  const bool fail = takeFailure(&tSessions::failWrites);
  const size_t size = fail ? bytes.size() / 2 : bytes.size();
  bool written = std::fwrite(bytes.data(), 1, size, out) == size && std::fflush(out) == 0;
#ifdef _WIN32
  written = written && _commit(_fileno(out)) == 0;
#else
  written = written && ::fsync(::fileno(out)) == 0;
#endif
  return std::fclose(out) == 0 && written && !fail;
}

// Makes a rename in the folder durable (Linux: the folder's entry is synced
// apart from the file).
void syncFolder(const std::filesystem::path& file) {
#ifndef _WIN32
  std::filesystem::path folder = file.parent_path();
  if (folder.empty()) folder = ".";
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
#else
  (void)file;
#endif
}

// The file a store's writes replace: the target of a symbolic link (a chain
// of them followed), so that the link stays a link; the store itself
// otherwise.
std::filesystem::path replacedFile(const std::filesystem::path& file) {
  std::error_code error;
  std::filesystem::path target = file;
  for (int links = 0; links < 40 && std::filesystem::is_symlink(target, error); ++links) {
    const std::filesystem::path next = std::filesystem::read_symlink(target, error);
    if (error) break;
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
  return target;
}

// Whether an existing file may not be written at all (a read-only file): a
// rename over it would replace what its owner protected.
bool readOnly(const std::filesystem::path& file) {
  using std::filesystem::perms;
  std::error_code error;
  const std::filesystem::file_status found = std::filesystem::status(file, error);
  if (error || !std::filesystem::exists(found)) return false;
  return (found.permissions() & (perms::owner_write | perms::group_write | perms::others_write)) == perms::none;
}

// Writes the text to a temporary file beside the store (beside a link's
// target, so that the link stays a link), named for this process and this
// write so that no other writer uses it, syncs it and renames it over the
// store (without `replace`, moves it only where no file is); failed when
// the file is read-only or any step fails (the temporary file is removed,
// the store untouched).
tWriteOutcome writeAtomically(const std::filesystem::path& store, const std::string& bytes, bool replace) {
  const std::filesystem::path file = replacedFile(store);
  std::error_code error;
  if (!replace && std::filesystem::exists(std::filesystem::symlink_status(store, error))) return tWriteOutcome::exists;
  if (readOnly(file)) return tWriteOutcome::failed;
  static std::atomic<uint64_t> serial{0};
  std::filesystem::path temporary = file;
  temporary += std::filesystem::path("." + std::to_string(processId()) + "-" + std::to_string(++serial) + ".tmp");
  tWriteOutcome outcome = tWriteOutcome::failed;
  if (writeSynced(temporary, bytes) && !takeFailure(&tSessions::failRenames)) {
    if (replace) {
      std::filesystem::rename(temporary, file, error);
#ifdef _WIN32
      // Another process reading the store holds it open for a moment, and
      // Windows refuses a rename over an open file: try again for a while.
      for (int tries = 0; error && tries < 200; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        error.clear();
        std::filesystem::rename(temporary, file, error);
      }
#endif
      if (!error) outcome = tWriteOutcome::written;
    } else {
      // Moved only where no file is: one that appeared since the check stays.
#ifdef _WIN32
      if (MoveFileExW(temporary.c_str(), file.c_str(), MOVEFILE_WRITE_THROUGH)) outcome = tWriteOutcome::written;
      else if (GetLastError() == ERROR_ALREADY_EXISTS || GetLastError() == ERROR_FILE_EXISTS) outcome = tWriteOutcome::exists;
#else
      if (::link(temporary.c_str(), file.c_str()) == 0) outcome = tWriteOutcome::written;
      else if (errno == EEXIST) outcome = tWriteOutcome::exists;
#endif
    }
    if (outcome == tWriteOutcome::written) syncFolder(file);
  }
  std::filesystem::remove(temporary, error);
  return outcome;
}

uint64_t changeNumberOf(const std::vector<nQZMHWCF100::tIniSection>& sections) {
  for (const nQZMHWCF100::tIniSection& section : sections)
    if (nQZMHWCF100::namesEqual(section.name, u"Store"))
      if (const nQZMHWCF100::tIniEntry* entry = section.find(u"ChangeNumber")) {
        std::string digits = nQZMHWCF100::utf8FromWide(entry->value);
        return std::strtoull(digits.c_str(), nullptr, 10);
      }
  return 0;
}

}  // namespace

// --- The stores ---

tWriteOutcome writeFileAtomically(const std::filesystem::path& file, const std::string& bytes, bool replace) {
  return writeAtomically(file, bytes, replace);
}

void readStore(const tLocation& location, std::vector<nQZMHWCF100::tIniSection>& sections, tStatus2& status) {
  if (status.isFatal()) return;
  std::filesystem::path file = storeFile(location);
  tConfigSession* session = storeSession(location, file);
  std::lock_guard<std::mutex> guard(session->storeLock);
  readSections(file, *session, sections, status);
}

void changeStore(const tLocation& location,
                 const std::function<void(std::vector<nQZMHWCF100::tIniSection>&, tStatus2&)>& change,
                 tStatus2& status) {
  if (status.isFatal()) return;
  std::filesystem::path file;
  tConfigSession* session = nullptr;
  guardAllocation(status, kFile, __LINE__, [&] {
    file = storeFile(location);
    session = storeSession(location, file);
  });
  if (!session) return;
  std::lock_guard<std::mutex> guard(session->storeLock);
  tStoreFileLock otherProcesses(file);
  std::vector<nQZMHWCF100::tIniSection> sections;
  readSections(file, *session, sections, status);
  if (status.isFatal()) return;
  change(sections, status);
  if (status.isFatal()) return;
  guardAllocation(status, kFile, __LINE__, [&] {
    // The store's own section first, with the next change number.
    const uint64_t next = changeNumberOf(sections) + 1;
    std::erase_if(sections, [](const nQZMHWCF100::tIniSection& s) { return nQZMHWCF100::namesEqual(s.name, u"Store"); });
    std::string digits = std::to_string(next);
    sections.insert(sections.begin(), nQZMHWCF100::tIniSection{
                                          u"Store", 0, {{u"ChangeNumber", tWideString(digits.begin(), digits.end()), 0}}});
    tWideString text = writeConfigurationSections(tURL::kFileFormatINI, sections);
    if (file.empty()) {
      session->memoryText = std::move(text);
      ++session->changes;
      return;
    }
    if (writeAtomically(file, nQZMHWCF100::utf8FromWide(text), true) != tWriteOutcome::written)
      return tErrorReport().context(file.u16string()).raise(status, kErrorFileNotWritable, kFile, __LINE__);
    ++session->changes;
  });
}

const void* storeIdentity(const tLocation& location, tStatus2& status) {
  if (status.isFatal()) return nullptr;
  tConfigSession* session = nullptr;
  guardAllocation(status, kFile, __LINE__, [&] { session = storeSession(location, storeFile(location)); });
  return session;
}

tStoreStamp storeStamp(const tLocation& location) {
  tStoreStamp stamp;
  std::filesystem::path file;
  tConfigSession* session = nullptr;
  try {
    file = storeFile(location);
    session = storeSession(location, file);
  } catch (const std::bad_alloc&) {
    return stamp;  // a stamp that matches no store's: the store is read again
  }
  stamp.changes = session->changes;
  if (file.empty()) return stamp;
#ifdef _WIN32
  std::error_code error;
  stamp.exists = std::filesystem::exists(file, error);
  if (!stamp.exists) return stamp;
  stamp.size = std::filesystem::file_size(file, error);
  stamp.modified = int64_t(std::filesystem::last_write_time(file, error).time_since_epoch().count());
#else
  struct stat info {};
  stamp.exists = ::stat(file.c_str(), &info) == 0;
  if (!stamp.exists) return stamp;
  // A change replaces the file, which gives it a new inode.
  stamp.file = uint64_t(info.st_ino);
  stamp.size = uint64_t(info.st_size);
  stamp.modified = int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
#endif
  return stamp;
}

tWideString newGuidText() {
  static std::mutex lock;
  static std::mt19937_64 generator{std::random_device{}()};
  uint64_t high, low;
  {
    std::lock_guard<std::mutex> guard(lock);
    high = generator();
    low = generator();
  }
  char text[40];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%04X-%012llX}", unsigned(high >> 32), unsigned(high >> 16) & 0xFFFF,
                (unsigned(high) & 0x0FFF) | 0x4000, (unsigned(low >> 48) & 0x3FFF) | 0x8000,
                static_cast<unsigned long long>(low & 0xFFFFFFFFFFFFull));
  return tWideString(text, text + std::char_traits<char>::length(text));
}

// --- The sessions ---

namespace {
std::atomic<bool> gManagerWithheld{false};  // set by the testing header
}  // namespace

tConfigSessionManager* tConfigSessionManager::getInstance(tStatus2&) {
  static tConfigSessionManager manager;
  return gManagerWithheld.load() ? nullptr : &manager;
}

void tConfigSessionManager::getSessionForURL(const tWideString& location, tConfigSession*& session,
                                             tStatus2& status) {
  if (status.isFatal()) return;
  guardAllocation(status, kFile, __LINE__, [&] { session = sessionFor(location); });
}

void tConfigSessionManager::getLocationOfSession(const tConfigSession* session, tWideString& location,
                                                 tStatus2& status) {
  if (status.isFatal()) return;
  tSessions& s = sessions();
  std::lock_guard<std::mutex> guard(s.lock);
  for (const auto& [key, entry] : s.byLocation) {
    if (entry.get() == session) {
      location = entry->location;
      return;
    }
  }
  setError(status, kErrorInvalidSession, kFile, __LINE__);
}

void tConfigSessionManager::getURLForSession(const void* session, tWideString& text, tStatus2& status) {
  if (status.isFatal()) return;
  if (!session) {
    text.clear();
    return;
  }
  tWideString location;
  // A live task stands for the session of its store.
  tStatus2 notATask;
  if (tTaskUse use(static_cast<const tTask*>(session), notATask); use) {
    tSessions& s = sessions();
    std::lock_guard<std::mutex> guard(s.lock);
    auto it = s.taskLocations.find(use.task());
    if (it != s.taskLocations.end()) location = it->second;
  } else {
    getLocationOfSession(static_cast<const tConfigSession*>(session), location, status);
  }
  if (status.isFatal()) return;
  guardAllocation(status, kFile, __LINE__, [&] {
    text = location.empty() ? tWideString() : tWideString(kSessionMarker) + u"URL=" + location;
  });
}

}  // namespace nQZMSAI100

namespace qzvyxTesting {

void withholdSessionManager(bool withheld) { nQZMSAI100::gManagerWithheld = withheld; }

void setDefaultStore(const std::u16string& path) {
  nQZMSAI100::tSessions& s = nQZMSAI100::sessions();
  std::lock_guard<std::mutex> guard(s.lock);
  s.defaultStorePath = path;
  s.defaultStorePathSet = true;
}

void clearDefaultStore() {
  nQZMSAI100::tConfigSession* session = nQZMSAI100::sessionFor(nQZMSAI100::tWideString());
  std::lock_guard<std::mutex> storeGuard(session->storeLock);
  session->memoryText.clear();
  nQZMSAI100::tSessions& s = nQZMSAI100::sessions();
  std::lock_guard<std::mutex> guard(s.lock);
  s.defaultStorePath.clear();
  s.defaultStorePathSet = false;
}

void failStoreWrites(int count) {
  nQZMSAI100::tSessions& s = nQZMSAI100::sessions();
  std::lock_guard<std::mutex> guard(s.lock);
  s.failWrites = count;
}

void failStoreRenames(int count) {
  nQZMSAI100::tSessions& s = nQZMSAI100::sessions();
  std::lock_guard<std::mutex> guard(s.lock);
  s.failRenames = count;
}

void setTaskSessionLocation(const nQZMSAI100::tTask* task, const std::u16string& location) {
  nQZMSAI100::tSessions& s = nQZMSAI100::sessions();
  std::lock_guard<std::mutex> guard(s.lock);
  if (location.empty())
    s.taskLocations.erase(task);
  else
    s.taskLocations[task] = location;
}

}  // namespace qzvyxTesting

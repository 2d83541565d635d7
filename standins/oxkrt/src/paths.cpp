// Host paths: opaque objects holding a path text or the not-a-path value. Every
// path handed out is kept in a table; an unknown or destroyed one is refused.
#include <mutex>
#include <new>
#include <unordered_set>

#include "oxkrtInternal.h"
#include "oxkrt_testing.h"

struct tHostPathOpaque {
  bool notAPath;
  std::string text;
};

namespace {

struct tPaths {
  std::mutex lock;
  std::unordered_set<Path> live;
  std::string applicationPath;
  bool applicationPathSet = false;
  // Conversions the tests made fail, still to come, and with which result.
  int pathToTextFailures = 0;
  MgErr pathToTextCode = kHostNoError;
  int textToPathFailures = 0;
  MgErr textToPathCode = kHostNoError;
};

// Whether a conversion fails as a test asked: counts one failure down.
bool takeFailure(int& count, MgErr code, MgErr& result) {
  if (count <= 0) return false;
  --count;
  result = code;
  return true;
}

tPaths& paths() {
  static tPaths* p = new tPaths;
  return *p;
}

// The folder of the running program.
std::string programFolder() {
  char name[MAX_PATH + 1] = {};
  DWORD n = GetModuleFileNameA(nullptr, name, MAX_PATH);
  std::string path(name, n < MAX_PATH ? n : 0);
  size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

bool isLive(tPaths& p, Path path) { return path && p.live.count(path); }

Path newPath(tPaths& p, bool notAPath, std::string_view text) {
  Path path = new (std::nothrow) tHostPathOpaque{notAPath, std::string()};
  if (!path) return nullptr;
  try {
    path->text.assign(text);
    p.live.insert(path);
  } catch (...) {
    delete path;
    return nullptr;
  }
  return path;
}

MgErr pathToString(Path path, LStrHandle* text) {
  tPaths& p = paths();
  std::string bytes;
  {
    std::lock_guard guard(p.lock);
    MgErr failed = kHostNoError;
    if (takeFailure(p.pathToTextFailures, p.pathToTextCode, failed)) return failed;
    if (!isLive(p, path)) return kHostArgumentError;
    bytes = path->notAPath ? std::string() : path->text;
  }
  return nOXKRT::storeHostString(text, bytes);
}

}  // namespace

namespace nOXKRT {

void resetPaths() {
  tPaths& p = paths();
  std::lock_guard guard(p.lock);
  p.applicationPathSet = false;
  p.applicationPath.clear();
  p.pathToTextFailures = p.textToPathFailures = 0;
}

}  // namespace nOXKRT

extern "C" {

// Makes a new not-a-path path for null, or turns the given path into one.
Path FNotAPath(Path path) {
  tPaths& p = paths();
  std::lock_guard guard(p.lock);
  if (!path) return newPath(p, true, {});
  if (!isLive(p, path)) return nullptr;
  path->notAPath = true;
  path->text.clear();
  return path;
}

// Fills the caller's path from the text, or makes a new one when the variable
// holds no live path.
MgErr FStringToPath(LStrHandle text, Path* path) {
  if (!path) return kHostArgumentError;
  std::string_view bytes = nOXKRT::hostStringBytes(text);
  tPaths& p = paths();
  std::lock_guard guard(p.lock);
  MgErr failed = kHostNoError;
  if (takeFailure(p.textToPathFailures, p.textToPathCode, failed)) return failed;
  if (isLive(p, *path)) {
    try {
      (*path)->text.assign(bytes);
    } catch (...) {
      return kHostOutOfMemory;
    }
    (*path)->notAPath = false;
    return kHostNoError;
  }
  Path made = newPath(p, false, bytes);
  if (!made) return kHostOutOfMemory;
  *path = made;
  return kHostNoError;
}

// The path's text (empty for not-a-path) in the caller's host string, which is
// made when null.
MgErr FPathToFileSystemDSString(Path path, LStrHandle* text) { return pathToString(path, text); }

MgErr FPathToDSString(Path path, LStrHandle* text) { return pathToString(path, text); }

MgErr FDestroyPath(Path* path) {
  if (!path) return kHostArgumentError;
  if (!*path) return kHostNoError;
  tPaths& p = paths();
  std::lock_guard guard(p.lock);
  if (!p.live.erase(*path)) return kHostArgumentError;
  delete *path;
  *path = nullptr;
  return kHostNoError;
}

// Sets the path to the host application's folder.
MgErr FAppPath(Path path) {
  tPaths& p = paths();
  std::lock_guard guard(p.lock);
  if (!isLive(p, path)) return kHostArgumentError;
  try {
    path->text = p.applicationPathSet ? p.applicationPath : programFolder();
  } catch (...) {
    return kHostOutOfMemory;
  }
  path->notAPath = false;
  return kHostNoError;
}

}  // extern "C"

namespace oxkrtTesting {

void setApplicationPath(const std::string& path) {
  tPaths& p = paths();
  std::lock_guard guard(p.lock);
  p.applicationPath = path;
  p.applicationPathSet = true;
}

void failPathToText(int count, MgErr code) {
  tPaths& p = paths();
  std::lock_guard guard(p.lock);
  p.pathToTextFailures = count;
  p.pathToTextCode = code;
}

void failTextToPath(int count, MgErr code) {
  tPaths& p = paths();
  std::lock_guard guard(p.lock);
  p.textToPathFailures = count;
  p.textToPathCode = code;
}

long livePathCount() { return nOXKRT::underLock(paths(), [&](tPaths& p) { return long(p.live.size()); }); }

}  // namespace oxkrtTesting

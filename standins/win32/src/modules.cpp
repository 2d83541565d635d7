// Dynamic loading with Win32 semantics on the POSIX dynamic loader.
//
// A module handle is the module's load address (what dladdr reports as
// dli_fbase). The layer keeps a table of the modules that its own loads hold
// (base, dlopen handle, path, reference count); modules that the process links
// at start are found through the dynamic loader and are never unloaded.
//
// Locking, as the Windows loader lock: one recursive loader lock serialises
// the layer's loads, frees and lookups (a module entry that loads, frees or
// looks up runs on the thread that holds it, so it nests). Inside it the
// dynamic loader takes its own lock. The layer's table mutex is innermost and
// is never held across a call into the dynamic loader. Modules are expected to
// be loaded through the layer: a module loaded by a bare dlopen elsewhere
// whose constructor calls the layer may wait for a load on another thread.
#include <dlfcn.h>
#include <link.h>
#include <pthread.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "qzwin32.h"
#include "qzwin32_testing.h"

namespace {

struct tModuleRecord {
  uintptr_t base;
  void* handle;
  std::string path;
  unsigned references;
};

struct tAttachedModule {
  uint64_t serial;
  HMODULE module;
  QzwModuleEntry entry;
};

struct tLoaderState {
  std::mutex lock;
  std::vector<tModuleRecord> modules;
  // Modules whose entry accepted the attach and has not been detached yet.
  // A module whose attach was refused is not here, so the detach that its
  // ELF destructor asks for later is not run again.
  std::vector<tAttachedModule> attached;
  uint64_t nextSerial = 1;
  std::string failFragment;
};

// Never destroyed: module destructors reach the layer after the process's
// static destructors have run.
tLoaderState& loader() {
  static tLoaderState* state = new tLoaderState;
  return *state;
}

std::recursive_mutex& loaderLock() {
  static std::recursive_mutex* lock = new std::recursive_mutex;
  return *lock;
}

using tLoaderLock = std::lock_guard<std::recursive_mutex>;

// Loads in progress on this thread, and the attaches refused during the
// innermost of them. A refused attach outside any load is a module that the
// process links at start.
thread_local int tLoadDepth = 0;
thread_local int tRefusals = 0;
thread_local char tLastLoadError[512];

extern "C" int __cxa_atexit(void (*function)(void*), void* argument, void* dso);
extern "C" void* __dso_handle;

void setLoadError(const char* text) {
  std::snprintf(tLastLoadError, sizeof tLastLoadError, "%s", text ? text : "");
}

std::string programPath() {
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {};
  return std::string(path, size_t(n));
}

const std::string& programDirectory() {
  static const std::string* dir = [] {
    std::string path = programPath();
    size_t slash = path.rfind('/');
    return new std::string(slash == std::string::npos ? std::string() : path.substr(0, slash));
  }();
  return *dir;
}

std::string_view fileNameOf(std::string_view path) {
  size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool endsWithNoCase(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() &&
         strncasecmp(text.data() + text.size() - tail.size(), tail.data(), tail.size()) == 0;
}

bool isFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A module name as Windows reads it, turned into the file the process loads:
// "oxkrt.dll", "oxkrt" -> "liboxkrt.so"; a directory part is kept; a name that
// already names a shared object ("libx.so", "libx.so.1") or a file of another
// extension is used as it is; a trailing dot means "no extension" as on Windows.
std::string mapName(std::string_view name) {
  std::string text(name);
  std::replace(text.begin(), text.end(), '\\', '/');
  size_t slash = text.rfind('/');
  std::string dir = slash == std::string::npos ? std::string() : text.substr(0, slash + 1);
  std::string file = slash == std::string::npos ? text : text.substr(slash + 1);
  if (file.empty()) return text;
  if (endsWithNoCase(file, ".so") || file.find(".so.") != std::string::npos) return dir + file;
  if (endsWithNoCase(file, ".dll")) return dir + "lib" + file.substr(0, file.size() - 4) + ".so";
  if (file.back() == '.') {
    file.pop_back();
    return dir + file;
  }
  if (file.find('.') == std::string::npos) return dir + "lib" + file + ".so";
  return dir + file;
}

std::string absolutePath(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char cwd[4096];
  if (!getcwd(cwd, sizeof cwd)) return path;
  return std::string(cwd) + "/" + path;
}

// A module the dynamic loader holds, as the layer names it.
struct tLiveModule {
  uintptr_t base = 0;
  std::string path;
  bool program = false;
};

uintptr_t baseOfPhdrs(const dl_phdr_info* info) {
  static const uintptr_t pageMask = ~uintptr_t(sysconf(_SC_PAGESIZE) - 1);
  uintptr_t lowest = UINTPTR_MAX;
  for (int i = 0; i < info->dlpi_phnum; ++i)
    if (info->dlpi_phdr[i].p_type == PT_LOAD) lowest = std::min<uintptr_t>(lowest, info->dlpi_phdr[i].p_vaddr);
  if (lowest == UINTPTR_MAX) return 0;
  return info->dlpi_addr + (lowest & pageMask);
}

// Every module in the process: the program first, then the shared objects
// (the kernel's virtual object, which has no file, is left out).
std::vector<tLiveModule> liveModules() {
  struct tWalk {
    std::vector<tLiveModule> found;
    int index = 0;
  } walk;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        auto* w = static_cast<tWalk*>(data);
        bool program = w->index++ == 0;
        const char* name = info->dlpi_name ? info->dlpi_name : "";
        if (!program && !std::strchr(name, '/')) return 0;
        w->found.push_back({baseOfPhdrs(info), program ? std::string() : std::string(name), program});
        return 0;
      },
      &walk);
  for (tLiveModule& m : walk.found)
    if (m.program) m.path = programPath();
  return walk.found;
}

bool findLive(uintptr_t base, tLiveModule* out) {
  for (tLiveModule& m : liveModules())
    if (m.base == base) {
      *out = std::move(m);
      return true;
    }
  return false;
}

// The loaded module whose file name is `file` (compared without case, as on
// Windows), other than the program.
bool findLiveByFileName(std::string_view file, tLiveModule* out) {
  for (tLiveModule& m : liveModules()) {
    if (m.program) continue;
    std::string_view name = fileNameOf(m.path);
    if (name.size() == file.size() && strncasecmp(name.data(), file.data(), file.size()) == 0) {
      *out = std::move(m);
      return true;
    }
  }
  return false;
}

uintptr_t baseOfAddress(const void* address) {
  Dl_info info;
  if (!address || !dladdr(address, &info)) return 0;
  return reinterpret_cast<uintptr_t>(info.dli_fbase);
}

uintptr_t baseOfHandle(void* handle) {
  link_map* map = nullptr;
  if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map) return 0;
  return baseOfAddress(map->l_ld);
}

uintptr_t programBase() {
  static const uintptr_t base = [] {
    void* self = dlopen(nullptr, RTLD_LAZY);
    uintptr_t b = self ? baseOfHandle(self) : 0;
    if (self) dlclose(self);
    return b;
  }();
  return base;
}

HMODULE toModule(uintptr_t base) { return reinterpret_cast<HMODULE>(base); }

bool loadIsBlocked(std::string_view name, const std::string& mapped) {
  tLoaderState& s = loader();
  std::lock_guard<std::mutex> guard(s.lock);
  if (s.failFragment.empty()) return false;
  return name.find(s.failFragment) != std::string_view::npos ||
         mapped.find(s.failFragment) != std::string::npos;
}

// Opens `target` (an absolute path, or a file name for the dynamic loader's
// own search) and records one more reference of the layer. The constructors of
// the modules that this load brings in run inside dlopen; a refused attach
// among them makes the load fail.
// Image versions by module base. The host binding asks for the version of the
// host module on every host call, so a known module's answer costs a few
// loads; the symbol lookup runs once per loaded module. Entries are written
// under the loader lock and dropped when their module is unloaded.
struct tImageVersionEntry {
  std::atomic<uintptr_t> base{0};
  std::atomic<uint64_t> words{0};  // bit 32: the module has a version; major low, minor above
};
constexpr int kImageVersionCacheSize = 64;
tImageVersionEntry gImageVersions[kImageVersionCacheSize];

// Each base has a home entry (from the bits above a page), where a lookup
// starts, so that a known module is found at the first look.
size_t homeOfImageVersion(uintptr_t base) { return size_t(base >> 12) % kImageVersionCacheSize; }

bool cachedImageVersion(uintptr_t base, uint64_t* words) {
  const size_t home = homeOfImageVersion(base);
  for (size_t i = 0; i < kImageVersionCacheSize; ++i) {
    const tImageVersionEntry& e = gImageVersions[(home + i) % kImageVersionCacheSize];
    if (e.base.load(std::memory_order_acquire) == base) {
      *words = e.words.load(std::memory_order_relaxed);
      return true;
    }
  }
  return false;
}

void rememberImageVersion(uintptr_t base, uint64_t words) {  // under the loader lock
  const size_t home = homeOfImageVersion(base);
  for (size_t i = 0; i < kImageVersionCacheSize; ++i) {
    tImageVersionEntry& e = gImageVersions[(home + i) % kImageVersionCacheSize];
    if (e.base.load(std::memory_order_relaxed) == 0) {
      e.words.store(words, std::memory_order_relaxed);
      e.base.store(base, std::memory_order_release);
      return;
    }
  }
}

// Lookups by name, resolved once per loaded module: what GetProcAddress
// answered for a module (the export's address, or null for none) and what
// GetModuleHandleA answered for a bare name (a base, or 0 for no module). The
// host binding asks the same few on every host call, from any number of
// threads, and each answer from the dynamic loader costs microseconds.
//
// The answers are an immutable snapshot, replaced whole under the loader lock
// when an answer is added or dropped: an unload drops the answers of every
// module that is gone with it, a load drops the answers by name, which it may
// change. A reader takes no lock and writes only to a slot of its own thread:
// it announces the snapshot it reads there, and a writer that replaced a
// snapshot frees it only once no slot announces it, so no reader ever reads
// a freed snapshot. The snapshot holds the modules' addresses, never
// anything read from a module. Readers of the snapshot keep no lock that
// a writer waits for, and the wait is as long as one map lookup.
struct tNameHash {
  using is_transparent = void;
  size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};
template <class T>
using tByName = std::unordered_map<std::string, T, tNameHash, std::equal_to<>>;

struct tResolvedLookups {
  std::unordered_map<uintptr_t, tByName<void*>> exports;
  tByName<uintptr_t> modules;
  size_t count = 0;
};
// Past this many answers new ones are not kept (a caller probing endless
// names gets the dynamic loader's answers each time, not a growing table).
constexpr size_t kMaxResolvedLookups = 4096;

// The current snapshot; null reads as one without answers.
std::atomic<const tResolvedLookups*> gLookups{nullptr};

// A reader's announcement of the snapshot it reads. Slots are never freed:
// one whose thread ended is taken by the next new thread.
struct alignas(64) tReaderSlot {
  std::atomic<const tResolvedLookups*> reading{nullptr};
  std::atomic<bool> taken{true};
  tReaderSlot* next = nullptr;
};
std::atomic<tReaderSlot*> gReaderSlots{nullptr};

// A thread's slot: none yet, its own, or (after its end began, or when no
// slot could be made) the loader lock in place of one.
tReaderSlot* const kReadUnderLoaderLock = reinterpret_cast<tReaderSlot*>(uintptr_t{1});
// The layer is linked at the start of every process that uses it, so its
// thread-local words live in the static block.
__attribute__((tls_model("initial-exec"))) thread_local tReaderSlot* tSlot = nullptr;

// Gives a thread's slot back when the thread ends (a key's destructor, which
// runs after the thread's own thread-local objects are gone).
void releaseReaderSlot(void* slot) {
  static_cast<tReaderSlot*>(slot)->taken.store(false, std::memory_order_release);
  tSlot = kReadUnderLoaderLock;
}

pthread_key_t readerSlotKey() {
  static const pthread_key_t key = [] {
    pthread_key_t made{};
    return pthread_key_create(&made, &releaseReaderSlot) == 0 ? made : pthread_key_t(-1);
  }();
  return key;
}

tReaderSlot* claimReaderSlot() {
  tReaderSlot* slot = nullptr;
  for (tReaderSlot* s = gReaderSlots.load(std::memory_order_acquire); s && !slot; s = s->next) {
    bool taken = false;
    if (s->taken.compare_exchange_strong(taken, true)) slot = s;
  }
  if (!slot) {
    slot = new (std::nothrow) tReaderSlot;
    if (!slot) return kReadUnderLoaderLock;
    slot->next = gReaderSlots.load(std::memory_order_relaxed);
    while (!gReaderSlots.compare_exchange_weak(slot->next, slot)) {
    }
  }
  // When the slot could not be given back at the thread's end, it goes back
  // now and the thread reads under the loader lock instead.
  const pthread_key_t key = readerSlotKey();
  if (key == pthread_key_t(-1) || pthread_setspecific(key, slot) != 0) {
    slot->taken.store(false, std::memory_order_release);
    return kReadUnderLoaderLock;
  }
  return slot;
}

// Runs `read` on the current snapshot (null for none) and returns its result.
template <class Read>
bool readLookups(Read read) {
  if (!tSlot) tSlot = claimReaderSlot();
  if (tSlot == kReadUnderLoaderLock) {
    tLoaderLock loaderGuard(loaderLock());
    return read(gLookups.load(std::memory_order_acquire));
  }
  const tResolvedLookups* current = gLookups.load(std::memory_order_acquire);
  for (;;) {
    tSlot->reading.store(current, std::memory_order_seq_cst);
    const tResolvedLookups* again = gLookups.load(std::memory_order_seq_cst);
    if (again == current) break;
    current = again;
  }
  const bool found = read(current);
  tSlot->reading.store(nullptr, std::memory_order_release);
  return found;
}

// The count of snapshots published so far, raised after each is in place.
std::atomic<uint64_t> gLookupGeneration{1};

// A thread's own copies of the answers it was given last, each with the
// generation read before the snapshot that gave it: while no other snapshot
// has been published, the answer is still the current one, and the thread
// takes it from here without announcing anything (a store that orders
// before the loads after it costs more than the rest of a lookup). A
// snapshot published after the generation was read raises it, and the copy
// no longer answers. The copies hold no pointer into a snapshot.
struct tLookupMemo {
  uint64_t generation = 0;  // 0: empty
  uintptr_t base = 0;       // the module of an export; 0 for a module by name
  uintptr_t answer = 0;
  uint8_t length = 0;
  char name[39] = {};
};
constexpr int kLookupMemos = 8;
struct tLookupMemos {
  tLookupMemo memo[kLookupMemos];
  unsigned next = 0;
};
__attribute__((tls_model("initial-exec"))) thread_local tLookupMemos tMemos;

bool findMemo(uint64_t generation, uintptr_t base, std::string_view name, uintptr_t* answer) {
  for (const tLookupMemo& m : tMemos.memo)
    if (m.generation == generation && m.base == base && m.length == name.size() &&
        std::memcmp(m.name, name.data(), name.size()) == 0) {
      *answer = m.answer;
      return true;
    }
  return false;
}

void keepMemo(uint64_t generation, uintptr_t base, std::string_view name, uintptr_t answer) {
  if (name.size() > sizeof tLookupMemo::name) return;
  tLookupMemo& m = tMemos.memo[tMemos.next++ % kLookupMemos];
  m.generation = generation;
  m.base = base;
  m.answer = answer;
  m.length = uint8_t(name.size());
  std::memcpy(m.name, name.data(), name.size());
}

// An answer from the thread's copies, else from the current snapshot
// (`read`, which sets `answer`), then kept among the copies.
template <class Read>
bool readMemoOrLookups(uintptr_t base, std::string_view name, uintptr_t* answer, Read read) {
  const uint64_t generation = gLookupGeneration.load(std::memory_order_acquire);
  if (findMemo(generation, base, name, answer)) return true;
  if (!readLookups(read)) return false;
  keepMemo(generation, base, name, *answer);
  return true;
}

// Publishes `next` in place of the current snapshot and frees that one once
// no reader announces it (under the loader lock).
void publishLookups(const tResolvedLookups* next) {
  const tResolvedLookups* previous = gLookups.exchange(next, std::memory_order_seq_cst);
  gLookupGeneration.fetch_add(1, std::memory_order_acq_rel);  // after the exchange: see tLookupMemo
  if (!previous) return;
  for (tReaderSlot* s = gReaderSlots.load(std::memory_order_acquire); s; s = s->next)
    while (s->reading.load(std::memory_order_seq_cst) == previous) std::this_thread::yield();
  delete previous;
}

// A copy of the current snapshot to change (under the loader lock); null
// when it cannot be made.
std::unique_ptr<tResolvedLookups> copyLookups() {
  try {
    const tResolvedLookups* current = gLookups.load(std::memory_order_relaxed);
    return current ? std::make_unique<tResolvedLookups>(*current) : std::make_unique<tResolvedLookups>();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

bool findResolvedExport(uintptr_t base, const char* name, void** address) {
  const std::string_view text(name);
  uintptr_t answer = 0;
  const bool found = readMemoOrLookups(base, text, &answer, [&](const tResolvedLookups* r) {
    if (!r) return false;
    auto module = r->exports.find(base);
    if (module == r->exports.end()) return false;
    auto entry = module->second.find(text);
    if (entry == module->second.end()) return false;
    answer = reinterpret_cast<uintptr_t>(entry->second);
    return true;
  });
  if (found) *address = reinterpret_cast<void*>(answer);
  return found;
}

// The answers kept are a cache: one that cannot be stored is asked again.
void rememberExport(uintptr_t base, const char* name, void* address) {  // under the loader lock
  const tResolvedLookups* current = gLookups.load(std::memory_order_relaxed);
  if (current && current->count >= kMaxResolvedLookups) return;
  std::unique_ptr<tResolvedLookups> next = copyLookups();
  if (!next) return;
  try {
    if (!next->exports[base].emplace(name, address).second) return;
  } catch (const std::bad_alloc&) {
    return;
  }
  ++next->count;
  publishLookups(next.release());
}

bool findResolvedModule(std::string_view name, uintptr_t* base) {
  return readMemoOrLookups(0, name, base, [&](const tResolvedLookups* r) {
    if (!r) return false;
    auto found = r->modules.find(name);
    if (found == r->modules.end()) return false;
    *base = found->second;
    return true;
  });
}

void rememberModule(std::string_view name, uintptr_t base) {  // under the loader lock
  const tResolvedLookups* current = gLookups.load(std::memory_order_relaxed);
  if (current && current->count >= kMaxResolvedLookups) return;
  std::unique_ptr<tResolvedLookups> next = copyLookups();
  if (!next) return;
  try {
    if (!next->modules.emplace(std::string(name), base).second) return;
  } catch (const std::bad_alloc&) {
    return;
  }
  ++next->count;
  publishLookups(next.release());
}

// Publishes the current answers less those `drop` names; when no copy can be
// made, no answers at all (under the loader lock). drop(module answers) is
// asked of each module's exports, keep(base) of each module by name.
template <class DropExports, class DropModule>
void forgetLookups(DropExports dropExports, DropModule dropModule) {
  if (!gLookups.load(std::memory_order_relaxed)) return;
  std::unique_ptr<tResolvedLookups> next = copyLookups();
  if (next) {
    for (auto it = next->exports.begin(); it != next->exports.end();) {
      if (!dropExports(it->first)) {
        ++it;
        continue;
      }
      next->count -= it->second.size();
      it = next->exports.erase(it);
    }
    for (auto it = next->modules.begin(); it != next->modules.end();) {
      if (dropModule(it->second)) {
        it = next->modules.erase(it);
        --next->count;
      } else {
        ++it;
      }
    }
  }
  publishLookups(next.release());
}

// After a load: a name may now find a module it did not, or another one.
void forgetModulesByName() {
  forgetLookups([](uintptr_t) { return false; }, [](uintptr_t) { return true; });
}

// Drops what is kept of modules that are no longer loaded: an unload may take
// the module's own imports with it (under the loader lock).
void forgetUnloadedModules() {
  std::vector<tLiveModule> live = liveModules();
  auto gone = [&](uintptr_t base) {
    return base != programBase() &&
           std::none_of(live.begin(), live.end(), [&](const tLiveModule& m) { return m.base == base; });
  };
  for (tImageVersionEntry& e : gImageVersions) {
    uintptr_t base = e.base.load(std::memory_order_relaxed);
    if (base && gone(base)) e.base.store(0, std::memory_order_release);
  }
  forgetLookups(gone, [&](uintptr_t base) { return base && gone(base); });
}

HMODULE openModule(const std::string& target) {
  int outerRefusals = tRefusals;
  tRefusals = 0;
  ++tLoadDepth;
  dlerror();
  void* handle = dlopen(target.c_str(), RTLD_NOW | RTLD_LOCAL);
  const char* error = handle ? nullptr : dlerror();
  int refusals = tRefusals;
  tRefusals = outerRefusals;
  --tLoadDepth;

  if (!handle) {
    setLoadError(error);
    SetLastError(error && std::strstr(error, "undefined symbol") ? ERROR_PROC_NOT_FOUND : ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  forgetModulesByName();
  if (refusals > 0) {
    setLoadError("the module's entry refused DLL_PROCESS_ATTACH");
    dlclose(handle);
    forgetUnloadedModules();
    SetLastError(ERROR_DLL_INIT_FAILED);
    return nullptr;
  }
  uintptr_t base = baseOfHandle(handle);
  tLiveModule live;
  if (!base || !findLive(base, &live)) {
    setLoadError("the loaded module has no address");
    dlclose(handle);
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  // Every dlopen of one module returns the same handle, so each reference of
  // the table matches one reference of the dynamic loader.
  tLoaderState& s = loader();
  std::lock_guard<std::mutex> guard(s.lock);
  auto it = std::find_if(s.modules.begin(), s.modules.end(),
                         [&](const tModuleRecord& r) { return r.base == base; });
  if (it == s.modules.end())
    s.modules.push_back({base, handle, live.path, 1});
  else
    ++it->references;
  return toModule(base);
}

HMODULE loadModule(const char* name, DWORD flags) {
  tLoaderLock loaderGuard(loaderLock());
  if (!name || !*name || (flags & ~DWORD{LOAD_WITH_ALTERED_SEARCH_PATH})) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::string mapped = mapName(name);
  if (loadIsBlocked(name, mapped)) {
    setLoadError("the load was made to fail");
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  // A name with a directory is that file (relative to the current directory
  // when it is not absolute). With LOAD_WITH_ALTERED_SEARCH_PATH Windows also
  // looks for its imports beside it; here the module's own run path does that.
  if (mapped.find('/') != std::string::npos) return openModule(absolutePath(mapped));

  // A bare name: a module of that file name already in the process, then the
  // program's directory, then the dynamic loader's search.
  tLiveModule live;
  if (findLiveByFileName(mapped, &live)) return openModule(live.path);
  std::string besideProgram = programDirectory() + "/" + mapped;
  if (!programDirectory().empty() && isFile(besideProgram)) return openModule(besideProgram);
  return openModule(mapped);
}

// UTF-16 to UTF-8, for module names; false for unpaired surrogates.
bool toUtf8(const char16_t* text, std::string* out) {
  out->clear();
  for (const char16_t* p = text; *p; ++p) {
    uint32_t c = *p;
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (p[1] < 0xDC00 || p[1] > 0xDFFF) return false;
      c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t(p[1]) - 0xDC00);
      ++p;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return false;
    }
    if (c < 0x80) {
      out->push_back(char(c));
    } else if (c < 0x800) {
      out->push_back(char(0xC0 | (c >> 6)));
      out->push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out->push_back(char(0xE0 | (c >> 12)));
      out->push_back(char(0x80 | ((c >> 6) & 0x3F)));
      out->push_back(char(0x80 | (c & 0x3F)));
    } else {
      out->push_back(char(0xF0 | (c >> 18)));
      out->push_back(char(0x80 | ((c >> 12) & 0x3F)));
      out->push_back(char(0x80 | ((c >> 6) & 0x3F)));
      out->push_back(char(0x80 | (c & 0x3F)));
    }
  }
  return true;
}

// The dlopen handle and path by which a live module is searched, with a
// reference of its own (dlclose it afterwards); null when `base` is no module.
void* referenceModuleByPath(uintptr_t base);

// A reference to the loaded module at `base`, or null. The module's path
// comes from the loader's records; when they cannot be read for want of
// memory, from the dynamic loader itself, which needs none of ours: a lookup
// by address, as Windows makes it, does not fail for the process's heap.
void* referenceModule(uintptr_t base) {
  if (base == programBase()) return dlopen(nullptr, RTLD_LAZY);
  try {
    return referenceModuleByPath(base);
  } catch (const std::bad_alloc&) {
  }
  Dl_info info;
  if (!dladdr(reinterpret_cast<const void*>(base), &info) || !info.dli_fname) return nullptr;
  void* handle = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
  if (handle && baseOfHandle(handle) != base) {
    dlclose(handle);
    return nullptr;
  }
  return handle;
}

void* referenceModuleByPath(uintptr_t base) {
  std::string path;
  {
    tLoaderState& s = loader();
    std::lock_guard<std::mutex> guard(s.lock);
    for (const tModuleRecord& r : s.modules)
      if (r.base == base) path = r.path;
  }
  tLiveModule live;
  if (path.empty()) {
    if (!findLive(base, &live)) return nullptr;
    path = live.path;
  }
  void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
  if (handle && baseOfHandle(handle) != base) {  // the path now names another module
    dlclose(handle);
    return nullptr;
  }
  return handle;
}

// A symbol that `module` itself defines (not one of its dependencies).
void* ownSymbol(HMODULE module, const char* name, DWORD* error) {
  tLoaderLock loaderGuard(loaderLock());
  uintptr_t base = module ? reinterpret_cast<uintptr_t>(module) : programBase();
  void* handle = referenceModule(base);
  if (!handle) {
    *error = ERROR_MOD_NOT_FOUND;
    return nullptr;
  }
  dlerror();
  void* symbol = dlsym(handle, name);
  uintptr_t owner = symbol ? baseOfAddress(symbol) : 0;
  dlclose(handle);
  if (!symbol || owner != base) {
    *error = ERROR_PROC_NOT_FOUND;
    return nullptr;
  }
  return symbol;
}

// The module that GetModuleHandleA's name names, without loading it; 0 for none.
uintptr_t baseOfModuleNamed(const char* name) {  // under the loader lock
  std::string mapped = mapName(name);
  tLiveModule live;
  if (mapped.find('/') == std::string::npos) {
    // "program.exe" names the program, as on Windows.
    const std::string programFile(fileNameOf(programPath()));
    std::string_view program = programFile;
    if (endsWithNoCase(mapped, ".exe") && mapped.size() == program.size() + 4 &&
        strncasecmp(mapped.data(), program.data(), program.size()) == 0)
      return programBase();
    if (findLiveByFileName(mapped, &live)) return live.base;
  }
  std::string target = mapped.find('/') == std::string::npos ? mapped : absolutePath(mapped);
  if (void* handle = dlopen(target.c_str(), RTLD_LAZY | RTLD_NOLOAD)) {
    uintptr_t base = baseOfHandle(handle);
    dlclose(handle);
    return base;
  }
  return 0;
}

void reportRefusalAtStart(HMODULE module) {
  tLiveModule live;
  std::string path = findLive(reinterpret_cast<uintptr_t>(module), &live) ? live.path : "a module";
  std::fflush(nullptr);
  std::fprintf(stderr,
               "%s: the initialization of %s failed (its entry refused DLL_PROCESS_ATTACH); "
               "the process cannot start.\n",
               programPath().c_str(), path.c_str());
  _exit(1);
}

}  // namespace

HMODULE LoadLibraryA(LPCSTR name) { return loadModule(name, 0); }

HMODULE LoadLibraryExA(LPCSTR name, HANDLE file, DWORD flags) {
  if (file) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return loadModule(name, flags);
}

HMODULE LoadLibraryExW(LPCWSTR name, HANDLE file, DWORD flags) {
  if (file || !name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::string text;
  if (!toUtf8(name, &text)) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return nullptr;
  }
  return loadModule(text.c_str(), flags);
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
  // Small values are ordinals on Windows; modules here have none.
  if (reinterpret_cast<uintptr_t>(name) < 0x10000) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  const uintptr_t base = module ? reinterpret_cast<uintptr_t>(module) : programBase();
  void* symbol = nullptr;
  if (!findResolvedExport(base, name, &symbol)) {
    tLoaderLock loaderGuard(loaderLock());
    DWORD error = 0;
    symbol = ownSymbol(module, name, &error);
    if (!symbol && error == ERROR_MOD_NOT_FOUND) {  // no module: nothing to remember
      SetLastError(error);
      return nullptr;
    }
    rememberExport(base, name, symbol);
  }
  if (!symbol) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(symbol);
}

BOOL FreeLibrary(HMODULE module) {
  if (!module) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  tLoaderLock loaderGuard(loaderLock());
  uintptr_t base = reinterpret_cast<uintptr_t>(module);
  void* handle = nullptr;
  {
    tLoaderState& s = loader();
    std::lock_guard<std::mutex> guard(s.lock);
    auto it = std::find_if(s.modules.begin(), s.modules.end(),
                           [&](const tModuleRecord& r) { return r.base == base; });
    if (it != s.modules.end()) {
      handle = it->handle;
      if (--it->references == 0) s.modules.erase(it);
    }
  }
  if (handle) {
    dlclose(handle);
    forgetUnloadedModules();
    return TRUE;
  }
  // A module the process links at start stays, as on Windows.
  tLiveModule live;
  if (base == programBase() || findLive(base, &live)) return TRUE;
  SetLastError(ERROR_MOD_NOT_FOUND);
  return FALSE;
}

HMODULE GetModuleHandleA(LPCSTR name) {
  if (!name) return toModule(programBase());
  // A bare name is answered once until a load or an unload changes the
  // answer; a name with a directory depends on the current directory.
  const bool bare = !std::strpbrk(name, "/\\");
  uintptr_t base = 0;
  if (!bare || !findResolvedModule(name, &base)) {
    tLoaderLock loaderGuard(loaderLock());
    try {
      base = baseOfModuleNamed(name);
    } catch (const std::bad_alloc&) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);  // as Windows answers a lookup it has no resources for
      return nullptr;
    }
    if (bare) rememberModule(name, base);
  }
  if (!base) SetLastError(ERROR_MOD_NOT_FOUND);
  return toModule(base);
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size) {
  if (!buffer && size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string path;
  tLiveModule live;
  uintptr_t base = reinterpret_cast<uintptr_t>(module);
  if (!module || base == programBase()) {
    path = programPath();
  } else if (findLive(base, &live)) {
    path = live.path;
  }
  if (path.empty()) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  if (size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (path.size() < size) {
    std::memcpy(buffer, path.data(), path.size());
    buffer[path.size()] = '\0';
    return DWORD(path.size());
  }
  std::memcpy(buffer, path.data(), size - 1);
  buffer[size - 1] = '\0';
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return size;
}

HMODULE QzwModuleOf(const void* address) { return toModule(baseOfAddress(address)); }

// The detach of a module still attached when the process ends. It is
// registered when the attach succeeds, after the module's static objects, so
// that it runs before their destructors do, as a Windows module's detach runs
// before its run-time tears its statics down.
static void detachAtProcessEnd(void* serial) {
  tLoaderState& s = loader();
  tAttachedModule found{};
  {
    std::lock_guard<std::mutex> guard(s.lock);
    auto it = std::find_if(s.attached.begin(), s.attached.end(),
                           [&](const tAttachedModule& a) { return a.serial == reinterpret_cast<uintptr_t>(serial); });
    if (it == s.attached.end()) return;  // unloaded before the end
    found = *it;
    s.attached.erase(it);
  }
  found.entry(found.module, DLL_PROCESS_DETACH, reinterpret_cast<LPVOID>(1));
}

void QzwRunModuleEntry(HMODULE module, QzwModuleEntry entry, DWORD reason) {
  if (!entry) return;
  tLoaderState& s = loader();
  if (reason == DLL_PROCESS_ATTACH) {
    // Windows passes a non-null reserved argument for a module that the
    // process links at start, null for one that LoadLibrary brings in.
    LPVOID reserved = tLoadDepth == 0 ? reinterpret_cast<LPVOID>(1) : nullptr;
    if (entry(module, DLL_PROCESS_ATTACH, reserved)) {
      uint64_t serial = 0;
      {
        std::lock_guard<std::mutex> guard(s.lock);
        serial = s.nextSerial++;
        s.attached.push_back({serial, module, entry});
      }
      // Registered for the layer (which stays to the end) rather than for no
      // module, so that every run-time runs it in the ordinary exit order.
      __cxa_atexit(&detachAtProcessEnd, reinterpret_cast<void*>(uintptr_t(serial)), &__dso_handle);
      return;
    }
    entry(module, DLL_PROCESS_DETACH, reserved);
    if (tLoadDepth == 0) reportRefusalAtStart(module);
    ++tRefusals;
    return;
  }
  if (reason == DLL_PROCESS_DETACH) {
    // The module is being unloaded: detach it once, if it is attached.
    {
      std::lock_guard<std::mutex> guard(s.lock);
      auto it = std::find_if(s.attached.begin(), s.attached.end(),
                             [&](const tAttachedModule& a) { return a.module == module && a.entry == entry; });
      if (it == s.attached.end()) return;
      s.attached.erase(it);
    }
    entry(module, DLL_PROCESS_DETACH, nullptr);
    return;
  }
  entry(module, reason, nullptr);
}

BOOL QzwGetImageVersion(HMODULE module, WORD* major, WORD* minor) {
  if (major) *major = 0;
  if (minor) *minor = 0;
  uintptr_t base = module ? reinterpret_cast<uintptr_t>(module) : programBase();
  uint64_t words = 0;
  if (!cachedImageVersion(base, &words)) {
    tLoaderLock loaderGuard(loaderLock());
    if (!cachedImageVersion(base, &words)) {
      DWORD error = 0;
      auto* found = static_cast<const unsigned short*>(ownSymbol(toModule(base), "QzImageVersion", &error));
      if (!found && error == ERROR_MOD_NOT_FOUND) return FALSE;  // no module: nothing to remember
      words = found ? (uint64_t{1} << 32) | found[0] | (uint64_t{found[1]} << 16) : 0;
      rememberImageVersion(base, words);
    }
  }
  if (!(words >> 32)) return FALSE;
  if (major) *major = WORD(words & 0xFFFF);
  if (minor) *minor = WORD((words >> 16) & 0xFFFF);
  return TRUE;
}

namespace qzwTesting {

void failLoadsContaining(const std::string& fragment) {
  tLoaderState& s = loader();
  std::lock_guard<std::mutex> guard(s.lock);
  s.failFragment = fragment;
}

std::size_t loadedModuleCount() {
  tLoaderState& s = loader();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.modules.size();
}

unsigned moduleReferences(HMODULE module) {
  tLoaderState& s = loader();
  std::lock_guard<std::mutex> guard(s.lock);
  for (const tModuleRecord& r : s.modules)
    if (r.base == reinterpret_cast<uintptr_t>(module)) return r.references;
  return 0;
}

std::size_t resolvedLookupCount(HMODULE module) {
  const uintptr_t base = reinterpret_cast<uintptr_t>(module);
  tLoaderLock loaderGuard(loaderLock());
  const tResolvedLookups* r = gLookups.load(std::memory_order_acquire);
  if (!r) return 0;
  auto exports = r->exports.find(base);
  std::size_t count = exports == r->exports.end() ? 0 : exports->second.size();
  for (const auto& entry : r->modules) count += entry.second == base ? 1 : 0;
  return count;
}

std::string mapModuleName(const std::string& name) { return mapName(name); }

std::string lastLoadError() { return tLastLoadError; }

}  // namespace qzwTesting

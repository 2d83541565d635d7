// The host's C interface for running host programs: a table of entry points
// that open the fake VIs tests register by path, set their controls, run them
// and close them, and the thread contexts the library's callers hold.
#include <map>
#include <memory>
#include <mutex>

#include <oxkrt/hostCInterface.h>

#include "oxkrtInternal.h"
#include "oxkrt_testing.h"

namespace {

using oxkrtTesting::tFakeVIRun;

constexpr int32_t kRefused = 1;
// Entries in the control table an open VI hands out, indexed 0 to 11, so kInteger below is the
// last one.
constexpr uint32_t kControls = 12;
constexpr uint32_t kBooleanOrText = 10, kInteger = 11;
constexpr std::string_view kBlockerName = "BlockAllowUserEdits.vit";

// What a test registers for a path. openVI copies it into the open VI, so registering the path
// again or a reset leaves VIs already open unchanged.
struct tFakeVI {
  bool booleanControl10;
  std::function<void(const tFakeVIRun&)> action;
};

// An open VI: its control-value table and the values behind it.
struct tOpenVI {
  std::string path;
  tFakeVI vi;
  uint8_t boolean10 = 0;
  // Starts null and is made by the string setters through the slot pointer in controls[10]. The
  // open VI owns the handle, and the destructor disposes it.
  LStrHandle text10 = nullptr;
  uint32_t words[kControls] = {};
  // The entries point into this same object, so a tOpenVI must not move or be copied once openVI
  // has filled them.
  tHostControlValue controls[kControls] = {};
  ~tOpenVI() {
    if (text10) DSDisposeHandle(reinterpret_cast<UHandle>(text10));
  }
};

struct tCInterface {
  std::mutex lock;
  bool offered = true;
  // Forced results by entry index. callContextNew, openVI and setText look their entry up here
  // before they do their work.
  std::map<int32_t, int32_t> failures;
  std::map<std::string, tFakeVI> vis;
  std::vector<tFakeVIRun> runs;
  // Keyed by the integer in control 11; holds the Boolean of the last blocker run for that
  // integer.
  std::map<int32_t, bool> blocked;
  // Held by pointer so that the control table given to the caller keeps its address until closeVI
  // erases the entry.
  std::map<uint32_t, std::unique_ptr<tOpenVI>> open;
  // Counts up from 1 and is not turned back by a reset, so a closed VI's reference is not soon
  // given to another.
  uint32_t nextReference = 1;
  long contexts = 0, callContexts = 0;
};

// Allocated once and never deleted, so calls made while statics are destroyed at exit still find a
// live object.
tCInterface& state() {
  static tCInterface* c = new tCInterface;
  return *c;
}

int32_t failure(tCInterface& c, int32_t entry) {
  auto it = c.failures.find(entry);
  return it == c.failures.end() ? 0 : it->second;
}

bool isBlocker(const std::string& path) {
  // A suffix match, so any directory may precede the name. The length test comes first because the
  // unsigned subtraction would wrap for a shorter path.
  return path.size() >= kBlockerName.size() && path.compare(path.size() - kBlockerName.size(), kBlockerName.size(),
                                                            kBlockerName) == 0;
}

int32_t contextOpen(uint64_t* context, int32_t, int32_t) {
  return nOXKRT::hostCall(kRefused, [&] {
    if (!context) return kRefused;
    return nOXKRT::underLock(state(), [&](tCInterface& c) {
      ++c.contexts;
      *context = 0xC0DE0000u + uint64_t(c.contexts);
      return 0;
    });
  });
}

int32_t contextRelease(uint64_t) {
  return nOXKRT::underLock(state(), [&](tCInterface& c) { return --c.contexts, 0; });
}

int32_t contextPrepare(uint64_t) { return 0; }

int32_t callContextNew(void*, void*, void*, uint32_t* number, void*) {
  return nOXKRT::underLock(state(), [&](tCInterface& c) {
    // A forced failure returns before the count moves, so liveCallContexts counts successful calls
    // alone.
    if (int32_t refused = failure(c, kHostCICallContextNew)) return refused;
    if (!number) return kRefused;
    *number = uint32_t(++c.callContexts);
    return 0;
  });
}

int32_t callContextRelease(uint32_t*) {
  return nOXKRT::underLock(state(), [&](tCInterface& c) { return --c.callContexts, 0; });
}

int32_t openVI(uint32_t, const char* path, void*, void*, uint32_t* reference, tHostControlValue** controls,
               uint64_t* further, void*) {
  return nOXKRT::hostCall(kRefused, [&] {
    return nOXKRT::underLock(state(), [&](tCInterface& c) {
      if (int32_t refused = failure(c, kHostCIOpenVI)) return refused;
      if (!path || !reference || !controls) return kRefused;
      auto known = c.vis.find(path);
      // The cast makes this return an int32_t like the others; the lambda's result type is deduced
      // and an enum would not match.
      if (known == c.vis.end()) return int32_t(kHostNotFound);
      auto vi = std::make_unique<tOpenVI>();
      vi->path = path;
      vi->vi = known->second;
      // Every entry first points at its own word; entry 10 is then redirected to the byte or the
      // string handle, whichever kind the VI was registered with.
      for (uint32_t i = 0; i < kControls; ++i) vi->controls[i].storage = &vi->words[i];
      vi->controls[kBooleanOrText].storage =
          vi->vi.booleanControl10 ? static_cast<void*>(&vi->boolean10) : static_cast<void*>(&vi->text10);
      *reference = c.nextReference++;
      *controls = vi->controls;
      if (further) *further = 0;
      c.open[*reference] = std::move(vi);
      return 0;
    });
  });
}

int32_t prepareVI(uint32_t) { return 0; }

// Takes a snapshot of the controls under the lock, records it, then calls the test's action with
// that copy.
int32_t runVI(uint32_t reference, uint32_t option, void*, void*) {
  std::function<void(const tFakeVIRun&)> action;
  tFakeVIRun run{};
  {
    tCInterface& c = state();
    std::lock_guard guard(c.lock);
    auto it = c.open.find(reference);
    if (it == c.open.end()) return kRefused;
    tOpenVI& vi = *it->second;
    run.path = vi.path;
    run.option = option;
    run.boolean10 = vi.boolean10 != 0;
    run.text10 = std::string(nOXKRT::hostStringBytes(vi.text10));
    run.integer11 = int32_t(vi.words[kInteger]);
    // Read before the blocker updates the map, so a run reports the state it found. With integer 7
    // and Boolean 1, the first blocker run records editsBlocked false, and a later run with
    // integer 7 records true.
    run.editsBlocked = c.blocked[run.integer11];
    if (isBlocker(vi.path)) c.blocked[run.integer11] = run.boolean10;
    c.runs.push_back(run);
    action = vi.vi.action;
  }
  // The mutex is not recursive, so an action that calls back into this interface would deadlock if
  // the lock were still held. Both action and run are copies, so the action may even close its own
  // VI.
  if (action) action(run);  // the program's work, outside the lock
  return 0;
}

int32_t closeVI(uint32_t* reference) {
  if (!reference) return kRefused;
  // Erasing destroys the open VI with its text and control table, so pointers into that table end
  // here. A second close of the same reference finds nothing and is refused.
  return nOXKRT::underLock(state(), [&](tCInterface& c) { return c.open.erase(*reference) ? 0 : kRefused; });
}

// Shared by both string setters; entry tells which one was called, so a test can make either fail
// alone.
int32_t setText(void* slot, int32_t count, const char* bytes, int32_t entry) {
  return nOXKRT::hostCall(kRefused, [&] {
    if (int32_t refused = nOXKRT::underLock(state(), [&](tCInterface& c) { return failure(c, entry); }))
      return refused;
    // Null bytes are accepted with a count of 0, which stores an empty string.
    if (!slot || count < 0 || (count && !bytes)) return kRefused;
    return int32_t(nOXKRT::storeHostString(static_cast<LStrHandle*>(slot), std::string_view(bytes, size_t(count))));
  });
}

int32_t setTextSlotFirst(void* slot, int32_t count, const char* bytes) {
  return setText(slot, count, bytes, kHostCISetStringSlotFirst);
}

int32_t setTextBytesFirst(const char* bytes, int32_t count, void* slot) {
  return setText(slot, count, bytes, kHostCISetStringBytesFirst);
}

void** table() {
  // Indexed directly by entry number, so the size is the highest index, 35, plus one. Indexes not
  // filled below stay null.
  static void* entries[kHostCIEntryCount] = {};
  static std::once_flag filled;
  std::call_once(filled, [] {
    entries[kHostCIContextOpen] = reinterpret_cast<void*>(&contextOpen);
    entries[kHostCIContextRelease] = reinterpret_cast<void*>(&contextRelease);
    entries[kHostCIContextPrepare] = reinterpret_cast<void*>(&contextPrepare);
    entries[kHostCICallContextNew] = reinterpret_cast<void*>(&callContextNew);
    entries[kHostCIOpenVI] = reinterpret_cast<void*>(&openVI);
    entries[kHostCIPrepareVI] = reinterpret_cast<void*>(&prepareVI);
    entries[kHostCIRunVI] = reinterpret_cast<void*>(&runVI);
    entries[kHostCICallContextRelease] = reinterpret_cast<void*>(&callContextRelease);
    entries[kHostCICloseVI] = reinterpret_cast<void*>(&closeVI);
    entries[kHostCISetStringSlotFirst] = reinterpret_cast<void*>(&setTextSlotFirst);
    entries[kHostCISetStringBytesFirst] = reinterpret_cast<void*>(&setTextBytesFirst);
  });
  return entries;
}

}  // namespace

namespace nOXKRT {

// Open VIs, the reference counter and the context counts are kept, so a caller holding a reference
// across a reset can still close it.
void resetCInterface() {
  nOXKRT::underLock(state(), [&](tCInterface& c) {
    c.offered = true;
    c.failures.clear();
    c.vis.clear();
    c.runs.clear();
    c.blocked.clear();
  });
}

}  // namespace nOXKRT

extern "C" void** GetCInterfaceFunctionTable(void) {
  // The flag is checked on each call, but a table already handed out keeps working after the offer
  // is withdrawn.
  const bool offered = nOXKRT::underLock(state(), [&](tCInterface& c) { return c.offered; });
  return offered ? table() : nullptr;
}

namespace oxkrtTesting {

void setCInterfaceOffered(bool offered) {
  nOXKRT::underLock(state(), [&](tCInterface& c) { c.offered = offered; });
}

void failCInterfaceEntry(int32_t entry, int32_t result) {
  nOXKRT::underLock(state(), [&](tCInterface& c) {
    // A result of 0 removes the forced failure and restores the entry's normal behaviour.
    if (result)
      c.failures[entry] = result;
    else
      c.failures.erase(entry);
  });
}

void registerFakeVI(const std::string& path, bool booleanControl10, std::function<void(const tFakeVIRun&)> action) {
  nOXKRT::underLock(state(), [&](tCInterface& c) { c.vis[path] = tFakeVI{booleanControl10, std::move(action)}; });
}

std::vector<tFakeVIRun> fakeVIRuns() {
  return nOXKRT::underLock(state(), [&](tCInterface& c) { return c.runs; });
}

bool userEditsBlocked(int32_t callerReference) {
  return nOXKRT::underLock(state(), [&](tCInterface& c) {
    // Uses find, not the subscript, so asking about an unknown reference adds no entry and gives
    // false.
    auto it = c.blocked.find(callerReference);
    return it != c.blocked.end() && it->second;
  });
}

long liveCInterfaceContexts() {
  return nOXKRT::underLock(state(), [&](tCInterface& c) { return c.contexts; });
}

long openFakeVICount() {
  return nOXKRT::underLock(state(), [&](tCInterface& c) { return long(c.open.size()); });
}

long liveCallContexts() {
  return nOXKRT::underLock(state(), [&](tCInterface& c) { return c.callContexts; });
}

}  // namespace oxkrtTesting

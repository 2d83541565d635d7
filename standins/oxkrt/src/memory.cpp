// The host's memory manager: relocatable handles, zeroed pointer blocks and
// the numeric array resize.
//
// A handle is the address of a master pointer that holds the block's address;
// the block may move when the handle is resized, the handle never does. Every
// handle and pointer handed out is kept in a table, so that a disposed or
// unknown one passed back is refused with an error instead of being touched.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>
#include <unordered_set>

#include "oxkrtInternal.h"
#include "oxkrt_testing.h"

namespace nOXKRT {

namespace {

// A handle points at `block`, the record's first member: the master pointer.
struct tHandleRecord {
  uint8_t* block;
  size_t size;
};
static_assert(offsetof(tHandleRecord, block) == 0, "a handle is the address of its master pointer");

// Fresh bytes of a block that is not cleared get this value, so that a caller
// reading what it never wrote sees the same thing every run.
constexpr uint8_t kFreshByte = 0xA5;

struct tMemory {
  std::mutex lock;
  std::unordered_set<tHandleRecord*> handles;
  std::unordered_map<void*, size_t> pointers;
  long allocations = 0;
  long failAt = 0;  // the allocation number that fails; 0: none
  bool moveOnResize = false;
};

// Never destroyed: modules unloaded after this one may still dispose of handles.
tMemory& memory() {
  static tMemory* m = new tMemory;
  return *m;
}

// Counts one allocation under the lock; false when it is the one to fail.
bool admitAllocation(tMemory& m) {
  ++m.allocations;
  if (m.failAt != 0 && m.allocations == m.failAt) {
    m.failAt = 0;
    return false;
  }
  return true;
}

tHandleRecord* liveRecord(tMemory& m, UHandle handle) {
  auto* record = reinterpret_cast<tHandleRecord*>(handle);
  return m.handles.count(record) ? record : nullptr;
}

UHandle newHandleLocked(tMemory& m, size_t size, bool clear) {
  if (size > kMaxBlockSize) return nullptr;
  auto* record = new (std::nothrow) tHandleRecord{nullptr, size};
  if (!record) return nullptr;
  record->block = static_cast<uint8_t*>(std::malloc(std::max<size_t>(size, 1)));
  if (!record->block) {
    delete record;
    return nullptr;
  }
  std::memset(record->block, clear ? 0 : kFreshByte, size);
  try {
    m.handles.insert(record);
  } catch (...) {
    std::free(record->block);
    delete record;
    return nullptr;
  }
  return &record->block;
}

// Resizes a live handle, keeping its bytes up to the smaller size.
MgErr resizeLocked(tMemory& m, tHandleRecord* record, size_t size) {
  if (size > kMaxBlockSize) return kHostOutOfMemory;
  if (size == record->size) return kHostNoError;
  uint8_t* block;
  if (m.moveOnResize) {
    block = static_cast<uint8_t*>(std::malloc(std::max<size_t>(size, 1)));
    if (!block) return kHostOutOfMemory;
    std::memcpy(block, record->block, std::min(size, record->size));
    std::free(record->block);
  } else {
    block = static_cast<uint8_t*>(std::realloc(record->block, std::max<size_t>(size, 1)));
    if (!block) return kHostOutOfMemory;
  }
  if (size > record->size) std::memset(block + record->size, kFreshByte, size - record->size);
  record->block = block;
  record->size = size;
  return kHostNoError;
}

UHandle newHandle(size_t size, bool clear) {
  tMemory& m = memory();
  std::lock_guard guard(m.lock);
  if (!admitAllocation(m)) return nullptr;
  return newHandleLocked(m, size, clear);
}

// The element size of a host numeric type code; 0 for an unknown code.
size_t elementSize(int32_t typeCode) {
  switch (typeCode) {
    case kHostTypeI8:
    case kHostTypeU8:
      return 1;
    case kHostTypeI16:
    case kHostTypeU16:
      return 2;
    case kHostTypeI32:
    case kHostTypeU32:
      return 4;
    case kHostTypeI64:
    case kHostTypeU64:
    case kHostTypeF64:
      return 8;
    default:
      return 0;
  }
}

}  // namespace

bool isLiveHandle(UHandle handle) {
  return nOXKRT::underLock(memory(), [&](tMemory& m) { return liveRecord(m, handle) != nullptr; });
}

void resetMemory() {
  tMemory& m = memory();
  std::lock_guard guard(m.lock);
  m.failAt = 0;
  m.moveOnResize = false;
}

}  // namespace nOXKRT

using namespace nOXKRT;

extern "C" {

UHandle DSNewHandle(size_t size) { return newHandle(size, false); }

UHandle DSNewHClr(size_t size) { return newHandle(size, true); }

MgErr DSSetHandleSize(UHandle handle, size_t size) {
  tMemory& m = memory();
  std::lock_guard guard(m.lock);
  tHandleRecord* record = liveRecord(m, handle);
  if (!record) return kHostArgumentError;
  if (!admitAllocation(m)) return kHostOutOfMemory;
  return resizeLocked(m, record, size);
}

MgErr DSDisposeHandle(UHandle handle) {
  if (!handle) return kHostNoError;
  tMemory& m = memory();
  std::lock_guard guard(m.lock);
  tHandleRecord* record = liveRecord(m, handle);
  if (!record) return kHostArgumentError;
  m.handles.erase(record);
  std::free(record->block);
  delete record;
  return kHostNoError;
}

UPtr DSNewPClr(size_t size) {
  tMemory& m = memory();
  std::lock_guard guard(m.lock);
  if (!admitAllocation(m) || size > kMaxBlockSize) return nullptr;
  auto* block = static_cast<uint8_t*>(std::calloc(std::max<size_t>(size, 1), 1));
  if (!block) return nullptr;
  try {
    m.pointers.emplace(block, size);
  } catch (...) {
    std::free(block);
    return nullptr;
  }
  return block;
}

MgErr DSDisposePtr(UPtr block) {
  if (!block) return kHostNoError;
  tMemory& m = memory();
  std::lock_guard guard(m.lock);
  if (!m.pointers.erase(block)) return kHostArgumentError;
  std::free(block);
  return kHostNoError;
}

// The block holds numDims i32 dimension sizes, then the elements from the next
// offset that is a multiple of the element size. The dimension sizes are the
// caller's to write.
MgErr NumericArrayResize(int32_t typeCode, int32_t numDims, UHandle* handle, size_t count) {
  const size_t element = elementSize(typeCode);
  if (element == 0 || (numDims != 1 && numDims != 2) || !handle) return kHostArgumentError;
  if (static_cast<intptr_t>(count) < 0) return kHostArgumentError;
  const size_t header = 4 * size_t(numDims);
  const size_t offset = (header + element - 1) / element * element;
  if (count > (kMaxBlockSize - offset) / element) return kHostOutOfMemory;
  const size_t size = offset + count * element;

  tMemory& m = memory();
  std::lock_guard guard(m.lock);
  if (!*handle) {
    if (!admitAllocation(m)) return kHostOutOfMemory;
    UHandle made = newHandleLocked(m, size, false);
    if (!made) return kHostOutOfMemory;
    *handle = made;
    return kHostNoError;
  }
  tHandleRecord* record = liveRecord(m, *handle);
  if (!record) return kHostArgumentError;
  if (!admitAllocation(m)) return kHostOutOfMemory;
  return resizeLocked(m, record, size);
}

void MoveBlock(const void* source, void* destination, size_t count) {
  if (count == 0 || !source || !destination) return;
  std::memmove(destination, source, count);
}

}  // extern "C"

namespace oxkrtTesting {

void failAllocation(long n) {
  nOXKRT::underLock(memory(), [&](tMemory& m) { m.failAt = n > 0 ? m.allocations + n : 0; });
}

long allocationCount() { return nOXKRT::underLock(memory(), [&](tMemory& m) { return m.allocations; }); }

long liveHandleCount() {
  return nOXKRT::underLock(memory(), [&](tMemory& m) { return long(m.handles.size()); });
}

long livePointerCount() {
  return nOXKRT::underLock(memory(), [&](tMemory& m) { return long(m.pointers.size()); });
}

int64_t handleSize(UHandle handle) {
  tMemory& m = memory();
  std::lock_guard guard(m.lock);
  tHandleRecord* record = liveRecord(m, handle);
  return record ? int64_t(record->size) : -1;
}

void setMoveOnResize(bool on) { nOXKRT::underLock(memory(), [&](tMemory& m) { m.moveOnResize = on; }); }

}  // namespace oxkrtTesting

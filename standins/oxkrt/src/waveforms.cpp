// The host's waveforms and arrays of waveforms, the instances that
// CreateOXKClassInstance makes.
//
// Every operation runs under one lock and first looks its object up among the
// live ones, so that a call on an object that has ended answers
// kHostWaveformNotLive. For that an ended object is never freed at once: it
// keeps its table and waits among the ended ones until enough others have
// ended after it, and only then is it used again for a new object. A
// waveform's values live in a handle of the host's memory manager (so they
// show in its live counts and its failing allocations); the block only grows,
// and never moves while a record of it is out.
#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <new>
#include <unordered_map>

#include "oxkrtInternal.h"
#include "oxkrt_testing.h"

using oxkrtTesting::tWaveformAttribute;
using oxkrtTesting::tWaveformCall;
using tOperation = oxkrtTesting::tWaveformOperation;

namespace {

// Sizes the per-operation arrays, which are indexed by the enumerator's value. An operation placed
// after resizeArray must take its place here, or its index falls outside them.
constexpr size_t kOperationCount = size_t(tOperation::resizeArray) + 1;
// Ended objects that wait before they are used again.
constexpr size_t kQuarantine = 1024;
// Calls recorded at most between resets.
constexpr size_t kCallRecordLimit = size_t(1) << 20;

// What the host writes into its own bytes of a record it hands out, and checks
// when the record comes back.
struct tRecordStamp {
  // Compared with key() when the record comes back, so that one waveform refuses the record of
  // another.
  const void* owner;    // the waveform
  uint64_t generation;  // the record's number on that waveform; 0: an empty record, nothing out
  uint32_t access;
  uint32_t canary;
};
static_assert(sizeof(tRecordStamp) == sizeof(tHostWaveformRecord::hostReserved56), "the stamp fills the host's bytes");
// A record whose canary differs from this is refused by releaseRecord before its generation is
// looked at.
constexpr uint32_t kStampCanary = 0x5746524Du;

class tWaveform;
class tWaveformArray;

// A failure to be answered once: takeInjectionLocked sets failAt back to 0 when it hands out the
// code.
struct tInjection {
  long failAt = 0;  // the call number that answers `code`; 0: none
  // A negative code takes the place of the operation, whose body does not run. A positive one is a
  // warning: the body runs, and the code is answered if the body succeeded.
  MgErr code = 0;
};

// The one state that all waveforms and arrays share. The functions ending in "Locked" and the two
// isLive lookups expect the caller to hold the lock already; taking it again inside them would
// deadlock, since the mutex is not recursive.
struct tWaveforms {
  std::mutex lock;
  // The key is the address of the object's interface part, the same pointer that callers hold. An
  // entry exists from startLocked until the last reference is dropped.
  std::unordered_map<const void*, int32_t> live;  // object -> class code
  // Only GetOXKClassInstanceClass consults these. They are no waveforms of this host, so the
  // operations and the live count leave them out.
  std::unordered_map<const void*, int32_t> foreign;  // objects of a test's own, as the host knows them
  // Oldest first: ended objects join at the back and are taken again from the front.
  std::deque<tWaveform*> endedWaveforms;
  std::deque<tWaveformArray*> endedArrays;
  // These counters are not set back by resetWaveforms, so failure points are set relative to their
  // current values.
  std::array<long, kOperationCount> calls{};
  std::array<tInjection, kOperationCount> injections{};
  // Leaves out the operations that give something back, as takeInjectionLocked explains.
  long allCalls = 0;         // the calls of every operation
  tInjection anyOperation;   // by the count of all calls
  std::vector<tWaveformCall> record;
};

// Never destroyed: objects may be released while modules unload.
tWaveforms& waveforms() {
  static tWaveforms* w = new tWaveforms;
  return *w;
}

bool isWaveformClass(int32_t code) { return code == kHostClassAnalogWaveform || code == kHostClassDigitalWaveform; }
bool isArrayClass(int32_t code) {
  return code == kHostClassAnalogWaveformArray || code == kHostClassDigitalWaveformArray;
}

// One waveform, analog or digital by its typeCode. The methods are thin: each goes through
// operate, which takes the lock and checks that the object is live, and the work is done in the
// body or in a "Locked" helper. The fields are plain data that must be touched under the lock
// only.
class tWaveform final : public iHostWaveform {
 public:
  MgErr getWaveformType(uint32_t* typeCode) override;
  MgErr retain() override;
  MgErr release() override;
  MgErr resizeY(uint32_t count) override;
  MgErr getT0(tHostTimestamp* t0) override;
  MgErr setT0(const tHostTimestamp* t0) override;
  MgErr getDt(double* dt) override;
  MgErr setDt(double dt) override;
  MgErr getSampleCount(int32_t* count) override;
  MgErr setTextAttribute(const char* name, const char* text) override;
  MgErr getTextAttribute(const char* name, LStrHandle* text) override;
  MgErr setIntegerAttributeB(const char* name, uint32_t value) override;
  MgErr getIntegerAttributeB(const char* name, uint32_t* value) override;
  MgErr setF64Attribute(const char* name, double value) override;
  MgErr getF64Attribute(const char* name, double* value) override;
  MgErr setIntegerAttributeA(const char* name, int32_t value) override;
  MgErr getIntegerAttributeA(const char* name, int32_t* value) override;
  MgErr resizeDigitalData(uint32_t samples, uint32_t lines, uint32_t reserved) override;
  MgErr acquireRecord(uint32_t access, tHostWaveformRecord* record) override;
  MgErr releaseRecord(tHostWaveformRecord* record) override;

  // Identity in the live table. The cast to the interface fixes which address is used, so it must
  // match the cast back in liveWaveform.
  const void* key() const { return static_cast<const iHostWaveform*>(this); }
  // The handle is followed afresh on each call, because a resize may move the block. Null while no
  // values have been allocated.
  uint8_t* bytes() const { return block ? *block : nullptr; }
  // Bytes per sample: 8 for analog, one byte per line for digital. A digital waveform with 4 lines
  // keeps sample 2 at bytes 8 to 11.
  size_t valueSize() const { return typeCode == kHostWaveformAnalog ? sizeof(double) : lines; }

  int32_t classCode = 0;
  uint32_t typeCode = 0;
  long references = 0;
  tHostTimestamp t0{};
  double dt = 1.0;
  // At most INT32_MAX, which the resize helpers enforce so that the count fits the int32_t given
  // to callers. samples * valueSize() does not exceed capacity.
  uint32_t samples = 0;
  uint32_t lines = 0;  // digital
  UHandle block = nullptr;
  // Bytes allocated in block. It can be more than the samples need, since shrinking a waveform
  // keeps the block; it goes back to 0 only when the waveform ends.
  size_t capacity = 0;
  std::map<std::string, tWaveformAttribute, std::less<>> attributes;
  // Not set back when the object ends. A record kept from an earlier use therefore cannot match
  // the number of a record handed out in a later one.
  uint64_t generations = 0;     // records numbered so far, over every use of this object
  // While this is not 0 the block must not move, because the holder of the record has a direct
  // pointer into it.
  uint64_t openGeneration = 0;  // the record out; 0: none
  uint32_t openAccess = 0;
  // While set, one of the references belongs to that array, and a caller cannot release it. It is
  // cleared just before the array gives its reference up.
  const tWaveformArray* owner = nullptr;  // the array that holds one of the references
};

// An array owns its elements: each is a live waveform of the array's own type, with owner set to
// the array and one reference held by it. Callers get elements with a reference of their own, so
// an element can outlive its place in the array.
class tWaveformArray final : public iHostWaveformArray {
 public:
  MgErr getWaveformType(uint32_t* typeCode) override;
  MgErr retain() override;
  MgErr release() override;
  MgErr getCount(int32_t* count) override;
  MgErr getElement(uint32_t index, iHostWaveform** element) override;
  MgErr setElement(uint32_t index, iHostWaveform* source) override;
  MgErr resizeArray(uint32_t typeCode, uint32_t count, int32_t valuesPerWaveform) override;

  const void* key() const { return static_cast<const iHostWaveformArray*>(this); }

  int32_t classCode = 0;
  uint32_t typeCode = 0;
  long references = 0;
  std::vector<tWaveform*> elements;
};

// Reads nothing from the object: key() only converts the pointer. The class check keeps an array
// found at that address from passing as a waveform.
bool isLive(tWaveforms& w, const tWaveform* wf) {
  auto it = w.live.find(wf->key());
  return it != w.live.end() && isWaveformClass(it->second);
}

bool isLive(tWaveforms& w, const tWaveformArray* a) {
  auto it = w.live.find(a->key());
  return it != w.live.end() && isArrayClass(it->second);
}

// The live waveform behind a pointer the caller hands in; null otherwise.
// Looks the pointer up before touching it.
tWaveform* liveWaveform(tWaveforms& w, const void* p) {
  auto it = p ? w.live.find(p) : w.live.end();
  if (it == w.live.end() || !isWaveformClass(it->second)) return nullptr;
  // The pointer came in as void*, so it must first become the interface pointer it was registered
  // as. Casting straight to tWaveform would skip any adjustment between the two.
  return static_cast<tWaveform*>(static_cast<iHostWaveform*>(const_cast<void*>(p)));
}

tWaveformArray* liveArray(tWaveforms& w, const void* p) {
  auto it = p ? w.live.find(p) : w.live.end();
  if (it == w.live.end() || !isArrayClass(it->second)) return nullptr;
  return static_cast<tWaveformArray*>(static_cast<iHostWaveformArray*>(const_cast<void*>(p)));
}

// --- Lifetime ---

// A new object of a class with one reference: an ended one that has waited
// long enough, or a fresh one.
template <class Object>
Object* startLocked(tWaveforms& w, std::deque<Object*>& ended, int32_t classCode, uint32_t typeCode) {
  Object* o;
  // With 1024 or fewer waiting, a fresh object is made. From 1025 on the oldest is taken, so at
  // least 1024 others ended after it and a late call through an old pointer is answered as not
  // live for that long.
  if (ended.size() > kQuarantine) {
    o = ended.front();
    ended.pop_front();
  } else {
    o = new (std::nothrow) Object;
    if (!o) return nullptr;
  }
  // The remaining fields already hold their starting values, either from the initializers in the
  // class or because the object was cleared when it ended. A field added to either class has to be
  // cleared there too.
  o->classCode = classCode;
  o->typeCode = typeCode;
  o->references = 1;
  try {
    w.live.emplace(o->key(), classCode);
  } catch (...) {
    // The object never became live, so it is parked rather than deleted. It goes to the front
    // since it has had no user in this round, and it need not wait behind the others.
    o->references = 0;
    try {
      ended.push_front(o);
    } catch (...) {
      // Out of memory: the object stays where it is, never used again.
    }
    return nullptr;
  }
  return o;
}

tWaveform* startWaveformLocked(tWaveforms& w, int32_t classCode) {
  return startLocked(w, w.endedWaveforms, classCode,
                     classCode == kHostClassAnalogWaveform ? kHostWaveformAnalog : kHostWaveformDigital);
}

// Called when the last reference goes. Taking the object out of the live table makes later calls
// answer kHostWaveformNotLive, and clearing every field but the generation counter makes it ready
// for startLocked. The object itself is not freed, because operate still reads its key after the
// body has returned.
void endWaveformLocked(tWaveforms& w, tWaveform* wf) {
  w.live.erase(wf->key());
  DSDisposeHandle(wf->block);
  wf->block = nullptr;
  wf->capacity = 0;
  wf->samples = wf->lines = 0;
  wf->t0 = {};
  wf->dt = 1.0;
  wf->attributes.clear();
  wf->openGeneration = 0;
  wf->openAccess = 0;
  wf->owner = nullptr;
  wf->references = 0;
  try {
    w.endedWaveforms.push_back(wf);
  } catch (...) {
    // Out of memory: the ended object stays where it is, never used again.
  }
}

// The waveform may have ended when this returns, so callers must not use its contents afterwards
// unless they hold another reference.
void dropReferenceLocked(tWaveforms& w, tWaveform* wf) {
  if (--wf->references == 0) endWaveformLocked(w, wf);
}

tWaveformArray* startArrayLocked(tWaveforms& w, int32_t classCode) {
  return startLocked(w, w.endedArrays, classCode,
                     classCode == kHostClassAnalogWaveformArray ? kHostWaveformAnalog : kHostWaveformDigital);
}

void dropArrayReferenceLocked(tWaveforms& w, tWaveformArray* a) {
  if (--a->references != 0) return;
  w.live.erase(a->key());
  // The owner is cleared before the reference is dropped. An element that a caller still holds
  // lives on by itself, and its last reference can then be released; left set, owner would make
  // release refuse it.
  for (tWaveform* element : a->elements) {
    element->owner = nullptr;
    dropReferenceLocked(w, element);
  }
  a->elements.clear();
  try {
    w.endedArrays.push_back(a);
  } catch (...) {
  }
}

// --- Values ---

// Room for `size` bytes of values; the block grows only while no record is out.
MgErr reserveLocked(tWaveform& wf, size_t size) {
  // A request that fits succeeds even while a record is out, since nothing moves. This also covers
  // size 0 on a waveform without a block, which then stays without one.
  if (size <= wf.capacity) return kHostNoError;
  if (wf.openGeneration != 0) return kHostWaveformRecordOpen;
  if (!wf.block) {
    UHandle made = DSNewHandle(size);
    if (!made) return kHostWaveformOutOfMemory;
    wf.block = made;
  } else if (DSSetHandleSize(wf.block, size) != kHostNoError) {
    return kHostWaveformOutOfMemory;
  }
  // Set only after the allocation succeeded, so a failure leaves the waveform with its old block,
  // capacity and values.
  wf.capacity = size;
  return kHostNoError;
}

// Keeps the values that fit and sets new ones to zero. Going from 3 to 5 samples clears bytes 24
// to 39. The same step clears leftovers when a waveform is shrunk and then grown within its old
// block.
MgErr resizeAnalogLocked(tWaveform& wf, uint32_t count) {
  if (wf.typeCode != kHostWaveformAnalog) return kHostWaveformWrongType;
  if (count > uint32_t(INT32_MAX)) return kHostWaveformBadArgument;
  // Computed in 64 bits and compared with the largest block before it is narrowed to size_t.
  const uint64_t size = uint64_t(count) * sizeof(double);
  if (size > nOXKRT::kMaxBlockSize) return kHostWaveformOutOfMemory;
  if (MgErr err = reserveLocked(wf, size_t(size))) return err;
  if (count > wf.samples)
    std::memset(wf.bytes() + size_t(wf.samples) * sizeof(double), 0, size_t(count - wf.samples) * sizeof(double));
  wf.samples = count;
  return kHostNoError;
}

// The values are stored sample after sample, one byte per line. With the line count unchanged, the
// kept samples stay where they are and only the tail is cleared; with another line count, each
// sample moves to a new offset and the block has to be rebuilt.
MgErr resizeDigitalLocked(tWaveform& wf, uint32_t samples, uint32_t lines) {
  if (wf.typeCode != kHostWaveformDigital) return kHostWaveformWrongType;
  if (samples > uint32_t(INT32_MAX)) return kHostWaveformBadArgument;
  const uint64_t size = uint64_t(samples) * lines;
  if (size > nOXKRT::kMaxBlockSize) return kHostWaveformOutOfMemory;
  if (lines == wf.lines) {
    if (MgErr err = reserveLocked(wf, size_t(size))) return err;
    const size_t kept = size_t(wf.samples) * lines;
    if (size > kept) std::memset(wf.bytes() + kept, 0, size_t(size) - kept);
  } else {
    // Checked here as well as in reserveLocked: the samples would be rearranged under the holder
    // of the record even when the new size fits the block.
    if (wf.openGeneration != 0) return kHostWaveformRecordOpen;
    // Another line count: every kept sample keeps its first lines.
    std::vector<uint8_t> old;
    try {
      // Copied out before the block is touched, since old and new rows overlap in the same memory.
      // Doing it first also means that running out of memory here changes nothing.
      old.assign(wf.bytes(), wf.bytes() + size_t(wf.samples) * wf.lines);
    } catch (...) {
      return kHostWaveformOutOfMemory;
    }
    if (MgErr err = reserveLocked(wf, size_t(size))) return err;
    if (size != 0) {
      uint8_t* to = wf.bytes();
      std::memset(to, 0, size_t(size));
      // Going from 3 lines to 2 with two samples, the second sample's old bytes 3 and 4 land at
      // offsets 2 and 3, and its third line is dropped. Going to more lines, the added ones stay 0
      // from the memset.
      const size_t width = std::min(lines, wf.lines);
      for (uint32_t s = 0; s < std::min(samples, wf.samples) && width != 0; ++s)
        std::memcpy(to + size_t(s) * lines, old.data() + size_t(s) * wf.lines, width);
    }
  }
  wf.samples = samples;
  wf.lines = lines;
  return kHostNoError;
}

// The destination takes the source's t0, dt, values and attributes.
MgErr copyWaveformLocked(tWaveform& to, const tWaveform& from) {
  // Needed although the resize checks too: a copy that fits the present block would pass there and
  // overwrite values that a record holder is using.
  if (to.openGeneration != 0) return kHostWaveformRecordOpen;
  decltype(to.attributes) attributes;
  try {
    attributes = from.attributes;
  } catch (...) {
    return kHostWaveformOutOfMemory;
  }
  MgErr err = to.typeCode == kHostWaveformAnalog ? resizeAnalogLocked(to, from.samples)
                                                  : resizeDigitalLocked(to, from.samples, from.lines);
  if (err) return err;
  const size_t size = size_t(from.samples) * from.valueSize();
  if (size != 0) std::memcpy(to.bytes(), from.bytes(), size);
  to.t0 = from.t0;
  to.dt = from.dt;
  to.attributes.swap(attributes);
  return kHostNoError;
}

// --- Attributes ---

MgErr setAttributeLocked(tWaveform& wf, const char* name, tWaveformAttribute value) {
  if (!name || !*name) return kHostWaveformBadArgument;
  try {
    wf.attributes.insert_or_assign(std::string(name), std::move(value));
  } catch (...) {
    return kHostWaveformOutOfMemory;
  }
  return kHostNoError;
}

template <class T>
MgErr findAttributeLocked(const tWaveform& wf, const char* name, const T** value) {
  // Three outcomes besides success: a bad name, no attribute of that name, and one of another
  // kind. In the first two, *value is left unset, so callers must check the result before using
  // it. The pointer reaches into the attribute map and holds only while the lock is held.
  if (!name || !*name) return kHostWaveformBadArgument;
  auto it = wf.attributes.find(std::string_view(name));
  if (it == wf.attributes.end()) return kHostWaveformAttributeAbsent;
  *value = std::get_if<T>(&it->second);
  return *value ? MgErr(kHostNoError) : MgErr(kHostWaveformAttributeKind);
}

template <class T>
MgErr getAttributeLocked(const tWaveform& wf, const char* name, T* out) {
  if (!out) return kHostWaveformBadArgument;
  const T* value;
  if (MgErr err = findAttributeLocked(wf, name, &value)) return err;
  *out = *value;
  return kHostNoError;
}

// --- The call frame of every operation ---

tWaveformCall callOf(std::initializer_list<int64_t> values, const char* name = nullptr, double number = 0,
                     const char* text = nullptr) {
  tWaveformCall c{};
  // Copies at most the three numbers that a call record has room for; values not given stay 0.
  std::copy_n(values.begin(), std::min<size_t>(values.size(), 3), c.values);
  c.number = number;
  if (name) c.name = name;
  if (text) c.text = text;
  return c;
}

// Counts the call; the code a test asked this call to answer, or 0.
MgErr takeInjectionLocked(tWaveforms& w, tOperation operation) {
  const size_t i = size_t(operation);
  // Counted before the object is looked up, so a call on an ended object counts too and can use up
  // a failure set for it.
  const long call = ++w.calls[i];
  // The operations that give something back are not among all calls: one
  // refused would leave the host holding what the caller gave back.
  const bool givesBack = operation == tOperation::release || operation == tOperation::releaseRecord ||
                         operation == tOperation::arrayRelease;
  // A failure set on the count of all calls goes before one set on the single operation. With
  // failAt at 0 this cannot match, because the count has already been raised to at least 1.
  if (!givesBack && ++w.allCalls == w.anyOperation.failAt) {
    w.anyOperation.failAt = 0;
    return w.anyOperation.code;
  }
  tInjection& injection = w.injections[i];
  if (injection.failAt == 0 || call != injection.failAt) return kHostNoError;
  injection.failAt = 0;
  return injection.code;
}

void recordLocked(tWaveforms& w, tWaveformCall&& c) {
  // Beyond the limit, or when memory runs out, the call is left out of the record without
  // affecting its result.
  if (w.record.size() >= kCallRecordLimit) return;
  try {
    w.record.push_back(std::move(c));
  } catch (...) {
  }
}

// Runs one operation under the lock: counts it, checks the object, applies a
// failure a test asked for, runs the body and records the call.
template <class Object, class Body>
MgErr operate(tOperation operation, Object* self, tWaveformCall c, Body&& body) {
  // The lock is held until the call has been recorded, so the recorded order is the order in which
  // operations ran. A body must not call another public operation, which would try to take the
  // lock again.
  tWaveforms& w = waveforms();
  std::lock_guard guard(w.lock);
  const MgErr injected = takeInjectionLocked(w, operation);
  MgErr result;
  // An object that is not live is reported before any injected code, and the body does not run on
  // it.
  if (!isLive(w, self)) {
    result = kHostWaveformNotLive;
  } else if (injected < 0) {
    result = injected;
  } else {
    result = body(w);
    // A warning is reported only for a body that succeeded; an error of the body itself goes
    // through unchanged.
    if (result == kHostNoError) result = injected;
  }
  c.operation = operation;
  // Read after the body, which may just have ended the object. That works because ended objects
  // keep their memory.
  c.object = self->key();
  c.result = result;
  recordLocked(w, std::move(c));
  return result;
}

// An operation that copies one field of the object out.
template <class Object, class T, class Field>
MgErr readField(tOperation operation, Object* self, T* out, Field field) {
  // The conversion to T turns the unsigned sample count into the int32_t that callers expect; the
  // limit on samples keeps it in range.
  return operate(operation, self, callOf({}), [&](tWaveforms&) -> MgErr {
    if (!out) return kHostWaveformBadArgument;
    *out = T(self->*field);
    return kHostNoError;
  });
}

template <class T>
MgErr setAttribute(tOperation operation, tWaveform* self, const char* name, T value, tWaveformCall c) {
  return operate(operation, self, std::move(c),
                 [&](tWaveforms&) -> MgErr { return setAttributeLocked(*self, name, value); });
}

template <class T>
MgErr getAttribute(tOperation operation, tWaveform* self, const char* name, T* out) {
  return operate(operation, self, callOf({}, name),
                 [&](tWaveforms&) -> MgErr { return getAttributeLocked(*self, name, out); });
}

template <class Object>
MgErr addReference(tOperation operation, Object* self) {
  return operate(operation, self, callOf({}), [&](tWaveforms&) -> MgErr {
    ++self->references;
    return kHostNoError;
  });
}

}  // namespace

// --- iHostWaveform ---

MgErr tWaveform::getWaveformType(uint32_t* out) {
  return readField(tOperation::getWaveformType, this, out, &tWaveform::typeCode);
}

MgErr tWaveform::retain() { return addReference(tOperation::retain, this); }

MgErr tWaveform::release() {
  return operate(tOperation::release, this, callOf({}), [&](tWaveforms& w) -> MgErr {
    // The last reference of an element belongs to its array. Without this check a caller could end
    // a waveform that the array still points to.
    if (owner && references <= 1) return kHostWaveformNoReference;
    dropReferenceLocked(w, this);
    return kHostNoError;
  });
}

MgErr tWaveform::resizeY(uint32_t count) {
  return operate(tOperation::resizeY, this, callOf({count}),
                 [&](tWaveforms&) -> MgErr { return resizeAnalogLocked(*this, count); });
}

MgErr tWaveform::getT0(tHostTimestamp* out) { return readField(tOperation::getT0, this, out, &tWaveform::t0); }

MgErr tWaveform::setT0(const tHostTimestamp* value) {
  return operate(tOperation::setT0, this, callOf({}), [&](tWaveforms&) -> MgErr {
    if (!value) return kHostWaveformBadArgument;
    t0 = *value;
    return kHostNoError;
  });
}

MgErr tWaveform::getDt(double* out) { return readField(tOperation::getDt, this, out, &tWaveform::dt); }

MgErr tWaveform::setDt(double value) {
  return operate(tOperation::setDt, this, callOf({}, nullptr, value), [&](tWaveforms&) -> MgErr {
    dt = value;
    return kHostNoError;
  });
}

// Works for both kinds of waveform, since samples counts digital rows as well as analog values.
MgErr tWaveform::getSampleCount(int32_t* out) {
  return readField(tOperation::getSampleCount, this, out, &tWaveform::samples);
}

MgErr tWaveform::setTextAttribute(const char* name, const char* text) {
  return operate(tOperation::setTextAttribute, this, callOf({}, name, 0, text), [&](tWaveforms&) -> MgErr {
    if (!text) return kHostWaveformBadArgument;
    // Building the string can run out of memory before setAttributeLocked and its own handler are
    // reached.
    try {
      return setAttributeLocked(*this, name, std::string(text));
    } catch (...) {
      return kHostWaveformOutOfMemory;
    }
  });
}

MgErr tWaveform::getTextAttribute(const char* name, LStrHandle* text) {
  return operate(tOperation::getTextAttribute, this, callOf({}, name), [&](tWaveforms&) -> MgErr {
    if (!text) return kHostWaveformBadArgument;
    const std::string* value;
    if (MgErr err = findAttributeLocked(*this, name, &value)) return err;
    // storeHostString answers with general host codes, which are turned into waveform codes here:
    // a handle that is not live becomes a bad argument, and other failures become out of memory.
    MgErr err = nOXKRT::storeHostString(text, *value);
    if (err == kHostArgumentError) return kHostWaveformBadArgument;
    return err ? MgErr(kHostWaveformOutOfMemory) : MgErr(kHostNoError);
  });
}

MgErr tWaveform::setIntegerAttributeB(const char* name, uint32_t value) {
  return setAttribute(tOperation::setIntegerAttributeB, this, name, value, callOf({value}, name));
}

MgErr tWaveform::getIntegerAttributeB(const char* name, uint32_t* value) {
  return getAttribute(tOperation::getIntegerAttributeB, this, name, value);
}

MgErr tWaveform::setF64Attribute(const char* name, double value) {
  return setAttribute(tOperation::setF64Attribute, this, name, value, callOf({}, name, value));
}

MgErr tWaveform::getF64Attribute(const char* name, double* value) {
  return getAttribute(tOperation::getF64Attribute, this, name, value);
}

MgErr tWaveform::setIntegerAttributeA(const char* name, int32_t value) {
  return setAttribute(tOperation::setIntegerAttributeA, this, name, value, callOf({value}, name));
}

MgErr tWaveform::getIntegerAttributeA(const char* name, int32_t* value) {
  return getAttribute(tOperation::getIntegerAttributeA, this, name, value);
}

MgErr tWaveform::resizeDigitalData(uint32_t samplesWanted, uint32_t linesWanted, uint32_t reserved) {
  return operate(tOperation::resizeDigitalData, this, callOf({samplesWanted, linesWanted, reserved}),
                 [&](tWaveforms&) -> MgErr {
                   if (reserved != 0) return kHostWaveformBadArgument;
                   return resizeDigitalLocked(*this, samplesWanted, linesWanted);
                 });
}

// Hands out a direct pointer to the values together with a copy of t0 and dt. The values are not
// copied, so what the holder writes through data is in the waveform at once. Bad arguments are
// refused before anything changes, which leaves an earlier record open.
MgErr tWaveform::acquireRecord(uint32_t access, tHostWaveformRecord* out) {
  return operate(tOperation::acquireRecord, this, callOf({access}), [&](tWaveforms&) -> MgErr {
    if (!out || (access != kHostRecordRead && access != kHostRecordFill)) return kHostWaveformBadArgument;
    tHostWaveformRecord r{};
    r.t0 = t0;
    r.dt = dt;
    r.count = int32_t(samples);
    r.sampleWidth = typeCode == kHostWaveformDigital ? lines : 0;
    r.typeCode = typeCode;
    r.data = samples != 0 ? bytes() : nullptr;
    // A new record replaces the one out; an empty one leaves nothing out.
    tRecordStamp stamp{key(), 0, access, kStampCanary};
    // Acquiring twice gives, say, generations 4 and 5. Only 5 is then open, and releasing the
    // record with 4 answers kHostWaveformRecordNotOpen. With no samples the stamp keeps generation
    // 0 and the waveform is free to grow.
    openGeneration = 0;
    openAccess = 0;
    if (samples != 0) {
      stamp.generation = openGeneration = ++generations;
      openAccess = access;
    }
    std::memcpy(r.hostReserved56, &stamp, sizeof stamp);
    *out = r;
    return kHostNoError;
  });
}

// Takes a record back by the stamp that acquireRecord left in it. Owner and canary are checked
// first, then the generation, so a record can be released once; a second release finds
// openGeneration at 0.
MgErr tWaveform::releaseRecord(tHostWaveformRecord* in) {
  return operate(tOperation::releaseRecord, this, callOf({}), [&](tWaveforms&) -> MgErr {
    if (!in) return kHostWaveformBadArgument;
    tRecordStamp stamp;
    std::memcpy(&stamp, in->hostReserved56, sizeof stamp);
    if (stamp.owner != key() || stamp.canary != kStampCanary) return kHostWaveformRecordNotOpen;
    // An empty record held nothing open, so releasing it succeeds and leaves alone a record
    // acquired since.
    if (stamp.generation == 0) return kHostNoError;
    if (stamp.generation != openGeneration) return kHostWaveformRecordNotOpen;
    // Only t0 and dt have to be taken over for a record acquired to fill, since the values were
    // written in place. The access used is the one remembered here, not the one in the stamp.
    if (openAccess == kHostRecordFill) {
      t0 = in->t0;
      dt = in->dt;
    }
    openGeneration = 0;
    openAccess = 0;
    return kHostNoError;
  });
}

// --- iHostWaveformArray ---

MgErr tWaveformArray::getWaveformType(uint32_t* out) {
  return readField(tOperation::arrayGetWaveformType, this, out, &tWaveformArray::typeCode);
}

MgErr tWaveformArray::retain() { return addReference(tOperation::arrayRetain, this); }

MgErr tWaveformArray::release() {
  return operate(tOperation::arrayRelease, this, callOf({}), [&](tWaveforms& w) -> MgErr {
    dropArrayReferenceLocked(w, this);
    return kHostNoError;
  });
}

MgErr tWaveformArray::getCount(int32_t* out) {
  return operate(tOperation::getCount, this, callOf({}), [&](tWaveforms&) -> MgErr {
    if (!out) return kHostWaveformBadArgument;
    *out = int32_t(elements.size());
    return kHostNoError;
  });
}

// The caller receives a reference of its own and must release it; the array keeps its reference.
// On a bad index the caller's pointer is set to null.
MgErr tWaveformArray::getElement(uint32_t index, iHostWaveform** out) {
  return operate(tOperation::getElement, this, callOf({index}), [&](tWaveforms&) -> MgErr {
    if (!out) return kHostWaveformBadArgument;
    *out = nullptr;
    if (index >= elements.size()) return kHostWaveformBadArgument;
    ++elements[index]->references;
    *out = elements[index];
    return kHostNoError;
  });
}

// Copies the source's contents into the waveform already in that place instead of storing the
// pointer. The caller keeps its reference to the source, and those who hold the element see the
// new contents.
MgErr tWaveformArray::setElement(uint32_t index, iHostWaveform* source) {
  return operate(tOperation::setElement, this, callOf({index}), [&](tWaveforms& w) -> MgErr {
    if (index >= elements.size()) return kHostWaveformBadArgument;
    tWaveform* from = liveWaveform(w, source);
    if (!from) return kHostWaveformNotLive;
    if (from->typeCode != typeCode) return kHostWaveformWrongType;
    // Copying a waveform onto itself would change nothing, so it succeeds here even while a record
    // of it is out.
    if (from == elements[index]) return kHostNoError;
    return copyWaveformLocked(*elements[index], *from);
  });
}

// Sets the number of elements and, when valuesPerWaveform is 0 or more, the samples of each; -1
// leaves the sizes as they are. From 3 elements to 5, kept is 3 and two are made; from 3 to 2,
// kept is 2 and the third is dropped. The type cannot be changed.
MgErr tWaveformArray::resizeArray(uint32_t type, uint32_t count, int32_t valuesPerWaveform) {
  return operate(tOperation::resizeArray, this, callOf({type, count, valuesPerWaveform}), [&](tWaveforms& w) -> MgErr {
    if ((type != kHostWaveformAnalog && type != kHostWaveformDigital) || count > uint32_t(INT32_MAX) ||
        valuesPerWaveform < -1)
      return kHostWaveformBadArgument;
    if (type != typeCode) return kHostWaveformWrongType;
    const size_t kept = std::min<size_t>(count, elements.size());
    const bool sizing = valuesPerWaveform >= 0;
    auto recordOut = [](const tWaveform* e) { return e->openGeneration != 0; };
    // Tested for all kept elements before any is resized, so an open record is reported while the
    // array is still as it was. Elements about to be dropped do not matter.
    if (sizing && std::any_of(elements.begin(), elements.begin() + kept, recordOut)) return kHostWaveformRecordOpen;

    // New waveforms first, so that nothing has changed when one cannot be made.
    std::vector<tWaveform*> made;
    auto endMade = [&](MgErr err) -> MgErr {
      // Each new waveform has one reference, so dropping it ends the waveform. owner is cleared
      // first, as in every place where an array gives an element up.
      for (tWaveform* e : made) {
        e->owner = nullptr;
        dropReferenceLocked(w, e);
      }
      return err;
    };
    try {
      // Both vectors get their room in advance, so neither push_back nor the final insert can
      // fail. A throw at those points would leave waveforms live that no one holds.
      made.reserve(count - kept);
      elements.reserve(count);
    } catch (...) {
      return kHostWaveformOutOfMemory;
    }
    const int32_t elementClass = typeCode == kHostWaveformAnalog ? kHostClassAnalogWaveform : kHostClassDigitalWaveform;
    for (size_t i = kept; i < count; ++i) {
      tWaveform* e = startWaveformLocked(w, elementClass);
      if (!e) return endMade(kHostWaveformOutOfMemory);
      made.push_back(e);
      e->owner = this;
    }
    if (sizing) {
      // A digital element keeps its own line count, which is 0 for one just made, so only its
      // number of samples is set here.
      auto size = [&](tWaveform* e) -> MgErr {
        return typeCode == kHostWaveformAnalog ? resizeAnalogLocked(*e, uint32_t(valuesPerWaveform))
                                               : resizeDigitalLocked(*e, uint32_t(valuesPerWaveform), e->lines);
      };
      for (tWaveform* e : made)
        if (MgErr err = size(e)) return endMade(err);
      for (size_t i = 0; i < kept; ++i)
        if (MgErr err = size(elements[i])) return endMade(err);
    }
    // From here on nothing can fail. A dropped element that a caller still holds lives on without
    // an owner; otherwise it ends.
    for (size_t i = kept; i < elements.size(); ++i) {
      elements[i]->owner = nullptr;
      dropReferenceLocked(w, elements[i]);
    }
    elements.resize(kept);
    elements.insert(elements.end(), made.begin(), made.end());
    return kHostNoError;
  });
}

namespace nOXKRT {

// Clears the failures set and the recorded calls. Live objects, ended ones, foreign instances and
// the call counters are kept, so a waveform held across a reset stays usable.
void resetWaveforms() {
  tWaveforms& w = waveforms();
  std::lock_guard guard(w.lock);
  w.injections = {};
  w.anyOperation = {};
  w.record.clear();
  w.record.shrink_to_fit();
}

}  // namespace nOXKRT

extern "C" {

// A new, empty instance of a host class with one reference, the caller's; null
// for a class it does not make.
void* CreateOXKClassInstance(int32_t classCode) {
  tWaveforms& w = waveforms();
  std::lock_guard guard(w.lock);
  const MgErr injected = takeInjectionLocked(w, tOperation::createInstance);
  void* made = nullptr;
  MgErr result = injected;
  // An injected error makes no object. With 0 or a warning the object is made, and the warning
  // shows only in the call record, since the caller gets no code back.
  if (injected >= 0) {
    if (isWaveformClass(classCode)) {
      if (tWaveform* wf = startWaveformLocked(w, classCode)) made = static_cast<iHostWaveform*>(wf);
    } else if (isArrayClass(classCode)) {
      if (tWaveformArray* a = startArrayLocked(w, classCode)) made = static_cast<iHostWaveformArray*>(a);
    }
    const bool known = isWaveformClass(classCode) || isArrayClass(classCode);
    // Tells the two reasons for null apart in the record: a known class means that memory ran out,
    // any other code is a bad argument.
    if (!made) result = known ? MgErr(kHostWaveformOutOfMemory) : MgErr(kHostWaveformBadArgument);
  }
  tWaveformCall c = callOf({classCode});
  c.operation = tOperation::createInstance;
  c.result = result;
  recordLocked(w, std::move(c));
  return made;
}

// The class of a host object: a live waveform's or array's, or the class a
// test made the host know a foreign object by; 0 for anything else. Looks
// the pointer up, never through it.
int32_t GetOXKClassInstanceClass(const void* instance) {
  tWaveforms& w = waveforms();
  std::lock_guard guard(w.lock);
  if (!instance) return 0;
  // A live object of the host goes before a foreign one known at the same address.
  if (auto it = w.live.find(instance); it != w.live.end()) return it->second;
  auto known = w.foreign.find(instance);
  return known == w.foreign.end() ? 0 : known->second;
}

}  // extern "C"

namespace oxkrtTesting {

long liveClassInstanceCount() {
  return nOXKRT::underLock(waveforms(), [](tWaveforms& w) { return long(w.live.size()); });
}

// A class code of 0 makes the host forget the instance. The pointer is used as a key only and need
// not point to anything valid.
void knowForeignInstance(const void* instance, int32_t classCode) {
  tWaveforms& w = waveforms();
  std::lock_guard guard(w.lock);
  if (classCode)
    w.foreign[instance] = classCode;
  else
    w.foreign.erase(instance);
}

// Unlike GetOXKClassInstanceClass, this answers 0 for foreign instances.
int32_t classInstanceCode(void* instance) {
  tWaveforms& w = waveforms();
  std::lock_guard guard(w.lock);
  auto it = instance ? w.live.find(instance) : w.live.end();
  return it == w.live.end() ? 0 : it->second;
}

// Drops one reference, so the object ends only if that was the last. It is neither counted nor
// recorded as an operation, and pointers that are not live are ignored.
void disposeClassInstance(void* instance) {
  tWaveforms& w = waveforms();
  std::lock_guard guard(w.lock);
  if (tWaveform* wf = liveWaveform(w, instance)) {
    // The same rule as in tWaveform::release: the reference that belongs to the array stays.
    if (!wf->owner || wf->references > 1) dropReferenceLocked(w, wf);
  }
  else if (tWaveformArray* a = liveArray(w, instance)) dropArrayReferenceLocked(w, a);
}

void failWaveformOperation(tWaveformOperation operation, long n, MgErr code) {
  if (size_t(operation) >= kOperationCount) return;
  tWaveforms& w = waveforms();
  std::lock_guard guard(w.lock);
  tInjection& injection = w.injections[size_t(operation)];
  // Counted from now: with 7 calls made and n = 2, the ninth fails. An n of 0 or less removes a
  // failure set earlier.
  injection.failAt = n > 0 ? w.calls[size_t(operation)] + n : 0;
  injection.code = code;
}

void failWaveformCall(long n, MgErr code) {
  tWaveforms& w = waveforms();
  std::lock_guard guard(w.lock);
  // Counts over all operations except those that give something back. An n of 1 means the next
  // such call, whichever operation it is.
  w.anyOperation.failAt = n > 0 ? w.allCalls + n : 0;
  w.anyOperation.code = code;
}

long waveformCallCount() { return nOXKRT::underLock(waveforms(), [](tWaveforms& w) { return w.allCalls; }); }

std::vector<tWaveformCall> waveformCalls() {
  // Returns a copy made under the lock, so later calls do not change it.
  return nOXKRT::underLock(waveforms(), [](tWaveforms& w) { return w.record; });
}

bool waveformContent(const void* waveform, tWaveformContent* content) {
  tWaveforms& w = waveforms();
  std::lock_guard guard(w.lock);
  const tWaveform* wf = liveWaveform(w, waveform);
  if (!wf || !content) return false;
  // Gathered in a local first and moved out at the end, so the caller's content is replaced as a
  // whole.
  tWaveformContent c{};
  c.classCode = wf->classCode;
  c.typeCode = wf->typeCode;
  c.references = wf->references;
  c.t0 = wf->t0;
  c.dt = wf->dt;
  c.samples = int32_t(wf->samples);
  c.lines = wf->lines;
  const uint8_t* bytes = wf->bytes();
  if (wf->typeCode == kHostWaveformAnalog) {
    c.values.resize(wf->samples);
    if (wf->samples) std::memcpy(c.values.data(), bytes, wf->samples * sizeof(double));
  } else if (wf->samples && wf->lines) {
    c.states.assign(bytes, bytes + size_t(wf->samples) * wf->lines);
  }
  c.attributes.insert(wf->attributes.begin(), wf->attributes.end());
  // The access of the record now out, or 0 when there is none.
  c.recordAccess = wf->openGeneration ? wf->openAccess : 0;
  *content = std::move(c);
  return true;
}

bool waveformArrayContent(const void* array, tWaveformArrayContent* content) {
  tWaveforms& w = waveforms();
  std::lock_guard guard(w.lock);
  const tWaveformArray* a = liveArray(w, array);
  if (!a || !content) return false;
  content->classCode = a->classCode;
  content->typeCode = a->typeCode;
  content->references = a->references;
  // The element pointers come without references of their own, so they hold only as long as the
  // array or someone else keeps the elements alive.
  content->elements.assign(a->elements.begin(), a->elements.end());
  return true;
}

// Replaces values, dt and t0 outside the counted operations and leaves the attributes alone.
// Answers false for a waveform that is not live, has a record out or is digital, the last found by
// the resize.
bool setAnalogWaveform(void* waveform, const std::vector<double>& values, double dt, tHostTimestamp t0) {
  tWaveforms& w = waveforms();
  std::lock_guard guard(w.lock);
  tWaveform* wf = liveWaveform(w, waveform);
  if (!wf || wf->openGeneration != 0 || values.size() > size_t(INT32_MAX)) return false;
  if (resizeAnalogLocked(*wf, uint32_t(values.size())) != kHostNoError) return false;
  if (!values.empty()) std::memcpy(wf->bytes(), values.data(), values.size() * sizeof(double));
  wf->dt = dt;
  wf->t0 = t0;
  return true;
}

bool setDigitalWaveform(void* waveform, uint32_t lines, const std::vector<uint8_t>& states, double dt,
                        tHostTimestamp t0) {
  tWaveforms& w = waveforms();
  std::lock_guard guard(w.lock);
  tWaveform* wf = liveWaveform(w, waveform);
  // Refusing 0 lines first also keeps the remainder from dividing by zero. The states must make
  // whole samples: 12 states on 4 lines give 3 samples, while 13 are refused.
  if (!wf || wf->openGeneration != 0 || lines == 0 || states.size() % lines != 0) return false;
  if (resizeDigitalLocked(*wf, uint32_t(states.size() / lines), lines) != kHostNoError) return false;
  // The states are expected in the stored layout, all lines of the first sample, then those of the
  // next, so one copy is enough.
  if (!states.empty()) std::memcpy(wf->bytes(), states.data(), states.size());
  wf->dt = dt;
  wf->t0 = t0;
  return true;
}

}  // namespace oxkrtTesting

// The attribute objects of the framework: every configurable property of a
// task, its channels, timing, triggers, reader, writer and devices.
//
// The library that drives the framework reads and writes these objects
// itself, through its own attribute protocol compiled from this header, so
// the virtual slots and the order of the fields below are fixed:
//
//   iAttribute slots   1 ___CPPKRLDynamicCast (const)   2 ___CPPKRLDynamicCast
//                      3 destructor   4 getID   5 importUserDesiredValue
//                      6 exportUserDesiredValue
//   fields             identifier, owner, committalStrategy, retrievalStrategy,
//                      flag, state (tAttributeBase); defaultValue,
//                      desiredValue, coercedValue, coercer, coercerContext
//                      (tAttribute); observer (tAttributeObservable)
//
// An attribute answers casts by class identity (the object library's
// ___classID) to its own class, tAttributeBase and iAttribute only: an
// observable attribute is not a plain one, so no plain path can change it
// without telling its observer. Each instantiation's identity is defined
// once, in the framework, and declared extern template at the end.
//
// `state`: 3 made as a previous-value copy, 0 at its default, 1 set by a
// caller, 2 set by the library on a caller's behalf. `flag`: 1 once the
// owner has verified the current value; every set and reset clears it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <type_traits>

#include <qzmdbg/tStatus2.h>
#include <qzorb/tObject.h>
#include <qzorb/tSafeObjectStream.h>
#include <qzvyx/attributes/attributeValues.h>
#include <qzvyx/qzvyx.h>

namespace nQZMEL200 {

using nQZMDBG100::tStatus2;
using nQZORB100::tClassID;
using nQZORB100::tClassImplementation;

class iAttribute;
class tAttributeBase;

// The framework object an attribute belongs to (a task, channel, timing
// object, trigger, reader, writer or device).
class QZVYXFU_API iAttributeOwner {
 public:
  virtual ~iAttributeOwner();
  // Nonzero while the owner refuses changes that are not committed at once.
  virtual uint32_t refusesChanges(tStatus2& status) const = 0;
  // Applies an attribute that commits at once; nonzero when the change counts.
  virtual uint32_t commitAttribute(tAttributeBase& attribute, tStatus2& status) = 0;
  // Refreshes an attribute whose value is fetched on reading.
  virtual void retrieveAttribute(tAttributeBase& attribute, tStatus2& status) = 0;
  // Checks the values of the owner's attributes (and those of the objects it
  // holds) against what they allow.
  virtual void verifyAttributes(tStatus2& status) = 0;
  // Marks the owner's attribute values as needing a new verification.
  virtual void setAttributeStateNotVerified(tStatus2& status) = 0;
};

// How a change takes effect at once.
class QZVYXFU_API iCommittalStrategy {
 public:
  virtual ~iCommittalStrategy();
  // Nonzero when the change counts as one.
  virtual uint32_t commit(tAttributeBase& attribute, tStatus2& status) = 0;
};

// How a value is fetched before it is read.
class QZVYXFU_API iRetrievalStrategy {
 public:
  virtual ~iRetrievalStrategy();
  virtual void retrieve(tAttributeBase& attribute, tStatus2& status) = 0;
};

// Turns a candidate value into the one the attribute holds, or refuses it
// (an error in the status).
template <class T>
class iCoercer {
 public:
  virtual ~iCoercer() = default;
  virtual void coerce(T& candidate, tAttributeID identifier, void* context, tStatus2& status) = 0;
};

// Told of every set and reset of an observable attribute, with a copy of the
// attribute as it was; an error it raises undoes the change.
class QZVYXFU_API iAttributeObserver {
 public:
  virtual ~iAttributeObserver();
  virtual void attributeChanged(const iAttribute& previous, iAttribute& attribute, tStatus2& status) = 0;
};

class QZVYXFU_API iAttribute {
 public:
  static const tClassImplementation ___myClassImplementation;
  static const tClassID ___classID;

  virtual const void* ___CPPKRLDynamicCast(tClassID id) const = 0;
  virtual void* ___CPPKRLDynamicCast(tClassID id) = 0;
  virtual ~iAttribute();
  virtual tAttributeID getID(tStatus2& status) const = 0;
  // The desired value, as stored configurations carry it.
  virtual void importUserDesiredValue(nQZORB100::tSafeObjectReader& reader, tStatus2& status) = 0;
  virtual void exportUserDesiredValue(nQZORB100::tSafeObjectWriter& writer, tStatus2& status) const = 0;

  // Attributes live in the platform allocator; the nothrow form gives null
  // when memory is short.
  static void* operator new(size_t size);
  static void* operator new(size_t size, const std::nothrow_t&) noexcept;
  static void operator delete(void* block) noexcept;
  static void operator delete(void* block, const std::nothrow_t&) noexcept;
};

class QZVYXFU_API tAttributeBase : public iAttribute {
 public:
  static const tClassImplementation ___myClassImplementation;
  static const tClassID ___classID;
  const void* ___CPPKRLDynamicCast(tClassID id) const override;
  void* ___CPPKRLDynamicCast(tClassID id) override;
  ~tAttributeBase() override;
  tAttributeID getID(tStatus2& status) const override;

  // The committal strategy's result; 0 without one or once the status holds
  // an error.
  uint32_t _invokeCommittalStrategy(tStatus2& status);
  // Runs the retrieval strategy, when there is one.
  void _invokeRetrievalStrategy(tStatus2& status);
  // Raises `code` (by the set rule) with a description naming this
  // attribute (report key 43).
  void setStatusAndDescription(int32_t code, tStatus2& status) const;

  tAttributeID identifier;
  iAttributeOwner* owner;
  iCommittalStrategy* committalStrategy;
  iRetrievalStrategy* retrievalStrategy;
  uint32_t flag;
  uint32_t state;

 protected:
  tAttributeBase(tAttributeID id, iAttributeOwner* owner_, iCommittalStrategy* committal,
                 iRetrievalStrategy* retrieval, uint32_t state_) noexcept
      : identifier(id),
        owner(owner_),
        committalStrategy(committal),
        retrievalStrategy(retrieval),
        flag(0),
        state(state_) {}
  tAttributeBase(const tAttributeBase&) = delete;
  tAttributeBase& operator=(const tAttributeBase&) = delete;
};

// The states of an attribute.
enum : uint32_t {
  kAttributeStateDefault = 0,
  kAttributeStateSet = 1,
  kAttributeStateSetForCaller = 2,
  kAttributeStateConstructed = 3,
};

// The desired value as stored configurations carry it: integers and doubles
// as themselves, strings as wide strings, vectors as a u32 count and the
// elements. A value that cannot be stored gives kErrorOutOfMemory.
namespace nSerialization {
QZVYXFU_API void raiseOutOfMemory(tStatus2& status, uint32_t line);

inline void write(nQZORB100::tSafeObjectWriter& w, uint32_t v, tStatus2&) { w.writeUInt32(v); }
inline void write(nQZORB100::tSafeObjectWriter& w, int32_t v, tStatus2&) { w.writeInt32(v); }
inline void write(nQZORB100::tSafeObjectWriter& w, uint64_t v, tStatus2&) { w.writeUInt64(v); }
inline void write(nQZORB100::tSafeObjectWriter& w, int64_t v, tStatus2&) { w.writeInt64(v); }
inline void write(nQZORB100::tSafeObjectWriter& w, double v, tStatus2&) { w.writeFloat64(v); }
inline void write(nQZORB100::tSafeObjectWriter& w, const tSSTimeAbsolute& v, tStatus2&) {
  w.writeUInt64(v.fraction);
  w.writeInt64(v.seconds);
}
inline void write(nQZORB100::tSafeObjectWriter& w, const tAttributeWString& v, tStatus2& status) {
  try {
    w.writeWideString(std::u16string(v.view()));
  } catch (...) {
    raiseOutOfMemory(status, __LINE__);
  }
}
template <class E>
inline void write(nQZORB100::tSafeObjectWriter& w, const tVector<E>& v, tStatus2& status) {
  w.writeUInt32(static_cast<uint32_t>(v.size()));
  for (const E& element : v) write(w, element, status);
}

inline void read(nQZORB100::tSafeObjectReader& r, uint32_t& v, tStatus2&) { v = r.readUInt32(); }
inline void read(nQZORB100::tSafeObjectReader& r, int32_t& v, tStatus2&) { v = r.readInt32(); }
inline void read(nQZORB100::tSafeObjectReader& r, uint64_t& v, tStatus2&) { v = r.readUInt64(); }
inline void read(nQZORB100::tSafeObjectReader& r, int64_t& v, tStatus2&) { v = r.readInt64(); }
inline void read(nQZORB100::tSafeObjectReader& r, double& v, tStatus2&) { v = r.readFloat64(); }
inline void read(nQZORB100::tSafeObjectReader& r, tSSTimeAbsolute& v, tStatus2&) {
  v.fraction = r.readUInt64();
  v.seconds = r.readInt64();
}
inline void read(nQZORB100::tSafeObjectReader& r, tAttributeWString& v, tStatus2& status) {
  try {
    std::u16string text;
    if (r.readWideString(text) && !v.assign(text)) raiseOutOfMemory(status, __LINE__);
  } catch (...) {
    raiseOutOfMemory(status, __LINE__);
  }
}
template <class E>
inline void read(nQZORB100::tSafeObjectReader& r, tVector<E>& v, tStatus2& status) {
  v.clear();
  uint32_t count = r.readUInt32();
  for (uint32_t i = 0; i < count && !r.atEnd() && status.isNotFatal(); ++i) {
    E element{};
    read(r, element, status);
    if (r.atEnd()) break;
    if (!v.push_back(std::move(element))) raiseOutOfMemory(status, __LINE__);
  }
}
}  // namespace nSerialization

// Serialization strategies: how the desired value goes into and comes back
// from a stored configuration. Strings that hold channel names or custom
// scale names have strategies of their own, so that their attributes are
// classes of their own.
struct QZVYX_VISIBLE_TYPE tAttributeSerializationStrategy {
  template <class T>
  static void exportValue(nQZORB100::tSafeObjectWriter& writer, const T& value, tStatus2& status) {
    nSerialization::write(writer, value, status);
  }
  template <class T>
  static void importValue(nQZORB100::tSafeObjectReader& reader, T& value, tStatus2& status) {
    nSerialization::read(reader, value, status);
  }
};
struct QZVYX_VISIBLE_TYPE tChannelNameAttributeSerializationStrategy : tAttributeSerializationStrategy {};
struct QZVYX_VISIBLE_TYPE tScaleNameAttributeSerializationStrategy : tAttributeSerializationStrategy {};

template <class T, class S = tAttributeSerializationStrategy>
class tAttribute : public tAttributeBase {
 public:
  using value_type = T;
  using strategy_type = S;

  QZVYXFU_API static const tClassImplementation ___myClassImplementation;
  QZVYXFU_API static const tClassID ___classID;
  // The framework's cast; the slots only step to it.
  QZVYXFU_API void* ___castByClassID(tClassID id);
  const void* ___CPPKRLDynamicCast(tClassID id) const override {
    return const_cast<tAttribute*>(this)->___castByClassID(id);
  }
  void* ___CPPKRLDynamicCast(tClassID id) override { return ___castByClassID(id); }

  // A previous-value copy: nothing attached, empty values, state 3.
  explicit tAttribute(tAttributeID id) noexcept
      : tAttributeBase(id, nullptr, nullptr, nullptr, kAttributeStateConstructed) {}
  // An attribute at its default (state 0). The caller tests the values'
  // allocation (attributeValueAllocationFailed) afterwards.
  tAttribute(tAttributeID id, iAttributeOwner* owner_, const T& defaultValue_, iCommittalStrategy* committal,
             iRetrievalStrategy* retrieval) noexcept
      : tAttributeBase(id, owner_, committal, retrieval, kAttributeStateDefault),
        defaultValue(defaultValue_),
        desiredValue(defaultValue_),
        coercedValue(defaultValue_) {}
  ~tAttribute() override = default;

  // Takes the desired value of a stored configuration: state 1, the coerced
  // value through the coercer. Nothing changes when the data or a copy fails.
  void importUserDesiredValue(nQZORB100::tSafeObjectReader& reader, tStatus2& status) override {
    if (status.isFatal()) return;
    T candidate{};
    S::importValue(reader, candidate, status);
    if (reader.atEnd() || status.isFatal()) return;
    T coerced(candidate);
    if (attributeValueAllocationFailed(coerced)) nSerialization::raiseOutOfMemory(status, __LINE__);
    if (coercer && status.isNotFatal()) coercer->coerce(coerced, identifier, coercerContext, status);
    if (status.isFatal()) return;
    desiredValue = std::move(candidate);
    coercedValue = std::move(coerced);
    state = kAttributeStateSet;
    flag = 0;
  }
  void exportUserDesiredValue(nQZORB100::tSafeObjectWriter& writer, tStatus2& status) const override {
    if (status.isFatal()) return;
    S::exportValue(writer, desiredValue, status);
  }

  T defaultValue{};
  T desiredValue{};
  T coercedValue{};
  iCoercer<T>* coercer = nullptr;
  void* coercerContext = nullptr;
};

template <class T, class S = tAttributeSerializationStrategy>
class tAttributeObservable : public tAttribute<T, S> {
 public:
  QZVYXFU_API static const tClassImplementation ___myClassImplementation;
  QZVYXFU_API static const tClassID ___classID;
  QZVYXFU_API void* ___castByClassID(tClassID id);
  const void* ___CPPKRLDynamicCast(tClassID id) const override {
    return const_cast<tAttributeObservable*>(this)->___castByClassID(id);
  }
  void* ___CPPKRLDynamicCast(tClassID id) override { return ___castByClassID(id); }

  explicit tAttributeObservable(tAttributeID id) noexcept : tAttribute<T, S>(id) {}
  tAttributeObservable(tAttributeID id, iAttributeOwner* owner_, const T& defaultValue_,
                       iCommittalStrategy* committal, iRetrievalStrategy* retrieval) noexcept
      : tAttribute<T, S>(id, owner_, defaultValue_, committal, retrieval) {}
  ~tAttributeObservable() override = default;

  iAttributeObserver* observer = nullptr;
};

// Every instantiation the framework makes: the class, its value type and
// strategy. X(Class, T, S, suffix)
#define QZVYX_ATTRIBUTE_CLASSES(X)                                                            \
  X(tAttribute, uint32_t, tAttributeSerializationStrategy, U32)                               \
  X(tAttribute, int32_t, tAttributeSerializationStrategy, I32)                                \
  X(tAttribute, uint64_t, tAttributeSerializationStrategy, U64)                               \
  X(tAttribute, int64_t, tAttributeSerializationStrategy, I64)                                \
  X(tAttribute, double, tAttributeSerializationStrategy, F64)                                 \
  X(tAttribute, nQZMEL200::tSSTimeAbsolute, tAttributeSerializationStrategy, Time)            \
  X(tAttribute, tAttributeWString, tAttributeSerializationStrategy, String)                   \
  X(tAttribute, tAttributeWString, tChannelNameAttributeSerializationStrategy, ChannelName)   \
  X(tAttribute, tAttributeWString, tScaleNameAttributeSerializationStrategy, ScaleName)       \
  X(tAttribute, tI32Vector, tAttributeSerializationStrategy, I32Vector)                       \
  X(tAttribute, tF64Vector, tAttributeSerializationStrategy, F64Vector)                       \
  X(tAttribute, tWStringVector, tAttributeSerializationStrategy, StringVector)                \
  X(tAttributeObservable, int32_t, tAttributeSerializationStrategy, ObservableI32)            \
  X(tAttributeObservable, double, tAttributeSerializationStrategy, ObservableF64)             \
  X(tAttributeObservable, tAttributeWString, tAttributeSerializationStrategy, ObservableString) \
  X(tAttributeObservable, tAttributeWString, tChannelNameAttributeSerializationStrategy, ObservableChannelName)

#define QZVYX_EXTERN_ATTRIBUTE_CLASS(Class, T, S, suffix)                                  \
  extern template const tClassImplementation Class<T, S>::___myClassImplementation;        \
  extern template const tClassID Class<T, S>::___classID;                                  \
  extern template void* Class<T, S>::___castByClassID(tClassID);
QZVYX_ATTRIBUTE_CLASSES(QZVYX_EXTERN_ATTRIBUTE_CLASS)
#undef QZVYX_EXTERN_ATTRIBUTE_CLASS

}  // namespace nQZMEL200

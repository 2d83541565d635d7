// The object library's class system: classes known by name and identity,
// objects that answer casts by class identifier, and the cloneable and
// externalizable bases.
//
// A class's identity (`___classID`) is the address of its one class
// implementation (`___myClassImplementation`). Both are statics defined once,
// in the module that owns the class, and exported from it; for a class
// template the owner instantiates them explicitly and its header declares them
// `extern template`. So an identity compares equal in every module.
//
// Operations report through an i32 status code passed by reference: they do
// nothing once it is negative and merge their own outcome by the status rule.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>

#include <qzorb/qzorbExport.h>
#include <qzstatus/statusCodes.h>

namespace nQZORB100 {

// The status rule on plain codes: an error replaces success or a warning, a
// warning replaces only success, an error is never replaced.
inline void mergeCode(int32_t& code, int32_t value) noexcept {
  if (value == 0) return;
  if (code == 0 || (code > 0 && value < 0)) code = value;
}

class tObject;
class tSafeObjectWriter;
class tSafeObjectReader;

// What the object library knows of a class: its name. Its address is the
// class's identity.
struct tClassImplementation {
  const char* name;
};
using tClassID = const tClassImplementation*;

// A class as callers hold it: empty, or naming a class implementation.
class QZORBU_API tClass {
 public:
  constexpr tClass() noexcept = default;
  constexpr explicit tClass(const tClassImplementation* implementation) noexcept
      : _implementation(implementation) {}

  // The registered class of that name; an empty class and kErrorWrongClass when
  // none is registered (or the name is null).
  static tClass forName(const char* name, int32_t& code);

  // A new instance, bound to this class; null with kErrorWrongClass when the class
  // is empty or no module makes its instances, kErrorOutOfMemory when the object
  // could not be allocated.
  tObject* newInstance(int32_t& code) const;
  // Destroys an instance of this class whatever the code holds (clean-up
  // runs after errors too); a null object does nothing; an object that is not
  // of this class is left alone and gives kErrorWrongClass.
  void deleteInstance(tObject* object, int32_t& code) const;

  bool isEmpty() const noexcept { return _implementation == nullptr; }
  const char* getName() const noexcept { return _implementation ? _implementation->name : ""; }
  tClassID getClassID() const noexcept { return _implementation; }
  const tClassImplementation* getImplementation() const noexcept { return _implementation; }
  friend bool operator==(const tClass&, const tClass&) = default;

 private:
  const tClassImplementation* _implementation = nullptr;
};

// Makes a class known to the object library for as long as the registration
// lives (a static of the module that registers it): by name, for
// tClass::forName, and, when `factory` is given, with the function that makes
// its instances (null when it cannot allocate). The module that owns a class
// registers it; a module that instantiates a class template's constructors
// registers the factory for the owner's class implementation.
class QZORBU_API tClassRegistration {
 public:
  using tFactory = tObject* (*)();
  tClassRegistration(const tClassImplementation& implementation, tFactory factory) noexcept;
  ~tClassRegistration();
  tClassRegistration(const tClassRegistration&) = delete;
  tClassRegistration& operator=(const tClassRegistration&) = delete;

 private:
  friend class tClass;
  const tClassImplementation* _implementation;
  tFactory _factory;
  tClassRegistration* _next = nullptr;
};

// Declares a class's identity and its casts; `api` exports them from the
// owning module (empty inside a class that is exported as a whole).
#define QZORB_CLASS_MEMBERS(api)                                                    \
 public:                                                                            \
  api static const ::nQZORB100::tClassImplementation ___myClassImplementation;     \
  api static const ::nQZORB100::tClassID ___classID;                               \
  api const void* ___CPPKRLDynamicCast(::nQZORB100::tClassID id) const override;   \
  api void* ___CPPKRLDynamicCast(::nQZORB100::tClassID id) override;

// Defines the identity of a class that is not a template.
#define QZORB_DEFINE_CLASS_IDENTITY(Class, name)                                    \
  const ::nQZORB100::tClassImplementation Class::___myClassImplementation{name};   \
  const ::nQZORB100::tClassID Class::___classID = &Class::___myClassImplementation;

// Defines the casts of a class declared with QZORB_CLASS_MEMBERS, given its
// direct bases in the class system.
#define QZORB_DEFINE_CASTS(Class, ...)                                  \
  void* Class::___CPPKRLDynamicCast(::nQZORB100::tClassID id) {         \
    return ::nQZORB100::orbCastChain<Class, __VA_ARGS__>(this, id);     \
  }                                                                     \
  const void* Class::___CPPKRLDynamicCast(::nQZORB100::tClassID id) const { \
    return const_cast<Class*>(this)->Class::___CPPKRLDynamicCast(id);   \
  }

// The root of every object of the class system.
class QZORBU_API tObject {
 public:
  static const tClassImplementation ___myClassImplementation;
  static const tClassID ___classID;

  tObject() noexcept = default;
  tObject(const tObject& other) noexcept;

  // This object as the class or interface `id`, or null.
  virtual const void* ___CPPKRLDynamicCast(tClassID id) const;
  virtual void* ___CPPKRLDynamicCast(tClassID id);
  // The object's class. The base answers the class it was bound to (by
  // tClass::newInstance, or by a derived class's getClass on first use).
  virtual tClass getClass(int32_t& code) const;
  virtual tObject* ___ORBGetTObject();
  virtual ~tObject();
  // Takes the other object's class binding.
  tObject& operator=(const tObject& other) noexcept;

  // Objects live in the platform allocator; the nothrow form gives null when
  // memory is short, the plain form throws std::bad_alloc.
  static void* operator new(size_t size);
  static void* operator new(size_t size, const std::nothrow_t&) noexcept;
  static void operator delete(void* block) noexcept;
  static void operator delete(void* block, const std::nothrow_t&) noexcept;

 protected:
  // The bound class; binds `implementation` first when none is bound yet and
  // the code holds no error.
  tClass bindClass(const tClassImplementation& implementation, int32_t& code) const;

 private:
  friend class tClass;
  // Bound at most once, possibly by a reader on another thread.
  mutable std::atomic<const tClassImplementation*> _classImplementation{nullptr};
};

class QZORBU_API iCloneable : public virtual tObject {
  QZORB_CLASS_MEMBERS()
 public:
  // A copy of the object as its iCloneable interface; null when the code
  // holds an error or the copy failed (code set).
  virtual iCloneable* clone(int32_t& code) const = 0;
};

class QZORBU_API iExternalizable : public virtual tObject {
  QZORB_CLASS_MEMBERS()
 public:
  virtual void writeExternal(tSafeObjectWriter& writer) const = 0;
  virtual void readExternal(tSafeObjectReader& reader) = 0;
};

class QZORBU_API iCloneableExternalizable : public virtual iCloneable, public virtual iExternalizable {
  QZORB_CLASS_MEMBERS()
};

// The cast of `Self` by class identifier: itself, else the first of its
// direct bases that answers.
template <class Self, class... Bases>
void* orbCastChain(Self* self, tClassID id) {
  if (id == Self::___classID) return self;
  void* found = nullptr;
  ((found = found ? found : static_cast<Bases*>(self)->Bases::___CPPKRLDynamicCast(id)), ...);
  return found;
}

// `object` as T (a class or interface of the class system), or null.
template <class T, class From>
T* orbCast(From* object) {
  return object ? static_cast<T*>(object->___CPPKRLDynamicCast(T::___classID)) : nullptr;
}
template <class T, class From>
const T* orbCast(const From* object) {
  return object ? static_cast<const T*>(object->___CPPKRLDynamicCast(T::___classID)) : nullptr;
}

// Destroys an object through its class, as tClass::deleteInstance does; a
// null object does nothing and failures are dropped.
template <class T>
void deleteOrbInstance(T* object) {
  if (!object) return;
  int32_t code = 0;
  tObject* base = object->___ORBGetTObject();
  base->getClass(code).deleteInstance(base, code);
}

}  // namespace nQZORB100

/*
 * Keeps one linked list of class registrations and uses it to find a class by name and to create
 * instances of it. A registration links itself in when constructed and unlinks itself when
 * destroyed, under the same mutex that the lookups in tClass take. The instance that newInstance
 * gets from a factory is stamped with its class, which getClass later reports; an object without a
 * class can still be given one through bindClass. Objects take their memory from the platform
 * allocator, so new and delete here must stay a pair.
 */
#include <qzorb/tObject.h>

#include <qzpal/qzpal.h>

#include <cstring>
#include <mutex>

namespace nQZORB100 {

namespace {

// The registrations of every loaded module, newest first.
std::mutex& registryMutex() {
  static auto* mutex = new std::mutex;  // outlives every module's statics
  return *mutex;
}
tClassRegistration*& registryHead() {
  static tClassRegistration* head = nullptr;
  return head;
}

}  // namespace

tClassRegistration::tClassRegistration(const tClassImplementation& implementation, tFactory factory) noexcept
    : _implementation(&implementation), _factory(factory) {
  std::lock_guard<std::mutex> lock(registryMutex());
  _next = registryHead();
  registryHead() = this;
}

tClassRegistration::~tClassRegistration() {
  std::lock_guard<std::mutex> lock(registryMutex());
  // Walks the links rather than the nodes, so the head needs no case of its own. With C, B, A in
  // the list and B going away, the walk stops at C's _next and sets it to A.
  for (tClassRegistration** at = &registryHead(); *at; at = &(*at)->_next) {
    if (*at == this) {
      *at = _next;
      break;
    }
  }
}

tClass tClass::forName(const char* name, int32_t& code) {
  if (code < 0) return tClass();
  if (name) {
    std::lock_guard<std::mutex> lock(registryMutex());
    for (tClassRegistration* r = registryHead(); r; r = r->_next)
      if (std::strcmp(r->_implementation->name, name) == 0) return tClass(r->_implementation);
  }
  mergeCode(code, kErrorWrongClass);
  return tClass();
}

tObject* tClass::newInstance(int32_t& code) const {
  if (code < 0) return nullptr;
  tClassRegistration::tFactory factory = nullptr;
  if (_implementation) {
    std::lock_guard<std::mutex> lock(registryMutex());
    // Compares implementation addresses, not names. An implementation whose registration has been
    // destroyed is no longer found and yields no factory.
    for (tClassRegistration* r = registryHead(); r && !factory; r = r->_next)
      if (r->_implementation == _implementation) factory = r->_factory;
  }
  if (!factory) {
    mergeCode(code, kErrorWrongClass);
    return nullptr;
  }
  // The factory runs after the lock is released. The mutex is not recursive, so a factory that
  // looked up a class or registered one under the lock would deadlock.
  tObject* object = factory();
  if (!object) {
    mergeCode(code, kErrorOutOfMemory);
    return nullptr;
  }
  object->_classImplementation.store(_implementation, std::memory_order_relaxed);
  return object;
}

void tClass::deleteInstance(tObject* object, int32_t& code) const {
  if (!object) return;
  // The cast accepts the object's own class and the bases its casts know, so deletion through an
  // unrelated class is refused. A code that already holds an error does not stop the deletion.
  if (!_implementation || !object->___CPPKRLDynamicCast(_implementation)) {
    mergeCode(code, kErrorWrongClass);
    return;
  }
  delete object;
}

const tClassImplementation tObject::___myClassImplementation{"nQZORB100::tObject"};
const tClassID tObject::___classID = &tObject::___myClassImplementation;

const void* tObject::___CPPKRLDynamicCast(tClassID id) const { return id == ___classID ? this : nullptr; }
void* tObject::___CPPKRLDynamicCast(tClassID id) { return id == ___classID ? this : nullptr; }
tObject::tObject(const tObject& other) noexcept
    : _classImplementation(other._classImplementation.load(std::memory_order_relaxed)) {}
tClass tObject::getClass(int32_t&) const { return tClass(_classImplementation.load(std::memory_order_relaxed)); }
tObject* tObject::___ORBGetTObject() { return this; }
tObject::~tObject() = default;

tObject& tObject::operator=(const tObject& other) noexcept {
  _classImplementation.store(other._classImplementation.load(std::memory_order_relaxed), std::memory_order_relaxed);
  return *this;
}

tClass tObject::bindClass(const tClassImplementation& implementation, int32_t& code) const {
  const tClassImplementation* bound = _classImplementation.load(std::memory_order_relaxed);
  // A failed exchange leaves in `bound` what another thread bound first.
  if (!bound && code >= 0 &&
      _classImplementation.compare_exchange_strong(bound, &implementation, std::memory_order_relaxed))
    bound = &implementation;
  return tClass(bound);
}

void* tObject::operator new(size_t size) {
  // The platform allocator reports failure by null, while a plain new expression must throw and
  // never yield null. The nothrow form below passes the null on.
  if (void* block = _memNewUsingCRT(size, 0, nullptr)) return block;
  throw std::bad_alloc();
}
void* tObject::operator new(size_t size, const std::nothrow_t&) noexcept {
  return _memNewUsingCRT(size, 0, nullptr);
}
void tObject::operator delete(void* block) noexcept { _memDelete(block); }
void tObject::operator delete(void* block, const std::nothrow_t&) noexcept { _memDelete(block); }

QZORB_DEFINE_CLASS_IDENTITY(iCloneable, "nQZORB100::iCloneable")
QZORB_DEFINE_CLASS_IDENTITY(iExternalizable, "nQZORB100::iExternalizable")
QZORB_DEFINE_CLASS_IDENTITY(iCloneableExternalizable, "nQZORB100::iCloneableExternalizable")
QZORB_DEFINE_CASTS(iCloneable, tObject)
QZORB_DEFINE_CASTS(iExternalizable, tObject)
QZORB_DEFINE_CASTS(iCloneableExternalizable, iCloneable, iExternalizable)

}  // namespace nQZORB100

// The attribute classes' own members: class identities and casts (defined
// once, here), the base's strategy calls and descriptions, and the
// interfaces' destructors.
#include <qzvyx/attributes/tAttribute.h>

#include <qzmdbg/tPropertyReportables.h>
#include <qzmdbg/tStatus2Description.h>
#include <qzpal/qzpal.h>

namespace nQZMEL200 {

namespace {
// Used as the source name in both setCode calls of this file, raiseOutOfMemory included.
constexpr const char* kSource = "tAttribute";
}  // namespace

iAttributeOwner::~iAttributeOwner() = default;
iCommittalStrategy::~iCommittalStrategy() = default;
iRetrievalStrategy::~iRetrievalStrategy() = default;
iAttributeObserver::~iAttributeObserver() = default;

const tClassImplementation iAttribute::___myClassImplementation{"nQZMEL200::iAttribute"};
const tClassID iAttribute::___classID = &iAttribute::___myClassImplementation;
iAttribute::~iAttribute() = default;

// Throws rather than returning null, so a plain new expression needs no test of its result. The
// nothrow form below hands the null back, and its caller has to test for it.
void* iAttribute::operator new(size_t size) {
  void* block = _memNewUsingCRT(size, 0, nullptr);
  if (!block) throw std::bad_alloc();
  return block;
}
void* iAttribute::operator new(size_t size, const std::nothrow_t&) noexcept {
  return _memNewUsingCRT(size, 0, nullptr);
}
void iAttribute::operator delete(void* block) noexcept { _memDelete(block); }
// The language calls this form when a constructor throws after a nothrow new. It frees the block
// the same way as the ordinary delete.
void iAttribute::operator delete(void* block, const std::nothrow_t&) noexcept { _memDelete(block); }

const tClassImplementation tAttributeBase::___myClassImplementation{"nQZMEL200::tAttributeBase"};
const tClassID tAttributeBase::___classID = &tAttributeBase::___myClassImplementation;

// A class identity is the address of that class's one static object, so a cast is a pointer
// comparison and never reads the name. The result is a bare void pointer to the subobject asked
// for: a caller must turn it back into exactly the class whose id it passed. An unknown id gives
// null.
void* tAttributeBase::___CPPKRLDynamicCast(tClassID id) {
  if (id == ___classID) return this;
  if (id == iAttribute::___classID) return static_cast<iAttribute*>(this);
  return nullptr;
}
// The qualified call stays with this class's own version and bypasses an override, so this answers
// just the two identities above.
const void* tAttributeBase::___CPPKRLDynamicCast(tClassID id) const {
  return const_cast<tAttributeBase*>(this)->tAttributeBase::___CPPKRLDynamicCast(id);
}

tAttributeBase::~tAttributeBase() = default;

tAttributeID tAttributeBase::getID(tStatus2&) const { return identifier; }

// Gives 0 when the status is already fatal or no strategy is set; otherwise the strategy's own
// answer is passed on.
uint32_t tAttributeBase::_invokeCommittalStrategy(tStatus2& status) {
  if (status.isFatal() || !committalStrategy) return 0;
  return committalStrategy->commit(*this, status);
}

void tAttributeBase::_invokeRetrievalStrategy(tStatus2& status) {
  if (status.isFatal() || !retrievalStrategy) return;
  retrievalStrategy->retrieve(*this, status);
}

// Leaves the status as it is when the code may not replace the one it holds. Otherwise it builds a
// description carrying this attribute's identifier and sets both together.
void tAttributeBase::setStatusAndDescription(int32_t code, tStatus2& status) const {
  if (!nQZMDBG100::statusMayReplace(status.getCode(), code)) return;
  // Failures while building the description land in this separate status, so they can't overwrite
  // the code the caller wants reported.
  tStatus2 local;
  auto* description = new (std::nothrow) nQZMDBG100::tStatus2Description(local);
  if (description) {
    nQZMDBG100::tPropertyIDReportable property(identifier, local);
    description->addReportItem(nQZMDBG100::kReportKeyPropertyID, property, local);
  }
  // Covers both a failed allocation and a half-built description; deleting null does nothing, so
  // one branch serves for both.
  if (!description || local.isFatal()) {
    // Without its description the code still goes out.
    delete description;
    // Cleared so that setCode below gets null rather than the pointer just deleted.
    description = nullptr;
  }
  status.setCode(code, nQZMSAI100::kFrameworkComponent, kSource, __LINE__, description);
}

// The line is the caller's, so the error points at the place where memory ran out and not at this
// helper.
void nSerialization::raiseOutOfMemory(tStatus2& status, uint32_t line) {
  status.setCode(kErrorOutOfMemory, nQZMSAI100::kFrameworkComponent, kSource, line);
}

// The instantiations' identities and casts. A plain attribute answers its
// own class and its bases; an observable one its own class and
// tAttributeBase's, not the plain class it is built on.

namespace {
// The null default is what a class outside the list would get; the macro below specialises it for
// the listed ones.
template <class A>
constexpr const char* kAttributeClassName = nullptr;
// Builds the name from the spelling of the arguments: Class tAttribute with T int32_t and S X
// would give "nQZMEL200::tAttribute<int32_t,X>".
#define QZVYX_ATTRIBUTE_CLASS_NAME(Class, T, S, suffix) \
  template <>                                           \
  constexpr const char* kAttributeClassName<Class<T, S>> = "nQZMEL200::" #Class "<" #T "," #S ">";
QZVYX_ATTRIBUTE_CLASSES(QZVYX_ATTRIBUTE_CLASS_NAME)
#undef QZVYX_ATTRIBUTE_CLASS_NAME
}  // namespace

template <class T, class S>
const tClassImplementation tAttribute<T, S>::___myClassImplementation{kAttributeClassName<tAttribute<T, S>>};
template <class T, class S>
const tClassID tAttribute<T, S>::___classID = &tAttribute<T, S>::___myClassImplementation;
// Tries its own identity first and leaves the rest to the base, which knows tAttributeBase and
// iAttribute and gives null for others.
template <class T, class S>
void* tAttribute<T, S>::___castByClassID(tClassID id) {
  if (id == ___classID) return this;
  return tAttributeBase::___CPPKRLDynamicCast(id);
}

template <class T, class S>
const tClassImplementation tAttributeObservable<T, S>::___myClassImplementation{
    kAttributeClassName<tAttributeObservable<T, S>>};
template <class T, class S>
const tClassID tAttributeObservable<T, S>::___classID = &tAttributeObservable<T, S>::___myClassImplementation;
template <class T, class S>
void* tAttributeObservable<T, S>::___castByClassID(tClassID id) {
  if (id == ___classID) return this;
  return tAttributeBase::___CPPKRLDynamicCast(id);
}

// Explicit instantiation emits these members here for the other units to link against. It has to
// come after the template definitions above, and a class has to be in the list to get its members.
#define QZVYX_INSTANTIATE_ATTRIBUTE_CLASS(Class, T, S, suffix)                       \
  template const tClassImplementation Class<T, S>::___myClassImplementation;         \
  template const tClassID Class<T, S>::___classID;                                   \
  template void* Class<T, S>::___castByClassID(tClassID);
QZVYX_ATTRIBUTE_CLASSES(QZVYX_INSTANTIATE_ATTRIBUTE_CLASS)
#undef QZVYX_INSTANTIATE_ATTRIBUTE_CLASS

}  // namespace nQZMEL200

#include <qzvyx/attributes/tAttributeOwner.h>

#include <atomic>

namespace nQZMSAI100 {

namespace {
constexpr const char* kSource = "tAttributeOwner";

// One clock for every owner: a mark and a completed verify each take the
// next tick, so that "changed after it was verified" is a comparison.
std::atomic<uint64_t> gChangeClock{0};
uint64_t nextTick() noexcept { return gChangeClock.fetch_add(1, std::memory_order_relaxed) + 1; }
}  // namespace

tAttributeOwner::tAttributeOwner(tAttributeOwnerKind kind, tAttributeOwner* parent) noexcept
    : _kind(kind), _parent(parent) {
  if (_parent) {
    _nextSibling = _parent->_firstChild;
    if (_nextSibling) _nextSibling->_previousSibling = this;
    _parent->_firstChild = this;
    _parent->markChanged();
  }
}

tAttributeOwner::~tAttributeOwner() {
  for (tOwned& owned : _attributes) delete owned.attribute;
  for (tAttributeOwner* child = _firstChild; child;) {
    tAttributeOwner* next = child->_nextSibling;
    child->_parent = nullptr;
    child->_nextSibling = child->_previousSibling = nullptr;
    child = next;
  }
  if (_parent) {
    (_previousSibling ? _previousSibling->_nextSibling : _parent->_firstChild) = _nextSibling;
    if (_nextSibling) _nextSibling->_previousSibling = _previousSibling;
  }
}

void tAttributeOwner::createCatalogueAttributes(tStatus2& status) {
  size_t count = 0;
  const tAttributeCatalogueEntry* catalogue = getAttributeCatalogue(count);
  for (size_t i = 0; i < count && status.isNotFatal(); ++i)
    if (catalogue[i].owner == _kind) addAttribute(catalogue[i], status);
}

iAttribute* tAttributeOwner::addAttribute(const tAttributeCatalogueEntry& entry, tStatus2& status) {
  if (status.isFatal()) return nullptr;
  if (iAttribute* held = getAttribute(entry.identifier)) return held;
  iAttribute* attribute = createAttribute(entry, this, status);
  if (!attribute) return nullptr;
  if (!_attributes.push_back(tOwned{attribute, &entry})) {
    _attributes.clearAllocationFailed();
    delete attribute;
    status.setCode(kErrorOutOfMemory, kFrameworkComponent, kSource, __LINE__);
    return nullptr;
  }
  markChanged();
  return attribute;
}

iAttribute* tAttributeOwner::getAttribute(tAttributeID identifier) const noexcept {
  for (const tOwned& owned : _attributes)
    if (owned.entry->identifier == identifier) return owned.attribute;
  return nullptr;
}

const tAttributeCatalogueEntry* tAttributeOwner::findEntry(const iAttribute& attribute) const noexcept {
  for (const tOwned& owned : _attributes)
    if (owned.attribute == &attribute) return owned.entry;
  return nullptr;
}

uint32_t tAttributeOwner::refusesChanges(tStatus2& status) const {
  if (status.isFatal()) return 0;
  if (_refusesChanges) return 1;
  return _parent ? _parent->refusesChanges(status) : 0;
}

uint32_t tAttributeOwner::commitAttribute(tAttributeBase& attribute, tStatus2& status) {
  if (status.isFatal()) return 0;
  if (const tAttributeCatalogueEntry* entry = findEntry(attribute)) {
    checkAttributeValue(*entry, attribute, status);
    if (status.isFatal()) return 0;
    attribute.flag = 1;
  }
  return 1;
}

void tAttributeOwner::retrieveAttribute(tAttributeBase& attribute, tStatus2& status) {
  if (_retrieval) _retrieval(_retrievalContext, attribute, status);
}

void tAttributeOwner::markChanged() noexcept {
  const uint64_t tick = nextTick();
  for (tAttributeOwner* owner = this; owner; owner = owner->_parent) owner->_changedAt = tick;
}

bool tAttributeOwner::attributesVerified() const noexcept {
  // A change told to this owner or to one it holds marks this owner; one told
  // to an owner that holds it (the task, for a channel's attribute) marks that one.
  for (const tAttributeOwner* owner = this; owner; owner = owner->_parent)
    if (owner->_changedAt >= _verifiedAt) return false;
  return true;
}

void tAttributeOwner::verifyAttributes(tStatus2& status) {
  // Nothing was set since the last verify that succeeded: every value was
  // checked then, so there is nothing to look at.
  if (status.isFatal() || attributesVerified()) return;
  verifyTree(status);
}

void tAttributeOwner::verifyTree(tStatus2& status) {
  // A set or reset clears its attribute's flag but may tell another owner of
  // the tree than the attribute's own (the task for a channel's attribute), so
  // every attribute of the tree is looked at, and every owner held is walked
  // whatever it was told.
  for (tOwned& owned : _attributes) {
    auto* base = nQZORB100::orbCast<tAttributeBase>(owned.attribute);
    if (!base || base->flag) continue;
    checkAttributeValue(*owned.entry, *owned.attribute, status);
    if (status.isFatal()) return;
    base->flag = 1;
  }
  for (tAttributeOwner* child = _firstChild; child; child = child->_nextSibling) {
    child->verifyTree(status);
    if (status.isFatal()) return;
  }
  _verifiedAt = nextTick();
}

void tAttributeOwner::setAttributeStateNotVerified(tStatus2& status) {
  if (status.isFatal()) return;
  markChanged();
}

}  // namespace nQZMSAI100

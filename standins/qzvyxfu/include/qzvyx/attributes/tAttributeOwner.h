// An owner of attributes as the framework's objects are: a task, and the
// channels, timing objects, triggers, reader, writer and devices it holds,
// each with the catalogue's attributes of its kind.
//
// Owners form a tree: an owner made with a parent (a channel with its task)
// tells the parent when its attributes need verifying again, refuses changes
// while the parent does, and is verified with it.
#pragma once

#include <cstddef>
#include <cstdint>

#include <qzvyx/attributes/attributeCatalogue.h>

namespace nQZMSAI100 {

using nQZMEL200::tAttributeBase;

class QZVYXFU_API tAttributeOwner : public nQZMEL200::iAttributeOwner {
 public:
  explicit tAttributeOwner(tAttributeOwnerKind kind, tAttributeOwner* parent = nullptr) noexcept;
  // Destroys the attributes and leaves the parent (owners it still holds
  // lose their parent).
  ~tAttributeOwner() override;
  tAttributeOwner(const tAttributeOwner&) = delete;
  tAttributeOwner& operator=(const tAttributeOwner&) = delete;

  tAttributeOwnerKind getOwnerKind() const noexcept { return _kind; }
  tAttributeOwner* getParent() const noexcept { return _parent; }

  // Makes one attribute of every catalogue entry of this owner's kind that
  // it does not hold yet; kErrorOutOfMemory when one cannot be made (those made stay).
  void createCatalogueAttributes(tStatus2& status);
  // Makes and keeps the attribute of `entry`, or gives the one held already.
  iAttribute* addAttribute(const tAttributeCatalogueEntry& entry, tStatus2& status);
  // The attribute of that identifier; null when the owner holds none.
  iAttribute* getAttribute(tAttributeID identifier) const noexcept;
  size_t getAttributeCount() const noexcept { return _attributes.size(); }
  iAttribute* getAttributeAt(size_t index) const noexcept { return _attributes[index].attribute; }

  // While set, changes that are not committed at once are refused.
  void setRefusesChanges(bool refuses) noexcept { _refusesChanges = refuses; }
  // Whether every attribute of this owner and of those it holds was
  // verified since it last changed: no change was told to this owner, to one
  // it holds or to one that holds it after its last verify that succeeded.
  bool attributesVerified() const noexcept;

  uint32_t refusesChanges(tStatus2& status) const override;
  // Checks the coerced value against the attribute's entry; a valid value
  // counts as verified (flag 1) and as a change.
  uint32_t commitAttribute(tAttributeBase& attribute, tStatus2& status) override;
  // The catalogue's retrieved attributes are refreshed before each read of
  // them by `retrieval`, with its context; without one they keep their value.
  using tRetrieval = void (*)(void* context, tAttributeBase& attribute, tStatus2& status);
  void retrieveWith(tRetrieval retrieval, void* context) noexcept {
    _retrieval = retrieval;
    _retrievalContext = context;
  }
  void retrieveAttribute(tAttributeBase& attribute, tStatus2& status) override;
  // Checks every attribute whose flag is 0, then those of the owners held;
  // the first value that fails gives kErrorValueNotSupported naming its
  // attribute. An owner verified since its last change checks nothing: a
  // verify of an unchanged owner costs a look at its clock and its parents'.
  void verifyAttributes(tStatus2& status) override;
  void setAttributeStateNotVerified(tStatus2& status) override;

 private:
  struct tOwned {
    iAttribute* attribute;
    const tAttributeCatalogueEntry* entry;
  };
  const tAttributeCatalogueEntry* findEntry(const iAttribute& attribute) const noexcept;
  // Stamps this owner and those that hold it as changed now.
  void markChanged() noexcept;
  void verifyTree(tStatus2& status);

  const tAttributeOwnerKind _kind;
  tAttributeOwner* _parent;
  nQZPAL100::tVector<tOwned> _attributes;
  // The owners held, doubly linked, so that one leaves in constant time.
  tAttributeOwner* _firstChild = nullptr;
  tAttributeOwner* _nextSibling = nullptr;
  tAttributeOwner* _previousSibling = nullptr;
  bool _refusesChanges = false;
  // When the owner (or one it holds) was last told of a change, and when its
  // last verify that succeeded ended, on one clock; a new owner is unverified.
  uint64_t _changedAt = 0;
  uint64_t _verifiedAt = 0;
  tRetrieval _retrieval = nullptr;
  void* _retrievalContext = nullptr;
};

}  // namespace nQZMSAI100

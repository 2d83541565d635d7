// The stored objects' authors and options by name, read from the store's
// committed objects as the storage sessions see them.
#include "tasks/namedStoredObjects.h"

#include <qzvyx/storage.h>

#include "status/frameworkStatus.h"
#include "tasks/storageSessions.h"

namespace nQZMSAI100 {

namespace {

constexpr const char* kFile = "namedStoredObjects";

// Which object an identifier reads, and what of it.
enum class tStoredAttribute { author, editing, deletion };
struct tStoredIdentifier {
  uint32_t identifier;
  tStorageClass storageClass;
  tStoredAttribute attribute;
};
// Each class has three rows, one per attribute: 0x22D5, for example, leads to a scale's editing
// flag. A class added here also needs its case in storedObjectNotFoundCode, whose default answers
// for tasks.
constexpr tStoredIdentifier kIdentifiers[] = {
    {0x22D0, nQZVYXA100::kStorageClassGlobalChannel, tStoredAttribute::author},
    {0x22D1, nQZVYXA100::kStorageClassGlobalChannel, tStoredAttribute::editing},
    {0x22D2, nQZVYXA100::kStorageClassGlobalChannel, tStoredAttribute::deletion},
    {0x22D4, nQZVYXA100::kStorageClassScale, tStoredAttribute::author},
    {0x22D5, nQZVYXA100::kStorageClassScale, tStoredAttribute::editing},
    {0x22D6, nQZVYXA100::kStorageClassScale, tStoredAttribute::deletion},
    {0x22CC, nQZVYXA100::kStorageClassTask, tStoredAttribute::author},
    {0x22CD, nQZVYXA100::kStorageClassTask, tStoredAttribute::editing},
    {0x22CE, nQZVYXA100::kStorageClassTask, tStoredAttribute::deletion},
};

// Runs `answer(object, attribute)` on the stored object the identifier and
// the name give, the store's snapshot held meanwhile.
template <class Answer>
void answerStored(uint32_t identifier, const tWideString& qualified, tStatus2& status, Answer&& answer) {
  if (status.isFatal()) return;
  const tStoredIdentifier* which = nullptr;
  for (const tStoredIdentifier& each : kIdentifiers)
    if (each.identifier == identifier) which = &each;
  tWideString name;
  tLocation location;
  // The name is parsed before the identifier is judged, so a malformed name is the error reported
  // when both are wrong, and the error below can carry the parsed name.
  if (!parseQualifiedName(qualified, name, location, status)) return;
  if (!which)
    return tErrorReport().property(identifier).context(name).raise(status, kErrorAttributeNotSupported, kFile,
                                                                    __LINE__);
  // This shared pointer must live until the answer has been given: object points into the state,
  // and another thread may replace the store's snapshot meanwhile.
  const std::shared_ptr<const tStoreState> state = committedStoreState(location, status);
  if (!state) return;
  const tStoredObject* object = state->findByName(which->storageClass, name);
  if (!object) return tErrorReport().context(name).raise(status, storedObjectNotFoundCode(which->storageClass), kFile, __LINE__);
  // False means that the attribute does not fit the overload's value type or that the object has
  // no such key. Both end in the same error.
  if (!answer(*object, which->attribute))
    tErrorReport().property(identifier).context(name).raise(status, kErrorAttributeNotSupported, kFile, __LINE__);
}

}  // namespace

int32_t storedObjectNotFoundCode(nQZVYXA100::tStorageClass storageClass) {
  switch (storageClass) {
    case nQZVYXA100::kStorageClassGlobalChannel: return kErrorStoredChannelNotFound;
    case nQZVYXA100::kStorageClassScale: return kErrorScaleNotFound;
    default: return kErrorTaskNotFound;
  }
}

void namedStoredObjectGet(uint32_t identifier, const tWideString& name, tWideString& value, tStatus2& status) {
  answerStored(identifier, name, status, [&](const tStoredObject& object, tStoredAttribute attribute) {
    if (attribute != tStoredAttribute::author || !object.author) return false;
    // A failed copy is left to guardAllocation to report. Returning true keeps the attribute error
    // from being raised on top of it.
    guardAllocation(status, kFile, __LINE__, [&] { value = *object.author; });
    return true;
  });
}

void namedStoredObjectGet(uint32_t identifier, const tWideString& name, uint32_t& value, tStatus2& status) {
  answerStored(identifier, name, status, [&](const tStoredObject& object, tStoredAttribute attribute) {
    // For the author the choice is an empty optional, so this overload refuses it. The conditional
    // yields a temporary copy, which the reference keeps alive to the end of the lambda.
    const std::optional<uint32_t>& flag = attribute == tStoredAttribute::editing    ? object.allowInteractiveEditing
                                          : attribute == tStoredAttribute::deletion ? object.allowInteractiveDeletion
                                                                                    : std::nullopt;
    if (!flag) return false;
    value = *flag;
    return true;
  });
}

}  // namespace nQZMSAI100

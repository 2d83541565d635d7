// The stored channels, scales and tasks by session-qualified name, as the
// per-attribute entry points read them (qzvyx/namedAccessorsApi.h): the
// object of its class at the store the name's marker names (the default
// store without one), from the store's committed objects.
#pragma once

#include <cstdint>

#include <qzvyx/qzvyx.h>
#include <qzvyx/storage.h>

namespace nQZMSAI100 {

// The error of a task, global channel or scale the store does not hold:
// kErrorTaskNotFound, kErrorStoredChannelNotFound, kErrorScaleNotFound.
int32_t storedObjectNotFoundCode(nQZVYXA100::tStorageClass storageClass);

// The author (0x22D0 a channel's, 0x22D4 a scale's, 0x22CC a task's) and
// the options 0x22D1/0x22D2, 0x22D5/0x22D6, 0x22CD/0x22CE (may be edited,
// deleted interactively: 0 or 1). An object the store lacks is its class's
// not-found error naming it; a key its section lacks, or an identifier of
// none of these, kErrorAttributeNotSupported.
void namedStoredObjectGet(uint32_t identifier, const tWideString& name, tWideString& value, tStatus2& status);
void namedStoredObjectGet(uint32_t identifier, const tWideString& name, uint32_t& value, tStatus2& status);

}  // namespace nQZMSAI100

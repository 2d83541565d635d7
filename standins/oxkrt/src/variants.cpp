// Host variants: objects with named attributes, each a u32 or a text. Setting
// an attribute on a null variant slot makes the variant; every variant handed
// out is kept in a table, so an unknown or disposed one is refused.
#include <map>
#include <mutex>
#include <new>
#include <unordered_set>
#include <variant>

#include "oxkrtInternal.h"
#include "oxkrt_testing.h"

struct tHostVariantOpaque {
  std::map<std::string, std::variant<uint32_t, std::string>, std::less<>> attributes;
};

namespace {

struct tVariants {
  std::mutex lock;
  std::unordered_set<OxkVariant> live;
};

tVariants& variants() {
  static tVariants* v = new tVariants;
  return *v;
}

// The variant in the caller's slot for a get: null when the slot is empty.
MgErr variantToRead(tVariants& v, OxkVariant* slot, OxkVariant* found) {
  if (!slot) return kHostArgumentError;
  *found = *slot;
  if (*found && !v.live.count(*found)) return kHostArgumentError;
  return kHostNoError;
}

// The variant in the caller's slot for a set, made when the slot is empty.
MgErr variantToWrite(tVariants& v, OxkVariant* slot) {
  if (!slot) return kHostArgumentError;
  if (*slot) return v.live.count(*slot) ? kHostNoError : kHostArgumentError;
  OxkVariant made = new (std::nothrow) tHostVariantOpaque;
  if (!made) return kHostOutOfMemory;
  try {
    v.live.insert(made);
  } catch (...) {
    delete made;
    return kHostOutOfMemory;
  }
  *slot = made;
  return kHostNoError;
}

template <class T>
MgErr getAttribute(OxkVariant* slot, ConstPStr name, T* value) {
  if (!value) return kHostArgumentError;
  tVariants& v = variants();
  std::lock_guard guard(v.lock);
  OxkVariant variant;
  if (MgErr err = variantToRead(v, slot, &variant)) return err;
  if (!variant) return kHostAttributeAbsent;
  auto it = variant->attributes.find(nOXKRT::pascalStringBytes(name));
  if (it == variant->attributes.end()) return kHostAttributeAbsent;
  const T* held = std::get_if<T>(&it->second);
  if (!held) return kHostTypeMismatch;
  *value = *held;
  return kHostNoError;
}

template <class T>
MgErr setAttribute(OxkVariant* slot, ConstPStr name, T value) {
  tVariants& v = variants();
  std::lock_guard guard(v.lock);
  if (MgErr err = variantToWrite(v, slot)) return err;
  try {
    (*slot)->attributes[std::string(nOXKRT::pascalStringBytes(name))] = std::move(value);
  } catch (...) {
    return kHostOutOfMemory;
  }
  return kHostNoError;
}

}  // namespace

extern "C" {

MgErr OxkVariantPStrGetUI32Attr(OxkVariant* variant, ConstPStr name, uint32_t* value) {
  return getAttribute(variant, name, value);
}

MgErr OxkVariantPStrSetUI32Attr(OxkVariant* variant, ConstPStr name, uint32_t value) {
  return setAttribute(variant, name, value);
}

// The attribute's text in the caller's host string (made when null).
MgErr OxkVariantPStrGetStringAttr(OxkVariant* variant, ConstPStr name, LStrHandle* value) {
  if (!value) return kHostArgumentError;
  std::string text;
  if (MgErr err = getAttribute(variant, name, &text)) return err;
  return nOXKRT::storeHostString(value, text);
}

// Copies the text; a null handle sets the empty text.
MgErr OxkVariantPStrSetStringAttr(OxkVariant* variant, ConstPStr name, LStrHandle value) {
  std::string text;
  try {
    text.assign(nOXKRT::hostStringBytes(value));
  } catch (...) {
    return kHostOutOfMemory;
  }
  return setAttribute(variant, name, std::move(text));
}

// Disposes of the variant in the slot (null is fine) and empties the slot.
MgErr OxkVariantDispose(OxkVariant* variant) {
  if (!variant) return kHostArgumentError;
  OxkVariant held = *variant;
  *variant = nullptr;
  if (held) oxkrtTesting::disposeVariant(held);
  return kHostNoError;
}

}  // extern "C"

namespace oxkrtTesting {

long liveVariantCount() {
  return nOXKRT::underLock(variants(), [&](tVariants& v) { return long(v.live.size()); });
}

void disposeVariant(OxkVariant variant) {
  nOXKRT::underLock(variants(), [&](tVariants& v) { if (v.live.erase(variant)) delete variant; });
}

}  // namespace oxkrtTesting

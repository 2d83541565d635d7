/*
 * Holds a status as a code plus an optional reference-counted record of where it arose and a
 * description. Copies share one record, so copying a status costs a count and no new text. setCode
 * may refuse a new code, while assignment, clear and readExternal replace the old one without that
 * test. Descriptions are handed over by pointer, and the receiving call either keeps the pointer
 * or deletes it.
 */
#include <qzmdbg/tStatus2.h>
#include <qzmdbg/tStatus2Description.h>
#include <qzorb/tSafeObjectStream.h>

#include <qzpal/qzpal.h>

#include <cstdlib>
#include <cstring>
#include <new>

namespace nQZMDBG100 {

namespace {
// Null becomes an empty string, and the size includes the terminator, so "ab" takes 3 bytes. The
// memory comes from malloc and must go back through free, as the record's destructor does.
char* copyText(const char* text) {
  if (!text) text = "";
  size_t n = std::strlen(text) + 1;
  char* copy = static_cast<char*>(std::malloc(n));
  if (copy) std::memcpy(copy, text, n);
  return copy;
}
}  // namespace

tStatus2ImplementationObject* tStatus2ImplementationObject::create(const char* component,
                                                                   const char* file, uint32_t line,
                                                                   tStatus2Description* description) {
  auto* impl = new (std::nothrow) tStatus2ImplementationObject;
  if (!impl) {
    delete description;
    return nullptr;
  }
  impl->_component = copyText(component);
  impl->_file = copyText(file);
  impl->_line = line;
  impl->_description = description;
  return impl;
}

tStatus2ImplementationObject::~tStatus2ImplementationObject() {
  std::free(_component);
  std::free(_file);
  delete _description;
}

void tStatus2ImplementationObject::addReference() { _references.fetch_add(1, std::memory_order_relaxed); }

void tStatus2ImplementationObject::release() {
  // fetch_sub yields the count before the subtraction, so 1 means this was the last holder. The
  // acquire-release order makes other threads' earlier writes to the record visible before it is
  // deleted.
  if (_references.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

void tStatus2ImplementationObject::setDescription(tStatus2Description* description) {
  // Setting the description already held must do nothing, since the delete below would free the
  // pointer being stored.
  if (description == _description) return;
  delete _description;
  _description = description;
}

tStatus2::tStatus2(const tStatus2& other) : _impl(other._impl), _code(other._code) {
  if (_impl) _impl->addReference();
}

tStatus2& tStatus2::operator=(const tStatus2& other) {
  _assign(other);
  return *this;
}

tStatus2::~tStatus2() { clear(); }

const char* tStatus2::getComponent() const {
  return _impl && _impl->getComponent() ? _impl->getComponent() : "";
}
const char* tStatus2::getFile() const { return _impl && _impl->getFile() ? _impl->getFile() : ""; }
uint32_t tStatus2::getLine() const { return _impl ? _impl->getLine() : 0; }
tStatus2Description* tStatus2::getDescription() const { return _impl ? _impl->getDescription() : nullptr; }

bool tStatus2::setCode(int32_t code, const char* component, const char* file, uint32_t line,
                       tStatus2Description* description) {
  if (!statusMayReplace(_code, code)) {
    // Ownership passed to this call, so a refused code must still dispose of the description.
    delete description;
    return false;
  }
  _allocateImplementationObject(code, component, file, line, description);
  return true;
}

void tStatus2::_allocateImplementationObject(int32_t code, const char* component, const char* file,
                                             uint32_t line, tStatus2Description* description) {
  if (_impl) _impl->release();
  _impl = tStatus2ImplementationObject::create(component, file, line, description);
  _code = code;
}

void tStatus2::_assign(const tStatus2& other) {
  if (this == &other) return;
  if (other._impl) other._impl->addReference();
  if (_impl) _impl->release();
  _impl = other._impl;
  _code = other._code;
}

void tStatus2::setDescription(tStatus2Description* description) {
  if (!_impl) {
    delete description;
    return;
  }
  _impl->setDescription(description);
}

void tStatus2::clear() {
  if (_impl) _impl->release();
  _impl = nullptr;
  _code = 0;
}

void tStatus2::writeExternal(nQZORB100::tSafeObjectWriter& writer) const {
  writer.writeInt32(_code);
  // Success ends after the code; readExternal stops at the same point.
  if (_code == 0) return;
  writer.writeText(getComponent());
  writer.writeText(getFile());
  writer.writeUInt32(getLine());
  writer.writeObject(getDescription());
}

void tStatus2::readExternal(nQZORB100::tSafeObjectReader& reader) {
  int32_t code = reader.readInt32();
  if (reader.atEnd()) return;  // no complete code: nothing to become
  if (code == 0) {
    clear();
    return;
  }
  char* component = reader.readText();
  char* file = reader.readText();
  uint32_t line = reader.readUInt32();
  tStatus2Description* description = reader.readObjectAs<tStatus2Description>();
  // A failed read leaves the former code and record in place.
  if (reader.getCode() < 0) {
    delete description;
  } else {
    _allocateImplementationObject(code, component, file, line, description);
  }
  _memDelete(component);
  _memDelete(file);
}

}  // namespace nQZMDBG100

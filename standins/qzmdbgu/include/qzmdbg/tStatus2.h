// The status of an operation: an implementation pointer and an i32 code.
//
// Code 0 is success, a negative code an error, a positive code a warning. The
// implementation object, present once a non-zero code was set, holds the
// component, source file, line and optional description of that code; copies
// of a status share it by reference count.
#pragma once

#include <atomic>
#include <cstdint>

#include <qzexport.h>
#include <qzstatus/statusCodes.h>

#if defined(QZ_BUILDING_QZMDBGU)
#define QZMDBGU_API QZ_DLL_EXPORT
#else
#define QZMDBGU_API QZ_DLL_IMPORT
#endif

namespace nQZORB100 {
class tSafeObjectWriter;
class tSafeObjectReader;
}  // namespace nQZORB100

namespace nQZMDBG100 {

class tStatus2Description;

class QZMDBGU_API tStatus2ImplementationObject {
 public:
  // Null when the object cannot be allocated; texts are copied.
  static tStatus2ImplementationObject* create(const char* component, const char* file, uint32_t line,
                                              tStatus2Description* description);
  void addReference();
  void release();

  const char* getComponent() const { return _component; }
  const char* getFile() const { return _file; }
  uint32_t getLine() const { return _line; }
  tStatus2Description* getDescription() const { return _description; }
  // Takes ownership of `description` (may be null); frees the previous one.
  void setDescription(tStatus2Description* description);

 private:
  tStatus2ImplementationObject() = default;
  ~tStatus2ImplementationObject();
  std::atomic<int32_t> _references{1};
  char* _component = nullptr;
  char* _file = nullptr;
  uint32_t _line = 0;
  tStatus2Description* _description = nullptr;
};

class QZMDBGU_API tStatus2 {
 public:
  tStatus2() = default;
  tStatus2(const tStatus2& other);
  tStatus2& operator=(const tStatus2& other);
  ~tStatus2();

  int32_t getCode() const { return _code; }
  bool isFatal() const { return _code < 0; }
  bool isWarning() const { return _code > 0; }
  bool isNotFatal() const { return _code >= 0; }
  bool isOK() const { return _code == 0; }

  // Component, file and line of the code; "" and 0 without an implementation object.
  const char* getComponent() const;
  const char* getFile() const;
  uint32_t getLine() const;
  tStatus2Description* getDescription() const;

  // The set rule: a non-zero code is stored only over success, or as an error
  // over a warning. Returns whether it was stored. The description (owned
  // afterwards) is kept only when the code is stored, and freed otherwise.
  bool setCode(int32_t code, const char* component, const char* file, uint32_t line,
               tStatus2Description* description = nullptr);

  // Stores the code unconditionally with a fresh implementation object.
  void _allocateImplementationObject(int32_t code, const char* component, const char* file,
                                     uint32_t line, tStatus2Description* description);
  // Takes the other status's code and shares its implementation object.
  void _assign(const tStatus2& other);
  // Attaches a description to the current code (owned afterwards).
  void setDescription(tStatus2Description* description);
  // Back to success, releasing the implementation object.
  void clear();

  // The external form: the code and, for a non-zero code, the component, the
  // file, the line and the description (an object, possibly none).
  void writeExternal(nQZORB100::tSafeObjectWriter& writer) const;
  // Becomes the status that was written; left as it was when reading gives an
  // error (the reader's code then holds it).
  void readExternal(nQZORB100::tSafeObjectReader& reader);

 private:
  tStatus2ImplementationObject* _impl = nullptr;
  int32_t _code = 0;
};

// The set rule on plain codes: whether `code` may replace `current`.
inline bool statusMayReplace(int32_t current, int32_t code) {
  if (code == 0) return false;
  if (current == 0) return true;
  return current > 0 && code < 0;
}

// The set rule on statuses: `other` replaces `status` whole (code, source,
// items) when its code may replace the one `status` holds.
inline void mergeStatusInto(tStatus2& status, const tStatus2& other) {
  if (statusMayReplace(status.getCode(), other.getCode())) status._assign(other);
}

}  // namespace nQZMDBG100

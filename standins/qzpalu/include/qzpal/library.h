// The platform library's library loading: a library is named by a locator;
// "palktp://localhost/<name>" names a kernel transport that a module
// registered when it loaded.
#pragma once

#include <cstdint>

#include <qzpal/qzpal.h>

namespace nQZPAL100 {

// {1, locator, 0}
struct tLibLoadParameters {
  uint32_t version;
  const char* locator;
  uint32_t flags;
};

// The object behind a kernel handle.
class QZPALU_API iKernelObject {
 public:
  virtual void call(const void* request, uint32_t requestSize, void* result, uint32_t resultSize, uint32_t,
                    uint32_t, uint32_t, int32_t* statusCode) = 0;

 protected:
  virtual ~iKernelObject();
};

class QZPALU_API iLib {
 public:
  // The handle is the address of an iKernelObject; 0 with *statusCode set
  // when `name` cannot be opened.
  virtual uint64_t open(const char* name, uint32_t, uint32_t, int32_t* statusCode) = 0;
  // Sets the handle to 0.
  virtual void close(uint64_t& handle, int32_t* statusCode) = 0;

 protected:
  virtual ~iLib();
};

// A module that serves "palktp://localhost/<name>" registers its library
// when it loads (null withdraws the name).
QZPALU_API void libRegisterKernelTransport(const char* name, iLib* library);

}  // namespace nQZPAL100

extern "C" {
// The library the locator names, one reference more; null with *statusCode
// set when the locator names none or the parameters are not understood.
QZPALU_API nQZPAL100::iLib* libLoad(const nQZPAL100::tLibLoadParameters* parameters, int32_t* statusCode);
// Gives back one reference taken by libLoad.
QZPALU_API void libUnload(nQZPAL100::iLib* library, int32_t* statusCode);
}

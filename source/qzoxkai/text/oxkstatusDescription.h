// The library's status descriptions and the status operations that build
// them: raising a code with the attribute it concerns, adding the context of
// an attribute error (the channel or device) once, describing an offending
// value of an enumerated attribute with its allowed values, and resetting a
// status.
#pragma once

#include <cstdint>

#include <qzmdbg/tStatus2Description.h>

namespace nQZOXKAI100 {

using nQZMDBG100::tStatus2;
using nQZMDBG100::tStatus2Description;
using nQZMDBG100::tVector;
using nQZMDBG100::tWideString;

// The only attribute for which the library raises a discrete-range description.
inline constexpr uint32_t kDiscreteRangeAttribute = 0x1225;

// Raises `code` (component qzoxkai_nr_mbcs, `file`, `line`) with a description
// holding report key 43, the attribute, by the set rule. When the description
// cannot be built, its error is raised instead (unless the status holds one).
void setStatusWithPropertyID(uint32_t attribute, int32_t code, const char* file, uint32_t line, tStatus2& status);

// A text that names one terminal at most, counted as a channel list: two or
// more names raise kErrorMoreThanOneTerminal (`file`, `line`) with report
// keys 43 (the attribute) and 49 (the number of names, a u32); none or one
// raises nothing. Nothing while the status holds an error.
void checkSingleTerminal(const tWideString& text, uint32_t attribute, const char* file, uint32_t line,
                         tStatus2& status);

// Adds `context` to a description as its error context, unless it has one
// (an entry or item of usage type 0 or 1): to the framework's generic
// description as its usage-type-0 text, to a status description as report
// key 0. Other objects, and every failure, are left alone silently.
void addErrorContextToDescription(nQZORB100::tObject* description, const tWideString& context);

// Report key 43 (attribute 0x1225), then key 36 (the offending value) and key
// 19 (the allowed values, in order), each built and added on `status`.
void addDiscreteRangeReportItems(int32_t value, const tVector<int32_t>& allowed, tStatus2Description& description,
                                 tStatus2& status);
void addOffendingEnumValueItem(int32_t value, tStatus2Description& description, tStatus2& status);
void addAllowedEnumValuesItem(const tVector<int32_t>& values, tStatus2Description& description, tStatus2& status);

// Back to success, releasing the implementation object.
tStatus2& clearStatus(tStatus2& status);

namespace nQZQUOKKO_1_0 {

// A status description with a status of its own (empty); its class, copies
// and external form are those of tStatus2Description.
class tGenericStatusDescription : public tStatus2Description {
 public:
  tGenericStatusDescription() noexcept;
  ~tGenericStatusDescription() override;

 private:
  tStatus2 _status;
};

// An offending value of attribute 0x1225 with the values it allows. The
// caller tests `status` after construction and raises its own code with the
// description only when it holds no error.
template <class T>
class tDiscreteRangeErrorDescription : public tGenericStatusDescription {
 public:
  tDiscreteRangeErrorDescription(T value, const tVector<T>& allowed, tStatus2& status);
  ~tDiscreteRangeErrorDescription() override;
};

extern template class tDiscreteRangeErrorDescription<int32_t>;

}  // namespace nQZQUOKKO_1_0

}  // namespace nQZOXKAI100

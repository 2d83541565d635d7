// The reportable of an intrinsic value type: one value, or (for wide strings)
// a list of them.
//
// The status library owns the class identity, the casts and the external form
// of each instantiation (they are defined once, in the status library, and
// declared extern template below). The constructors, the destructor, printing,
// comparison, cloning and the class lookup are instantiated by the modules
// that make these reportables; such a module also registers the factory of
// each instantiation (tClassRegistration), so that tClass::newInstance and the
// object reader can make them.
#pragma once

#include <type_traits>

#include <qzmdbg/iVariantReportable.h>

namespace nQZMDBG100 {

template <class T>
class tIntrinsicTypeReportable : public iVariantReportable {
 public:
  QZMDBGU_API static const nQZORB100::tClassImplementation ___myClassImplementation;
  QZMDBGU_API static const nQZORB100::tClassID ___classID;
  // The status library's cast and external form. The virtual slots below
  // only step from the interface to them, so that every module that lays out
  // the class's tables has its own adjustor entries.
  QZMDBGU_API void* ___castByClassID(nQZORB100::tClassID id);
  QZMDBGU_API void ___writeValues(nQZORB100::tSafeObjectWriter& writer) const;
  QZMDBGU_API void ___readValues(nQZORB100::tSafeObjectReader& reader);

  const void* ___CPPKRLDynamicCast(nQZORB100::tClassID id) const override {
    return const_cast<tIntrinsicTypeReportable*>(this)->___castByClassID(id);
  }
  void* ___CPPKRLDynamicCast(nQZORB100::tClassID id) override { return ___castByClassID(id); }
  void writeExternal(nQZORB100::tSafeObjectWriter& writer) const override { ___writeValues(writer); }
  void readExternal(nQZORB100::tSafeObjectReader& reader) override { ___readValues(reader); }

  // Empty: what the class's factory makes before readExternal or a copy.
  tIntrinsicTypeReportable() noexcept = default;
  tIntrinsicTypeReportable(const T& value, tStatus2& status);
  tIntrinsicTypeReportable(const tVector<T>& values, tStatus2& status)
    requires std::is_same_v<T, tWideString>;
  ~tIntrinsicTypeReportable() override;

  void translate(iReportableTranslator& translator, tWideString& output, tStatus2& status) const override;
  bool isEqualTo(const iVariantReportable& other, tStatus2& status) const override;
  nQZORB100::iCloneable* clone(int32_t& code) const override;
  nQZORB100::tClass getClass(int32_t& code) const override;
  // A new object of class `cls` as this instantiation; null (kErrorWrongClass when the
  // object is of another class) otherwise.
  static tIntrinsicTypeReportable* newReportableInstance(const nQZORB100::tClass& cls, int32_t& code);

  const tVector<T>& getValues() const noexcept { return _values; }

 private:
  tVector<T> _values;
};

// The six instantiations: u32, f64, wide string, i64, i32, u64.
#define QZMDBG_REPORTABLE_VALUE_TYPES(X) \
  X(uint32_t) X(double) X(::nQZMDBG100::tWideString) X(int64_t) X(int32_t) X(uint64_t)

#define QZMDBG_EXTERN_REPORTABLE(T)                                                                  \
  extern template const nQZORB100::tClassImplementation tIntrinsicTypeReportable<T>::___myClassImplementation; \
  extern template const nQZORB100::tClassID tIntrinsicTypeReportable<T>::___classID;                 \
  extern template void* tIntrinsicTypeReportable<T>::___castByClassID(nQZORB100::tClassID);          \
  extern template void tIntrinsicTypeReportable<T>::___writeValues(nQZORB100::tSafeObjectWriter&) const; \
  extern template void tIntrinsicTypeReportable<T>::___readValues(nQZORB100::tSafeObjectReader&);
QZMDBG_REPORTABLE_VALUE_TYPES(QZMDBG_EXTERN_REPORTABLE)
#undef QZMDBG_EXTERN_REPORTABLE

}  // namespace nQZMDBG100

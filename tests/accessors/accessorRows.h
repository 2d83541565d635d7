// Every typed accessor export with the attribute a test seeds for it: the
// class, the identifier, the value seeded (get, reset) or given (set) and
// what follows (the host's value, or what every addressed attribute holds
// after "@" its state).
#pragma once

#include <functional>

#include "accessorTestSupport.h"

namespace accessorTest {

// The host's side of a value word, for calls through a table.
template <class T>
struct tScalarHost {
  using tValue = T;
  // Only set calls this, to turn a row's value text into the word it hands over. T picks the
  // parse, so "4000000000" has to go through uint32_t, as it is above the int32_t maximum of
  // 2147483647.
  static T make(const std::string& text) { return valueFrom<T>(text); }
  // Value-initialised, so a number starts at zero. If an export returns without writing its
  // result, get still reads a defined value and not an indeterminate one.
  static T empty() { return T{}; }
  static std::string text(const T& v) { return valueText(v); }
  // A plain word owns nothing. The empty function exists so that get and set can call H::dispose
  // for each kind of host value without a special case.
  static void dispose(T&) {}
};
// Host side of a value that travels as a single string handle. It also serves exports whose
// attribute is a list of strings: the getters for those rows expect one joined text, such as
// "/Dev1/PFI1, /Dev1/PFI2".
struct tTextHost {
  using tValue = LStrHandle;
  static LStrHandle make(const std::string& text) { return oxkrtTest::hostString(text); }
  // The export receives the address of this null handle, so whatever handle it stores there comes
  // back to get, which reads it and then disposes it.
  static LStrHandle empty() { return nullptr; }
  // The qualified name is needed: inside this struct a plain text(h) would find this member itself
  // and recurse.
  static std::string text(LStrHandle h) { return oxkrtTest::text(h); }
  static void dispose(LStrHandle& h) { disposeHandle(h); }
};
// Host side of a numeric array. UHandle is the same type whatever E is, so the compiler cannot
// catch an element type that differs from the one the export works with. The E named in a row must
// be right, because hostArray and hostArrayText go by it.
template <class E>
struct tArrayHost {
  using tValue = UHandle;
  static UHandle make(const std::string& text) {
    std::vector<E> values;
    // Each part is parsed on its own as an E, in the order written. With E as double, "1;2;3"
    // gives the three elements 1.0, 2.0 and 3.0.
    for (const std::string& part : splitText(text)) values.push_back(valueFrom<E>(part));
    return hostArray(values);
  }
  static UHandle empty() { return nullptr; }
  // E has to be spelled out here, since it cannot be deduced from an untyped UHandle.
  static std::string text(UHandle h) { return hostArrayText<E>(h); }
  static void dispose(UHandle& h) { disposeHandle(h); }
};
// Host side of an array of strings. It has no make, so it works with get but set<tStringArrayHost>
// would not compile; a row that sets such an array needs a make added first.
struct tStringArrayHost {
  using tValue = LStrArrayHandle;
  static LStrArrayHandle empty() { return nullptr; }
  static std::string text(LStrArrayHandle h) { return stringArrayText(h); }
  // String arrays go through their own helper and not through the disposeHandle that the text and
  // numeric array hosts use.
  static void dispose(LStrArrayHandle& h) { disposeStringArray(h); }
};

// One call of an export: the value given (set) or got (get) as text.
using tCall = std::function<int32_t(tTask*, LStrHandle*, uint32_t, LStrHandle*, const std::string& in, std::string& out)>;

// Wraps a getter export as a tCall. H is named by the row, while R and A are deduced from the
// function pointer, so exports with different value types fit one wrapper. The match between H and
// the export is checked where fn is called, since &v must convert to its value parameter.
template <class H, class R, class... A>
tCall get(R (*fn)(A...)) {
  // The input text is left unnamed because a getter takes none; the seeded value reaches it
  // through the attribute. Only the function pointer is captured, by value, so the tCall can
  // outlive this function.
  return [fn](tTask* t, LStrHandle* s, uint32_t id, LStrHandle* e, const std::string&, std::string& out) {
    typename H::tValue v = H::empty();
    const int32_t code = fn(t, s, id, &v, e);
    // The text must be taken before the dispose below, which gives up the handle it is read from.
    // It is taken whatever the code says, so after a failed call out holds the text of whatever v
    // then contains.
    out = H::text(v);
    H::dispose(v);
    return code;
  };
}
// Wraps a setter export as a tCall. The value is passed by address, as for a getter, but nothing
// is read back: out stays as the caller left it, and the effect has to be checked on the
// attributes themselves.
template <class H, class R, class... A>
tCall set(R (*fn)(A...)) {
  return [fn](tTask* t, LStrHandle* s, uint32_t id, LStrHandle* e, const std::string& in, std::string&) {
    typename H::tValue v = H::make(in);
    const int32_t code = fn(t, s, id, &v, e);
    // The host value is still the caller's after the call, so it is disposed here whether or not
    // the export succeeded. Disposing v itself, and not a saved copy, covers a handle that the
    // export may have changed through &v.
    H::dispose(v);
    return code;
  };
}
// Wraps a reset export, which takes no value argument. That is why there is no host type to name,
// and why both the input and output texts are ignored.
template <class R, class... A>
tCall reset(R (*fn)(A...)) {
  return [fn](tTask* t, LStrHandle* s, uint32_t id, LStrHandle* e, const std::string&, std::string&) {
    return fn(t, s, id, e);
  };
}

// One table entry, filled by position in the order of these fields. Neighbouring fields of the
// same type, such as value and expected, can be swapped without a compile error. No field names
// the operation: it shows in the prefix of name and in the wrapper used for call.
struct tRow {
  const char* name;
  // The part of the name between Channel or Timing and the closing AP: "getChannelF64VtrAP" gives
  // "F64Vtr". The get, set and reset rows of one accessor share it, and so do the channel and
  // timing versions.
  const char* word;
  tCall call;
  bool channel;  // a channel export (else timing)
  // The class of the stored attribute, which can differ from the type the host sees. Bool rows sit
  // on a U32 attribute, and F64U64 rows pass a double for a U64 one.
  tClass cls;
  // Several words may share an identifier, but then with the same class: 0x3D04 serves I32,
  // I32Enum and Units, all as I32. A new row that reuses an identifier should keep to its class.
  tAttributeID id;
  // Reset rows seed something other than the default, such as "5" or "x", so that a reset which
  // did nothing would show. Some set rows carry stray blanks or a range to exercise the conversion
  // on the way in.
  const char* value;     // seeded (get, reset) or given (set)
  // Often differs from value on purpose. A Bool seeded with 7 reads as 1; 4294967301 is 2^32 + 5,
  // so read as U32 it gives 5; setting "/Dev1/PFI0:2" stores three names. After "@", set rows
  // expect 1 and reset rows 0. A reset number reads "0@0", while a reset text or list has nothing
  // before the "@".
  const char* expected;  // got (get) or held by every addressed attribute (set, reset)
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of tRow.
// Without it a failing parameterised test would print the row as raw bytes.
inline void PrintTo(const tRow& row, std::ostream* os) { *os << row.name; }

// Returns the same table on each call, and references to its rows stay valid until static
// destruction at exit.
inline const std::vector<tRow>& accessorRows() {
  // Built on the first call, so it is ready even when another file's static initialiser asks for
  // it, as test registration may. Channel rows come first, then timing rows. On the channel side
  // I32EnumVtr, TerminalVtr, WstringObservableChan and WstringVtr have a get row only; each timing
  // word has get, set and reset.
  static const std::vector<tRow> rows = {
    {"getChannelBoolAP", "Bool", get<tScalarHost<uint8_t>>(&getChannelBoolAP), true, tClass::U32, 0x3D01, "7", "1"},
    {"setChannelBoolAP", "Bool", set<tScalarHost<uint8_t>>(&setChannelBoolAP), true, tClass::U32, 0x3D01, "2", "1@1"},
    {"resetChannelBoolAP", "Bool", reset(&resetChannelBoolAP), true, tClass::U32, 0x3D01, "1", "0@0"},
    {"getChannelF64AP", "F64", get<tScalarHost<double>>(&getChannelF64AP), true, tClass::F64, 0x3D02, "2.5", "2.5"},
    {"setChannelF64AP", "F64", set<tScalarHost<double>>(&setChannelF64AP), true, tClass::F64, 0x3D02, "4.25", "4.25@1"},
    {"resetChannelF64AP", "F64", reset(&resetChannelF64AP), true, tClass::F64, 0x3D02, "3", "0@0"},
    {"getChannelF64VtrAP", "F64Vtr", get<tArrayHost<double>>(&getChannelF64VtrAP), true, tClass::F64Vec, 0x3D03, "1.5;2", "1.5;2"},
    {"setChannelF64VtrAP", "F64Vtr", set<tArrayHost<double>>(&setChannelF64VtrAP), true, tClass::F64Vec, 0x3D03, "1;2;3", "1;2;3@1"},
    {"resetChannelF64VtrAP", "F64Vtr", reset(&resetChannelF64VtrAP), true, tClass::F64Vec, 0x3D03, "4", "@0"},
    {"getChannelI32AP", "I32", get<tScalarHost<int32_t>>(&getChannelI32AP), true, tClass::I32, 0x3D04, "-5", "-5"},
    {"setChannelI32AP", "I32", set<tScalarHost<int32_t>>(&setChannelI32AP), true, tClass::I32, 0x3D04, "-7", "-7@1"},
    {"resetChannelI32AP", "I32", reset(&resetChannelI32AP), true, tClass::I32, 0x3D04, "3", "0@0"},
    {"getChannelI32EnumAP", "I32Enum", get<tScalarHost<int32_t>>(&getChannelI32EnumAP), true, tClass::I32, 0x3D04, "10178", "10178"},
    {"setChannelI32EnumAP", "I32Enum", set<tScalarHost<int32_t>>(&setChannelI32EnumAP), true, tClass::I32, 0x3D04, "10123", "10123@1"},
    {"resetChannelI32EnumAP", "I32Enum", reset(&resetChannelI32EnumAP), true, tClass::I32, 0x3D04, "10123", "0@0"},
    {"getChannelI32EnumObservableAP", "I32EnumObservable", get<tScalarHost<int32_t>>(&getChannelI32EnumObservableAP), true, tClass::ObsI32, 0x3D05, "10178", "10178"},
    {"setChannelI32EnumObservableAP", "I32EnumObservable", set<tScalarHost<int32_t>>(&setChannelI32EnumObservableAP), true, tClass::ObsI32, 0x3D05, "10123", "10123@1"},
    {"resetChannelI32EnumObservableAP", "I32EnumObservable", reset(&resetChannelI32EnumObservableAP), true, tClass::ObsI32, 0x3D05, "10123", "0@0"},
    {"getChannelI32EnumVtrAP", "I32EnumVtr", get<tArrayHost<int32_t>>(&getChannelI32EnumVtrAP), true, tClass::I32Vec, 0x3D06, "3;1;2", "3;1;2"},
    {"getChannelTerminalAP", "Terminal", get<tTextHost>(&getChannelTerminalAP), true, tClass::Str, 0x3D07, "/Dev1/PFI3", "/Dev1/PFI3"},
    {"setChannelTerminalAP", "Terminal", set<tTextHost>(&setChannelTerminalAP), true, tClass::Str, 0x3D07, "  /Dev1/PFI5 ", "/Dev1/PFI5@1"},
    {"resetChannelTerminalAP", "Terminal", reset(&resetChannelTerminalAP), true, tClass::Str, 0x3D07, "x", "@0"},
    {"getChannelTerminalVtrAP", "TerminalVtr", get<tTextHost>(&getChannelTerminalVtrAP), true, tClass::StrVec, 0x3D08, "/Dev1/PFI1;/Dev1/PFI2", "/Dev1/PFI1, /Dev1/PFI2"},
    {"getChannelU32AP", "U32", get<tScalarHost<uint32_t>>(&getChannelU32AP), true, tClass::U32, 0x3D01, "4000000000", "4000000000"},
    {"setChannelU32AP", "U32", set<tScalarHost<uint32_t>>(&setChannelU32AP), true, tClass::U32, 0x3D01, "123", "123@1"},
    {"resetChannelU32AP", "U32", reset(&resetChannelU32AP), true, tClass::U32, 0x3D01, "5", "0@0"},
    {"getChannelUnitsAP", "Units", get<tScalarHost<int32_t>>(&getChannelUnitsAP), true, tClass::I32, 0x3D04, "10348", "10348"},
    {"setChannelUnitsAP", "Units", set<tScalarHost<int32_t>>(&setChannelUnitsAP), true, tClass::I32, 0x3D04, "10065", "10065@1"},
    {"resetChannelUnitsAP", "Units", reset(&resetChannelUnitsAP), true, tClass::I32, 0x3D04, "10065", "0@0"},
    {"getChannelWstringAP", "Wstring", get<tTextHost>(&getChannelWstringAP), true, tClass::Str, 0x3D07, "Hello", "Hello"},
    {"setChannelWstringAP", "Wstring", set<tTextHost>(&setChannelWstringAP), true, tClass::Str, 0x3D07, " a , b ", "a, b@1"},
    {"resetChannelWstringAP", "Wstring", reset(&resetChannelWstringAP), true, tClass::Str, 0x3D07, "x", "@0"},
    {"getChannelWstringScaleAP", "WstringScale", get<tTextHost>(&getChannelWstringScaleAP), true, tClass::Scale, 0x3D09, "myScale", "myScale"},
    {"setChannelWstringScaleAP", "WstringScale", set<tTextHost>(&setChannelWstringScaleAP), true, tClass::Scale, 0x3D09, " myScale ", "myScale@1"},
    {"resetChannelWstringScaleAP", "WstringScale", reset(&resetChannelWstringScaleAP), true, tClass::Scale, 0x3D09, "x", "@0"},
    {"getChannelWstringObservableChanAP", "WstringObservableChan", get<tTextHost>(&getChannelWstringObservableChanAP), true, tClass::ObsChanName, 0x3D0A, "Dev1/ai0", "Dev1/ai0"},
    {"getChannelWstringVtrAP", "WstringVtr", get<tStringArrayHost>(&getChannelWstringVtrAP), true, tClass::StrVec, 0x3D08, "a;b", "a;b"},
    {"getTimingBoolAP", "Bool", get<tScalarHost<uint8_t>>(&getTimingBoolAP), false, tClass::U32, 0x3F01, "7", "1"},
    {"setTimingBoolAP", "Bool", set<tScalarHost<uint8_t>>(&setTimingBoolAP), false, tClass::U32, 0x3F01, "2", "1@1"},
    {"resetTimingBoolAP", "Bool", reset(&resetTimingBoolAP), false, tClass::U32, 0x3F01, "1", "0@0"},
    {"getTimingF64AP", "F64", get<tScalarHost<double>>(&getTimingF64AP), false, tClass::F64, 0x3F02, "2.5", "2.5"},
    {"setTimingF64AP", "F64", set<tScalarHost<double>>(&setTimingF64AP), false, tClass::F64, 0x3F02, "4.25", "4.25@1"},
    {"resetTimingF64AP", "F64", reset(&resetTimingF64AP), false, tClass::F64, 0x3F02, "3", "0@0"},
    {"getTimingF64ObservableAP", "F64Observable", get<tScalarHost<double>>(&getTimingF64ObservableAP), false, tClass::ObsF64, 0x3F03, "2.5", "2.5"},
    {"setTimingF64ObservableAP", "F64Observable", set<tScalarHost<double>>(&setTimingF64ObservableAP), false, tClass::ObsF64, 0x3F03, "4.25", "4.25@1"},
    {"resetTimingF64ObservableAP", "F64Observable", reset(&resetTimingF64ObservableAP), false, tClass::ObsF64, 0x3F03, "3", "0@0"},
    {"getTimingF64U64AP", "F64U64", get<tScalarHost<double>>(&getTimingF64U64AP), false, tClass::U64, 0x3F04, "5000000000", "5000000000"},
    {"setTimingF64U64AP", "F64U64", set<tScalarHost<double>>(&setTimingF64U64AP), false, tClass::U64, 0x3F04, "3000000000", "3000000000@1"},
    {"resetTimingF64U64AP", "F64U64", reset(&resetTimingF64U64AP), false, tClass::U64, 0x3F04, "9", "0@0"},
    {"getTimingF64VtrAP", "F64Vtr", get<tArrayHost<double>>(&getTimingF64VtrAP), false, tClass::F64Vec, 0x3F05, "1.5;2", "1.5;2"},
    {"setTimingF64VtrAP", "F64Vtr", set<tArrayHost<double>>(&setTimingF64VtrAP), false, tClass::F64Vec, 0x3F05, "1;2;3", "1;2;3@1"},
    {"resetTimingF64VtrAP", "F64Vtr", reset(&resetTimingF64VtrAP), false, tClass::F64Vec, 0x3F05, "4", "@0"},
    {"getTimingI32EnumAP", "I32Enum", get<tScalarHost<int32_t>>(&getTimingI32EnumAP), false, tClass::I32, 0x3F06, "10178", "10178"},
    {"setTimingI32EnumAP", "I32Enum", set<tScalarHost<int32_t>>(&setTimingI32EnumAP), false, tClass::I32, 0x3F06, "10123", "10123@1"},
    {"resetTimingI32EnumAP", "I32Enum", reset(&resetTimingI32EnumAP), false, tClass::I32, 0x3F06, "10123", "0@0"},
    {"getTimingI32EnumObservableAP", "I32EnumObservable", get<tScalarHost<int32_t>>(&getTimingI32EnumObservableAP), false, tClass::ObsI32, 0x3F07, "10178", "10178"},
    {"setTimingI32EnumObservableAP", "I32EnumObservable", set<tScalarHost<int32_t>>(&setTimingI32EnumObservableAP), false, tClass::ObsI32, 0x3F07, "10123", "10123@1"},
    {"resetTimingI32EnumObservableAP", "I32EnumObservable", reset(&resetTimingI32EnumObservableAP), false, tClass::ObsI32, 0x3F07, "10123", "0@0"},
    {"getTimingI32EnumVtrAP", "I32EnumVtr", get<tArrayHost<int32_t>>(&getTimingI32EnumVtrAP), false, tClass::I32Vec, 0x3F08, "3;1;2", "3;1;2"},
    {"setTimingI32EnumVtrAP", "I32EnumVtr", set<tArrayHost<int32_t>>(&setTimingI32EnumVtrAP), false, tClass::I32Vec, 0x3F08, "5;6", "5;6@1"},
    {"resetTimingI32EnumVtrAP", "I32EnumVtr", reset(&resetTimingI32EnumVtrAP), false, tClass::I32Vec, 0x3F08, "1", "@0"},
    {"getTimingU32AP", "U32", get<tScalarHost<uint32_t>>(&getTimingU32AP), false, tClass::U32, 0x3F01, "4000000000", "4000000000"},
    {"setTimingU32AP", "U32", set<tScalarHost<uint32_t>>(&setTimingU32AP), false, tClass::U32, 0x3F01, "123", "123@1"},
    {"resetTimingU32AP", "U32", reset(&resetTimingU32AP), false, tClass::U32, 0x3F01, "5", "0@0"},
    {"getTimingU32U64AP", "U32U64", get<tScalarHost<uint32_t>>(&getTimingU32U64AP), false, tClass::U64, 0x3F04, "4294967301", "5"},
    {"setTimingU32U64AP", "U32U64", set<tScalarHost<uint32_t>>(&setTimingU32U64AP), false, tClass::U64, 0x3F04, "4000000000", "4000000000@1"},
    {"resetTimingU32U64AP", "U32U64", reset(&resetTimingU32U64AP), false, tClass::U64, 0x3F04, "5", "0@0"},
    {"getTimingWstringAP", "Wstring", get<tTextHost>(&getTimingWstringAP), false, tClass::Str, 0x3F09, "Hello", "Hello"},
    {"setTimingWstringAP", "Wstring", set<tTextHost>(&setTimingWstringAP), false, tClass::Str, 0x3F09, " a , b ", "a, b@1"},
    {"resetTimingWstringAP", "Wstring", reset(&resetTimingWstringAP), false, tClass::Str, 0x3F09, "x", "@0"},
    {"getTimingTerminalAP", "Terminal", get<tTextHost>(&getTimingTerminalAP), false, tClass::Str, 0x2223, "/Dev1/PFI3", "/Dev1/PFI3"},
    {"setTimingTerminalAP", "Terminal", set<tTextHost>(&setTimingTerminalAP), false, tClass::Str, 0x2223, "  /Dev1/PFI5 ", "/Dev1/PFI5@1"},
    {"resetTimingTerminalAP", "Terminal", reset(&resetTimingTerminalAP), false, tClass::Str, 0x2223, "x", "@0"},
    {"getTimingWstringObservableAP", "WstringObservable", get<tTextHost>(&getTimingWstringObservableAP), false, tClass::ObsStr, 0x3F0A, "Hello", "Hello"},
    {"setTimingWstringObservableAP", "WstringObservable", set<tTextHost>(&setTimingWstringObservableAP), false, tClass::ObsStr, 0x3F0A, " a , b ", "a, b@1"},
    {"resetTimingWstringObservableAP", "WstringObservable", reset(&resetTimingWstringObservableAP), false, tClass::ObsStr, 0x3F0A, "x", "@0"},
    {"getTimingTerminalObservableAP", "TerminalObservable", get<tTextHost>(&getTimingTerminalObservableAP), false, tClass::ObsStr, 0x2224, "/Dev1/PFI3", "/Dev1/PFI3"},
    {"setTimingTerminalObservableAP", "TerminalObservable", set<tTextHost>(&setTimingTerminalObservableAP), false, tClass::ObsStr, 0x2224, "  /Dev1/PFI5 ", "/Dev1/PFI5@1"},
    {"resetTimingTerminalObservableAP", "TerminalObservable", reset(&resetTimingTerminalObservableAP), false, tClass::ObsStr, 0x2224, "x", "@0"},
    {"getTimingWstringObservableChanAP", "WstringObservableChan", get<tTextHost>(&getTimingWstringObservableChanAP), false, tClass::ObsChanName, 0x3F0B, "Dev1/ai0", "Dev1/ai0"},
    {"setTimingWstringObservableChanAP", "WstringObservableChan", set<tTextHost>(&setTimingWstringObservableChanAP), false, tClass::ObsChanName, 0x3F0B, " Dev1/ai1 ", "Dev1/ai1@1"},
    {"resetTimingWstringObservableChanAP", "WstringObservableChan", reset(&resetTimingWstringObservableChanAP), false, tClass::ObsChanName, 0x3F0B, "x", "@0"},
    {"getTimingTerminalVtrAP", "TerminalVtr", get<tTextHost>(&getTimingTerminalVtrAP), false, tClass::StrVec, 0x2225, "/Dev1/PFI1;/Dev1/PFI2", "/Dev1/PFI1, /Dev1/PFI2"},
    {"setTimingTerminalVtrAP", "TerminalVtr", set<tTextHost>(&setTimingTerminalVtrAP), false, tClass::StrVec, 0x2225, "/Dev1/PFI0:2", "/Dev1/PFI0;/Dev1/PFI1;/Dev1/PFI2@1"},
    {"resetTimingTerminalVtrAP", "TerminalVtr", reset(&resetTimingTerminalVtrAP), false, tClass::StrVec, 0x2225, "x", "@0"},
    {"getTimingPhysChanVtrAP", "PhysChanVtr", get<tTextHost>(&getTimingPhysChanVtrAP), false, tClass::StrVec, 0x3F0C, "Dev1/ai0;Dev1/ai1", "Dev1/ai0, Dev1/ai1"},
    {"setTimingPhysChanVtrAP", "PhysChanVtr", set<tTextHost>(&setTimingPhysChanVtrAP), false, tClass::StrVec, 0x3F0C, "Dev1/ai0:1", "Dev1/ai0;Dev1/ai1@1"},
    {"resetTimingPhysChanVtrAP", "PhysChanVtr", reset(&resetTimingPhysChanVtrAP), false, tClass::StrVec, 0x3F0C, "x", "@0"},
  };
  return rows;
}

}  // namespace accessorTest

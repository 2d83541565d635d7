// A call of one row of the accessors by name (namedAccessorRows.h) as its
// operation and form say, for the table tests of every kind of object.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <qzoxkai_nr_mbcs.h>

#include "accessorTestSupport.h"
#include <namedAccessorRows.h>
#include "oxkrtTestSupport.h"

namespace namedAccessorTest {

using namedAccessorRows::tRow;

template <class T>
using tExport = int32_t (*)(void*, LStrHandle*, uint32_t, T*, LStrHandle*);

inline std::string form(const tRow& row) { return row.form; }
inline bool isGet(const tRow& row) { return std::string(row.op) == "get"; }
inline bool isScalar(const tRow& row) {
  const std::string f = form(row);
  return f == "u32" || f == "f64" || f == "enum" || f == "bool";
}
inline bool isText(const tRow& row) {
  const std::string f = form(row);
  return f == "string" || f == "text" || f == "joinedList";
}

// A host string array of the texts.
inline LStrArrayHandle stringArray(const std::vector<std::string>& texts) {
  UHandle h = DSNewHClr(8 + texts.size() * 8);
  *reinterpret_cast<int32_t*>(*h) = int32_t(texts.size());
  for (size_t i = 0; i < texts.size(); ++i) reinterpret_cast<LStrHandle*>(*h + 8)[i] = oxkrtTest::hostString(texts[i]);
  return reinterpret_cast<LStrArrayHandle>(h);
}

// What one call gave: its code and the value as text ("<null>" for a value
// the caller's variable no longer holds).
struct tOutcome {
  int32_t code;
  std::string value;
};

// Calls the row's export on `objectName` with `id`. A getter's value starts
// as the caller's own (a scalar 77, a text "keep", an array of one element
// 5) unless `nullValue`; a setter's is `given` (lists ';'-separated).
inline tOutcome callRow(const tRow& row, LStrHandle* objectName, uint32_t id, bool nullValue, const std::string& given,
                        void* session, LStrHandle* errorText) {
  using accessorTest::hostArray;
  using accessorTest::hostArrayText;
  const std::string f = form(row);
  auto pass = [&]<class T>(T& value) {
    return reinterpret_cast<tExport<T>>(row.function)(session, objectName, id, nullValue ? nullptr : &value, errorText);
  };
  auto scalar = [&]<class T>(T start) {
    T v = start;
    const int32_t code = pass(v);
    return tOutcome{code, accessorTest::valueText(v)};
  };
  auto numeric = [&]<class E>(std::vector<E> start) {
    UHandle array = hostArray(start);
    const int32_t code = pass(array);
    tOutcome out{code, isGet(row) ? hostArrayText<E>(array) : given};
    accessorTest::disposeHandle(array);
    return out;
  };
  if (!isGet(row)) {
    if (f == "u32") return scalar.operator()<uint32_t>(uint32_t(std::stoul(given)));
    if (f == "enum") return scalar.operator()<int32_t>(int32_t(std::stol(given)));
    if (f == "f64") return scalar.operator()<double>(std::stod(given));
    if (f == "bool") return scalar.operator()<uint8_t>(uint8_t(std::stoul(given)));
    if (f == "f64Array") return numeric(accessorTest::valueFrom<std::vector<double>>(given));
    LStrHandle text = oxkrtTest::hostString(given);
    const int32_t code = pass(text);
    oxkrtTest::dispose(text);
    return {code, given};
  }
  if (f == "u32") return scalar.operator()<uint32_t>(77);
  if (f == "f64") return scalar.operator()<double>(77);
  if (f == "enum") return scalar.operator()<int32_t>(77);
  if (f == "bool") return scalar.operator()<uint8_t>(77);
  if (isText(row)) {
    LStrHandle text = oxkrtTest::hostString("keep");
    const int32_t code = pass(text);
    tOutcome out{code, text ? oxkrtTest::text(text) : "<null>"};
    if (text) oxkrtTest::dispose(text);
    return out;
  }
  if (f == "stringArray") {
    LStrArrayHandle array = stringArray({"keep"});
    const int32_t code = pass(array);
    tOutcome out{code, accessorTest::stringArrayText(array)};
    accessorTest::disposeStringArray(array);
    return out;
  }
  if (f == "f64Array") return numeric(std::vector<double>{5});
  if (f == "u8Array") return numeric(std::vector<uint8_t>{5});
  if (f == "enumArray") return numeric(std::vector<int32_t>{5});
  return numeric(std::vector<uint32_t>{5});
}

}  // namespace namedAccessorTest

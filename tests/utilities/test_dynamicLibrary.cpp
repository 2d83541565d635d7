/*
 * Loads a small probe module by path, calls a function found in it, and checks how refusals and
 * failures are reported. A failure sets the record's code and attaches a JSON text whose nested
 * objects hold the library's details and the system's error. A record that holds an error stops
 * later calls, so the failing cases each get a Record of their own, whose destructor releases it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "programDirectory.h"
#include "qzpalu_testing.h"
#include "utilities/dynamicLibrary.h"
#include "utilities/json.h"

using namespace nQZOXKAI100;
namespace fs = std::filesystem;

namespace {

using testSupport::programDirectory;

// Copies element by element, because u8string() gives char or char8_t elements depending on the
// language standard.
std::string utf8(const fs::path& path) {
  auto text = path.u8string();
  return std::string(text.begin(), text.end());
}

const fs::path kProbe = programDirectory() / QZ_PROBE_MODULE;

struct Record {
  tJsonStatusRecord r = makeJsonStatusRecord();
  ~Record() { releaseJsonStatusRecord(r); }
  // A string member of the text, or of one of its objects ("outer.inner").
  std::string member(const std::string& name) const {
    const char* at = r.json;
    size_t dot = name.find('.');
    // Splits at the first dot: "internal_error.code" first finds the object internal_error, then
    // looks for code inside it.
    if (dot != std::string::npos) at = findJsonMember(at, name.substr(0, dot).c_str());
    at = at ? findJsonMember(at, name.substr(dot == std::string::npos ? 0 : dot + 1).c_str()) : nullptr;
    JsonToken t;
    if (!at || !parseJsonValue(at, &t)) return "(missing)";
    // Numbers and other non-string values come back as their raw text, which is why the tests
    // compare codes with std::to_string.
    if (t.kind != kJsonTokenString) return std::string(at, t.length);
    // Unescaping never lengthens the text, so its escaped length is room enough; the zero fill
    // ends it and c_str() cuts the rest off.
    std::string out(t.length + 1, 0);
    unescapeJsonString(t.start, t.length, out.data());
    return out.c_str();
  }
  // The object's member names in order.
  std::string names() const {
    std::string out;
    // Looks the members up in this fixed order and adds the byte offset of each one found,
    // followed by a space. The offsets rise only if the text has its members in the same order.
    for (const char* name : {"error_constant", "file", "line", "component", "qzdynlib_debug", "internal_error"}) {
      const char* at = findJsonMember(r.json, name);
      if (at) out += std::to_string(at - r.json) + " ";
    }
    return out;
  }
};

// Expects numbers that each end in a space, such as "20 61 ", and wants them strictly rising. The
// count of 6 also makes a missing member fail, since names() skips those.
bool increasing(const std::string& offsets) {
  long last = -1;
  size_t count = 0;
  for (size_t i = 0; i < offsets.size(); ++count) {
    size_t next = offsets.find(' ', i);
    long value = std::stol(offsets.substr(i, next - i));
    if (value <= last) return false;
    last = value;
    i = next + 1;
  }
  return count == 6;
}

TEST(DynamicLibrary, LoadsByUtf8PathAndFindsSymbols) {
  // A directory whose name needs a surrogate pair in UTF-16 (U+1F600).
  const fs::path dir = fs::temp_directory_path() / fs::u8path("qzdynlib \xF0\x9F\x98\x80");
  fs::create_directories(dir);
  const fs::path copy = dir / kProbe.filename();
  // Overwriting lets the test run again while a copy from an earlier run is still in the temporary
  // directory.
  fs::copy_file(kProbe, copy, fs::copy_options::overwrite_existing);

  Record record;
  HMODULE module = qzdynlib_load(utf8(copy).c_str(), &record.r);
  ASSERT_TRUE(module) << record.r.json;
  EXPECT_EQ(record.r.code, 0);
  auto probe = reinterpret_cast<int (*)()>(qzdynlib_getSymbol(module, "qzdynlibProbe", &record.r));
  ASSERT_TRUE(probe);
  EXPECT_EQ(probe(), 42);

  // The record can be used again here because the successful calls left its code at 0.
  EXPECT_FALSE(qzdynlib_getSymbol(module, "noSuchSymbol", &record.r));
  EXPECT_EQ(record.r.code, kErrorInvalidParameter);
  EXPECT_EQ(record.member("qzdynlib_debug.debug"), "failed to get symbol");
  EXPECT_EQ(record.member("qzdynlib_debug.qzdynlib_symbol"), "noSuchSymbol");
  EXPECT_EQ(record.member("internal_error.code"), std::to_string(ERROR_PROC_NOT_FOUND));
}

TEST(DynamicLibrary, MissingLibraryGivesTheDetails) {
  Record record;
  record.r.code = 17;  // a warning gives way to the error
  const std::string path = utf8(programDirectory() / "no such module.dll");
  EXPECT_FALSE(qzdynlib_load(path.c_str(), &record.r));
  EXPECT_EQ(record.r.code, kErrorInvalidParameter);
  EXPECT_EQ(record.member("error_constant"), "qzapalerr_invalidParameter");
  EXPECT_EQ(record.member("file"), "dynload");
  EXPECT_EQ(record.member("component"), kComponent);
  EXPECT_EQ(record.member("qzdynlib_debug.debug"), "failed to qzdynlib_load library");
  EXPECT_EQ(record.member("qzdynlib_debug.path"), path);
  EXPECT_EQ(record.member("internal_error.api"), "win32");
  EXPECT_EQ(record.member("internal_error.code"), std::to_string(ERROR_MOD_NOT_FOUND));
  EXPECT_TRUE(increasing(record.names())) << record.r.json;
  const std::string message = record.member("internal_error.string");
  // The system's message may be absent. If present, it ends in CR LF, and the search in the raw
  // JSON sees these as escapes followed by the closing quote and brace, so the message is its
  // object's last member.
  if (message != "(missing)") {
    EXPECT_NE(std::string(record.r.json).find("\\r\\n\"}"), std::string::npos);
  }
}

TEST(DynamicLibrary, RefusesWhatItMustNotLoad) {
  struct Case {
    const char* what;
    std::string path;
    DWORD error;
  };
  const Case cases[] = {
      // A bare name would be found through the search order (here: beside the program).
      {"bare name", utf8(kProbe.filename()), ERROR_INVALID_PARAMETER},
      {"relative", utf8(fs::path(".") / kProbe.filename()), ERROR_INVALID_PARAMETER},
      {"invalid UTF-8", utf8(programDirectory()) + "/\xC3(.dll", ERROR_NO_UNICODE_TRANSLATION},
  };
  for (const auto& c : cases) {
    Record record;
    EXPECT_FALSE(qzdynlib_load(c.path.c_str(), &record.r)) << c.what;
    EXPECT_EQ(record.r.code, kErrorInvalidParameter) << c.what;
    EXPECT_EQ(record.member("internal_error.code"), std::to_string(c.error)) << c.what;
  }
  Record record;
  EXPECT_FALSE(qzdynlib_load(nullptr, &record.r));
  EXPECT_EQ(record.r.code, kErrorInvalidParameter);
  Record symbol;
  EXPECT_FALSE(qzdynlib_getSymbol(nullptr, "qzdynlibProbe", &symbol.r));  // never the main program's
  EXPECT_EQ(symbol.r.code, kErrorInvalidParameter);
  // The path is good, so it is the null record alone that makes the load return null.
  EXPECT_FALSE(qzdynlib_load(utf8(kProbe).c_str(), nullptr));
}

TEST(DynamicLibrary, RecordHoldingAnErrorIsLeftAlone) {
  Record record;
  record.r.code = -1;
  EXPECT_FALSE(qzdynlib_load(utf8(kProbe).c_str(), &record.r));
  EXPECT_EQ(record.r.code, -1);
  // No details are attached either: the JSON pointer keeps its initial null.
  EXPECT_EQ(record.r.json, nullptr);
}

TEST(DynamicLibrary, WidePathNotObtained) {
  Record record;
  qzpalTesting::failAllocation(1);
  EXPECT_FALSE(qzdynlib_load(utf8(kProbe).c_str(), &record.r));
  // Disarmed before the checks, so that the armed failure cannot reach beyond the load under test.
  qzpalTesting::failAllocation(0);
  EXPECT_EQ(record.r.code, kErrorMemoryFull);
  EXPECT_EQ(record.member("error_constant"), "qzapalerr_memoryFull");
  EXPECT_EQ(record.member("file"), "Allocator");
}

}  // namespace

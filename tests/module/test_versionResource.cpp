// The DLL's version resource, read back as Windows programs read it: its
// numbers and texts are the version the version exports report.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include <qzoxkai_nr_mbcs.h>
#include <qzpal/tSSVersion.h>

namespace {

// Reads the version resource from the file of the DLL already loaded in this process and compares
// it with the version its export returns. SetUp copies the resource into `block` before the test
// body runs, and a failed ASSERT there skips the body. Later queries return pointers into `block`,
// so it must not be resized while they are in use.
class VersionResource : public ::testing::Test {
 protected:
  void SetUp() override {
    // Takes no reference on the module, so there is nothing to free afterwards.
    HMODULE module = GetModuleHandleA("qzoxkai_nr_mbcs.dll");
    ASSERT_NE(module, nullptr);
    char path[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(module, path, sizeof path), 0u);
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(path, &ignored);
    ASSERT_GT(size, 0u) << "no version resource in " << path;
    block.resize(size);
    ASSERT_TRUE(GetFileVersionInfoA(path, 0, size, block.data()));
  }
  // A missing entry yields "(none)", so the comparison fails with a readable value instead of
  // dereferencing null.
  std::string text(const char* name) {
    void* value = nullptr;
    UINT length = 0;
    const std::string key = std::string("\\StringFileInfo\\040904B0\\") + name;
    if (!VerQueryValueA(block.data(), key.c_str(), &value, &length) || !value) return "(none)";
    return static_cast<const char*>(value);
  }
  std::vector<char> block;
};

TEST_F(VersionResource, CarriesTheVersionTheExportsReport) {
  int32_t status = 0;
  const uint32_t packed = nQZOXKAI100::getCurrentVersion(status);
  // An upper half of 0x1901 gives 25, 0 and 1; bits 12 to 15 go into none of the four numbers.
  const unsigned major = packed >> 24, minor = (packed >> 20) & 0xF, update = (packed >> 16) & 0xF,
                 build = packed & 0xFFF;

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
  ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  // For 25.0 this is 0x00190000.
  EXPECT_EQ(fixed->dwFileVersionMS, (major << 16) | minor);
  EXPECT_EQ(fixed->dwFileVersionLS, (update << 16) | build);
  EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
  EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));

  // The texts are the platform's text form of the packed version ("25.0.1f5").
  char expected[32];
  nQZPAL100::tSSVersion(packed).toString(expected, sizeof expected);
  EXPECT_EQ(text("FileVersion"), expected);
  EXPECT_EQ(text("ProductVersion"), expected);
  EXPECT_EQ(text("ProductName"), "qzoxkai_nr_mbcs");
  EXPECT_EQ(text("OriginalFilename"), "qzoxkai_nr_mbcs.dll");
}

}  // namespace

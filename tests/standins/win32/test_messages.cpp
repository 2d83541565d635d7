// Messages of the Linux platform layer: system texts, the debugger log,
// message boxes and ExitProcess.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>
#include <qzwin32.h>
#include <qzwin32_testing.h>

namespace {

// Checks message formatting, the debugger log and process end by their visible results: returned
// lengths, texts, last-error codes, and an exit code with a file left behind. Where a failure is
// expected, the last error is first set to 0, so that the code read afterwards comes from the call
// under test. These flags make FormatMessageA allocate the text itself, which systemText then
// copies and frees.
constexpr DWORD kSystemFlags =
    FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;

std::string systemText(DWORD code, DWORD flags = kSystemFlags) {
  char* text = nullptr;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the buffer argument is the address of a pointer to fill
  // in, hence the cast.
  DWORD n = FormatMessageA(flags, nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                           reinterpret_cast<LPSTR>(&text), 0, nullptr);
  std::string result = n ? std::string(text, n) : std::string("<none>");
  // On failure `text` is still null, which LocalFree accepts and answers with null, so both
  // outcomes pass here.
  EXPECT_EQ(LocalFree(text), nullptr);
  return result;
}

TEST(FormatMessage, GivesTheSystemTextsWithALineBreak) {
  struct {
    DWORD code;
    const char* text;
  } cases[] = {
      {2, "The system cannot find the file specified.\r\n"},
      {8, "Not enough memory resources are available to process this command.\r\n"},
      {87, "The parameter is incorrect.\r\n"},
      {122, "The data area passed to a system call is too small.\r\n"},
      {126, "The specified module could not be found.\r\n"},
      {127, "The specified procedure could not be found.\r\n"},
      {1114, "A dynamic link library (DLL) initialization routine failed.\r\n"},
      {193, "%1 is not a valid Win32 application.\r\n"},  // inserts ignored
  };
  for (const auto& c : cases) EXPECT_EQ(systemText(c.code), c.text) << c.code;
  // The width mask drops the closing line break.
  EXPECT_EQ(systemText(126, kSystemFlags | FORMAT_MESSAGE_MAX_WIDTH_MASK),
            "The specified module could not be found.");
}

TEST(FormatMessage, ReportsUnknownCodesAndShortBuffers) {
  SetLastError(0);
  EXPECT_EQ(systemText(0xDEAD), "<none>");
  EXPECT_EQ(GetLastError(), ERROR_MR_MID_NOT_FOUND);

  char buffer[64];
  const DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  // 27 characters plus CR and LF give 29; the terminator is not counted, so the call needs room
  // for 30.
  EXPECT_EQ(FormatMessageA(flags, nullptr, 87, 0, buffer, sizeof buffer, nullptr), 29u);
  EXPECT_STREQ(buffer, "The parameter is incorrect.\r\n");
  SetLastError(0);
  EXPECT_EQ(FormatMessageA(flags, nullptr, 87, 0, buffer, 29, nullptr), 0u);  // no room for the end
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  SetLastError(0);
  EXPECT_EQ(FormatMessageA(flags, nullptr, 87, 0, nullptr, 0, nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(FormatMessage, FillsInsertsOfAString) {
  // Each insert takes one pointer-sized element: %1 reads the string, %2!d! gives 42, and %3!04X!
  // pads 255 to 00FF. %% yields one percent sign, and %0 ends the message, dropping "ignored".
  const uintptr_t arguments[] = {reinterpret_cast<uintptr_t>("Dev1"), 42, 255};
  char buffer[128];
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY,
                           "%1 has %2!d! channels (%3!04X!) 100%% %0ignored", 0, 0, buffer,
                           sizeof buffer, const_cast<uintptr_t*>(arguments));
  EXPECT_EQ(std::string(buffer, n), "Dev1 has 42 channels (00FF) 100% ");

  // Ignoring inserts leaves %1 and %2!d! as they stand, but %n still becomes a line break.
  n = FormatMessageA(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_IGNORE_INSERTS, "%1 and%n%2!d!", 0, 0,
                     buffer, sizeof buffer, nullptr);
  EXPECT_EQ(std::string(buffer, n), "%1 and\r\n%2!d!");
  SetLastError(0);
  EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_STRING, "%1", 0, 0, buffer, sizeof buffer, nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(DebugStrings, AreRecordedInOrder) {
  // The log outlives a single test, so entries from earlier ones must go first.
  qzwTesting::clearDebugStrings();
  OutputDebugStringA("first");
  OutputDebugStringA(nullptr);
  OutputDebugStringA("second");
  EXPECT_EQ(qzwTesting::debugStrings(), (std::vector<std::string>{"first", "second"}));
}

TEST(ProcessEnd, MessageBoxWritesToStandardErrorAndExitProcessEndsAtOnce) {
  std::string file = ::testing::TempDir() + "qzw_exit_flush.txt";
  // The statement runs in a child process, so ExitProcess does not end the test program, and the
  // file is read back by the parent.
  EXPECT_EXIT(
      {
        FILE* f = std::fopen(file.c_str(), "w");
        std::fputs("buffered", f);  // still in stdio's buffer
        if (MessageBoxA(nullptr, "the text", "The caption", MB_OK | MB_ICONERROR) != IDOK) std::abort();
        ExitProcess(3);
      },
      ::testing::ExitedWithCode(3), "The caption: the text");
  FILE* f = std::fopen(file.c_str(), "r");
  ASSERT_NE(f, nullptr);
  char text[16] = {};
  // All 8 bytes of "buffered" arrive only if ExitProcess flushed stdio, as the child never closes
  // the file.
  EXPECT_EQ(std::fread(text, 1, sizeof text - 1, f), 8u);
  std::fclose(f);
  std::remove(file.c_str());
  EXPECT_STREQ(text, "buffered");
}

}  // namespace

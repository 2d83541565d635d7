// System message texts, the debugger log, message boxes and the end of the process.
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "qzwin32.h"
#include "qzwin32_testing.h"

namespace {

struct tSystemMessage {
  DWORD code;
  const char* text;
};

// The system's texts (US English) for the codes this tree meets.
constexpr tSystemMessage kSystemMessages[] = {
    {0, "The operation completed successfully."},
    {1, "Incorrect function."},
    {2, "The system cannot find the file specified."},
    {3, "The system cannot find the path specified."},
    {5, "Access is denied."},
    {6, "The handle is invalid."},
    {8, "Not enough memory resources are available to process this command."},
    {14, "Not enough memory resources are available to complete this operation."},
    {87, "The parameter is incorrect."},
    {122, "The data area passed to a system call is too small."},
    {126, "The specified module could not be found."},
    {127, "The specified procedure could not be found."},
    {193, "%1 is not a valid Win32 application."},
    {259, "No more data is available."},
    {317, "The system cannot find message text for message number 0x%1 in the message file for %2."},
    {1004, "Invalid flags."},
    {1113, "No mapping for the Unicode character exists in the target multi-byte code page."},
    {1114, "A dynamic link library (DLL) initialization routine failed."},
    {1460, "This operation returned because the timeout period expired."},
    {15100, "The resource loader failed to find MUI file."},
};

const char* systemMessage(DWORD code) {
  for (const tSystemMessage& m : kSystemMessages)
    if (m.code == code) return m.text;
  return nullptr;
}

// The languages the texts above serve: neutral and English, any sublanguage.
bool languageServed(DWORD languageId) {
  DWORD primary = languageId & 0x3FFu;
  return languageId <= 0xFFFFu && (primary == LANG_NEUTRAL || primary == LANG_ENGLISH);
}

// The arguments of the inserts: an array of pointer-sized values, or a
// va_list read in order of the insert numbers.
class tInsertArguments {
 public:
  tInsertArguments(void* arguments, bool isArray) : mArguments(arguments), mIsArray(isArray) {}

  bool get(int number, uintptr_t* value) {
    if (!mArguments || number < 1) return false;
    if (mIsArray) {
      *value = static_cast<const uintptr_t*>(mArguments)[number - 1];
      return true;
    }
    va_list& list = *static_cast<va_list*>(mArguments);
    while (int(mRead.size()) < number) mRead.push_back(va_arg(list, uintptr_t));
    *value = mRead[size_t(number - 1)];
    return true;
  }

 private:
  void* mArguments;
  bool mIsArray;
  std::vector<uintptr_t> mRead;
};

template <typename T>
bool appendFormatted(std::string* out, const std::string& format, T value) {
  int n = std::snprintf(nullptr, 0, format.c_str(), value);
  if (n < 0) return false;
  size_t at = out->size();
  out->resize(at + size_t(n) + 1);
  std::snprintf(out->data() + at, size_t(n) + 1, format.c_str(), value);
  out->resize(at + size_t(n));
  return true;
}

// One insert "%n!format!" with its printf-style format (default "s"); the
// Windows size prefix "I64" reads as "ll".
bool formatInsert(const std::string& insertFormat, uintptr_t value, std::string* out) {
  std::string format = "%";
  for (size_t i = 0; i < insertFormat.size(); ++i) {
    if (insertFormat.compare(i, 3, "I64") == 0) {
      format += "ll";
      i += 2;
    } else if (insertFormat[i] == '*' || insertFormat[i] == '%' || insertFormat[i] == 'n') {
      return false;  // widths from the arguments and nested conversions are refused
    } else {
      format += insertFormat[i];
    }
  }
  // Sizes: "ll", "z", "j", "t" read 64 bits; "l" (a Windows long) and "h"
  // read the default 32.
  bool wide = format.find("ll") != std::string::npos || format.find_first_of("zjt") != std::string::npos;
  std::string plain;
  for (char c : format)
    if (!std::strchr("lhzjt", c)) plain += c;
  std::string integer = wide ? plain.substr(0, plain.size() - 1) + "ll" + plain.back() : plain;
  switch (plain.back()) {
    case 's':
      return appendFormatted(out, plain, value ? reinterpret_cast<const char*>(value) : "(null)");
    case 'c':
      return appendFormatted(out, plain, static_cast<int>(value));
    case 'd':
    case 'i':
      return wide ? appendFormatted(out, integer, static_cast<long long>(value))
                  : appendFormatted(out, integer, static_cast<int>(value));
    case 'u':
    case 'x':
    case 'X':
    case 'o':
      return wide ? appendFormatted(out, integer, static_cast<unsigned long long>(value))
                  : appendFormatted(out, integer, static_cast<unsigned>(value));
    case 'p':
      return appendFormatted(out, plain, reinterpret_cast<void*>(value));
    default:
      return false;
  }
}

// Expands a message: inserts "%1".."%99" (kept as written when inserts are
// ignored), "%n" (a line break), "%0" (the end, with no line break), and
// "%%", "%.", "%!", "% " (the character itself). False for an insert that
// cannot be filled.
bool expandMessage(const char* pattern, bool ignoreInserts, tInsertArguments& arguments,
                   std::string* out, bool* ended) {
  *ended = false;
  for (const char* p = pattern; *p; ++p) {
    if (*p != '%') {
      out->push_back(*p);
      continue;
    }
    const char* start = p;
    char c = *++p;
    if (c == '\0') break;
    if (c == '0') {
      *ended = true;
      return true;
    }
    if (c == 'n') {
      *out += "\r\n";
      continue;
    }
    if (c < '1' || c > '9') {
      out->push_back(c);
      continue;
    }
    int number = c - '0';
    if (p[1] >= '0' && p[1] <= '9') number = number * 10 + (*++p - '0');
    std::string insertFormat = "s";
    if (p[1] == '!') {
      const char* close = std::strchr(p + 2, '!');
      if (!close) return false;
      insertFormat.assign(p + 2, close);
      p = close;
    }
    if (ignoreInserts) {
      out->append(start, p + 1);
      continue;
    }
    uintptr_t value = 0;
    if (!arguments.get(number, &value) || !formatInsert(insertFormat, value, out)) return false;
  }
  return true;
}

struct tDebugLog {
  std::mutex lock;
  std::deque<std::string> texts;
};

tDebugLog& debugLog() {
  static tDebugLog* log = new tDebugLog;  // never destroyed: detaches write to it at exit
  return *log;
}

constexpr size_t kDebugLogLimit = 4096;

}  // namespace

DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPSTR buffer,
                     DWORD size, void* arguments) {
  const char* pattern = nullptr;
  bool fromSystem = false;
  if (flags & FORMAT_MESSAGE_FROM_STRING) {
    pattern = static_cast<const char*>(source);
  } else if (flags & FORMAT_MESSAGE_FROM_SYSTEM) {
    if (!languageServed(languageId)) {
      SetLastError(ERROR_RESOURCE_LANG_NOT_FOUND);
      return 0;
    }
    pattern = systemMessage(messageId);
    fromSystem = true;
    if (!pattern) {
      SetLastError(ERROR_MR_MID_NOT_FOUND);
      return 0;
    }
  } else if (flags & FORMAT_MESSAGE_FROM_HMODULE) {
    // Modules here carry no message tables.
    SetLastError(ERROR_MR_MID_NOT_FOUND);
    return 0;
  }
  if (!pattern || !buffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }

  std::string text;
  bool ended = false;
  tInsertArguments inserts(arguments, (flags & FORMAT_MESSAGE_ARGUMENT_ARRAY) != 0);
  if (!expandMessage(pattern, (flags & FORMAT_MESSAGE_IGNORE_INSERTS) != 0, inserts, &text, &ended)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // A system text ends with a line break, unless the width field asks for
  // none (0xFF: regular line breaks are ignored).
  if (fromSystem && !ended && (flags & FORMAT_MESSAGE_MAX_WIDTH_MASK) != FORMAT_MESSAGE_MAX_WIDTH_MASK)
    text += "\r\n";

  if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
    size_t bytes = std::max<size_t>(text.size() + 1, size);
    char* block = static_cast<char*>(std::malloc(bytes));
    if (!block) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return 0;
    }
    std::memcpy(block, text.c_str(), text.size() + 1);
    *reinterpret_cast<char**>(buffer) = block;
    return DWORD(text.size());
  }
  if (text.size() + 1 > size) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return DWORD(text.size());
}

// Blocks of FormatMessageA's FORMAT_MESSAGE_ALLOCATE_BUFFER come from malloc.
HLOCAL LocalFree(HLOCAL block) {
  std::free(block);
  return nullptr;
}

void OutputDebugStringA(LPCSTR text) {
  if (!text) return;
  tDebugLog& log = debugLog();
  std::lock_guard<std::mutex> guard(log.lock);
  log.texts.emplace_back(text);
  if (log.texts.size() > kDebugLogLimit) log.texts.pop_front();
}

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  std::fprintf(stderr, "%s: %s\n", caption ? caption : "Error", text ? text : "");
  std::fflush(stderr);
  return IDOK;
}

// Ends the process at once with `code`, after writing out what stdio holds;
// no static destructor or module detach runs.
void ExitProcess(UINT code) {
  std::fflush(nullptr);
  _exit(int(code));
}

namespace qzwTesting {

std::vector<std::string> debugStrings() {
  tDebugLog& log = debugLog();
  std::lock_guard<std::mutex> guard(log.lock);
  return {log.texts.begin(), log.texts.end()};
}

void clearDebugStrings() {
  tDebugLog& log = debugLog();
  std::lock_guard<std::mutex> guard(log.lock);
  log.texts.clear();
}

}  // namespace qzwTesting

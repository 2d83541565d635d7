// This test program run again as another process.
#pragma once

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

extern char** environ;
#endif

#include "programDirectory.h"

namespace testSupport {

// Registers `ChildTest` (a test of fixture `Fixture` with the child's body)
// as `suite`.`name` only in a process that `variable` marks, the one its
// parent test starts through startThisProgram or runThisProgram: the child
// half of a test of two processes is never listed, or skipped, as a test of
// its own.
template <class Fixture, class ChildTest>
bool registerChildTest(const char* variable, const char* suite, const char* name) {
  if (!std::getenv(variable)) return false;
  ::testing::RegisterTest(suite, name, nullptr, nullptr, __FILE__, __LINE__,
                          []() -> Fixture* { return new ChildTest; });
  return true;
}

#if defined(_WIN32)
using tProgramRun = HANDLE;  // null: not started
#else
using tProgramRun = pid_t;  // 0: not started
#endif

// Starts this test program again with only the tests of `filter` and
// `variable` set to `value` in its environment. Its output goes where ours goes.
inline tProgramRun startThisProgram(const std::string& filter, const char* variable, const std::string& value) {
  const std::string filterArgument = "--gtest_filter=" + filter;
#if defined(_WIN32)
  const std::wstring program = programPath().wstring();
  std::wstring commandLine = L"\"" + program + L"\" " + std::wstring(filterArgument.begin(), filterArgument.end());
  const std::string name(variable);
  const std::wstring wideName(name.begin(), name.end()), wideValue(value.begin(), value.end());
  SetEnvironmentVariableW(wideName.c_str(), wideValue.c_str());
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  const BOOL started = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                      nullptr, &startup, &process);
  SetEnvironmentVariableW(wideName.c_str(), nullptr);
  if (!started) return nullptr;
  CloseHandle(process.hThread);
  return process.hProcess;
#else
  const std::string program = programPath().string();
  char* arguments[] = {const_cast<char*>(program.c_str()), const_cast<char*>(filterArgument.c_str()), nullptr};
  setenv(variable, value.c_str(), 1);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, program.c_str(), nullptr, nullptr, arguments, environ);
  unsetenv(variable);
  return spawned == 0 ? child : 0;
#endif
}

// The exit code of a started run, once it ended; -1 when it was not started.
inline int waitForThisProgram(tProgramRun run) {
#if defined(_WIN32)
  if (!run) return -1;
  WaitForSingleObject(run, INFINITE);
  DWORD code = DWORD(-1);
  GetExitCodeProcess(run, &code);
  CloseHandle(run);
  return int(code);
#else
  if (run == 0) return -1;
  int status = 0;
  while (waitpid(run, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
}

// Runs this test program again to its end: its exit code, or -1 when it
// could not be started.
inline int runThisProgram(const std::string& filter, const char* variable, const std::string& value) {
  return waitForThisProgram(startThisProgram(filter, variable, value));
}

}  // namespace testSupport

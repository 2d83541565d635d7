// Module loading of the Linux platform layer: names, handles, lookups and entries.
#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <qzwin32.h>
#include <qzwin32_testing.h>

// C linkage keeps the name unmangled and default visibility keeps the symbol exported, so
// GetProcAddress can find it by this exact string. Its address also identifies the program's own
// module in GetModuleHandleNeverLoads.
extern "C" __attribute__((visibility("default"))) int qzwTestProgramExport() { return 7; }

namespace {

using Strings = std::vector<std::string>;

// Gives the running executable's directory without a trailing slash: "/a/b/test" gives "/a/b". If
// readlink fails, self is empty, rfind returns npos and the result is empty as well.
std::string binDirectory() {
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  std::string self(path, n > 0 ? size_t(n) : 0);
  return self.substr(0, self.rfind('/'));
}

std::string probePath() { return binDirectory() + "/libqzw_probe.so"; }

// Widens byte by byte, so it is right for ASCII input only.
std::u16string utf16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// Builds the string from the returned count, so a failed call, which returns 0, gives an empty
// name.
std::string fileName(HMODULE module) {
  char path[4096] = {};
  DWORD n = GetModuleFileNameA(module, path, sizeof path);
  return std::string(path, n);
}

// Tests compare module counts with the baseline taken in SetUp, not with zero, so they don't
// depend on what is already counted when they start. A test that loads something must free it
// again to get back to that number.
class Modules : public ::testing::Test {
 protected:
  void SetUp() override {
    // These variables steer the probe library from outside: the first makes it refuse its attach,
    // the second makes it load itself. The environment is shared by the whole process, so a
    // leftover value would change the next test.
    unsetenv("QZW_PROBE_REFUSE");
    unsetenv("QZW_PROBE_PIN");
    qzwTesting::clearDebugStrings();
    qzwTesting::failLoadsContaining("");
    baseline = qzwTesting::loadedModuleCount();
  }
  void TearDown() override {
    // TearDown also runs after an ASSERT has left the test body early, so the settings are undone
    // even then.
    unsetenv("QZW_PROBE_REFUSE");
    unsetenv("QZW_PROBE_PIN");
    qzwTesting::failLoadsContaining("");
  }
  size_t baseline = 0;
};

// A .dll ending is cut whatever its case, and a name then left without an extension gets "lib" in
// front and ".so" behind. Directories stay, backslashes become slashes, and the case of the name
// is kept. Other extensions pass unchanged, and a trailing dot marks a name that has no extension,
// so "plain." becomes "plain".
TEST(ModuleNames, MapToSharedObjects) {
  struct {
    const char* name;
    const char* file;
  } cases[] = {
      {"oxkrt.dll", "liboxkrt.so"},          {"oxkrt", "liboxkrt.so"},
      {"QzPeekrLog", "libQzPeekrLog.so"},    {"OXKRT.DLL", "libOXKRT.so"},
      {"/opt/x/oxkrt.dll", "/opt/x/liboxkrt.so"}, {"sub\\oxkrt", "sub/liboxkrt.so"},
      {"/opt/x/libfoo.so", "/opt/x/libfoo.so"},   {"libfoo.so.1", "libfoo.so.1"},
      {"table.bin", "table.bin"},            {"plain.", "plain"},
  };
  for (const auto& c : cases) EXPECT_EQ(qzwTesting::mapModuleName(c.name), c.file) << c.name;
}

TEST_F(Modules, EverySpellingFindsOneModuleWithOneReferenceEach) {
  HMODULE byName = LoadLibraryA("qzw_probe");
  ASSERT_NE(byName, nullptr) << qzwTesting::lastLoadError();
  Dl_info info{};
  // dladdr reports the base address of the object that holds the function. The handle must equal
  // it, just as an HMODULE is the image base on Windows.
  ASSERT_TRUE(dladdr(reinterpret_cast<void*>(GetProcAddress(byName, "qzwProbeAnswer")), &info));
  EXPECT_EQ(reinterpret_cast<void*>(byName), info.dli_fbase);

  // The name mapping keeps case and would give libQZW_PROBE.so here, yet the load has to return
  // the module that is already present.
  EXPECT_EQ(LoadLibraryExA("QZW_PROBE.DLL", nullptr, 0), byName);
  EXPECT_EQ(LoadLibraryExW(utf16(probePath()).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH), byName);
  // Three loads give three references, but the module is counted once.
  EXPECT_EQ(qzwTesting::moduleReferences(byName), 3u);
  EXPECT_EQ(qzwTesting::loadedModuleCount(), baseline + 1);

  EXPECT_TRUE(FreeLibrary(byName));
  EXPECT_TRUE(FreeLibrary(byName));
  // Two of the three references are gone and the module is still found. The lookup takes no
  // reference itself, or the next FreeLibrary would not unload it.
  EXPECT_EQ(GetModuleHandleA("qzw_probe"), byName);
  EXPECT_TRUE(FreeLibrary(byName));
  EXPECT_EQ(GetModuleHandleA("qzw_probe"), nullptr);
  EXPECT_EQ(qzwTesting::loadedModuleCount(), baseline);
  // The entry ran once for attach and once for detach, although there were three loads and three
  // frees.
  EXPECT_EQ(qzwTesting::debugStrings(), (Strings{"qzw_probe attach", "qzw_probe detach"}));

  SetLastError(0);
  // A handle that has gone stale is refused with an error code. The last error is zeroed first so
  // that the code is known to come from this call.
  EXPECT_FALSE(FreeLibrary(byName));
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

// The rows hold closures because they go through different load functions. Besides absent files
// they cover a null name, a non-null file argument, the flag 0x10000 and a wide name with an
// unpaired surrogate.
TEST_F(Modules, BadOrAbsentLoadsFailWithWindowsCodes) {
  // A module with this file name does exist beside the executable, so a load that fell back from
  // the full path to a search would wrongly succeed.
  const std::string missingDirectory = binDirectory() + "/missing/qzw_probe.dll";
  struct {
    std::function<HMODULE()> load;
    DWORD error;
  } cases[] = {
      {[] { return LoadLibraryA("qzw_absent"); }, ERROR_MOD_NOT_FOUND},
      {[&] { return LoadLibraryA(missingDirectory.c_str()); }, ERROR_MOD_NOT_FOUND},
      {[] { return LoadLibraryExA(nullptr, nullptr, 0); }, ERROR_INVALID_PARAMETER},
      {[] { return LoadLibraryExA("", nullptr, 0); }, ERROR_INVALID_PARAMETER},
      {[] { return LoadLibraryExA("qzw_probe", reinterpret_cast<HANDLE>(1), 0); }, ERROR_INVALID_PARAMETER},
      {[] { return LoadLibraryExA("qzw_probe", nullptr, 0x10000u); }, ERROR_INVALID_PARAMETER},
      {[] { return LoadLibraryExW(u"qzw_\xD800probe", nullptr, 0); }, ERROR_NO_UNICODE_TRANSLATION},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SetLastError(0);
    EXPECT_EQ(cases[i].load(), nullptr) << i;
    EXPECT_EQ(GetLastError(), cases[i].error) << i;
  }

  // Forces the failure of a module that is otherwise loadable, to show that it is reported like a
  // missing file and leaves no entry behind.
  qzwTesting::failLoadsContaining("probe");
  SetLastError(0);
  EXPECT_EQ(LoadLibraryExW(u"qzw_probe", nullptr, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  EXPECT_EQ(GetModuleHandleA("qzw_probe"), nullptr);
  qzwTesting::failLoadsContaining("");
  HMODULE probe = LoadLibraryA("qzw_probe");
  EXPECT_NE(probe, nullptr);
  FreeLibrary(probe);
  EXPECT_EQ(qzwTesting::loadedModuleCount(), baseline);
}

// On Linux a plain dlsym on a library handle also searches that library's dependencies, while
// Windows looks in the module's own exports. The table of absent names checks that difference.
TEST_F(Modules, GetProcAddressSeesOnlyWhatTheModuleItselfDefines) {
  HMODULE dependent = LoadLibraryA("qzw_dependent");
  ASSERT_NE(dependent, nullptr) << qzwTesting::lastLoadError();
  HMODULE probe = GetModuleHandleA("qzw_probe");  // brought in as an import
  ASSERT_NE(probe, nullptr);
  HMODULE program = GetModuleHandleA(nullptr);

  // Calls the function it finds; -1 stands for a failed lookup and differs from the expected
  // answers 42, 43 and 7.
  auto answer = [](HMODULE m, const char* name) {
    auto f = reinterpret_cast<int (*)()>(reinterpret_cast<void*>(GetProcAddress(m, name)));
    return f ? f() : -1;
  };
  EXPECT_EQ(answer(probe, "qzwProbeAnswer"), 42);
  EXPECT_EQ(answer(dependent, "qzwDependentAnswer"), 43);
  EXPECT_EQ(answer(program, "qzwTestProgramExport"), 7);
  EXPECT_EQ(answer(nullptr, "qzwTestProgramExport"), 7);

  struct {
    HMODULE module;
    const char* name;
  } absent[] = {
      {dependent, "qzwProbeAnswer"},  // its import's
      {probe, "GetLastError"},        // the layer's
      {program, "GetLastError"},
      {program, "qzwProbeAnswer"},
      {probe, "qzwNoSuchExport"},
      {probe, reinterpret_cast<LPCSTR>(uintptr_t{5})},  // an ordinal
  };
  for (const auto& c : absent) {
    SetLastError(0);
    // The name isn't printed on failure because the last row's pointer is the number 5, which
    // can't be read as a string.
    EXPECT_EQ(GetProcAddress(c.module, c.name), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  }
  EXPECT_TRUE(FreeLibrary(dependent));
  // The dependent module held the probe's last reference, so freeing it unloads both. The old
  // probe handle now gives ERROR_MOD_NOT_FOUND, where a missing export in a live module gives
  // ERROR_PROC_NOT_FOUND.
  EXPECT_EQ(GetModuleHandleA("qzw_probe"), nullptr);
  SetLastError(0);
  EXPECT_EQ(GetProcAddress(probe, "qzwProbeAnswer"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

TEST_F(Modules, GetModuleHandleNeverLoads) {
  for (const std::string& name : {std::string("qzw_probe"), std::string("qzw_probe.dll"), probePath()}) {
    SetLastError(0);
    EXPECT_EQ(GetModuleHandleA(name.c_str()), nullptr) << name;
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  }
  // No attach message means that the entry did not run during the failed lookups.
  EXPECT_TRUE(qzwTesting::debugStrings().empty());
  EXPECT_EQ(qzwTesting::loadedModuleCount(), baseline);

  HMODULE probe = LoadLibraryA("qzw_probe.dll");
  ASSERT_NE(probe, nullptr);
  for (const std::string& name : {std::string("qzw_probe"), std::string("QZW_PROBE.dll"), probePath()})
    EXPECT_EQ(GetModuleHandleA(name.c_str()), probe) << name;
  // Still the one reference from LoadLibraryA after three successful lookups.
  EXPECT_EQ(qzwTesting::moduleReferences(probe), 1u);
  FreeLibrary(probe);

  // The program and what it links at start.
  EXPECT_EQ(GetModuleHandleA(nullptr), QzwModuleOf(reinterpret_cast<const void*>(&qzwTestProgramExport)));
  // Tied to the name of the test executable, so a renamed target needs this line changed too.
  EXPECT_EQ(GetModuleHandleA("test_win32Modules.exe"), GetModuleHandleA(nullptr));
  EXPECT_EQ(GetModuleHandleA("qzwin32.dll"), QzwModuleOf(reinterpret_cast<const void*>(&SetLastError)));
  // Without this the comparison above would also pass if both sides were null.
  EXPECT_NE(GetModuleHandleA("qzwin32.dll"), nullptr);
}

TEST_F(Modules, GetModuleFileNameGivesFullPathsAndFailsOnceUnloaded) {
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe);
  EXPECT_EQ(fileName(nullptr), std::string(exe, size_t(n)));
  EXPECT_EQ(fileName(GetModuleHandleA(nullptr)), std::string(exe, size_t(n)));

  HMODULE probe = LoadLibraryA("qzw_probe");
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(fileName(probe), probePath());

  char small[5] = {'x', 'x', 'x', 'x', 'x'};
  SetLastError(0);
  // The path is longer than the buffer, so the call returns the full size, 5, and stores four
  // characters and a terminator. The x fill would show a missing terminator.
  EXPECT_EQ(GetModuleFileNameA(probe, small, sizeof small), sizeof small);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::string(small), probePath().substr(0, 4));

  // Computed while the module is loaded, then used purely as a value that is not a module's base.
  auto* inside = reinterpret_cast<HMODULE>(reinterpret_cast<char*>(probe) + 16);
  int local = 0;
  FreeLibrary(probe);
  for (HMODULE notModule : {probe, inside, reinterpret_cast<HMODULE>(&local)}) {
    SetLastError(0);
    EXPECT_EQ(GetModuleFileNameA(notModule, small, sizeof small), 0u);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  }
}

// The second round shows that a refused load leaves nothing behind that would change the next
// attempt.
TEST_F(Modules, RefusedAttachIsDetachedAtOnceAndFailsTheLoad) {
  for (int round = 0; round < 2; ++round) {
    qzwTesting::clearDebugStrings();
    SetLastError(0);
    EXPECT_EQ(LoadLibraryA("qzw_refuser"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_DLL_INIT_FAILED);
    EXPECT_EQ(GetModuleHandleA("qzw_refuser"), nullptr);
    // The destructor's detach after the refusal is not run again.
    EXPECT_EQ(qzwTesting::debugStrings(), (Strings{"qzw_refuser attach", "qzw_refuser detach"}));
  }
  EXPECT_EQ(qzwTesting::loadedModuleCount(), baseline);
}

TEST_F(Modules, RefusedImportFailsTheLoadThatBroughtItIn) {
  setenv("QZW_PROBE_REFUSE", "1", 1);
  SetLastError(0);
  // The refusal comes from the import, yet the whole load has to fail and neither module may stay.
  EXPECT_EQ(LoadLibraryA("qzw_dependent"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_DLL_INIT_FAILED);
  EXPECT_EQ(GetModuleHandleA("qzw_dependent"), nullptr);
  EXPECT_EQ(GetModuleHandleA("qzw_probe"), nullptr);
  EXPECT_EQ(qzwTesting::debugStrings(), (Strings{"qzw_probe attach", "qzw_probe detach"}));

  // Once the module accepts, it loads, and its detach runs when it goes.
  unsetenv("QZW_PROBE_REFUSE");
  qzwTesting::clearDebugStrings();
  HMODULE dependent = LoadLibraryA("qzw_dependent");
  ASSERT_NE(dependent, nullptr);
  EXPECT_TRUE(FreeLibrary(dependent));
  EXPECT_EQ(qzwTesting::debugStrings(), (Strings{"qzw_probe attach", "qzw_probe detach"}));
  EXPECT_EQ(qzwTesting::loadedModuleCount(), baseline);
}

// Even threads load the dependent module, which brings the probe in, and odd ones load the probe
// directly. Each thread therefore holds the probe while it checks, whatever the others free.
TEST_F(Modules, ConcurrentLoadsKeepTheCountsRight) {
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 100; ++i) {
        HMODULE m = LoadLibraryA(t % 2 ? "qzw_probe" : "qzw_dependent");
        HMODULE probe = GetModuleHandleA("qzw_probe");
        char path[512];
        // FreeLibrary comes last because the checks before it need the reference. A failed check
        // skips it, so the module then stays loaded and the final expectations fail as well.
        if (!m || !probe || !GetProcAddress(probe, "qzwProbeAnswer") || !GetModuleFileNameA(m, path, sizeof path) ||
            !FreeLibrary(m))
          ++failures;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(GetModuleHandleA("qzw_probe"), nullptr);
  EXPECT_EQ(qzwTesting::loadedModuleCount(), baseline);
}

class NestedSelfLoad : public Modules, public ::testing::WithParamInterface<const char*> {};

// The probe loads itself during its attach, by path or by name. One LoadLibraryA here thus leaves
// two references, and it takes two FreeLibrary calls to unload it.
TEST_P(NestedSelfLoad, FromTheEntryAddsAReference) {
  setenv("QZW_PROBE_PIN", GetParam(), 1);
  HMODULE probe = LoadLibraryA("qzw_probe");
  ASSERT_NE(probe, nullptr) << qzwTesting::lastLoadError();
  EXPECT_EQ(qzwTesting::debugStrings(), (Strings{"qzw_probe attach", "qzw_probe pinned"}));
  EXPECT_EQ(qzwTesting::moduleReferences(probe), 2u);
  EXPECT_TRUE(FreeLibrary(probe));
  EXPECT_EQ(GetModuleHandleA("qzw_probe"), probe);
  EXPECT_TRUE(FreeLibrary(probe));
  EXPECT_EQ(GetModuleHandleA("qzw_probe"), nullptr);
  EXPECT_EQ(qzwTesting::debugStrings().back(), "qzw_probe detach");
}

INSTANTIATE_TEST_SUITE_P(ByPathAndByName, NestedSelfLoad, ::testing::Values("path", "name"));

// The exit code is -1 when popen failed or the command did not exit normally.
struct tChildResult {
  int exitCode;
  std::string output;
};

// Runs a program beside the test executable through the shell, so arguments can follow its name.
// Standard error is merged into the output.
tChildResult runChild(const std::string& commandLine) {
  std::string command = binDirectory() + "/" + commandLine + " 2>&1";
  FILE* child = popen(command.c_str(), "r");
  if (!child) return {-1, "popen failed"};
  std::string output;
  char chunk[256];
  while (size_t n = fread(chunk, 1, sizeof chunk, child)) output.append(chunk, n);
  // Called after reading to the end: a child blocked on a full pipe would otherwise not finish,
  // and pclose waits for it.
  int status = pclose(child);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

// Exit code 1 tells an orderly end from a crash, which would give -1 or the shell's 128 plus the
// signal number.
TEST(ModuleEntries, RefusalAtProcessStartEndsTheProcess) {
  tChildResult child = runChild("qzw_refused_at_start");
  EXPECT_EQ(child.exitCode, 1) << child.output;
  EXPECT_NE(child.output.find("libqzw_refuser.so"), std::string::npos) << child.output;
  EXPECT_EQ(child.output.find("started"), std::string::npos) << child.output;
}

TEST(ModuleEntries, ProcessEndDetachesOnceBeforeTheModulesStatics) {
  // Set before the child starts, because it inherits the environment, and removed by hand since
  // this test has no fixture.
  setenv("QZW_PROBE_STDERR", "1", 1);
  tChildResult child = runChild("qzw_load_and_exit qzw_probe");
  unsetenv("QZW_PROBE_STDERR");
  EXPECT_EQ(child.exitCode, 0) << child.output;
  // The whole output is compared, so a second detach, or one after the static's destructor, would
  // fail.
  EXPECT_EQ(child.output, "qzw_probe detach at process end\nqzw_probe static destroyed\n");
}

TEST_F(Modules, ImageVersionIsTheModulesOwn) {
  HMODULE dependent = LoadLibraryA("qzw_dependent");
  ASSERT_NE(dependent, nullptr);
  HMODULE probe = GetModuleHandleA("qzw_probe");
  // Starting at 9 shows that the call really writes both values, including the zeros it stores
  // when it returns false.
  WORD major = 9, minor = 9;
  EXPECT_TRUE(QzwGetImageVersion(probe, &major, &minor));
  EXPECT_EQ(major, 3);
  EXPECT_EQ(minor, 7);
  EXPECT_TRUE(QzwGetImageVersion(GetModuleHandleA(nullptr), &major, &minor));
  EXPECT_EQ(major, 5);
  EXPECT_EQ(minor, 1);
  // The importing module has none of its own.
  major = minor = 9;
  EXPECT_FALSE(QzwGetImageVersion(dependent, &major, &minor));
  EXPECT_EQ(major, 0);
  EXPECT_EQ(minor, 0);
  FreeLibrary(dependent);
  // The probe went away with the dependent module, so its handle is stale here.
  EXPECT_FALSE(QzwGetImageVersion(probe, &major, &minor));
}

}  // namespace

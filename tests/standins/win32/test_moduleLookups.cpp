// The platform layer keeps its answers to GetProcAddress and GetModuleHandleA
// per loaded module, and drops them when the module goes: a module unloaded
// and loaded again, alone or as another module's import, is looked up afresh.
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <qzwin32.h>
#include <qzwin32_testing.h>

extern "C" __attribute__((visibility("default"))) int qzwLookupsProgramExport() { return 9; }

namespace {

int call(FARPROC entry) { return entry ? reinterpret_cast<int (*)()>(reinterpret_cast<void*>(entry))() : -1; }

TEST(ModuleLookups, AnswersLastAsLongAsTheirModule) {
  HMODULE probe = LoadLibraryA("qzw_probe");
  ASSERT_NE(probe, nullptr) << qzwTesting::lastLoadError();
  for (int round = 0; round < 2; ++round) {  // the second round is answered from what the first kept
    EXPECT_EQ(call(GetProcAddress(probe, "qzwProbeAnswer")), 42);
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(probe, "qzwDependentAnswer"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    EXPECT_EQ(GetModuleHandleA("qzw_probe"), probe);
    SetLastError(0);
    EXPECT_EQ(GetModuleHandleA("qzw_dependent"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    EXPECT_EQ(qzwTesting::resolvedLookupCount(probe), 3u);
  }

  EXPECT_TRUE(FreeLibrary(probe));
  EXPECT_EQ(qzwTesting::resolvedLookupCount(probe), 0u);
  SetLastError(0);
  EXPECT_EQ(GetProcAddress(probe, "qzwProbeAnswer"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  EXPECT_EQ(GetModuleHandleA("qzw_probe"), nullptr);

  // Back as an import of another module, at whatever address: the names find
  // both, and each module answers for its own exports only, even where one of
  // them took the address the unloaded module had.
  HMODULE dependent = LoadLibraryA("qzw_dependent");
  ASSERT_NE(dependent, nullptr) << qzwTesting::lastLoadError();
  HMODULE again = GetModuleHandleA("qzw_probe");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(GetModuleHandleA("qzw_dependent"), dependent);
  FARPROC answer = GetProcAddress(again, "qzwProbeAnswer");
  EXPECT_EQ(QzwModuleOf(reinterpret_cast<const void*>(answer)), again);
  EXPECT_EQ(call(answer), 42);
  EXPECT_EQ(call(GetProcAddress(dependent, "qzwDependentAnswer")), 43);
  EXPECT_EQ(GetProcAddress(dependent, "qzwProbeAnswer"), nullptr);
  EXPECT_EQ(GetProcAddress(again, "qzwDependentAnswer"), nullptr);

  // The import goes with the module that brought it in.
  EXPECT_TRUE(FreeLibrary(dependent));
  EXPECT_EQ(qzwTesting::resolvedLookupCount(again), 0u);
  EXPECT_EQ(qzwTesting::resolvedLookupCount(dependent), 0u);
  EXPECT_EQ(GetModuleHandleA("qzw_probe"), nullptr);
  SetLastError(0);
  EXPECT_EQ(GetProcAddress(again, "qzwProbeAnswer"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

TEST(ModuleLookups, TheProgramsAnswersOutliveOtherModules) {
  HMODULE program = GetModuleHandleA(nullptr);
  EXPECT_EQ(call(GetProcAddress(program, "qzwLookupsProgramExport")), 9);
  EXPECT_EQ(GetProcAddress(program, "gOXKRTVersion"), nullptr);
  const size_t kept = qzwTesting::resolvedLookupCount(program);
  EXPECT_GE(kept, 2u);
  HMODULE probe = LoadLibraryA("qzw_probe");
  ASSERT_NE(probe, nullptr);
  EXPECT_TRUE(FreeLibrary(probe));
  EXPECT_EQ(qzwTesting::resolvedLookupCount(program), kept);
  EXPECT_EQ(call(GetProcAddress(nullptr, "qzwLookupsProgramExport")), 9);
  SetLastError(0);
  EXPECT_EQ(GetProcAddress(program, "gOXKRTVersion"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
}

// Eight threads look names up while a module is loaded and unloaded again
// and again: the kept answers of the program and of the layer never change,
// each load of the module is answered for itself, and a lookup in the module
// as it goes finds its export or nothing (under ThreadSanitizer and
// AddressSanitizer: no answer is read after it was dropped).
TEST(ModuleLookups, ConcurrentLookupsWhileAModuleComesAndGoes) {
  HMODULE program = GetModuleHandleA(nullptr);
  HMODULE layer = GetModuleHandleA("qzwin32.dll");
  ASSERT_NE(layer, nullptr);
  const FARPROC exported = GetProcAddress(program, "qzwLookupsProgramExport");
  std::atomic<bool> stop{false};
  std::atomic<int> wrong{0};
  std::atomic<HMODULE> loaded{nullptr};
  std::atomic<int> started{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 8; ++t) {
    readers.emplace_back([&] {
      for (bool first = true; !stop.load(); first = false) {
        if (GetProcAddress(program, "qzwLookupsProgramExport") != exported) ++wrong;
        if (GetProcAddress(program, "gOXKRTVersion") != nullptr) ++wrong;
        if (GetModuleHandleA("qzwin32.dll") != layer) ++wrong;
        GetModuleHandleA("qzw_probe");  // either answer, as the module comes and goes
        // The module's export while it is loaded, none once it is gone.
        if (HMODULE probe = loaded.load()) GetProcAddress(probe, "qzwProbeAnswer");
        if (first) ++started;
      }
    });
  }
  while (started.load() < 8) std::this_thread::yield();  // every reader looks names up from here on
  for (int i = 0; i < 40; ++i) {
    HMODULE probe = LoadLibraryA("qzw_probe");
    if (!probe) {  // the readers are stopped and joined below either way
      ADD_FAILURE() << qzwTesting::lastLoadError();
      break;
    }
    loaded.store(probe);
    EXPECT_EQ(GetModuleHandleA("qzw_probe"), probe);
    EXPECT_EQ(call(GetProcAddress(probe, "qzwProbeAnswer")), 42);
    EXPECT_TRUE(FreeLibrary(probe));
    EXPECT_EQ(GetModuleHandleA("qzw_probe"), nullptr);
  }
  stop.store(true);
  for (std::thread& t : readers) t.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace

// A stored object's attribute read by session token on a store of 10,000
// objects against one of 10, and against the framework reader's own call,
// all in one run: the library's query holds both token managers' mutexes,
// opens and ends one read operation and converts, whatever the store's size.
#include "benchMain.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <oxkrt_testing.h>
#include <qzoxkai_nr_mbcs.h>
#include <qzvyx/storage.h>

namespace {

uint32_t gSmall = 0, gLarge = 0;
LStrHandle gObject = nullptr;
nQZMS100::iStorageSession* gDirect = nullptr;
nQZPAL100::tSSGUID gGuid;

// A store of `count` devices, the last of which is the one read.
std::filesystem::path writeStore(const std::string& name, int count) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() / name;
  std::ofstream out(path, std::ios::binary);
  out << "[Store]\nChangeNumber = 1\n\n";
  for (int i = 0; i < count; ++i) {
    char guid[40];
    std::snprintf(guid, sizeof guid, "%08X-0000-4000-8000-%012X", i == count - 1 ? 0xABCDu : unsigned(i + 1),
                  i == count - 1 ? 0u : unsigned(i));
    out << "[Device Device " << i << "]\nGUID = {" << guid << "}\nValue.0x10 = F64 " << i << ".5\n\n";
  }
  return path;
}

LStrHandle hostString(const std::string& text) {
  auto h = reinterpret_cast<LStrHandle>(DSNewHandle(sizeof(int32_t) + text.size()));
  (*h)->cnt = int32_t(text.size());
  MoveBlock(text.data(), (*h)->str, text.size());
  return h;
}

uint32_t openSession(const std::filesystem::path& path) {
  uint32_t token = 0;
  LStrHandle url = hostString("127.0.0.1:INIFILESTORAGE=" + path.string());
  const int32_t code = VyrStorage_getSession(url, &token, nullptr);
  DSDisposeHandle(reinterpret_cast<UHandle>(url));
  return code == 0 ? token : 0;
}

void query(benchmark::State& state, uint32_t token) {
  for (auto _ : state) {
    double value = 0;
    if (VyrStorage_getAttributeF64(token, gObject, 0x10, &value, nullptr) != 0) state.SkipWithError("query failed");
    benchmark::DoNotOptimize(value);
  }
}

void querySmallStore(benchmark::State& state) { query(state, gSmall); }
void queryLargeStore(benchmark::State& state) { query(state, gLarge); }

// The framework's reader alone: a read operation and the member, no tokens or host data.
void readerDirect(benchmark::State& state) {
  for (auto _ : state) {
    nQZMDBG100::tStatus2 status;
    nQZMS100::tStorageSessionReaderWithLock* reader = nQZDPAI100::beginReadOperation(gDirect, status);
    const double value = reader ? reader->getAttributeF64(gGuid, 0x10, status) : 0;
    nQZDPAI100::endReadOperation(reader, status);
    if (status.isFatal()) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(value);
  }
}

BENCHMARK(querySmallStore);
BENCHMARK(queryLargeStore);
BENCHMARK(readerDirect);

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path small = writeStore("bench_store_small.ini", 10);
  const std::filesystem::path large = writeStore("bench_store_large.ini", 10000);
  gSmall = openSession(small);
  gLarge = openSession(large);
  gObject = hostString("0000ABCD-0000-4000-8000-000000000000");
  nQZMDBG100::tStatus2 status;
  int32_t code = 0;
  gGuid._fromString("0000ABCD-0000-4000-8000-000000000000", code);
  gDirect = nQZDPAI100::getSession(u"127.0.0.1:INIFILESTORAGE=" + large.u16string(), status);
  if (!gSmall || !gLarge || !gDirect || code != 0) return 1;
  qzBench::compare("queryLargeStore", "querySmallStore");
  qzBench::compare("queryLargeStore", "readerDirect");
  const int result = qzBench::run(argc, argv);
  VyrStorage_releaseSession(gSmall, nullptr);
  VyrStorage_releaseSession(gLarge, nullptr);
  nQZDPAI100::releaseSession(gDirect, status);
  DSDisposeHandle(reinterpret_cast<UHandle>(gObject));
  std::filesystem::remove(small);
  std::filesystem::remove(large);
  return result;
}

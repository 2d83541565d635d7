// What the benchmarks share: the device and the data of the write figures
// (of the exports and of the framework's writer alone), the host's strings,
// and a task made through the exports as a host program makes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include <oxkrt_testing.h>
#include <qzoxkai_nr_mbcs.h>

namespace qzBench {

// A device with eight analog outputs.
inline constexpr char16_t kEightOutputsDevice[] =
    u"[Device Dev1]\n"
    u"GUID = {5A1D0C3E-7B42-4F0E-9C11-00000000D001}\n"
    u"ProductType = Simulated Output Device\n"
    u"Category = Multifunction\n"
    u"AO.Channels = 8\n"
    u"AO.Ranges = -10:10\n"
    u"AO.TimingTypes = OnDemand, SampleClock\n"
    u"AO.SampleModes = Finite, Continuous\n"
    u"AO.MaxRate = 1000000\n";

// The write figures: every output of that device, samples per channel, and
// the values written, by channel.
inline constexpr uint32_t kWriteChannels = 8;
inline constexpr uint32_t kWriteSamples = 100000;
inline constexpr size_t kWriteBytes = size_t(kWriteChannels) * kWriteSamples * sizeof(double);
inline double writtenValue(size_t i) { return double(i % 2000) / 200.0 - 5.0; }

// A host string of the text's bytes, given back with disposeStrings.
inline LStrHandle hostString(const char* text) {
  const size_t n = std::strlen(text);
  auto h = reinterpret_cast<LStrHandle>(DSNewHandle(sizeof(int32_t) + n));
  (*h)->cnt = int32_t(n);
  MoveBlock(text, (*h)->str, n);
  return h;
}
inline void disposeStrings(std::initializer_list<LStrHandle> strings) {
  for (LStrHandle h : strings) DSDisposeHandle(reinterpret_cast<UHandle>(h));
}

// A task without channels, made with VyrCreateTask110 under a new refnum of
// `name`: the refnum for the channel creators and the session for the rest.
struct tHostTask {
  RefnumCookie refnum = 0;
  VyrTaskHandle session = nullptr;
};
inline tHostTask createHostTask(const char* name) {
  tHostTask task;
  task.refnum = oxkrtTesting::newRefnum(name);
  LStrHandle taskName = hostString(name), none = hostString("");
  VyrCreateTask110(task.refnum, taskName, nullptr, 1, none, nullptr);
  UDCookieToSesn(task.refnum, &task.session);
  disposeStrings({taskName, none});
  return task;
}

// Whether the host's 2-D array holds `rows` x `columns` elements, and its
// first element as T.
inline bool arrayHolds(UHandle array, int32_t rows, int32_t columns) {
  int32_t sizes[2] = {0, 0};
  if (!array || !*array) return false;
  std::memcpy(sizes, *array, sizeof sizes);
  return sizes[0] == rows && sizes[1] == columns;
}
template <class T>
T firstElement(UHandle array) {
  T value{};
  std::memcpy(&value, *array + 2 * sizeof(int32_t), sizeof value);
  return value;
}

}  // namespace qzBench

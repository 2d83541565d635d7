// What the example host programs share: loading the library as the host does,
// host strings, the options of the command line, the tracing tool, and the
// summary and CSV form of the waveforms read.
#pragma once

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <oxkrt/hostFunctions.h>
#include <oxkrt/hostWaveform.h>
#include <oxkrt_testing.h>
#include <qzoxkai_nr_mbcs.h>
#include <qzpeekrlog_testing.h>
#include <qzwin32.h>

namespace example {

// The driver's values that the examples pass (the host's programs pass these
// numbers too).
inline constexpr int32_t kTerminalDefault = -1;
inline constexpr int32_t kVolts = 10348;
inline constexpr int32_t kRisingEdge = 10280;
inline constexpr int32_t kFinite = 10178;
inline constexpr int32_t kContinuous = 10123;
inline constexpr uint32_t kStart = 0;
inline constexpr uint32_t kStop = 1;

inline LStrHandle hostString(const std::string& text) {
  auto h = reinterpret_cast<LStrHandle>(DSNewHandle(sizeof(int32_t) + text.size()));
  if (!h) return nullptr;
  (*h)->cnt = int32_t(text.size());
  if (!text.empty()) MoveBlock(text.data(), (*h)->str, text.size());
  return h;
}

inline std::string text(LStrHandle h) {
  return h && *h && (*h)->cnt > 0 ? std::string(reinterpret_cast<const char*>((*h)->str), size_t((*h)->cnt)) : "";
}

inline void dispose(LStrHandle& h) {
  if (h) DSDisposeHandle(reinterpret_cast<UHandle>(h));
  h = nullptr;
}

struct tOptions {
  std::string channels = "Dev1/ai0";
  double rate = 1000.0;
  int32_t samples = 1000;  // per channel; per block for the continuous example
  double minimum = -10.0, maximum = 10.0;
  double timeout = 10.0;
  int32_t blocks = 10;     // the continuous example; 0: until stopped
  std::string traceFile;   // empty: no trace
  std::string csvFile;     // empty: no CSV
};

// Parses the command line; false (after printing the usage) when it is not
// understood. `blocks` says whether --blocks is an option.
inline bool parseOptions(int argc, char** argv, tOptions& o, bool blocks) {
  auto usage = [&] {
    std::fprintf(stderr,
                 "usage: %s [--channels LIST] [--rate HZ] [--samples N] [--min V] [--max V] [--timeout S]%s"
                 " [--trace FILE] [--csv FILE]\n",
                 argv[0], blocks ? " [--blocks N]" : "");
    return false;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    if (name == "--help" || name == "-h") return usage();
    if (i + 1 >= argc) return usage();
    const char* value = argv[++i];
    char* end = nullptr;
    auto number = [&](double& out) {
      out = std::strtod(value, &end);
      return end != value && *end == 0 && std::isfinite(out);
    };
    auto integer = [&](int32_t& out, long lowest) {
      const long v = std::strtol(value, &end, 10);
      if (end == value || *end != 0 || v < lowest || v > INT32_MAX) return false;
      out = int32_t(v);
      return true;
    };
    bool ok = true;
    if (name == "--channels") o.channels = value;
    else if (name == "--rate") ok = number(o.rate) && o.rate > 0;
    else if (name == "--samples") ok = integer(o.samples, 1);
    else if (name == "--min") ok = number(o.minimum);
    else if (name == "--max") ok = number(o.maximum);
    else if (name == "--timeout") ok = number(o.timeout);
    else if (name == "--blocks" && blocks) ok = integer(o.blocks, 0);
    else if (name == "--trace") o.traceFile = value;
    else if (name == "--csv") o.csvFile = value;
    else ok = false;
    if (!ok) {
      std::fprintf(stderr, "%s: %s %s is not understood\n", argv[0], name.c_str(), value);
      return usage();
    }
  }
  return true;
}

// Loads the library as the host does and names this program's host run-time.
inline bool loadLibrary() {
  HMODULE library = LoadLibraryExA("qzoxkai_nr_mbcs", nullptr, 0);
  if (!library) {
    std::fprintf(stderr, "the library did not load (error %u)\n", unsigned(GetLastError()));
    return false;
  }
  SetOXKRTModule(reinterpret_cast<uint64_t>(oxkrtTesting::module()));
  return true;
}

// The tracing tool, when it sits beside the library (scripts/example.sh puts
// it there): with a trace file it writes every traced call there as text;
// without one it is told to trace nothing. False when a trace file was asked
// for and there is no tool.
inline bool setUpTracing(const std::string& traceFile) {
  static qzpeekrTesting::tTool tool;
  char path[1024] = {};
  const DWORD n = GetModuleFileNameA(GetModuleHandleA("qzoxkai_nr_mbcs"), path, sizeof path);
  std::string directory(path, n < sizeof path ? n : 0);
  const size_t cut = directory.find_last_of("/\\");
  directory = cut == std::string::npos ? "." : directory.substr(0, cut);
  if (!tool.load(directory)) {
    if (traceFile.empty()) return true;
    std::fprintf(stderr, "no tracing tool beside the library in %s: no trace is written\n", directory.c_str());
    return false;
  }
  if (traceFile.empty()) {
    tool.setMode(0);
  } else {
    tool.setTraceFile(traceFile);
    std::printf("tracing into %s\n", traceFile.c_str());
  }
  return true;
}

// Prints the error text of a failed step; true when the step succeeded (a
// warning is printed and counts as success).
inline bool check(const char* step, int32_t code, LStrHandle errorText) {
  if (code == 0) return true;
  const std::string errorTextOf = code < 0 ? "\n" + text(errorText) : " (warning)";
  std::printf("%s: status %d%s\n", step, code, errorTextOf.c_str());
  return code > 0;
}

// What a waveform read delivered for one channel.
struct tChannelData {
  std::string name;
  tHostTimestamp t0{};
  double dt = 0;
  std::vector<double> values;
};

// The channels of a waveform or an array of waveforms, read through the
// host's view of its waveforms.
inline bool channelData(const void* waveform, const std::string& name, tChannelData& out) {
  oxkrtTesting::tWaveformContent c;
  if (!oxkrtTesting::waveformContent(waveform, &c)) return false;
  out.name = name;
  out.t0 = c.t0;
  out.dt = c.dt;
  out.values = c.values;
  return true;
}

// The names of the channels in a channel list the library wrote back: split
// at commas, a range such as "Dev1/ai0:3" expanded to its channels.
inline std::vector<std::string> splitNames(const std::string& list) {
  std::vector<std::string> names;
  size_t start = 0;
  while (start <= list.size()) {
    size_t comma = list.find(',', start);
    if (comma == std::string::npos) comma = list.size();
    std::string name = list.substr(start, comma - start);
    while (!name.empty() && name.front() == ' ') name.erase(name.begin());
    start = comma + 1;
    if (name.empty()) continue;
    const size_t colon = name.rfind(':');
    size_t digits = colon;
    while (digits != std::string::npos && digits > 0 && std::isdigit(static_cast<unsigned char>(name[digits - 1])))
      --digits;
    const std::string last = colon == std::string::npos ? "" : name.substr(colon + 1);
    const bool range = colon != std::string::npos && digits < colon && !last.empty() && last.size() < 6 &&
                       last.find_first_not_of("0123456789") == std::string::npos;
    if (!range) {
      names.push_back(name);
      continue;
    }
    const std::string stem = name.substr(0, digits);
    const int from = std::atoi(name.substr(digits, colon - digits).c_str()), to = std::atoi(last.c_str());
    for (int i = from; from <= to ? i <= to : i >= to; i += from <= to ? 1 : -1)
      names.push_back(stem + std::to_string(i));
  }
  return names;
}

inline void printSummary(const tChannelData& d) {
  std::printf("%s: t0 %.9Lf s, dt %.9g s, %zu samples", d.name.c_str(), oxkrtTesting::secondsOf(d.t0), d.dt,
              d.values.size());
  if (!d.values.empty()) {
    double lowest = d.values[0], highest = d.values[0], sum = 0;
    for (double v : d.values) {
      lowest = v < lowest ? v : lowest;
      highest = v > highest ? v : highest;
      sum += v;
    }
    std::printf(", min %.6f, max %.6f, mean %.6f; first:", lowest, highest, sum / double(d.values.size()));
    for (size_t i = 0; i < d.values.size() && i < 5; ++i) std::printf(" %.6f", d.values[i]);
  }
  std::printf("\n");
}

// One row per sample: the time from t0 and every channel's value.
inline bool writeCsv(const std::string& path, const std::vector<tChannelData>& channels) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (!f) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return false;
  }
  std::fprintf(f, "time");
  size_t rows = 0;
  for (const tChannelData& c : channels) {
    std::fprintf(f, ",%s", c.name.c_str());
    rows = c.values.size() > rows ? c.values.size() : rows;
  }
  std::fprintf(f, "\n");
  const double dt = channels.empty() ? 0 : channels[0].dt;
  for (size_t r = 0; r < rows; ++r) {
    std::fprintf(f, "%.9g", double(r) * dt);
    for (const tChannelData& c : channels) {
      if (r < c.values.size()) std::fprintf(f, ",%.9g", c.values[r]);
      else std::fprintf(f, ",");
    }
    std::fprintf(f, "\n");
  }
  const bool ok = std::fclose(f) == 0;
  if (ok) std::printf("wrote %zu samples per channel to %s\n", rows, path.c_str());
  return ok;
}

// The task the host's refnum holds.
inline VyrTaskHandle sessionOf(RefnumCookie refnum) {
  void* session = nullptr;
  UDCookieToSesn(refnum, &session);
  return session;
}

// The channels of an array of waveforms, named by the channels read.
inline std::vector<tChannelData> arrayChannelData(const void* array, const std::vector<std::string>& names) {
  std::vector<tChannelData> channels;
  oxkrtTesting::tWaveformArrayContent content;
  if (!oxkrtTesting::waveformArrayContent(array, &content)) return channels;
  for (size_t i = 0; i < content.elements.size(); ++i) {
    tChannelData d;
    const std::string name = names.size() == content.elements.size() ? names[i] : "channel " + std::to_string(i);
    if (channelData(content.elements[i], name, d)) channels.push_back(d);
  }
  return channels;
}

// A task as a host program holds it: created under a refnum of its own with
// voltage channels and a sample clock, started; stopped and destroyed at the
// end whatever happened before. `ok` says whether every step succeeded.
class tAcquisitionTask {
 public:
  tAcquisitionTask(const char* name, const tOptions& o, int32_t sampleMode, uint64_t samplesPerChannel)
      : _refnum(oxkrtTesting::newRefnum(name)) {
    LStrHandle taskName = hostString(name), physical = hostString(o.channels), empty = hostString("");
    LStrHandle namesOut = hostString("");
    ok = check("VyrCreateTask110", VyrCreateTask110(_refnum, taskName, nullptr, 1, empty, &errorText), errorText);
    ok = ok && check("VyrCreateAIVoltageChan",
                     VyrCreateAIVoltageChan(nullptr, _refnum, physical, empty, kTerminalDefault, o.minimum, o.maximum,
                                            kVolts, empty, namesOut, errorText),
                     errorText);
    task = sessionOf(_refnum);
    names = splitNames(text(namesOut));
    ok = ok && check("VyrCfgSampClkTiming",
                     VyrCfgSampClkTiming(task, nullptr, o.rate, kRisingEdge, sampleMode, samplesPerChannel, &errorText),
                     errorText);
    ok = ok && check("VyrControl start", VyrControl(task, kStart, &errorText), errorText);
    for (LStrHandle* h : {&taskName, &physical, &empty, &namesOut}) dispose(*h);
  }
  ~tAcquisitionTask() {
    if (task) check("VyrControl stop", VyrControl(task, kStop, &errorText), errorText);
    check("VyrDestroyTask110", VyrDestroyTask110(_refnum, &errorText), errorText);
    dispose(errorText);
  }
  tAcquisitionTask(const tAcquisitionTask&) = delete;
  tAcquisitionTask& operator=(const tAcquisitionTask&) = delete;

  VyrTaskHandle task = nullptr;
  std::vector<std::string> names;  // the channels made
  LStrHandle errorText = hostString("");  // the caller's own, for the exports that take it by value
  bool ok = false;

 private:
  RefnumCookie _refnum;
};

}  // namespace example

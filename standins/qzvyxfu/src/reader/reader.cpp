// The simulated reader: reads the task's input channels as the task's run
// acquires them, through the caller's scaling strategy.
#include "reader/reader.h"

#include "channels/rosettes.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <immintrin.h>
#include <limits>
#include <new>
#include <optional>
#include <thread>

#include <qzmhwcf/qzmhwcf.h>
#include <qzvyx/runningTaskApi.h>
#include <qzvyx/statusCodes.h>
#include <qzvyx/taskApi.h>

#include "channels/customScales.h"
#include "channels/powerLoads.h"
#include "support/callLog.h"
#include "status/frameworkStatus.h"
#include "tasks/taskRegistry.h"
#include "writer/outputLevels.h"

namespace nQZMSAI100 {

using nQZMSRL100::iScaler;
using nQZMSRL100::tScalingStrategy;

namespace {

constexpr const char* kFile = "reader";

template <class T>
void put(void* at, T value) {
  std::memcpy(at, &value, sizeof value);
}

// The elements one sample of the channel fills in the format; 0 when the
// channel cannot give it.
uint32_t widthIn(const tReadChannel& channel, tScaledDataFormat format) {
  using F = iScaler;
  switch (channel.sampleClass) {
    case kSampleClassAnalog:
      // A power channel's samples are pairs, scaled or as the two codes.
      if (channel.channel.power.kind != tPowerChannel::kNone)
        return format == F::kScaledPowerF64 || format == F::kScaledPowerI16 ? 1 : 0;
      return format == F::kScaledF64 || format == F::kScaledUnscaledI16 || format == F::kScaledUnscaledI32 ||
                     format == F::kScaledU32
                 ? 1
                 : 0;
    case kSampleClassDigital: return digitalScaledDataWidth(channel.lines, format);
    case kSampleClassCounter:
      return counterWidth(channel.signal.counter, format);
  }
  return 0;
}

// Stores value(k) for the samples of a block, one every `stride` bytes.
template <class V>
void fill(uint8_t* at, uint64_t stride, uint64_t first, uint64_t count, V&& value) {
  for (uint64_t k = first, end = first + count; k < end; ++k, at += stride) put(at, value(k));
}

// A port channel's values of a block, one every `stride` bytes. The port
// value changes only with the signal's tick, so each run of samples that
// share a tick is one value stored again and again.
template <class T>
void fillByTick(const tSignal& s, uint8_t* at, uint64_t stride, uint64_t first, uint64_t count, double rate) {
  const uint64_t end = first + count;
  // A block within one tick (the tick never falls as k grows) is one value.
  if (count && sizeof(T) == 1 && stride == 1 && signalTick(first, rate) == signalTick(end - 1, rate)) {
    std::memset(at, int(T(portValue(s, signalTick(first, rate)))), size_t(count));
    return;
  }
  for (uint64_t k = first; k < end;) {
    const uint64_t tick = signalTick(k, rate);
    // The first sample of the next tick: estimated, then settled by the
    // tick function itself so that rounding cannot move a boundary.
    const double estimate = std::ceil(double(tick + 1) * rate / kDigitalTickRate);
    uint64_t next = estimate >= double(end) ? end : std::max<uint64_t>(k + 1, uint64_t(estimate));
    while (next > k + 1 && signalTick(next - 1, rate) != tick) --next;
    while (next < end && signalTick(next, rate) == tick) ++next;
    const T value = T(portValue(s, tick));
    const uint64_t n = next - k;
    if (sizeof(T) == 1 && stride == 1)
      std::memset(at, int(value), size_t(n));
    else if (stride == sizeof(T))
      for (uint64_t i = 0; i < n; ++i) put(at + i * sizeof(T), value);
    else
      for (uint64_t i = 0; i < n; ++i) put(at + i * stride, value);
    at += n * stride;
    k = next;
  }
}

// One block of an analog input's f64 values side by side at `at`, value i
// = middle + (a * c[i] + b * d[i]), each made by the same operations in the
// same order as forEachAnalogValue makes it, `Lanes` at a time. They are
// stored straight into the caller's data, which need not be aligned.
template <int Lanes>
struct tLanesOf;
template <>
struct tLanesOf<2> {
  typedef double type __attribute__((vector_size(16), aligned(1), may_alias));
};
template <>
struct tLanesOf<4> {
  typedef double type __attribute__((vector_size(32), aligned(1), may_alias));
};
template <>
struct tLanesOf<8> {
  typedef double type __attribute__((vector_size(64), aligned(1), may_alias));
};

// Streaming stores (past the cache, as a copy of a long run does) where the
// data is aligned for them, plain stores elsewhere; `stream(at, values)`
// stores one aligned group. With a scale, each value is stored scaled:
// a table scale walks its segments with the values, a group of values
// inside one segment scaled by that segment's piece at once; a value of a
// group that spans segments, and any value of another kind of scale, goes
// through tCustomScale::scale. Either way each value has the bits that
// tCustomScale::scale gives it.
#define QZVYX_INLINE __attribute__((always_inline))

// Whether a block's values at `at` are streamed: when asked for and aligned.
inline bool streamedAt(const uint8_t* at, bool streaming) {
  return streaming && reinterpret_cast<uintptr_t>(at) % sizeof(double) == 0;
}

// The values of a block: `one(x)` gives a value to store one at a time;
// `run(i, n, valuesAt, store)` stores whole groups of Lanes from value i on
// (valuesAt(k, values) makes the group from value k),
// for as long as it can without calling anything (so that what it holds
// stays in registers), and returns where it stopped; `group(values)` turns
// the group there in place into the values to store. All three are inlined
// into the caller, so that its instruction set is theirs.
template <int Lanes, class Stream, class One, class Run, class Group>
[[gnu::always_inline]] inline void blockValuesThrough(double middle, double a, double b, const double* c,
                                                      const double* d, uint64_t n, uint8_t* at, bool streaming,
                                                      Stream&& stream, One&& one, Run&& run, Group&& group) {
  using tLanes = typename tLanesOf<Lanes>::type;
  tLanes vm, va, vb;
  for (int lane = 0; lane < Lanes; ++lane) vm[lane] = middle, va[lane] = a, vb[lane] = b;
  uint64_t i = 0;
  const bool streamed = streamedAt(at, streaming);
  if (streamed)
    for (; i < n && reinterpret_cast<uintptr_t>(at + i * sizeof(double)) % sizeof(tLanes); ++i)
      put(at + i * sizeof(double), one(middle + (a * c[i] + b * d[i])));
  // By value: the stores below may alias anything, so what is held by
  // reference would be loaded again after each of them.
  auto valuesAt = [vm, va, vb, c, d](uint64_t k, tLanes& values) QZVYX_INLINE {
    values = vm + (va * *reinterpret_cast<const tLanes*>(c + k) + vb * *reinterpret_cast<const tLanes*>(d + k));
  };
  auto store = [at, streamed, &stream](uint64_t k, const tLanes& values) QZVYX_INLINE {
    if (streamed)
      stream(at + k * sizeof(double), values);
    else
      *reinterpret_cast<tLanes*>(at + k * sizeof(double)) = values;
  };
  while ((i = run(i, n, valuesAt, store)) + Lanes <= n) {
    tLanes values;
    valuesAt(i, values);
    group(values);
    store(i, values);
    i += Lanes;
  }
  for (; i < n; ++i) put(at + i * sizeof(double), one(middle + (a * c[i] + b * d[i])));
}

// A table scale's segment as lanes hold it: its bounds and its piece.
struct tTablePiece {
  double sign, low, high, a, b, dy, dx;
};

// The groups of Lanes values of a block from value i on that lie inside the
// piece's segment, each stored scaled by the piece: stops at the first group
// that does not (or the block's last whole group) and returns where. Its own
// function per instruction set, taking everything by value and calling
// nothing, so that the signal's and the piece's constants stay in registers
// through the loop; the data it reads is not the data it stores.
// `inside(x, low, high)` tells whether low < x <= high in every lane.
template <int Lanes, bool Streamed, class Stream, class Inside>
[[gnu::always_inline]] inline uint64_t tableRunOf(double middle, double a, double b, const double* __restrict c,
                                                  const double* __restrict d, uint8_t* __restrict at, uint64_t i,
                                                  uint64_t n, tTablePiece piece, Stream&& stream, Inside&& inside) {
  using tLanes = typename tLanesOf<Lanes>::type;
  tLanes vm, va, vb, sign, low, high, pa, pb, dy, dx;
  for (int lane = 0; lane < Lanes; ++lane) {
    vm[lane] = middle, va[lane] = a, vb[lane] = b;
    sign[lane] = piece.sign, low[lane] = piece.low, high[lane] = piece.high;
    pa[lane] = piece.a, pb[lane] = piece.b, dy[lane] = piece.dy, dx[lane] = piece.dx;
  }
  for (; i + Lanes <= n; i += Lanes) {
    const tLanes values =
        vm + (va * *reinterpret_cast<const tLanes*>(c + i) + vb * *reinterpret_cast<const tLanes*>(d + i));
    if (!inside(sign * values, low, high)) break;
    const tLanes scaled = pa + (values - pb) * dy / dx;
    if constexpr (Streamed)
      stream(at + i * sizeof(double), scaled);
    else
      *reinterpret_cast<tLanes*>(at + i * sizeof(double)) = scaled;
  }
  return i;
}

// The groups of Lanes values of a block from value i on, stored as they are;
// returns where the whole groups end. It takes everything by value and its
// data by __restrict, so that what it holds stays in registers through the
// loop rather than being loaded again after each store.
template <int Lanes, bool Streamed, class Stream>
[[gnu::always_inline]] inline uint64_t plainRunOf(double middle, double a, double b, const double* __restrict c,
                                                  const double* __restrict d, uint8_t* __restrict at, uint64_t i,
                                                  uint64_t n, Stream&& stream) {
  using tLanes = typename tLanesOf<Lanes>::type;
  tLanes vm, va, vb;
  for (int lane = 0; lane < Lanes; ++lane) vm[lane] = middle, va[lane] = a, vb[lane] = b;
  for (; i + Lanes <= n; i += Lanes) {
    const tLanes values =
        vm + (va * *reinterpret_cast<const tLanes*>(c + i) + vb * *reinterpret_cast<const tLanes*>(d + i));
    if constexpr (Streamed)
      stream(at + i * sizeof(double), values);
    else
      *reinterpret_cast<tLanes*>(at + i * sizeof(double)) = values;
  }
  return i;
}

using tTableRun = uint64_t (*)(double, double, double, const double*, const double*, uint8_t*, uint64_t, uint64_t,
                               tTablePiece, bool);

// The values of a block without a scale, as blockValuesThrough makes them:
// the instruction set's own function (plainBlockOf), whose locals have no
// address taken, so that the stores (which may alias anything whose address
// was) leave what the loop holds in registers.
using tPlainBlock = void (*)(double, double, double, const double*, const double*, uint64_t, uint8_t*, bool);

template <int Lanes, class Stream>
[[gnu::always_inline]] inline void plainBlockOf(double middle, double a, double b, const double* c, const double* d,
                                                uint64_t n, uint8_t* at, bool streaming, Stream&& stream) {
  using tLanes = typename tLanesOf<Lanes>::type;
  uint64_t i = 0;
  const bool streamed = streamedAt(at, streaming);
  if (streamed)
    for (; i < n && reinterpret_cast<uintptr_t>(at + i * sizeof(double)) % sizeof(tLanes); ++i)
      put(at + i * sizeof(double), middle + (a * c[i] + b * d[i]));
  i = streamed ? plainRunOf<Lanes, true>(middle, a, b, c, d, at, i, n, stream)
               : plainRunOf<Lanes, false>(middle, a, b, c, d, at, i, n, stream);
  for (; i < n; ++i) put(at + i * sizeof(double), middle + (a * c[i] + b * d[i]));
}

// `tableRun` is the instruction set's tableRunOf, `plainBlock` its
// plainBlockOf.
template <int Lanes, class Stream>
[[gnu::always_inline]] inline void blockValuesOf(double middle, double a, double b, const double* c, const double* d,
                                                 uint64_t n, uint8_t* at, const tCustomScale* scale,
                                                 bool streaming, Stream&& stream, tTableRun tableRun,
                                                 tPlainBlock plainBlock) {
  using tLanes = typename tLanesOf<Lanes>::type;
  if (!scale) return plainBlock(middle, a, b, c, d, n, at, streaming);
  auto each = [scale](tLanes& values) QZVYX_INLINE {
    for (int lane = 0; lane < Lanes; ++lane) values[lane] = scale->scale(values[lane]);
  };
  if (scale->kind != tScaleKind::table) {
    auto none = [](uint64_t i, uint64_t, auto&&, auto&&) QZVYX_INLINE { return i; };
    return blockValuesThrough<Lanes>(
        middle, a, b, c, d, n, at, streaming, stream, [scale](double x) QZVYX_INLINE { return scale->scale(x); }, none,
        each);
  }
  // A table scale: the segment of the values so far, and its piece.
  tTableScaleWalk walk(*scale);
  tTablePiece piece{};
  auto held = [&]() QZVYX_INLINE {
    piece = tTablePiece{walk.sign, walk.low, walk.high, walk.a, walk.b, walk.dy, walk.dx};
  };
  if (n > 0) walk.seek(middle + (a * c[0] + b * d[0])), held();
  auto one = [&](double x) QZVYX_INLINE { return walk.holds(x) ? walk.apply(x) : scale->scale(x); };
  const bool streamed = streamedAt(at, streaming);
  auto within = [&](uint64_t i, uint64_t n, auto&&, auto&&) QZVYX_INLINE {
    return tableRun(middle, a, b, c, d, at, i, n, piece, streamed);
  };
  // A group across segments: each value alone, the walk moved to each value
  // outside its segment, so that it ends where the values go next.
  auto across = [&](tLanes& values) QZVYX_INLINE {
    for (int lane = 0; lane < Lanes; ++lane) {
      if (!walk.holds(values[lane])) walk.seek(values[lane]);
      values[lane] = walk.apply(values[lane]);
    }
    held();
  };
  blockValuesThrough<Lanes>(middle, a, b, c, d, n, at, streaming, stream, one, within, across);
}
#undef QZVYX_INLINE

using tBlockValues = void (*)(double, double, double, const double*, const double*, uint64_t, uint8_t*,
                              const tCustomScale*, bool);

// Each instruction set's group store past the cache (for blockValuesOf and
// tableRunOf) and its test of a group inside a segment (for tableRunOf).
inline void streamSse2(uint8_t* to, tLanesOf<2>::type values) {
  _mm_stream_pd(reinterpret_cast<double*>(to), __m128d(values));
}
inline bool insideSse2(tLanesOf<2>::type x, tLanesOf<2>::type low, tLanesOf<2>::type high) {
  return _mm_movemask_pd(_mm_and_pd(_mm_cmpgt_pd(__m128d(x), __m128d(low)), _mm_cmple_pd(__m128d(x), __m128d(high)))) ==
         0x3;
}

// One instruction set's forms over its stream and inside functions, `LANES`
// values a group, each compiled with `ATTRIBUTES`: its table run and its
// unscaled block (functions of their own, see tableRunOf and plainBlockOf),
// and its block values, which take both.
#define QZVYX_FORMS(ATTRIBUTES, LANES, ISA)                                                                         \
  ATTRIBUTES [[gnu::noinline]] uint64_t tableRun##ISA(double middle, double a, double b, const double* c,           \
                                                      const double* d, uint8_t* at, uint64_t i, uint64_t n,         \
                                                      tTablePiece piece, bool streamed) {                           \
    return streamed ? tableRunOf<LANES, true>(middle, a, b, c, d, at, i, n, piece, stream##ISA, inside##ISA)        \
                    : tableRunOf<LANES, false>(middle, a, b, c, d, at, i, n, piece, stream##ISA, inside##ISA);      \
  }                                                                                                                 \
  ATTRIBUTES [[gnu::noinline]] void plainBlock##ISA(double middle, double a, double b, const double* c,             \
                                                    const double* d, uint64_t n, uint8_t* at, bool streaming) {    \
    plainBlockOf<LANES>(middle, a, b, c, d, n, at, streaming, stream##ISA);                                        \
  }                                                                                                                 \
  ATTRIBUTES void blockValues##ISA(double middle, double a, double b, const double* c, const double* d, uint64_t n, \
                                   uint8_t* at, const tCustomScale* scale, bool streaming) {                        \
    blockValuesOf<LANES>(middle, a, b, c, d, n, at, scale, streaming, stream##ISA, tableRun##ISA, plainBlock##ISA); \
  }

QZVYX_FORMS(, 2, Sse2)

#if defined(__x86_64__) && !defined(__clang__)
// The wider forms, without contraction into fused multiply-adds (which
// would round otherwise than the other forms). Built by g++ only: clang
// takes neither the attribute nor the wide vectors through the templates.
#define QZVYX_WIDER(isa) __attribute__((target(isa), optimize("fp-contract=off")))
QZVYX_WIDER("avx") inline void streamAvx(uint8_t* to, tLanesOf<4>::type values) {
  _mm256_stream_pd(reinterpret_cast<double*>(to), __m256d(values));
}
QZVYX_WIDER("avx")
inline bool insideAvx(tLanesOf<4>::type x, tLanesOf<4>::type low, tLanesOf<4>::type high) {
  return _mm256_movemask_pd(_mm256_and_pd(_mm256_cmp_pd(__m256d(x), __m256d(low), _CMP_GT_OQ),
                                          _mm256_cmp_pd(__m256d(x), __m256d(high), _CMP_LE_OQ))) == 0xF;
}
QZVYX_FORMS(QZVYX_WIDER("avx"), 4, Avx)

QZVYX_WIDER("avx512f") inline void streamAvx512(uint8_t* to, tLanesOf<8>::type values) {
  _mm512_stream_pd(reinterpret_cast<double*>(to), __m512d(values));
}
QZVYX_WIDER("avx512f")
inline bool insideAvx512(tLanesOf<8>::type x, tLanesOf<8>::type low, tLanesOf<8>::type high) {
  return (_mm512_cmp_pd_mask(__m512d(x), __m512d(low), _CMP_GT_OQ) &
          _mm512_cmp_pd_mask(__m512d(x), __m512d(high), _CMP_LE_OQ)) == 0xFF;
}
QZVYX_FORMS(QZVYX_WIDER("avx512f"), 8, Avx512)
#undef QZVYX_WIDER

// The widest form the processor runs (the same values in each).
tBlockValues widestBlockValues() {
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512f")) return blockValuesAvx512;
  if (__builtin_cpu_supports("avx")) return blockValuesAvx;
  return blockValuesSse2;
}
#else
tBlockValues widestBlockValues() { return blockValuesSse2; }
#endif
#undef QZVYX_FORMS

const tBlockValues gBlockValues = widestBlockValues();

// A channel's values of one read from this size on are streamed past the
// cache: a read that size is no longer read back from the cache, and its
// values would only push out what is. A smaller one (the common case of a
// program that reads a buffer's worth again and again into the same array)
// is stored through the cache, where the array already is. The choice is
// the read's, made from all it asks for, not from each of its blocks.
constexpr uint64_t kStreamedChannelBytes = uint64_t(4) << 20;

// The f64 values of an analog input side by side, scaled by the signal's
// scale when it has one; `streaming`: the read's values go past the cache.
void writeAnalogF64(const tSignal& s, const tSineSampling& sampling, uint8_t* at, uint64_t first, uint64_t count,
                    bool streaming) {
  const tCustomScale* scale = s.scale.get();
  forEachAnalogBlock(s, sampling, first, count,
                     [&](uint64_t done, uint64_t n, double a, double b, const double* c, const double* d) {
                       gBlockValues(s.middle, a, b, c, d, n, at + done * sizeof(double), scale, streaming);
                     });
  _mm_sfence();  // the streamed values are in place before anyone reads them
}

// The analog values of a block, converted, one every `stride` bytes.
template <class Convert>
void writeAnalog(const tReadChannel& channel, uint8_t* at, uint64_t stride, uint64_t first, uint64_t count,
                 Convert convert) {
  forEachAnalogValue(channel.signal, *channel.sine, first, count,
                     [&](uint64_t i, double value) { put(at + i * stride, convert(value)); });
}

// The values of a calculated channel: its rosette's equation on its gages'
// strains of each scan, converted, one every `stride` bytes.
template <class Convert>
void writeCalculated(const tReadChannel& channel, uint8_t* at, uint64_t stride, uint64_t first, uint64_t count,
                     Convert convert) {
  constexpr uint64_t kChunk = 256;
  double strains[3][kChunk];
  for (uint64_t done = 0; done < count;) {
    const uint64_t n = std::min<uint64_t>(kChunk, count - done);
    for (size_t g = 0; g < channel.gages.size() && g < 3; ++g)
      forEachAnalogValue(channel.gages[g]->signal, *channel.gages[g]->sine, first + done, n,
                         [&](uint64_t i, double value) { strains[g][i] = value; });
    for (uint64_t i = 0; i < n; ++i) {
      const double scan[3] = {strains[0][i], strains[1][i], strains[2][i]};
      put(at + (done + i) * stride, convert(rosetteValue(*channel.channel.calculation, scan)));
    }
    done += n;
  }
}

// The {voltage, current} pairs of a power channel's block, one every
// `stride` bytes: as values (format 15) or as the two 16-bit codes at full
// scale of the two ranges (format 23). Calls pair(i, voltage, current).
template <class Pair>
void forEachPowerPair(const tReadChannel& channel, uint64_t first, uint64_t count, Pair&& pair) {
  const tPowerChannel& power = channel.channel.power;
  if (power.kind == tPowerChannel::kSupply) {
    // A supply's sample depends on k only through its ripple, of period
    // kPowerRipplePeriod: each phase's pair is made once.
    const double ohms = powerLoadOhms(channel.channel.physicalChannel);
    double voltages[kPowerRipplePeriod], currents[kPowerRipplePeriod];
    for (uint64_t phase = 0; phase < kPowerRipplePeriod; ++phase)
      powerSupplySample(power, ohms, phase, voltages[phase], currents[phase]);
    for (uint64_t i = 0; i < count; ++i) {
      const uint64_t phase = (first + i) % kPowerRipplePeriod;
      pair(i, voltages[phase], currents[phase]);
    }
    return;
  }
  // A calculated power: the voltage input's value with the current input's
  // value of the same sample.
  forEachAnalogBlock(channel.signal, *channel.sine, first, count,
                     [&](uint64_t done, uint64_t n, double a, double b, const double* c, const double* d) {
                       const tSignal& s = channel.signal;
                       const tSignal& t = channel.currentSignal;
                       forEachAnalogValue(t, *channel.currentSine, first + done, n, [&](uint64_t i, double current) {
                         pair(done + i, s.middle + (a * c[i] + b * d[i]), current);
                       });
                     });
}

void writePowerSamples(const tReadChannel& channel, uint8_t* at, uint64_t stride, uint64_t first, uint64_t count,
                       tScaledDataFormat format) {
  const tPowerChannel& power = channel.channel.power;
  using tPair = nQZMSRL100::tPowerVoltageAndCurrentF64;
  if (format == iScaler::kScaledPowerF64 && power.kind == tPowerChannel::kSupply && stride == sizeof(tPair)) {
    // A supply's pairs side by side: its period of pairs, from the block's
    // phase on, stored again and again.
    constexpr uint64_t kPeriod = kPowerRipplePeriod;
    tPair period[2 * kPeriod];
    forEachPowerPair(channel, first, 2 * kPeriod,
                     [&](uint64_t i, double voltage, double current) { period[i] = tPair{voltage, current}; });
    uint64_t i = 0;
    for (; i + kPeriod <= count; i += kPeriod) std::memcpy(at + i * sizeof(tPair), period, sizeof(tPair) * kPeriod);
    std::memcpy(at + i * sizeof(tPair), period, sizeof(tPair) * (count - i));
    return;
  }
  if (format == iScaler::kScaledPowerF64)
    return forEachPowerPair(channel, first, count, [&](uint64_t i, double voltage, double current) {
      put(at + i * stride, nQZMSRL100::tPowerVoltageAndCurrentF64{voltage, current});
    });
  const double voltageScale = std::max({std::fabs(channel.channel.minimum), std::fabs(channel.channel.maximum), 1e-300});
  const double currentScale = std::max({std::fabs(power.currentMinimum), std::fabs(power.currentMaximum), 1e-300});
  forEachPowerPair(channel, first, count, [&](uint64_t i, double voltage, double current) {
    put(at + i * stride, nQZMSRL100::tPowerVoltageAndCurrentI16{int16_t(analogCode(voltage, voltageScale, 32767.0)),
                                                                int16_t(analogCode(current, currentScale, 32767.0))});
  });
}

// Writes `count` samples of the channel, from the run's sample `first`, at
// `at` and every `stride` bytes after it, sampled at `rate`. A sample of
// formats 16 to 22 is padded with 0 up to the layout's width.
void writeSamples(const tReadChannel& channel, uint8_t* at, uint64_t stride, uint64_t first, uint64_t count,
                  double rate, tScaledDataFormat format, uint32_t layoutWidth, const tSampleTimes& times,
                  bool streamed) {
  using F = iScaler;
  const tSignal& s = channel.signal;
  if (channel.sampleClass == kSampleClassCounter)
    return writeCounterSamples(s.counter, times, at, stride, first, count, format);
  if (channel.channel.power.kind != tPowerChannel::kNone)
    return writePowerSamples(channel, at, stride, first, count, format);
  auto tick = [rate](uint64_t k) { return signalTick(k, rate); };
  if (channel.channel.calculation) {
    switch (format) {
      case F::kScaledF64: return writeCalculated(channel, at, stride, first, count, [](double v) { return v; });
      case F::kScaledUnscaledI16:
        return writeCalculated(channel, at, stride, first, count, [&](double v) { return analogCode16(s, v); });
      case F::kScaledUnscaledI32:
        return writeCalculated(channel, at, stride, first, count, [&](double v) { return analogCode32(s, v); });
      case F::kScaledU32:
        return writeCalculated(channel, at, stride, first, count,
                               [&](double v) { return uint32_t(analogCode32(s, v)); });
      default: return;
    }
  }
  switch (format) {
    case F::kScaledF64:
      if (stride == sizeof(double)) return writeAnalogF64(s, *channel.sine, at, first, count, streamed);
      if (s.scale)
        return writeAnalog(channel, at, stride, first, count, [&](double v) { return s.scale->scale(v); });
      return writeAnalog(channel, at, stride, first, count, [](double v) { return v; });
    case F::kScaledUnscaledI16:
      return writeAnalog(channel, at, stride, first, count, [&](double v) { return analogCode16(s, v); });
    case F::kScaledUnscaledI32:
      return writeAnalog(channel, at, stride, first, count, [&](double v) { return analogCode32(s, v); });
    case F::kScaledU32:
      return writeAnalog(channel, at, stride, first, count, [&](double v) { return uint32_t(analogCode32(s, v)); });
    case F::kScaledPortU8: return fillByTick<uint8_t>(s, at, stride, first, count, rate);
    case F::kScaledPortU16: return fillByTick<uint16_t>(s, at, stride, first, count, rate);
    case F::kScaledPortU32: return fillByTick<uint32_t>(s, at, stride, first, count, rate);
    case F::kScaledDigitalLines:
    case F::kScaledDigitalWaveform:
      for (uint64_t k = first, end = first + count; k < end; ++k, at += stride) {
        const uint64_t t = tick(k);
        for (uint32_t line = 0; line < channel.lines; ++line) at[line] = lineState(s, line, t);
        if (layoutWidth > channel.lines) std::memset(at + channel.lines, 0, layoutWidth - channel.lines);
      }
      return;
    default:
      return;
  }
}

// A channel's scaler: writes its samples of the reader's block.
class tChannelScaler final : public iScaler {
 public:
  tChannelScaler(const tReadChannel& channel, uint32_t index) : _channel(channel), _index(index) {}
  uint32_t getScaledDataWidth(tScaledDataFormat format, tStatus2& status) const override {
    return answerScaledDataWidth(status.isFatal() ? 0 : widthIn(_channel, format), _channel.channel.name, format,
                                 kErrorReadFormatNotSupported, status);
  }
  void scale(void* address, uint32_t strideBytes, uint64_t valueA, uint64_t valueB, uint64_t, void* context,
             tScaledDataFormat format, tStatus2& status) override {
    if (status.isFatal()) return;
    const auto* block = static_cast<const tReadBlock*>(context);
    if (!address || !block || block->magic != kReadBlockMagic || valueA != block->count || valueB != block->first)
      return setError(status, kErrorMissingObject, kFile, __LINE__);
    uint32_t width = widthIn(_channel, format);
    if (!width) return setError(status, kErrorReadFormatNotSupported, kFile, __LINE__);
    if (!_channel.loopbackOutput.empty())
      return measureOutputLevels(_channel.loopbackOutput, block->times.start,
                                 block->times.timed ? block->times.rate : 0.0, block->first, block->count,
                                 _channel.channel.minimum, _channel.channel.maximum, static_cast<uint8_t*>(address),
                                 strideBytes, format);
    // An analog input is sampled only once the reader has its sampling.
    if (_channel.sampleClass == kSampleClassAnalog && !_channel.sine)
      return setError(status, kErrorMissingObject, kFile, __LINE__);
    for (const tReadChannel* gage : _channel.gages)
      if (!gage->sine) return setError(status, kErrorMissingObject, kFile, __LINE__);
    uint32_t layoutWidth = std::min<uint32_t>(block->maxWidth, strideBytes ? strideBytes : width);
    writeSamples(_channel, static_cast<uint8_t*>(address), strideBytes, block->first, block->count, block->rate,
                 format, std::max(layoutWidth, width), block->times, block->streamed);
    // A scripted first sample: its bytes in place of the lines' states.
    if (block->scriptedLines && _index < block->scriptedLines->size() && iScaler::isWidthFormat(format)) {
      const std::vector<uint8_t>& bytes = (*block->scriptedLines)[_index];
      if (!bytes.empty()) std::memcpy(address, bytes.data(), std::min<size_t>(bytes.size(), width));
    }
  }

 private:
  const tReadChannel& _channel;
  uint32_t _index;  // among the channels of its class
};

// A digital channel's lines: those it was made with, else its physical
// channel's (a line, or every line of a port).
std::vector<tWideString> linesOf(const tChannel& channel) {
  if (!channel.lines.empty()) return channel.lines;
  nQZMHWCF100::tPhysicalChannel physical;
  tStatus2 ignored;
  nQZMHWCF100::tHardwareConfiguration& hardware = nQZMHWCF100::tHardwareConfiguration::getInstance();
  hardware.findPhysicalChannel(channel.physicalChannel, physical, ignored);
  std::vector<tWideString> lines;
  if (ignored.isFatal()) return lines;
  if (physical.kind == nQZMHWCF100::kPhysicalLine) lines.push_back(physical.name);
  if (physical.kind == nQZMHWCF100::kPhysicalPort)
    for (uint32_t line = 0; line < physical.device->linesPerPort; ++line)
      lines.push_back(physical.name + u"/line" + numberText(uint64_t(line)));
  return lines;
}

// The output a loop-back input measures (folded); empty for another channel.
tWideString loopbackOutputOf(const tChannel& channel) {
  nQZMHWCF100::tPhysicalChannel physical;
  tStatus2 ignored;
  nQZMHWCF100::tHardwareConfiguration::getInstance().findPhysicalChannel(channel.physicalChannel, physical, ignored);
  return nQZMHWCF100::foldName(physical.loopbackOutput);
}

bool sameChannels(const std::vector<tChannel>& a, const std::vector<tChannel>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].name != b[i].name || a[i].physicalChannel != b[i].physicalChannel || a[i].kind != b[i].kind ||
        a[i].minimum != b[i].minimum || a[i].maximum != b[i].maximum || a[i].units != b[i].units ||
        a[i].lines != b[i].lines || !(a[i].power == b[i].power))
      return false;
  return true;
}

const char* unitsOf(const tChannel& channel) {
  switch (channel.kind) {
    case kChannelAnalogInput:
      switch (channel.units) {
        case nQZVYXA100::kCurrentUnitsAmps: return "A";
        case nQZVYXA100::kTemperatureDegC: return "deg C";
        case nQZVYXA100::kTemperatureDegF: return "deg F";
        case nQZVYXA100::kTemperatureKelvins: return "K";
        case nQZVYXA100::kTemperatureDegR: return "deg R";
        case nQZVYXA100::kResistanceUnitsOhms: return "Ohms";
        case nQZVYXA100::kFrequencyUnitsHertz: return "Hz";
        case nQZVYXA100::kUnitsFromCustomScale: return "";
        default: return "V";
      }
    case kChannelCounterInput: return "Ticks";
    default: return "";
  }
}

// The samples per channel the run has acquired by `now`; every sample of a
// run on demand is there at once.
uint64_t acquiredBy(const tTaskModel::tRunView& view, tClock::time_point now) {
  if (!view.timed) return std::numeric_limits<uint64_t>::max();
  // Nothing before the trigger; with a reference trigger, nothing before it.
  if (view.awaitingTrigger || now < view.availableAt) return 0;
  tClock::time_point until = std::min(now, view.stoppedAt);
  if (until <= view.startedAt || !(view.rate > 0)) return 0;
  double count = std::floor(std::chrono::duration<double>(until - view.startedAt).count() * view.rate);
  uint64_t acquired = count >= 1.8e19 ? std::numeric_limits<uint64_t>::max() : uint64_t(count);
  return view.finite ? std::min(acquired, view.samples) : acquired;
}

nQZMSEL200::tSSTimeAbsolute absoluteTime(std::chrono::system_clock::time_point wall, double offsetSeconds) {
  using namespace std::chrono;
  int64_t ns = duration_cast<nanoseconds>(wall.time_since_epoch()).count() + int64_t(std::llround(offsetSeconds * 1e9));
  int64_t seconds = ns / 1000000000;
  int64_t rest = ns % 1000000000;
  if (rest < 0) rest += 1000000000, --seconds;
  nQZMSEL200::tSSTimeAbsolute time;
  time.seconds = seconds;
  time.fraction = uint64_t((static_cast<unsigned __int128>(rest) << 64) / 1000000000u);
  return time;
}

nQZMSEL200::tSSTimeRelative relativeTime(double seconds) {
  nQZMSEL200::tSSTimeRelative time;
  double whole = std::floor(seconds);
  double fraction = std::ldexp(seconds - whole, 64);
  time.seconds = int64_t(whole);
  time.fraction = fraction >= 18446744073709551615.0 ? std::numeric_limits<uint64_t>::max() : uint64_t(fraction);
  return time;
}

}  // namespace

nQZMSEL200::tSSTimeAbsolute sampleTimeOf(const tTaskModel::tRunView& view, uint64_t sample) {
  return absoluteTime(view.startedAtWall, view.rate > 0 ? double(sample + 1) / view.rate : 0.0);
}

tSampleTimes sampleTimesOf(const tTaskModel::tRunView& view) {
  tSampleTimes times;
  times.timed = view.timed && view.rate > 0;
  times.rate = view.rate;
  // The signals' time origin: the run's samples before the first delivered
  // one (a trigger's offset) lie before its start.
  times.start = view.startedAt;
  times.startWall = view.startedAtWall;
  if (view.signalOffset && times.timed) {
    const auto before = std::chrono::duration<double>(double(view.signalOffset) / view.rate);
    times.start -= std::chrono::duration_cast<tClock::duration>(before);
    times.startWall -= std::chrono::duration_cast<std::chrono::system_clock::duration>(before);
  }
  times.now = tClock::now();
  times.nowWall = std::chrono::system_clock::now();
  return times;
}

// The channels of one sample class, with the lists the strategies get.
struct tTaskReader::tClassChannels {
  std::vector<tReadChannel> channels;
  std::vector<std::unique_ptr<tChannelScaler>> scalerObjects;
  nQZPAL100::tVector<nQZMSRL100::tScaler> scalers;  // by channel ID
  nQZPAL100::tVector<uint32_t> ids;                 // 0, 1, ...
};

// The reader's retrieved attributes: the samples available and acquired,
// from the task's current or last run (before the first run, as they are).
void retrieveRunFigures(void* reader, tAttributeBase& attribute, tStatus2& status) {
  if (status.isFatal()) return;
  if (attribute.identifier == kAttributeInputBufferSize) {
    // While never configured, the size the reader chooses by the rate.
    auto* size = nQZORB100::orbCast<nQZMEL200::tAttribute<uint64_t>>(&attribute);
    if (size && size->state != nQZMEL200::kAttributeStateSet)
      size->coercedValue = static_cast<tTaskReader*>(reader)->bufferSize();
    return;
  }
  const bool available = attribute.identifier == kAttributeReadAvailable;
  if (!available && attribute.identifier != kAttributeReadTotalAcquired) return;
  uint64_t there = 0, acquired = 0;
  if (!static_cast<tTaskReader*>(reader)->runFigures(there, acquired)) return;
  if (available) {
    if (auto* typed = nQZORB100::orbCast<nQZMEL200::tAttribute<uint32_t>>(&attribute))
      typed->coercedValue = uint32_t(std::min<uint64_t>(there, UINT32_MAX));
  } else if (auto* typed = nQZORB100::orbCast<nQZMEL200::tAttribute<uint64_t>>(&attribute)) {
    typed->coercedValue = acquired;
  }
}

// The channels a read delivers: those the read attribute 0x1823 names, in
// its order (names compared ignoring case), or all when it names none.
const nQZMEL200::tWStringVector* channelsToReadOf(const tTransferAttributes& attributes) {
  auto* list = attributes.typed<nQZMEL200::tWStringVector>(kAttributeChannelsToRead);
  return list && !list->coercedValue.empty() ? &list->coercedValue : nullptr;
}
bool namesChannel(const nQZMEL200::tAttributeWString& name, const tChannel& channel) {
  return nQZMHWCF100::foldName(std::u16string(name.view())) == nQZMHWCF100::foldName(channel.name);
}
bool isInputChannel(const tChannel& channel) {
  return channel.kind == kChannelAnalogInput || channel.kind == kChannelDigitalInput ||
         channel.kind == kChannelCounterInput;
}

// The coercer of the channels to read: refuses, at the set, a name that
// names no input channel of the task (the first such name in the report).
class tChannelsToReadCheck final : public nQZMEL200::iCoercer<nQZMEL200::tWStringVector> {
 public:
  void coerce(nQZMEL200::tWStringVector& candidate, nQZMEL200::tAttributeID, void* context,
              tStatus2& status) override {
    if (status.isFatal() || !context) return;
    guardAllocation(status, kFile, __LINE__, [&] {
      const std::vector<tChannel> channels =
          static_cast<tTaskReader*>(context)->task().model().configuration().channels.channels();
      for (const nQZMEL200::tAttributeWString& name : candidate) {
        const bool found = std::any_of(channels.begin(), channels.end(), [&](const tChannel& channel) {
          return isInputChannel(channel) && namesChannel(name, channel);
        });
        if (!found)
          return tErrorReport().context(std::u16string(name.view())).raise(status, kErrorChannelNotInTask, kFile,
                                                                          __LINE__);
      }
    });
  }
};
tChannelsToReadCheck gChannelsToReadCheck;

// A commit of the new-file request: with the value 1, the next numbered
// file of the logging path.
void requestNumberedFile(void* reader, tAttributeBase& attribute, tStatus2& status) {
  auto* request = nQZORB100::orbCast<nQZMEL200::tAttribute<uint32_t>>(&attribute);
  if (!request || request->coercedValue != 1) return;
  auto& self = *static_cast<tTaskReader*>(reader);
  tWideString base;
  if (auto* path = self.attributes().typed<nQZMEL200::tAttributeWString>(kAttributeLoggingFilePath))
    guardAllocation(status, kFile, __LINE__, [&] { base = tWideString(path->coercedValue.view()); });
  self.requestNewFile(u"", base, status);
}

tTaskReader* newTaskReader(tTask& task) { return new tTaskReader(task); }
void deleteTaskReader(tTaskReader* reader) { delete reader; }

tTaskReader::tTaskReader(tTask& task)
    : _task(task),
      _attributes(tAttributeOwnerKind::kReader, &task.model().taskAttributes(), kAttributeReadTimeout,
                  task.cachedReadTimeout()),
      _classes(new tClassChannels[3]) {
  tStatus2 status;
  _attributes.createCatalogueAttributes(status);
  if (status.isFatal()) throw std::bad_alloc();
  _attributes.retrieveWith(retrieveRunFigures, this);
  _attributes.commitWith(kAttributeLoggingStartNewFile, requestNumberedFile, this);
  task.model().setInputStartCheck(this);
  _attributes.copyCommitsInto(&task.waveformAttributeMode(), &task.readAllAvailableSamples());
  if (auto* toRead = _attributes.typed<nQZMEL200::tWStringVector>(kAttributeChannelsToRead)) {
    toRead->coercer = &gChannelsToReadCheck;
    toRead->coercerContext = this;
  }
}

tTaskReader::~tTaskReader() {
  try {
    logEndedRun();  // a destroyed task's run has ended
  } catch (...) {
  }
  _task.model().setInputStartCheck(nullptr);
}

// --- Channels ---

void tTaskReader::refreshChannels(const tTaskModel::tRunView& view, tStatus2& status) {
  if (status.isFatal()) return;
  // A running task's channels cannot change.
  if (view.running && view.run == _channelsRun) return;
  guardAllocation(status, kFile, __LINE__, [&] {
    std::vector<tChannel> channels = _task.model().configuration().channels.channels();
    if (const nQZMEL200::tWStringVector* toRead = channelsToReadOf(_attributes)) {
      std::vector<tChannel> chosen;
      for (const nQZMEL200::tAttributeWString& name : *toRead)
        for (const tChannel& channel : channels)
          if (isInputChannel(channel) && namesChannel(name, channel)) chosen.push_back(channel);
      channels = std::move(chosen);
    }
    // A counter's settings live in its attributes alone: its signal is made again each time.
    const bool counters = std::any_of(channels.begin(), channels.end(),
                                      [](const tChannel& c) { return c.kind == kChannelCounterInput; });
    // So is a bridge's or thermocouple's: its task calibrations live in its attributes.
    const bool calibrated = std::any_of(channels.begin(), channels.end(), [](const tChannel& c) {
      int32_t usage = 0;
      return c.attributes && readChannelValue(*c.attributes, kAttributeAIMeasurementType, usage) &&
             (isBridgeUsage(usage) || usage == nQZVYXA100::kUsageThermocouple);
    });
    if (counters || calibrated || !sameChannels(channels, _configured)) {
      std::unique_ptr<tClassChannels[]> classes(new tClassChannels[3]);
      for (const tChannel& channel : channels) {
        tReadChannel read;
        switch (channel.kind) {
          case kChannelAnalogInput: read.sampleClass = kSampleClassAnalog; break;
          case kChannelDigitalInput: read.sampleClass = kSampleClassDigital; break;
          case kChannelCounterInput: read.sampleClass = kSampleClassCounter; break;
          default: continue;
        }
        read.channel = channel;
        if (read.sampleClass == kSampleClassDigital) read.channel.lines = linesOf(channel);
        read.lines = uint32_t(read.channel.lines.size());
        read.signal = makeSignal(read.channel);
        if (channel.power.kind == tPowerChannel::kCalculated) {
          // The current input as a channel of its own, in amperes.
          tChannel current = channel;
          current.physicalChannel = channel.power.currentPhysicalChannel;
          current.minimum = channel.power.currentMinimum;
          current.maximum = channel.power.currentMaximum;
          read.currentSignal = makeSignal(current);
        }
        read.nameUtf8 = nQZMHWCF100::utf8FromWide(channel.name);
        if (read.sampleClass == kSampleClassAnalog) read.loopbackOutput = loopbackOutputOf(channel);
        read.unitsUtf8 = unitsOf(channel);
        classes[read.sampleClass - 1].channels.push_back(std::move(read));
      }
      // A calculated channel reads its gages, which its task holds before it.
      for (tReadChannel& read : classes[kSampleClassAnalog - 1].channels) {
        if (!read.channel.calculation) continue;
        for (const tWideString& gage : read.channel.calculation->gages)
          for (const tReadChannel& other : classes[kSampleClassAnalog - 1].channels)
            if (!other.channel.calculation && nQZMHWCF100::namesEqual(other.channel.name, gage))
              read.gages.push_back(&other);
        if (read.gages.size() != read.channel.calculation->gages.size())
          return setError(status, kErrorMissingObject, kFile, __LINE__);
      }
      for (size_t c = 0; c < 3; ++c) {
        tClassChannels& cls = classes[c];
        for (const tReadChannel& read : cls.channels) {
          cls.scalerObjects.push_back(std::make_unique<tChannelScaler>(read, uint32_t(cls.scalerObjects.size())));
          if (!cls.scalers.push_back(nQZMSRL100::tScaler{cls.scalerObjects.back().get()}) ||
              !cls.ids.push_back(uint32_t(cls.ids.size())))
            throw std::bad_alloc();
        }
      }
      _classes = std::move(classes);
      _configured = std::move(channels);
      ++_channelsMade;
    }
    _channelsRun = view.running ? view.run : UINT64_MAX;
  });
}

double tTaskReader::prepareSampling(double rate, tStatus2& status) {
  if (status.isFatal()) return 0.0;
  if (rate == _samplingRate && _sampledChannels == _channelsMade) return rate;
  std::vector<tReadChannel>& analog = _classes[kSampleClassAnalog - 1].channels;
  guardAllocation(status, kFile, __LINE__, [&] {
    std::vector<std::unique_ptr<tSineSampling>> samplings;
    auto samplingOf = [&](double frequency) -> const tSineSampling* {
      for (const auto& made : samplings)
        if (made->frequency == frequency) return made.get();
      return nullptr;
    };
    for (const tReadChannel& channel : analog)
      for (double frequency : {channel.signal.frequency, channel.currentSignal.frequency})
        if (!samplingOf(frequency)) samplings.push_back(makeSineSampling(frequency, rate));
    for (tReadChannel& channel : analog) {
      channel.sine = samplingOf(channel.signal.frequency);
      channel.currentSine = samplingOf(channel.currentSignal.frequency);
    }
    _samplings = std::move(samplings);
    _samplingRate = rate;
    _sampledChannels = _channelsMade;
  });
  if (status.isNotFatal()) return rate;
  _samplingRate = 0.0;
  return 0.0;
}

const tTaskReader::tClassChannels* tTaskReader::classChannels(uint32_t sampleClass, tStatus2& status) {
  if (status.isFatal()) return nullptr;
  if (sampleClass < kSampleClassAnalog || sampleClass > kSampleClassCounter) {
    tErrorReport().number(nQZMDBG100::kReportKeyAttributeValue, sampleClass)
        .raise(status, kErrorValueNotSupported, kFile, __LINE__);
    return nullptr;
  }
  refreshChannels(_task.model().runView(), status);
  return status.isFatal() ? nullptr : &_classes[sampleClass - 1];
}

nQZMEL200::iAttribute* tTaskReader::getAttribute(uint32_t identifier, tStatus2& status) {
  if (status.isFatal()) return nullptr;
  return _attributes.getAttribute(identifier);
}

uint32_t tTaskReader::getNumberOfChannels(uint32_t sampleClass, tStatus2& status) {
  // Every input channel is of a class a read delivers.
  if (sampleClass == kSampleClassNone && status.isNotFatal()) return 0;
  tLock lock(_mutex);
  const tClassChannels* channels = classChannels(sampleClass, status);
  return channels ? uint32_t(channels->channels.size()) : 0;
}

uint32_t tTaskReader::getScaledDataWidth(uint32_t sampleClass, uint32_t channelIndex, tScaledDataFormat format,
                                         tStatus2& status) {
  tLock lock(_mutex);
  const tClassChannels* channels = classChannels(sampleClass, status);
  if (!channels) return 0;
  if (channelIndex >= channels->channels.size()) {
    tErrorReport().number(nQZMDBG100::kReportKeyAttributeValue, channelIndex)
        .raise(status, kErrorValueNotSupported, kFile, __LINE__);
    return 0;
  }
  return channels->scalerObjects[channelIndex]->getScaledDataWidth(format, status);
}

uint32_t tTaskReader::getMaxScaledDataWidth(uint32_t sampleClass, tScaledDataFormat format, tStatus2& status) {
  tLock lock(_mutex);
  const tClassChannels* channels = classChannels(sampleClass, status);
  uint32_t widest = 0;
  if (channels)
    for (const auto& scaler : channels->scalerObjects) widest = std::max(widest, scaler->getScaledDataWidth(format, status));
  return status.isFatal() ? 0 : widest;
}

bool tTaskReader::scaleOne(uint32_t sampleClass, uint32_t channelIndex, uint64_t sample, tScaledDataFormat format,
                           void* element) {
  tLock lock(_mutex);
  tStatus2 status;
  const tClassChannels* channels = classChannels(sampleClass, status);
  if (!channels || channelIndex >= channels->channels.size()) return false;
  // The sampling of the run, or of the run the task's timing would start.
  tTaskModel::tRunView view = _task.model().runView();
  if (!view.running) guardAllocation(status, kFile, __LINE__, [&] { view = _task.model().plannedRun(); });
  const double rate = prepareSampling(signalRate(view), status);
  tChannelScaler& scaler = *channels->scalerObjects[channelIndex];
  uint32_t width = scaler.getScaledDataWidth(format, status);
  if (status.isFatal()) return false;
  const tTaskModel::tRunView current = _task.model().runView();
  tReadBlock block{kReadBlockMagic, width, sample + (view.running ? current.signalOffset : 0), 1,
                   sampleTimesOf(current), rate};
  scaler.scale(element, width, 1, block.first, 0, &block, format, status);
  return status.isNotFatal();
}

void tTaskReader::scriptLineBytes(uint32_t channelIndex, const std::vector<uint8_t>& bytes) {
  tLock lock(_mutex);
  if (_scriptedLines.size() <= channelIndex) _scriptedLines.resize(size_t(channelIndex) + 1);
  _scriptedLines[channelIndex] = bytes;
}

// --- The run ---

uint64_t tTaskReader::bufferSizeFor(const tTaskModel::tRunView& view) const {
  if (auto* size = _attributes.typed<uint64_t>(kAttributeInputBufferSize))
    if (size->state == nQZMEL200::kAttributeStateSet) return size->coercedValue;
  if (view.rate <= 100) return 1000;
  if (view.rate <= 10000) return 10000;
  if (view.rate <= 1000000) return 100000;
  return 1000000;
}

void tTaskReader::setBufferSize(uint64_t samples, bool configured) {
  tLock lock(_mutex);
  if (auto* size = _attributes.typed<uint64_t>(kAttributeInputBufferSize)) {
    size->desiredValue = size->coercedValue = configured ? samples : 0;
    size->state = configured ? nQZMEL200::kAttributeStateSet : nQZMEL200::kAttributeStateDefault;
  }
}

uint64_t tTaskReader::bufferSize() {
  tLock lock(_mutex);
  tTaskModel::tRunView view = _task.model().runView();
  // A task that does not run yet will run at its current rate.
  if (!view.running) view.rate = _task.model().configuration().timing.rate;
  return bufferSizeFor(view);
}

bool tTaskReader::mayStart(const tTaskModel::tRunView&, bool timed, const tChannelList& channels, tStatus2& status) {
  if (!timed || bufferSizeFor(tTaskModel::tRunView()) != 0) return true;
  for (const tChannel& channel : channels.channels())
    if (channel.kind == kChannelAnalogInput || channel.kind == kChannelDigitalInput ||
        channel.kind == kChannelCounterInput) {
      tErrorReport().property(kAttributeInputBufferSize).number(nQZMDBG100::kReportKeyValue, uint64_t(0))
          .raise(status, kErrorBufferSizeZero, kFile, __LINE__);
      return false;
    }
  return true;
}

bool tTaskReader::ensureRunning(tTaskModel::tRunView& view, tStatus2& status) {
  view = _task.model().runView();
  if (view.destroyed) {
    setError(status, kErrorInvalidTask, kFile, __LINE__);
    return false;
  }
  bool started = false;
  if (!view.running) {
    uint32_t flush = 1;
    _task.model().control(kActionStart, flush, status);
    if (status.isFatal()) return false;
    view = _task.model().runView();
    started = true;
  }
  if (view.run != _positionRun) {
    // Samples on demand go on counting from run to run, so that reads that
    // start and stop such a task see its signal move on.
    _positionRun = view.run;
    if (view.timed) _position = 0;
    _positionMirror.store(_position);
    _positionRunMirror.store(_positionRun);
    _autoStarted = started;
    _lastFirst[0] = _lastFirst[1] = _lastFirst[2] = 0;
  }
  return true;
}

void tTaskReader::finishRun(tStatus2& status) {
  if (!_autoStarted) return;
  tTaskModel::tRunView view = _task.model().runView();
  if (!view.running || view.run != _positionRun) return;
  if (view.timed && !(view.finite && _position >= view.samples)) return;
  // The reads started this run and have all of it: it ends as it began.
  tStatus2 own;
  uint32_t flush = 1;
  _task.model().control(kActionStop, flush, own);
  _autoStarted = false;
  if (own.isFatal() && status.isNotFatal()) status = own;
}

template <class F, class R>
uint64_t tTaskReader::transfer(tTaskModel::tRunView& view, uint64_t wanted, F&& deliver, R&& ready,
                               tStatus2& status) {
  view = _task.model().runView();
  const uint64_t run = view.run, aborts = view.aborts;

  // The timeout of attribute 0x1224: -1 without limit, else seconds from now.
  double timeout = 0.0;
  const tClock::time_point deadline = _attributes.deadline(timeout, status);
  if (status.isFatal()) return 0;

  uint64_t delivered = 0;
  while (delivered < wanted && status.isNotFatal()) {
    const tClock::time_point now = tClock::now();
    const uint64_t acquired = acquiredBy(view, now);
    if (view.timed && !view.finite && acquired > _position && acquired - _position > bufferSizeFor(view)) {
      // The unread samples were overwritten: the next read goes on from the
      // samples acquired after this one.
      _position = acquired;
      _positionMirror.store(_position);
      tErrorReport().number(nQZMDBG100::kReportKeyAttributeValue, bufferSizeFor(view))
          .raise(status, kErrorReadOverwritten, kFile, __LINE__);
      break;
    }
    uint64_t take = std::min(acquired > _position ? acquired - _position : 0, wanted - delivered);
    if (take && !view.timed && !ready()) take = 0;
    if (take) {
      while (take && status.isNotFatal()) {
        uint64_t block = std::min(take, kTransferBlockSamples);
        deliver(_position, block, delivered);
        _position += block;
        _positionMirror.store(_position);
        delivered += block;
        take -= block;
      }
      continue;
    }
    if (view.destroyed) {
      setError(status, kErrorInvalidTask, kFile, __LINE__);
    } else if (view.aborts != aborts || view.run != run) {
      setError(status, kErrorTaskAborted, kFile, __LINE__);
    } else if (!view.running || (view.finite && acquired >= view.samples)) {
      tErrorReport().number(nQZMDBG100::kReportKeyAttributeValue, _position)
          .raise(status, kErrorReadBeyondFinalSample, kFile, __LINE__);
    } else if (now >= deadline) {
      tErrorReport().number(nQZMDBG100::kReportKeyAttributeValue, timeout)
          .raise(status, kErrorReadTimedOut, kFile, __LINE__);
    } else if (!view.timed) {
      // A sample on demand waits for what it measures, looking again each millisecond.
      std::this_thread::sleep_for(std::min<tClock::duration>(std::chrono::milliseconds(1), deadline - now));
      view = _task.model().runView();
    } else {
      // A continuous run is drained at least every half buffer, so that a
      // read of more than a buffer full keeps up with it.
      uint64_t next = wanted - delivered;
      if (view.timed && !view.finite) next = std::min(next, std::max<uint64_t>(1, bufferSizeFor(view) / 2));
      view = _task.model().waitForSamples(run, aborts, _position + next, deadline);
    }
  }
  return delivered;
}

// --- Reads ---

void tTaskReader::deliverAttributes(const tClassChannels& channels, uint64_t first, const tTaskModel::tRunView& view,
                                    iMultiChannelStreamAttributes2* receiver, tStatus2& status) {
  if (!receiver || status.isFatal()) return;
  int32_t mode = kWaveformAttributesTiming;
  if (auto* attribute = _attributes.typed<int32_t>(kAttributeReadWaveformAttributeMode))
    mode = attribute->coercedValue;
  if (mode != kWaveformAttributesTiming && mode != kWaveformAttributesTimingAndNamed) return;
  const bool paced = view.timed && view.rate > 0;
  const nQZMSEL200::tSSTimeAbsolute t0 =
      paced ? sampleTimeOf(view, first) : absoluteTime(std::chrono::system_clock::now(), 0.0);
  const nQZMSEL200::tSSTimeRelative dt = relativeTime(paced ? 1.0 / view.rate : 0.0);
  for (uint32_t k = 0; k < channels.channels.size(); ++k) {
    const tReadChannel& channel = channels.channels[k];
    receiver->setT0(k, t0, status);
    receiver->setDt(k, dt, status);
    if (mode != kWaveformAttributesTimingAndNamed) continue;
    using nQZMSEL200::tAttributeText;
    tAttributeText name = nQZMSEL200::kStreamAttributeChannelName, text = channel.nameUtf8.c_str();
    receiver->setTextAttribute(k, name, text, status);
    name = nQZMSEL200::kStreamAttributeUnits;
    text = channel.unitsUtf8.c_str();
    receiver->setTextAttribute(k, name, text, status);
    if (channel.sampleClass == kSampleClassAnalog) {
      name = nQZMSEL200::kStreamAttributeMinimum;
      receiver->setF64Attribute(k, name, channel.channel.minimum, status);
      name = nQZMSEL200::kStreamAttributeMaximum;
      receiver->setF64Attribute(k, name, channel.channel.maximum, status);
    }
    if (channel.sampleClass == kSampleClassDigital) {
      name = nQZMSEL200::kStreamAttributeLineCount;
      receiver->setIntegerAttributeA(k, name, int32_t(channel.lines), status);
    }
    name = nQZMSEL200::kStreamAttributeFirstSample;
    receiver->setIntegerAttributeB(k, name, uint32_t(first), status);
  }
}

// Whether every counter of the channels has the pulses a sample on demand
// measures.
static bool pulsesArrived(const std::vector<tReadChannel>& channels, const tSampleTimes& times) {
  for (const tReadChannel& channel : channels)
    if (channel.sampleClass == kSampleClassCounter && !counterHasPulses(channel.signal.counter, times)) return false;
  return true;
}

// The caller's data must hold every sample the read writes: as many
// channels, and each channel's sample as wide, as the strategy says. The
// widest channel's width in the format.
static uint32_t checkFit(const std::vector<tReadChannel>& channels, const tScalingStrategy& strategy,
                         tScaledDataFormat format, tStatus2& status) {
  uint32_t widest = 0;
  for (size_t k = 0; k < channels.size() && status.isNotFatal(); ++k) {
    uint32_t width = widthIn(channels[k], format);
    if (!width) {
      tErrorReport().context(channels[k].channel.name).number(nQZMDBG100::kReportKeyAttributeValue, uint32_t(format))
          .raise(status, kErrorReadFormatNotSupported, kFile, __LINE__);
    } else if (strategy.channelWidths &&
               (strategy.channelWidths->size() <= k || (*strategy.channelWidths)[k] < width)) {
      tErrorReport().context(channels[k].channel.name).number(nQZMDBG100::kReportKeyAttributeValue, width)
          .raise(status, kErrorReadDoesNotFit, kFile, __LINE__);
    }
    widest = std::max(widest, width);
  }
  if (status.isFatal()) return 0;
  const bool channelsFit =
      strategy.channelCount == tScalingStrategy::kEveryChannel || strategy.channelCount == int32_t(channels.size());
  const bool linesFit = !iScaler::isWidthFormat(format) || strategy.lineCount == tScalingStrategy::kEveryLine ||
                        widest <= strategy.lineCount;
  if (!channelsFit || !linesFit)
    tErrorReport().number(nQZMDBG100::kReportKeyAttributeValue, uint64_t(channelsFit ? widest : channels.size()))
        .raise(status, kErrorReadDoesNotFit, kFile, __LINE__);
  return widest;
}

void tTaskReader::readScaled(uint32_t sampleClass, uint64_t samplesPerChannel, iScalingStrategy* strategy,
                             uint64_t* samplesPerChannelRead, iMultiChannelStreamAttributes2* receiver,
                             tStatus2& status) {
  if (status.isFatal()) return;
  if (!samplesPerChannelRead || !strategy) return setError(status, kErrorNullOutput, kFile, __LINE__);
  *samplesPerChannelRead = 0;
  if (refusedWhileLogging(status)) return;
  tLock lock(_mutex);
  const tClassChannels* channels = classChannels(sampleClass, status);
  if (!channels) return;
  if (channels->channels.empty()) {
    tErrorReport().number(nQZMDBG100::kReportKeyAttributeValue, sampleClass)
        .raise(status, kErrorReadNoChannels, kFile, __LINE__);
    return;
  }
  auto* base = dynamic_cast<tScalingStrategy*>(strategy);
  if (!base) return setError(status, kErrorWrongClass, kFile, __LINE__);
  const tScaledDataFormat format = strategy->getScaledDataFormat(status);
  if (status.isFatal()) return;
  uint32_t widest = checkFit(channels->channels, *base, format, status);
  if (status.isFatal()) return;

  uint64_t delivered = 0;
  tTaskModel::tRunView view;
  if (samplesPerChannel && ensureRunning(view, status)) {
    // The run's channels are those checked, unless the task changed meanwhile.
    const tClassChannels* running = classChannels(sampleClass, status);
    if (running && running != channels) widest = checkFit(running->channels, *base, format, status);
    channels = status.isFatal() ? nullptr : running;
  }
  if (channels) {
    strategy->setChannelIDVtr(channels->ids, status);
    strategy->setScalerVtr(channels->scalers, status);
  }
  if (channels && samplesPerChannel && status.isNotFatal()) {
    _lastFirst[sampleClass - 1] = _position;
    const double rate = prepareSampling(signalRate(view), status);
    const uint64_t first = _position;
    const tClock::time_point startedBefore = view.startedAt;
    deliverAttributes(*channels, first, view, receiver, status);
    tReadBlock block{kReadBlockMagic, widest, 0, 0, sampleTimesOf(view), rate};
    block.streamed = samplesPerChannel >= kStreamedChannelBytes / sizeof(double);
    const bool scripted = iScaler::isWidthFormat(format) && sampleClass == kSampleClassDigital && !_scriptedLines.empty();
    // The clock's now matters only to counters and to samples on demand:
    // a timed run's other samples need their times again only when the
    // run's start moved (a trigger).
    const bool timesEachBlock = sampleClass == kSampleClassCounter || !view.timed;
    tTaskModel::tRunView timesFor = view;
    delivered = transfer(
        view, samplesPerChannel,
        [&](uint64_t first, uint64_t n, uint64_t offset) {
          block.first = first + view.signalOffset;
          block.count = n;
          if (timesEachBlock || view.startedAt != timesFor.startedAt || view.startedAtWall != timesFor.startedAtWall ||
              view.signalOffset != timesFor.signalOffset || view.rate != timesFor.rate || view.timed != timesFor.timed) {
            block.times = sampleTimesOf(view);
            timesFor = view;
          }
          block.scriptedLines = scripted && offset == 0 ? &_scriptedLines : nullptr;
          uint64_t valueA = n, valueB = block.first;
          strategy->scale(samplesPerChannel, offset, &block, valueA, valueB, nullptr, status);
        },
        [&] { return pulsesArrived(channels->channels, sampleTimesOf(view)); }, status);
    if (scripted && delivered) _scriptedLines.clear();
    // A trigger that came during the read placed its samples in time anew.
    if (view.startedAt != startedBefore && delivered) {
      tStatus2 timing;
      deliverAttributes(*channels, first, view, receiver, timing);
    }
  }
  strategy->endScaling(samplesPerChannel, delivered, status);
  *samplesPerChannelRead = delivered;
  finishRun(status);
  writeLog(_task.model().runView());
}

namespace {

// Logs a read with its arguments and, once it is over, what it delivered.
class tReadLog {
 public:
  tReadLog(const char* entryPoint, const tTask& task, uint32_t sampleClass, uint64_t samplesPerChannel,
           const void* receiver, const uint64_t* samplesPerChannelRead)
      : _entry(entryPoint), _read(samplesPerChannelRead) {
    _entry.task("task", &task).number("sampleClass", sampleClass).number("samplesPerChannel", samplesPerChannel)
        .text("receiver", receiver ? u"given" : u"none");
  }
  ~tReadLog() { _entry.number("samplesPerChannelRead", _read ? *_read : uint64_t(0)); }

 private:
  tCallLogEntry _entry;
  const uint64_t* _read;
};

}  // namespace

void tTaskReader::read(uint32_t sampleClass, uint64_t samplesPerChannel, iScalingStrategy* strategy,
                       uint64_t* samplesPerChannelRead, iMultiChannelStreamAttributes2* receiver, tStatus2& status) {
  tReadLog log("iTaskReader::read", _task, sampleClass, samplesPerChannel, receiver, samplesPerChannelRead);
  readScaled(sampleClass, samplesPerChannel, strategy, samplesPerChannelRead, receiver, status);
  raiseScriptedFailure(status);
}

void tTaskReader::readWithAttributes(uint32_t sampleClass, uint64_t samplesPerChannel, iScalingStrategy* strategy,
                                     uint64_t* samplesPerChannelRead, iMultiChannelStreamAttributes2* receiver,
                                     tStatus2& status) {
  tReadLog log("iTaskReader::readWithAttributes", _task, sampleClass, samplesPerChannel, receiver,
               samplesPerChannelRead);
  readScaled(sampleClass, samplesPerChannel, strategy, samplesPerChannelRead, receiver, status);
  raiseScriptedFailure(status);
}

void tTaskReader::raiseScriptedFailure(tStatus2& status) {
  const int32_t code = _failAfterRead.exchange(0);
  if (code) status.setCode(code, "qzvyxTesting", "scripted", 1);
}

void tTaskReader::refetchAttributes(uint32_t sampleClass, iMultiChannelStreamAttributes2* receiver, tStatus2& status) {
  tCallLogEntry("iTaskReader::refetchAttributes").task("task", &_task).number("sampleClass", sampleClass)
      .text("receiver", receiver ? u"given" : u"none");
  if (status.isFatal() || !receiver) return;
  tLock lock(_mutex);
  const tClassChannels* channels = classChannels(sampleClass, status);
  if (channels) deliverAttributes(*channels, _lastFirst[sampleClass - 1], _task.model().runView(), receiver, status);
}

// --- Raw data ---

namespace {

// The bits of a channel in a raw scan. A calculated (rosette) channel has
// no codes of its own: the device delivers only its gages, which the raw
// scan holds, so it takes no room there.
uint32_t rawWidth(const tReadChannel& channel) {
  if (channel.channel.calculation) return 0;
  switch (channel.sampleClass) {
    case kSampleClassAnalog: return channel.channel.power.kind != tPowerChannel::kNone ? 32 : 16;
    case kSampleClassDigital: return channel.lines;
    case kSampleClassCounter: return 32;
  }
  return 0;
}

// The raw codes of `count` samples of the channel from the run's sample `first`.
void rawCodes(const tReadChannel& channel, uint64_t first, uint64_t count, double rate, const tSampleTimes& times,
              uint32_t* codes) {
  const tSignal& s = channel.signal;
  switch (channel.sampleClass) {
    case kSampleClassAnalog:
      // A power channel: the voltage code in the low 16 bits, the current
      // code in the high ones (the pair's layout in a little-endian word).
      if (channel.channel.power.kind != tPowerChannel::kNone)
        return writePowerSamples(channel, reinterpret_cast<uint8_t*>(codes), sizeof(uint32_t), first, count,
                                 iScaler::kScaledPowerI16);
      return forEachAnalogValue(s, *channel.sine, first, count,
                                [&](uint64_t i, double value) { codes[i] = uint16_t(analogCode16(s, value)); });
    case kSampleClassDigital:
      for (uint64_t i = 0; i < count; ++i) codes[i] = portValue(s, signalTick(first + i, rate));
      return;
    case kSampleClassCounter:
      for (uint64_t i = 0; i < count; ++i) codes[i] = counterRawValue(s.counter, times, first + i);
      return;
  }
}

// Writes the low `width` bits of `value` from bit `at` on, lowest first; a
// byte is cleared when its first bit is written, so that bits past the
// data stay 0.
void putBits(uint8_t* buffer, uint64_t at, uint32_t value, uint32_t width) {
  while (width) {
    uint8_t& byte = buffer[at / 8];
    uint32_t shift = uint32_t(at % 8);
    if (shift == 0) byte = 0;
    uint32_t n = std::min(width, 8 - shift);
    byte = uint8_t(byte | ((value & ((1u << n) - 1)) << shift));
    value = n == 32 ? 0 : value >> n;
    at += n;
    width -= n;
  }
}

}  // namespace

uint32_t tTaskReader::getRawDataWidthInBits(tStatus2& status) {
  if (status.isFatal()) return 0;
  tLock lock(_mutex);
  refreshChannels(_task.model().runView(), status);
  uint32_t bits = 0;
  if (status.isNotFatal())
    for (size_t c = 0; c < 3; ++c)
      for (const tReadChannel& channel : _classes[c].channels) bits += rawWidth(channel);
  return bits;
}

uint32_t tTaskReader::getRawDataWidth(tStatus2& status) { return (getRawDataWidthInBits(status) + 7) / 8; }

uint32_t tTaskReader::getDataWidthPerChannel(uint32_t sampleClass, uint32_t format, tStatus2& status) {
  tLock lock(_mutex);
  const tClassChannels* channels = classChannels(sampleClass, status);
  uint32_t widest = 0;
  if (channels)
    for (const tReadChannel& channel : channels->channels)
      widest = std::max(widest, widthIn(channel, tScaledDataFormat(format)));
  return status.isFatal() ? 0 : widest * elementBytes(format);
}

void tTaskReader::getChannelsToRead(uint32_t, nQZMEL200::tWStringVector& names, tStatus2& status) {
  if (status.isFatal()) return;
  names.clear();
  if (const nQZMEL200::tWStringVector* toRead = channelsToReadOf(_attributes)) {
    names.assign(*toRead);
  } else {
    const std::vector<tChannel> channels = _task.model().configuration().channels.channels();
    for (const tChannel& channel : channels)
      if (isInputChannel(channel)) names.push_back(nQZMEL200::tAttributeWString(channel.name.c_str()));
  }
  if (nQZMEL200::attributeValueAllocationFailed(names)) setError(status, kErrorOutOfMemory, kFile, __LINE__);
}

void tTaskReader::readRaw(uint64_t samplesPerChannel, void* buffer, uint64_t* samplesPerChannelRead, void*,
                          tStatus2& status) {
  tReadLog log("iTaskReader::readRaw", _task, 0, samplesPerChannel, nullptr, samplesPerChannelRead);
  if (status.isFatal()) return;
  if (!samplesPerChannelRead || (!buffer && samplesPerChannel)) return setError(status, kErrorNullOutput, kFile, __LINE__);
  *samplesPerChannelRead = 0;
  if (refusedWhileLogging(status)) return;
  tLock lock(_mutex);
  refreshChannels(_task.model().runView(), status);
  if (status.isFatal()) return;
  uint64_t bits = 0;
  for (size_t c = 0; c < 3; ++c)
    for (const tReadChannel& channel : _classes[c].channels) bits += rawWidth(channel);
  if (!bits) return setError(status, kErrorReadNoChannels, kFile, __LINE__);
  if (!samplesPerChannel) return;
  tTaskModel::tRunView view;
  if (!ensureRunning(view, status)) return;
  refreshChannels(view, status);
  const double rate = prepareSampling(signalRate(view), status);
  // Every channel's codes of one block, channel after channel.
  std::vector<const tReadChannel*> channels;
  std::vector<uint32_t> codes;
  guardAllocation(status, kFile, __LINE__, [&] {
    for (size_t c = 0; c < 3; ++c)
      for (const tReadChannel& channel : _classes[c].channels)
        if (rawWidth(channel)) channels.push_back(&channel);
    codes.resize(size_t(kTransferBlockSamples) * channels.size());
  });
  if (status.isFatal()) return;
  auto* bytes = static_cast<uint8_t*>(buffer);
  uint64_t delivered = transfer(
      view, samplesPerChannel,
      [&](uint64_t first, uint64_t n, uint64_t offset) {
        const tSampleTimes times = sampleTimesOf(view);
        for (size_t c = 0; c < channels.size(); ++c)
          rawCodes(*channels[c], first + view.signalOffset, n, rate, times, codes.data() + c * n);
        for (uint64_t i = 0; i < n; ++i) {
          uint64_t at = (offset + i) * bits;
          for (size_t c = 0; c < channels.size(); ++c) {
            const uint32_t width = rawWidth(*channels[c]);
            putBits(bytes, at, codes[c * n + i], width);
            at += width;
          }
        }
      },
      [&] { return pulsesArrived(_classes[kSampleClassCounter - 1].channels, sampleTimesOf(view)); },
      status);
  *samplesPerChannelRead = delivered;
  finishRun(status);
  writeLog(_task.model().runView());
}

// --- Samples available ---

uint64_t tTaskReader::samplesToRead(tStatus2& status) {
  if (status.isFatal()) return 0;
  tLock lock(_mutex);
  uint32_t readAll = 0;
  if (auto* attribute = _attributes.typed<uint32_t>(kAttributeReadAllAvailable))
    readAll = attribute->coercedValue;
  tTaskModel::tRunView view = _task.model().runView();
  if (!view.running) {
    // The read will start a run of the current timing.
    tTimingSettings timing;
    guardAllocation(status, kFile, __LINE__, [&] { timing = _task.model().configuration().timing; });
    if (status.isFatal()) return 0;
    if (timing.timingType == nQZVYXA100::kTimingOnDemand) return 1;
    if (timing.sampleMode == nQZVYXA100::kAcquisitionFinite && !readAll) return timing.samplesPerChannel;
    return 0;
  }
  if (!view.timed) return 1;
  const uint64_t position = view.run == _positionRun ? _position : 0;
  if (view.finite && !readAll) return view.samples > position ? view.samples - position : 0;
  const uint64_t acquired = acquiredBy(view, tClock::now());
  const uint64_t available = acquired > position ? acquired - position : 0;
  // A finite run keeps all its samples; a continuous one at most a buffer full.
  return view.finite ? available : std::min(available, bufferSizeFor(view));
}

bool tTaskReader::runFigures(uint64_t& available, uint64_t& acquired) {
  tLock lock(_mutex);
  const tTaskModel::tRunView view = _task.model().runView();
  if (view.run == 0) return false;
  const uint64_t position = view.run == _positionRun ? _position : 0;
  if (!view.timed) {
    // Samples on demand are taken as they are read.
    available = 0;
    acquired = position;
    return true;
  }
  acquired = acquiredBy(view, tClock::now());
  available = acquired > position ? acquired - position : 0;
  // A continuous run keeps at most a buffer full.
  if (!view.finite) available = std::min(available, bufferSizeFor(view));
  return true;
}

uint64_t MAPICalculateNumberOfSamplesToRead(tTask* task, tStatus2& status) {
  tCallLogEntry("MAPICalculateNumberOfSamplesToRead").task("task", task);
  if (status.isFatal()) return 0;
  tTaskUse use(task, status);
  if (!use || !use.model().hasInputChannels()) return 0;
  return use.task()->readerObject().samplesToRead(status);
}

// --- Logging ---

// The reader's input channels as the log writes them: analog inputs, then
// digital, then counters, each in task order.
class tTaskReader::tLogSource final : public tDataLog::iSource {
 public:
  tLogSource(tTaskReader& reader, const tTaskModel::tRunView& view, double rate)
      : _reader(reader), _times(sampleTimesOf(view)), _rate(rate) {
    for (uint32_t c = 0; c < 3; ++c)
      for (uint32_t k = 0; k < reader._classes[c].channels.size(); ++k) _channels.push_back({c, k});
  }
  size_t channelCount() const override { return _channels.size(); }
  const std::string& channelNameUtf8(size_t channel) const override {
    return channelOf(channel).nameUtf8;
  }
  void values(size_t channel, uint64_t first, uint64_t count, double* out, tStatus2& status) override {
    const auto [c, k] = _channels[channel];
    tChannelScaler& scaler = *_reader._classes[c].scalerObjects[k];
    tReadBlock block{kReadBlockMagic, 1, first, count, _times, _rate};
    if (widthIn(channelOf(channel), iScaler::kScaledF64) == 1)
      return scaler.scale(out, sizeof(double), count, first, 0, &block, iScaler::kScaledF64, status);
    // A port (or a count) as its number.
    std::vector<uint32_t> numbers(static_cast<size_t>(count));
    const tScaledDataFormat format = c == kSampleClassDigital - 1 ? iScaler::kScaledPortU32 : iScaler::kScaledU32;
    scaler.scale(numbers.data(), sizeof(uint32_t), count, first, 0, &block, format, status);
    for (uint64_t i = 0; i < count; ++i) out[i] = numbers[size_t(i)];
  }

 private:
  const tReadChannel& channelOf(size_t channel) const {
    return _reader._classes[_channels[channel].first].channels[_channels[channel].second];
  }
  tTaskReader& _reader;
  tSampleTimes _times;
  double _rate;
  std::vector<std::pair<uint32_t, uint32_t>> _channels;  // (class - 1, index)
};

uint64_t tTaskReader::acquiredForLog(const tTaskModel::tRunView& view) const {
  if (!view.run) return 0;
  // Samples on demand are acquired as they are read.
  if (!view.timed) return _positionRunMirror.load() == view.run ? _positionMirror.load() : 0;
  return acquiredBy(view, tClock::now());
}

bool tTaskReader::refusedWhileLogging(tStatus2& status) {
  _log.reportError(status);
  if (status.isNotFatal() && _log.readsRefused()) setError(status, kErrorReadWhileLoggingOnly, kFile, __LINE__);
  return status.isFatal();
}

void tTaskReader::writeLog(const tTaskModel::tRunView& view) {
  if (_log.mode() == nQZVYXA100::kLoggingOff || !view.run) return;
  tStatus2 status;
  refreshChannels(view, status);
  const double rate = prepareSampling(signalRate(view), status);
  if (status.isFatal()) return;
  try {
    tLogSource source(*this, view, rate);
    _log.write(view.run, acquiredForLog(view), !view.running || view.destroyed, source);
  } catch (const std::bad_alloc&) {
  }
}

void tTaskReader::logEndedRun() {
  if (_log.mode() == nQZVYXA100::kLoggingOff) return;
  const tTaskModel::tRunView view = _task.model().runView();
  if (view.running && !view.destroyed) return;
  tLock lock(_mutex);
  writeLog(_task.model().runView());
}

void tTaskReader::requestNewFile(const tWideString& path, const tWideString& basePath, tStatus2& status) {
  const tTaskModel::tRunView view = _task.model().runView();
  const bool running = view.running && !view.destroyed;
  _log.startNewFile(path, basePath, view.run, running, running ? acquiredForLog(view) : 0, status);
}

}  // namespace nQZMSAI100

namespace nQZMSAI100 {

void MAPIInputBufferConfig(tTask* task, uint64_t bufferSize, tStatus2& status) {
  tCallLogEntry("MAPIInputBufferConfig").task("task", task).number("bufferSize", bufferSize);
  if (status.isFatal()) return;
  tTaskUse use(task, status);
  if (!use) return;
  if (!use.model().hasInputChannels()) return setError(status, kErrorNoReaderOrWriter, kFile, __LINE__);
  if (use.model().runView().running) return setError(status, kErrorTaskIsRunning, kFile, __LINE__);
  use.task()->readerObject().setBufferSize(bufferSize, true);
}

}  // namespace nQZMSAI100

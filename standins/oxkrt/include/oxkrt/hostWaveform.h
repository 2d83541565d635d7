// The host's waveforms as the library meets them: one waveform
// (iHostWaveform) and a 1-D array of waveforms (iHostWaveformArray), objects
// whose operations the library calls by their position in the object's table,
// the 80-byte record through which a waveform's data and timing pass, and the
// host's 128-bit fixed-point time.
//
// The interfaces declare nothing but their operations, in table order (the
// comment before each gives its position, counted from 0), and no virtual
// destructor, which would take table positions of its own: an object ends
// when its last reference is released.
#pragma once

#include <cstddef>
#include <cstdint>

#include <oxkrt/hostDataTypes.h>

// The host's absolute time (tHostTimestamp, hostDataTypes.h).
static_assert(sizeof(tHostTimestamp) == 16, "the host's time is 128 bits");
static_assert(offsetof(tHostTimestamp, fraction) == 0 && offsetof(tHostTimestamp, seconds) == 8,
              "the fraction comes first, then the whole seconds");

// Waveform type codes: the kind of values a waveform holds.
enum : uint32_t {
  kHostWaveformAnalog = 6,    // one f64 per sample
  kHostWaveformDigital = 10,  // one byte per line state, [sample][line]
};

// Access of acquireRecord.
enum : uint32_t {
  kHostRecordRead = 1,  // the caller only looks at the values
  kHostRecordFill = 2,  // the caller fills the values; releaseRecord takes t0 and dt back
};

// Host class numbers of CreateOXKClassInstance.
enum : int32_t {
  kHostClassAnalogWaveform = 3,       // an iHostWaveform of type 6
  kHostClassAnalogWaveformArray = 4,  // an iHostWaveformArray of type 6
  kHostClassDigitalWaveform = 7,      // an iHostWaveform of type 10
  kHostClassDigitalWaveformArray = 8, // an iHostWaveformArray of type 10
};

// Results of the waveform operations: 0 success, negative an error (positive
// would be a warning; the operations themselves give none).
enum : int32_t {
  kHostWaveformNotLive = -1900,          // the object (or the waveform argument) is not a live one of its kind
  kHostWaveformBadArgument = -1901,      // a null pointer, an unknown code, an index out of range, a bad name
  kHostWaveformOutOfMemory = -1902,      // the values cannot be held
  kHostWaveformWrongType = -1903,        // an analog operation on a digital waveform or the reverse
  kHostWaveformRecordNotOpen = -1904,    // releaseRecord of a record that is not this waveform's open one
  kHostWaveformRecordOpen = -1905,       // the values cannot move while a record of them is out
  kHostWaveformAttributeAbsent = -1906,  // no attribute of that name
  kHostWaveformAttributeKind = -1907,    // the attribute holds another kind of value
  kHostWaveformInjectedFailure = -1908,  // the default code of a failure a test asked for
  kHostWaveformNoReference = -1909,      // release of a waveform whose one reference left is its array's
};

// The record a waveform fills (acquireRecord) and takes back (releaseRecord).
// Little-endian, 80 bytes. The host's fields are the host's alone: it stamps
// the record there and refuses a record whose stamp it did not write.
struct tHostWaveformRecord {
  tHostTimestamp t0;           // time of the first sample
  double dt;                   // seconds between samples
  uint8_t hostReserved24[8];   // the host's
  int32_t count;               // samples the waveform holds; 0: nothing to hand back
  uint32_t sampleWidth;        // lines per sample of a digital waveform; 0 for analog
  uint32_t typeCode;           // kHostWaveformAnalog or kHostWaveformDigital
  uint8_t hostReserved44[4];   // the host's
  void* data;                  // the waveform's own values (null when count is 0)
  uint8_t hostReserved56[24];  // the host's
};
static_assert(sizeof(tHostWaveformRecord) == 80, "the host's waveform record is 80 bytes");
static_assert(offsetof(tHostWaveformRecord, t0) == 0, "t0 at 0");
static_assert(offsetof(tHostWaveformRecord, dt) == 16, "dt at 16");
static_assert(offsetof(tHostWaveformRecord, hostReserved24) == 24, "host bytes at 24");
static_assert(offsetof(tHostWaveformRecord, count) == 32, "sample count at 32");
static_assert(offsetof(tHostWaveformRecord, sampleWidth) == 36, "digital sample width at 36");
static_assert(offsetof(tHostWaveformRecord, typeCode) == 40, "waveform type at 40");
static_assert(offsetof(tHostWaveformRecord, hostReserved44) == 44, "host bytes at 44");
static_assert(offsetof(tHostWaveformRecord, data) == 48, "data address at 48");
static_assert(offsetof(tHostWaveformRecord, hostReserved56) == 56, "host bytes at 56");

// One waveform: t0, dt, its values (analog: f64 per sample; digital: one byte
// per line per sample) and named attributes. Attribute names and texts are
// NUL-terminated UTF-8; the integer attributes come in two kinds, A signed and
// B unsigned, and an attribute is read back only as the kind it was set with.
class iHostWaveform {
 public:
  /* 0 */ virtual MgErr getWaveformType(uint32_t* typeCode) = 0;
  /* 1 */ virtual MgErr retain() = 0;
  // Drops one reference (one from CreateOXKClassInstance, getElement or
  // retain); the last one ends the waveform.
  /* 2 */ virtual MgErr release() = 0;
  // Sets the number of values of an analog waveform: kept values stay, new
  // ones are 0.
  /* 3 */ virtual MgErr resizeY(uint32_t count) = 0;
  /* 4 */ virtual MgErr getT0(tHostTimestamp* t0) = 0;
  /* 5 */ virtual MgErr setT0(const tHostTimestamp* t0) = 0;
  /* 6 */ virtual MgErr getDt(double* dt) = 0;
  /* 7 */ virtual MgErr setDt(double dt) = 0;
  /* 8 */ virtual MgErr getSampleCount(int32_t* count) = 0;
  /* 9 */ virtual MgErr setTextAttribute(const char* name, const char* text) = 0;
  // Makes or resizes the caller's host string with the text.
  /* 10 */ virtual MgErr getTextAttribute(const char* name, LStrHandle* text) = 0;
  /* 11 */ virtual MgErr setIntegerAttributeB(const char* name, uint32_t value) = 0;
  /* 12 */ virtual MgErr getIntegerAttributeB(const char* name, uint32_t* value) = 0;
  /* 13 */ virtual MgErr setF64Attribute(const char* name, double value) = 0;
  /* 14 */ virtual MgErr getF64Attribute(const char* name, double* value) = 0;
  /* 15 */ virtual MgErr setIntegerAttributeA(const char* name, int32_t value) = 0;
  /* 16 */ virtual MgErr getIntegerAttributeA(const char* name, int32_t* value) = 0;
  // Sizes a digital waveform's data to samples x lines bytes; reserved must be
  // 0. Kept states stay (per sample, up to the smaller line count), new ones
  // are 0.
  /* 17 */ virtual MgErr resizeDigitalData(uint32_t samples, uint32_t lines, uint32_t reserved) = 0;
  // Fills the record from the waveform. A record of one or more samples is
  // out until releaseRecord; a later acquireRecord replaces it. While a record
  // is out the values do not move: a resize that needs more room, or another
  // line count, is refused.
  /* 18 */ virtual MgErr acquireRecord(uint32_t access, tHostWaveformRecord* record) = 0;
  // Takes the record back; after kHostRecordFill the waveform takes t0 and dt
  // from it (the values are already in place; the count is not taken).
  /* 19 */ virtual MgErr releaseRecord(tHostWaveformRecord* record) = 0;

  // The names the write side uses for the same operations.
  MgErr getRecord(uint32_t access, tHostWaveformRecord* record) { return acquireRecord(access, record); }
  MgErr putRecord(tHostWaveformRecord* record) { return releaseRecord(record); }
  MgErr resizeSamples(int32_t count) { return resizeY(count < 0 ? UINT32_MAX : uint32_t(count)); }

 protected:
  ~iHostWaveform() = default;
};

// A 1-D array of waveforms, all of the array's type. The array holds a
// reference to each of its waveforms.
class iHostWaveformArray {
 public:
  /* 0 */ virtual MgErr getWaveformType(uint32_t* typeCode) = 0;
  /* 1 */ virtual MgErr retain() = 0;
  // Drops one reference; the last one ends the array and drops its references
  // to its waveforms.
  /* 2 */ virtual MgErr release() = 0;
  /* 3 */ virtual MgErr getCount(int32_t* count) = 0;
  // The waveform at the index, with a reference of the caller's to release.
  /* 4 */ virtual MgErr getElement(uint32_t index, iHostWaveform** element) = 0;
  // Copies a live waveform of the array's type (t0, dt, values, attributes)
  // into the waveform at the index.
  /* 5 */ virtual MgErr setElement(uint32_t index, iHostWaveform* source) = 0;
  // Sets the number of waveforms (kept ones stay, new ones are empty) and,
  // when valuesPerWaveform is 0 or more, the samples of every waveform (a
  // digital one keeps its line count); -1 leaves their data as it is. The type
  // code must be the array's. On failure the count stays; waveforms sized
  // before the failure keep their new size.
  /* 6 */ virtual MgErr resizeArray(uint32_t typeCode, uint32_t count, int32_t valuesPerWaveform) = 0;

  MgErr resizeWaveformArray(uint32_t typeCode, uint32_t count, int32_t valuesPerWaveform) {
    return resizeArray(typeCode, count, valuesPerWaveform);
  }

 protected:
  ~iHostWaveformArray() = default;
};

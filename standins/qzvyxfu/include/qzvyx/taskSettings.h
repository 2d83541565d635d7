// What a task holds besides its state: its channels, its timing and its
// triggers. The timing values that the attribute catalogue has rows for
// (the fields marked with an identifier in tTimingSettings) live in the
// attributes of the task's timing objects (see timingAttributes.h); this
// structure carries them in and out of the task. The other fields are plain
// values until the catalogue grows rows for them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <qzvyx/enums.h>
#include <qzvyx/qzvyx.h>
#include <qzvyx/tTask.h>

namespace nQZMSAI100 {

using nQZMDBG100::tWideString;

class tAttributeOwner;

// Timing attribute identifiers.
inline constexpr uint32_t kAttributeSampleMode = 0x1300;
inline constexpr uint32_t kAttributeSamplesPerChannel = 0x1310;
inline constexpr uint32_t kAttributeSampleClockRate = 0x1344;
inline constexpr uint32_t kAttributeSampleTimingType = 0x1347;
// Trigger attribute identifiers.
inline constexpr uint32_t kAttributeStartTriggerSource = 0x1407;
inline constexpr uint32_t kAttributeReferenceTriggerSource = 0x1434;
// Buffer attribute identifiers: the input buffer (the reader's) and the
// output buffer (the writer's), in samples per channel.
inline constexpr uint32_t kAttributeInputBufferSize = 0x186C;
inline constexpr uint32_t kAttributeOutputBufferSize = 0x186D;

// Kinds of channel; the values are the hardware configuration's subsystems.
enum tChannelKind : uint32_t {
  kChannelAnalogInput = 0,
  kChannelAnalogOutput = 1,
  kChannelDigitalInput = 2,
  kChannelDigitalOutput = 3,
  kChannelCounterInput = 4,
  kChannelCounterOutput = 5,
};

// What a channel calculated from other channels of its task is: a strain
// rosette's measurement from its gages' strains of the same scan.
struct tCalculatedChannel {
  std::vector<tWideString> gages;  // the gage channels' names, in the rosette's order
  int32_t rosetteType = 0;         // nQZVYXA100::tStrainGageRosetteType
  double gageOrientation = 0.0;    // degrees from the specimen's x axis to the first gage
  int32_t measurement = 0;         // nQZVYXA100::tStrainGageRosetteMeasurementType
};

// Of a power channel, an analog input whose samples are {voltage, current}
// pairs: a source-measure output sourcing its setpoints, or a power
// calculated from a voltage input and a current input (through a shunt).
struct tPowerChannel {
  enum tKind : uint8_t { kNone, kSupply, kCalculated };
  tKind kind = kNone;
  double voltageSetpoint = 0.0;  // a supply's
  double currentSetpoint = 0.0;
  uint32_t outputEnable = 0;     // non-zero: the output sources
  tWideString currentPhysicalChannel;  // a calculated power's current input (its voltage input: physicalChannel)
  double currentMinimum = 0.0;
  double currentMaximum = 0.0;
  double shuntOhms = 0.0;
  bool operator==(const tPowerChannel&) const = default;
};

struct tCustomScale;

struct tChannel {
  tWideString name;             // the channel's name in its task
  tWideString physicalChannel;  // canonical ("Dev1/ai0", "Dev1/port0/line3")
  tWideString device;           // the device's configured name
  tChannelKind kind = kChannelAnalogInput;
  double minimum = -10.0;       // the expected signal range, in the channel's units
  double maximum = 10.0;
  int32_t terminalConfiguration = nQZVYXA100::kTerminalDefault;
  // Set by the channel-creation functions.
  int32_t units = 0;                  // the kind's units enumeration (0: the kind's default)
  tWideString customScale;            // empty: none
  // The custom scale it reads through (units from a custom scale), a copy
  // made at creation, and its range in pre-scaled units (the device's).
  std::shared_ptr<const tCustomScale> scale;
  double preScaledMinimum = 0.0;
  double preScaledMaximum = 0.0;
  std::vector<tWideString> lines;     // a digital channel's lines, canonical
  tWideString globalChannel;          // the stored global channel it was made from; empty: none
  tPowerChannel power;                // of a power channel (an analog input)
  // The channel's settings as attribute objects (channelAttributes.h): the
  // truth, of which the fields above are the copy the simulation reads.
  // Copies of a channel share its attributes until a task adopts them.
  std::shared_ptr<tAttributeOwner> attributes;
  // Of a calculated channel (which shares its first gage's physical
  // channel): what it is calculated from; null for a measured one.
  std::shared_ptr<const tCalculatedChannel> calculation;
};

// A task's channels, in the order they were added. Names are unique in a
// task, ignoring case. An index of the names and physical channels, made on
// first need and dropped when names may have changed, keeps lookups and
// additions from walking the list; copies start without it.
class QZVYXFU_API tChannelList {
 public:
  tChannelList();
  tChannelList(const tChannelList& other);
  tChannelList(tChannelList&& other) noexcept;
  tChannelList& operator=(const tChannelList& other);
  tChannelList& operator=(tChannelList&& other) noexcept;
  ~tChannelList();

  size_t size() const { return _channels.size(); }
  bool empty() const { return _channels.empty(); }
  const tChannel& operator[](size_t i) const { return _channels[i]; }
  const std::vector<tChannel>& channels() const { return _channels; }
  // The channel of that name (ignoring case), or null.
  const tChannel* find(const tWideString& name) const;
  // The channel of that name to change in place, or null; the index is
  // dropped, as names may change.
  tChannel* findForChange(const tWideString& name);
  // Whether a channel of the list uses that physical channel.
  bool usesPhysicalChannel(const tWideString& physicalChannel) const;
  // Appends copies of `added`, all or none: kErrorDuplicateChannel (naming the channel) for
  // a name or physical channel that is already in the list or given twice,
  // kErrorOutOfMemory. Nothing when the status holds an error.
  void add(const std::vector<tChannel>& added, tStatus2& status);
  // Takes out the channels of those names (ignoring case; others are
  // ignored) and the channels calculated from them; how many went.
  size_t remove(const std::vector<tWideString>& names) noexcept;
  // The distinct devices of the channels, in order of first use.
  std::vector<tWideString> devices() const;
  // Gives every channel attributes of its own under `parent` (the task's
  // owner): a channel without them gets those of its fields, one whose
  // attributes belong to another owner a copy of them. kErrorOutOfMemory.
  void adoptAttributes(tAttributeOwner& parent, tStatus2& status);
  // Copies the attributes' values into the fields, after they changed;
  // -50352 when a text cannot be copied (that channel's fields stay).
  void refreshFromAttributes(tStatus2& status);

 private:
  struct tIndex;
  // The index, made when there is none; null when it cannot be made.
  const tIndex* index() const;
  // Drops the index, before names change.
  void forgetIndex() noexcept;

  std::vector<tChannel> _channels;
  mutable std::unique_ptr<tIndex> _index;
};

struct tTimingSettings {
  int32_t timingType = nQZVYXA100::kTimingOnDemand;   // 0x1347
  int32_t sampleMode = nQZVYXA100::kAcquisitionFinite;  // 0x1300
  uint64_t samplesPerChannel = 1000;                  // 0x1310
  double rate = 1000.0;                               // 0x1344: sample clock, pipelined and burst
  tWideString clockSource;                            // sample clock or imported burst clock; empty: onboard
  int32_t activeEdge = nQZVYXA100::kEdgeRising;
  std::vector<tWideString> risingEdgeLines;            // change detection
  std::vector<tWideString> fallingEdgeLines;
  std::vector<tWideString> clockOutputTerminals;       // burst with an exported clock
  int32_t pulsePolarity = nQZVYXA100::kPolarityActiveHigh;
  int32_t pauseWhen = nQZVYXA100::kLevelHigh;
  int32_t readyForTransferActiveLevel = nQZVYXA100::kPolarityActiveHigh;
};

// One trigger of a task (its start or its reference trigger). Which fields
// count depends on the kind:
//   digital edge      source (a terminal, canonical), edge
//   analog edge       source (an analog input: a channel of the task or a
//                     physical channel), slope, level
//   analog window     source, windowCondition, windowTop, windowBottom
//   multi-edge        sources (one analog input each), slopes, levels (one
//                     of each per source)
//   digital pattern   sources (the lines, canonical, first line first),
//                     pattern ('0', '1' or 'X' per line, first character
//                     for the first line), patternCondition
//   time              time, timescale (start triggers only)
struct tTrigger {
  int32_t type = nQZVYXA100::kTriggerNone;
  tWideString source;  // 0x1407 / 0x1434 for a digital edge
  int32_t edge = nQZVYXA100::kEdgeRising;
  int32_t slope = nQZVYXA100::kSlopeRising;
  double level = 0.0;
  int32_t windowCondition = nQZVYXA100::kWindowEnteringWindow;
  double windowTop = 0.0;
  double windowBottom = 0.0;
  std::vector<tWideString> sources;
  std::vector<int32_t> slopes;
  std::vector<double> levels;
  tWideString pattern;
  int32_t patternCondition = nQZVYXA100::kPatternMatches;
  tSSTimeAbsolute time;
  int32_t timescale = nQZVYXA100::kTimescaleHostTime;
};

struct tTriggerSettings {
  tTrigger start;
  tTrigger reference;
  uint32_t pretriggerSamples = 0;  // of the reference trigger
};

// A signal of a task routed to a terminal (MAPIExportHWSignal...).
struct tSignalRoute {
  int32_t signal = 0;      // nQZVYXA100::tSignalID
  tWideString terminal;    // canonical ("/Dev1/PFI5")
};

// The kinds of task.
enum tTaskKind : uint32_t {
  kTaskKindChannels = 0,  // a task of channels (the usual kind)
  kTaskKindDummy = 1,     // holds a configuration; never reserves hardware
  kTaskKindSwitchScan = 2,
  kTaskKindWatchdog = 3,
};

// The state one output takes when its watchdog timer expires.
struct tWatchdogExpiration {
  tWideString output;  // the physical channel, canonical ("Dev1/ao0", "Dev1/port0/line3", "Dev1/ctr0")
  tChannelKind kind = kChannelDigitalOutput;  // analog, digital or counter output
  int32_t state = 0;   // tWatchdogAOExpirState, tLevel or tWatchdogCOExpirState by kind
  double value = 0.0;  // of an analog output
};

struct tWatchdogSettings {
  tWideString device;
  double timeout = -1.0;  // seconds; -1: never expires
  std::vector<tWideString> expirationLines;
  std::vector<int32_t> expirationStates;  // nQZVYXA100::tLevel, one per line
  // Those configured after creation, in order; each replaces an earlier
  // state of its output (the creation's lines included).
  std::vector<tWatchdogExpiration> expirations;
};

}  // namespace nQZMSAI100

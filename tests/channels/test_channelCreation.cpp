// The driver's channel creation: what it makes, how it names the channels,
// and each check that refuses a creation, naming the channel and attribute.
#include <functional>
#include <optional>

#include <qzvyx/attributes/tAttributeOwner.h>
#include <qzvyx/attributes/tValue.h>
#include <qzvyx/channelApi.h>
#include <qzvyx/timingAttributes.h>
#include <qzpalu_testing.h>

#include "driverTesting.h"

namespace {

using namespace driverTesting;

// Turns a list of names into one text with the driver's own conversion, so a test compares a
// single string: Dev1/ai0 to Dev1/ai3 give "Dev1/ai0:3". A failed conversion is recorded as a test
// failure, but the text is still returned and the test goes on.
std::u16string joined(const tVector<tWideString>& names) {
  tStatus2 status;
  tWideString text;
  cpListToStringW(names, text, status);
  EXPECT_TRUE(status.isOK());
  return text;
}

// Each test starts with a new task that has no channels and an empty list, so the channel counts
// and snapshot indices in the tests follow directly from the creations the test itself makes, in
// their order.
class ChannelCreation : public DriverTest {
 protected:
  tTask* task = nullptr;
  void SetUp() override {
    DriverTest::SetUp();
    task = makeTask(u"");
  }
  // Receives the names of the channels a creation made. It outlives each call, so a test clears it
  // before a creation whose names it checks; otherwise names of an earlier call could be in the
  // comparison.
  tVector<tWideString> list;

  // Creates voltage inputs and returns the code instead of asserting, so the same helper serves
  // creations that should succeed and ones that should be refused. The status is new in each call,
  // so no error carries over, and the names stay in `list` for the caller.
  int32_t aiVoltage(const std::u16string& physical, const std::u16string& names = u"", int32_t terminal = kTerminalDefault,
                    double minimum = -10.0, double maximum = 10.0, int32_t units = kVoltageUnitsVolts,
                    const std::u16string& scale = u"", tStatus2* kept = nullptr) {
    tStatus2 status;
    list.clear();
    MAPICreateAIVoltageChan(task, physical, names, tTerminalConfiguration(terminal), minimum, maximum,
                            tVoltageUnits(units), scale, list, status);
    int32_t code = status.getCode();
    // A caller that passes `kept` gets the whole status, not just its code, and can then read the
    // report's text and attribute after this call's own status is gone.
    if (kept) *kept = status;
    return code;
  }
};

TEST_F(ChannelCreation, AnalogInputsTakeTheirSettingsAndNames) {
  ASSERT_EQ(aiVoltage(u"Dev1/ai0:3", u"", kTerminalDifferential, -5.0, 5.0), 0);
  EXPECT_EQ(joined(list), u"Dev1/ai0:3");
  // Three names for three channels, paired in order although the physical list mixes a single
  // channel with a range: a is ai4, b is ai6 and c is ai7.
  ASSERT_EQ(aiVoltage(u"Dev1/ai4, Dev1/ai6:7", u"a, b, c"), 0);
  EXPECT_EQ(joined(list), u"a, b, c");

  qzvyxTesting::tTaskSnapshot snapshot;
  ASSERT_TRUE(qzvyxTesting::snapshotOf(task, snapshot));
  // Four channels from ai0:3 and three from the second creation, in order of creation: indices 0
  // to 3 are ai0 to ai3, and index 6 is the last of the named ones.
  ASSERT_EQ(snapshot.channels.size(), 7u);
  EXPECT_EQ(snapshot.channels[3].physicalChannel, u"Dev1/ai3");
  EXPECT_EQ(snapshot.channels[3].terminalConfiguration, kTerminalDifferential);
  EXPECT_EQ(snapshot.channels[3].maximum, 5.0);
  EXPECT_EQ(snapshot.channels[6].name, u"c");
  EXPECT_EQ(snapshot.channels[6].physicalChannel, u"Dev1/ai7");

  // The log holds both creations, so the last entry is examined. The ASSERT comes first because
  // back() on an empty list is undefined. The names must match in order as well, so reordering the
  // entry point's logged arguments breaks this check.
  auto calls = qzvyxTesting::callsTo("MAPICreateAIVoltageChan");
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().names(), "task,physicalChannel,channelName,terminalConfig,minimum,maximum,units,customScaleName");
}

TEST_F(ChannelCreation, DigitalChannelsPerLineOrOverAllLines) {
  tStatus2 status;
  MAPICreateDILineChan(task, u"Dev1/port0/line0:2", u"", list, status);
  ASSERT_TRUE(status.isOK()) << status.getCode();
  EXPECT_EQ(joined(list), u"Dev1/port0/line0:2");
  list.clear();
  // A port creation makes one channel over all the port's lines, so the single name "byte" is
  // enough. With the three channels of line0:2 before it, the task then holds four.
  MAPICreateDIPortChan(task, u"Dev1/port1", u"byte", list, status);
  ASSERT_TRUE(status.isOK()) << status.getCode();
  EXPECT_EQ(joined(list), u"byte");
  qzvyxTesting::tTaskSnapshot snapshot;
  ASSERT_TRUE(qzvyxTesting::snapshotOf(task, snapshot));
  ASSERT_EQ(snapshot.channels.size(), 4u);
  // The port was given without lines, yet the channel records them as the range line0:7. Code that
  // reads the physical channel back therefore sees the expanded form and not the text passed in.
  EXPECT_EQ(snapshot.channels[3].physicalChannel, u"Dev1/port1/line0:7");
  EXPECT_EQ(snapshot.channels[3].lines.size(), 8u);
  EXPECT_EQ(snapshot.channels[3].kind, kChannelDigitalInput);
  // A channel over a range of lines, or over a port's lines, still verifies.
  uint32_t flush = 0;
  tStatus2 verified;
  MAPIControl130(task, kActionVerify, flush, verified);
  EXPECT_TRUE(verified.isOK()) << verified.getCode();
}

TEST_F(ChannelCreation, EachCheckRefusesNamingTheChannelAndTheAttribute) {
  // This channel has two uses: its name is what the last case collides with, and it is the one
  // channel that must still be alone in the task after all the refusals.
  ASSERT_EQ(aiVoltage(u"Dev1/ai0", u"taken"), 0);
  // One refused creation. `context` is the text expected under report key 0, the channel or name
  // at fault; `attribute` is the one to be reported, where 0 means that none is checked.
  struct tCase {
    const char* what;
    std::u16string physical, names;
    int32_t terminal;
    double minimum, maximum;
    int32_t units;
    std::u16string scale;
    int32_t code;
    std::u16string context;
    uint32_t attribute;
  };
  // Each row departs from a valid creation in one respect, so just one check can refuse it. For
  // instance, ai1:2 is two channels but "x" is one name, and "TAKEN" collides with "taken" because
  // names are compared without regard to case. The range 5 to -5 is reported against the minimum.
  const tCase cases[] = {
      {"no such channel", u"Dev1/ai16", u"", kTerminalDefault, -10, 10, kVoltageUnitsVolts, u"",
       kErrorPhysicalChannelNotFound, u"Dev1/ai16", kAttributePhysicalChannel},
      {"no such device", u"Dev9/ai0", u"", kTerminalDefault, -10, 10, kVoltageUnitsVolts, u"",
       kErrorDeviceNotFound, u"Dev9/ai0", kAttributePhysicalChannel},
      {"an output as input", u"Dev1/ao0", u"", kTerminalDefault, -10, 10, kVoltageUnitsVolts, u"",
       kErrorPhysicalChannelKind, u"Dev1/ao0", kAttributePhysicalChannel},
      {"beyond the device", u"Dev1/ai1", u"", kTerminalDefault, -10, 20, kVoltageUnitsVolts, u"",
       kErrorRangeNotSupported, u"Dev1/ai1", kAttributeAIMaximum},
      {"minimum above maximum", u"Dev1/ai1", u"", kTerminalDefault, 5, -5, kVoltageUnitsVolts, u"",
       kErrorInvalidRange, u"Dev1/ai1", kAttributeAIMinimum},
      {"a configuration the device lacks", u"Dev1/ai1", u"", kTerminalPseudoDifferential, -10, 10,
       kVoltageUnitsVolts, u"", kErrorValueNotSupported, u"Dev1/ai1", kAttributeAITerminalConfiguration},
      {"no such units", u"Dev1/ai1", u"", kTerminalDefault, -10, 10, 12345, u"", kErrorValueNotSupported,
       u"Dev1/ai1", kAttributeAIVoltageUnits},
      {"no such scale", u"Dev1/ai1", u"", kTerminalDefault, -10, 10, kUnitsFromCustomScale, u"MyScale",
       kErrorScaleNotFound, u"MyScale", kAttributeCustomScaleName},
      {"names do not pair up", u"Dev1/ai1:2", u"x", kTerminalDefault, -10, 10, kVoltageUnitsVolts, u"",
       kErrorChannelNameCount, u"x", kAttributeChannelName},
      {"a name in use", u"Dev1/ai1", u"TAKEN", kTerminalDefault, -10, 10, kVoltageUnitsVolts, u"",
       kErrorDuplicateChannel, u"TAKEN", 0},
  };
  for (const tCase& c : cases) {
    SCOPED_TRACE(c.what);
    tStatus2 status;
    EXPECT_EQ(aiVoltage(c.physical, c.names, c.terminal, c.minimum, c.maximum, c.units, c.scale, &status), c.code);
    EXPECT_EQ(utf8(reportText(status, 0)), utf8(c.context));
    if (c.attribute) {
      EXPECT_EQ(reportedAttribute(status), c.attribute);
    }
    // The helper emptied the list before the call, so a name found here could come only from the
    // refused creation.
    EXPECT_TRUE(list.empty());
  }
  qzvyxTesting::tTaskSnapshot snapshot;
  ASSERT_TRUE(qzvyxTesting::snapshotOf(task, snapshot));
  EXPECT_EQ(snapshot.channels.size(), 1u) << "a refused creation adds nothing";

  tStatus2 status;
  MAPICreateDOLineChan(task, u"Dev1/ai3", u"", list, status);
  EXPECT_EQ(status.getCode(), kErrorPhysicalChannelKind);
  EXPECT_EQ(utf8(reportText(status, 0)), "Dev1/ai3");
  // The status still holds the error of the digital creation above. It is replaced so that the
  // code checked next can come only from the call with the null task.
  status = tStatus2();
  MAPICreateAOVoltageChan(nullptr, u"Dev1/ao0", u"", kTerminalDefault, -10, 10, kVoltageUnitsVolts, u"", list, status);
  EXPECT_EQ(status.getCode(), kErrorInvalidTask);
}

TEST_F(ChannelCreation, CurrentIsMeasuredAcrossAnExternalShuntInsideTheVoltageRanges) {
  // Makes a current input over -maximum to maximum on the same physical channel each time. That
  // works because refused creations leave nothing behind; the one that succeeds has to be the
  // last.
  auto current = [&](double maximum, int32_t location, double ohms, tStatus2& status) {
    list.clear();
    status = tStatus2();
    MAPICreateAICurrentChan(task, u"Dev1/ai0", u"", tTerminalConfiguration(kTerminalDefault), -maximum, maximum,
                            kCurrentUnitsAmps, tCurrentShuntResistorLocation(location), ohms, u"", list, status);
    return status.getCode();
  };
  tStatus2 status;
  // Both refusals use 0.02 A, a range that is accepted further down with an external shunt of 249
  // ohms, so only the shunt's location or its value can be the cause.
  EXPECT_EQ(current(0.02, kShuntInternal, 249.0, status), kErrorValueNotSupported);
  EXPECT_EQ(reportedAttribute(status), kAttributeShuntResistorLocation);
  EXPECT_EQ(current(0.02, kShuntExternal, 0.0, status), kErrorValueNotSupported);
  EXPECT_EQ(reportedAttribute(status), kAttributeExternalShuntResistorValue);
  // The range is checked as the voltage across the shunt: 0.1 A times 249 ohms is 24.9 V, beyond
  // the input's 10 V, while 0.02 A gives 4.98 V and fits.
  EXPECT_EQ(current(0.1, kShuntExternal, 249.0, status), kErrorRangeNotSupported) << "24.9 V across the shunt";
  // The report gives the largest supported value in the channel's own units, amperes here: 10 V /
  // 249 ohms. The comparison is with the full text, so a change in how the number is formatted or
  // computed shows up here.
  EXPECT_EQ(utf8(reportText(status, kReportKeyMaximum)), utf8(u"0.040160642570281124"));
  EXPECT_EQ(current(0.02, kShuntExternal, 249.0, status), 0);
  EXPECT_EQ(joined(list), u"Dev1/ai0");
}

TEST_F(ChannelCreation, ThermocouplesTakeTheRangeOfTheirTypeAndAColdJunction) {
  // Gives the task a channel that a later row names as its cold junction. That row writes
  // "JUNCTION", so the lookup must ignore case.
  ASSERT_EQ(aiVoltage(u"Dev1/ai0", u"junction"), 0);
  // The first three rows succeed and the rest are refused, each for one setting. The kelvin row is
  // the K range of -200 to 1372 C shifted by 273.15, which shows that limits are compared after
  // conversion to the channel's units. An `attribute` of 0 means none is checked.
  struct {
    const char* what;
    double minimum, maximum;
    int32_t units, type, cjcSource;
    std::u16string cjcChannel;
    int32_t code;
    uint32_t attribute;
  } cases[] = {
      {"K in kelvins", 73.15, 1645.15, kTemperatureKelvins, kThermocoupleK, kCJCConstant, u"", 0, 0},
      {"a channel of the task as cold junction", 0, 100, kTemperatureDegC, kThermocoupleJ, kCJCChannel, u"JUNCTION", 0, 0},
      {"an analog input as cold junction", 0, 100, kTemperatureDegC, kThermocoupleJ, kCJCChannel, u"Dev1/ai15", 0, 0},
      {"T beyond 400 C", 0, 500, kTemperatureDegC, kThermocoupleT, kCJCConstant, u"", kErrorRangeNotSupported,
       kAttributeAIMaximum},
      {"no such type", 0, 100, kTemperatureDegC, 1, kCJCConstant, u"", kErrorValueNotSupported,
       kAttributeThermocoupleType},
      {"volts are no temperature", 0, 100, kVoltageUnitsVolts, kThermocoupleK, kCJCConstant, u"",
       kErrorValueNotSupported, kAttributeAITemperatureUnits},
      {"no built-in sensor", 0, 100, kTemperatureDegC, kThermocoupleK, kCJCBuiltIn, u"", kErrorValueNotSupported,
       kAttributeCJCSource},
      {"no such cold-junction channel", 0, 100, kTemperatureDegC, kThermocoupleK, kCJCChannel, u"nowhere",
       kErrorPhysicalChannelNotFound, kAttributeCJCChannel},
  };
  // Number of the physical channel for the next row, starting after ai0, which the junction
  // channel uses.
  int next = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    tStatus2 status;
    list.clear();
    // Builds the number as a single digit, so `next` must not go past 9. The three rows that
    // succeed use ai1 to ai3, and the refused ones all try ai4.
    std::u16string physical = u"Dev1/ai" + std::u16string(1, char16_t(u'0' + next));
    MAPICreateAIThrmcplChan(task, physical, u"", c.minimum, c.maximum, tTemperatureUnits(c.units),
                            tThermocoupleType(c.type), tCJCSource(c.cjcSource), 25.0, c.cjcChannel, list, status);
    EXPECT_EQ(status.getCode(), c.code);
    // Only a creation that succeeds uses up its channel. With no name given a channel is named
    // after its physical channel, so a second one on the same input would be refused as a
    // duplicate name.
    if (c.code == 0) ++next;
    if (c.attribute) {
      EXPECT_EQ(reportedAttribute(status), c.attribute);
    }
  }
}

TEST_F(ChannelCreation, RTDsNeedAnExternalExcitationAndTheirRange) {
  // Only the first row succeeds, and it leaves a channel named Dev1/ai9 in the task. The later
  // rows use the same input and still expect the error of their own setting, so that error has to
  // be reported ahead of the name already in use. A further row that succeeds would need another
  // input.
  struct {
    const char* what;
    double maximum;
    int32_t type, wires, source;
    double excitation, r0;
    int32_t code;
    uint32_t attribute;
  } cases[] = {
      {"a Pt100 in four wires", 300, kRTDPt3851, kResistance4Wire, kExcitationExternal, 0.001, 100, 0, 0},
      {"beyond 850 C", 900, kRTDPt3851, kResistance4Wire, kExcitationExternal, 0.001, 100, kErrorRangeNotSupported,
       kAttributeAIMaximum},
      {"no such type", 300, 7, kResistance4Wire, kExcitationExternal, 0.001, 100, kErrorValueNotSupported,
       kAttributeRTDType},
      {"five wires", 300, kRTDPt3851, 5, kExcitationExternal, 0.001, 100, kErrorValueNotSupported,
       kAttributeResistanceConfiguration},
      {"no internal excitation", 300, kRTDPt3851, kResistance3Wire, kExcitationInternal, 0.001, 100,
       kErrorValueNotSupported, kAttributeExcitationSource},
      {"no excitation current", 300, kRTDPt3851, kResistance3Wire, kExcitationExternal, 0, 100,
       kErrorValueNotSupported, kAttributeExcitationValue},
      {"no r0", 300, kRTDPt3851, kResistance3Wire, kExcitationExternal, 0.001, -1, kErrorValueNotSupported,
       kAttributeRTDR0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    tStatus2 status;
    list.clear();
    // The casts let a row pass numbers that are no enumerator, such as RTD type 7 or five wires,
    // which is how the checks of these settings are reached.
    MAPICreateAIRTDChan(task, u"Dev1/ai9", u"", 0, c.maximum, kTemperatureDegC, tRTDType(c.type),
                        tResistanceConfiguration(c.wires), tExcitationSource(c.source), c.excitation, c.r0, list,
                        status);
    EXPECT_EQ(status.getCode(), c.code);
    if (c.attribute) {
      EXPECT_EQ(reportedAttribute(status), c.attribute);
    }
  }
}

TEST_F(ChannelCreation, ResistanceAndThermistorsAcrossTheirExcitation) {
  // Each call starts from a new status and an empty list, on the same input. Only the last call of
  // the series may succeed, since it takes the name Dev1/ai11.
  auto resistance = [&](double maximum, double excitation, tStatus2& status) {
    list.clear();
    status = tStatus2();
    MAPICreateAIResistanceChan(task, u"Dev1/ai11", u"", 0, maximum, kResistanceUnitsOhms, kResistance2Wire,
                               kExcitationExternal, excitation, u"", list, status);
    return status.getCode();
  };
  tStatus2 status;
  // The limit follows from the excitation: 100000 ohms at 0.001 A is 100 V, and 10 V / 0.001 A
  // leaves 10000 ohms as the reported maximum. The 1000 ohms below need just 1 V.
  EXPECT_EQ(resistance(100000, 0.001, status), kErrorRangeNotSupported) << "100 V across the resistance";
  EXPECT_EQ(reportedAttribute(status), kAttributeAIMaximum);
  EXPECT_EQ(utf8(reportText(status, kReportKeyMaximum)), "10000");
  EXPECT_EQ(resistance(1000, 0.001, status), 0);

  // Only the upper temperature and the coefficient c vary. The refusals, a negative c and then a
  // range up to 200 C, come before the creation that succeeds, because all three use Dev1/ai12.
  auto thermistor = [&](double maximum, double c, tStatus2& status) {
    list.clear();
    status = tStatus2();
    MAPICreateAIThrmstrChanIex(task, u"Dev1/ai12", u"", 0, maximum, kTemperatureDegC, kResistance4Wire,
                               kExcitationExternal, 0.0001, 1.295e-3, 2.158e-4, c, list, status);
    return status.getCode();
  };
  EXPECT_EQ(thermistor(100, -1e-7, status), kErrorValueNotSupported);
  EXPECT_EQ(reportedAttribute(status), kAttributeThermistorC);
  EXPECT_EQ(thermistor(200, 9.0e-8, status), kErrorRangeNotSupported);
  EXPECT_EQ(thermistor(100, 9.0e-8, status), 0);
}

TEST_F(ChannelCreation, FrequencyOfAVoltageUpToHalfTheInputsRate) {
  // Varies the upper frequency, the trigger level and the hysteresis on one input. The refused
  // calls add nothing, so the accepted one at the end can still use Dev1/ai15.
  auto frequency = [&](double maximum, double level, double hysteresis, tStatus2& status) {
    list.clear();
    status = tStatus2();
    MAPICreateAIFreqVoltageChan(task, u"Dev1/ai15", u"", 1, maximum, kFrequencyUnitsHertz, level, hysteresis, u"",
                                list, status);
    return status.getCode();
  };
  tStatus2 status;
  // The highest frequency is half the sampling rate: 250000 / 2 = 125000 Hz, which the report
  // gives as the supported maximum. The calls after this one stay at 1000 Hz, so the frequency no
  // longer decides the result.
  EXPECT_EQ(frequency(200000, 0, 0.1, status), kErrorRangeNotSupported) << "the input samples at 250 kHz at most";
  EXPECT_EQ(utf8(reportText(status, kReportKeyMaximum)), "125000");
  // A level of 12 V lies outside the input's 10 V range, so the signal could never cross it; 2.5 V
  // is accepted below.
  EXPECT_EQ(frequency(1000, 12, 0.1, status), kErrorValueNotSupported);
  EXPECT_EQ(reportedAttribute(status), kAttributeFrequencyLevel);
  EXPECT_EQ(frequency(1000, 0, -0.1, status), kErrorValueNotSupported);
  EXPECT_EQ(reportedAttribute(status), kAttributeFrequencyHysteresis);
  EXPECT_EQ(frequency(1000, 2.5, 0.1, status), 0);

  list.clear();
  // The last argument assigns a new status and passes that same object on, so the code and
  // attribute read afterwards belong to this call. The 0 before the list is the resistor value the
  // refusal names.
  MAPICreateAIThrmstrChanVex(task, u"Dev1/ai14", u"", 0, 100, kTemperatureDegC, kResistance4Wire,
                             kExcitationExternal, 2.5, 1.295e-3, 2.158e-4, 9.0e-8, 0, list, status = tStatus2());
  EXPECT_EQ(status.getCode(), kErrorValueNotSupported);
  EXPECT_EQ(reportedAttribute(status), kAttributeThermistorR1);
}

// The value of a channel's attribute as T; null when the channel lacks it.
template <class T>
std::optional<T> channelValue(const tChannel& channel, uint32_t identifier) {
  // A channel without an attribute set and one whose set lacks the identifier both give null, so
  // callers can test for absence without a check of their own.
  if (!channel.attributes) return std::nullopt;
  nQZMEL200::iAttribute* attribute = channel.attributes->getAttribute(identifier);
  if (!attribute) return std::nullopt;
  tValue value;
  tStatus2 status;
  getAttributeValue(*attribute, value, status);
  // get gives null when the value is held as another type, and the result is then null too. T must
  // therefore be the attribute's real type, above all where a test expects an attribute to be
  // absent, since a wrong T would pass that check.
  const T* typed = value.get<T>();
  if (!status.isOK() || !typed) return std::nullopt;
  return *typed;
}
std::string channelText(const tChannel& channel, uint32_t identifier) {
  auto text = channelValue<nQZMEL200::tAttributeWString>(channel, identifier);
  return text ? utf8(std::u16string(text->view())) : "<none>";
}

TEST_F(ChannelCreation, ChannelsKeepTheirSettingsAsAttributesThatTheirFieldsFollow) {
  tStatus2 status;
  MAPICreateAIThrmcplChan(task, u"Dev1/ai1", u"tc", 0, 300, kTemperatureDegC, kThermocoupleJ, kCJCChannel, 25,
                          u"Dev1/ai15", list, status);
  ASSERT_TRUE(status.isOK()) << status.getCode();
  qzvyxTesting::tTaskSnapshot snapshot;
  ASSERT_TRUE(qzvyxTesting::snapshotOf(task, snapshot));
  ASSERT_EQ(snapshot.channels.size(), 1u);
  const tChannel& channel = snapshot.channels[0];
  ASSERT_TRUE(channel.attributes);
  EXPECT_EQ(channel.attributes->getOwnerKind(), tAttributeOwnerKind::kChannel);
  EXPECT_NE(channel.attributes->getParent(), nullptr);
  EXPECT_EQ(channelText(channel, kAttributeChannelName), "tc");
  EXPECT_EQ(channelText(channel, kAttributePhysicalChannel), "Dev1/ai1");
  EXPECT_EQ(channelText(channel, kAttributeCJCChannel), "Dev1/ai15");
  EXPECT_EQ(channelValue<int32_t>(channel, kAttributeChannelType), kChannelTypeAI);
  EXPECT_EQ(channelValue<int32_t>(channel, kAttributeAIMeasurementType), kUsageThermocouple);
  EXPECT_EQ(channelValue<double>(channel, kAttributeAIMaximum), 300.0);
  EXPECT_EQ(channelValue<int32_t>(channel, kAttributeAITemperatureUnits), kTemperatureDegC);
  EXPECT_EQ(channelValue<int32_t>(channel, kAttributeThermocoupleType), kThermocoupleJ);
  EXPECT_EQ(channelValue<int32_t>(channel, kAttributeCJCSource), kCJCChannel);
  EXPECT_FALSE(channelValue<int32_t>(channel, kAttributeAIVoltageUnits)) << "a thermocouple has no voltage units";
  EXPECT_FALSE(channelValue<int32_t>(channel, kAttributeRTDType));

  // A change made through the attribute reaches the fields the simulation reads.
  auto* maximum = nQZORB100::orbCast<nQZMEL200::tAttribute<double>>(channel.attributes->getAttribute(kAttributeAIMaximum));
  // The cast gives null when the attribute is missing or does not hold a double, so the test stops
  // here before the pointer is used.
  ASSERT_NE(maximum, nullptr);
  // Both values are written, since this goes straight to the attribute's members and no setter
  // derives the coerced value from the desired one.
  maximum->desiredValue = maximum->coercedValue = 250.0;
  // Writing the members directly tells the task nothing, so its attributes are marked as not
  // verified by hand before the next snapshot is taken.
  setAttributeStateNotVerified(*task, status);
  ASSERT_TRUE(qzvyxTesting::snapshotOf(task, snapshot));
  EXPECT_EQ(snapshot.channels[0].maximum, 250.0);

  // A copy of the task holds attributes of its own with the same values; a
  // channel made from a physical channel list holds the common ones.
  tStatus2 named;
  tTask* source = makeTask(u"", u"Source");
  MAPICreateAIVoltageChan(source, u"Dev1/ai2", u"v", kTerminalDifferential, -5, 5, kVoltageUnitsVolts, u"", list,
                          named);
  ASSERT_TRUE(named.isOK()) << named.getCode();
  tTask* copy = nullptr;
  std::u16string copyName = u"Copy";
  // The comma expression runs the creation first and then yields `copy`, which the call has filled
  // by then; the inner parentheses make it one argument for adopt. Passing both as separate
  // arguments would leave their order open.
  adopt((MAPICreateTask(copy, copyName, u"Source", u"Dev1/ai5", nullptr, named), copy));
  ASSERT_TRUE(named.isOK()) << named.getCode();
  qzvyxTesting::tTaskSnapshot original, copied;
  ASSERT_TRUE(qzvyxTesting::snapshotOf(source, original));
  ASSERT_TRUE(qzvyxTesting::snapshotOf(copy, copied));
  // One channel is copied from Source and one is made from the physical channel list "Dev1/ai5",
  // with the copied one first.
  ASSERT_EQ(copied.channels.size(), 2u);
  // The pointers are compared, not the values: had the copy shared the attribute objects, setting
  // a value in one task would change the other as well.
  EXPECT_NE(copied.channels[0].attributes, original.channels[0].attributes);
  EXPECT_NE(copied.channels[0].attributes->getParent(), original.channels[0].attributes->getParent());
  EXPECT_EQ(channelValue<int32_t>(copied.channels[0], kAttributeAITerminalConfiguration), kTerminalDifferential);
  EXPECT_EQ(channelValue<double>(copied.channels[0], kAttributeAIMinimum), -5.0);
  EXPECT_EQ(channelText(copied.channels[1], kAttributePhysicalChannel), "Dev1/ai5");
  EXPECT_EQ(channelValue<int32_t>(copied.channels[1], kAttributeAIVoltageUnits), kVoltageUnitsVolts);
}

// The sensor kinds ask of the device what their sensors need; each refusal
// names the channel and the attribute.
TEST_F(ChannelCreation, SensorKindsAreCheckedAgainstWhatTheirDeviceOffers) {
  // One refused creation. `create` makes the call and writes the outcome to the status it is
  // given. The kinds take different arguments, so each row brings its own call, and in this table
  // `attribute` is checked for every row.
  struct tCase {
    const char* what;
    std::function<void(tStatus2&)> create;
    int32_t code;
    std::u16string context;
    uint32_t attribute;
  };
  // This and the next three helpers build a `create` function for a row, with only the settings
  // that rows vary as parameters and valid values for the rest.
  auto strain = [&](const std::u16string& physical, double maximum, int32_t source, double excitation,
                    double gageFactor) {
    // The returned function runs later, in the loop, when the helper's parameters are gone. It
    // therefore copies them; capturing them by reference would leave it reading dead objects.
    return [=, this](tStatus2& status) {
      MAPICreateAIStrainGageChan(task, physical, u"", -maximum, maximum, kStrainUnitsStrain, kStrainQuarterBridgeI, 0,
                                 0, tExcitationSource(source), excitation, gageFactor, 350, 0.3, u"", list, status);
    };
  };
  // The electrical and physical values are separate lists, so a row can give them different
  // lengths or an order that turns back, such as 0, 50, 40.
  auto table = [&](std::vector<double> electrical, std::vector<double> physical) {
    return [=, this](tStatus2& status) {
      MAPICreateAIForceBridgeTableChan(task, u"Dev2/ai1", u"", 0, 100, kForceUnitsNewtons, kBridgeFull,
                                       kExcitationInternal, 10, 350, electrical, kBridgeElectricalMillivoltsPerVolt,
                                       physical, kBridgePhysicalNewtons, u"", list, status);
    };
  };
  auto accel = [&](const std::u16string& physical, double sensitivity, int32_t source, double current) {
    return [=, this](tStatus2& status) {
      MAPICreateAIAccelChan(task, physical, u"", kTerminalDefault, -10, 10, kAccelUnitsG, sensitivity,
                            kAccelMillivoltsPerG, tExcitationSource(source), current, u"", list, status);
    };
  };
  auto funcGen = [&](const std::u16string& physical, double frequency, double amplitude, double offset) {
    return [=, this](tStatus2& status) {
      MAPICreateAOFuncGenChan(task, physical, u"", kFuncGenSine, frequency, amplitude, offset, list, status);
    };
  };
  // Dev1 is used where a device lacks a feature, and Dev2 where the feature exists but a setting
  // is wrong. The wrong values sit close to good ones: 2.6 V is refused where 2.5 V is accepted,
  // and 0.003 A where 0.004 A is. The strain range of -10 to 10 fails at both ends and is reported
  // against its minimum.
  const tCase cases[] = {
      {"a bridge on a device without bridges", strain(u"Dev1/ai0", 0.001, kExcitationExternal, 2.5, 2),
       kErrorPhysicalChannelKind, u"Dev1/ai0", kAttributePhysicalChannel},
      {"an excitation the device does not give", strain(u"Dev2/ai0", 0.001, kExcitationInternal, 2.6, 2),
       kErrorValueNotSupported, u"Dev2/ai0", kAttributeExcitationValue},
      {"no gage factor", strain(u"Dev2/ai0", 0.001, kExcitationInternal, 2.5, 0), kErrorValueNotSupported,
       u"Dev2/ai0", kAttributeGageFactor},
      {"more strain than the inputs read", strain(u"Dev2/ai0", 10, kExcitationInternal, 2.5, 2),
       kErrorRangeNotSupported, u"Dev2/ai0", kAttributeAIMinimum},
      {"a table of one point", table({1}, {50}), kErrorValueNotSupported, u"Dev2/ai1",
       kAttributeTableElectricalValues},
      {"tables of two lengths", table({0, 1, 2}, {0, 50}), kErrorValueNotSupported, u"Dev2/ai1",
       kAttributeTablePhysicalValues},
      {"physical values that turn back", table({0, 1, 2}, {0, 50, 40}), kErrorValueNotSupported, u"Dev2/ai1",
       kAttributeTablePhysicalValues},
      {"an empty reverse polynomial",
       [&](tStatus2& status) {
         // The forward coefficients {0, 1} are valid, so the empty reverse list is what gets
         // refused.
         MAPICreateAIPressureBridgePolynomialChan(task, u"Dev2/ai1", u"", 0, 100, kPressureUnitsPascals, kBridgeFull,
                                                  kExcitationInternal, 10, 350, {0, 1}, {},
                                                  kBridgeElectricalMillivoltsPerVolt, kBridgePhysicalPascals, u"",
                                                  list, status);
       },
       kErrorValueNotSupported, u"Dev2/ai1", kAttributePolynomialReverse},
      {"physical units of another quantity",
       [&](tStatus2& status) {
         // Newton meters are right for the torque channel itself; the refusal is for newtons as
         // the physical units of the scaling, which measure force.
         MAPICreateAITorqueBridgeTwoPointLinChan(task, u"Dev2/ai1", u"", 0, 10, kTorqueUnitsNewtonMeters,
                                                 kBridgeFull, kExcitationInternal, 10, 350, 0, 2,
                                                 kBridgeElectricalMillivoltsPerVolt, 0, 100, kBridgePhysicalNewtons,
                                                 u"", list, status);
       },
       kErrorValueNotSupported, u"Dev2/ai1", kAttributeBridgePhysicalUnits},
      {"an IEPE sensor on a plain input", accel(u"Dev1/ai0", 100, kExcitationExternal, 0.004),
       kErrorPhysicalChannelKind, u"Dev1/ai0", kAttributePhysicalChannel},
      {"no sensitivity", accel(u"Dev2/ai2", 0, kExcitationInternal, 0.004), kErrorValueNotSupported, u"Dev2/ai2",
       kAttributeAccelSensitivity},
      {"a current the device does not give", accel(u"Dev2/ai2", 100, kExcitationInternal, 0.003),
       kErrorValueNotSupported, u"Dev2/ai2", kAttributeExcitationValue},
      {"an LVDT without AC excitation",
       [&](tStatus2& status) {
         // The excitation is given as external, yet the expected error is about the physical
         // channel and not the excitation source: the kind of input is decided before its settings
         // matter.
         MAPICreateAIPosLVDTChan(task, u"Dev1/ai3", u"", -0.01, 0.01, kLengthUnitsMeters, 50,
                                 kLVDTMillivoltsPerVoltPerMillimeter, kExcitationExternal, 2, 2500, kACExcit4Wire, u"",
                                 list, status);
       },
       kErrorPhysicalChannelKind, u"Dev1/ai3", kAttributePhysicalChannel},
      {"seven wires",
       [&](tStatus2& status) {
         // The cast passes 7, which is no wire mode, on a device that does have AC excitation, so
         // the refusal falls on the mode and not on the channel.
         MAPICreateAIPosRVDTChan(task, u"Dev2/ai3", u"", -30, 30, kAngleUnitsDegrees, 5,
                                 kRVDTMillivoltsPerVoltPerDegree, kExcitationInternal, 3.3, 2500, tACExcitWireMode(7),
                                 u"", list, status);
       },
       kErrorValueNotSupported, u"Dev2/ai3", kAttributeACExcitWireMode},
      {"no sound pressure level",
       [&](tStatus2& status) {
         MAPICreateAIMicrophoneChan(task, u"Dev2/ai4", u"", kTerminalDefault, kSoundPressurePascals, 50, 0,
                                    kExcitationInternal, 0.004, u"", list, status);
       },
       kErrorValueNotSupported, u"Dev2/ai4", kAttributeMaxSoundPressureLevel},
      {"a built-in sensor the device lacks",
       [&](tStatus2& status) { MAPICreateAITempBuiltInSensorChan(task, u"Dev1/ai0", u"", kTemperatureDegC, list, status); },
       kErrorPhysicalChannelKind, u"Dev1/ai0", kAttributePhysicalChannel},
      {"a current output on a voltage-only device",
       [&](tStatus2& status) {
         MAPICreateAOCurrentChan(task, u"Dev1/ao0", u"", 0, 0.02, kCurrentUnitsAmps, u"", list, status);
       },
       kErrorPhysicalChannelKind, u"Dev1/ao0", kAttributePhysicalChannel},
      {"more current than the output gives",
       [&](tStatus2& status) {
         // The same device as the function generator rows, with 0.05 A as the top of the range.
         // Current output exists here, so the range is refused and not the channel.
         MAPICreateAOCurrentChan(task, u"Dev2/ao0", u"", 0, 0.05, kCurrentUnitsAmps, u"", list, status);
       },
       kErrorRangeNotSupported, u"Dev2/ao0", kAttributeAOMaximum},
      {"a function beyond the generator's frequency", funcGen(u"Dev2/ao0", 2e6, 1, 0), kErrorRangeNotSupported,
       u"Dev2/ao0", kAttributeFuncGenFrequency},
      {"a function beyond the output's range", funcGen(u"Dev2/ao0", 1000, 8, 5), kErrorRangeNotSupported, u"Dev2/ao0",
       kAttributeFuncGenAmplitude},
      {"no function generation", funcGen(u"Dev1/ao0", 1000, 1, 0), kErrorPhysicalChannelKind, u"Dev1/ao0",
       kAttributePhysicalChannel},
      {"a generic counter channel",
       [&](tStatus2& status) {
         // The physical channel exists and is a counter, but the generic form does not make
         // counter channels, so the error names the channel type.
         MAPICreateChannel(task, u"", u"Dev1/ctr0", 0, kChannelTypeCI, kLineGroupingPerLine, u"", list, status);
       },
       kErrorValueNotSupported, u"Dev1/ctr0", kAttributeChannelType},
      {"a generic usage that needs more than a channel",
       [&](tStatus2& status) {
         // The generic form has no parameters for an RTD's type, wiring or excitation, so this
         // usage is refused although the input itself could be used.
         MAPICreateChannel(task, u"", u"Dev1/ai0", kUsageRTD, kChannelTypeAI, kLineGroupingPerLine, u"", list, status);
       },
       kErrorValueNotSupported, u"Dev1/ai0", kAttributeAIMeasurementType},
  };
  for (const tCase& c : cases) {
    SCOPED_TRACE(c.what);
    tStatus2 status;
    // Emptied before each row, so the check after the call sees only what this row's creation may
    // have added.
    list.clear();
    c.create(status);
    EXPECT_EQ(status.getCode(), c.code);
    EXPECT_EQ(utf8(reportText(status, 0)), utf8(c.context));
    EXPECT_EQ(reportedAttribute(status), c.attribute);
    EXPECT_TRUE(list.empty());
  }
  qzvyxTesting::tTaskSnapshot snapshot;
  ASSERT_TRUE(qzvyxTesting::snapshotOf(task, snapshot));
  // Nothing was created before the loop, so a single channel here means that some refused row left
  // one behind.
  EXPECT_TRUE(snapshot.channels.empty()) << "a refused creation adds nothing";
}

TEST_F(ChannelCreation, SensorChannelsKeepTheirScalingAndTheGenericFormMakesTheSimpleKinds) {
  tStatus2 status;
  // Three pairs scale the channel: 0, 1 and 2 mV/V stand for 0, 50 and 100 N. Both lists have the
  // same length and keep rising, as the refused tables above do not.
  MAPICreateAIForceBridgeTableChan(task, u"Dev2/ai1", u"load", 0, 100, kForceUnitsNewtons, kBridgeFull,
                                   kExcitationInternal, 10, 350, {0, 1, 2}, kBridgeElectricalMillivoltsPerVolt,
                                   {0, 50, 100}, kBridgePhysicalNewtons, u"", list, status);
  ASSERT_TRUE(status.isOK()) << status.getCode();
  MAPICreateChannel(task, u"v", u"Dev1/ai0", kUsageVoltage, kChannelTypeAI, kLineGroupingPerLine, u"", list, status);
  ASSERT_TRUE(status.isOK()) << status.getCode();
  qzvyxTesting::tTaskSnapshot snapshot;
  ASSERT_TRUE(qzvyxTesting::snapshotOf(task, snapshot));
  ASSERT_EQ(snapshot.channels.size(), 2u);
  const tChannel& load = snapshot.channels[0];
  EXPECT_EQ(load.units, kForceUnitsNewtons);
  EXPECT_EQ(channelValue<int32_t>(load, kAttributeForceUnits), kForceUnitsNewtons);
  EXPECT_EQ(channelValue<int32_t>(load, kAttributeBridgeScaleType), kBridgeScaleTable);
  // The vector is read back whole and copied into a std::vector for the comparison, so both the
  // number of points and their order are checked.
  auto physical = channelValue<nQZMEL200::tF64Vector>(load, kAttributeTablePhysicalValues);
  ASSERT_TRUE(physical);
  EXPECT_EQ(std::vector<double>(physical->begin(), physical->end()), (std::vector<double>{0, 50, 100}));
  EXPECT_FALSE(channelValue<int32_t>(load, kAttributeAIVoltageUnits));
  EXPECT_EQ(channelValue<int32_t>(snapshot.channels[1], kAttributeAIMeasurementType), kUsageVoltage);
  EXPECT_EQ(snapshot.channels[1].name, u"v");

  // Digital channels by their line grouping: 0 per line, anything else over all.
  list.clear();
  // The cast passes a grouping of 2 to show that any value other than 0 means one channel over all
  // the lines.
  MAPICreateChannel(task, u"", u"Dev1/port0/line0:1", 0, kChannelTypeDO, tLineGrouping(2), u"", list, status);
  ASSERT_TRUE(status.isOK()) << status.getCode();
  // This text alone does not tell the two groupings apart, because two channels line0 and line1
  // would collapse to the same range. The count of lines in the last channel does.
  EXPECT_EQ(joined(list), u"Dev1/port0/line0:1");
  ASSERT_TRUE(qzvyxTesting::snapshotOf(task, snapshot));
  EXPECT_EQ(snapshot.channels.back().lines.size(), 2u) << "one channel over both lines";
}

TEST_F(ChannelCreation, ATaskOfSensorChannelsVerifiesItsChannelsAttributes) {
  tStatus2 status;
  // The four creations share one status that is asserted once after the last, which counts on an
  // error staying in it through the calls that follow.
  MAPICreateAIStrainGageChan(task, u"Dev2/ai0", u"sg", -0.001, 0.001, kStrainUnitsStrain, kStrainQuarterBridgeI, 0, 0,
                             kExcitationInternal, 2.5, 2, 350, 0.3, u"", list, status);
  MAPICreateAIAccelChan(task, u"Dev2/ai1", u"", kTerminalDefault, -10, 10, kAccelUnitsG, 100, kAccelMillivoltsPerG,
                        kExcitationInternal, 0.004, u"", list, status);
  MAPICreateAITempBuiltInSensorChan(task, u"Dev2/ai2", u"", kTemperatureKelvins, list, status);
  // A resistive sensor takes a current the device gives.
  MAPICreateAIRTDChan(task, u"Dev2/ai3", u"", 0, 300, kTemperatureDegC, kRTDPt3851, kResistance4Wire,
                      kExcitationInternal, 0.002, 100, list, status);
  ASSERT_TRUE(status.isOK()) << status.getCode();
  // The commit must succeed first, so that the failed verification further down can be due only to
  // the value changed in between.
  EXPECT_EQ(control(task, kActionCommit), 0);

  // A value set through a channel's attribute that its catalogue entry does
  // not allow stops the next verification, naming the attribute.
  qzvyxTesting::tTaskSnapshot snapshot;
  ASSERT_TRUE(qzvyxTesting::snapshotOf(task, snapshot));
  // The strain gage was created first, so it is channel 0. The snapshot refers to the task's own
  // attribute objects, which is why a change made through it reaches the task's next verification.
  auto* config = nQZORB100::orbCast<nQZMEL200::tAttribute<int32_t>>(
      snapshot.channels[0].attributes->getAttribute(kAttributeStrainGageConfiguration));
  ASSERT_NE(config, nullptr);
  // 1 is not among the configurations the attribute allows. Written directly, it passes no check
  // here, so the verification is the first to meet it.
  config->desiredValue = config->coercedValue = 1;
  config->flag = 0;  // as every set does
  setAttributeStateNotVerified(*task, status);
  // A status of its own for the verification, so that the code and attribute checked below cannot
  // come from the earlier calls.
  tStatus2 verified;
  uint32_t flush = 1;
  MAPIControl130(task, kActionVerify, flush, verified);
  EXPECT_EQ(verified.getCode(), kErrorValueNotSupported);
  EXPECT_EQ(reportedAttribute(verified), kAttributeStrainGageConfiguration);
}

// A creation whose list of names failed to grow reports that itself; the
// task's next creation gets the list afresh and returns its names.
TEST_F(ChannelCreation, TheCachesListForgetsTheFailedGrowthOfAnEarlierCreation) {
  tChannelListCache& cache = getChannelListCache(task);
  tVector<tWideString>& failed = cache.getChannelListForInitialization();
  // Arms the failure for the very next allocation, so nothing that allocates may come between this
  // and the push_back.
  qzpalTesting::failAllocation(1);
  EXPECT_FALSE(failed.push_back(u"Dev1/ai0"));
  // Switched off before the rest of the test, which needs its allocations to succeed. The vector
  // still remembers that its growth failed, as the next line asserts.
  qzpalTesting::failAllocation(0);
  ASSERT_TRUE(failed.allocationFailed());

  tVector<tWideString>& next = cache.getChannelListForInitialization();
  EXPECT_FALSE(next.allocationFailed());
  tStatus2 status;
  MAPICreateAIVoltageChan(task, u"Dev1/ai1", u"", kTerminalDefault, -10, 10, kVoltageUnitsVolts, u"", next, status);
  EXPECT_TRUE(status.isOK()) << status.getCode();
  EXPECT_EQ(joined(next), u"Dev1/ai1");
}

// A creation that fails on any allocation adds none of its channels: a
// channel is never left in the task without its name in the list. The
// rosette fills two lists, the task cache's and its calculated channels'.
TEST_F(ChannelCreation, ARosetteThatRunsOutOfMemoryAddsNothing) {
  // Supplies the texts for the calculated channels' names: kind 2 gives "a" and any other kind
  // "b". It reports no error, so a failure in the runs below comes from the creation.
  struct tNames : iLocalizedStringResourceCallback {
    void getLocalizedString(int32_t kind, tWideString& text, tStatus2&) override { text = kind == 2 ? u"a" : u"b"; }
  } names;
  // The task and both lists are parameters, so each run works on its own set and what one run
  // leaves behind cannot affect the next.
  auto rosette = [&](tTask* into, tVector<tWideString>& raw, tVector<tWideString>& calculated, tStatus2& status) {
    MAPICreateAIRosetteStrainGageChan(into, u"Dev2/ai0:2", u"", -0.001, 0.001, kRosetteRectangular, 0,
                                      {kRosettePrincipalStrain1, kRosetteCartesianStrainX}, kStrainQuarterBridgeI, 0,
                                      kExcitationInternal, 2.5, 2, 350, 0.3, names, raw, calculated, status);
  };
  long allocations = 0;
  {
    // A run without failures, on a task of its own, that measures how many allocations the
    // creation makes. The block ends the lives of its lists and status before the failing runs
    // start.
    tTask* counted = makeTask(u"");
    tVector<tWideString> raw, calculated;
    tStatus2 status;
    // Read after the task is made, so the difference covers the creation alone.
    const long before = qzpalTesting::allocationCount();
    rosette(counted, raw, calculated, status);
    allocations = qzpalTesting::allocationCount() - before;
    ASSERT_TRUE(status.isOK()) << status.getCode();
  }
  // With a count of zero the loop would not run at all and the test would pass without checking
  // anything.
  ASSERT_GT(allocations, 0);
  // Run n fails the nth allocation, up to and including the last one counted, so each step of the
  // creation gets its turn at failing.
  for (long n = 1; n <= allocations; ++n) {
    SCOPED_TRACE(n);
    // The task is made before the failure is armed. Otherwise its own allocations would be counted
    // and n would no longer point into the creation.
    tTask* failing = makeTask(u"");
    tVector<tWideString> raw, calculated;
    tStatus2 status;
    qzpalTesting::failAllocation(n);
    rosette(failing, raw, calculated, status);
    // Disarmed before the snapshot, so that a failure still pending cannot hit the check instead
    // of the creation.
    qzpalTesting::failAllocation(0);
    qzvyxTesting::tTaskSnapshot snapshot;
    ASSERT_TRUE(qzvyxTesting::snapshotOf(failing, snapshot));
    // A run may still succeed despite its failed allocation. It must then be complete: three
    // channels for the gages ai0:2 and two calculated names for the two measurement types.
    // Anything in between fails the test.
    if (status.isOK()) {
      EXPECT_EQ(snapshot.channels.size(), 3u);
      EXPECT_EQ(calculated.size(), 2u);
    } else {
      EXPECT_EQ(status.getCode(), kErrorOutOfMemory);
      EXPECT_TRUE(snapshot.channels.empty());
    }
  }
}

TEST(ChannelListText, RunsCollapseToRanges) {
  // A run needs the same prefix and numbers that follow on: x9 and x10 join although their widths
  // differ, y10 does not because of its prefix, and ai5 stays alone because ai3 and ai4 are
  // missing. An empty list gives an empty text.
  struct {
    std::vector<std::u16string> names;
    std::u16string text;
  } cases[] = {
      {{}, u""},
      {{u"Dev1/ai0", u"Dev1/ai1", u"Dev1/ai2", u"Dev1/ai5"}, u"Dev1/ai0:2, Dev1/ai5"},
      {{u"a", u"b"}, u"a, b"},
      {{u"x9", u"x10", u"y10"}, u"x9:10, y10"},
      {{u"c01", u"c02"}, u"c01, c02"},  // a leading zero is part of the name
  };
  for (const auto& c : cases) {
    tVector<tWideString> names;
    for (const auto& name : c.names) names.push_back(name);
    EXPECT_EQ(utf8(joined(names)), utf8(c.text));
  }
}

}  // namespace

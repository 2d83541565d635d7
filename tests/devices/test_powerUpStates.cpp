// The power-up states of digital lines and analog outputs: a round trip
// through every export, kept across a device reset that puts the outputs
// into them; what reaches the framework (the order of types and values, the
// arrays as the host gave them, values without channels); the traces of the
// arrays and of the logic family; and the outputs a failed call leaves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <qzoxkai_nr_mbcs.h>
#include <qzstatus/statusCodes.h>
#include <qzvyx/enums.h>

#include "deviceServicesFixture.h"

namespace {

using namespace nQZVYXA100;
using tracingTests::shape;

// Adds nothing to the shared fixture; it gives the suite its name and the case table below a type
// to take the fixture by.
class PowerUpStates : public deviceTests::DeviceServicesTest {};

TEST_F(PowerUpStates, EveryExportRoundTripsAndADeviceResetKeepsAndAppliesThem) {
  LStrHandle* device = textVariable("Dev1");
  LStrHandle* machine = textVariable(" localhost ");
  LStrHandle* error = textVariable();
  // One channel entry may name a range, and its one value then applies to every line in it: line0
  // and line1 both become high.
  ASSERT_EQ(VyrSetPowerUpStatesDigital(device, names({"Dev1/port0/line0:1"}), values<int32_t>({kLevelHigh}), error),
            0);
  // A dot stands for the local machine, so this sets the same states as the local export; the line
  // shows up last in the list read back.
  ASSERT_EQ(VyrSetRemotePowerUpStatesDigital(text("."), device, names({"Dev1/port2/line7"}),
                                             values<int32_t>({kLevelLow}), error),
            0);
  // Naming a whole port sets the pulls of its eight lines, which are kept apart from the output
  // states set above.
  ASSERT_EQ(VyrSetPowerUpStatesDigitalPullUpPullDown(text(""), device, names({"Dev1/port1"}),
                                                     values<int32_t>({kLevelHigh}), error),
            0);
  ASSERT_EQ(VyrSetPowerUpStatesDigitalLogicFamily(machine, device, 14621, error), 0);
  // Voltage and current outputs go in as two separate pairs of arrays. The null at the end is
  // accepted in place of an error text.
  ASSERT_EQ(VyrSetPowerUpStatesStaticAO(text(""), text("Dev2"), names({"Dev2/ao0"}), values<double>({2.5}),
                                        names({"Dev2/ao1"}), values<double>({0.01}), nullptr),
            0);
  ASSERT_EQ(VyrSetSubsetPowerUpStatesWithOutputTypeStaticAO(text(""), names({"Dev1/ao1"}), values<double>({-3.0}),
                                                            values<int32_t>({kUsageVoltage}), nullptr),
            0);

  // Runs once after the sets and once after the resets. An ASSERT inside returns from the lambda
  // alone, so the test goes on after a failure there.
  auto check = [&] {
    LStrArrayHandle* lines = noNames();
    UHandle* states = noValues();
    ASSERT_EQ(VyrGetPowerUpStatesDigital(device, lines, states, error), 0);
    std::vector<int32_t> read = valuesOf<int32_t>(states);
    // Three ports of eight lines, in order, so a line's index is 8 * port + line: port2/line7 is
    // at 16 + 7 = 23.
    ASSERT_EQ(read.size(), 24u);
    // 33 characters are two names of 16 and the semicolon between them.
    EXPECT_EQ(namesText(lines).substr(0, 33), "Dev1/port0/line0;Dev1/port0/line1");
    EXPECT_EQ(read[0], kLevelHigh);
    EXPECT_EQ(read[1], kLevelHigh);
    // A line that was not set reads as tristate.
    EXPECT_EQ(read[2], kLevelTristate);
    EXPECT_EQ(read[23], kLevelLow);

    UHandle* remote = noValues();
    ASSERT_EQ(VyrGetRemotePowerUpStatesDigital(text("127.0.0.1"), device, noNames(), remote, error), 0);
    // The remote export, given the local machine, has to return the very same states as the local
    // one.
    EXPECT_EQ(valuesOf<int32_t>(remote), read);

    UHandle* pulls = noValues();
    ASSERT_EQ(VyrGetPowerUpStatesDigitalPullUpPullDown(text(""), device, noNames(), pulls, error), 0);
    std::vector<int32_t> pulled = valuesOf<int32_t>(pulls);
    ASSERT_EQ(pulled.size(), 24u);
    // Port 1 takes indexes 8 to 15. Its neighbours 7 and 16 are checked as well, to show that the
    // setting stopped at the port's ends.
    EXPECT_EQ(pulled[7], kLevelLow);
    EXPECT_EQ(pulled[8], kLevelHigh);
    EXPECT_EQ(pulled[15], kLevelHigh);
    EXPECT_EQ(pulled[16], kLevelLow);

    int32_t family = 0;
    ASSERT_EQ(VyrGetPowerUpStatesDigitalLogicFamily(machine, device, &family, error), 0);
    EXPECT_EQ(family, 14621);

    LStrArrayHandle* voltages = noNames();
    LStrArrayHandle* currents = noNames();
    UHandle* voltageValues = noValues();
    UHandle* currentValues = noValues();
    // The export sorts the device's outputs by type: ao0 comes back with the voltages and ao1 with
    // the currents, each with its own value array.
    ASSERT_EQ(VyrGetPowerUpStatesStaticAO(text(""), text("Dev2"), voltages, voltageValues, currents, currentValues,
                                          nullptr),
              0);
    EXPECT_EQ(namesText(voltages), "Dev2/ao0");
    EXPECT_EQ(valuesOf<double>(voltageValues), std::vector<double>{2.5});
    EXPECT_EQ(namesText(currents), "Dev2/ao1");
    EXPECT_EQ(valuesOf<double>(currentValues), std::vector<double>{0.01});

    LStrArrayHandle* subset = noNames();
    UHandle* subsetValues = noValues();
    UHandle* subsetTypes = noValues();
    // ao0 was not set, so it reads as 0.0 volts beside the -3.0 of ao1. The blank after the range
    // is accepted.
    ASSERT_EQ(VyrGetSubsetPowerUpStatesWithOutputTypeStaticAO(text(""), text("Dev1/ao0:1 "), subset, subsetValues,
                                                              subsetTypes, nullptr),
              0);
    EXPECT_EQ(namesText(subset), "Dev1/ao0;Dev1/ao1");
    EXPECT_EQ(valuesOf<double>(subsetValues), (std::vector<double>{0.0, -3.0}));
    EXPECT_EQ(valuesOf<int32_t>(subsetTypes), (std::vector<int32_t>{kUsageVoltage, kUsageVoltage}));

    LStrArrayHandle* analog = noNames();
    UHandle* analogTypes = noValues();
    UHandle* analogValues = noValues();
    // Here the types come before the values, while the subset export above takes the values first.
    // Both are UHandle*, so the compiler does not notice a swap.
    ASSERT_EQ(VyrGetAnalogPowerUpStatesWithOutputType(text(""), text("Dev2/ao1"), analog, analogTypes, analogValues,
                                                      nullptr),
              0);
    EXPECT_EQ(namesText(analog), "Dev2/ao1");
    EXPECT_EQ(valuesOf<int32_t>(analogTypes), std::vector<int32_t>{kUsageCurrent});
    EXPECT_EQ(valuesOf<double>(analogValues), std::vector<double>{0.01});
  };
  check();
  // Sets what ao1 already has, so this export is covered too and the second check can expect the
  // same values as the first.
  ASSERT_EQ(VyrSetAnalogPowerUpStatesWithOutputType(text(""), names({"Dev2/ao1"}), values<int32_t>({kUsageCurrent}),
                                                    values<double>({0.01}), nullptr),
            0);

  // A reset must keep the stored states and also drive them; check() tests the first and the
  // levels below test the second.
  ASSERT_EQ(VyrDeviceReset(text("Dev1"), error), 0);
  ASSERT_EQ(VyrDeviceReset(text("Dev2"), error), 0);
  check();
  qzvyxTesting::tOutputSample level;
  // Reads what the output is driven with, not the stored setting. For a digital line high is 1.0
  // and low is 0.0.
  ASSERT_TRUE(qzvyxTesting::outputLevel(u"Dev1/ao1", level));
  EXPECT_EQ(level.value, -3.0);
  ASSERT_TRUE(qzvyxTesting::outputLevel(u"Dev1/port0/line1", level));
  EXPECT_EQ(level.value, 1.0);
  ASSERT_TRUE(qzvyxTesting::outputLevel(u"Dev1/port2/line7", level));
  EXPECT_EQ(level.value, 0.0);
  EXPECT_FALSE(qzvyxTesting::outputLevel(u"Dev1/port0/line2", level)) << "a tristate line is not driven";
  ASSERT_TRUE(qzvyxTesting::outputLevel(u"Dev2/ao1", level));
  EXPECT_EQ(level.value, 0.01);
}

TEST_F(PowerUpStates, TheOutputTypeSetPassesTypesThenValuesAndTracesTheValuesFirst) {
  ASSERT_EQ(VyrSetAnalogPowerUpStatesWithOutputType(text("localhost "), names({"Dev1/ao0", "Dev1/ao1"}),
                                                    values<int32_t>({kUsageVoltage, kUsageVoltage}),
                                                    values<double>({1.0, -1.0}), nullptr),
            0);
  // The framework's argument order is types, then values, as in the export. The numbers in the
  // list are those of kUsageVoltage.
  auto calls = qzvyxTesting::callsTo("MAPISetAnalogPowerUpStatesWithOutputType");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].names(), "machine,channels,types,values");
  EXPECT_EQ(calls[0]["machine"], "localhost");
  EXPECT_EQ(calls[0]["types"], "[10322, 10322]");
  EXPECT_EQ(calls[0]["values"], "[1, -1]");
  // The trace puts the values before the types, against the order of the call. The type code after
  // each name tells them apart: 20 for the doubles, 4 for the i32 types.
  auto trace = single("VyrSetAnalogPowerUpStatesWithOutputType");
  EXPECT_EQ(shape(trace.params),
            "targetMachine:79,commaDelimitedPhysChanArray.size:3,commaDelimitedPhysChanArray[0]:79,"
            "commaDelimitedPhysChanArray[1]:79,valuesArray.size:3,valuesArray:20,typesArray.size:3,typesArray:4");
  EXPECT_EQ(shape(trace.results), "extendedErrorInfoForPeekr:79,:23");
}

TEST_F(PowerUpStates, ArraysReachTheFrameworkAsGivenAndItsRefusalIsReported) {
  LStrHandle* error = textVariable();
  // 3 channels and 5 values: the framework gets both and refuses them.
  EXPECT_EQ(VyrSetPowerUpStatesDigital(textVariable("Dev1"), names({"Dev1/port0/line0", " Dev1/port0/line1", "Dev1/port0/line2"}),
                                       values<int32_t>({kLevelLow, kLevelLow, kLevelLow, kLevelLow, kLevelLow}), error),
            kErrorPowerUpCountMismatch);
  auto calls = qzvyxTesting::callsTo("MAPISetPowerUpStatesDigital");
  ASSERT_EQ(calls.size(), 1u);
  // The second name keeps its leading blank, which is why two blanks follow the first comma.
  // Device and machine names are trimmed, array elements are not.
  EXPECT_EQ(calls[0]["channels"], "[Dev1/port0/line0,  Dev1/port0/line1, Dev1/port0/line2]") << "elements untrimmed";
  EXPECT_EQ(calls[0]["states"], "[10214, 10214, 10214, 10214, 10214]");
  EXPECT_NE(oxkrtTest::text(*error).find("differ in length"), std::string::npos) << oxkrtTest::text(*error);

  // Values without a channel array are values for no channel: refused, not dropped.
  qzvyxTesting::clearCallLog();
  EXPECT_EQ(VyrSetPowerUpStatesDigital(textVariable("Dev1"), nullptr, values<int32_t>({kLevelHigh}), error),
            kErrorPowerUpCountMismatch);
  // An array with no names behaves like a null one: the value still goes to the framework, which
  // refuses it.
  EXPECT_EQ(VyrSetSubsetPowerUpStatesWithOutputTypeStaticAO(text(""), noNames(), values<double>({1.0}),
                                                            values<int32_t>({kUsageVoltage}), nullptr),
            kErrorPowerUpCountMismatch);
  EXPECT_EQ(qzvyxTesting::callsTo("MAPISetSubsetPowerUpStatesWithOutputTypeStaticAO")[0]["values"], "[1]");
  // Nothing at all sets nothing.
  EXPECT_EQ(VyrSetPowerUpStatesDigital(textVariable("Dev1"), nullptr, nullptr, error), 0);
  // The refused call and the empty one. Even a call without channels and values is passed to the
  // framework instead of being answered in the export.
  EXPECT_EQ(qzvyxTesting::callsTo("MAPISetPowerUpStatesDigital").size(), 2u);
}

TEST_F(PowerUpStates, TheFrameworkRefusesWhatALineOrOutputCannotTake) {
  LStrHandle* device = textVariable("Dev1");
  LStrHandle* error = textVariable();
  struct tCase {
    const char* what;
    int32_t code;
    // A lambda without captures converts to this plain pointer, so the fixture and the two handles
    // have to be passed in as arguments.
    int32_t (*call)(PowerUpStates&, LStrHandle*, LStrHandle*);
  } cases[] = {
      {"an unknown line", kErrorPhysicalChannelNotFound,
       [](PowerUpStates& t, LStrHandle* d, LStrHandle* e) {
         return VyrSetPowerUpStatesDigital(d, t.names({"Dev1/port7/line0"}), t.values<int32_t>({kLevelLow}), e);
       }},
      {"a line of another device", kErrorPhysicalChannelNotFound,
       [](PowerUpStates& t, LStrHandle* d, LStrHandle* e) {
         // The device argument is still Dev1, so a line of Mod2 counts as not found.
         return VyrSetPowerUpStatesDigital(d, t.names({"Mod2/port0/line0"}), t.values<int32_t>({kLevelLow}), e);
       }},
      {"a state that is no level", kErrorValueNotSupported,
       [](PowerUpStates& t, LStrHandle* d, LStrHandle* e) {
         return VyrSetPowerUpStatesDigital(d, t.names({"Dev1/port0/line0"}), t.values<int32_t>({7}), e);
       }},
      {"a pull that is tristate", kErrorValueNotSupported,
       [](PowerUpStates& t, LStrHandle* d, LStrHandle* e) {
         return VyrSetPowerUpStatesDigitalPullUpPullDown(t.text(""), d, t.names({"Dev1/port0/line0"}),
                                                         t.values<int32_t>({kLevelTristate}), e);
       }},
      {"a logic family the device lacks", kErrorValueNotSupported,
       [](PowerUpStates& t, LStrHandle* d, LStrHandle* e) {
         // Uses its own device, ignoring the one passed in: Dev1 accepts 16184 in a later test,
         // and Mod2 does not.
         return VyrSetPowerUpStatesDigitalLogicFamily(t.textVariable(""), t.textVariable("Mod2"), 16184, e);
       }},
      {"another machine", kErrorRemoteTargetNotSupported,
       [](PowerUpStates& t, LStrHandle* d, LStrHandle* e) {
         // Line and state are valid here, so the machine name alone is the cause of the refusal.
         return VyrSetRemotePowerUpStatesDigital(t.text("otherhost"), d, t.names({"Dev1/port0/line0"}),
                                                 t.values<int32_t>({kLevelLow}), e);
       }},
      {"a voltage beyond the ranges", kErrorValueNotSupported,
       [](PowerUpStates& t, LStrHandle*, LStrHandle*) {
         // The current arrays and the error text are null, which is accepted, so the refusal is
         // due to the 12.0 volts.
         return VyrSetPowerUpStatesStaticAO(t.text(""), t.text("Dev1"), t.names({"Dev1/ao0"}),
                                            t.values<double>({12.0}), nullptr, nullptr, nullptr);
       }},
      {"a current on a device without current ranges", kErrorValueNotSupported,
       [](PowerUpStates& t, LStrHandle*, LStrHandle*) {
         // Dev2 takes a current on ao1 in the round trip above; Dev1 has no current range, so even
         // a small value is refused.
         return VyrSetAnalogPowerUpStatesWithOutputType(t.text(""), t.names({"Dev1/ao0"}),
                                                        t.values<int32_t>({kUsageCurrent}),
                                                        t.values<double>({0.001}), nullptr);
       }},
      {"an input where an output belongs", kErrorPhysicalChannelNotFound,
       [](PowerUpStates& t, LStrHandle*, LStrHandle*) {
         return VyrSetSubsetPowerUpStatesWithOutputTypeStaticAO(t.text(""), t.names({"Dev1/ai0"}),
                                                                t.values<double>({1.0}),
                                                                t.values<int32_t>({kUsageVoltage}), nullptr);
       }},
  };
  // The label tells in a failure which row it was, since all rows share this one check.
  for (const tCase& c : cases) EXPECT_EQ(c.call(*this, device, error), c.code) << c.what;
  // None of them kept anything.
  UHandle* states = noValues();
  ASSERT_EQ(VyrGetPowerUpStatesDigital(device, noNames(), states, error), 0);
  for (int32_t state : valuesOf<int32_t>(states)) EXPECT_EQ(state, kLevelTristate);
}

TEST_F(PowerUpStates, ArraysTraceTheirCountFiveTextsAndEightValuesUnderTheSizeNameWhenFull) {
  LStrHandle* error = textVariable();
  // The return code is ignored on purpose: six names with ten values do not match in length, and
  // the call is made for its trace, which is written even so.
  VyrSetPowerUpStatesDigital(textVariable("Dev1"),
                             names({"Dev1/port0/line0", "Dev1/port0/line1", "Dev1/port0/line2", "Dev1/port0/line3",
                                    "Dev1/port0/line4", "Dev1/port0/line5"}),
                             values<int32_t>({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), error);
  auto trace = single("VyrSetPowerUpStatesDigital");
  // Five of the six names are traced. Of the ten values the first eight are, in a second entry
  // that carries the size's name but type 4.
  EXPECT_EQ(shape(trace.params),
            "deviceID:79,commaDelimitedPhysChanArray.size:3,commaDelimitedPhysChanArray[0]:79,"
            "commaDelimitedPhysChanArray[1]:79,commaDelimitedPhysChanArray[2]:79,commaDelimitedPhysChanArray[3]:79,"
            "commaDelimitedPhysChanArray[4]:79,powerUpStatesValue.size:3,powerUpStatesValue.size:4");
  // The size entry holds the full count of 6, not the five that were traced.
  EXPECT_EQ(trace.params[1].bytes, tracingTests::bytesOf(std::vector<int32_t>{6}.data(), 1));
  // Eight values of 4 bytes each.
  EXPECT_EQ(trace.params.back().size, 32);
  EXPECT_EQ(shape(trace.results), "extendedErrorInfoHdlPtr:79,:23");

  // The voltage and current arrays' names are longer than the tool's 31
  // characters: their texts all go under the cut name, without an index.
  VyrSetPowerUpStatesStaticAO(text(""), text("Dev2"), names({"Dev2/ao0", "Dev2/ao0"}), values<double>({1.0, 2.0}),
                              nullptr, nullptr, nullptr);
  auto analog = single("VyrSetPowerUpStatesStaticAO");
  // The cut applies to the entries of the texts; the size entry before them shows its longer name
  // in full.
  EXPECT_EQ(shape(analog.params),
            "targetMachine:79,deviceID:79,commaDelimitedVoltagePhysChanArray.size:3,"
            "commaDelimitedVoltagePhysChanAr:79,commaDelimitedVoltagePhysChanAr:79,voltagePowerUpStatesValue.size:3,"
            "voltagePowerUpStatesValue:20");
  // Two doubles of 8 bytes. They fit below the limit of eight values, so they appear under the
  // array's own name.
  EXPECT_EQ(analog.params.back().size, 16);
}

TEST_F(PowerUpStates, TheLogicFamilyIsTracedByItsLabel) {
  LStrHandle* error = textVariable();
  // The framework refuses 14622 and not the export, which passes it on unchanged. As it has no
  // label, its trace text is empty.
  EXPECT_EQ(VyrSetPowerUpStatesDigitalLogicFamily(textVariable(""), textVariable("Dev1"), 14622, error),
            kErrorValueNotSupported);
  EXPECT_EQ(qzvyxTesting::callsTo("MAPISetPowerUpStatesDigitalLogicFamily")[0]["logicFamily"], "14622");
  EXPECT_EQ(VyrSetPowerUpStatesDigitalLogicFamily(textVariable(""), textVariable("Dev1"), 16184, error), 0);
  auto calls = callsOf("VyrSetPowerUpStatesDigitalLogicFamily");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].params[2].name, "logicFamily");
  EXPECT_EQ(calls[0].params[2].bytes, "");
  EXPECT_EQ(calls[1].params[2].bytes, "LogicFamily1Point8V");
  // The error text is traced as the caller's handle held it when the call came in.
  EXPECT_EQ(calls[0].results[0].bytes, "");
  // The second call succeeded, yet its trace has an error text: the one the first call left in the
  // shared handle.
  EXPECT_EQ(calls[1].results[0].name, "extendedErrorInfoHdlPtr");
  EXPECT_NE(calls[1].results[0].bytes, "") << "the first call's text was in the handle";

  int32_t family = 0;
  EXPECT_EQ(VyrGetPowerUpStatesDigitalLogicFamily(textVariable(""), textVariable("Dev1"), &family, error), 0);
  EXPECT_EQ(family, 16184);
  // The family read back is traced as its label too, while the caller gets the number.
  EXPECT_EQ(single("VyrGetPowerUpStatesDigitalLogicFamily").results[0].bytes, "LogicFamily1Point8V");
  EXPECT_EQ(VyrGetPowerUpStatesDigitalLogicFamily(textVariable(""), textVariable("Dev1"), nullptr, error),
            kErrorNullOutput);
}

TEST_F(PowerUpStates, AFailedGetLeavesTheArraysAlone) {
  // The outputs start with recognisable contents, so a call that emptied or resized them before
  // failing would be noticed.
  LStrArrayHandle* lines = names({"kept"});
  UHandle* states = values<int32_t>({5});
  LStrHandle* error = textVariable();
  EXPECT_EQ(VyrGetPowerUpStatesDigital(textVariable("NoSuchDevice"), lines, states, error), kErrorDeviceNotFound);
  EXPECT_EQ(namesText(lines), "kept");
  EXPECT_EQ(valuesOf<int32_t>(states), std::vector<int32_t>{5});
  UHandle* types = values<int32_t>({9});
  UHandle* levels = values<double>({1.5});
  // The output named is a real one, so it is the machine that gets this refused; all three arrays
  // must stay as they are.
  EXPECT_EQ(VyrGetAnalogPowerUpStatesWithOutputType(text("far away"), text("Dev1/ao0"), lines, types, levels, nullptr),
            kErrorRemoteTargetNotSupported);
  EXPECT_EQ(namesText(lines), "kept");
  EXPECT_EQ(valuesOf<int32_t>(types), std::vector<int32_t>{9});
  EXPECT_EQ(valuesOf<double>(levels), std::vector<double>{1.5});
  // Null outputs are refused, never written through.
  EXPECT_EQ(VyrGetPowerUpStatesDigital(textVariable("Dev1"), nullptr, states, error), kErrorNullHandle);
  EXPECT_EQ(valuesOf<int32_t>(states), std::vector<int32_t>{5});
  // With two outputs missing, the test asks just for a negative code and does not say which one.
  EXPECT_LT(VyrGetPowerUpStatesStaticAO(text(""), text("Dev2"), noNames(), nullptr, noNames(), nullptr, nullptr), 0);
  // The first call is the one for the unknown device. Its trace still lists the outputs, showing
  // the one name and one value the caller had put there.
  auto trace = callsOf("VyrGetPowerUpStatesDigital")[0];
  EXPECT_EQ(shape(trace.results),
            "physChanNamesArrayOut.size:3,physChanNamesArrayOut[0]:79,powerUpStateValueArrayOut.size:3,"
            "powerUpStateValueArrayOut:4,extendedErrorInfoHdlPtr:79,:23");
}

}  // namespace

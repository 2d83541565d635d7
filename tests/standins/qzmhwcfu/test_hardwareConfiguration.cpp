// The hardware configuration: the embedded default, lookups, configuration
// texts and files, the data-sheet sections, name ranges, reset and self-test.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "driverTesting.h"

namespace {

using namespace nQZMHWCF100;
using qzmhwcfTesting::tScopedConfiguration;

// Each test goes through this one shared instance, so a configuration that one test left loaded
// would be seen by the next. Tests that load a readable configuration therefore end with the
// default restored, either through a tScopedConfiguration or by calling restoreDefault.
tHardwareConfiguration& hardware() { return tHardwareConfiguration::getInstance(); }

// The records are addressed by position, so this test fixes the order of the default's devices as
// well as their contents. Reordering them breaks the indexes used below even if each record stays
// the same.
TEST(HardwareConfiguration, TheEmbeddedDefaultHasTheMultifunctionDeviceDev1) {
  std::vector<tDevicePtr> devices = hardware().getDevices();
  // An ASSERT rather than an EXPECT, because the lines below index up to devices[7] and would read
  // past the end of a shorter list.
  ASSERT_EQ(devices.size(), 8u)
      << "Dev1, the sensor device Dev2, the power supply Dev3, Chassis1 and its modules, Chassis2, the switch Switch1";
  const tDevice& dev1 = *devices[0];
  EXPECT_EQ(dev1.name, u"Dev1");
  EXPECT_EQ(dev1.category, u"Multifunction");
  EXPECT_TRUE(dev1.simulated);
  EXPECT_EQ(dev1.analogInputs, 16u);
  EXPECT_EQ(dev1.analogOutputs, 2u);
  EXPECT_EQ(dev1.ports, 3u);
  EXPECT_EQ(dev1.linesPerPort, 8u);
  EXPECT_EQ(dev1.counters, 4u);
  // The maxima are gathered in the order the ranges are stored, so the comparison also requires
  // the widest range to come first; index 3 below relies on that to mean the 0.2 range.
  std::vector<double> maxima;
  for (const tRange& range : dev1.analogInputRanges) maxima.push_back(range.maximum);
  EXPECT_EQ(maxima, (std::vector<double>{10, 5, 1, 0.2}));
  EXPECT_EQ(dev1.analogInputRanges[3].minimum, -0.2);
  // Compared for equality, not tested bit by bit, so an additional terminal configuration on the
  // device would fail here too.
  EXPECT_EQ(dev1.terminalConfigurations,
            kTerminalReferencedSingleEnded | kTerminalNonReferencedSingleEnded | kTerminalDifferential);
  EXPECT_EQ(dev1.subsystems[kSubsystemAnalogInput].maximumRate, 250000.0);
  EXPECT_EQ(dev1.subsystems[kSubsystemAnalogOutput].maximumRate, 840000.0);
  for (uint32_t s = 0; s < kSubsystemCount; ++s) EXPECT_TRUE(dev1.subsystems[s].present) << s;

  // By GUID as well as by name, ignoring case either way.
  tStatus2 status;
  // The GUIDs must come in the same order as getDevices returns the records.
  EXPECT_EQ(hardware().getDeviceGUIDs(), (std::vector<std::u16string>{dev1.guid, devices[1]->guid, devices[2]->guid,
                                                                    devices[3]->guid, devices[4]->guid,
                                                                    devices[5]->guid, devices[6]->guid, devices[7]->guid}));
  // The chassis names its modules, each module its chassis and slot.
  EXPECT_EQ(devices[3]->moduleNames, (std::vector<std::u16string>{u"Mod1", u"Mod2"}));
  // Index 5 is the second module: the chassis is at 3, followed by its modules at 4 and 5, which
  // gives slot 2.
  EXPECT_EQ(devices[5]->chassisName, u"Chassis1");
  EXPECT_EQ(devices[5]->chassisSlot, 2u);
  EXPECT_TRUE(dev1.hasPci);
  EXPECT_FALSE(dev1.hasPxi);
  // Comparing the pointers shows that a lookup hands out the very record in the list, not an equal
  // copy of it.
  EXPECT_EQ(hardware().findDeviceByGUID(foldName(dev1.guid), status), devices[0]);
  // The blanks around the name are dropped and its case is ignored.
  EXPECT_EQ(hardware().findDevice(u" dev1 ", status), devices[0]);
  // Checked before the failing lookup below, which puts its error into the same status.
  EXPECT_TRUE(status.isOK());
  EXPECT_EQ(hardware().findDevice(u"Dev9", status), nullptr);
  EXPECT_EQ(status.getCode(), kErrorDeviceNotFound);
}

TEST(HardwareConfiguration, PhysicalChannelsAndTerminalsOfDev1) {
  // The last two members have defaults so that rows expecting an error can leave them out; they
  // are compared only when the code is 0.
  struct tCase {
    const char16_t* name;
    int32_t code;
    const char16_t* canonical = nullptr;
    tPhysicalChannelKind kind = kPhysicalAnalogInput;
  };
  // Most rows sit on either side of a limit of Dev1: with 16 analog inputs ai15 is found and ai16
  // is not, and with 8 lines per port line7 is found and line8 is not. The index 99999999999 does
  // not fit 32 bits and must be refused, not wrapped to a channel that exists. An unknown device
  // has an error of its own, different from that of an unknown channel on a known device.
  const tCase cases[] = {
      {u"Dev1/ai0", 0, u"Dev1/ai0", kPhysicalAnalogInput},
      {u"dev1/AI15", 0, u"Dev1/ai15", kPhysicalAnalogInput},
      {u"Dev1/ao1", 0, u"Dev1/ao1", kPhysicalAnalogOutput},
      {u"Dev1/port2", 0, u"Dev1/port2", kPhysicalPort},
      {u"Dev1/port0/line7", 0, u"Dev1/port0/line7", kPhysicalLine},
      {u"Dev1/ctr3", 0, u"Dev1/ctr3", kPhysicalCounter},
      {u"Dev1/ai16", kErrorPhysicalChannelNotFound},
      {u"Dev1/ao2", kErrorPhysicalChannelNotFound},
      {u"Dev1/port3", kErrorPhysicalChannelNotFound},
      {u"Dev1/port0/line8", kErrorPhysicalChannelNotFound},
      {u"Dev1/ctr4", kErrorPhysicalChannelNotFound},
      {u"Dev1/ai", kErrorPhysicalChannelNotFound},
      {u"Dev1/ai99999999999", kErrorPhysicalChannelNotFound},
      {u"Dev1", kErrorPhysicalChannelNotFound},
      {u"Dev7/ai0", kErrorDeviceNotFound},
  };
  for (const tCase& c : cases) {
    tStatus2 status;
    tPhysicalChannel channel;
    // The return value and the status must agree: true exactly when the code is 0.
    EXPECT_EQ(hardware().findPhysicalChannel(c.name, channel, status), c.code == 0) << driverTesting::utf8(c.name);
    EXPECT_EQ(status.getCode(), c.code) << driverTesting::utf8(c.name);
    if (c.code == 0) {
      EXPECT_EQ(channel.name, c.canonical);
      EXPECT_EQ(channel.kind, c.kind);
    }
  }

  for (int pfi = 0; pfi < 16; ++pfi) {
    tStatus2 status;
    std::u16string canonical;
    std::string name = "/dev1/pfi" + std::to_string(pfi);
    // Copying char by char into a UTF-16 string is enough here because the name is plain ASCII.
    EXPECT_TRUE(hardware().findTerminal(std::u16string(name.begin(), name.end()), canonical, status));
    EXPECT_EQ(driverTesting::utf8(canonical), "/Dev1/PFI" + std::to_string(pfi));
  }
  // In turn: one past the last PFI, a terminal without the leading slash and device, a device
  // without a terminal, and an empty terminal name.
  for (const char16_t* missing : {u"/Dev1/PFI16", u"PFI0", u"/Dev1", u"/Dev1/"}) {
    tStatus2 status;
    std::u16string canonical;
    EXPECT_FALSE(hardware().findTerminal(missing, canonical, status));
    EXPECT_EQ(status.getCode(), kErrorTerminalNotFound) << driverTesting::utf8(missing);
  }
}

TEST(HardwareConfiguration, NameRangesExpandBothWaysAndRefuseWhatTheyCannotRead) {
  struct tCase {
    const char16_t* element;
    int32_t code;
    std::vector<std::u16string> names;
  };
  // A range may run downwards, so PFI7:5 gives 7, 6, 5, and leading zeros keep their width, so
  // ch08:10 gives ch08, ch09, ch10. The double colon in a::b is no range and comes back as one
  // name. The length limit is 65536 names: 0:65535 just fits and 0:65536 is one too many.
  // 4294967296 is 2 to the power of 32, too large for a 32-bit index, and counts as a syntax error
  // rather than as a list that is too long.
  const tCase cases[] = {
      {u"Dev1/ai0:3", 0, {u"Dev1/ai0", u"Dev1/ai1", u"Dev1/ai2", u"Dev1/ai3"}},
      {u" PFI7:5 ", 0, {u"PFI7", u"PFI6", u"PFI5"}},
      {u"Dev1/port0/line2:Dev1/port0/line3", 0, {u"Dev1/port0/line2", u"Dev1/port0/line3"}},
      {u"ch08:10", 0, {u"ch08", u"ch09", u"ch10"}},
      {u"Dev1/ai4", 0, {u"Dev1/ai4"}},
      {u"a::b", 0, {u"a::b"}},
      {u"Dev1/ai0:x", kErrorInvalidListSyntax, {}},
      {u"Dev1/ai:3", kErrorInvalidListSyntax, {}},
      {u"Dev1/ai0:Dev2/ai3", kErrorInvalidListSyntax, {}},
      {u"ai0:1:2", kErrorInvalidListSyntax, {}},
      {u"ai0:4294967296", kErrorInvalidListSyntax, {}},
      {u"ai0:65535", 0, {}},
      {u"ai0:65536", kErrorListTooLong, {}},
  };
  for (const tCase& c : cases) {
    tStatus2 status;
    std::vector<std::u16string> names;
    expandNameRange(c.element, names, status);
    EXPECT_EQ(status.getCode(), c.code) << driverTesting::utf8(c.element);
    // The row ai0:65535 succeeds but leaves its names empty, since listing 65536 of them is
    // impractical; for it only the code is checked.
    if (c.code == 0 && !c.names.empty()) {
      EXPECT_EQ(names, c.names);
    }
    // A refused range must leave no partial expansion behind.
    if (c.code != 0) {
      EXPECT_TRUE(names.empty());
    }
  }
}

constexpr const char16_t* kTwoDevices = uR"(
[Device DAQ7]
AI.Channels = 4
AI.MaxRate = 1000
Terminals = PFI0:1
SelfTest = Fail

[Device Switch1]
Category = Switch
Switch.Channels = ch0:3, com0
)";

TEST(HardwareConfiguration, AConfigurationTextReplacesTheDefaultUntilItIsRestored) {
  {
    tScopedConfiguration configuration(kTwoDevices);
    ASSERT_TRUE(configuration.loaded()) << configuration.errorLine();
    std::vector<tDevicePtr> devices = hardware().getDevices();
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0]->name, u"DAQ7");
    EXPECT_EQ(devices[0]->analogInputs, 4u);
    EXPECT_FALSE(devices[0]->subsystems[kSubsystemAnalogOutput].present);
    // A GUID in braces has 38 characters: 32 hexadecimal digits, 4 hyphens and 2 braces.
    EXPECT_EQ(devices[0]->guid.size(), 38u);  // made from the name
    EXPECT_TRUE(devices[1]->isSwitch());
    // ch0:3 expands to four names and com0 is the fifth.
    EXPECT_EQ(devices[1]->switchChannels.size(), 5u);
    tStatus2 status;
    EXPECT_EQ(hardware().findDevice(u"Dev1", status), nullptr);

    // A device record handed out earlier outlives a later replacement.
    tDevicePtr held = devices[0];
    // Called while the scoped configuration is still alive, so the DAQ7 record leaves the
    // configuration and only the pointers held here keep it.
    hardware().restoreDefault();
    EXPECT_EQ(held->name, u"DAQ7");
  }
  tStatus2 status;
  EXPECT_NE(hardware().findDevice(u"Dev1", status), nullptr);
}

TEST(HardwareConfiguration, AConfigurationThatCannotBeReadChangesNothingAndNamesItsLine) {
  struct tCase {
    const char16_t* text;
    uint32_t line;
  };
  const tCase cases[] = {
      {u"AI.Channels = 4", 1},                                    // an entry before any section
      {u"[Device D1]\nAI.Channels = four", 2},                     // a value that is no number
      {u"[Device D1]\nAI.Channles = 4", 2},                        // an unknown key
      {u"[Device D1]\nAI.Channels = 4\nAI.Channels = 5", 3},       // a key given twice
      {u"[Device D1]\n[Device d1]", 2},                            // a device given twice
      {u"[Device D/1]", 1},                                        // a name that cannot name a device
      {u"[Chassis C1]", 1},                                        // an unknown section
      {u"[Device D1]\nAI.Ranges = 10:-10", 2},                     // an empty range
      {u"[Device D1]\nAI.MinRate = 10\nAI.MaxRate = 5", 1},        // a rate range the wrong way round
      {u"[Device D1]\nGUID = {not-a-guid}", 2},
      {u"[Device D1]\nAI.Measurements = Bridge, Sonar", 2},      // a measurement no device makes
      {u"[Device D1]\nAI.ExcitationVoltages = 5, -1", 2},        // an excitation that is not positive
      {u"[Device D1]\nAO.FuncGenMaxFrequency = 0", 2},
      {u"[Device D1", 1},
  };
  for (const tCase& c : cases) {
    tStatus2 status;
    // Starts at 0, which no row expects, so a line that was never reported cannot pass.
    uint32_t line = 0;
    hardware().loadConfiguration(c.text, status, &line);
    EXPECT_EQ(status.getCode(), kErrorConfigurationSyntax) << driverTesting::utf8(c.text);
    EXPECT_EQ(line, c.line) << driverTesting::utf8(c.text);
  }
  // Looked up after all the refused texts: had one of them been taken over even in part, Dev1 from
  // the default would be gone.
  tStatus2 status;
  EXPECT_NE(hardware().findDevice(u"Dev1", status), nullptr);
}

// A "[TEDS <physical channel>]" section: every key of a record read into its
// field (keys and the sensor's kind ignoring case, values trimmed), the
// records of the configuration in place of the default's; an unknown key, a
// value that cannot be read, an unknown sensor or none refuse the whole text
// at their line.
TEST(HardwareConfiguration, ATedsSectionReadsEachKeyAndRefusesAnUnknownKeyOrABadValueAtItsLine) {
  const std::u16string head = u"[Device DAQ7]\nAI.Channels = 4\n[TEDS DAQ7/ai1]\n";  // the section on line 3
  // The first row gives nearly every key a value of its own, so a key read into the wrong field
  // shows up in the comparisons below.
  const struct {
    const char16_t* entries;
    uint32_t line;  // 0: read
  } cases[] = {
      {u"Sensor =  strainGage \nSensitivity = 1.5\nSensitivityUnits = 11\nThermocoupleType = 12\nRTDType = 13\n"
       u"R0 = 2.5\nA = 3.5\nB = 4.5\nC = 5.5\nBridgeConfiguration = 14\nNominalResistance = 6.5\n"
       u"gagefactor = 7.5\nPoissonRatio = 0.25\nUseExcitationForScaling = 1\nFirstElectricalValue = -1.5\n"
       u"SecondElectricalValue = 8.5\nElectricalUnits = 15\nFirstPhysicalValue = -9.5\n"
       u"SecondPhysicalValue = +10.5\nPhysicalUnits = 16\nMinimum = -20\nMaximum = 20\nUnits = 17",
       0},
      {u"Sensor = Accelerometer\nSensitivty = 100", 5},  // an unknown key
      {u"Sensor = StrainGage\nGageFactor = two", 5},
      {u"Sensor = RTD\nR0 = inf", 5},                   // a real that is not finite
      {u"Sensor = Accelerometer\nUnits = 1.5", 5},      // an enumerated value that is no integer
      {u"Sensor = Sonar", 4},
      {u"Minimum = -1", 3},  // no sensor
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(driverTesting::utf8(c.entries));
    // Constructed anew in each pass, so the default is back before the next text is loaded. The
    // refused cases rely on this when they look for the default's Dev2/ai4.
    tScopedConfiguration configuration(head + c.entries);
    if (c.line != 0) {
      EXPECT_EQ(configuration.status().getCode(), kErrorConfigurationSyntax);
      EXPECT_EQ(configuration.errorLine(), c.line);
      tTedsRecord kept;
      EXPECT_TRUE(tTedsStore::getInstance().find(u"Dev2/ai4", kept)) << "the default's records stay";
      continue;
    }
    ASSERT_TRUE(configuration.loaded()) << configuration.errorLine();
    ASSERT_EQ(tTedsStore::getInstance().entries().size(), 1u) << "the configuration's records only";
    tTedsRecord r;
    // The store, like the device lookup, ignores blanks around the channel name and its case.
    ASSERT_TRUE(tTedsStore::getInstance().find(u" daq7/AI1 ", r));
    EXPECT_EQ(r.kind, kTedsStrainGage);
    EXPECT_EQ(r.sensitivity, 1.5);
    EXPECT_EQ(r.sensitivityUnits, 11);
    EXPECT_EQ(r.thermocoupleType, 12);
    EXPECT_EQ(r.rtdType, 13);
    EXPECT_EQ(r.r0, 2.5);
    EXPECT_EQ(r.a, 3.5);
    EXPECT_EQ(r.b, 4.5);
    EXPECT_EQ(r.c, 5.5);
    EXPECT_EQ(r.bridgeConfiguration, 14);
    EXPECT_EQ(r.nominalResistance, 6.5);
    EXPECT_EQ(r.gageFactor, 7.5);
    EXPECT_EQ(r.poissonRatio, 0.25);
    EXPECT_EQ(r.useExcitationForScaling, 1u);
    EXPECT_EQ(r.firstElectricalValue, -1.5);
    EXPECT_EQ(r.secondElectricalValue, 8.5);
    EXPECT_EQ(r.electricalUnits, 15);
    EXPECT_EQ(r.firstPhysicalValue, -9.5);
    // The text has +10.5: a leading plus sign is accepted.
    EXPECT_EQ(r.secondPhysicalValue, 10.5);
    EXPECT_EQ(r.physicalUnits, 16);
    EXPECT_EQ(r.minimum, -20);
    EXPECT_EQ(r.maximum, 20);
    EXPECT_EQ(r.units, 17);
  }
  tTedsRecord restored;
  EXPECT_TRUE(tTedsStore::getInstance().find(u"Dev2/ai4", restored)) << "the default's records again";
}

// The file has what an editor may leave in it: a byte order mark, a comment line, CRLF line ends
// and letters outside ASCII. None of these may end up in a name or a value.
TEST(HardwareConfiguration, AConfigurationFileIsReadAsUtf8) {
  std::filesystem::path path = std::filesystem::temp_directory_path() / "qzmhwcf_test_configuration.ini";
  {
    // Binary mode writes the bytes as they stand; text mode on Windows would turn each \n into
    // \r\n and so double the \r. The enclosing block closes the file, and so flushes it, before it
    // is read.
    std::ofstream file(path, std::ios::binary);
    // The literal is split before "fger" because a hexadecimal escape takes in every hexadecimal
    // digit that follows, and f is one.
    file << "\xEF\xBB\xBF; devices\r\n[Device Lab1]\r\nProductType = Pr\xC3\xBC" "fger\xC3\xA4t\r\nCTR.Channels = 2\r\n";
  }
  tStatus2 status;
  hardware().loadConfigurationFile(path, status);
  ASSERT_TRUE(status.isOK()) << status.getCode();
  EXPECT_NE(hardware().findDevice(u"Lab1", status), nullptr);
  EXPECT_EQ(hardware().getDevices()[0]->productType, u"Pr\u00fcfger\u00e4t");
  std::filesystem::remove(path);

  // The same path once more, now that the file has been removed.
  hardware().loadConfigurationFile(path, status);
  EXPECT_EQ(status.getCode(), kErrorFileNotReadable);
  // The file was loaded without a tScopedConfiguration, so the default has to be put back by hand
  // for the tests that follow.
  hardware().restoreDefault();
}

TEST(HardwareConfiguration, ResetAndSelfTestCountAndAFailingDeviceFailsItsSelfTest) {
  tScopedConfiguration configuration(kTwoDevices);
  ASSERT_TRUE(configuration.loaded());
  // The counts are read first and compared as differences, so the test does not depend on earlier
  // resets or self-tests of a device with this name.
  uint64_t resets = hardware().getResetCount(u"DAQ7");
  uint64_t tests = hardware().getSelfTestCount(u"DAQ7");
  tStatus2 status;
  // Reset as daq7 but counted as DAQ7: both spellings must reach the same counter.
  hardware().resetDevice(u"daq7", status);
  EXPECT_TRUE(status.isOK());
  hardware().selfTestDevice(u"DAQ7", status);
  EXPECT_EQ(status.getCode(), kErrorSelfTestFailed);
  EXPECT_EQ(hardware().getResetCount(u"DAQ7"), resets + 1);
  // A self-test that fails is counted like one that passes.
  EXPECT_EQ(hardware().getSelfTestCount(u"DAQ7"), tests + 1);

  // A fresh status, because the first one already holds the self-test error. Dev1 exists only in
  // the default, which is replaced here.
  tStatus2 missing;
  hardware().resetDevice(u"Dev1", missing);
  EXPECT_EQ(missing.getCode(), kErrorDeviceNotFound);
}

}  // namespace

namespace {

TEST(HardwareConfiguration, ADeviceAddedAndRemovedLeavesTheRecordsCallersHold) {
  tScopedConfiguration configuration(kTwoDevices);
  ASSERT_TRUE(configuration.loaded());
  tDevicePtr held = hardware().getDevices()[0];
  // The record is filled in through a pointer to a non-const device before it is handed to
  // addDevice.
  auto added = std::make_shared<tDevice>();
  added->name = u"Net1";
  added->guid = u"{00000000-0000-0000-0000-0000000000A1}";
  added->hostName = u"net-host";
  tStatus2 status;
  hardware().addDevice(added, status);
  ASSERT_TRUE(status.isOK());
  ASSERT_EQ(hardware().getDevices().size(), 3u);
  EXPECT_EQ(hardware().findDevice(u"net1", status)->hostName, u"net-host");

  // A name or a GUID in use is refused and changes nothing.
  auto sameName = std::make_shared<tDevice>(*added);
  // Each copy differs from the added device in one member only, so the first clashes by name alone
  // and the second by GUID alone. Both are refused with the same code.
  sameName->guid = u"{00000000-0000-0000-0000-0000000000A2}";
  auto sameGuid = std::make_shared<tDevice>(*added);
  sameGuid->name = u"Net2";
  for (const tDevicePtr& refused : {tDevicePtr(sameName), tDevicePtr(sameGuid)}) {
    tStatus2 inUse;
    hardware().addDevice(refused, inUse);
    EXPECT_EQ(inUse.getCode(), kErrorDeviceNameInUse);
  }
  EXPECT_EQ(hardware().getDevices().size(), 3u);

  // Taken before the removal, so that the record can still be read through it afterwards.
  tDevicePtr addedHeld = hardware().findDevice(u"Net1", status);
  hardware().removeDevice(u" NET1 ", status);
  ASSERT_TRUE(status.isOK());
  tStatus2 gone;
  EXPECT_EQ(hardware().findDevice(u"Net1", gone), nullptr);
  EXPECT_EQ(gone.getCode(), kErrorDeviceNotFound);
  tStatus2 again;
  // Removing a device that is already gone is an error, not a silent success.
  hardware().removeDevice(u"Net1", again);
  EXPECT_EQ(again.getCode(), kErrorDeviceNotFound);
  EXPECT_EQ(addedHeld->hostName, u"net-host");
  EXPECT_EQ(held->name, u"DAQ7");
  EXPECT_EQ(hardware().getDevices().size(), 2u);
}

}  // namespace

namespace {

// Runs on the default configuration, so it depends on the tests before it having restored it.
TEST(HardwareConfiguration, TheDefaultSwitchHasOneRelayForEachRowAndColumn) {
  tStatus2 status;
  tDevicePtr sw = hardware().findDevice(u"Switch1", status);
  ASSERT_NE(sw, nullptr);
  EXPECT_TRUE(sw->isSwitch());
  EXPECT_EQ(sw->switchRows.size(), 8u);
  EXPECT_EQ(sw->switchColumns.size(), 2u);
  // 8 rows times 2 columns make 16 relays, numbered from k0, so index 3 is k3.
  EXPECT_EQ(sw->relays.size(), 16u);
  EXPECT_EQ(sw->relays[3], u"k3");
  EXPECT_EQ(sw->switchTopologies.front(), u"2-Wire 8x2 Matrix");
  EXPECT_DOUBLE_EQ(sw->settlingTime, 0.02);
  // Relays that do not match the rows and columns are refused.
  tStatus2 refused;
  uint32_t line = 0;
  // Two rows, r0 and r1, and one column call for 2 relays, but k0:2 names three.
  hardware().loadConfiguration(u"[Device S]\nCategory = Switch\nSwitch.Rows = r0:1\nSwitch.Columns = c0\n"
                               u"Switch.Relays = k0:2\n",
                               refused, &line);
  EXPECT_EQ(refused.getCode(), kErrorConfigurationSyntax);
  EXPECT_NE(hardware().findDevice(u"Switch1", status), nullptr) << "the configuration stays";
}

}  // namespace

// The TEDS configuration of physical channels: what the paths, names and
// bitstreams reach the framework as, how the traced exports trace them, and
// the configuration's life: written sensors, scans, pending changes that a
// revert drops and a save keeps, and a TEDS channel made from a saved one.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <qzmhwcfu_testing.h>
#include <qzvyx/tedsConfiguration.h>

#include "channelTestSupport.h"
#include "tracingFixture.h"

namespace {

using namespace channelTest;
using namespace nQZVYXA100;
using nQZMHWCF100::tTedsStore;
using tracingTests::shape;

// The basic TEDS of a sensor of `kind` (its identification and template),
// then zero bytes up to `size`.
std::string basicTeds(nQZMHWCF100::tTedsSensorKind kind, size_t size, uint32_t serial = 77) {
  // The full bitstream is encoded and cut to its basic part, so the template of the kind is in it
  // but not the kind's calibration values. The final resize pads with zeros, or cuts further when
  // size is below the basic size, as the test of refused files does with 17.
  nQZMHWCF100::tTedsRecord r;
  r.kind = kind;
  r.manufacturerId = 0x2A;
  r.serialNumber = serial;
  nQZMDBG100::tStatus2 status;
  std::string bytes = nQZMHWCF100::encodeTedsBitstream(r, status).substr(0, nQZMHWCF100::kTedsBasicSize);
  bytes.resize(size, '\0');
  return bytes;
}

// In contrast to basicTeds this keeps the whole encoding, with its checksum, so a change to any
// byte afterwards can make the sheet invalid.
std::string wholeSheet(const nQZMHWCF100::tTedsRecord& record) {
  nQZMDBG100::tStatus2 status;
  return nQZMHWCF100::encodeTedsBitstream(record, status);
}

class TedsConfiguration : public tracingTests::tTraced<ChannelTest> {
 protected:
  // The base comes first because the rest builds on it. The device states are reset before the log
  // is cleared, so each test starts without pending TEDS changes and with an empty framework log.
  void SetUp() override {
    tTraced::SetUp();
    qzvyxTesting::resetDeviceStates();
    qzvyxTesting::clearCallLog();
  }
  // The fixture releases its own files and handles before the base is torn down, the reverse of
  // the order in SetUp. The reset keeps configuration changes from reaching the next test.
  void TearDown() override {
    for (const std::filesystem::path& p : files_) std::filesystem::remove(p);
    for (UHandle h : arrays_) DSDisposeHandle(h);
    qzvyxTesting::resetDeviceStates();
    tTraced::TearDown();
  }
  // A TEDS file named by the test, holding `bytes`.
  std::string tedsFile(const std::string& bytes, const std::string& suffix = "") {
    // The file name is made of the test's name and the suffix. A test that needs two files at once
    // has to pass different suffixes, or the second overwrites the first.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::filesystem::path p = std::filesystem::temp_directory_path() /
                              (std::string("teds_") + info->name() + suffix + ".bin");
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is complete when its path is returned. Binary mode keeps newline bytes from being
    // translated.
    std::ofstream(p, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    files_.push_back(p);
    return p.string();
  }
  // The array is a 32-bit count followed directly by the bytes at offset 4, as single bytes need
  // no padding. The fixture owns the handle and disposes it in TearDown, so a caller must not.
  UHandle bytesArray(const std::string& bytes) {
    UHandle h = DSNewHClr(4 + bytes.size());
    *reinterpret_cast<int32_t*>(*h) = int32_t(bytes.size());
    std::memcpy(*h + 4, bytes.data(), bytes.size());
    arrays_.push_back(h);
    return h;
  }
  // Whether the channel is configured with a TEDS, and its template.
  std::pair<uint32_t, uint32_t> configured(const std::string& channel) {
    // The 9 is neither true nor false, so an output that was not written shows up in the
    // comparison. The template counts only when the channel is configured; otherwise the pair is 0
    // and 0.
    uint32_t is = 9, templateId = 0;
    EXPECT_EQ(VyrIsTedsConfigured(str(""), str(channel), &is, &templateId, errorOut), 0) << oxkrtTest::text(errorOut);
    return {is, is ? templateId : 0};
  }

  std::vector<std::filesystem::path> files_;
  // Each handle may be listed once only, since TearDown disposes every entry.
  std::vector<UHandle> arrays_;
};

TEST_F(TedsConfiguration, TheConfigureExportsTakeAFilteredSlashAsNoPathTheWriteDoesNot) {
  struct tCase {
    const char* given;
    // A path that is a single slash after trimming becomes empty. Two slashes or a slash with a
    // name behind it pass unchanged, so the rule is about the whole path and not its first
    // character.
    const char* passed;
  } cases[] = {{"/", ""}, {" / ", ""}, {"\t/\r\n", ""}, {"//", "//"}, {"/x", "/x"}};
  qzmhwcfTesting::tScopedMHWConfiguration here;
  for (const tCase& c : cases) {
    qzvyxTesting::clearCallLog();
    // The statuses are ignored, because some of these paths name no file. The test looks at what
    // reached the framework from the local and the remote export.
    VyrConfigureTeds(str(" Dev2/ai0 "), str(c.given), errorOut);
    VyrConfigureRemoteTeds(here.handle(), str("Dev2/ai0"), str(c.given), errorOut);
    auto calls = qzvyxTesting::callsTo("MAPIConfigureTeds");
    ASSERT_EQ(calls.size(), 2u) << c.given;
    EXPECT_EQ(calls[0]["filePath"], c.passed) << c.given;
    EXPECT_EQ(calls[0]["physicalChannel"], "Dev2/ai0") << "the channel trimmed";
    EXPECT_EQ(calls[1]["filePath"], c.passed) << c.given;
  }
  qzvyxTesting::clearCallLog();
  // The write trims the path as well but passes the slash on, so the framework sees a path of one
  // character and a bitstream of size 0.
  VyrWriteToTedsFromFile(str("Dev2/ai0"), str(" / "), 0, errorOut);
  auto writes = qzvyxTesting::callsTo("MAPIWriteToTeds");
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0]["filePath"], "/");
  EXPECT_EQ(writes[0]["bitstream.size"], "0");
  // The trace log was not cleared between the cases, so entry 0 is the first case's call.
  auto trace = callsOf("VyrConfigureTeds").at(0);
  EXPECT_EQ(shape(trace.params), "physicalChannel:79,filePath:79");
  EXPECT_EQ(trace.params[0].bytes, " Dev2/ai0 ") << "traced as the caller passed it";
}

TEST_F(TedsConfiguration, AnArrayWriteTracesItsCountAndEightBytesAndTheSensorHoldsThemAll) {
  qzmhwcfTesting::tScopedTedsSensor sensor(u"Dev2/ai1", "");
  ASSERT_TRUE(sensor.attached());
  const std::string bytes = basicTeds(nQZMHWCF100::kTedsAccelerometer, 20);
  ASSERT_EQ(VyrWriteToTedsFromArray(str("Dev2/ai1"), bytesArray(bytes), 0, errorOut), 0) << oxkrtTest::text(errorOut);
  std::string held;
  // The sensor is read straight from the store, not through an export, so the check does not
  // depend on the code under test.
  ASSERT_TRUE(tTedsStore::getInstance().readSensor(u"Dev2/ai1", held));
  EXPECT_EQ(held, bytes);
  auto trace = single("VyrWriteToTedsFromArray");
  ASSERT_EQ(shape(trace.params), "physicalChannel:79,bitstream.size:3,bitstream:10,basicTEDSOptions:3");
  EXPECT_EQ(trace.params[1].bytes, tracingTests::bytesOf(std::vector<int32_t>{20}.data(), 1));
  // The trace holds the first 8 of the 20 bytes, while the size entry before it gives the full
  // count.
  EXPECT_EQ(trace.params[2].bytes, bytes.substr(0, 8));
  EXPECT_EQ(trace.params[3].index, 3);
  auto write = qzvyxTesting::callsTo("MAPIWriteToTeds").at(0);
  EXPECT_EQ(write["bitstream.size"], "20");
  EXPECT_EQ(write["filePath"], "");

  // A null bitstream: nothing to write, refused; the options are parameter 1.
  tool->clear();
  EXPECT_EQ(VyrWriteToTedsFromArray(str("Dev2/ai1"), nullptr, 0, errorOut), kErrorTedsBitstreamInvalid);
  trace = single("VyrWriteToTedsFromArray");
  ASSERT_EQ(shape(trace.params), "physicalChannel:79,basicTEDSOptions:3");
  // Without a bitstream the size and data entries are left out, so the options move from index 3
  // to index 1.
  EXPECT_EQ(trace.params[1].index, 1);
  ASSERT_TRUE(tTedsStore::getInstance().readSensor(u"Dev2/ai1", held));
  EXPECT_EQ(held, bytes) << "a refused write leaves the sensor as it was";

  // Longer than the memory, an unknown option and a channel without a sensor are refused.
  EXPECT_EQ(VyrWriteToTedsFromArray(str("Dev2/ai1"), bytesArray(std::string(257, 'x')), 0, errorOut),
            kErrorTedsBitstreamInvalid);
  // The bitstream is the one accepted before, so the option 9 is the only reason for this refusal.
  EXPECT_EQ(VyrWriteToTedsFromArray(str("Dev2/ai1"), bytesArray(bytes), 9, errorOut), kErrorValueNotSupported);
  EXPECT_EQ(VyrWriteToTedsFromArray(str("Dev1/ai0"), bytesArray(bytes), 0, errorOut), kErrorTedsNotFound);
  EXPECT_NE(oxkrtTest::text(errorOut).find("Dev1/ai0"), std::string::npos) << oxkrtTest::text(errorOut);
  // The rest of the memory kept: a basic TEDS over a longer bitstream.
  ASSERT_EQ(VyrWriteToTedsFromArray(str("Dev2/ai1"), bytesArray(std::string(30, '\x5A')), 0, errorOut), 0);
  ASSERT_EQ(VyrWriteToTedsFromFile(str("Dev2/ai1"), str(tedsFile(bytes)), kWriteTedsKeepRest, errorOut), 0)
      << oxkrtTest::text(errorOut);
  ASSERT_TRUE(tTedsStore::getInstance().readSensor(u"Dev2/ai1", held));
  // The 20 bytes written replace the first 20 of the 30 held, and the last 10 stay 0x5A because of
  // the option to keep the rest.
  EXPECT_EQ(held, bytes + std::string(10, '\x5A'));
}

TEST_F(TedsConfiguration, IsTedsConfiguredWithANullOutputIsRefusedAndWritesNothing) {
  // Both outputs start at 7 so that a write to the one that is given would be noticed when the
  // other is null.
  uint32_t is = 7, templateId = 7;
  EXPECT_EQ(VyrIsTedsConfigured(str(""), str("Dev2/ai4"), &is, nullptr, errorOut), kErrorNullOutput);
  EXPECT_EQ(is, 7u);
  EXPECT_EQ(VyrIsTedsConfigured(str(""), str("Dev2/ai4"), nullptr, &templateId, errorOut), kErrorNullOutput);
  EXPECT_EQ(templateId, 7u);
  EXPECT_TRUE(qzvyxTesting::callsTo("MAPIIsTedsConfigured").empty());
  auto traced = callsOf("VyrIsTedsConfigured");
  ASSERT_EQ(traced.size(), 2u);
  // Only the output that was given appears among the results, under its own name, so the two
  // refused calls are traced differently.
  EXPECT_EQ(shape(traced[0].results), "*isTedsConfigured:21,extendedErrorInfoForPeekr:79,:23");
  EXPECT_EQ(shape(traced[1].results), "*templateID:1,extendedErrorInfoForPeekr:79,:23");
  // The configured sheet of the default configuration, and another system.
  EXPECT_EQ(configured("Dev2/ai4"), std::make_pair(1u, nQZMHWCF100::tedsTemplateId(nQZMHWCF100::kTedsAccelerometer)));
  EXPECT_EQ(VyrIsTedsConfigured(str("otherhost"), str("Dev2/ai4"), &is, &templateId, errorOut),
            kErrorRemoteTargetNotSupported);
  EXPECT_EQ(is, 0u) << "the framework's answer is written whatever the status";
}

TEST_F(TedsConfiguration, ChangesStayPendingUntilSavedARevertDropsThemAndAChannelIsMadeFromASavedOne) {
  // This gives the test a channel without a sheet, whatever the configuration held before.
  qzmhwcfTesting::tScopedTeds none(u"Dev2/ai0");
  const std::string file = tedsFile(wholeSheet(sheet(nQZMHWCF100::kTedsVoltage, -5, 5, kVolts)));
  const std::pair<uint32_t, uint32_t> voltage{1u, nQZMHWCF100::tedsTemplateId(nQZMHWCF100::kTedsVoltage)};

  ASSERT_EQ(VyrConfigureTeds(str("Dev2/ai0"), str(file), errorOut), 0) << oxkrtTest::text(errorOut);
  EXPECT_EQ(configured("Dev2/ai0"), voltage);
  nQZMHWCF100::tTedsRecord record;
  // The store's find sees saved sheets, whereas the export sees pending ones too. The difference
  // between the two is how this test tells pending from saved.
  EXPECT_FALSE(tTedsStore::getInstance().find(u"Dev2/ai0", record)) << "not saved yet";
  // The revert names the whole device, with blanks around it, and still reaches the change on its
  // channel.
  ASSERT_EQ(VyrRevertTedsChanges(str(" Dev2 "), errorOut), 0);
  EXPECT_EQ(configured("Dev2/ai0"), std::make_pair(0u, 0u));

  ASSERT_EQ(VyrConfigureTeds(str("Dev2/ai0"), str(file), errorOut), 0);
  ASSERT_EQ(VyrSaveTeds(str("localhost"), str("Dev2/ai0"), errorOut), 0) << oxkrtTest::text(errorOut);
  // Reverting straight after the save shows that nothing was left pending; a sheet that was not
  // really saved would vanish here.
  ASSERT_EQ(VyrRevertTedsChanges(str("Dev2/ai0"), errorOut), 0);
  EXPECT_EQ(configured("Dev2/ai0"), voltage);
  ASSERT_TRUE(tTedsStore::getInstance().find(u"Dev2/ai0", record));
  EXPECT_EQ(record.maximum, 5.0);
  ASSERT_EQ(VyrCreateChannelAITeds(refnum("from a saved sheet"), str(""), str("Dev2/ai0"), kUsageVoltage,
                                   kChannelTypeAI, 0, str(""), namesOut, errorOut),
            0)
      << oxkrtTest::text(errorOut);

  // A clear is pending too; saved, the channel has no TEDS.
  ASSERT_EQ(VyrClearTeds(str("Dev2/ai0"), errorOut), 0);
  // The pending clear hides the TEDS from the export at once, while the store keeps the saved
  // sheet until the next save.
  EXPECT_EQ(configured("Dev2/ai0"), std::make_pair(0u, 0u));
  EXPECT_TRUE(tTedsStore::getInstance().find(u"Dev2/ai0", record));
  ASSERT_EQ(VyrSaveTeds(str(""), str("Dev2"), errorOut), 0);
  EXPECT_FALSE(tTedsStore::getInstance().find(u"Dev2/ai0", record));
}

TEST_F(TedsConfiguration, ASavedTedsReadsBackFieldByFieldAndAsItsBitStreamByName) {
  qzmhwcfTesting::tScopedTeds none(u"Dev2/ai2");
  nQZMHWCF100::tTedsRecord r = sheet(nQZMHWCF100::kTedsThermocouple, 0, 100, kTemperatureDegC);
  r.manufacturerId = 17;
  r.modelNumber = 4021;
  r.serialNumber = 900001;
  r.versionNumber = 2;
  r.versionLetter = u'D';
  const std::string bytes = wholeSheet(r);
  ASSERT_EQ(VyrConfigureTeds(str("Dev2/ai2"), str(tedsFile(bytes)), errorOut), 0) << oxkrtTest::text(errorOut);
  LStrHandle name = str("Dev2/ai2");
  LStrHandle* error = &errorOut;
  uint32_t value = 5;
  // The value started at 5, so the 0 checked next shows that a refused read still writes its
  // output.
  EXPECT_EQ(get21DA(nullptr, &name, 0x21DA, &value, error), kErrorTedsNotFound) << "not saved yet";
  EXPECT_EQ(value, 0u);
  ASSERT_EQ(VyrSaveTeds(str(""), str("Dev2/ai2"), errorOut), 0);

  using tU32Get = int32_t (*)(void*, LStrHandle*, uint32_t, uint32_t*, LStrHandle*);
  const struct {
    tU32Get get;
    uint32_t id;
    uint32_t expected;
  } fields[] = {{get21DA, 0x21DA, 17}, {get21DB, 0x21DB, 4021}, {get21DC, 0x21DC, 900001}, {get21DD, 0x21DD, 2}};
  for (const auto& f : fields) {
    EXPECT_EQ(f.get(nullptr, &name, f.id, &value, error), 0) << std::hex << f.id << oxkrtTest::text(errorOut);
    EXPECT_EQ(value, f.expected) << std::hex << f.id;
  }
  LStrHandle letter = str("");
  EXPECT_EQ(get21DE(nullptr, &name, 0x21DE, &letter, error), 0);
  EXPECT_EQ(oxkrtTest::text(letter), "D");
  // The handle starts out null and is allocated by the getter. The test then owns it and puts it
  // in arrays_ to be disposed.
  UHandle stream = nullptr;
  ASSERT_EQ(get21DF(nullptr, &name, 0x21DF, &stream, error), 0);
  arrays_.push_back(stream);
  ASSERT_EQ(*reinterpret_cast<int32_t*>(*stream), int32_t(bytes.size()));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(*stream + 4), bytes.size()), bytes);
  UHandle templates = nullptr;
  ASSERT_EQ(get228F(nullptr, &name, 0x228F, &templates, error), 0);
  arrays_.push_back(templates);
  ASSERT_EQ(*reinterpret_cast<int32_t*>(*templates), 1);
  EXPECT_EQ(*reinterpret_cast<uint32_t*>(*templates + 4), nQZMHWCF100::tedsTemplateId(nQZMHWCF100::kTedsThermocouple));

  // A whole sensor memory of bytes: all 256 come back, the trace shows the count and 8.
  const std::string memory = basicTeds(nQZMHWCF100::kTedsThermocouple, 256);
  // The suffix gives the second sheet a file of its own beside the first.
  ASSERT_EQ(VyrConfigureTeds(str("Dev2/ai2"), str(tedsFile(memory, "256")), errorOut), 0);
  ASSERT_EQ(VyrSaveTeds(str(""), str("Dev2/ai2"), errorOut), 0);
  tool->clear();
  // The handle from the earlier read is passed in again and has to grow to 256 bytes. It is
  // already in arrays_, so it is not added a second time, which would dispose it twice.
  ASSERT_EQ(get21DF(nullptr, &name, 0x21DF, &stream, error), 0);
  ASSERT_EQ(*reinterpret_cast<int32_t*>(*stream), 256);
  auto trace = single("getTEDS.BitStream");
  ASSERT_GE(trace.results.size(), 2u);
  EXPECT_EQ(trace.results[0].name, "PhysicalChanTEDSBitStreamValue.size");
  EXPECT_EQ(trace.results[1].bytes, memory.substr(0, 8));
  // A channel without a TEDS.
  LStrHandle other = str("Dev2/ai3");
  EXPECT_EQ(get21DD(nullptr, &other, 0x21DD, &value, error), kErrorTedsNotFound);
}

TEST_F(TedsConfiguration, AWrittenSensorScansBackWithItsTemplate) {
  // The channel starts without a configured TEDS but with an attached, empty sensor, so a template
  // found later can only have come through the scan.
  qzmhwcfTesting::tScopedTeds none(u"Dev2/ai1");
  qzmhwcfTesting::tScopedTedsSensor sensor(u"Dev2/ai1", "");
  const std::string bytes = basicTeds(nQZMHWCF100::kTedsMicrophone, 20);
  ASSERT_EQ(VyrWriteToTedsFromArray(str("Dev2/ai1"), bytesArray(bytes), 0, errorOut), 0);
  EXPECT_EQ(configured("Dev2/ai1"), std::make_pair(0u, 0u)) << "a write configures nothing";
  // Both names are given with blanks, and the dot is accepted as the name of this system.
  ASSERT_EQ(VyrScanForHardwareTeds(str(" . "), str(" Dev2 "), errorOut), 0) << oxkrtTest::text(errorOut);
  EXPECT_EQ(configured("Dev2/ai1"),
            std::make_pair(1u, nQZMHWCF100::tedsTemplateId(nQZMHWCF100::kTedsMicrophone)));
  ASSERT_EQ(VyrSaveTeds(str(""), str("Dev2/ai1"), errorOut), 0);
  std::string configuredBytes;
  ASSERT_TRUE(tTedsStore::getInstance().findBitstream(u"Dev2/ai1", configuredBytes));
  EXPECT_EQ(configuredBytes, bytes) << "the configured TEDS is the sensor's bytes";
  // The scan, the remote clear and the revert are not traced; their names arrive trimmed.
  EXPECT_TRUE(callsOf("VyrScanForHardwareTeds").empty());
  ASSERT_EQ(VyrClearRemoteTeds(str("localhost "), str(" Dev2/ai1"), errorOut), 0);
  EXPECT_EQ(qzvyxTesting::callsTo("MAPIClearTeds").at(0)["physicalChannel"], "Dev2/ai1");
  ASSERT_EQ(VyrRevertTedsChanges(str("Dev2"), errorOut), 0);
  EXPECT_TRUE(callsOf("VyrClearRemoteTeds").empty());
  EXPECT_TRUE(callsOf("VyrRevertTedsChanges").empty());
  // The clear was never saved, so the revert drops it. The channel is configured again with the
  // sheet the earlier save kept.
  EXPECT_EQ(configured("Dev2/ai1").first, 1u) << "the reverted clear left the saved TEDS";
}

TEST_F(TedsConfiguration, FilesThatAreNoTedsAndChannelsOrSystemsThatHaveNoneAreRefused) {
  struct tCase {
    const char* what;
    std::string bytes;
    int32_t code;
  } cases[] = {
      {"shorter than the basic TEDS", basicTeds(nQZMHWCF100::kTedsVoltage, 17), kErrorTedsBitstreamInvalid},
      {"longer than a sensor's memory", basicTeds(nQZMHWCF100::kTedsVoltage, 257), kErrorTedsBitstreamInvalid},
      {"an unknown template", std::string(20, '\x41'), kErrorTedsBitstreamInvalid},
      {"a whole sheet with a bad checksum", wholeSheet(sheet(nQZMHWCF100::kTedsVoltage, -1, 1, kVolts)) + "",
       kErrorTedsBitstreamInvalid},
  };
  // The fourth case is a valid sheet until its last byte is raised by one. The result always
  // differs from the old byte, even where it wraps, so the checksum cannot fit.
  cases[3].bytes.back() = char(cases[3].bytes.back() + 1);
  int n = 0;
  for (const tCase& c : cases) {
    // The running number gives every case its own file, so no case can read the bytes of another.
    EXPECT_EQ(VyrConfigureTeds(str("Dev2/ai0"), str(tedsFile(c.bytes, std::to_string(n++))), errorOut), c.code)
        << c.what;
  }
  // The helper writes an empty file, but the path passed has .none appended and so names a file
  // that does not exist.
  EXPECT_EQ(VyrConfigureTeds(str("Dev2/ai0"), str(tedsFile("", "missing") + ".none"), errorOut),
            kErrorFileNotReadable);
  // The slash asks for the sensor's own data instead of a file. An unknown channel is reported as
  // such before any sensor is looked for, while the next call names a channel that exists but has
  // no sensor.
  EXPECT_EQ(VyrConfigureTeds(str("Dev2/ao0"), str("/"), errorOut), kErrorPhysicalChannelNotFound);
  EXPECT_EQ(VyrConfigureTeds(str("Dev1/ai0"), str("/"), errorOut), kErrorTedsNotFound) << "no sensor to read";
  EXPECT_EQ(VyrSaveTeds(str("otherhost"), str("Dev2/ai0"), errorOut), kErrorRemoteTargetNotSupported);
  EXPECT_NE(oxkrtTest::text(errorOut).find("otherhost"), std::string::npos) << oxkrtTest::text(errorOut);
}

TEST_F(TedsConfiguration, ARemoteConfigurationNeedsAHandleTheLibraryIssued) {
  EXPECT_EQ(VyrConfigureRemoteTeds(0x1234, str("Dev2/ai4"), str("/"), errorOut), kErrorMissingObject);
  EXPECT_TRUE(qzvyxTesting::callsTo("MAPIConfigureTeds").empty()) << "refused before the framework is asked";
  EXPECT_FALSE(oxkrtTest::text(errorOut).empty());
  // The call was refused but still traced, with the handle among its parameters.
  auto trace = single("VyrConfigureRemoteTeds");
  EXPECT_EQ(shape(trace.params), "mhwConfiguration:3,physicalChannel:79,filePath:79");

  // The address of the local machine counts as this system, so the configuration succeeds and
  // reads the sensor on Dev2/ai4.
  qzmhwcfTesting::tScopedMHWConfiguration here(u"127.0.0.1");
  EXPECT_EQ(VyrConfigureRemoteTeds(here.handle(), str("Dev2/ai4"), str("/"), errorOut), 0)
      << oxkrtTest::text(errorOut);
  // The handle itself is valid, so this refusal has another cause than the first: the
  // configuration belongs to a system that cannot be reached this way, and the code differs
  // accordingly.
  qzmhwcfTesting::tScopedMHWConfiguration there(u"otherhost");
  EXPECT_EQ(VyrConfigureRemoteTeds(there.handle(), str("Dev2/ai4"), str("/"), errorOut),
            kErrorRemoteTargetNotSupported);
}

}  // namespace

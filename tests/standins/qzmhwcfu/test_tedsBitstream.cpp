// The virtual TEDS bitstream: a data sheet's bytes and back, and the
// bitstreams that are refused.
#include <bit>
#include <cmath>
#include <cstring>

#include "driverTesting.h"

namespace {

using namespace nQZMHWCF100;

// A record whose every field differs from its default and from the others.
tTedsRecord everyField(tTedsSensorKind kind) {
  // The top bit is set in 0x8001 and 0xFFFFFF01, and several numbers are negative, so a field that
  // is narrowed or loses its sign on the way through the bytes comes back different.
  tTedsRecord r;
  r.kind = kind;
  r.manufacturerId = 0x1234;
  r.modelNumber = 0x8001;
  r.versionNumber = 7;
  r.versionLetter = u'C';
  r.serialNumber = 0xFFFFFF01;
  r.sensitivity = 1.5, r.r0 = 2.5, r.a = 3.5e-3, r.b = -4.5e-4, r.c = 5.5e-7;
  r.nominalResistance = 350, r.gageFactor = 2.1, r.poissonRatio = 0.3;
  r.firstElectricalValue = -0.001, r.secondElectricalValue = 0.002;
  r.firstPhysicalValue = -100, r.secondPhysicalValue = 200;
  r.minimum = -50, r.maximum = 75;
  r.sensitivityUnits = 11, r.thermocoupleType = -12, r.rtdType = 13, r.bridgeConfiguration = 14;
  r.electricalUnits = 15, r.physicalUnits = 16, r.units = 17, r.useExcitationForScaling = 1;
  return r;
}

// Goes through the record field by field. A field added to tTedsRecord has to be added here and in
// everyField as well, or its loss in a round trip goes unnoticed.
void expectSameRecord(const tTedsRecord& a, const tTedsRecord& b) {
  EXPECT_EQ(a.kind, b.kind);
  EXPECT_EQ(a.manufacturerId, b.manufacturerId);
  EXPECT_EQ(a.modelNumber, b.modelNumber);
  EXPECT_EQ(a.versionNumber, b.versionNumber);
  EXPECT_EQ(a.versionLetter, b.versionLetter);
  EXPECT_EQ(a.serialNumber, b.serialNumber);
  // The comparison is exact on purpose: 2.1 and 0.3 have no exact binary form, so a detour through
  // float would change them and fail here.
  for (double tTedsRecord::*f :
       {&tTedsRecord::sensitivity, &tTedsRecord::r0, &tTedsRecord::a, &tTedsRecord::b, &tTedsRecord::c,
        &tTedsRecord::nominalResistance, &tTedsRecord::gageFactor, &tTedsRecord::poissonRatio,
        &tTedsRecord::firstElectricalValue, &tTedsRecord::secondElectricalValue, &tTedsRecord::firstPhysicalValue,
        &tTedsRecord::secondPhysicalValue, &tTedsRecord::minimum, &tTedsRecord::maximum})
    EXPECT_EQ(a.*f, b.*f);
  for (int32_t tTedsRecord::*f : {&tTedsRecord::sensitivityUnits, &tTedsRecord::thermocoupleType,
                                  &tTedsRecord::rtdType, &tTedsRecord::bridgeConfiguration,
                                  &tTedsRecord::electricalUnits, &tTedsRecord::physicalUnits, &tTedsRecord::units})
    EXPECT_EQ(a.*f, b.*f);
  EXPECT_EQ(a.useExcitationForScaling, b.useExcitationForScaling);
}

// Makes the bytes sum to 0 again after a test changed one.
void fixChecksum(std::string& bytes) {
  // Works modulo 256 and needs at least one byte, since the last one is overwritten. If the other
  // bytes add up to 0x1F0, sum is 0xF0 and the last byte becomes 0x10, because 0xF0 + 0x10 wraps
  // to 0. A sum of 0 gives a last byte of 0.
  uint8_t sum = 0;
  for (size_t i = 0; i + 1 < bytes.size(); ++i) sum = uint8_t(sum + uint8_t(bytes[i]));
  bytes.back() = char(uint8_t(0u - sum));
}

TEST(TedsBitstream, EveryKindRoundTripsWithItsOwnTemplate) {
  std::vector<uint32_t> templates;
  // Kinds are made from plain numbers, so the loop relies on the enumerators running from 0
  // without gaps.
  for (uint32_t k = 0; k < kTedsSensorKindCount; ++k) {
    SCOPED_TRACE(driverTesting::utf8(tedsSensorKindName(tTedsSensorKind(k))));
    tTedsRecord record = everyField(tTedsSensorKind(k));
    tStatus2 status;
    std::string bytes = encodeTedsBitstream(record, status);
    ASSERT_TRUE(status.isOK());
    ASSERT_EQ(bytes.size(), kTedsBitstreamSize);
    // Byte 17 carries the template's number, which is how the decoder can tell the kind.
    EXPECT_EQ(uint8_t(bytes[17]), tedsTemplateId(tTedsSensorKind(k)));
    // Starts from the defaults, from which everyField differs throughout, so a field the decoder
    // skips shows up.
    tTedsRecord back;
    decodeTedsBitstream(bytes, back, status);
    ASSERT_TRUE(status.isOK());
    expectSameRecord(back, record);
    // Compares with the kinds already seen, which covers each pair once. Two kinds sharing a
    // number could not be told apart when decoding.
    for (uint32_t t : templates) EXPECT_NE(t, tedsTemplateId(tTedsSensorKind(k))) << "templates are distinct";
    templates.push_back(tedsTemplateId(tTedsSensorKind(k)));
  }
  tTedsSensorKind kind;
  EXPECT_FALSE(tedsSensorKindOfTemplate(0, kind));
}

TEST(TedsBitstream, ALastByteOfZeroIsTheChecksumAndIsKept) {
  tTedsRecord record = everyField(kTedsAccelerometer);
  std::string bytes;
  // Only the low byte of the serial number changes here. Where that byte enters the sum unchanged,
  // 256 values reach every remainder modulo 256, so one of them brings the checksum to 0.
  for (uint32_t serial = 0; serial < 256; ++serial) {
    record.serialNumber = serial;
    tStatus2 status;
    bytes = encodeTedsBitstream(record, status);
    if (bytes.back() == 0) break;
  }
  ASSERT_EQ(bytes.back(), 0) << "some serial number gives a checksum of 0";
  tStatus2 status;
  tTedsRecord back;
  decodeTedsBitstream(bytes, back, status);
  ASSERT_TRUE(status.isOK());
  EXPECT_EQ(back.serialNumber, record.serialNumber);
  // Dropping a zero leaves the sum at 0, so the checksum still holds and only the length can give
  // the bitstream away.
  decodeTedsBitstream(std::string_view(bytes).substr(0, bytes.size() - 1), back, status);
  EXPECT_EQ(status.getCode(), kErrorTedsBitstreamInvalid) << "the bitstream without its last byte is refused";
}

TEST(TedsBitstream, DamagedBitstreamsAreRefusedAndLeaveTheRecord) {
  tStatus2 encoded;
  // Encoded once and copied for each case, so that damages do not add up.
  const std::string good = encodeTedsBitstream(everyField(kTedsThermocouple), encoded);
  ASSERT_TRUE(encoded.isOK());
  struct tCase {
    const char* what;
    // Each damage should leave one reason for refusal. The extra byte is 0 and keeps the sum
    // right, so the length must be noticed; the cases that alter a template, letter or real repair
    // the checksum, or that alone would refuse them.
    std::function<void(std::string&)> damage;
  } cases[] = {
      {"empty", [](std::string& b) { b.clear(); }},
      {"one byte short", [](std::string& b) { b.pop_back(); }},
      {"one byte long", [](std::string& b) { b.push_back('\0'); }},
      {"a wrong checksum", [](std::string& b) { b[3] = char(b[3] + 1); }},
      {"an unknown template", [](std::string& b) { b[17] = char(200), fixChecksum(b); }},
      {"a version letter that is no capital", [](std::string& b) { b[16] = 'c', fixChecksum(b); }},
      {"a real that is not finite",
       [](std::string& b) {
         // Overwrites bytes 18 to 25, the eight that follow the template's number.
         uint64_t nan = std::bit_cast<uint64_t>(std::nan(""));
         std::memcpy(&b[18], &nan, 8);
         fixChecksum(b);
       }},
  };
  for (const tCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = good;
    c.damage(bytes);
    // Filled as another kind than the thermocouple in the bytes, so a decoder that writes the kind
    // before it has finished checking is caught.
    tTedsRecord record = everyField(kTedsMicrophone);
    tStatus2 status;
    decodeTedsBitstream(bytes, record, status);
    EXPECT_EQ(status.getCode(), kErrorTedsBitstreamInvalid);
    EXPECT_EQ(record.kind, kTedsMicrophone) << "the record stays as it was";
  }
}

TEST(TedsBitstream, ARecordWithoutAVersionLetterIsNotEncoded) {
  tTedsRecord record = everyField(kTedsVoltage);
  // A digit is no capital letter. The encoder refuses it with the code the decoder uses, and
  // returns an empty string instead of partial bytes.
  record.versionLetter = u'1';
  tStatus2 status;
  EXPECT_TRUE(encodeTedsBitstream(record, status).empty());
  EXPECT_EQ(status.getCode(), kErrorTedsBitstreamInvalid);
}

TEST(TedsBitstream, TheBasicTedsIsReadFromAConfigurationSection) {
  qzmhwcfTesting::tScopedConfiguration configuration(
      std::u16string(u"[Device Dev9]\nAI.Channels = 2\n[TEDS Dev9/ai1]\nSensor = Microphone\n"
                     u"ManufacturerID = 17\nModelNumber = 4\nVersionNumber = 2\nVersionLetter = B\nSerialNumber = 99\n"));
  ASSERT_TRUE(configuration.loaded()) << configuration.errorLine();
  tTedsRecord r;
  // The key is what follows TEDS in the section's heading, here Dev9/ai1.
  ASSERT_TRUE(tTedsStore::getInstance().find(u"Dev9/ai1", r));
  EXPECT_EQ(r.manufacturerId, 17u);
  EXPECT_EQ(r.modelNumber, 4u);
  EXPECT_EQ(r.versionNumber, 2u);
  EXPECT_EQ(r.versionLetter, u'B');
  EXPECT_EQ(r.serialNumber, 99u);
}

}  // namespace

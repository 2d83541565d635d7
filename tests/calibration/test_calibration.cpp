// The calibration exports as a host program calls them: a drifted device's
// reads corrected by an external calibration that is committed (and not by
// one that is cancelled), self-calibration and restore, the sessions'
// refusals, the calibration kept in the default store and read by another
// process, the calibration dates and temperature by name and the adjustment
// points.
#include <cmath>

#include "calibrationTestSupport.h"
#include "thisProgram.h"

namespace readTest {
namespace {

// Drives the calibration exports against simulated devices whose inputs and outputs can be given a
// gain and offset error, and judges the outcome by what tasks read afterwards. The usual course is
// to read the ideal value, add the error, open a session for its handle, adjust, and close with
// action 0 to commit or 1 to cancel; until a commit the adjustments stay staged in the session.
// Committed constants, dates and the password go to the default store, a file of the test's own,
// which child runs of this program read again. The fixture closes sessions and resets device
// states around each test.
TEST_F(Calibration, ACommittedAdjustmentCorrectsTheReadsOfNewTasks) {
  const double ideal = readNew();
  drift();
  const double drifted = readNew();
  EXPECT_NEAR(drifted, kDriftGain * ideal + kDriftOffset, 1e-9);

  const int64_t before = nowSeconds();
  const uint32_t handle = open();
  ASSERT_EQ(VyrGorlineCalAdjust(handle, 5.0, errorOut), 0) << oxkrtTest::text(errorOut);
  EXPECT_NEAR(readNew(), drifted, 1e-12) << "staged constants are not the device's";
  ASSERT_EQ(VyrCloseExtCal(handle, 0, errorOut), 0) << oxkrtTest::text(errorOut);
  EXPECT_NEAR(readNew(), ideal, 1e-9);
  const int64_t date = dateSeconds(true);
  EXPECT_GE(date, before);
  EXPECT_LE(date, nowSeconds());
  // The session is closed: its handle is refused from now on.
  EXPECT_EQ(VyrGorlineCalAdjust(handle, 5.0, errorOut), kErrorCalibrationSessionNotFound);
  EXPECT_EQ(VyrCloseExtCal(handle, 0, errorOut), kErrorCalibrationSessionNotFound);
}

TEST_F(Calibration, ACancelledSessionChangesNothing) {
  drift();
  const double drifted = readNew();
  // The handle stays valid through adjustments and refused calls; only a close that succeeds ends
  // the session.
  const uint32_t handle = open();
  ASSERT_EQ(VyrGorlineCalAdjust(handle, 5.0, errorOut), 0);
  ASSERT_EQ(VyrCloseExtCal(handle, 1, errorOut), 0);
  EXPECT_EQ(readNew(), drifted);
  // A date of 0 means that no external calibration was ever committed.
  EXPECT_EQ(dateSeconds(true), 0);
  // An incoming error cancels whatever the action says; another action is refused.
  const uint32_t second = open();
  ASSERT_EQ(VyrGorlineCalAdjust(second, 5.0, errorOut), 0);
  // The refused action leaves the session open, which is why the same handle can be closed on the
  // next lines.
  EXPECT_EQ(VyrCloseExtCal(second, 2, errorOut), kErrorCalibrationActionInvalid);
  EXPECT_NE(oxkrtTest::text(errorOut), "");
  // Action 0 would commit, but the incoming status -200000 turns it into a cancel; the call itself
  // still succeeds and ends the session.
  EXPECT_EQ(VyrCloseExtCal1620(second, 0, -200000, errorOut), 0);
  EXPECT_EQ(readNew(), drifted);
  EXPECT_EQ(dateSeconds(true), 0);
  EXPECT_EQ(VyrCloseExtCal(second, 0, errorOut), kErrorCalibrationSessionNotFound);
}

TEST_F(Calibration, SelfCalibrationFixesOffsetsAndRestoreReloadsTheLastExternalSet) {
  const double ideal = readNew();
  drift();
  const int64_t before = nowSeconds();
  ASSERT_EQ(VyrSelfCalibrate(str("Dev1"), errorOut), 0) << oxkrtTest::text(errorOut);
  // Self-calibration removes the offset of 0.02 and leaves the gain: an ideal 1.0 V, read as 1.03
  // V when drifted, now reads 1.01 V.
  EXPECT_NEAR(readNew(), kDriftGain * ideal, 1e-9);
  EXPECT_GE(dateSeconds(false), before);
  // The two dates are kept apart, so a self-calibration does not pass for an external one.
  EXPECT_EQ(dateSeconds(true), 0);

  const uint32_t handle = open();
  ASSERT_EQ(VyrGorlineCalAdjust(handle, 5.0, errorOut), 0);
  ASSERT_EQ(VyrCloseExtCal(handle, 0, errorOut), 0);
  EXPECT_NEAR(readNew(), ideal, 1e-9);
  ASSERT_EQ(VyrSelfCalibrate(str("Dev1"), errorOut), 0);  // the offsets again, on the external gains
  EXPECT_NEAR(readNew(), ideal, 1e-9);
  qzvyxTesting::setFrontEndError(u"Dev1", 0, kDriftGain, 0.05);  // drifts on
  // The offset has moved from 0.02 to 0.05 and is fitted anew, while the gain correction of the
  // external calibration stays in use.
  ASSERT_EQ(VyrSelfCalibrate(str("Dev1"), errorOut), 0);
  EXPECT_NEAR(readNew(), ideal, 1e-9);
  qzvyxTesting::setFrontEndError(u"Dev1", 0, kDriftGain, kDriftOffset);
  // The self-calibrated constants fit an offset of 0.05, but the input is back at 0.02. Only the
  // constants of the last commit, made at 0.02, give the ideal value again.
  ASSERT_EQ(VyrRestoreLastExternCalConst(str("Dev1"), errorOut), 0);
  EXPECT_NEAR(readNew(), ideal, 1e-9);
}

TEST_F(Calibration, RefusalsGiveTheirCodeAndTextAndNoHandle) {
  // A recognisable value that must survive each refusal, since the output is written only when a
  // session opens.
  uint32_t handle = 12345;
  EXPECT_EQ(VyrInitExtCal(str("Dev1"), str("wrong"), &handle, errorOut), kErrorCalibrationPasswordInvalid);
  EXPECT_EQ(handle, 12345u);
  EXPECT_NE(oxkrtTest::text(errorOut).find("Dev1"), std::string::npos) << oxkrtTest::text(errorOut);
  // The error text names the device but must not repeat the password that was tried.
  EXPECT_EQ(oxkrtTest::text(errorOut).find("wrong"), std::string::npos);
  EXPECT_EQ(VyrInitExtCal(str("Dev1"), str(kPassword), nullptr, errorOut), kErrorNullOutput);
  EXPECT_EQ(VyrInitExtCal(str("NoSuchDevice"), str(kPassword), &handle, errorOut), kErrorDeviceNotFound);
  EXPECT_EQ(VyrInitExtCal(str("Dev3"), str(kPassword), &handle, errorOut), kErrorCalibrationNotSupported);
  EXPECT_EQ(handle, 12345u);

  // One session per device; the handles are checked against the live ones.
  const uint32_t first = open();
  // A second session on Dev1 is refused even with the right password, while Dev2 can have one at
  // the same time.
  EXPECT_EQ(VyrInitExtCal(str("Dev1"), str(kPassword), &handle, errorOut), kErrorCalibrationSessionOpen);
  EXPECT_EQ(handle, 12345u);
  const uint32_t other = open("Dev2");
  EXPECT_NE(first, other);
  EXPECT_EQ(VyrGorlineCalAdjust(first ^ other ^ 1u, 5.0, errorOut), kErrorCalibrationSessionNotFound);
  EXPECT_NE(oxkrtTest::text(errorOut), "");
  // Self-calibration would change the constants beneath the open session, so it is refused until
  // that is closed.
  EXPECT_EQ(VyrSelfCalibrate(str("Dev1"), errorOut), kErrorCalibrationSessionOpen);
  // Channels of another device, or of no device, name the channel.
  EXPECT_EQ(VyrBROV8454CalSetup(first, str("Dev2/ai0"), 10.0, errorOut), kErrorCalibrationChannelNotOfDevice);
  EXPECT_NE(oxkrtTest::text(errorOut).find("Dev2/ai0"), std::string::npos);
  EXPECT_EQ(Vyr7095CalAdjust(first, str("Dev1/ai99"), 1.0, 5.0, errorOut), kErrorCalibrationChannelNotOfDevice);
  EXPECT_EQ(VyrCloseExtCal(first, 1, errorOut), 0);
  EXPECT_EQ(VyrCloseExtCal(other, 1, errorOut), 0);

  // The password changes only with the old one, and then only the new one opens.
  EXPECT_EQ(VyrChangeExtCalPassword(str("Dev1"), str("wrong"), str("new one"), errorOut),
            kErrorCalibrationPasswordInvalid);
  // Blanks and tabs around the new password are dropped but the space inside is kept, so "new one"
  // opens the device afterwards.
  ASSERT_EQ(VyrChangeExtCalPassword(str("Dev1"), str(kPassword), str("  new one\t"), errorOut), 0);
  EXPECT_EQ(VyrInitExtCal(str("Dev1"), str(kPassword), &handle, errorOut), kErrorCalibrationPasswordInvalid);
  EXPECT_EQ(VyrCloseExtCal(open("Dev1", "new one"), 1, errorOut), 0);
  // A null error-text handle gets no text and changes nothing else.
  EXPECT_EQ(VyrCloseExtCal(first, 1, nullptr), kErrorCalibrationSessionNotFound);
}

TEST_F(Calibration, SetUpChannelsAreAdjustedAloneAndPointsFollowTheCount) {
  const double ideal0 = readNew("Dev1/ai0"), ideal1 = readNew("Dev1/ai1");
  drift();
  // Channel 1 drifts as well but is not set up below, so it must keep exactly this value after the
  // commit.
  const double drifted1 = readNew("Dev1/ai1");
  const uint32_t handle = open();
  // Setting up a channel limits the adjustments that follow to it. The blank and line end around
  // the name are dropped.
  ASSERT_EQ(VyrBROV8454CalSetup(handle, str(" Dev1/ai0\r\n"), 10.0, errorOut), 0) << oxkrtTest::text(errorOut);
  // Starts with another size, so that the dimension of 3 proves the array was resized.
  UHandle points = array(99);
  ASSERT_EQ(Vyr8507GetAdjustmentPoints(handle, points, errorOut), 0);
  ASSERT_EQ(dim(points, 0), 3);
  // The doubles begin 8 bytes into the block, after the size.
  const double* p = reinterpret_cast<const double*>(*points + 8);
  // Three points spread evenly over nine tenths of the range of 10.0 give -9, 0 and 9.
  EXPECT_EQ(p[0], -9.0);
  EXPECT_EQ(p[1], 0.0);
  EXPECT_EQ(p[2], 9.0);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(VyrGorlineCalAdjust(handle, p[i], errorOut), 0);
  // The count is looked up at each call, so the same session now gives five points.
  qzvyxTesting::setCalibrationPointCount(5);
  ASSERT_EQ(Vyr8507GetAdjustmentPoints(handle, points, errorOut), 0);
  EXPECT_EQ(dim(points, 0), 5);
  // A null array after a step that succeeded; a failed step leaves the array as it was.
  EXPECT_EQ(Vyr8507GetAdjustmentPoints(handle, nullptr, errorOut), kErrorNullHandle);
  ASSERT_EQ(VyrCloseExtCal(handle, 0, errorOut), 0);
  EXPECT_EQ(Vyr8507GetAdjustmentPoints(handle, points, errorOut), kErrorCalibrationSessionNotFound);
  // The handle is no longer valid, so the five points of the last successful call are still there.
  EXPECT_EQ(dim(points, 0), 5);
  EXPECT_NEAR(readNew("Dev1/ai0"), ideal0, 1e-9);
  EXPECT_EQ(readNew("Dev1/ai1"), drifted1);
  // Guards the check above: without a real drift an untouched channel would prove nothing.
  EXPECT_NE(drifted1, ideal1);
}

TEST_F(Calibration, ModuleAdjustmentsRefitTheirChannels) {
  const double ideal = readNew("Dev1/ai2");
  drift();
  const uint32_t handle = open();
  // Two module exports adjust the same channel with different references, -4.0 and 4.0, and the
  // commit has to reproduce the ideal value from both.
  ASSERT_EQ(Vyr7042CalAdjust(handle, str("Dev1/ai2"), 1000.0, 2, -4.0, errorOut), 0) << oxkrtTest::text(errorOut);
  ASSERT_EQ(Vyr7092CalAdjust(handle, str("Dev1/ai2"), 1.0, 4.0, errorOut), 0);
  // With an incoming status of 0 this form of the close follows its action and commits.
  ASSERT_EQ(VyrCloseExtCal1620(handle, 0, 0, errorOut), 0);
  EXPECT_NEAR(readNew("Dev1/ai2"), ideal, 1e-9);
  const auto calls = qzvyxTesting::callsTo("module7042CalAdjust");
  ASSERT_EQ(calls.size(), 1u);
  // The flag is passed on as the number given, 2, and not reduced to 1.
  EXPECT_EQ(calls[0]["trackHoldEnabled"], "2");
  EXPECT_EQ(qzvyxTesting::callsTo("aiChanGainCalAdjust").at(0)["calFunction"], "12569");
}

// After a commit another process reads the corrected values, the date and
// the temperature; the store keeps the digest and salt but not the password.
TEST_F(Calibration, TheCalibrationIsKeptInTheDefaultStore) {
  drift();
  const uint32_t handle = open();
  ASSERT_EQ(VyrGorlineCalAdjust(handle, 5.0, errorOut), 0);
  ASSERT_EQ(VyrCloseExtCal(handle, 0, errorOut), 0);
  // Changed after the commit, so the store has to hold both the constants and the new password
  // when the child opens it.
  ASSERT_EQ(VyrChangeExtCalPassword(str("Dev1"), str(kPassword), str("Sesame42"), errorOut), 0);
  double temperature = 0;
  LStrHandle name = str("Dev1");
  ASSERT_EQ(get1867(nullptr, &name, 0x1867, &temperature, &errorText), 0);
  const std::string text = storeText();
  EXPECT_NE(text.find("[Calibration Dev1]"), std::string::npos) << text;
  EXPECT_NE(text.find("Password.Digest"), std::string::npos);
  EXPECT_NE(text.find("Password.Salt"), std::string::npos);
  EXPECT_EQ(text.find("Sesame42"), std::string::npos);
  EXPECT_EQ(text.find(kPassword), std::string::npos);
  // Date and temperature are compared as text. The child formats its own values with the same
  // std::to_string, so rounding to six decimals is the same on both sides.
  const std::string expected = std::to_string(dateSeconds(true)) + " " + std::to_string(temperature);
  // The child is this program run for one test; its whole input is the text in the environment
  // variable, and exit code 0 means that its checks passed.
  EXPECT_EQ(testSupport::runThisProgram("Calibration.ChildReadsTheStoredCalibration", kChildVariable,
                                        storePath.string() + "|corrected|" + expected),
            0);
  // After a cancelled session the next process reads the same calibration.
  const uint32_t cancelled = open("Dev1", "Sesame42");
  // An error unlike the drift the child applies: had the cancelled adjustment been stored,
  // constants fitted to 1.5 and 0.5 would spoil the child's reading.
  qzvyxTesting::setFrontEndError(u"Dev1", 0, 1.5, 0.5);
  ASSERT_EQ(VyrGorlineCalAdjust(cancelled, 5.0, errorOut), 0);
  ASSERT_EQ(VyrCloseExtCal(cancelled, 1, errorOut), 0);
  EXPECT_EQ(testSupport::runThisProgram("Calibration.ChildReadsTheStoredCalibration", kChildVariable,
                                        storePath.string() + "|corrected|" + expected),
            0);
}

// Written out and registered by hand instead of with TEST_F, because its body needs the argument
// in kChildVariable and cannot run without it.
class ChildReadsTheStoredCalibration : public Calibration {
  void TestBody() override;
};
// Registration happens while the program's statics are initialised, before the tests run. The two
// names must match the filter given to runThisProgram.
[[maybe_unused]] const bool kChildRegistered = testSupport::registerChildTest<Calibration, ChildReadsTheStoredCalibration>(
    kChildVariable, "Calibration", "ChildReadsTheStoredCalibration");

void ChildReadsTheStoredCalibration::TestBody() {
  std::string argument = std::getenv(kChildVariable);
  // The argument has the form path|corrected|date temperature: the path ends at the first bar, the
  // expected text starts after the last, and the word between is not read.
  const std::string path = argument.substr(0, argument.find('|'));
  const std::string expected = argument.substr(argument.rfind('|') + 1);
  const double ideal = readNew();  // the store in memory: unit constants, no drift
  // Drops what the device loaded for the first read, so that the next one takes its constants from
  // the file set below.
  qzvyxTesting::resetDeviceStates();
  qzvyxTesting::setDefaultStore(std::filesystem::path(path).u16string());
  drift();
  EXPECT_NEAR(readNew(), ideal, 1e-9);
  double temperature = 0;
  LStrHandle name = str("Dev1");
  ASSERT_EQ(get1867(nullptr, &name, 0x1867, &temperature, &errorText), 0);
  EXPECT_EQ(std::to_string(dateSeconds(true)) + " " + std::to_string(temperature), expected);
  // Opening with the changed password shows that the stored digest and salt are enough to check it
  // in a process that never saw it set.
  EXPECT_EQ(VyrCloseExtCal(open("Dev1", "Sesame42"), 1, errorOut), 0);
}

TEST_F(Calibration, AnUnreadableStoredCalibrationLeavesTheDefaultsAndIsReportedOnce) {
  const double ideal = readNew();
  // The first read has already loaded the device's calibration; without this reset the file
  // written below would not be looked at.
  qzvyxTesting::resetDeviceStates();
  {
    std::ofstream out(storePath);
    // Were the section taken in part, a gain of 1.5 would show in the reads and 17 in the date.
    out << "[Calibration Dev1]\nConstants = 1.5, 0.25\nExtCal.Date = 17 0\n";
  }
  qzvyxTesting::setDefaultStore(storePath.u16string());
  EXPECT_EQ(readNew(), ideal) << "a read goes on with the defaults and leaves the error to calibration";
  uint32_t handle = 0;
  // The first calibration call gets the error; the open at the end of the test then succeeds on
  // the defaults, including the default password.
  EXPECT_EQ(VyrInitExtCal(str("Dev1"), str(kPassword), &handle, errorOut), kErrorCalibrationStoreUnreadable);
  EXPECT_NE(oxkrtTest::text(errorOut).find("Dev1"), std::string::npos);
  EXPECT_EQ(readNew(), ideal);
  EXPECT_EQ(dateSeconds(true), 0);
  EXPECT_EQ(VyrCloseExtCal(open(), 1, errorOut), 0);
}

TEST_F(Calibration, CalSupportedIsTheDevicesAnswerAsABoolean) {
  // Neither 0 nor 1, so an output left unwritten would be noticed.
  uint8_t supported = 7;
  ASSERT_EQ(VyrGetCalSupported(str("  Dev1\t\n"), &supported, errorOut), 0);
  EXPECT_EQ(supported, 1);
  ASSERT_EQ(VyrGetCalSupported(str("Dev3"), &supported, errorOut), 0);
  EXPECT_EQ(supported, 0);
  // The low byte of 256 is 0: cutting the answer to 8 bits would say unsupported, so it has to be
  // compared with zero first.
  qzvyxTesting::scriptCalSupportedAnswer(256);
  ASSERT_EQ(VyrGetCalSupported(str("Dev3"), &supported, errorOut), 0);
  EXPECT_EQ(supported, 1);
  qzvyxTesting::clearCallLog();
  EXPECT_EQ(VyrGetCalSupported(str("Dev1"), nullptr, errorOut), kErrorNullOutput);
  // The null output is refused before the device is asked, so no call is logged.
  EXPECT_TRUE(qzvyxTesting::callsTo("MAPIGetCalSupported").empty());
  EXPECT_NE(oxkrtTest::text(errorOut), "");
  EXPECT_EQ(VyrGetCalSupported(str("NoSuchDevice"), &supported, errorOut), kErrorDeviceNotFound);
  // The output held 1 from the last success, so 0 shows that a failure clears it.
  EXPECT_EQ(supported, 0);
}

TEST_F(Calibration, DatesByAnyIdentifierAndTheTemperatureReadBack) {
  const uint32_t handle = open();
  // A commit without any adjustment still sets the date.
  ASSERT_EQ(VyrCloseExtCal(handle, 0, errorOut), 0);
  uint32_t words[4] = {};
  LStrHandle name = str(" Dev1 ");
  ASSERT_EQ(get1865(nullptr, &name, 0x1862, words, &errorText), 0);  // the identifier is not compared
  // Word 2 is the low half of the seconds, so it is non-zero once a date is set.
  EXPECT_NE(words[2], 0u);
  LStrHandle unknown = str("NoSuchDevice");
  // Filled with 5s so that the zeros after the failure must have been written by the call.
  std::fill(words, words + 4, 5u);
  EXPECT_EQ(get1865(nullptr, &unknown, 0x1865, words, &errorText), kErrorDeviceNotFound);
  EXPECT_EQ(words[0] | words[1] | words[2] | words[3], 0u) << "the zero date after a failure";
  EXPECT_EQ(get1862(nullptr, &name, 0x1862, nullptr, &errorText), kErrorNullOutput);
  // 31.25 is exact in binary, so both the value and its logged text can be compared without a
  // tolerance.
  double temperature = 31.25;
  ASSERT_EQ(set1867(nullptr, &name, 0x1867, &temperature, &errorText), 0);
  EXPECT_EQ(set1867(nullptr, &name, 0x1867, nullptr, &errorText), kErrorNullOutput);
  double read = 0;
  ASSERT_EQ(get1867(nullptr, &name, 0x1867, &read, &errorText), 0);
  EXPECT_EQ(read, 31.25);
  EXPECT_EQ(qzvyxTesting::callsTo("set1867").at(0)["value"], "31.25");
}

}  // namespace
}  // namespace readTest

namespace readTest {
namespace {

// A variable apart from kChildVariable: the fixture does not look at this one, so in the child it
// sets up and later removes a store named after the child test, and leaves the parent's file in
// place.
constexpr const char* kModuleChild = "QZ_CALIBRATION_MODULE_CHILD";

// A module's channel calibrated through its accessory: the points of the
// range set up, the reference connected, one adjustment per point; after the
// commit a new task reads the ideal values, in this process and the next.
TEST_F(Calibration, AModuleCalibratedThroughItsAccessoryReadsTheIdealValues) {
  const double ideal = readNew("Dev2/ai0");
  qzvyxTesting::setFrontEndError(u"Dev2", 0, kDriftGain, kDriftOffset);
  const double drifted = readNew("Dev2/ai0");
  // Makes sure the error is visible, so the later match with the ideal value means something.
  ASSERT_NE(drifted, ideal);
  const uint32_t handle = open("Dev2");
  ASSERT_EQ(VyrSetup8549AICal(handle, str("Dev2/ai0"), 10.0, -10.0, errorOut), 0) << oxkrtTest::text(errorOut);
  UHandle points = array();
  ASSERT_EQ(Vyr8549GetAdjustmentPoints(handle, points, errorOut), 0);
  ASSERT_EQ(dim(points, 0), 3);
  // Dev2 has no connection of this name; the refusal names it and leaves the session usable.
  EXPECT_EQ(VyrConnectAccessoryChannels(handle, str("Dev2/ai0"), str("Ground"), errorOut),
            kErrorCalibrationAccessoryConnection);
  EXPECT_NE(oxkrtTest::text(errorOut).find("Ground"), std::string::npos);
  // The reference has to be connected before the adjustments, as the connection decides which
  // voltage the input sees.
  ASSERT_EQ(VyrConnectAccessoryChannels(handle, str("Dev2/ai0"), str("Reference"), errorOut), 0);
  for (int32_t i = 0; i < 3; ++i)
    ASSERT_EQ(VyrAdjust8549AICal(handle, at<double>(points, 1, size_t(i)), errorOut), 0) << oxkrtTest::text(errorOut);
  ASSERT_EQ(VyrDisconnectAccessoryChannels(handle, errorOut), 0);
  EXPECT_EQ(readNew("Dev2/ai0"), drifted) << "staged until the commit";
  ASSERT_EQ(VyrCloseExtCal(handle, 0, errorOut), 0) << oxkrtTest::text(errorOut);
  EXPECT_NEAR(readNew("Dev2/ai0"), ideal, 1e-9);
  // The child's argument is the store's path and the ideal value, parted by a bar.
  EXPECT_EQ(testSupport::runThisProgram("Calibration.ChildReadsTheCalibratedModule", kModuleChild,
                                        storePath.string() + "|" + std::to_string(ideal)),
            0);
}

class ChildReadsTheCalibratedModule : public Calibration {
  void TestBody() override;
};
[[maybe_unused]] const bool kModuleChildRegistered =
    testSupport::registerChildTest<Calibration, ChildReadsTheCalibratedModule>(kModuleChild, "Calibration",
                                                                               "ChildReadsTheCalibratedModule");

void ChildReadsTheCalibratedModule::TestBody() {
  const std::string argument = std::getenv(kModuleChild);
  // The reset comes before the store is switched, so the device loads its constants from the
  // parent's file at the next read.
  qzvyxTesting::resetDeviceStates();
  qzvyxTesting::setDefaultStore(std::filesystem::path(argument.substr(0, argument.find('|'))).u16string());
  qzvyxTesting::setFrontEndError(u"Dev2", 0, kDriftGain, kDriftOffset);
  // The expected value came as text with six decimals and may be off by 5e-7, hence 1e-6 here
  // instead of 1e-9.
  EXPECT_NEAR(readNew("Dev2/ai0"), std::stod(argument.substr(argument.find('|') + 1)), 1e-6);
}

// Shorted inputs read 0 V: an adjustment through the short fits the offset
// alone, whatever the reference given.
TEST_F(Calibration, TheAccessorysShortAppliesNoVoltage) {
  const double ideal = readNew("Dev2/ai1");
  // The gain is left at 1.0, so the offset is all that needs correcting.
  qzvyxTesting::setFrontEndError(u"Dev2", 1, 1.0, kDriftOffset);
  const uint32_t handle = open("Dev2");
  ASSERT_EQ(VyrSetup8549AICal(handle, str("Dev2/ai1"), 10.0, -10.0, errorOut), 0);
  // The connection is listed as Short; its name is matched without regard to case.
  ASSERT_EQ(VyrConnectAccessoryChannels(handle, str("Dev2/ai1"), str("short"), errorOut), 0);
  // The input sees 0 V, so the 5.0 given must not enter the fit, or the offset would come out
  // about 5 V wrong.
  ASSERT_EQ(VyrAdjust8549AICal(handle, 5.0, errorOut), 0);
  ASSERT_EQ(VyrConnectAccessoryChannels(handle, str("Dev2/ai1"), str("BridgeOutput"), errorOut), 0);
  ASSERT_EQ(VyrSetAccessoryBridgeOutput(handle, 0.002, errorOut), 0);
  // The bridge output of 0.002 times 2500 makes the 5 V the input now sees.
  ASSERT_EQ(VyrSetup850xAICal(handle, str("Dev2/ai1"), 2500.0, errorOut), 0);  // 5 V of bridge output
  ASSERT_EQ(VyrAdjust8549AICal(handle, -3.0, errorOut), 0);
  ASSERT_EQ(VyrCloseExtCal(handle, 0, errorOut), 0);
  EXPECT_NEAR(readNew("Dev2/ai1"), ideal, 1e-9);
}

// An analog output's external calibration from the requested and measured
// voltages of two points (measured through the output's loop-back input):
// after the commit a later write of the same task puts out the voltage
// written, a write of an output not calibrated goes out as written, and the
// value as written is what the task records either way.
TEST_F(Calibration, ACommittedOutputCalibrationPutsOutTheVoltageWritten) {
  // kCode is one step of the output's converter, about 0.0003 V. Outputs are rounded to whole
  // steps, so the tolerances below are given in steps.
  constexpr double kGain = 1.02, kOffset = 0.01, kCode = 10.0 / 32767;
  qzvyxTesting::setOutputError(u"Dev1/ao0", kGain, kOffset);
  tTask* ao = create("calibratedOutput", "Dev1/ao0");
  tTask* other = create("otherOutput", "Dev1/ao1");
  tTask* loop = create("outputLoop", "Dev1/aoloop0");
  // Writes one value to the task and returns what the loop-back input of output 0 then measures;
  // for the other output only the write matters.
  auto putOut = [&](tTask* task, double volts) {
    int32_t written = 0;
    EXPECT_EQ(VyrWrite1Chan1SampF64(task, 10.0, 1, &volts, &written, errorOut), 0) << oxkrtTest::text(errorOut);
    double back = 0.0;
    EXPECT_EQ(VyrRead1Chan1SampF64(loop, 10.0, &back, errorOut), 0) << oxkrtTest::text(errorOut);
    return back;
  };
  // With the error in place -5 V comes out near -5.09 V and 5 V near 5.11 V; these measured values
  // are what the adjustment is given.
  const double low = putOut(ao, -5.0), high = putOut(ao, 5.0);
  EXPECT_NEAR(high, kGain * 5.0 + kOffset, 2 * kCode);
  const uint32_t handle = open("Dev1");
  // The pairs -5 to -5.09 and 5 to 5.11 determine the line: gain 10.2 / 10 = 1.02 and offset 0.01.
  ASSERT_EQ(VyrAdjustKLBAOCal(handle, 0, -5.0, low, 5.0, high, 1.0, errorOut), 0) << oxkrtTest::text(errorOut);
  EXPECT_NEAR(putOut(ao, 2.5), kGain * 2.5 + kOffset, 2 * kCode) << "staged until the commit";
  ASSERT_EQ(VyrCloseExtCal(handle, 0, errorOut), 0) << oxkrtTest::text(errorOut);
  // A write of 2.5 now goes to the converter as (2.5 - 0.01) / 1.02, about 2.441, which the error
  // turns back into 2.5. Keep 0.0 last, because the level and history checks below look at the
  // last write.
  for (double volts : {2.5, -7.25, 0.0}) EXPECT_NEAR(putOut(ao, volts), volts, 2 * kCode) << volts;
  qzvyxTesting::tOutputSample level;
  ASSERT_TRUE(qzvyxTesting::outputLevel(u"Dev1/ao0", level));
  EXPECT_EQ(level.value, 0.0) << "the value as written";
  // For 0.0 V written the corrected voltage is -0.01 / 1.02, about -0.0098 V or 32 steps below
  // zero.
  EXPECT_NEAR(double(level.code) * kCode, -kOffset / kGain, kCode) << "the converter's code of the corrected value";
  ASSERT_EQ(qzvyxTesting::outputHistory(ao, 0).back().value, 0.0);
  // The other output has neither error nor calibration: its code is the value's.
  putOut(other, 3.0);
  ASSERT_TRUE(qzvyxTesting::outputLevel(u"Dev1/ao1", level));
  // 3.0 V is 9830.1 steps, so the uncorrected code is 9830.
  EXPECT_EQ(level.code, int64_t(std::lround(3.0 / kCode)));
  // A new task of the calibrated output too.
  tTask* again = create("calibratedOutputAgain", "Dev1/ao0");
  // The constants belong to the device's output and not to the task that was open during the
  // calibration.
  EXPECT_NEAR(putOut(again, 1.5), 1.5, 2 * kCode);
}

// The accessory's connections are the configuration's: those of the
// device, those every named channel has; one a channel lacks is refused
// naming the channel and the connection.
TEST_F(Calibration, TheAccessorysConnectionsAreThoseOfTheConfiguredChannels) {
  struct tCase {
    const char* channels;
    std::vector<std::string> connections;
  };
  // The order counts too, since the lists are compared as vectors.
  const std::vector<std::string> all = {"Short", "Reference", "BridgeOutput"}, fewer = {"Short", "Reference"};
  // An empty channel list asks for the device's connections. With several channels the answer is
  // what they share: ai0 has all three, ai3 lacks BridgeOutput, so the two together give Short and
  // Reference.
  for (const tCase& c : {tCase{"", all}, tCase{" Dev2/ai0:1 ", all}, tCase{"Dev2/ai3", fewer},
                         tCase{"Dev2/ai0, Dev2/ai3", fewer}}) {
    SCOPED_TRACE(c.channels);
    LStrArrayHandle connections = nullptr;
    ASSERT_EQ(VyrGetAccessoryConnections(str(" Dev2 "), str(c.channels), &connections, errorOut), 0)
        << oxkrtTest::text(errorOut);
    std::vector<std::string> got;
    for (int32_t i = 0; i < (**connections).dimSize; ++i) got.push_back(oxkrtTest::text((**connections).elements[i]));
    EXPECT_EQ(got, c.connections);
    // The call allocated the strings and the array for the caller. The strings go first, since
    // their handles are stored in the array.
    for (int32_t i = 0; i < (**connections).dimSize; ++i)
      DSDisposeHandle(reinterpret_cast<UHandle>((**connections).elements[i]));
    DSDisposeHandle(reinterpret_cast<UHandle>(connections));
  }
  const uint32_t handle = open("Dev2");
  ASSERT_EQ(VyrConnectAccessoryChannels(handle, str("Dev2/ai3"), str("reference"), errorOut), 0);
  // ai0 does have this connection, but one channel without it refuses the whole call, and the text
  // names ai3 as the cause.
  EXPECT_EQ(VyrConnectAccessoryChannels(handle, str("Dev2/ai0, Dev2/ai3"), str("BridgeOutput"), errorOut),
            kErrorCalibrationAccessoryConnection);
  const std::string text = oxkrtTest::text(errorOut);
  EXPECT_NE(text.find("Dev2/ai3"), std::string::npos) << text;
  EXPECT_NE(text.find("BridgeOutput"), std::string::npos) << text;
  ASSERT_EQ(VyrCloseExtCal(handle, 1, errorOut), 0);
}

}  // namespace
}  // namespace readTest

namespace readTest {
namespace {

// Tasks of Dev2's bridge and thermocouple channels, read on demand.
class TaskCalibration : public Calibration {
 protected:
  // Builds the channels in the order bridge, tc and, if asked for, volts, which is the order of
  // the values readAll gives. The caller destroys the task.
  tTask* task(const std::string& name, bool voltageToo = false) {
    const RefnumCookie refnum = oxkrtTesting::newRefnum(name);
    EXPECT_EQ(VyrCreateTask110(refnum, str(name), nullptr, 1, str(""), &errorText), 0) << oxkrtTest::text(errorText);
    EXPECT_EQ(VyrCreateAIBridgeChan(nullptr, refnum, str("Dev2/ai0"), str("bridge"), -5, 5,
                                    nQZVYXA100::kBridgeUnitsMillivoltsPerVolt, nQZVYXA100::kBridgeFull,
                                    nQZVYXA100::kExcitationInternal, 2.5, 350, str(""), nullptr, errorOut),
              0)
        << oxkrtTest::text(errorOut);
    EXPECT_EQ(VyrCreateAIThrmcplChan(nullptr, refnum, str("Dev2/ai1"), str("tc"), 0, 100, nQZVYXA100::kTemperatureDegC,
                                     nQZVYXA100::kThermocoupleK, nQZVYXA100::kCJCConstant, 25, str(""), nullptr,
                                     errorOut),
              0)
        << oxkrtTest::text(errorOut);
    if (voltageToo) {
      EXPECT_EQ(VyrCreateAIVoltageChan(nullptr, refnum, str("Dev2/ai2"), str("volts"), nQZVYXA100::kTerminalDefault,
                                       -10.0, 10.0, nQZVYXA100::kVoltageUnitsVolts, str(""), str(""), errorOut),
                0);
    }
    return sessionOf(refnum);
  }
  // The first sample of each channel of a run made now, as the simulation
  // makes it with the channels' settings; and a read of the task.
  std::vector<double> readAll(tTask* t) {
    UHandle data = array();
    EXPECT_EQ(VyrReadNChan1Samp1DF64(t, 10.0, data, errorOut), 0) << oxkrtTest::text(errorOut);
    std::vector<double> values;
    // The read only supplies the number of channels and makes the run take place; the values are
    // computed from the settings that run used.
    for (int32_t i = 0; i < dim(data, 0); ++i) values.push_back(expected(t, uint32_t(i), 0));
    return values;
  }
};

TEST_F(TaskCalibration, NullingCentresAndShuntCalibrationCorrectsTheGain) {
  tTask* same = task("ideal", true);
  const std::vector<double> ideal = readAll(same);
  ASSERT_EQ(ideal.size(), 3u);
  // The reference task is destroyed before the device is changed, and the next one is made on the
  // same physical channels.
  VyrDestroyTask(same, &errorText);
  // The first number is the offset at rest of a bridge, the second that of thermocouple leads, as
  // the two sums checked below show.
  qzvyxTesting::setChannelOffsetAtRest(u"Dev2/ai0", 0.4, 0.0);
  qzvyxTesting::setChannelOffsetAtRest(u"Dev2/ai1", 0.0, 1.5);
  tTask* t = task("nulled", true);
  const std::vector<double> atRest = readAll(t);
  EXPECT_NEAR(atRest[0], ideal[0] + 0.4, 1e-9);
  EXPECT_NEAR(atRest[1], ideal[1] + 1.5, 1e-9);
  // The voltage channel is refused naming it, and nothing changes; skipped
  // with a skip flag that is not 0.
  EXPECT_EQ(VyrPerformBridgeOffsetNullingCalibration(t, str(""), errorOut), kErrorCalibrationChannelUnsuitable);
  // An empty channel list means all channels; tc is the first in task order that is no bridge, so
  // it is the one named.
  EXPECT_NE(oxkrtTest::text(errorOut).find("tc"), std::string::npos) << oxkrtTest::text(errorOut);
  // The bridge could have been nulled, yet it still reads its offset: the channels are checked
  // before any is changed.
  EXPECT_NEAR(readAll(t)[0], atRest[0], 1e-12);
  // With the skip flag set, here to 2, the unsuitable channels are passed over and the bridge
  // alone is nulled.
  ASSERT_EQ(VyrPerformBridgeOffsetNullingCalibration110(t, str(""), 2, errorOut), 0) << oxkrtTest::text(errorOut);
  ASSERT_EQ(VyrexPerformThermocoupleLeadOffsetNullingCalibration(t, str(" tc\n"), 0, errorOut), 0);
  std::vector<double> nulled = readAll(t);
  EXPECT_NEAR(nulled[0], ideal[0], 1e-9);
  EXPECT_NEAR(nulled[1], ideal[1], 1e-9);
  EXPECT_EQ(nulled[2], ideal[2]);
  EXPECT_EQ(VyrPerformBridgeOffsetNullingCalibration(t, str("nosuch"), errorOut), kErrorChannelNotInTask);

  // A gain error on the bridge's input: nulled again and shunt-calibrated, it reads true.
  qzvyxTesting::setFrontEndError(u"Dev2", 0, 1.05, 0.0);
  // The gain error scales the offset too, 0.4 x 1.05 = 0.42, so the value nulled before no longer
  // fits and nulling has to come before the shunt calibration.
  ASSERT_EQ(VyrPerformBridgeOffsetNullingCalibration(t, str("bridge"), errorOut), 0);
  ASSERT_EQ(VyrPerformBridgeShuntCalibrationEx(t, str("bridge"), 100e3, 12465, 12513, 10200, 350, 0, errorOut), 0)
      << oxkrtTest::text(errorOut);
  EXPECT_NEAR(readAll(t)[0], ideal[0], 1e-9);
  EXPECT_EQ(VyrPerformStrainShuntCalibration(t, str("tc"), 100e3, 12465, 0, errorOut),
            kErrorCalibrationChannelUnsuitable);
  EXPECT_NE(oxkrtTest::text(errorOut).find("tc"), std::string::npos);
  EXPECT_EQ(VyrPerformBridgeShuntCalibration(t, str("bridge"), -1.0, 12465, 350, 0, errorOut),
            kErrorCalibrationValuesInvalid);
  EXPECT_NEAR(readAll(t)[0], ideal[0], 1e-9) << "a refused shunt calibration changes nothing";
  // A null task is the lock's error.
  EXPECT_EQ(VyrPerformBridgeOffsetNullingCalibration(nullptr, str(""), errorOut), kErrorInvalidTask);
  // These offsets belong to the simulated device and not to the task, so they are set back to zero
  // by hand.
  qzvyxTesting::setChannelOffsetAtRest(u"Dev2/ai0", 0.0, 0.0);
  qzvyxTesting::setChannelOffsetAtRest(u"Dev2/ai1", 0.0, 0.0);
  VyrDestroyTask(t, &errorText);
}

// What nulling and shunt calibration fitted is the channels' own: a saved
// task keeps it, and the task loaded from the store reads corrected values.
TEST_F(TaskCalibration, ASavedTaskKeepsItsNullingAndShuntValues) {
  tTask* same = task("idealToSave");
  const std::vector<double> ideal = readAll(same);
  VyrDestroyTask(same, &errorText);
  qzvyxTesting::setChannelOffsetAtRest(u"Dev2/ai0", 0.4, 0.0);
  qzvyxTesting::setChannelOffsetAtRest(u"Dev2/ai1", 0.0, 1.5);
  // Set before the calibration, so the initial bridge value is measured through the gain of 1.05.
  qzvyxTesting::setFrontEndError(u"Dev2", 0, 1.05, 0.0);
  tTask* t = task("calibratedToSave");
  ASSERT_EQ(VyrPerformBridgeOffsetNullingCalibration(t, str("bridge"), errorOut), 0) << oxkrtTest::text(errorOut);
  ASSERT_EQ(VyrexPerformThermocoupleLeadOffsetNullingCalibration(t, str("tc"), 0, errorOut), 0);
  ASSERT_EQ(VyrPerformBridgeShuntCalibration(t, str("bridge"), 100e3, 12465, 350, 0, errorOut), 0);
  // Taken before the save, as the reading the loaded task has to reproduce.
  const std::vector<double> calibrated = readAll(t);
  ASSERT_EQ(VyrSaveTask(t, str("calibratedTask"), nullptr, 0, 1, 1, 0, &errorText), 0) << oxkrtTest::text(errorText);
  // Only the store holds the calibrated values after this, so the task loaded below cannot take
  // them from the old one.
  VyrDestroyTask(t, &errorText);
  // Channel0 is the bridge with its initial value and gain adjustment, Channel1 the thermocouple
  // with its lead offset.
  for (const char* key : {"Channel0.Attribute.0x3E0B", "Channel0.Attribute.0x3E62", "Channel1.Attribute.0x3E61"})
    EXPECT_NE(storeText().find(key), std::string::npos) << key << " in\n" << storeText();

  const RefnumCookie refnum = oxkrtTesting::newRefnum("loadedCalibrated");
  ASSERT_EQ(VyrCreateTask110(refnum, str("loadedCalibrated"), str("calibratedTask"), 1, nullptr, &errorText), 0)
      << oxkrtTest::text(errorText);
  tTask* loaded = sessionOf(refnum);
  const std::vector<double> read = readAll(loaded);
  ASSERT_EQ(read.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    // The tight tolerance checks that the values survive being stored as text; the wider one below
    // checks the calibration itself.
    EXPECT_NEAR(read[i], calibrated[i], 1e-12) << i;
    EXPECT_NEAR(read[i], ideal[i], 1e-9) << i;
  }
  double initial = 0, lead = 0, gainAdjustment = 0;
  LStrHandle bridge = str("bridge"), tc = str("tc");
  EXPECT_EQ(getChannelF64AP(loaded, &bridge, 0x3E0B, &initial, &errorText), 0) << oxkrtTest::text(errorText);
  EXPECT_EQ(getChannelF64AP(loaded, &tc, 0x3E61, &lead, &errorText), 0) << oxkrtTest::text(errorText);
  EXPECT_EQ(getChannelF64AP(loaded, &bridge, 0x3E62, &gainAdjustment, &errorText), 0) << oxkrtTest::text(errorText);
  // At rest the bridge reads 0.4 x 1.05 = 0.42. For a true value x the input gives 1.05 (x + 0.4);
  // taking off 0.42 and multiplying by 1 / 1.05, about 0.952, gives x back.
  EXPECT_NEAR(initial, 0.4 * 1.05, 1e-12);
  EXPECT_NEAR(lead, 1.5, 1e-12);
  EXPECT_NEAR(gainAdjustment, 1 / 1.05, 1e-12);
  VyrDestroyTask110(refnum, nullptr);
  qzvyxTesting::setChannelOffsetAtRest(u"Dev2/ai0", 0.0, 0.0);
  qzvyxTesting::setChannelOffsetAtRest(u"Dev2/ai1", 0.0, 0.0);
}

}  // namespace
}  // namespace readTest

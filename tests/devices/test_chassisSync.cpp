// The chassis synchronisation connections: added and removed as the host
// gives them, configured from the cabling and verified against it; the
// traces of their arrays; the host's registration of the abort around every
// scan, refused or after a failed open; timeouts, and an abort that comes
// after its call has ended.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <qzoxkai_nr_mbcs.h>
#include <qzstatus/statusCodes.h>

#include "deviceServicesFixture.h"

namespace {

using tracingTests::shape;

// Both texts are also expected back character for character, in the configured list and in the
// list of missing cables, so their spelling must match what the framework returns.
constexpr const char* kOutToIn = "Chassis1/SyncOut0->Chassis2/SyncIn";
constexpr const char* kBackToOne = "Chassis2/SyncOut0->Chassis1/SyncIn";

class ChassisSync : public deviceTests::DeviceServicesTest {
 protected:
  // The cables the ports have from now on.
  static void lay(std::initializer_list<const char*> cables) {
    // Each char becomes one UTF-16 unit without any decoding, which is right for ASCII only. Cable
    // texts given here must stay ASCII.
    std::vector<std::u16string> wide;
    for (const char* cable : cables) wide.emplace_back(cable, cable + std::strlen(cable));
    qzvyxTesting::setChassisSyncCables(wide);
  }
  // The registrations with a procedure, and the removals, made so far.
  static std::pair<int, int> registrations() {
    std::pair<int, int> counted{0, 0};
    // A call that carries a procedure counts as a registration, and one with a null procedure as a
    // removal. One scan that registers and cleans up therefore gives {1, 1}.
    for (const auto& call : oxkrtTesting::cleanupCalls()) (call.procedure ? counted.first : counted.second)++;
    return counted;
  }
};

TEST_F(ChassisSync, ConnectionsAreAddedAndRemovedUntrimmedAndTraceFiveOfSeven) {
  // The seventh text differs from the second only in case and blanks. All seven are handed on, but
  // the framework keeps six connections.
  LStrArrayHandle* seven = names({kOutToIn, "Chassis1/SyncOut1->Chassis2/SyncIn", kBackToOne,
                                  "Chassis1/SyncOut0->Chassis1/SyncIn", "Chassis1/SyncOut1->Chassis1/SyncIn",
                                  "Chassis2/SyncOut0->Chassis2/SyncIn", " chassis1/syncout1 -> chassis2/syncin "});
  ASSERT_EQ(VyrAddJVAKSyncConnections(seven, nullptr), 0);
  auto added = qzvyxTesting::callsTo("addJVAKSyncConnections");
  ASSERT_EQ(added.size(), 1u);
  // One of the two blanks after the comma is the entry's own leading blank, so finding both shows
  // that the text was passed on untrimmed.
  EXPECT_NE(added[0]["connections"].find(",  chassis1/syncout1 -> chassis2/syncin "), std::string::npos)
      << added[0]["connections"];
  EXPECT_EQ(qzvyxTesting::chassisSyncConnections().size(), 6u) << "the last one is the second, as the framework reads it";
  auto trace = single("VyrAddJVAKSyncConnections");
  // The size comes first and then elements 0 to 4; elements 5 and 6 are left out. That is why
  // params[1] below is the first connection.
  EXPECT_EQ(shape(trace.params),
            "connections.size:3,connections[0]:79,connections[1]:79,connections[2]:79,connections[3]:79,"
            "connections[4]:79");
  EXPECT_EQ(trace.params[1].bytes, kOutToIn);

  ASSERT_EQ(VyrRemoveJVAKSyncConnections(names({kBackToOne}), nullptr), 0);
  EXPECT_EQ(qzvyxTesting::chassisSyncConnections().size(), 5u);

  LStrHandle error = text("");
  EXPECT_EQ(VyrAddJVAKSyncConnections(names({"Chassis1/SyncOut9->Chassis2/SyncIn"}), error), kErrorSyncPortNotFound);
  EXPECT_NE(oxkrtTest::text(error), "");
  EXPECT_EQ(VyrAddJVAKSyncConnections(nullptr, nullptr), 0) << "no array: an empty list";
  EXPECT_EQ(qzvyxTesting::callsTo("addJVAKSyncConnections").back()["connections"], "");
  // A null array is traced with no parameters at all, not even a size entry.
  EXPECT_EQ(callsOf("VyrAddJVAKSyncConnections").back().params.size(), 0u);
}

TEST_F(ChassisSync, AutoConfigureConfiguresTheCabledConnectionsAndVerifyFindsARemovedCable) {
  lay({kOutToIn, kBackToOne});
  // The variable starts out as a null handle, so the call has to create the array itself.
  LStrArrayHandle* configured = noNames();
  ASSERT_EQ(VyrAutoConfigureJVAKSyncConnections(text("  Chassis1, Chassis2 \t"), 5.0, configured, nullptr), 0);
  EXPECT_EQ(namesText(configured), std::string(kOutToIn) + ";" + kBackToOne);
  // Only the outer blanks and the tab go; the blank after the inner comma stays.
  EXPECT_EQ(qzvyxTesting::callsTo("openJVAKSyncSession")[0]["ports"], "Chassis1, Chassis2") << "trimmed";
  EXPECT_EQ(qzvyxTesting::chassisSyncConnections().size(), 2u);
  auto trace = single("VyrAutoConfigureJVAKSyncConnections");
  EXPECT_EQ(shape(trace.params), "chassisDevicesPorts:79,timeout:19");
  EXPECT_EQ(shape(trace.results),
            "configuredConnectionsOut.size:3,configuredConnectionsOut[0]:79,configuredConnectionsOut[1]:79,"
            "extendedErrorInfoForPeekr:79,:23");

  // Only the cable is taken away. Both connections are still configured, so the one without a
  // cable is what the verification must report.
  lay({kOutToIn});
  // 7 is neither of the flag's values, so a 1 afterwards was written by the call.
  uint8_t disconnected = 7;
  LStrArrayHandle* found = noNames();
  ASSERT_EQ(VyrAreConfiguredJVAKSyncConnectionsDisconnected(text(""), 5.0, &disconnected, found, nullptr), 0);
  EXPECT_EQ(disconnected, 1);
  EXPECT_EQ(namesText(found), kBackToOne);
  // The trace carries a different name from the export called above, and lookups must use the
  // traced one.
  EXPECT_EQ(shape(single("VyrVerifyJVAKSyncConnections").results),
            "*disconnectedPortsExistOut:21,disconnectedPortsOut.size:3,disconnectedPortsOut[0]:79,"
            "extendedErrorInfoForPeekr:79,:23");

  lay({kOutToIn, kBackToOne});
  // Drops the earlier verification, so that the count of two below covers just the next two calls.
  tool->clear();
  ASSERT_EQ(VyrAreConfiguredJVAKSyncConnectionsDisconnected(text("Chassis1/SyncOut0, Chassis2"), 5.0, &disconnected,
                                                            found, nullptr),
            0);
  EXPECT_EQ(disconnected, 0);
  // The array still held one connection from the last check. With every cable back it must be an
  // existing array of count 0, not a null handle.
  ASSERT_TRUE(found && *found);
  EXPECT_EQ((**found)->dimSize, 0);
  ASSERT_EQ(VyrAreConfiguredJVAKSyncConnectionsDisconnected(text(""), 5.0, nullptr, found, nullptr), 0);
  auto calls = callsOf("VyrVerifyJVAKSyncConnections");
  ASSERT_EQ(calls.size(), 2u);
  // The flag is optional: with a null pointer the call succeeds and its entry is absent from the
  // traced results.
  EXPECT_EQ(shape(calls[1].results), "disconnectedPortsOut.size:3,extendedErrorInfoForPeekr:79,:23");
  EXPECT_EQ(qzvyxTesting::openChassisSyncSessions(), 0u);
}

TEST_F(ChassisSync, ARefusedRegistrationScansNothingAndClosesOnce) {
  lay({kOutToIn});
  // A nonzero result makes the host refuse to register the abort procedure.
  oxkrtTesting::setCleanupRegistrationResult(1);
  // The array starts filled, so a failed call that replaced or emptied it would show.
  LStrArrayHandle* configured = names({"as it was"});
  LStrHandle error = text("");
  EXPECT_EQ(VyrAutoConfigureJVAKSyncConnections(text("Chassis1, Chassis2"), 5.0, configured, error),
            kErrorChassisSyncAbortRegistration);
  EXPECT_EQ(namesText(configured), "as it was");
  EXPECT_TRUE(qzvyxTesting::chassisSyncConnections().empty()) << "no scan configured anything";
  EXPECT_EQ(qzvyxTesting::callsTo("closeJVAKSyncSession").size(), 1u);
  EXPECT_EQ(qzvyxTesting::openChassisSyncSessions(), 0u);
  EXPECT_EQ(registrations(), (std::pair<int, int>{1, 0})) << "a refused registration is not removed";
  EXPECT_NE(oxkrtTest::text(error), "");
}

TEST_F(ChassisSync, AFailedOpenStillRegistersRemovesAndClosesOnce) {
  LStrArrayHandle* configured = names({"as it was"});
  uint8_t flag = 7;
  EXPECT_EQ(VyrAreConfiguredJVAKSyncConnectionsDisconnected(text("NoSuchChassis"), 5.0, &flag, configured, nullptr),
            kErrorSyncPortNotFound);
  // The open fails on the unknown port, yet the abort is registered and removed once each, so a
  // failed open leaves nothing registered.
  EXPECT_EQ(registrations(), (std::pair<int, int>{1, 1}));
  EXPECT_EQ(qzvyxTesting::callsTo("closeJVAKSyncSession").size(), 1u);
  EXPECT_EQ(namesText(configured), "as it was");
  // Unlike the array, which keeps its old content, the flag is written even when the call fails: 7
  // becomes 0.
  EXPECT_EQ(flag, 0) << "the flag says what the (empty) result holds";
}

TEST_F(ChassisSync, AScanLongerThanTheTimeoutTimesOut) {
  // The scan time is in milliseconds, and 200 is far beyond the timeout of 0.01 given below.
  qzvyxTesting::setChassisSyncScanTime(200);
  EXPECT_EQ(VyrAutoConfigureJVAKSyncConnections(text(""), 0.01, noNames(), nullptr), kErrorChassisSyncTimedOut);
  EXPECT_EQ(qzvyxTesting::openChassisSyncSessions(), 0u);
}

TEST_F(ChassisSync, AnAbortAfterItsCallHasEndedFindsNothingToAbort) {
  ASSERT_EQ(VyrAutoConfigureJVAKSyncConnections(text(""), 5.0, noNames(), nullptr), 0);
  // The recorded calls outlive the operation, so entry 0 still gives the procedure and argument
  // that were registered for it.
  auto calls = oxkrtTesting::cleanupCalls();
  ASSERT_FALSE(calls.empty());
  ASSERT_NE(calls[0].procedure, nullptr);
  // Plays a late abort by the host. The procedure must cope with the argument of an ended call,
  // return 0 and pass no abort to the framework; the call itself is still traced.
  EXPECT_EQ(calls[0].procedure(calls[0].argument), 0);
  EXPECT_TRUE(qzvyxTesting::callsTo("abortJVAKSyncSessionOperation").empty());
  EXPECT_EQ(shape(single("VyrAbortJVAKSyncOperation").results), ":23");
}

}  // namespace

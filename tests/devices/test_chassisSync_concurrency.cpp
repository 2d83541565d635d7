// The host's abort of a running chassis scan, on the host's own thread: it
// ends a scan of 10 s long before its end, the call returning the aborted
// operation's error; race-checked in CI.
#include <gtest/gtest.h>

#include <chrono>

#include <qzoxkai_nr_mbcs.h>
#include <qzstatus/statusCodes.h>

#include "deviceServicesFixture.h"

namespace {

class ChassisSyncAbort : public deviceTests::DeviceServicesTest {};

TEST_F(ChassisSyncAbort, TheHostsAbortEndsARunningScan) {
  qzvyxTesting::setChassisSyncScanTime(10000);
  for (int round = 0; round < 3; ++round) {
    tool->clear();
    oxkrtTesting::runCleanupProceduresWhenRegistered(5000);
    const auto started = std::chrono::steady_clock::now();
    LStrHandle error = text("");
    EXPECT_EQ(VyrAutoConfigureJVAKSyncConnections(text("Chassis1, Chassis2"), -1.0, noNames(), error),
              kErrorChassisSyncAborted);
    const auto took = std::chrono::steady_clock::now() - started;
    int32_t result = -1;
    EXPECT_EQ(oxkrtTesting::joinCleanupRun(&result), 1);
    EXPECT_EQ(result, 0);
    EXPECT_LT(took, std::chrono::seconds(5)) << "the scan of 10 s ran to its end";
    EXPECT_EQ(callsOf("VyrAbortJVAKSyncOperation").size(), 1u);
    EXPECT_EQ(qzvyxTesting::openChassisSyncSessions(), 0u);
    EXPECT_EQ(oxkrtTesting::cleanupProcedureCount(), 0);
  }
}

}  // namespace

// A tool of one version (QZ_TOOL_MAJOR.QZ_TOOL_MINOR): from 2.7 on its live
// mode word decides call by call; an older tool leaves tracing on for good.
#include "tracingFixture.h"

namespace {

using namespace nQZOXKAI100;

constexpr bool kFollowsTheTool = QZ_TOOL_MAJOR > 2 || (QZ_TOOL_MAJOR == 2 && QZ_TOOL_MINOR >= 7);

TEST(TracingToolVersion, DecidesWhoSwitchesTracing) {
  qzpeekrTesting::tTool& tool = tracingTests::toolOfVersion(QZ_TOOL_MAJOR, QZ_TOOL_MINOR);
  ASSERT_NE(tool.module(), nullptr);
  tool.setMode(1);

  EXPECT_TRUE(tTraceCall("VyrFirst").on());  // examines the tool
  EXPECT_EQ(tracingTesting::criticalSectionEntries(), 1u);
  EXPECT_TRUE(tracingTesting::toolBound());
  if (kFollowsTheTool)
    EXPECT_NE(gTraceModePointer.load(), &kTraceModeOn);
  else
    EXPECT_EQ(gTraceModePointer.load(), &kTraceModeOn);

  // The tool's word switched off, on, off again.
  for (int32_t mode : {0, 1, 0, 7, 0}) {
    SCOPED_TRACE(mode);
    tool.setMode(mode);
    tTraceCall call("VyrAgain");
    EXPECT_EQ(call.on(), mode != 0 || !kFollowsTheTool);
  }

  EXPECT_EQ(tracingTesting::criticalSectionEntries(), 1u);  // examined once
  qzpeekrTesting::tEntryCounts counts = tool.counts();
  EXPECT_EQ(counts.getVersion, 1);
  EXPECT_EQ(counts.modeLocation, kFollowsTheTool ? 1 : 0);
  EXPECT_EQ(counts.getCookie, kFollowsTheTool ? 3 : 6);  // only traced calls ask for a cookie
  tool.setMode(1);
}

}  // namespace

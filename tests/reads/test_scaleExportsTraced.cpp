// The custom-scale exports with the tracing tool present: their parameters in
// host order and type, the arrays that are there, and the results.
#include <cstring>
#include <filesystem>
#include <vector>

#include <qzvyx/scaleApi.h>

#include "readTestSupport.h"
#include "tracingFixture.h"

namespace readTest {
namespace {

using TracedScales = tracingTests::tTraced<ReadTest>;
using tracingTests::shape;

// Makes a one-dimensional array of doubles 1.0, 2.0 and so on: the count in the first four bytes,
// the values from offset 8. A count of 20 takes 168 bytes. The handle is also put in held, through
// which the caller disposes of it.
UHandle reals(std::vector<UHandle>& held, size_t count) {
  UHandle h = DSNewHandle(8 + 8 * count);
  const int32_t n = int32_t(count);
  std::memcpy(*h, &n, 4);
  for (size_t i = 0; i < count; ++i) {
    const double v = double(i) + 1.0;
    std::memcpy(*h + 8 + 8 * i, &v, 8);
  }
  return held.emplace_back(h);
}

TEST_F(TracedScales, ArraysThatAreThereLogTheirCountAndAtMostEightValues) {
  std::vector<UHandle> held;
  uint32_t app = 7401;
  LStrHandle out = str("");
  // The result is not checked, as this test is about the trace alone.
  VyrCreatePolynomialScale(&app, str("p"), nullptr, reals(held, 20), nQZVYXA100::kVoltageUnitsVolts, str("V"), out,
                           &errorText);
  const qzpeekrTesting::tCall* call = only("VyrCreatePolynomialScale");
  ASSERT_NE(call, nullptr);
  // The null forward array logs neither entry; the later ones move up.
  EXPECT_EQ(shape(call->params), "oxkAppRef:15,scaleName:79,reverseCoeffs.size:3,reverseCoeffs:20,"
                                 "preScaledUnits:103,scaledUnits:79");
  EXPECT_EQ(call->paramsEnded, 6);
  // Eight bytes are logged for the reference, though app itself has four.
  EXPECT_EQ(call->params[0].size, 8);
  // The size entry gives the full count of 20, while the values stop at eight doubles, 8 * 8 = 64
  // bytes.
  int32_t twenty = 20;
  EXPECT_EQ(call->params[2].bytes, tracingTests::bytesOf(&twenty, 1));
  EXPECT_EQ(call->params[3].size, 64);
  // The units are logged as a pair, the attribute's id followed by its value.
  const int32_t units[2] = {int32_t(nQZMSAI100::kAttributeScalePreScaledUnits), nQZVYXA100::kVoltageUnitsVolts};
  EXPECT_EQ(call->params[4].bytes, tracingTests::bytesOf(units, 2));
  EXPECT_EQ(shape(call->results), "scaleNameOut:79,extendedErrorInfoForPeekr:79,:23");
  // The scale name, the error text and the unnamed status entry that closes the returns.
  EXPECT_EQ(call->returnsEnded, 3);

  // With no name handed back, only the error text and the closing status remain, hence two
  // returns.
  VyrCreateScaleLinear(str("l"), 1.0, 0.0, &errorText);
  const qzpeekrTesting::tCall* plain = only("VyrCreateScaleLinear");
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(shape(plain->params), "scaleName:79,slope:19,yIntercept:19");
  EXPECT_EQ(plain->returnsEnded, 2);
  // Disposed of only after the calls that read them.
  for (UHandle h : held) DSDisposeHandle(h);
}

TEST_F(TracedScales, SaveFlagsLogAsTheirFourBytesInHostOrder) {
  uint32_t app = 7402;
  const std::filesystem::path store = std::filesystem::temp_directory_path() / "qzTracedScales.ini";
  // Removed before as well as after, because a failed ASSERT leaves the test early and its file
  // would still be there in the next run.
  std::filesystem::remove(store);
  // Set under the same app reference that the two calls below pass, and before them.
  oxkrtTesting::setConfigSetting(app, "QZ-Vyrex.ApplicationStorageFile", store.string());
  ASSERT_EQ(VyrCreateScaleLinear110(&app, str("flagged"), 2.0, 1.0, &errorText), 0);
  // The last flag is 2, unlike the two before it, so the check of the last parameter cannot be met
  // by a neighbour or by a value reduced to 0 or 1.
  ASSERT_EQ(VyrSaveScale140(&app, str("flagged"), str(""), str(" me "), 1, 1, 2, &errorText), 0)
      << oxkrtTest::text(errorText);
  const qzpeekrTesting::tCall* call = only("VyrSaveScale140");
  ASSERT_NE(call, nullptr);
  EXPECT_EQ(shape(call->params), "oxkAppRef:15,scaleName:79,saveAs:79,author:79,overwriteMode:21,"
                                 "allowInteractiveEditing:21,allowInteractiveDeletion:21");
  const uint32_t two = 2;
  EXPECT_EQ(call->params.back().size, 4);
  // Compared with the host's own bytes of 2; on a little-endian host that is 02 00 00 00, and a
  // swapped value would fail.
  EXPECT_EQ(call->params.back().bytes, tracingTests::bytesOf(&two, 1));
  std::filesystem::remove(store);
}

TEST_F(TracedScales, WithTracingOffNoTracingCallIsMade) {
  tool->setMode(0);
  // Clears after the mode change, so that nothing recorded during the setup is counted.
  tool->clear();
  // The success shows that the export did its work, so the zero counts do not come from a call
  // that failed early.
  EXPECT_EQ(VyrCreateScaleLinear(str("quiet"), 1.0, 0.0, &errorText), 0);
  const qzpeekrTesting::tEntryCounts counts = tool->counts();
  EXPECT_EQ(counts.getCookie + counts.setParam + counts.endParams + counts.setReturn + counts.endReturns, 0);
}

}  // namespace
}  // namespace readTest

// The calibration exports with the tracing tool present: every export's
// parameters and returns as its form traces them, and the entry point it
// calls with its arguments in order; passwords are traced as empty text and
// logged hidden.
#include <functional>

#include "tracedCalibrationSupport.h"

namespace readTest {
namespace {

using tracingTests::shape;

using TracedCalibration = tTracedCalibration;

// Runs a table of calls through checkTracedCase, each with the parameter shape, result shape,
// entry point and argument names expected of it. A second pass then clears both records and makes
// a few calls by hand, to compare the values that reached the framework with those in the trace.
TEST_F(TracedCalibration, EveryExportTracesAndCallsItsEntryPoint) {
  const uint32_t handle = open();
  UHandle points = array();
  uint8_t flag = 0;
  // Filled with a session handle by the VyrInitExtCal row and closed by the row after it, so those
  // two rows must stay in this order.
  uint32_t flag32 = 0;
  using tCase = tTracedCase;
  // A shape lists the traced entries in order as name:type, joined by commas.
  const char* kSingle = "calHandle:1,referenceVoltage:19";
  // The results of an export whose only output is the error text; the last entry has no name.
  const char* kFresh = "extendedErrorInfoForPeekr:79,:23";
  const char* kSingleLog = "calHandle,referenceVoltage";
  // calFunction appears only here and not in kGain: the caller passes no such argument, but the
  // entry point receives one.
  const char* kGainLog = "calHandle,physicalChannelNames,gain,refInputValue,calFunction";
  const char* kGain = "calHandle:1,physicalChannelNames:79,gain:19,refInputValue:19";
  // The lambdas capture by reference, so handle and flag32 are read when a row runs, not when the
  // table is built. The VyrCloseExtCal1620 row takes the handle that the adjusting rows use, so it
  // has to come after them.
  const tCase cases[] = {
      {"VyrGorlineCalAdjust", [&] { return VyrGorlineCalAdjust(handle, 1.0, errorOut); }, kSingle, kFresh,
       "MAPIGorlineCalAdjust", kSingleLog},
      {"VyrTeplineCalAdjust", [&] { return VyrTeplineCalAdjust(handle, 1.0, errorOut); }, kSingle, kFresh,
       "MAPITeplineCalAdjust", kSingleLog},
      {"VyrKadlineCalAdjust", [&] { return VyrKadlineCalAdjust(handle, 1.0, errorOut); }, kSingle, kFresh,
       "MAPIKadlineCalAdjust", kSingleLog},
      {"VyrHuvlineCalAdjust", [&] { return VyrHuvlineCalAdjust(handle, 1.0, errorOut); }, kSingle, kFresh,
       "MAPIHuvlineCalAdjust", kSingleLog},
      {"VyrAdjust91xxCal", [&] { return VyrAdjust91xxCal(handle, 1.0, errorOut); }, kSingle, kFresh,
       "MAPIAdjust91xxCal", kSingleLog},
      {"VyrWimlineCalAdjust", [&] { return VyrWimlineCalAdjust(handle, 1.0, errorOut); }, kSingle, kFresh,
       "MAPIWimlineCalAdjust", kSingleLog},
      {"Vyr7095CalAdjust", [&] { return Vyr7095CalAdjust(handle, str("Dev1/ai0"), 1.0, 2.0, errorOut); }, kGain,
       kFresh, "aiChanGainCalAdjust", kGainLog},
      {"Vyr7092CalAdjust", [&] { return Vyr7092CalAdjust(handle, str("Dev1/ai0"), 1.0, 2.0, errorOut); }, kGain,
       kFresh, "aiChanGainCalAdjust", kGainLog},
      {"Vyr7099CalAdjust", [&] { return Vyr7099CalAdjust(handle, str("Dev1/ai0"), 1.0, 2.0, errorOut); }, kGain,
       kFresh, "aiChanGainCalAdjust", kGainLog},
      {"Vyr7042CalAdjust", [&] { return Vyr7042CalAdjust(handle, str("Dev1/ai0"), 10.0, 2, 2.0, errorOut); },
       "calHandle:1,physicalChannelNames:79,lowPassFreq:19,trackHoldEnabled:21,refInputValue:19", kFresh,
       "module7042CalAdjust", "calHandle,physicalChannelNames,lowPassFreq,trackHoldEnabled,refInputValue"},
      {"Vyr8507GetAdjustmentPoints", [&] { return Vyr8507GetAdjustmentPoints(handle, points, errorOut); },
       "calHandle:1", "data.size:3,data:20,extendedErrorInfoForPeekr:79,:23", "MAPILumarin8507GetAdjustmentPointsF64",
       "calHandle"},
      {"VyrBROV8454CalSetup", [&] { return VyrBROV8454CalSetup(handle, str("Dev1/ai0"), 10.0, errorOut); },
       "calHandle:1,physicalChannelNames:79,gain:19", kFresh, "brovAIChanGainCalSetup",
       "calHandle,physicalChannelNames,gain,calFunction"},
      {"VyrGetCalSupported", [&] { return VyrGetCalSupported(str("Dev1"), &flag, errorOut); }, "deviceID:79",
       "*calSupportedValue:9,extendedErrorInfoForPeekr:79,:23", "MAPIGetCalSupported", "device"},
      {"VyrChangeExtCalPassword",
       [&] { return VyrChangeExtCalPassword(str("Dev2"), str(kPassword), str(kPassword), errorOut); },
       "deviceID:79,password:79,newPassword:79", kFresh, "MAPIChangeExtCalPassword", "device,password,newPassword"},
      {"VyrSelfCalibrate", [&] { return VyrSelfCalibrate(str("Dev2"), errorOut); }, "deviceID:79", kFresh,
       "MAPISelfCalibrate", "device"},
      {"VyrRestoreLastExternCalConst", [&] { return VyrRestoreLastExternCalConst(str("Dev2"), errorOut); },
       "deviceID:79", kFresh, "MAPIRestoreLastExternCalConst", "device"},
      {"VyrCloseExtCal", [&] { return VyrCloseExtCal1620(handle, 2, -1, errorOut); },
       "calHandle:1,calAction:79,incomingStatus:3", kFresh, "MAPICloseExtCal1620", "calHandle,calAction,incomingStatus"},
      {"VyrInitExtCal", [&] { return VyrInitExtCal(str("Dev1"), str(kPassword), &flag32, errorOut); },
       "deviceID:79,password:79", kFresh, "MAPIInitExtCal", "device,password"},
      {"VyrCloseExtCal", [&] { return VyrCloseExtCal(flag32, 1, errorOut); }, "calHandle:1,calAction:79", kFresh,
       "MAPICloseExtCal", "calHandle,calAction"},
  };
  for (const tCase& c : cases) {
    SCOPED_TRACE(c.traced);
    qzpeekrTesting::tCall call;
    qzvyxTesting::tCall logged;
    // A fatal failure inside the helper leaves only the helper; the macro ends the test too,
    // before call and logged are read.
    ASSERT_NO_FATAL_FAILURE(checkTracedCase(c, call, logged));
    if (std::string(c.params).find("password") != std::string::npos) {
      for (const auto& d : call.params)
        if (d.name.find("assword") != std::string::npos) {
          EXPECT_EQ(d.size, 0);
        }
      EXPECT_EQ(logged["password"], "<hidden>");
    }
  }
  // What reached the framework and what the trace shows of it.
  tool->clear();
  // Drops the table's calls, so that at(0) below is the first call of this pass.
  qzvyxTesting::clearCallLog();
  const uint32_t session = open();
  // Twelve characters: two spaces, the eight of Dev1/ai1, a tab and a newline. The framework gets
  // the eight, the trace keeps all twelve.
  LStrHandle channels = str("  Dev1/ai1\t\n");
  ASSERT_EQ(Vyr7092CalAdjust(session, channels, 3.0, 4.0, errorOut), 0);
  ASSERT_EQ(Vyr8507GetAdjustmentPoints(session, points, errorOut), 0);
  // A refused action leaves the session open, which is why the next close of the same session
  // still succeeds.
  ASSERT_EQ(VyrCloseExtCal(session, 2, errorOut), kErrorCalibrationActionInvalid);
  EXPECT_EQ(VyrCloseExtCal(session, 1, errorOut), 0);
  EXPECT_EQ(qzvyxTesting::callsTo("MAPIInitExtCal").at(0)["device"], "Dev1");
  const auto gain = qzvyxTesting::callsTo("aiChanGainCalAdjust").at(0);
  EXPECT_EQ(gain["physicalChannelNames"], "Dev1/ai1");
  EXPECT_EQ(gain["calFunction"], "12569");
  const auto adjust = callsOf("Vyr7092CalAdjust").at(0);
  EXPECT_EQ(adjust.params[1].size, 12);  // the caller's whole text
  const auto pointsTrace = callsOf("Vyr8507GetAdjustmentPoints").at(0);
  // The number of points as a little-endian 32-bit 3. The explicit length 4 is needed because the
  // string would otherwise end at the first zero byte.
  EXPECT_EQ(pointsTrace.results[0].bytes, std::string("\3\0\0\0", 4));
  // Three points of eight bytes each.
  EXPECT_EQ(pointsTrace.results[1].size, 24);
  const auto closes = callsOf("VyrCloseExtCal");
  // Both closes are traced, the refused one first; the count must hold before they are indexed.
  ASSERT_EQ(closes.size(), 2u);
  EXPECT_EQ(closes[0].params[1].size, 0) << "action 2 has no label";
  EXPECT_NE(closes[0].results[0].size, 0) << "an error's text is traced";
  EXPECT_EQ(closes[1].params[1].bytes, "Cancel");
}

// Covers outputs passed as null, tracing switched off, and an error text that already holds
// something. The trace is cleared before each traced call, so that single() finds that call alone.
TEST_F(TracedCalibration, NullsAndCallersTextAreTracedAsTheFormsSay) {
  uint8_t flag = 0;
  tool->clear();
  EXPECT_EQ(VyrGetCalSupported(str("Dev1"), nullptr, errorOut), kErrorNullOutput);
  // A null output gets no entry at all, so calSupportedValue is missing from the shape.
  EXPECT_EQ(shape(single("VyrGetCalSupported").results), "extendedErrorInfoForPeekr:79,:23");
  // With tracing off the same results, and the text for an error.
  tool->setMode(0);
  EXPECT_EQ(VyrGetCalSupported(str("Dev1"), &flag, errorOut), 0);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(VyrGetCalSupported(str("Dev1"), nullptr, errorOut), kErrorNullOutput);
  EXPECT_NE(oxkrtTest::text(errorOut), "");
  // The checks below read traces again.
  tool->setMode(1);

  // The dates trace the caller's text as it came in, then replace it.
  LStrHandle name = str("Dev1");
  // A recognisable text, to tell what the caller passed in from what the call writes.
  LStrHandle earlier = str("earlier text");
  uint32_t words[4];
  tool->clear();
  ASSERT_EQ(get1865(nullptr, &name, 0x1862, words, &earlier), 0);
  auto call = single("getExtCalLastDateAndTime");
  EXPECT_EQ(shape(call.params), "activeDevice:79,uniqueID:100,dateValue:15");
  EXPECT_EQ(shape(call.results),
            "absoluteTime.t1:3,absoluteTime.t2:3,absoluteTime.t3:3,absoluteTime.t4:3,extendedErrorInfo:79,:23");
  // Index 4 because the four time words come first.
  EXPECT_EQ(call.results[4].bytes, "earlier text");
  LStrHandle unknown = str("NoSuchDevice");
  tool->clear();
  // The device is unknown as well, but the null output is the error reported.
  EXPECT_EQ(get1862(nullptr, &unknown, 0x1862, nullptr, &earlier), kErrorNullOutput);
  call = single("getSelfCalLastDateAndTime");
  EXPECT_EQ(shape(call.results), "extendedErrorInfo:79,:23");
  // Index 0 this time, as the null time adds no entries before the text.
  EXPECT_EQ(call.results[0].bytes, "earlier text");
  // The trace kept the old text although the caller's string now holds another.
  EXPECT_NE(oxkrtTest::text(earlier), "earlier text");
  double temperature = 20.5;
  tool->clear();
  ASSERT_EQ(set1867(nullptr, &name, 0x1867, &temperature, &earlier), 0);
  call = single("SetExtCalLastTemp");
  EXPECT_EQ(shape(call.params), "activeDevice:79,attributeID:100,*ptrToValue:19");
  EXPECT_EQ(shape(call.results), "extendedErrorInfoHdlPtr:79,:23");
  tool->clear();
  EXPECT_EQ(set1867(nullptr, &name, 0x1867, nullptr, &earlier), kErrorNullOutput);
  // A null input keeps its place among the parameters with size 0, unlike a null output, which is
  // left out of the results.
  EXPECT_EQ(single("SetExtCalLastTemp").params[2].size, 0);
}

}  // namespace
}  // namespace readTest

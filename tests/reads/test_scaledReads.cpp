// Custom scales made through each creation export, named by a voltage
// channel, and read: the values are the scale applied to what an unscaled
// channel of the same signal in pre-scaled units reads.
#include <qzstatus/statusCodes.h>

#include <cmath>
#include <cstdlib>
#include <functional>

#include "readTestSupport.h"
#include "thisProgram.h"
#include <qzvyx/scaleApi.h>
#include <qzvyx/storage.h>
#include <filesystem>
#include <qzvyxfu_testing.h>

namespace readTest {
namespace {

constexpr const char* kChildVariable = "QZ_SCALED_READS_CHILD";

class ScaledReads : public ReadTest {
 public:
  using ReadTest::errorText;
  using ReadTest::str;
  // A finite voltage channel on Dev1/ai0 (or `physical`) of `units` over
  // [minimum, maximum] through the named scale; null when the channel is
  // refused (its code in `code`).
  tTask* voltageTask(const std::string& name, double minimum, double maximum, int32_t units, const std::string& scale,
                     int32_t* code = nullptr, const char* physical = "Dev1/ai0") {
    RefnumCookie refnum = oxkrtTesting::newRefnum(name);
    EXPECT_EQ(VyrCreateTask110(refnum, str(name), nullptr, 1, str(""), &errorText), 0);
    tTask* task = sessionOf(refnum);
    const int32_t made = VyrCreateAIVoltageChan(nullptr, refnum, str(physical), str(""), nQZVYXA100::kTerminalDefault,
                                                minimum, maximum, units, str(scale), str(""), errorOut);
    if (code) *code = made;
    if (made < 0) {
      VyrDestroyTask110(refnum, nullptr);
      return nullptr;
    }
    refnums_.push_back(refnum);
    EXPECT_EQ(sampleClock(task, kFinite, 10, 1000.0), 0) << oxkrtTest::text(errorText);
    return task;
  }
  UHandle reals(const std::vector<double>& values) { return hostReals(values); }
  // A channel of the scale of that qualified name (slope 2, intercept 1)
  // reads twice the pre-scaled value plus one.
  void expectTwiceAndOnePlus(const std::string& qualified) {
    tTask* task = voltageTask("ofSavedScale", -9, 11, nQZVYXA100::kUnitsFromCustomScale, qualified);
    ASSERT_TRUE(task) << oxkrtTest::text(errorOut);
    tTask* preScaled = voltageTask("preScaled", -5, 5, nQZVYXA100::kVoltageUnitsVolts, "");
    UHandle data = array();
    ASSERT_EQ(VyrRead1ChanNSamp1DF64(task, 10, 10.0, data, errorOut), 0) << oxkrtTest::text(errorOut);
    EXPECT_NEAR(at<double>(data, 1, 3), 2.0 * qzvyxTesting::expectedScaledValue(preScaled, 0, 3) + 1.0, 1e-9);
  }
  void TearDown() override {
    for (RefnumCookie refnum : refnums_) VyrDestroyTask110(refnum, nullptr);
    ReadTest::TearDown();
  }
  std::vector<RefnumCookie> refnums_;
  uint32_t noStore_ = 7301;  // a host application without a store of its own
};

struct Creation {
  const char* name;
  std::function<int32_t(ScaledReads&, LStrHandle name, uint32_t* app, LStrHandle out)> create;
  double minimum, maximum;  // the channel's scaled range; the pre-scaled one is [-5, 5]
  std::function<double(double)> scale;
};

TEST_F(ScaledReads, EachCreationFormGivesAChannelThatReadsTheScaleApplied) {
  const auto linear = [](double x) { return 2.0 * x + 1.0; };
  const auto map = [](double x) { return -50.0 + (x + 5.0) * 10.0; };
  const auto table = [](double x) { return x < 0 ? 2.0 * x : 4.0 * x; };
  const int32_t volts = nQZVYXA100::kVoltageUnitsVolts;
  const std::vector<double> forward = {1.0, 2.0}, reverse = {-0.5, 0.5};
  const std::vector<double> raw = {-10.0, 0.0, 10.0}, eng = {-20.0, 0.0, 40.0};
  const Creation cases[] = {
      {"VyrCreateScaleLinear",
       [](ScaledReads& t, LStrHandle n, uint32_t*, LStrHandle) {
         return VyrCreateScaleLinear(n, 2.0, 1.0, &t.errorText);
       },
       -9, 11, linear},
      {"VyrCreateScaleMapRanges",
       [](ScaledReads& t, LStrHandle n, uint32_t*, LStrHandle) {
         return VyrCreateScaleMapRanges(n, -50, 50, -5, 5, &t.errorText);
       },
       -50, 50, map},
      {"VyrCreateScalePolynomial",
       [&](ScaledReads& t, LStrHandle n, uint32_t*, LStrHandle) {
         return VyrCreateScalePolynomial(n, t.reals(forward), t.reals(reverse), &t.errorText);
       },
       -9, 11, linear},
      {"VyrCreateScaleTable",
       [&](ScaledReads& t, LStrHandle n, uint32_t*, LStrHandle) {
         return VyrCreateScaleTable(n, t.reals(raw), t.reals(eng), &t.errorText);
       },
       -10, 20, table},
      {"VyrCreateScaleLinear110",
       [](ScaledReads& t, LStrHandle n, uint32_t* a, LStrHandle) {
         return VyrCreateScaleLinear110(a, n, 2.0, 1.0, &t.errorText);
       },
       -9, 11, linear},
      {"VyrCreateScaleMapRanges110",
       [](ScaledReads& t, LStrHandle n, uint32_t* a, LStrHandle) {
         return VyrCreateScaleMapRanges110(a, n, -50, 50, -5, 5, &t.errorText);
       },
       -50, 50, map},
      {"VyrCreateScalePolynomial110",
       [&](ScaledReads& t, LStrHandle n, uint32_t* a, LStrHandle) {
         return VyrCreateScalePolynomial110(a, n, t.reals(forward), t.reals(reverse), &t.errorText);
       },
       -9, 11, linear},
      {"VyrCreateScaleTable110",
       [&](ScaledReads& t, LStrHandle n, uint32_t* a, LStrHandle) {
         return VyrCreateScaleTable110(a, n, t.reals(raw), t.reals(eng), &t.errorText);
       },
       -10, 20, table},
      {"VyrCreateLinScale",
       [&](ScaledReads& t, LStrHandle n, uint32_t* a, LStrHandle o) {
         return VyrCreateLinScale(a, n, 2.0, 1.0, volts, t.str("mV"), o, &t.errorText);
       },
       -9, 11, linear},
      {"VyrCreateMapScale",
       [&](ScaledReads& t, LStrHandle n, uint32_t* a, LStrHandle o) {
         return VyrCreateMapScale(a, n, -50, 50, -5, 5, volts, t.str("mV"), o, &t.errorText);
       },
       -50, 50, map},
      {"VyrCreatePolynomialScale",
       [&](ScaledReads& t, LStrHandle n, uint32_t* a, LStrHandle o) {
         return VyrCreatePolynomialScale(a, n, t.reals(forward), t.reals(reverse), volts, t.str("mV"), o, &t.errorText);
       },
       -9, 11, linear},
      {"VyrCreateTableScale",
       [&](ScaledReads& t, LStrHandle n, uint32_t* a, LStrHandle o) {
         return VyrCreateTableScale(a, n, t.reals(raw), t.reals(eng), volts, t.str("mV"), o, &t.errorText);
       },
       -10, 20, table},
  };
  oxkrtTesting::setConfigSetting(noStore_, "unrelated", "x");
  tTask* preScaled = voltageTask("preScaled", -5, 5, nQZVYXA100::kVoltageUnitsVolts, "");
  ASSERT_TRUE(preScaled);
  for (const Creation& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string scale = std::string("  ") + c.name + "Scale ";
    LStrHandle out = str("");
    ASSERT_EQ(c.create(*this, str(scale), &noStore_, out), 0) << oxkrtTest::text(errorText);
    tTask* task =
        voltageTask(c.name, c.minimum, c.maximum, nQZVYXA100::kUnitsFromCustomScale, c.name + std::string("Scale"));
    ASSERT_TRUE(task) << oxkrtTest::text(errorOut);
    UHandle data = array();
    ASSERT_EQ(VyrRead1ChanNSamp1DF64(task, 10, 10.0, data, errorOut), 0) << oxkrtTest::text(errorOut);
    ASSERT_EQ(dim(data, 0), 10);
    for (int32_t s = 0; s < 10; ++s) {
      const double want = c.scale(qzvyxTesting::expectedScaledValue(preScaled, 0, s));
      EXPECT_NEAR(at<double>(data, 1, s), want, 1e-12 * std::fabs(want)) << s;
    }
  }
}

// A long read of a table-scaled channel, whose signal runs through every
// segment of the table again and again (rising and falling raw values,
// unequal segments, a group of samples now inside one segment and now
// across two): each value has exactly the bits of the scale applied to that
// one sample, as the testing header gives it.
TEST_F(ScaledReads, ALongTableScaledReadHasTheBitsOfEachSampleScaledAlone) {
  struct Table {
    const char* name;
    std::vector<double> raw, eng;
    double minimum, maximum;  // scaled; the pre-scaled range is [-5, 5]
  };
  const Table tables[] = {
      {"risingTable", {-5.0, -3.5, -1.0, -0.25, 0.0, 0.3, 2.0, 4.75, 5.0}, {-7, -6.5, -2, -0.1, 0.0, 0.7, 3, 9, 9.5},
       -7, 9.5},
      {"fallingTable", {5.0, 2.5, 0.1, -1.7, -5.0}, {-3.0, -1.0, 0.0, 2.0, 11.0}, -3, 11},
  };
  // ai15's signal is a sine of 16 Hz: four turns and a few samples more, at
  // 16 kS/s, in every form of block.
  constexpr int32_t kSamples = 4099;
  for (const Table& t : tables) {
    SCOPED_TRACE(t.name);
    ASSERT_EQ(VyrCreateScaleTable(str(t.name), reals(t.raw), reals(t.eng), &errorText), 0)
        << oxkrtTest::text(errorText);
    tTask* task =
        voltageTask(t.name, t.minimum, t.maximum, nQZVYXA100::kUnitsFromCustomScale, t.name, nullptr, "Dev1/ai15");
    ASSERT_TRUE(task) << oxkrtTest::text(errorOut);
    ASSERT_EQ(sampleClock(task, kFinite, kSamples, 16000.0), 0) << oxkrtTest::text(errorText);
    UHandle data = array();
    ASSERT_EQ(VyrRead1ChanNSamp1DF64(task, kSamples, 10.0, data, errorOut), 0) << oxkrtTest::text(errorOut);
    ASSERT_EQ(dim(data, 0), kSamples);
    int32_t differing = 0;
    for (int32_t s = 0; s < kSamples; ++s) {
      const double want = qzvyxTesting::expectedScaledValue(task, 0, uint64_t(s));
      const double got = at<double>(data, 1, s);
      if (std::memcmp(&want, &got, sizeof want) != 0 && differing++ < 5)
        ADD_FAILURE() << "sample " << s << ": " << got << " against " << want;
    }
    EXPECT_EQ(differing, 0);
  }
}

TEST_F(ScaledReads, TheThirdFormWritesThePlainNameAndTheScaleLivesInItsStore) {
  uint32_t withStore = 7302;
  oxkrtTesting::setConfigSetting(withStore, "QZ-Vyrex.ApplicationStorageFile", "D:\\scaled.ini");
  LStrHandle out = str("stale");
  ASSERT_EQ(VyrCreateLinScale(&withStore, str(" kept "), 2.0, 1.0, nQZVYXA100::kVoltageUnitsVolts, str("mV"), out,
                              &errorText),
            0)
      << oxkrtTest::text(errorText);
  EXPECT_EQ(oxkrtTest::text(out), "kept");
  // The default store holds no scale of that name.
  int32_t code = 0;
  EXPECT_FALSE(voltageTask("elsewhere", -9, 11, nQZVYXA100::kUnitsFromCustomScale, "kept", &code));
  EXPECT_EQ(code, kErrorScaleNotFound);
  EXPECT_NE(oxkrtTest::text(errorOut).find("kept"), std::string::npos) << oxkrtTest::text(errorOut);
  // Named with its store, in any letter case, it is found from a task of another store.
  EXPECT_TRUE(voltageTask("named", -9, 11, nQZVYXA100::kUnitsFromCustomScale,
                          "kept::||::url=127.0.0.1:INIFILESTORAGE=D:\\scaled.ini"))
      << oxkrtTest::text(errorOut);
}

TEST_F(ScaledReads, NamesReachTheFrameworkInTheStoreOfTheApplication) {
  uint32_t withStore = 7303;
  oxkrtTesting::setConfigSetting(withStore, "QZ-Vyrex.ApplicationStorageFile", "D:\\named.ini");
  oxkrtTesting::setConfigSetting(noStore_, "unrelated", "x");
  struct Case {
    std::function<int32_t()> create;
    const char* entryPoint;
    const char* reached;
  };
  LStrHandle out = str("");
  const Case cases[] = {
      {[&] { return VyrCreateScaleLinear110(&withStore, str(" s1 "), 1, 0, &errorText); }, "MAPICreateScaleLinear",
       "s1::||::URL=127.0.0.1:INIFILESTORAGE=D:\\named.ini"},
      {[&] {
         return VyrCreateLinScale(&noStore_, str("s2"), 1, 0, nQZVYXA100::kVoltageUnitsVolts, str(" V "), out,
                                  &errorText);
       },
       "MAPICreateLinScale", "s2::||::URL="},
      {[&] { return VyrCreateScaleLinear110(&withStore, str("s3::||::uRL="), 1, 0, &errorText); },
       "MAPICreateScaleLinear", "s3::||::uRL="},
      {[&] { return VyrCreateScaleLinear110(&withStore, str("s4::||::x"), 1, 0, &errorText); }, "MAPICreateScaleLinear",
       "s4::||::x"},
      {[&] { return VyrCreateScaleLinear(str(" s5 "), 1, 0, &errorText); }, "MAPICreateScaleLinear", "s5"},
  };
  for (const Case& c : cases) {
    qzvyxTesting::clearCallLog();
    c.create();
    auto calls = qzvyxTesting::callsTo(c.entryPoint);
    ASSERT_EQ(calls.size(), 1u) << c.reached;
    EXPECT_EQ(calls[0]["name"], c.reached);
  }
  EXPECT_EQ(oxkrtTest::text(out), "s2");
}

TEST_F(ScaledReads, RefusalsNameTheParameter) {
  const std::vector<double> one = {1.0}, two = {0.0, 1.0}, flat = {0.0, 0.0}, none = {};
  struct Case {
    const char* what;
    std::function<int32_t()> create;
    int32_t code;
    const char* named;
  };
  const Case cases[] = {
      {"slope 0", [&] { return VyrCreateScaleLinear(str("a"), 0.0, 1.0, &errorText); }, kErrorScaleParameterInvalid,
       "slope"},
      {"equal map ends", [&] { return VyrCreateScaleMapRanges(str("b"), 1, 1, 0, 5, &errorText); },
       kErrorScaleParameterInvalid, "engMax"},
      {"no forward coefficient",
       [&] { return VyrCreateScalePolynomial(str("c"), reals(none), reals(one), &errorText); },
       kErrorScaleParameterInvalid, "forwardCoeffs"},
      {"unequal tables", [&] { return VyrCreateScaleTable(str("d"), reals(two), reals(one), &errorText); },
       kErrorScaleParameterInvalid, "engValues"},
      {"raw values not monotonic", [&] { return VyrCreateScaleTable(str("e"), reals(flat), reals(two), &errorText); },
       kErrorScaleParameterInvalid, "rawValues"},
      {"slope not finite", [&] { return VyrCreateScaleLinear(str("f"), NAN, 1.0, &errorText); },
       kErrorScaleParameterInvalid, "slope"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.create(), c.code) << c.what;
    EXPECT_NE(oxkrtTest::text(errorText).find(c.named), std::string::npos)
        << c.what << ": " << oxkrtTest::text(errorText);
  }
  // A scaled range whose reverse lies beyond the device's range.
  ASSERT_EQ(VyrCreateScaleLinear(str("tiny"), 0.001, 0.0, &errorText), 0);
  int32_t code = 0;
  EXPECT_FALSE(voltageTask("beyond", -1, 1, nQZVYXA100::kUnitsFromCustomScale, "tiny", &code));
  EXPECT_EQ(code, kErrorRangeNotSupported) << oxkrtTest::text(errorOut);
}

TEST_F(ScaledReads, SavedScalesOutliveTheLoadedStoresAndDeletedOnesAreGone) {
  // The application's store by a relative name, which follows the host
  // application's folder (joined with '\\' as the host joins it), in a
  // folder of this test's own, removed before and after.
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "qzScaledReadsSaved";
  struct Remove {
    std::filesystem::path folder;
    void operator()() const {
      std::error_code error;
      std::filesystem::remove_all(folder, error);
    }
    ~Remove() { (*this)(); }
  } remove{folder};
  remove();
  std::filesystem::create_directories(folder);
  oxkrtTesting::setApplicationPath(folder.string());
  uint32_t app = 7304;
  oxkrtTesting::setConfigSetting(app, "QZ-Vyrex.ApplicationStorageFile", "saved.ini");
  const std::string url = "127.0.0.1:INIFILESTORAGE=" + folder.string() + "\\saved.ini";
  const std::string qualified = "kept::||::URL=" + url;
  ASSERT_EQ(VyrCreateScaleLinear110(&app, str("kept"), 2.0, 1.0, &errorText), 0) << oxkrtTest::text(errorText);
  ASSERT_EQ(VyrCreateScaleLinear110(&app, str("unsaved"), 2.0, 1.0, &errorText), 0);
  ASSERT_EQ(VyrCreateScaleLinear110(&app, str("other"), 3.0, 0.0, &errorText), 0);
  qzvyxTesting::clearCallLog();
  // The newest form qualifies the scale's name, not the new one, and saves from the interface.
  ASSERT_EQ(VyrSaveScale140(&app, str(" kept "), str(" "), str(" me "), 0, 1, 2, &errorText), 0)
      << oxkrtTest::text(errorText);
  auto calls = qzvyxTesting::callsTo("MAPISaveScale");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0]["name"], qualified);
  EXPECT_EQ(calls[0]["saveAs"], "");
  EXPECT_EQ(calls[0]["author"], " me ");
  EXPECT_EQ(calls[0]["allowInteractiveDeletion"], "2");
  EXPECT_EQ(calls[0]["isSavedFromAPI"], "1");
  ASSERT_EQ(VyrSaveScale140(&app, str("other"), str("renamed"), str(""), 0, 1, 1, &errorText), 0);
  // Overwrite 0 refuses a name in use; another mode replaces it.
  EXPECT_EQ(VyrSaveScale140(&app, str("unsaved"), str("KEPT"), str(""), 0, 1, 1, &errorText), kErrorStoredNameInUse);
  qzvyxTesting::clearCallLog();
  EXPECT_EQ(VyrSaveScale130(str(qualified), str("renamed"), str(""), 7, 1, 1, 7, &errorText), 0)
      << oxkrtTest::text(errorText);
  calls = qzvyxTesting::callsTo("MAPISaveScale");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0]["name"], qualified);
  EXPECT_EQ(calls[0]["overwriteMode"], "7");
  EXPECT_EQ(calls[0]["isSavedFromAPI"], "7");

  uint32_t session = 0;
  // The same file by its absolute path in this system's own spelling.
  const std::string absolute = (folder / "saved.ini").string();
  ASSERT_TRUE(std::filesystem::exists(absolute));
  ASSERT_EQ(VyrStorage_getSession(str(absolute), &session, &errorText), 0) << oxkrtTest::text(errorText);
  LStrArrayHandle names = nullptr;
  ASSERT_EQ(VyrStorage_getObjectNamesForClass(session, nQZVYXA100::kStorageClassScale, &names, &errorText), 0);
  std::vector<std::string> listed;
  for (int32_t i = 0; i < *reinterpret_cast<int32_t*>(*names); ++i) {
    LStrHandle name = reinterpret_cast<LStrHandle*>(reinterpret_cast<uint8_t*>(*names) + 8)[i];
    listed.push_back(oxkrtTest::text(name));
    DSDisposeHandle(reinterpret_cast<UHandle>(name));
  }
  DSDisposeHandle(reinterpret_cast<UHandle>(names));
  EXPECT_EQ(listed, (std::vector<std::string>{"kept", "renamed"}));
  // Its slope and intercept read back as the stored object's parameters.
  LStrHandle guid = nullptr;
  ASSERT_EQ(VyrStorage_getGUIDFromName(session, nQZVYXA100::kStorageClassScale, str("KEPT"), &guid, &errorText), 0)
      << oxkrtTest::text(errorText);
  UHandle parameters = nullptr;
  ASSERT_EQ(VyrStorage_getAttribute1DF64(session, guid, nQZMSAI100::kAttributeScaleParameters, &parameters,
                                         &errorText), 0)
      << oxkrtTest::text(errorText);
  ASSERT_EQ(*reinterpret_cast<int32_t*>(*parameters), 2);
  EXPECT_EQ(at<double>(parameters, 1, 0), 2.0);
  EXPECT_EQ(at<double>(parameters, 1, 1), 1.0);
  DSDisposeHandle(parameters);
  DSDisposeHandle(reinterpret_cast<UHandle>(guid));
  EXPECT_EQ(VyrStorage_releaseSession(session, &errorText), 0);

  // Out of the process's own scales and the loaded stores, a saved scale is
  // read from its file; an unsaved one is not found.
  qzvyxTesting::forgetCustomScales();
  qzvyxTesting::dropLoadedStores();
  expectTwiceAndOnePlus(qualified);
  int32_t code = 0;
  EXPECT_FALSE(voltageTask("unsaved", -9, 11, nQZVYXA100::kUnitsFromCustomScale, "unsaved::||::URL=" + url, &code));
  EXPECT_EQ(code, kErrorScaleNotFound);

  // Another process finds it in the file too.
  EXPECT_EQ(testSupport::runThisProgram("ScaledReads.AnotherProcessReadsTheSavedScale", kChildVariable, qualified), 0);

  ASSERT_EQ(VyrDeleteScaleConfig(str(qualified), &errorText), 0) << oxkrtTest::text(errorText);
  EXPECT_FALSE(voltageTask("deleted", -9, 11, nQZVYXA100::kUnitsFromCustomScale, qualified, &code));
  EXPECT_EQ(code, kErrorScaleNotFound);
  EXPECT_EQ(VyrDeleteScaleConfig(str(qualified), &errorText), kErrorScaleNotFound);
}

// A sensor input (and an input of any kind) takes a custom scale as a
// voltage does: its range is in scaled units, the sensor sees the reverse
// scale of it, and it reads the scale applied to the sensor's values. An
// unknown scale is refused.
TEST_F(ScaledReads, ASensorOrAnyKindInputReadsItsScaleApplied) {
  ASSERT_EQ(VyrCreateScaleLinear(str("accelScale"), 2.0, 1.0, &errorText), 0) << oxkrtTest::text(errorText);
  auto accel = [&](const std::string& name, double minimum, double maximum, int32_t units, const std::string& scale,
                   int32_t* code) -> tTask* {
    RefnumCookie refnum = oxkrtTesting::newRefnum(name);
    EXPECT_EQ(VyrCreateTask110(refnum, str(name), nullptr, 1, str(""), &errorText), 0);
    *code = VyrCreateAIAccelChan(nullptr, refnum, str("Dev2/ai4"), str(""), nQZVYXA100::kTerminalDefault, minimum,
                                 maximum, units, 100, nQZVYXA100::kAccelMillivoltsPerG,
                                 nQZVYXA100::kExcitationInternal, 0.004, str(scale), str(""), errorOut);
    refnums_.push_back(refnum);
    if (*code < 0) return nullptr;
    EXPECT_EQ(sampleClock(sessionOf(refnum), kFinite, 10, 1000.0), 0) << oxkrtTest::text(errorText);
    return sessionOf(refnum);
  };
  int32_t code = 0;
  tTask* scaled = accel("scaledAccel", -99, 101, nQZVYXA100::kUnitsFromCustomScale, "accelScale", &code);
  ASSERT_TRUE(scaled) << oxkrtTest::text(errorOut);
  tTask* plain = accel("plainAccel", -50, 50, nQZVYXA100::kAccelUnitsG, "", &code);
  ASSERT_TRUE(plain) << oxkrtTest::text(errorOut);
  UHandle data = array();
  ASSERT_EQ(VyrRead1ChanNSamp1DF64(scaled, 10, 10.0, data, errorOut), 0) << oxkrtTest::text(errorOut);
  for (size_t k : {0u, 3u, 9u})
    EXPECT_NEAR(at<double>(data, 1, k), 2.0 * qzvyxTesting::expectedScaledValue(plain, 0, k) + 1.0, 1e-9) << k;
  EXPECT_FALSE(accel("unknownScale", -99, 101, nQZVYXA100::kUnitsFromCustomScale, "noSuchScale", &code));
  EXPECT_EQ(code, kErrorScaleNotFound);
  // A voltage input of any kind by channel type and usage takes it too.
  RefnumCookie anyKind = oxkrtTesting::newRefnum("anyKind");
  refnums_.push_back(anyKind);
  ASSERT_EQ(VyrCreateTask110(anyKind, str("anyKind"), nullptr, 1, str(""), &errorText), 0);
  ASSERT_EQ(VyrCreateChannel(anyKind, str(""), str("Dev1/ai0"), nQZVYXA100::kUsageVoltage, nQZVYXA100::kChannelTypeAI,
                             0, str("accelScale"), str(""), errorOut),
            0)
      << oxkrtTest::text(errorOut);
  tTask* volts = voltageTask("anyKindVolts", -5.5, 4.5, nQZVYXA100::kVoltageUnitsVolts, "");
  ASSERT_EQ(sampleClock(sessionOf(anyKind), kFinite, 10, 1000.0), 0) << oxkrtTest::text(errorText);
  ASSERT_EQ(VyrRead1ChanNSamp1DF64(sessionOf(anyKind), 10, 10.0, data, errorOut), 0) << oxkrtTest::text(errorOut);
  EXPECT_NEAR(at<double>(data, 1, 3), 2.0 * qzvyxTesting::expectedScaledValue(volts, 0, 3) + 1.0, 1e-9);
  // The sensor's range through the reverse scale is what the device must take.
  EXPECT_FALSE(accel("beyond", -999, 1001, nQZVYXA100::kUnitsFromCustomScale, "accelScale", &code));
  EXPECT_LT(code, 0);
}

// Run by the saving test as a second process: a channel of the saved scale,
// named with its store, reads the scale applied.
class AnotherProcessReadsTheSavedScale final : public ScaledReads {
 public:
  void TestBody() override { expectTwiceAndOnePlus(std::getenv(kChildVariable)); }
};
[[maybe_unused]] const bool kChildRegistered =
    testSupport::registerChildTest<ScaledReads, AnotherProcessReadsTheSavedScale>(
        kChildVariable, "ScaledReads", "AnotherProcessReadsTheSavedScale");

}  // namespace
}  // namespace readTest

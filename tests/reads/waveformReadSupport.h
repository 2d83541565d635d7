// What the waveform read tests share: a host fixture that makes tasks of
// voltage or digital channels through the exports, host waveforms and arrays
// that it gives back, and a look at what the host holds afterwards.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include <oxkrt/hostWaveform.h>
#include <qzoxkai_nr_mbcs.h>
#include <qzvyx/attributes/tAttribute.h>
#include <qzvyxfu_testing.h>

#include "taskTestSupport.h"

namespace waveformTest {

using namespace taskTest;
using oxkrtTesting::tWaveformContent;
using oxkrtTesting::tWaveformOperation;

inline constexpr int32_t kVolts = 10348;
inline constexpr int32_t kTerminalDefault = -1;

using tReadExport = int32_t (*)(VyrTaskHandle, int32_t, double, void*, LStrHandle);

// The four waveform reads: one waveform or an array, analog or digital.
struct tReadForm {
  const char* name;
  tReadExport read;
  bool digital, array;

  int32_t classCode() const {
    return digital ? (array ? kHostClassDigitalWaveformArray : kHostClassDigitalWaveform)
                   : (array ? kHostClassAnalogWaveformArray : kHostClassAnalogWaveform);
  }
};
inline const tReadForm kReadForms[] = {
    {"VyrRead1ChanNSampWfm", VyrRead1ChanNSampWfm, false, false},
    {"VyrReadNChanNSamp1DWfm", VyrReadNChanNSamp1DWfm, false, true},
    {"VyrRead1ChanNSampDigWfm", VyrRead1ChanNSampDigWfm, true, false},
    {"VyrReadNChanNSamp1DDigWfm", VyrReadNChanNSamp1DDigWfm, true, true},
};

inline tWaveformContent contentOf(const void* waveform) {
  tWaveformContent c{};
  EXPECT_TRUE(oxkrtTesting::waveformContent(waveform, &c));
  return c;
}

inline std::vector<iHostWaveform*> elementsOf(const void* array) {
  oxkrtTesting::tWaveformArrayContent c{};
  EXPECT_TRUE(oxkrtTesting::waveformArrayContent(array, &c));
  return c.elements;
}

// The task's waveform attribute mode: the reader's attribute and the copy
// the reads look at, as the mode's accessor sets them.
inline void setMode(tTask* task, int32_t mode) {
  nQZMDBG100::tStatus2 status;
  auto* attribute = nQZORB100::orbCast<nQZMEL200::tAttribute<int32_t>>(
      task->getReader()->getAttribute(nQZMSAI100::kAttributeReadWaveformAttributeMode, status));
  ASSERT_NE(attribute, nullptr);
  attribute->desiredValue = attribute->coercedValue = mode;
  task->waveformAttributeMode() = mode;
}

class WaveformReadTest : public TaskTest {
 protected:
  void SetUp() override {
    TaskTest::SetUp();
    instancesBefore_ = oxkrtTesting::liveClassInstanceCount();
    // The reads write their error text into the caller's own handle.
    errorText = oxkrtTest::hostString("");
  }
  void TearDown() override {
    for (RefnumCookie refnum : refnums_) VyrDestroyTask110(refnum, nullptr);
    for (void* object : objects_) oxkrtTesting::disposeClassInstance(object);
    EXPECT_EQ(oxkrtTesting::liveClassInstanceCount(), instancesBefore_) << "host waveforms left behind";
    for (LStrHandle& h : strings_) oxkrtTest::dispose(h);
    TaskTest::TearDown();
  }

  LStrHandle str(const std::string& text) { return strings_.emplace_back(oxkrtTest::hostString(text)); }

  // A task of voltage channels (or digital lines), made through the exports
  // under a refnum that the test destroys; `refnumOut` receives the refnum.
  tTask* voltageTask(const std::string& physical, RefnumCookie* refnumOut = nullptr) {
    RefnumCookie refnum = newTask(refnumOut);
    EXPECT_EQ(VyrCreateAIVoltageChan(nullptr, refnum, str(physical), str(""), kTerminalDefault, -10.0, 10.0, kVolts,
                                     str(""), str(""), str("")),
              0);
    return sessionOf(refnum);
  }
  // A task of digital channels, named by their lines (a port is one
  // channel of all its lines), made with the task.
  tTask* digitalTask(const std::string& channels) { return sessionOf(newTask(nullptr, channels)); }
  // A finite acquisition of `samples` per channel, started.
  void start(tTask* task, uint64_t samples, double rate = 1000.0) {
    ASSERT_EQ(sampleClock(task, kFinite, samples, rate), 0) << oxkrtTest::text(errorText);
    ASSERT_EQ(VyrControl(task, 0, &errorText), 0) << oxkrtTest::text(errorText);
  }

  // Host objects that the test gives back.
  void* waveform(int32_t classCode = kHostClassAnalogWaveform) {
    return objects_.emplace_back(CreateOXKClassInstance(classCode));
  }
  void* waveformArray(int32_t classCode = kHostClassAnalogWaveformArray) {
    return objects_.emplace_back(CreateOXKClassInstance(classCode));
  }
  // The form's host object, and its waveforms (the object itself for one).
  void* objectFor(const tReadForm& form) { return objects_.emplace_back(CreateOXKClassInstance(form.classCode())); }
  static std::vector<iHostWaveform*> waveformsOf(const tReadForm& form, void* object) {
    return form.array ? elementsOf(object) : std::vector<iHostWaveform*>{static_cast<iHostWaveform*>(object)};
  }

  // Whether the host holds nothing of the read: no record out and every
  // waveform of an array held by the array alone.
  static void expectNothingTaken(const void* object) {
    oxkrtTesting::tWaveformArrayContent array{};
    if (oxkrtTesting::waveformArrayContent(object, &array)) {
      for (size_t i = 0; i < array.elements.size(); ++i) {
        const tWaveformContent c = contentOf(array.elements[i]);
        EXPECT_EQ(c.references, 1) << "waveform " << i << " not given back";
        EXPECT_EQ(c.recordAccess, 0u) << "waveform " << i << " has a record out";
      }
    } else {
      EXPECT_EQ(contentOf(object).recordAccess, 0u) << "the waveform has a record out";
    }
  }

 protected:
  // A task made with `channels` under a refnum that the test destroys.
  RefnumCookie newTask(RefnumCookie* refnumOut, const std::string& channels = "") {
    const std::string name = "waveforms" + std::to_string(refnums_.size());
    RefnumCookie refnum = oxkrtTesting::newRefnum(name);
    refnums_.push_back(refnum);
    EXPECT_EQ(VyrCreateTask110(refnum, str(name), nullptr, 1, str(channels), &errorText), 0);
    if (refnumOut) *refnumOut = refnum;
    return refnum;
  }

 private:
  std::vector<RefnumCookie> refnums_;
  std::vector<void*> objects_;
  std::vector<LStrHandle> strings_;
  long instancesBefore_ = 0;
};

}  // namespace waveformTest

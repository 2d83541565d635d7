// What the timing-source tests share: tasks made through the exports, the
// timed-loop library stand-in reset around each test, and the task's timing
// and device attributes read and written as the library's workers do.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include <oxkalarms_testing.h>
#include <qzvyx/attributeIdentifiers.h>
#include <qzvyx/timingSources.h>

#include "source/qzoxkai/attributes/oxkchannelAttributes.h"
#include "source/qzoxkai/attributes/oxkdeviceAttributes.h"
#include "source/qzoxkai/attributes/oxkgenericAttributes.h"
#include "source/qzoxkai/frame/tTaskMutexLock.h"
#include "source/qzoxkai/events/oxkcreateTimingSource.h"
#include "source/qzoxkai/events/tTimingSource.h"
#include "taskTestSupport.h"

namespace timingSourceTest {

using nQZMDBG100::tStatus2;
using nQZMSAI100::tTask;

template <class T, class Read>
T underLock(tTask* task, Read&& read) {
  tStatus2 status;
  T value{};
  nQZOXKAI100::tTaskMutexLock lock(task, status);
  if (status.isNotFatal()) read(*task, value, status);
  EXPECT_EQ(status.getCode(), 0);
  return value;
}

inline uint32_t timingU32(tTask* task, uint32_t id) {
  return underLock<uint32_t>(task, [&](tTask& t, uint32_t& v, tStatus2& s) {
    nQZOXKAI100::getTimingAttributeU32(t, nQZMSAI100::emptyDeviceListW(), id, v, s);
  });
}
inline int32_t timingI32(tTask* task, uint32_t id) {
  return underLock<int32_t>(task, [&](tTask& t, int32_t& v, tStatus2& s) {
    nQZOXKAI100::getTimingAttributeI32(t, nQZMSAI100::emptyDeviceListW(), id, v, s);
  });
}
inline double timingF64(tTask* task, uint32_t id) {
  return underLock<double>(task, [&](tTask& t, double& v, tStatus2& s) {
    nQZOXKAI100::getTimingAttributeF64(t, nQZMSAI100::emptyDeviceListW(), id, v, s);
  });
}
inline int32_t deviceI32(tTask* task, uint32_t id) {
  return underLock<int32_t>(task, [&](tTask& t, int32_t& v, tStatus2& s) {
    nQZOXKAI100::getDeviceAttributeI32(t, id, v, s);
  });
}
inline int32_t channelI32(tTask* task, uint32_t id) {
  return underLock<int32_t>(task, [&](tTask& t, int32_t& v, tStatus2& s) {
    nQZOXKAI100::getChannelAttributeI32(t, nQZMSAI100::tChannelNameList(), id, v, s);
  });
}
inline std::u16string channelText(tTask* task, uint32_t id) {
  return underLock<std::u16string>(task, [&](tTask& t, std::u16string& v, tStatus2& s) {
    nQZMEL200::tAttributeWString text;
    nQZOXKAI100::getChannelAttributeWstring(t, nQZMSAI100::tChannelNameList(), id, text, s);
    v = std::u16string(text.view());
  });
}
// Whether a change of the attribute ran through the framework without an
// error since the call log was cleared.
inline bool changedWithoutError(uint32_t id) {
  for (const qzvyxTesting::tCall& call : qzvyxTesting::callsTo("endAttributeTransaction"))
    if (call["attribute"] == std::to_string(id) && call["status"] == "0") return true;
  return false;
}
// The environment of the task's timed loop: 2 runs blocking sources.
inline void setEnvironment(tTask* task, uint32_t environment) {
  underLock<int>(task, [&](tTask& t, int&, tStatus2& s) {
    nQZOXKAI100::setTimingAttributeU32(t, nQZMSAI100::emptyDeviceListW(),
                                       nQZMSAI100::kAttributeTimingSourceEnvironment, environment, s);
  });
}

class TimingSourceTest : public taskTest::TaskTest {
 protected:
  void SetUp() override {
    TaskTest::SetUp();
    oxkalarmsTesting::reset();
    oxkalarmsTesting::setCapabilities(capabilities());
  }
  void TearDown() override {
    EXPECT_EQ(oxkalarmsTesting::liveSources(), 0) << "sources left with the timed-loop library";
    oxkalarmsTesting::reset();
    for (LStrHandle& h : strings_) oxkrtTest::dispose(h);
    TaskTest::TearDown();
  }
  // What the timed-loop library offers when the test binds it.
  virtual uint32_t capabilities() const { return 0; }

  // A continuous task of one analog input at 1 kHz under a refnum of its own.
  tTask* clockedTask(const std::string& name, RefnumCookie& refnum) {
    tTask* task = create(name, "Dev1/ai0", 1, &refnum);
    EXPECT_EQ(sampleClock(task, taskTest::kContinuous, 1000), 0) << oxkrtTest::text(errorText);
    return task;
  }

  // A host string that the export may write into; disposed at the end.
  LStrHandle text(const std::string& value = "") {
    LStrHandle h = oxkrtTest::hostString(value);
    strings_.push_back(h);
    return h;
  }
 private:
  std::vector<LStrHandle> strings_;
};

}  // namespace timingSourceTest

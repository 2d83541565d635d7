// What the tests of the object accessors share: three devices (Dev1 as the
// default configuration has it, Dev2 and Dev3 with analog inputs only, Dev3
// without terminals), tasks on them, and direct access to the attribute
// objects a test seeds.
#pragma once

#include <memory>
#include <string>

#include <qzmhwcfu_testing.h>
#include <qzvyx/deviceAttributes.h>
#include <qzvyx/taskAttributes.h>

#include "source/qzoxkai/attributes/oxkattributeProtocol.h"
#include "taskTestSupport.h"

namespace objectAccessorTest {

using nQZMEL200::iAttribute;
using nQZMEL200::tAttribute;
using nQZMEL200::tAttributeID;
using nQZMSAI100::tAttributeOwner;
using nQZMSAI100::tTask;

// The catalogue's rows these tests use.
namespace id {
inline constexpr tAttributeID kTaskAutoStart = 0x7A10, kTaskStartDelay = 0x7A11, kTaskSampleLimit = 0x7A12,
                              kTaskPriority = 0x7A13, kTaskDescription = 0x7A14, kTaskTags = 0x7A15;
inline constexpr tAttributeID kWriteRegenMode = 0x7A20, kWriteOffset = 0x7A21, kWriteSpaceAvail = 0x7A22,
                              kWriteTotalGenerated = 0x7A23, kWriteNextPos = 0x7A24, kWriteWaitMode = 0x7A25;
inline constexpr tAttributeID kReadOverWrite = 0x7A30, kReadOffset = 0x7A31, kReadAvail = 0x7A32,
                              kReadTotalAcquired = 0x7A33, kReadAutoStart = 0x7A34, kReadChannelsToRead = 0x7A35,
                              kLoggingFilePath = 0x7A36, kReadCurrPos = 0x7A37, kReadSleepTime = 0x7A38;
inline constexpr tAttributeID kDevSyncEnable = 0x7A40, kDevRefClkRate = 0x7A41, kDevRefClkSrc = 0x7A42,
                              kDevSampleDelay = 0x7A43, kDevSampleCount = 0x7A44, kDevTerminals = 0x7A45;
inline constexpr tAttributeID kCapProductType = 0x7A50, kCapProductNum = 0x7A51, kCapSerialNum = 0x7A52,
                              kCapIsSimulated = 0x7A53, kCapAIMaxRate = 0x7A54, kCapAIVoltageRngs = 0x7A55,
                              kCapAOVoltageRngs = 0x7A56, kCapAIPhysicalChans = 0x7A57,
                              kCapAOPhysicalChans = 0x7A58, kCapTerminals = 0x7A59, kCapAIChanCount = 0x7A5A,
                              kCapAISampModes = 0x7A5B, kCapAITermCfgs = 0x7A5C, kCapPortWidths = 0x7A5D,
                              kCapPortsBuffered = 0x7A5E, kCapAIDefaultTermCfg = 0x7A5F,
                              kCapCounterCount = 0x7A60, kCapAIMaxBufferSamps = 0x7A61, kCapTimeOffset = 0x7A62;
}  // namespace id

inline constexpr char16_t kThreeDevices[] = uR"ini(
[Device Dev1]
GUID = {5A1D0C3E-7B42-4F0E-9C11-00000000D001}
ProductType = Simulated Multifunction Device
Category = Multifunction
AI.Channels = 4
AI.Ranges = -10:10, -1:1
AI.TerminalConfigurations = RSE, Differential
AI.TimingTypes = OnDemand, SampleClock
AI.SampleModes = Finite, Continuous
AI.MaxRate = 250000
AO.Channels = 2
AO.Ranges = -10:10
AO.TimingTypes = OnDemand, SampleClock
AO.SampleModes = Finite, Continuous
DIO.Ports = 2
DIO.LinesPerPort = 8
DI.TimingTypes = OnDemand, SampleClock
DO.TimingTypes = OnDemand
CTR.Channels = 2
Terminals = PFI0:1, ai/SampleClock

[Device Dev2]
GUID = {5A1D0C3E-7B42-4F0E-9C11-00000000D002}
ProductType = Simulated Input Device
Category = Multifunction
AI.Channels = 4
AI.Ranges = -5:5
AI.TimingTypes = OnDemand, SampleClock
AI.SampleModes = Finite, Continuous
Terminals = PFI0

[Device Dev3]
GUID = {5A1D0C3E-7B42-4F0E-9C11-00000000D003}
ProductType = Simulated Input Device
Category = Multifunction
AI.Channels = 4
AI.Ranges = -5:5
AI.TimingTypes = OnDemand, SampleClock
AI.SampleModes = Finite, Continuous
)ini";

// The task fixture on the three devices.
class ObjectAccessorTest : public taskTest::TaskTest {
 protected:
  void SetUp() override {
    configuration_ = std::make_unique<qzmhwcfTesting::tScopedConfiguration>(kThreeDevices);
    ASSERT_TRUE(configuration_->loaded()) << configuration_->errorLine();
    TaskTest::SetUp();
  }
  void TearDown() override {
    TaskTest::TearDown();
    configuration_.reset();
  }

 private:
  std::unique_ptr<qzmhwcfTesting::tScopedConfiguration> configuration_;
};

// The attribute of an owner as class A (failing the test when it is none).
template <class A>
A& attributeOf(tAttributeOwner* owner, tAttributeID identifier) {
  static A none(0);
  if (!owner) {
    ADD_FAILURE() << "no owner";
    return none;
  }
  auto* typed = nQZORB100::orbCast<A>(owner->getAttribute(identifier));
  if (!typed) {
    ADD_FAILURE() << "no attribute " << std::hex << identifier;
    return none;
  }
  return *typed;
}

// Puts a value into an attribute as a set by the user would leave it.
template <class A>
void hold(A& attribute, const typename A::value_type& value) {
  attribute.desiredValue = value;
  attribute.coercedValue = value;
  attribute.state = nQZMEL200::kAttributeStateSet;
  attribute.flag = 1;
}

inline tAttributeOwner* deviceOwner(tTask* task, const char16_t* device) {
  return qzvyxTesting::deviceAttributeOwner(task, device);
}

}  // namespace objectAccessorTest

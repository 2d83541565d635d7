// The store's flat lists as a host program reads them, on a default store
// of each test's own: the saved tasks and global channels, the configured
// devices and their terminals, the global channels with their devices (in
// case-insensitive order, each device beside its channel), and the traces
// of the three traced ones.
#include <string>
#include <vector>

#include <qzmhwcf/qzmhwcf.h>

#include "storeTestSupport.h"
#include "tracingFixture.h"

namespace {

using storeTest::StoreTest;
using taskTest::tTask;
using oxkrtTest::text;

// Joins the traced fixture with the default store. The tests get `tool`, `callsOf` and `single`
// for reading traces beside the store helpers, and the two functions here fill the store and build
// the expected list texts.
class StoreLists : public tracingTests::tTraced<StoreTest> {
 protected:
  // Global channels of those names, each on its physical channel.
  void saveChannels(const std::vector<std::pair<std::string, std::string>>& channels) {
    RefnumCookie refnum = 0;
    // One source task carries all the channels. Each channel is created on it and then saved under
    // its own name, so the order of the argument is the order of saving.
    tTask* task = create("channelSource", "", 1, &refnum);
    for (const auto& [name, physical] : channels) {
      ASSERT_EQ(VyrCreateAIVoltageChan(nullptr, refnum, str(physical), str(name), -1, -5.0, 5.0,
                                       nQZVYXA100::kVoltageUnitsVolts, str(""), nullptr, nullptr),
                0)
          << physical;
      // An ASSERT in a helper returns from that helper alone, which is why this one returns void;
      // the calling test goes on to its own checks.
      ASSERT_EQ(VyrSaveChannel(task, str(name), str(name), str(""), 0, 1, 1, 0, &errorText), 0) << text(errorText);
    }
  }
  static std::string joined(const std::vector<std::string>& names) {
    std::string text;
    // The separator goes before each name once the text holds something, so {"a", "b"} gives "a,
    // b" and an empty list gives "".
    for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
  }
};

TEST_F(StoreLists, AnEmptyStoreGivesEmptyTextsAndEveryFilterTheSameText) {
  // The handle starts out holding "old", so an empty result proves that the export overwrote the
  // text and did not merely leave the handle alone.
  LStrHandle* tasks = slot();
  *tasks = oxkrtTest::hostString("old");
  ASSERT_EQ(VyrGetTaskNames(tasks), 0);
  EXPECT_EQ(text(*tasks), "");
  LStrHandle* channels = slot();
  ASSERT_EQ(VyrGetChannelNames(channels, 0), 0);
  EXPECT_EQ(text(*channels), "");
  LStrHandle* infos[2] = {slot(), slot()};
  ASSERT_EQ(VyrGetChannelInfos(infos[0], infos[1]), 0);
  EXPECT_EQ(text(*infos[0]), "");
  EXPECT_EQ(text(*infos[1]), "");

  saveChannels({{"first", "Dev1/ai0"}, {"second", "Dev1/ai1"}});
  RefnumCookie refnum = 0;
  tTask* task = taskWithTemp("taskSource", &refnum);
  ASSERT_EQ(VyrSaveTask(task, str("savedTask"), nullptr, 0, 1, 1, 0, &errorText), 0) << text(errorText);
  // Only the task saved by VyrSaveTask is listed. The source task of the channels stays out, since
  // saving a channel does not save the task it came from.
  ASSERT_EQ(VyrGetTaskNames(tasks), 0);
  EXPECT_EQ(text(*tasks), "savedTask");
  // No bit, one bit, several bits and all bits give the same text, in the order of saving.
  for (uint32_t filter : {0u, 1u, 7u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(filter);
    ASSERT_EQ(VyrGetChannelNames(channels, filter), 0);
    EXPECT_EQ(text(*channels), "first, second");
  }
  EXPECT_EQ(VyrGetTaskNames(nullptr), kErrorNullOutput);
}

TEST_F(StoreLists, ChannelInfosSortTheChannelsWithTheirDevices) {
  // Mixed case, two channels on one device.
  saveChannels({{"zeta", "Dev1/ai0"}, {"Alpha", "Dev2/ai0"}, {"beta", "Dev1/ai1"}, {"Gamma", "Dev2/ai1"}});
  // Drops the traces left by the setup calls; otherwise the check for no calls at the end would
  // see them.
  tool->clear();
  LStrHandle* channels = slot();
  LStrHandle* devices = slot();
  ASSERT_EQ(VyrGetChannelInfos(channels, devices), 0);
  // Both the order of saving (zeta first) and a plain byte order (Gamma before beta) would fail
  // here. The devices must move with their channels: Alpha was saved on Dev2 and beta on Dev1.
  EXPECT_EQ(text(*channels), "Alpha, beta, Gamma, zeta");
  EXPECT_EQ(text(*devices), "Dev2, Dev1, Dev2, Dev1");
  EXPECT_EQ(VyrGetChannelInfos(channels, nullptr), kErrorNullOutput);
  EXPECT_TRUE(tool->calls().empty()) << "not traced";
}

TEST_F(StoreLists, DeviceAndTerminalInfosListTheConfiguredDevices) {
  // The expected lists come from the loaded configuration itself. `terminals` and `owners` grow
  // together, so entry n of one belongs to entry n of the other, and a device's name is repeated
  // for each of its terminals.
  std::vector<std::string> names, terminals, owners;
  for (const nQZMHWCF100::tDevicePtr& device : nQZMHWCF100::tHardwareConfiguration::getInstance().getDevices()) {
    names.push_back(storeTest::textOf(device->name));
    for (const std::u16string& terminal : device->terminals) {
      terminals.push_back(storeTest::textOf(nQZMHWCF100::canonicalTerminal(*device, terminal)));
      owners.push_back(names.back());
    }
  }
  // Without these two checks, an empty configuration would let the comparisons below pass on empty
  // texts.
  ASSERT_GE(names.size(), 3u);
  ASSERT_FALSE(terminals.empty());
  LStrHandle* devices = slot();
  ASSERT_EQ(VyrGetDeviceInfos(devices), 0);
  EXPECT_EQ(text(*devices), joined(names));
  // `rfind` with position 0 tests for a prefix, so further devices may follow the first three.
  EXPECT_EQ(text(*devices).rfind("Dev1, Dev2, Dev3", 0), 0u) << text(*devices);

  LStrHandle* terminalNames = slot();
  LStrHandle* deviceNames = slot();
  ASSERT_EQ(VyrGetTerminalInfos(terminalNames, deviceNames), 0);
  EXPECT_EQ(text(*terminalNames), joined(terminals));
  EXPECT_EQ(text(*deviceNames), joined(owners));
  EXPECT_NE(text(*terminalNames).find("/Dev1/PFI0"), std::string::npos);
  EXPECT_EQ(VyrGetTerminalInfos(terminalNames, nullptr), kErrorNullOutput);
  EXPECT_EQ(VyrGetDeviceInfos(nullptr), kErrorNullOutput);
}

TEST_F(StoreLists, TheTracedListsTraceTheirTextsAfterWritingThemThenTheCode) {
  saveChannels({{"traced", "Dev1/ai0"}});
  LStrHandle* tasks = slot();
  LStrHandle* channels = slot();
  LStrHandle* terminalNames = slot();
  LStrHandle* deviceNames = slot();
  ASSERT_EQ(VyrGetTaskNames(tasks), 0);
  ASSERT_EQ(VyrGetChannelNames(channels, 5), 0);
  ASSERT_EQ(VyrGetTerminalInfos(terminalNames, deviceNames), 0);
  // The failing call comes second on purpose: it becomes `taskCalls[1]` below.
  EXPECT_EQ(VyrGetTaskNames(nullptr), kErrorNullOutput);
  ASSERT_EQ(VyrGetDeviceInfos(slot()), 0);
  ASSERT_EQ(VyrGetChannelInfos(slot(), slot()), 0);

  const auto taskCalls = callsOf("VyrGetTaskNames");
  ASSERT_EQ(taskCalls.size(), 2u);
  EXPECT_TRUE(taskCalls[0].params.empty());
  // The shape gives each traced item as name and type number. The item without a name, at the end,
  // is the returned code.
  EXPECT_EQ(tracingTests::shape(taskCalls[0].results), "taskNames:79,:23");
  EXPECT_EQ(taskCalls[0].results[0].bytes, "");
  EXPECT_EQ(taskCalls[0].results[0].elementSize, 1);
  EXPECT_EQ(taskCalls[0].results[1].success, 1);
  // A null output: traced as an empty text, the error code last.
  EXPECT_EQ(taskCalls[1].results[0].bytes, "");
  EXPECT_EQ(taskCalls[1].results[1].success, 0);
  EXPECT_EQ(taskCalls[1].results[1].bytes, tracingTests::bytesOf(&kErrorNullOutput, 1));

  const qzpeekrTesting::tCall channelCall = single("VyrGetChannelNames");
  EXPECT_EQ(tracingTests::shape(channelCall.params), "filter:1");
  const uint32_t filter = 5;
  // Parameters are compared as raw bytes, so the filter must be traced with the value 5 that was
  // passed, although it does not change the list.
  EXPECT_EQ(channelCall.params[0].bytes, tracingTests::bytesOf(&filter, 1));
  EXPECT_EQ(tracingTests::shape(channelCall.results), "channelNames:79,:23");
  EXPECT_EQ(channelCall.results[0].bytes, "traced");

  const qzpeekrTesting::tCall terminalCall = single("VyrGetTerminalInfos");
  EXPECT_TRUE(terminalCall.params.empty());
  EXPECT_EQ(tracingTests::shape(terminalCall.results), "terminalNames:79,deviceNames:79,:23");
  // The trace must hold the same texts as the host's handles after the call.
  EXPECT_EQ(terminalCall.results[0].bytes, text(*terminalNames));
  EXPECT_EQ(terminalCall.results[1].bytes, text(*deviceNames));

  // Both were called above with valid outputs, so an empty result means that they do not trace at
  // all.
  EXPECT_TRUE(callsOf("VyrGetDeviceInfos").empty());
  EXPECT_TRUE(callsOf("VyrGetChannelInfos").empty());
}

}  // namespace

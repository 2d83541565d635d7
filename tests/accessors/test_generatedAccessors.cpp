// What the generated accessors' values do on the simulated driver: buffer
// sizes that size the reader's and writer's buffers, the waveform-attribute
// mode and read-all-available flag with the task's copies of them, the
// reader's and writer's widths and counts, the system's and a task's lists,
// the physical channel and TEDS units of the selected channels, and the
// channels in a fault condition.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include <qzvyx/attributeTransactions.h>
#include <qzvyx/generatedAccessorsApi.h>
#include <qzvyx/taskAttributes.h>

#include "programDirectory.h"
#include "reportablesTesting.h"
#include "source/qzoxkai/accessors/oxkgeneratedAccessors.h"
#include "source/qzoxkai/attributes/oxkattributeProtocol.h"
#include "source/qzoxkai/frame/tTaskMutexLock.h"
#include "source/qzoxkai/reads/oxkreadRaw.h"
#include "generatedAccessorSupport.h"

namespace generatedAccessorTest {
namespace {

using nQZMDBG100::tStatus2;
using nQZMEL200::tAttribute;

// A commit that fails, for the attribute a test hands it to.
class tFailingCommit : public nQZMEL200::iCommittalStrategy {
 public:
  // Fails every time and counts the attempts, so a test can tell a change that reached the commit
  // from one that was skipped or refused earlier.
  uint32_t commit(nQZMEL200::tAttributeBase&, tStatus2& status) override {
    ++commits;
    status.setCode(kErrorValueNotSupported, "test", "tFailingCommit", 1);
    return 0;
  }
  int commits = 0;
};

// T must be the type the attribute is stored as, not the one the export shows: the tests use
// uint32_t for 0x1215, although its accessor takes a byte. The pointer gives access to the
// attribute's values, state and commit strategy.
template <class T>
tAttribute<T>* readAttribute(tTask* task, uint32_t id) {
  tStatus2 status;
  return nQZORB100::orbCast<tAttribute<T>>(nQZMSAI100::getReadAttributePtr(*task, id, status));
}

// --- Buffer sizes ---

class BufferSizes : public GeneratedAccessorTest {};

TEST_F(BufferSizes, AFrameworkSizeBeyond32BitsGivesItsLowBitsAndTheBareCode) {
  tTask* task = inputTask();
  tStatus2 status;
  // Set through the framework directly, because the export takes a uint32_t and could not pass a
  // value this large. The low 32 bits of 2^32 + 5 are 5, which is what the export must give beside
  // its error code.
  nQZMSAI100::set186C(task, (uint64_t(1) << 32) + 5, status);
  ASSERT_EQ(status.getCode(), 0);
  uint32_t value = 0;
  clearText();
  EXPECT_EQ(get186C(task, nullptr, 0x186C, &value, &errorText), kErrorValueBeyond32Bits);
  EXPECT_EQ(value, 5u);
  EXPECT_EQ(reportedLine(), 0u);  // the code alone: no source line

  // The largest value that still fits: the range test must accept 0xFFFFFFFF and refuse only what
  // lies above it.
  nQZMSAI100::set186C(task, 0xFFFFFFFFull, status);
  EXPECT_EQ(get186C(task, nullptr, 0x186C, &value, &errorText), 0);
  EXPECT_EQ(value, 0xFFFFFFFFu);
}

TEST_F(BufferSizes, ASetHandsTheValueOverUnsigned) {
  tTask* task = inputTask();
  // With all bits set, a value widened through a signed type would reach the framework as -1 or as
  // a huge 64-bit number. The logged argument must read 4294967295.
  const uint32_t all = 0xFFFFFFFFu;
  qzvyxTesting::clearCallLog();
  EXPECT_EQ(set186C(task, nullptr, 0x186C, &all, &errorText), 0);
  const auto calls = qzvyxTesting::callsTo("nQZMSAI100::set186C");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0]["value"], "4294967295");
  EXPECT_EQ(qzvyxTesting::readBufferSize(task), 4294967295u);
  EXPECT_EQ(reset186C(task, nullptr, 0x186C, &errorText), 0);
  EXPECT_EQ(qzvyxTesting::readBufferSize(task), 10000u);  // by the rate (1 kS/s) again
}

TEST_F(BufferSizes, AContinuousReadOverwritesPastTheInputBuffer) {
  tTask* task = voltageTask("Dev1/ai0");
  // At 10,000 samples a second, 500 samples are 50 ms of data, so a reader that pauses longer than
  // that loses its place.
  const uint32_t size = 500;
  ASSERT_EQ(set186C(task, nullptr, 0x186C, &size, &errorText), 0);
  ASSERT_EQ(sampleClock(task, taskTest::kContinuous, 1000, 10000.0), 0);
  // The first four bytes are the array's element count, so zeroing the block makes it an empty
  // array before the read fills it.
  UHandle data = DSNewHandle(8);
  std::memset(*data, 0, 8);
  // This read has to succeed first: it shows that the small buffer alone is no error, and that
  // only the pause that follows makes the next read fail.
  ASSERT_EQ(VyrRead1ChanNSamp1DF64(task, 10, 10.0, data, errorText), 0) << oxkrtTest::text(errorText);
  std::this_thread::sleep_for(std::chrono::milliseconds(150));  // 1,500 samples: more than the buffer holds
  EXPECT_EQ(VyrRead1ChanNSamp1DF64(task, 10, 10.0, data, errorText), kErrorReadOverwritten);
  disposeHandle(data);
}

TEST_F(BufferSizes, TheOutputBufferSizeIsTheWritersFreeSpace) {
  tTask* task = outputTask();
  const uint32_t size = 300;
  ASSERT_EQ(set186D(task, nullptr, 0x186D, &size, &errorText), 0) << oxkrtTest::text(errorText);
  tStatus2 status;
  // Nothing has been written yet, so the whole buffer is free and the writer's space equals the
  // size just set.
  EXPECT_EQ(task->getWriter()->getSpaceAvailable(status), 300u);
  uint32_t value = 0;
  EXPECT_EQ(get186D(task, nullptr, 0x186D, &value, &errorText), 0);
  EXPECT_EQ(value, 300u);
  // The onboard buffers: the device's size, the output one set within it.
  const uint32_t onboard = 2000, tooLarge = 100000;
  EXPECT_EQ(set230B(task, nullptr, 0x230B, &onboard, &errorText), 0);
  EXPECT_EQ(get230B(task, nullptr, 0x230B, &value, &errorText), 0);
  EXPECT_EQ(value, 2000u);
  // The refused 100000 is followed by a reset, which gives 8191 and not the 2000 set before: the
  // reset goes to the device's own size, not to the last accepted one.
  EXPECT_EQ(set230B(task, nullptr, 0x230B, &tooLarge, &errorText), kErrorValueNotSupported);
  EXPECT_EQ(reset230B(task, nullptr, 0x230B, &errorText), 0);
  EXPECT_EQ(get230B(task, nullptr, 0x230B, &value, &errorText), 0);
  EXPECT_EQ(value, 8191u);
  // An output task has no input buffer.
  EXPECT_EQ(get230A(task, nullptr, 0x230A, &value, &errorText), kErrorNoReaderOrWriter);
}

TEST_F(BufferSizes, TheInputOnboardSizeIsTheDevicesWhateverTheBuffer) {
  tTask* task = inputTask();
  tStatus2 status;
  uint64_t device = 0;
  // The expected size is asked of the framework rather than written out, and must not be zero, so
  // that the later comparison means something.
  nQZMSAI100::get230A(task, device, status);
  ASSERT_EQ(status.getCode(), 0);
  ASSERT_NE(device, 0u);
  const uint32_t size = 500;
  ASSERT_EQ(set186C(task, nullptr, 0x186C, &size, &errorText), 0);
  uint32_t value = 0;
  EXPECT_EQ(get230A(task, nullptr, 0x230A, &value, &errorText), 0) << oxkrtTest::text(errorText);
  EXPECT_EQ(value, device);
}

TEST_F(BufferSizes, TheDefaultReadSizeIsWhatAReadOfAllTakes) {
  tTask* task = inputTask();
  // A finite acquisition of 250 samples per channel makes the default read size 250, since a read
  // of everything takes the whole acquisition.
  ASSERT_EQ(sampleClock(task, taskTest::kFinite, 250), 0);
  uint32_t value = 0;
  EXPECT_EQ(get31E8(task, nullptr, 0x31E8, &value, &errorText), 0);
  EXPECT_EQ(value, 250u);
}

TEST_F(BufferSizes, AFrameworkWarningReturnsItsCodeWithoutText) {
  tTask* task = inputTask();
  uint32_t value = 0;
  clearText();
  // The scripted code applies to the next framework call, so it has to be set directly before the
  // getter. A warning is returned as a code while the error text stays null.
  qzvyxTesting::scriptNextGeneratedAccessorCode(kWarningStoppedBeforeDone);
  EXPECT_EQ(get186C(task, nullptr, 0x186C, &value, &errorText), kWarningStoppedBeforeDone);
  EXPECT_EQ(errorText, nullptr);
}

// --- The waveform-attribute mode and read-all-available ---

class ReadCopies : public GeneratedAccessorTest {};

TEST_F(ReadCopies, ARefusedModeChangesNeither) {
  tTask* task = inputTask();
  // Zero is not one of the three allowed modes. After the refusal, both the getter and the
  // attribute itself must still show the default 10140.
  const int32_t zero = 0;
  EXPECT_EQ(set1225(task, nullptr, 0x1225, &zero, &errorText), kErrorValueNotSupported);
  int32_t mode = 0;
  EXPECT_EQ(get1225(task, nullptr, 0x1225, &mode, &errorText), 0);
  EXPECT_EQ(mode, 10140);
  EXPECT_EQ(readAttribute<int32_t>(task, 0x1225)->coercedValue, 10140);

  // Raised from readAttributes line 89 with the attribute, the value and the allowed values.
  tStatus2 status;
  // The export reduces a failure to a code and a text, so the inner function is called directly to
  // see the status with its file, line and items.
  nQZOXKAI100::nGenerated::setWaveformAttributeMode(*task, 0, status);
  EXPECT_EQ(status.getCode(), kErrorValueNotSupported);
  EXPECT_STREQ(status.getFile(), "readAttributes");
  EXPECT_EQ(status.getLine(), 89u);
  EXPECT_EQ(reportablesTesting::itemsOf(status.getDescription()),
            "43=<{p:0x1225 36=<{e:0 19=<{e:10287|e:10140|e:10141");
}

TEST_F(ReadCopies, TheSameValueSkipsTheAttributeButStoresTheCopy) {
  tTask* task = inputTask();
  auto* attribute = readAttribute<int32_t>(task, 0x1225);
  auto* strategy = attribute->committalStrategy;
  // With no commit strategy in place, a set of the value already held can only be expected to work
  // if it leaves the attribute alone.
  attribute->committalStrategy = nullptr;
  attribute->state = nQZMEL200::kAttributeStateSet;
  // The accessor returns a reference, so the task's copy can be moved to 10287 while the attribute
  // stays at 10140. The set must then repair the copy even though the attribute needs no change.
  task->waveformAttributeMode() = 10287;  // apart from the attribute
  const int32_t same = 10140;
  EXPECT_EQ(set1225(task, nullptr, 0x1225, &same, &errorText), 0);
  // The strategy goes back before anything else uses the attribute; the test only borrows the
  // pointer.
  attribute->committalStrategy = strategy;
  EXPECT_EQ(task->waveformAttributeMode(), 10140);
}

TEST_F(ReadCopies, ReadAllAvailableStoresOneForAnyNonZeroByte) {
  tTask* task = inputTask();
  // The byte 2 is stored as 1 and not as 2, so a later get gives a plain Boolean. The reset brings
  // it back to 0.
  const uint8_t two = 2;
  EXPECT_EQ(set1215(task, nullptr, 0x1215, &two, &errorText), 0);
  EXPECT_EQ(readAttribute<uint32_t>(task, 0x1215)->coercedValue, 1u);
  uint8_t value = 0;
  EXPECT_EQ(get1215(task, nullptr, 0x1215, &value, &errorText), 0);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(reset1215(task, nullptr, 0x1215, &errorText), 0);
  EXPECT_EQ(get1215(task, nullptr, 0x1215, &value, &errorText), 0);
  EXPECT_EQ(value, 0);
}

TEST_F(ReadCopies, AFailedCommitLeavesAttributeAndCopy) {
  tTask* task = inputTask();
  // Both away from their defaults, so that the resets have something to change.
  const uint8_t on = 1;
  const int32_t named = 10141;
  ASSERT_EQ(set1215(task, nullptr, 0x1215, &on, &errorText), 0);
  ASSERT_EQ(set1225(task, nullptr, 0x1225, &named, &errorText), 0);
  auto* all = readAttribute<uint32_t>(task, 0x1215);
  auto* mode = readAttribute<int32_t>(task, 0x1225);
  tFailingCommit failing;
  // The real strategies are kept aside because the failing one is a local object: the attributes
  // must not point to it once the test ends.
  nQZMEL200::iCommittalStrategy* strategies[] = {all->committalStrategy, mode->committalStrategy};
  all->committalStrategy = mode->committalStrategy = &failing;
  const uint8_t off = 0;
  const int32_t none = 10287;
  EXPECT_EQ(set1215(task, nullptr, 0x1215, &off, &errorText), kErrorValueNotSupported);
  EXPECT_EQ(set1225(task, nullptr, 0x1225, &none, &errorText), kErrorValueNotSupported);
  // The resets put the attribute back too, so that it and the copy agree.
  EXPECT_EQ(reset1215(task, nullptr, 0x1215, &errorText), kErrorValueNotSupported);
  EXPECT_EQ(reset1225(task, nullptr, 0x1225, &errorText), kErrorValueNotSupported);
  // Two sets and two resets, each of which must get as far as the commit. A smaller count would
  // mean that one of them was skipped as no change, and its unchanged value would prove nothing.
  EXPECT_EQ(failing.commits, 4);
  all->committalStrategy = strategies[0];
  mode->committalStrategy = strategies[1];
  // After four failures, each attribute still has the value and the set state from before them,
  // and the task's copy agrees. A copy updated before the commit would show 0 or 10287 here.
  EXPECT_EQ(all->coercedValue, 1u);
  EXPECT_EQ(all->state, nQZMEL200::kAttributeStateSet);
  EXPECT_EQ(task->readAllAvailableSamples(), 1u);
  EXPECT_EQ(mode->coercedValue, 10141);
  EXPECT_EQ(mode->desiredValue, 10141);
  EXPECT_EQ(mode->state, nQZMEL200::kAttributeStateSet);
  EXPECT_EQ(task->waveformAttributeMode(), 10141);
}

TEST_F(ReadCopies, ModeNoneReadsAWaveformWithoutTiming) {
  tTask* task = voltageTask("Dev1/ai0");
  const int32_t none = 10287;
  ASSERT_EQ(set1225(task, nullptr, 0x1225, &none, &errorText), 0);
  start(task, 20);
  // The local variable hides the fixture's method of the same name from its own initializer on, so
  // the call needs "this->".
  void* waveform = this->waveform();
  ASSERT_EQ(VyrRead1ChanNSampWfm(task, 10, 10.0, waveform, errorText), 0) << oxkrtTest::text(errorText);
  const auto content = waveformTest::contentOf(waveform);
  // Without timing, the waveform gets an interval of 1.0 and a zero start time instead of values
  // taken from the sample clock.
  EXPECT_EQ(content.dt, 1.0);
  EXPECT_EQ(content.t0.seconds, 0);
  EXPECT_EQ(content.t0.fraction, 0u);
  // The call log shows that the mode reached the reader as the receiver "none", so the missing
  // timing was asked for and not merely lost on the way back.
  const auto reads = qzvyxTesting::callsTo("iTaskReader::readWithAttributes");
  ASSERT_FALSE(reads.empty());
  EXPECT_EQ(reads.back()["receiver"], "none");
}

TEST_F(ReadCopies, TheTypedAccessorsKeepTheCopyInStep) {
  tTask* task = inputTask();
  const int32_t named = 10141;
  // The typed accessors are a second way to the same attributes. Each change made through them is
  // read back by the generated getter, so neither way may leave the task's copy behind.
  ASSERT_EQ(setReaderI32AP(task, selector(""), 0x1225, &named, &errorText), 0) << oxkrtTest::text(errorText);
  int32_t mode = 0;
  EXPECT_EQ(get1225(task, nullptr, 0x1225, &mode, &errorText), 0);
  EXPECT_EQ(mode, 10141);
  ASSERT_EQ(resetReaderI32AP(task, selector(""), 0x1225, &errorText), 0);
  EXPECT_EQ(get1225(task, nullptr, 0x1225, &mode, &errorText), 0);
  EXPECT_EQ(mode, 10140);

  const uint8_t on = 1;
  ASSERT_EQ(setReaderBoolAP(task, selector(""), 0x1215, &on, &errorText), 0) << oxkrtTest::text(errorText);
  uint8_t all = 0;
  EXPECT_EQ(get1215(task, nullptr, 0x1215, &all, &errorText), 0);
  EXPECT_EQ(all, 1);
  ASSERT_EQ(resetReaderBoolAP(task, selector(""), 0x1215, &errorText), 0);
  // The preset 7 makes sure that the 0 checked below was written by the getter and is not left
  // from before.
  all = 7;
  EXPECT_EQ(get1215(task, nullptr, 0x1215, &all, &errorText), 0);
  EXPECT_EQ(all, 0);
}

// --- Reader and writer ---

class ReaderAndWriter : public GeneratedAccessorTest {};

TEST_F(ReaderAndWriter, CountChannelsOfEveryClass) {
  // The count is 5: two analog inputs, two single lines and one port. A port counts as one channel
  // however many lines it has.
  tTask* task = inputTask("Dev1/ai0:1, Dev1/port0/line0, Dev1/port0/line1, Dev1/port1");
  uint32_t value = 0;
  EXPECT_EQ(get217B(task, nullptr, 0x217B, &value, &errorText), 0) << oxkrtTest::text(errorText);
  EXPECT_EQ(value, 5u);
  // The widest digital channel's lines, a byte each.
  EXPECT_EQ(get217C(task, nullptr, 0x217C, &value, &errorText), 0);
  EXPECT_EQ(value, 8u);
}

TEST_F(ReaderAndWriter, ATaskWithoutTheSideIsRefusedFromTheTask) {
  // The getter clears its output before it asks, so the 7 becomes 0 although the call fails. The
  // two line numbers in tTask tell a missing reader from a missing writer.
  uint32_t value = 7;
  clearText();
  EXPECT_EQ(get217B(outputTask(), nullptr, 0x217B, &value, &errorText), kErrorNoReaderOrWriter);
  EXPECT_EQ(reportedLine(), 33u);
  EXPECT_EQ(reportedFile(), "tTask");
  EXPECT_EQ(value, 0u);
  clearText();
  EXPECT_EQ(get217E(inputTask(), nullptr, 0x217E, &value, &errorText), kErrorNoReaderOrWriter);
  EXPECT_EQ(reportedLine(), 48u);
  EXPECT_EQ(reportedFile(), "tTask");
}

TEST_F(ReaderAndWriter, WidthsAndCountsOfTheWriterAndReader) {
  tTask* outputs = outputTask("Dev1/ao0:1");
  uint32_t value = 0;
  EXPECT_EQ(get217E(outputs, nullptr, 0x217E, &value, &errorText), 0);
  EXPECT_EQ(value, 2u);

  tTask* inputs = inputTask("Dev1/ai0:2");
  // Three analog inputs at two bytes a sample give 6, while the writer's value above counts
  // channels.
  EXPECT_EQ(get217A(inputs, nullptr, 0x217A, &value, &errorText), 0);
  EXPECT_EQ(value, 6u);

  RefnumCookie refnum = 0;
  // The task starts empty so that channels of different widths can be added to it. The result is
  // the 8 lines of the port, the wider channel, and not the 11 lines of both.
  tTask* lines = create(uniqueName(), "", 1, &refnum);
  ASSERT_EQ(VyrCreateDOChan(nullptr, refnum, str("Dev1/port0/line0:2"), str(""), 0, str(""), str("")), 0);
  ASSERT_EQ(VyrCreateDOChan(nullptr, refnum, str("Dev1/port1"), str(""), 1, str(""), str("")), 0);
  EXPECT_EQ(get217F(lines, nullptr, 0x217F, &value, &errorText), 0) << oxkrtTest::text(errorText);
  EXPECT_EQ(value, 8u);
}

TEST_F(ReaderAndWriter, RawWidthsSizeTheRawTransfers) {
  // A raw write of two analog outputs takes get217D bytes per sample.
  tTask* outputs = outputTask("Dev1/ao0:1");
  uint32_t width = 0;
  ASSERT_EQ(get217D(outputs, nullptr, 0x217D, &width, &errorText), 0);
  EXPECT_EQ(width, 4u);
  // The handle holds a four-byte element count and then the int16 values without a gap.
  UHandle codes = DSNewHandle(4 + 4 * sizeof(int16_t));
  const int32_t count = 4;
  const int16_t values[4] = {100, 200, 300, 400};
  std::memcpy(*codes, &count, 4);
  std::memcpy(*codes + 4, values, sizeof values);
  int32_t written = 0;
  EXPECT_EQ(VyrWriteRawI16Array(outputs, 10.0, 1, codes, &written, errorText), 0) << oxkrtTest::text(errorText);
  // Eight bytes of data at a width of 4, two channels of two bytes each, make 2 samples per
  // channel. A wrong width would disagree with what the write reports.
  EXPECT_EQ(uint32_t(written), sizeof values / width);
  disposeHandle(codes);

  // A raw read of three analog inputs packs get31E9 bits per sample.
  tTask* inputs = voltageTask("Dev1/ai0:2");
  uint32_t bits = 0;
  ASSERT_EQ(get31E9(inputs, nullptr, 0x31E9, &bits, &errorText), 0);
  // Three channels of 16 bits give 48. Two samples per channel therefore take 2 * 48 / 8 = 12
  // bytes, and the read's element count, in bytes, must match that.
  EXPECT_EQ(bits, 48u);
  start(inputs, 10);
  UHandle bytes = DSNewHandle(8);
  std::memset(*bytes, 0, 8);
  EXPECT_EQ(nQZOXKAI100::readRawCore<uint8_t>(inputs, 2, 10.0, 0, bytes, errorText), 0)
      << oxkrtTest::text(errorText);
  int32_t read = 0;
  std::memcpy(&read, *bytes, 4);
  EXPECT_EQ(uint32_t(read), 2 * bits / 8);
  disposeHandle(bytes);
}

// --- System and task lists ---

class Lists : public GeneratedAccessorTest {};

// Another thread holds the task's lock: the system getters answer all the
// same, whatever their first argument, while a task getter waits for it.
// The getters run on threads of their own, so that one that waited fails
// the test instead of hanging it.
TEST_F(Lists, SystemGettersIgnoreTheirFirstArgumentAndTakeNoLock) {
  tTask* task = inputTask("Dev1/ai0");
  // The first promise says that the lock is held, the second lets the holder go. Waiting on the
  // first is what guarantees that the getters below start while the lock is taken.
  std::promise<void> held, release;
  std::thread holder([&] {
    tStatus2 status;
    nQZOXKAI100::tTaskMutexLock lock(task, status);
    EXPECT_EQ(status.getCode(), 0);
    held.set_value();
    release.get_future().wait();
  });
  held.get_future().wait();
  // The presets differ from every expected answer, so a getter that never wrote its output is
  // noticed.
  struct tAnswers {
    int32_t devices = -1, major = -1, majorOfAny = -1, tasks = -1;
    std::string deviceNames, taskNames = "unset";
    uint32_t version = 0, versionOfAny = 0;
  };
  // The first arguments are a locked task, null and an address that points to nothing, so a getter
  // that used its argument would block or crash. The thread has its own error text, because the
  // fixture's belongs to the test's thread.
  auto system = std::async(std::launch::async, [&] {
    tAnswers a;
    tValue value;
    LStrHandle text = nullptr;
    a.devices = get193B(task, 0x193B, &value.list, &text);
    a.deviceNames = stringArrayText(value.list);
    a.major = get1272(nullptr, 0x1272, &a.version, &text);
    a.majorOfAny = get1272(reinterpret_cast<void*>(0x1234), 0x1272, &a.versionOfAny, &text);
    // Without a default store the stored lists are empty.
    a.tasks = get1267(nullptr, 0x1267, &value.list, &text);
    a.taskNames = stringArrayText(value.list);
    if (text) oxkrtTest::dispose(text);
    return a;
  });
  // The wait is bounded so that a blocked getter is reported. It is an expectation and not an
  // assertion, so the test goes on to release the lock and free the threads.
  const bool answered = system.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
  EXPECT_TRUE(answered) << "a system getter waits for the task's lock";

  // A task getter queues on the lock: the lock counts it beside the holder.
  tStatus2 status;
  // The lookup takes a reference on the lock's wrapper, which keeps it valid while its count is
  // watched. The reference is given back at the end of the lock part of the test.
  nQZMSAI100::tMutexWrapper* wrapper = nQZOXKAI100::lookUpTaskLock(task, status);
  ASSERT_NE(wrapper, nullptr);
  auto channels = std::async(std::launch::async, [&] {
    uint32_t count = 0;
    LStrHandle text = nullptr;
    const int32_t code = get2181(task, 0x2181, &count, &text);
    if (text) oxkrtTest::dispose(text);
    return code == 0 ? count : 0xFFFFFFFFu;
  });
  // A count of 2 means the holder and one waiter. The second condition ends the loop if the getter
  // finishes without ever queueing, which would otherwise spin forever; the next check then fails.
  while (wrapper->lockCount.load() < 2 && channels.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
    std::this_thread::yield();
  EXPECT_EQ(channels.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  // Only after the release can the holder be joined and the waiting getter finish. A failed getter
  // would give 0xFFFFFFFF instead of the one channel.
  release.set_value();
  holder.join();
  EXPECT_EQ(channels.get(), 1u);
  nQZOXKAI100::tTaskMutexLock::dropReference(*wrapper);

  const tAnswers a = system.get();
  EXPECT_EQ(a.devices, 0);
  EXPECT_EQ(a.deviceNames, "Dev1;Dev2;Dev3;Chassis1;Mod1;Mod2;Chassis2;Switch1");
  EXPECT_EQ(a.major, 0);
  EXPECT_EQ(a.version, 25u);
  EXPECT_EQ(a.majorOfAny, 0);
  EXPECT_EQ(a.versionOfAny, 25u);
  EXPECT_EQ(a.tasks, 0);
  EXPECT_EQ(a.taskNames, "");
}

// The stored lists are the default store's sections of their kind, each
// kind apart; without a store they are empty again.
TEST_F(Lists, TheStoredListsNameWhatTheDefaultStoreHolds) {
  // A file left by an earlier run is removed first, so the store holds only what this test puts
  // into it.
  const std::filesystem::path path = testSupport::programDirectory() / "store_generatedAccessorLists.ini";
  std::filesystem::remove(path);
  qzvyxTesting::setDefaultStore(path.u16string());
  tTask* task = inputTask("Dev1/ai0");
  ASSERT_EQ(VyrSaveTask(task, str("storedTask"), str(""), 0, 1, 1, 0, &errorText), 0) << oxkrtTest::text(errorText);
  ASSERT_EQ(VyrSaveChannel(task, str("Dev1/ai0"), str("storedChannel"), str(""), 0, 1, 1, 0, &errorText), 0)
      << oxkrtTest::text(errorText);
  // Scales are not saved through the library: the store gains one as a section.
  std::ofstream(path, std::ios::binary | std::ios::app) << "\n[Scale storedScale]\nScaleType = Linear\n";

  struct tList {
    decltype(&get1267) get;
    uint32_t identifier;
    const char* stored;
  };
  const tList lists[] = {{get1267, 0x1267, "storedTask"}, {get1265, 0x1265, "storedChannel"},
                         {get1266, 0x1266, "storedScale"}};
  auto names = [&](const tList& list) {
    tValue value;
    // The list starts with an old entry, so an empty answer must really clear the array and not
    // merely leave it alone.
    value.list = tValue::stringArray({"old"});
    EXPECT_EQ(list.get(nullptr, list.identifier, &value.list, &errorText), 0) << oxkrtTest::text(errorText);
    return stringArrayText(value.list);
  };
  // Each getter must name its own kind alone, although the file now holds a task, a channel and a
  // scale.
  for (const tList& list : lists) EXPECT_EQ(names(list), list.stored) << std::hex << list.identifier;

  qzvyxTesting::clearDefaultStore();
  std::filesystem::remove(path);
  for (const tList& list : lists) EXPECT_EQ(names(list), "") << std::hex << list.identifier;
}

// The version's parts are what the framework answers.
TEST_F(Lists, TheVersionIsTheFrameworks) {
  // Each part pairs the export with the framework function of the same name, so the test needs no
  // version numbers of its own and compares the two answers.
  struct tPart {
    decltype(&get1272) get;
    decltype(&nQZMSAI100::get1272) framework;
    uint32_t identifier;
  };
  const tPart parts[] = {{get1272, nQZMSAI100::get1272, 0x1272},
                         {get1923, nQZMSAI100::get1923, 0x1923},
                         {get2F22, nQZMSAI100::get2F22, 0x2F22}};
  for (const tPart& part : parts) {
    tStatus2 status;
    uint32_t expected = 77, value = 77;
    part.framework(expected, status);
    ASSERT_EQ(status.getCode(), 0);
    EXPECT_EQ(part.get(nullptr, part.identifier, &value, &errorText), 0);
    EXPECT_EQ(value, expected) << std::hex << part.identifier;
  }
}

TEST_F(Lists, ATasksChannelsAreTracedByTheirFirstFive) {
  tTask* task = inputTask("Dev1/ai0:5");
  tValue value;
  tool->clear();
  EXPECT_EQ(get1273(task, 0x1273, &value.list, &errorText), 0);
  EXPECT_EQ(stringArrayText(value.list), "Dev1/ai0;Dev1/ai1;Dev1/ai2;Dev1/ai3;Dev1/ai4;Dev1/ai5");
  const auto traced = single("getChannels");
  EXPECT_EQ(tracingTests::shape(traced.results),
            "TaskChannelsValue.size:3,TaskChannelsValue[0]:79,TaskChannelsValue[1]:79,TaskChannelsValue[2]:79,"
            "TaskChannelsValue[3]:79,TaskChannelsValue[4]:79,extendedErrorInfoForPeekr:79,:23");
  // The traced size is the true 6, although only five elements are traced: the cut applies to the
  // elements and not to the count.
  EXPECT_EQ(traced.results[0].bytes, tracingTests::bytesOf(std::vector<int32_t>{6}.data(), 1));
  uint32_t count = 0;
  EXPECT_EQ(get2181(task, 0x2181, &count, &errorText), 0);
  EXPECT_EQ(count, 6u);
  EXPECT_EQ(get29BA(task, 0x29BA, &count, &errorText), 0);
  EXPECT_EQ(count, 1u);
  uint8_t done = 0;
  EXPECT_EQ(get1274(task, 0x1274, &done, &errorText), 0);
  EXPECT_EQ(done, 1);  // a task that does not run is done
}

// The framework's answer is a u32: any bit of it makes the task done, the
// high bytes as much as the low one.
TEST_F(Lists, DoneIsOneForAnyNonZeroAnswer) {
  tTask* task = inputTask();
  const struct {
    uint32_t answer;
    uint8_t done;
  } cases[] = {{0, 0}, {1, 1}, {2, 1}, {0x100, 1}, {0x80000000u, 1}, {0xFFFFFFFFu, 1}};
  // The case 0x100 has a zero low byte, so narrowing the answer to a byte would give 0; it has to
  // be compared with zero first. The preset 0xAA is neither result, so both 0 and 1 must be
  // written.
  for (const auto& c : cases) {
    qzvyxTesting::scriptNextDoneAnswer(c.answer);
    uint8_t done = 0xAA;
    EXPECT_EQ(get1274(task, 0x1274, &done, &errorText), 0);
    EXPECT_EQ(done, c.done) << c.answer;
  }
}

TEST_F(Lists, AFrameworkErrorEmptiesTheArrayAWrongIdentifierLeavesIt) {
  tTask* task = inputTask();
  tValue value;
  value.list = tValue::stringArray({"a", "b"});
  // 0x2181 belongs to another accessor, so the call is refused before the array is touched. The
  // scripted framework error below comes later in the call, when the old entries have to go.
  EXPECT_EQ(get230E(task, 0x2181, &value.list, &errorText), kErrorAttributeClassMismatch);
  EXPECT_EQ(stringArrayText(value.list), "a;b");
  qzvyxTesting::scriptNextGeneratedAccessorCode(kErrorInvalidTask);
  EXPECT_EQ(get230E(task, 0x230E, &value.list, &errorText), kErrorInvalidTask);
  EXPECT_EQ(stringArrayText(value.list), "");
  // The scripted error is used up by one call, so the same getter now succeeds and fills the
  // emptied array.
  EXPECT_EQ(get230E(task, 0x230E, &value.list, &errorText), 0);
  EXPECT_EQ(stringArrayText(value.list), "Dev1");
}

// --- Channel scope ---

class ChannelScope : public GeneratedAccessorTest {};

TEST_F(ChannelScope, APhysicalChannelMovesAndIsReadThere) {
  tTask* task = voltageTask("Dev1/ai0");
  // The blanks around the name are dropped: the getter gives back "Dev1/ai3" without them. The
  // selector stays "Dev1/ai0" after the move, because the channel keeps its name in the task when
  // its physical channel changes.
  LStrHandle name = oxkrtTest::hostString("  Dev1/ai3 ");
  const double before = qzvyxTesting::expectedScaledValue(task, 0, 5);
  ASSERT_EQ(set18F5(task, selector("Dev1/ai0"), 0x18F5, &name, &errorText), 0) << oxkrtTest::text(errorText);
  tValue value;
  EXPECT_EQ(get18F5(task, selector("Dev1/ai0"), 0x18F5, &value.text, &errorText), 0);
  EXPECT_EQ(oxkrtTest::text(value.text), "Dev1/ai3");
  EXPECT_NE(qzvyxTesting::expectedScaledValue(task, 0, 5), before);  // the signal of ai3
  oxkrtTest::dispose(name);
}

TEST_F(ChannelScope, TwoPhysicalChannelsAreRefusedWithTheirCount) {
  tTask* task = voltageTask("Dev1/ai0");
  LStrHandle names = oxkrtTest::hostString("Dev1/ai3, Dev1/ai4");
  qzvyxTesting::clearCallLog();
  EXPECT_EQ(set18F5(task, selector("Dev1/ai0"), 0x18F5, &names, &errorText), kErrorMoreThanOneTerminal);
  EXPECT_TRUE(qzvyxTesting::callsTo("nQZMSAI100::set18F5").empty());
  tStatus2 status;
  // The same refusal is repeated through the inner function, where the status can be seen: its
  // items are the attribute and the count 2. The framework's setter is passed in as the call to
  // make for the channels.
  nQZOXKAI100::nGenerated::setThroughChannels(*task, selector("Dev1/ai0"), names, 0x18F5, status,
                                              &nQZMSAI100::set18F5);
  EXPECT_EQ(status.getLine(), 1398u);
  EXPECT_EQ(reportablesTesting::itemsOf(status.getDescription()), "43=<{p:0x18F5 49=<{u:2");
  // The refusal leaves the channel where it was, on Dev1/ai0.
  tValue value;
  EXPECT_EQ(get18F5(task, selector(""), 0x18F5, &value.text, &errorText), 0);
  EXPECT_EQ(oxkrtTest::text(value.text), "Dev1/ai0");
  oxkrtTest::dispose(names);
}

TEST_F(ChannelScope, AFailedGetLeavesAnEmptyString) {
  tTask* task = voltageTask("Dev1/ai0");
  tValue value;
  value.text = oxkrtTest::hostString("old");
  // Both failures, a channel missing from the task and an attribute without a value, must leave an
  // empty string and not the caller's old text.
  EXPECT_EQ(get18F5(task, selector("Dev1/ai9"), 0x18F5, &value.text, &errorText), kErrorChannelNotInTask);
  EXPECT_EQ(oxkrtTest::text(value.text), "");
  EXPECT_EQ(get21E0(task, selector("Dev1/ai0"), 0x21E0, &value.text, &errorText), kErrorAttributeNotSupported);
  EXPECT_EQ(oxkrtTest::text(value.text), "");
}

TEST_F(ChannelScope, TedsUnitsAskForTheNameQualifiedWithTheTasksSession) {
  tTask* task = voltageTask("Dev1/ai0");
  qzvyxTesting::setTedsUnits(u"Dev1/ai0", u"Newtons");
  qzvyxTesting::setTaskSessionLocation(task, u"127.0.0.1:INIFILESTORAGE=store.ini");
  tValue value;
  qzvyxTesting::clearCallLog();
  // The name is trimmed, then the separator, "URL=" and the task's session location are added to
  // it. The logged argument shows the joined name that the framework receives.
  EXPECT_EQ(get21E0(task, selector(" Dev1/ai0 "), 0x21E0, &value.text, &errorText), 0) << oxkrtTest::text(errorText);
  EXPECT_EQ(oxkrtTest::text(value.text), "Newtons");
  EXPECT_EQ(qzvyxTesting::callsTo("nQZMSAI100::get21E0").back()["channel"],
            "Dev1/ai0::||::URL=127.0.0.1:INIFILESTORAGE=store.ini");
  // A name that holds a session's text, in any case, goes as it is.
  EXPECT_EQ(get21E0(task, selector("Dev1/ai0::||::url=other"), 0x21E0, &value.text, &errorText), 0);
  EXPECT_EQ(qzvyxTesting::callsTo("nQZMSAI100::get21E0").back()["channel"], "Dev1/ai0::||::url=other");
  // The units are set by channel name and not on the task, so they are cleared here for the tests
  // that follow.
  qzvyxTesting::setTaskSessionLocation(task, u"");
  qzvyxTesting::setTedsUnits(u"Dev1/ai0", u"");
}

// --- Fault conditions ---

class FaultRows : public GeneratedAccessorTest, public ::testing::WithParamInterface<tRow> {};

std::vector<tRow> faultRows() {
  std::vector<tRow> found;
  for (const tRow& row : kRows)
    if (valueFrom(row, "framework:faults:") || valueFrom(row, "framework:accessoryChanges")) found.push_back(row);
  return found;
}

TEST_P(FaultRows, ShowInTheTasksUsingTheChannelOnly) {
  const tRow& row = GetParam();
  const std::string source = row.value;
  const bool accessory = valueFrom(row, "framework:accessoryChanges");
  const bool outputs = outputSide(row);
  tTask* affected = outputs ? outputTask("Dev1/ao0") : inputTask("Dev1/ai0");
  // The second task uses the same kind of channel on another device and must stay clean, which
  // shows that the condition is looked up by the task's own channels.
  tTask* other = outputs ? outputTask("Dev2/ao0") : inputTask("Dev2/ai0");
  if (accessory) {
    qzvyxTesting::setAccessoryChanged(u"Dev1", true);
  } else {
    // The condition's name is whatever follows the last colon of the row's value. It is widened
    // character by character, which suits plain ASCII names.
    const std::string condition = source.substr(source.rfind(':') + 1);
    qzvyxTesting::setFaultCondition(outputs ? u"Dev1/ao0" : u"Dev1/ai0",
                                    std::u16string(condition.begin(), condition.end()), true);
  }
  tValue got, none;
  tool->clear();
  EXPECT_EQ(call(row, affected, selector(""), row.identifier, &got, &errorText), 0) << oxkrtTest::text(errorText);
  EXPECT_EQ(call(row, other, selector(""), row.identifier, &none, &errorText), 0);
  if (std::string(row.shape) == "bool") {
    EXPECT_EQ(got.byte, 1);
    EXPECT_EQ(none.byte, 0);
  } else {
    EXPECT_EQ(stringArrayText(got.list), accessory ? "Dev1" : outputs ? "Dev1/ao0" : "Dev1/ai0");
    EXPECT_EQ(stringArrayText(none.list), "");
    // The element's traced name is cut to 31 characters.
    const auto calls = callsOf(row.cookie);
    // Two calls were traced, the affected task's first. Its result 0 is the list's size, so result
    // 1 is the first element.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].results[1].name, (std::string(row.label) + "[0]").substr(0, 31));
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, FaultRows, ::testing::ValuesIn(faultRows()),
                         [](const auto& info) { return std::string(info.param.exportName); });

// A plain test on a parameterized fixture: it has no parameter, so it must look rows up by name
// and not call GetParam.
TEST_F(FaultRows, LongLabelsAreCutAsTheToolTakesThem) {
  EXPECT_EQ(faultRows().size(), 40u);
  // The first label fills all 31 characters before its index begins, so "[0]" is lost entirely.
  // The second keeps the bracket but loses the digit, so elements of either list cannot be told
  // apart by their traced names.
  EXPECT_EQ((std::string(rowOf("get2A99").label) + "[0]").substr(0, 31), "ReadCommonModeRangeErrorChansVa");
  EXPECT_EQ((std::string(rowOf("get3190").label) + "[0]").substr(0, 31), "ReadInputLimitsFaultChansValue[");
  EXPECT_STREQ(rowOf("get29E6").cookie, rowOf("get29E8").cookie);
}

TEST_F(FaultRows, ALoopBackInputBeyondItsRangeIsOverloaded) {
  tTask* outputs = outputTask("Dev1/ao0");
  RefnumCookie refnum = 0;
  tTask* inputs = create(uniqueName(), "", 1, &refnum);
  // The input loops back the first output with a range of -1 to 1 V. At the start nothing is out
  // of range; once 5 V is written to the output, the input is overloaded.
  ASSERT_EQ(VyrCreateAIVoltageChan(nullptr, refnum, str("Dev1/aoloop0"), str(""), waveformTest::kTerminalDefault, -1.0,
                                   1.0, waveformTest::kVolts, str(""), str(""), str("")),
            0);
  uint8_t overloaded = 7;
  EXPECT_EQ(get2174(inputs, nullptr, 0x2174, &overloaded, &errorText), 0);
  EXPECT_EQ(overloaded, 0);
  const double volts = 5.0;
  int32_t written = 0;
  ASSERT_EQ(VyrWrite1Chan1SampF64(outputs, 10.0, 1, &volts, &written, errorText), 0) << oxkrtTest::text(errorText);
  EXPECT_EQ(get2174(inputs, nullptr, 0x2174, &overloaded, &errorText), 0);
  EXPECT_EQ(overloaded, 1);
  // The written level belongs to the simulated output and not to this test, so it is reset to keep
  // 5 V from reaching later loop-back reads.
  qzvyxTesting::resetOutputLevels();
}

}  // namespace
}  // namespace generatedAccessorTest

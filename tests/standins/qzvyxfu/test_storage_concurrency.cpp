// Storage sessions under load: readers that run beside a saving writer
// always see one committed state, and two processes saving into one store
// keep each other's changes.
#include <atomic>
#include <cstdlib>
#include <thread>

#include <qzvyx/taskApi.h>

#include "storageTesting.h"
#include "thisProgram.h"

namespace {

using namespace storageTest;

constexpr const char* kChildVariable = "QZ_STORAGE_CHILD";  // "<store path>|<role>"
constexpr int kRounds = 15;

// Sets Beta's two attributes to one value and saves.
void saveBoth(nQZMS100::iStorageSession* session, double value) {
  // Both attributes go into one writer and out with one save, so every state this function commits
  // holds them equal. The concurrency test builds on that: two different values can only come from
  // a mix of states.
  Writer writer(session);
  tStatus2 status;
  writer->setAttributeF64(guid(kBeta), 0x30, value, status);
  writer->setAttributeF64(guid(kBeta), 0x31, value, status);
  writer->save(status);
  ASSERT_EQ(status.getCode(), 0);
}

TEST(StorageConcurrency, QueriesBesideASavingWriterSeeOneState) {
  StoreFile store;
  Session session(store.url());
  ASSERT_EQ(session.code, 0);
  // The readers count a failed status as torn, just like unequal values, so both attributes get a
  // value before the first thread starts.
  saveBoth(session.session, 0);
  std::atomic<bool> done{false};
  std::atomic<int> torn{0}, queries{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 4; ++t)
    readers.emplace_back([&] {
      while (!done) {
        // Both reads go through the same Reader, which is what must tie them to one state. A new
        // one is made on each pass, so later passes can meet later saves.
        Reader reader(session.session);
        tStatus2 status;
        const double a = reader->getAttributeF64(guid(kBeta), 0x30, status);
        const double b = reader->getAttributeF64(guid(kBeta), 0x31, status);
        if (status.getCode() != 0 || a != b) ++torn;
        ++queries;
      }
    });
  for (int round = 1; round <= 40; ++round) {
    // An open writer with edits blocks no query.
    Writer open(session.session);
    tStatus2 status;
    // This edit is never saved through its own writer. If it leaked, a reader would find -1 beside
    // the last round's value and count it as torn.
    open->setAttributeF64(guid(kBeta), 0x30, -1, status);
    saveBoth(session.session, round);
  }
  // The readers loop until they see this flag, so it has to be set before the joins or they would
  // never return.
  done = true;
  for (std::thread& t : readers) t.join();
  EXPECT_EQ(torn.load(), 0);
  EXPECT_GT(queries.load(), 0);
  Reader reader(session.session);
  tStatus2 status;
  EXPECT_EQ(reader->getAttributeF64(guid(kBeta), 0x31, status), 40);
}

// The child: saves a task and an attribute of its own object each round.
class ChildSavesIntoTheStore final : public ::testing::Test {
 public:
  void TestBody() override;
};
// Only the initializer's side effect matters, which registers the child test under its environment
// variable. Nothing reads the constant.
[[maybe_unused]] const bool kChildRegistered =
    testSupport::registerChildTest<::testing::Test, ChildSavesIntoTheStore>(kChildVariable, "StorageConcurrency",
                                                                            "ChildSavesIntoTheStore");

void ChildSavesIntoTheStore::TestBody() {
  const char* argument = std::getenv(kChildVariable);
  const std::string text(argument);
  const std::string path = text.substr(0, text.find('|')), role = text.substr(text.find('|') + 1);
  const std::u16string path16(path.begin(), path.end()), role16(role.begin(), role.end());
  qzvyxTesting::setDefaultStore(path16);
  nQZMSAI100::tTask* task = qzvyxTesting::createTask(u"child" + role16);
  ASSERT_NE(task, nullptr);
  Session session(u"127.0.0.1:INIFILESTORAGE=" + path16);
  ASSERT_EQ(session.code, 0);
  // Each role edits an object of its own, so the children never overwrite each other's attribute
  // and the last round's value, 14, must survive for both.
  const tSSGUID object = guid(role == "A" ? kBeta : kAlpha);
  for (int round = 0; round < kRounds; ++round) {
    tStatus2 status;
    const std::string name = "task" + role + std::to_string(round);
    nQZMSAI100::MAPISaveTask(task, std::u16string(name.begin(), name.end()), u"", 0, 1, 1, 0, status);
    Writer writer(session.session);
    writer->setAttributeI32(object, 0x20, round, status);
    writer->save(status);
    ASSERT_EQ(status.getCode(), 0) << round;
  }
  qzvyxTesting::destroyTask(task);
  qzvyxTesting::clearDefaultStore();
}

TEST(StorageConcurrency, TwoProcessesSavingIntoOneStoreKeepEveryChange) {
  StoreFile store;
  const std::string path = store.path().string();
  // Both children are started before either is waited for, so that their saves can overlap.
  testSupport::tProgramRun a = testSupport::startThisProgram("StorageConcurrency.ChildSavesIntoTheStore",
                                                             kChildVariable, path + "|A");
  testSupport::tProgramRun b = testSupport::startThisProgram("StorageConcurrency.ChildSavesIntoTheStore",
                                                             kChildVariable, path + "|B");
  EXPECT_EQ(testSupport::waitForThisProgram(a), 0);
  EXPECT_EQ(testSupport::waitForThisProgram(b), 0);
  qzvyxTesting::dropLoadedStores();
  Session session(store.url());
  ASSERT_EQ(session.code, 0);
  Reader reader(session.session);
  tStatus2 status;
  // Each child makes two saves a round, the task and the attribute. Two children over 15 rounds
  // give 4 * 15 = 60 changes on top of 7, so 67 is expected and a lost save would leave less.
  EXPECT_EQ(reader->getLastChangeNumber(status), uint64_t(7 + 4 * kRounds));
  EXPECT_EQ(reader->getAttributeI32(guid(kBeta), 0x20, status), kRounds - 1);
  EXPECT_EQ(reader->getAttributeI32(guid(kAlpha), 0x20, status), kRounds - 1);
  std::vector<std::u16string> tasks;
  reader->appendObjectNamesForStorageClassSortedByName(nQZVYXA100::kStorageClassTask, tasks, status);
  // The role is part of the task name, taskA0 to taskA14 and taskB0 to taskB14, so 30 distinct
  // names must be stored.
  EXPECT_EQ(tasks.size(), size_t(2 * kRounds));
  EXPECT_EQ(status.getCode(), 0);
}

}  // namespace

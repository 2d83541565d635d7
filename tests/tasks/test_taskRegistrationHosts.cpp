// The refnum registration on an older host: without UDRegisterSesnKind4 the
// registration goes through the next older function, always with the class
// "QZVYR"; a refusal still gives kErrorRefnumRegistration.
#include "taskTestSupport.h"

namespace {

using namespace taskTest;

TEST_F(TaskTest, RegistersThroughTheOlderFunction) {
  RefnumCookie refnum = 0;
  ASSERT_NE(create("older", "Dev1/ai0", 0, &refnum), nullptr);
  auto registrations = oxkrtTesting::sessionRegistrations();
  ASSERT_EQ(registrations.size(), 1u);
  const auto& r = registrations[0];
  EXPECT_EQ(r.function, EXPECTED_REGISTRATION);
  EXPECT_EQ(r.className, "QZVYR");
  EXPECT_EQ(r.typeName, "Task");
  EXPECT_EQ(r.kind, r.function == "UDRegisterSesn" ? 0 : 21);
  EXPECT_EQ(r.refObjPtr, refnum);
  EXPECT_EQ(r.mode, 3);
  EXPECT_EQ(r.library, "qzoxkaiu.*");
  EXPECT_EQ(r.createProc, "VyrAutoCreateTask");
  EXPECT_EQ(r.destroyProc, "VyrAutoDestroyTask");
  EXPECT_EQ(VyrDestroyTask110(refnum, &errorText), 0);
}

TEST_F(TaskTest, ARefusalGivesTheRegistrationError) {
  oxkrtTesting::setRegistrationResult(-1);
  RefnumCookie refnum = oxkrtTesting::newRefnum("refusedOlder");
  LStrHandle name = oxkrtTest::hostString("refusedOlder");
  EXPECT_EQ(VyrCreateTask110(refnum, name, nullptr, 1, nullptr, &errorText), kErrorRefnumRegistration);
  oxkrtTest::dispose(name);
}

}  // namespace

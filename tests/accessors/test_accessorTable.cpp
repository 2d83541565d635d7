// Every typed accessor export on attributes of its class: a get gives the
// common value of the addressed channels or timing objects in the host's
// form, a set writes the host's value into every one of them (state 1), a
// reset returns every one to its default (state 0); the selector stays in
// the task as its active-channel string.
#include "accessorRows.h"

namespace accessorTest {
namespace {

class EveryAccessor : public AccessorTest, public ::testing::WithParamInterface<tRow> {};

TEST_P(EveryAccessor, ReachesEveryAddressedAttribute) {
  const tRow& row = GetParam();
  const std::string op = std::string(row.name).substr(0, 3);
  const std::string selectorText = row.channel ? "Dev1/ai0:1" : "Dev1";
  std::vector<tAttributeOwner*> addressed = owners(row.channel);
  ASSERT_EQ(addressed.size(), 2u);
  for (tAttributeOwner* owner : addressed) seed(*owner, row.id, row.cls, op == "set" ? "" : row.value);

  qzvyxTesting::clearCallLog();
  std::string out;
  const int32_t code = row.call(task, selector(selectorText), row.id, &errorText, row.value, out);
  ASSERT_EQ(code, 0) << oxkrtTest::text(errorText);
  EXPECT_EQ(narrow(activeChannelString()), selectorText);
  if (op == "get") {
    EXPECT_EQ(out, row.expected);
    EXPECT_EQ(notVerifiedMarks(), 0u);
  } else {
    for (tAttributeOwner* owner : addressed) EXPECT_EQ(held(*owner, row.id, row.cls), row.expected);
    EXPECT_GT(notVerifiedMarks(), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Exports, EveryAccessor, ::testing::ValuesIn(accessorRows()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace accessorTest

// Session-qualified object names: qualifying with a configuration session or
// with a host application's store, and splitting a qualified name back.
#include <gtest/gtest.h>

#include <qzoxkai_nr_mbcs.h>
#include <qzstatus/statusCodes.h>
#include <qzvyx/tConfigSessionManager.h>

#include "source/qzoxkai/tasks/oxkutility.h"

namespace nQZOXKAI100 {
namespace {

// Each char becomes one UTF-16 unit with no decoding, so the test strings have to stay ASCII;
// narrow() likewise cuts each unit back to one char.
tCaseInsensitiveWString wide(const char* text) {
  tCaseInsensitiveWString out;
  for (const char* c = text; *c; ++c) out.str().push_back(static_cast<char16_t>(*c));
  return out;
}
std::string narrow(const tCaseInsensitiveWString& text) { return std::string(text.str().begin(), text.str().end()); }

TEST(QualifiedNames, SplitCases) {
  struct Case {
    const char* input;
    const char* plain;
    const char* tail;
  };
  // A separator counts only with URL= or hostname= after it, in whatever letter case; "A::||::B"
  // therefore stays whole with an empty tail. Where two markers follow each other, the split is at
  // the second: the plain name keeps "::||::hostname=B" and the tail is "C".
  const Case cases[] = {
      {"A::||::URL=B", "A", "B"},
      {"A::||::hostname=B", "A", "B"},
      {"A::||::B", "A::||::B", ""},
      {"::||::URL=", "", ""},
      {"A::||::hostname=B::||::URL=C", "A::||::hostname=B", "C"},
      {"A::||::uRl=B", "A", "B"},
      {"A::||::HOSTNAME=B", "A", "B"},
      {"plain", "plain", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    tStatus2 status;
    // Both outputs start with leftover text, so one that the split fails to write shows up even
    // where the expected result is empty.
    tCaseInsensitiveWString tail = wide("old"), plain = wide("old");
    splitQualifiedName(wide(c.input), tail, plain, status);
    EXPECT_EQ(narrow(plain), c.plain) << c.input;
    EXPECT_EQ(narrow(tail), c.tail) << c.input;
    EXPECT_EQ(status.getCode(), 0);
    // In place: the input is also the plain-name output.
    tCaseInsensitiveWString name = wide(c.input);
    splitQualifiedName(name, tail, name, status);
    EXPECT_EQ(narrow(name), c.plain) << c.input;
    EXPECT_EQ(narrow(tail), c.tail) << c.input;
  }
}

TEST(QualifiedNames, SessionTextIsAppendedUnlessAMarkerIsThere) {
  tStatus2 status;
  nQZMSAI100::tConfigSessionManager* manager = nQZMSAI100::tConfigSessionManager::getInstance(status);
  nQZMSAI100::tConfigSession* session = nullptr;
  manager->getSessionForURL(u"127.0.0.1:INIFILESTORAGE=C:\\stores\\q.ini", session, status);
  ASSERT_EQ(status.getCode(), 0);
  nQZMDBG100::tWideString text;
  manager->getURLForSession(session, text, status);
  // With an empty text the comparison below would hold even if nothing had been appended.
  ASSERT_FALSE(text.empty());

  tCaseInsensitiveWString name = wide("Dev1");
  qualifyNameWithSession(session, name, status, "test", 1);
  // The session's text follows the name directly, so any separator must already be part of that
  // text.
  EXPECT_EQ(name.str(), u"Dev1" + text);

  // Here the bare separator is enough: "Dev1::||::x" gets no session text, although
  // splitQualifiedName would not split such a name.
  for (const char* typed : {"Dev1::||::x", "Dev1::||::url=C:\\other.ini", "Dev1::||::HostName=box"}) {
    tCaseInsensitiveWString same = wide(typed);
    qualifyNameWithSession(session, same, status, "test", 1);
    EXPECT_EQ(narrow(same), typed);
  }
  // The default store's session (none given) adds nothing.
  tCaseInsensitiveWString plain = wide("Dev1");
  qualifyNameWithSession(nullptr, plain, status, "test", 1);
  EXPECT_EQ(narrow(plain), "Dev1");
  EXPECT_EQ(status.getCode(), 0);
}

}  // namespace
}  // namespace nQZOXKAI100

/*
 * Exercises the in-place JSON writer and the reader on plain C strings. The writer tests start
 * from copyToJsonBuffer, which returns the text's last character, and pass the position returned
 * by one insert to the next. The inserts get no capacity, so the buffer must carry the 'J' marker
 * in its last byte; the Growing forms call back for a larger buffer and retry. The reader tests
 * run tables of texts through parsing, container and member search, unescaping and number reading,
 * and check how far each text was read as well as what was refused.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "utilities/json.h"

using namespace nQZOXKAI100;

namespace {

// A JSON text buffer of a given capacity holding `text`.
struct Buffer {
  std::vector<char> bytes;
  char* last;  // the text's last character
  // The fill of 'x' makes sure that the terminator, the zero fill and the marker seen later were
  // written by copyToJsonBuffer and were not there by chance.
  Buffer(size_t capacity, const char* text) : bytes(capacity, 'x') {
    last = copyToJsonBuffer(bytes.data(), capacity, text);
  }
  std::string text() const { return bytes.data(); }
  char* at(size_t offset) { return bytes.data() + offset; }
};

TEST(JsonWriter, InsertsAtBackAndFront) {
  Buffer b(64, "{}");
  ASSERT_EQ(*b.last, '}');
  // The closing bracket as position puts the member before it, the opening one right after it. The
  // result points behind the new text, which at the back is the moved closing bracket and so the
  // next position.
  char* end = insertJsonInt(b.last, "a", 1);
  ASSERT_TRUE(end);
  EXPECT_EQ(b.text(), R"({"a":1})");
  EXPECT_EQ(*end, '}');
  ASSERT_TRUE(insertJsonString(end, "b", "x"));
  EXPECT_EQ(b.text(), R"({"a":1,"b":"x"})");
  ASSERT_TRUE(insertJsonInt(b.at(0), "c", 2));
  EXPECT_EQ(b.text(), R"({"c":2,"a":1,"b":"x"})");
  EXPECT_EQ(b.bytes.back(), 'J');
  EXPECT_EQ(b.bytes[b.text().size() + 1], 0);  // the zero fill stays
}

TEST(JsonWriter, EmptyContainersTakeNoComma) {
  struct Case {
    const char* text;
    size_t at;
    const char* expected;
  };
  // Whitespace between the brackets still counts as empty. In the first text offset 5 is the
  // closing brace, after four whitespace characters; offset 0 is the opening one, so there the
  // whitespace ends up behind the member.
  const Case cases[] = {
      {"{ \t\r\n}", 5, "{ \t\r\n\"k\":7}"},
      {"{ \t\r\n}", 0, "{\"k\":7 \t\r\n}"},
      {"{\"o\":[]}", 6, "{\"o\":[\"k\":7]}"},
      {"{\"o\":[ ]}", 5, "{\"o\":[\"k\":7 ]}"},
      {"", 0, "\"k\":7"},  // the text ends at the insertion place
  };
  for (const auto& c : cases) {
    Buffer b(64, c.text);
    ASSERT_TRUE(insertJsonInt(b.at(c.at), "k", 7)) << c.text;
    EXPECT_EQ(b.text(), c.expected) << c.text;
  }
}

TEST(JsonWriter, NestedObjectsAndValuesWithoutNames) {
  Buffer b(128, "{}");
  char* end = insertJsonString(b.last, "file", "f.cpp");
  char* object = insertJsonObject(end, "info");
  ASSERT_TRUE(object);
  // insertJsonObject returns the place after the nested braces, so one back is the inner closing
  // brace, where nested members go. After the last of them, inner + 1 is the outer closing brace;
  // the old object pointer is stale by then.
  char* inner = insertJsonUint(object - 1, "n", 4000000000u);
  inner = insertJsonInt(inner, "m", -3);
  ASSERT_TRUE(inner);
  ASSERT_TRUE(insertJsonLine(inner + 1, 12));
  EXPECT_EQ(b.text(), R"({"file":"f.cpp","info":{"n":4000000000,"m":-3},"line":12})");

  Buffer a(32, "[]");
  ASSERT_TRUE(insertJsonString(insertJsonInt(a.last, nullptr, 5), nullptr, "s"));
  EXPECT_EQ(a.text(), R"([5,"s"])");
}

TEST(JsonWriter, NoRoomChangesNothing) {
  Buffer b(8, "{}");  // free space: 4 bytes
  const std::vector<char> before = b.bytes;
  EXPECT_FALSE(insertJsonString(b.last, nullptr, "abc"));  // 5 bytes
  EXPECT_EQ(b.bytes, before);
  // Exactly full: six characters, the terminator and the marker make 8, and a fit with nothing to
  // spare is accepted.
  ASSERT_TRUE(insertJsonString(b.last, nullptr, "ab"));  // 4 bytes
  EXPECT_EQ(b.text(), R"({"ab"})");
  EXPECT_EQ(b.bytes[7], 'J');

  EXPECT_FALSE(insertJsonString(nullptr, "a", "b"));
  char small[3];
  EXPECT_FALSE(copyToJsonBuffer(small, sizeof small, "{}"));  // needs length + 2 bytes
  char bare[4] = {'{', '}', 0, 'q'};
  EXPECT_TRUE(copyToJsonBuffer(bare, sizeof bare, nullptr));  // keeps its text, gets its marker
  EXPECT_EQ(bare[3], 'J');
  bare[3] = 'q';
  EXPECT_FALSE(insertJsonString(bare + 1, nullptr, ""));  // no marker: refused
}

TEST(JsonWriter, Escaping) {
  struct Case {
    const char* text;
    const char* escaped;
  };
  const Case cases[] = {
      {"line\nfeed", R"(line\nfeed)"},
      {"\x01", R"(\u0001)"},
      {"\x7f\x1f", R"(\u007f\u001f)"},
      {"\"q\" \\ /", R"(\"q\" \\ /)"},
      {"\b\f\r\t", R"(\b\f\r\t)"},
      {"caf\xc3\xa9", "caf\xc3\xa9"},
  };
  for (const auto& c : cases) {
    char out[64] = {};
    char* end = escapeJsonString(out, c.text);
    EXPECT_EQ(std::string(out, end), c.escaped) << c.escaped;
    // Length and writer must agree byte for byte, or a caller that sizes its room by the length
    // would overrun it or leave a gap.
    EXPECT_EQ(escapedJsonLength(c.text), std::strlen(c.escaped));
  }
  Buffer b(64, "{}");
  ASSERT_TRUE(insertJsonString(b.last, "n\"", "a\nb"));
  EXPECT_EQ(b.text(), R"({"n\"":"a\nb"})");
}

// Grows by moving the text into a buffer twice as large.
struct Growable {
  std::vector<char> bytes;
  int grows = 0, limit = 100;
  static char* grow(char* position, void* context) {
    auto* g = static_cast<Growable*>(context);
    if (g->grows++ == g->limit) return nullptr;
    // Kept as an offset, because the swap below puts the text at another address and the old block
    // goes away on return.
    const size_t offset = position - g->bytes.data();
    std::vector<char> bigger(g->bytes.size() * 2);
    std::memcpy(bigger.data(), g->bytes.data(), g->bytes.size());
    // Runs after the copy: null text keeps what is already there and sets the marker at the new
    // last byte, without which the retried insert would be refused.
    copyToJsonBuffer(bigger.data(), bigger.size(), nullptr);
    g->bytes.swap(bigger);
    return g->bytes.data() + offset;
  }
};

TEST(JsonWriter, GrowingInsertsRetryUntilTheyFit) {
  Growable g;
  g.bytes.resize(4);
  char* p = copyToJsonBuffer(g.bytes.data(), 4, "{}");
  // With this member the text has 30 characters, 32 bytes with terminator and marker, so one
  // insert grows the buffer from 4 to 8, 16 and 32 before it fits. The later ones take it to 64.
  p = insertJsonStringGrowing(p, "name", "a long enough value", &Growable::grow, &g);
  p = insertJsonIntGrowing(p, "i", -1, &Growable::grow, &g);
  p = insertJsonUintGrowing(p, "u", 1, &Growable::grow, &g);
  p = insertJsonObjectGrowing(p, "o", &Growable::grow, &g);
  ASSERT_TRUE(p);
  EXPECT_EQ(std::string(g.bytes.data()), R"({"name":"a long enough value","i":-1,"u":1,"o":{}})");
  EXPECT_GT(g.grows, 1);

  Growable refuses;
  refuses.bytes.resize(4);
  refuses.limit = 0;
  p = copyToJsonBuffer(refuses.bytes.data(), 4, "{}");
  p = insertJsonStringGrowing(p, "a", "b", &Growable::grow, &refuses);
  EXPECT_FALSE(p);
  EXPECT_FALSE(insertJsonIntGrowing(p, "c", 1, &Growable::grow, &refuses));  // a chain stops at the first failure
  EXPECT_EQ(std::string(refuses.bytes.data()), "{}");
}

TEST(JsonReader, Grammar) {
  struct Case {
    const char* text;
    uint32_t kind;  // kJsonTokenError: rejected
    size_t consumed;
    bool fraction;
  };
  // Text after the value is no error: -0.5E-3 followed by a comma stops at 7. Numbers are looser
  // than in standard JSON, with leading zeros and empty digit runs, but an e needs a sign or a
  // digit behind it, so 1e+ passes and 1e does not.
  const Case cases[] = {
      {R"("abc")", kJsonTokenString, 5, false},
      {R"("a\"b\/\u00E9\n")", kJsonTokenString, 16, false},
      {"\"\xc3\xa9\"", kJsonTokenString, 4, false},
      {R"("\uZZ00")", kJsonTokenError, 0, false},
      {R"("\u00e")", kJsonTokenError, 0, false},
      {R"("\x")", kJsonTokenError, 0, false},
      {"\"tab\there\"", kJsonTokenError, 0, false},
      {"\"unterminated", kJsonTokenError, 0, false},
      {"-", kJsonTokenNumber, 1, false},  // accepted on purpose: every run of digits may be empty
      {"1.", kJsonTokenNumber, 2, true},
      {"01", kJsonTokenNumber, 2, false},
      {"1e+", kJsonTokenNumber, 3, true},
      {"-0.5E-3,", kJsonTokenNumber, 7, true},
      {"1e", kJsonTokenError, 0, false},
      {"+1", kJsonTokenError, 0, false},
      {"{}", kJsonTokenObject, 2, false},
      {R"({ "a" : [1, 2, {"b":null}] , "c":true})", kJsonTokenObject, 38, false},
      {R"({"a":1,})", kJsonTokenError, 0, false},
      {"[1,]", kJsonTokenError, 0, false},
      {"[1 2]", kJsonTokenError, 0, false},
      {R"({"a"})", kJsonTokenError, 0, false},
      {"{1:2}", kJsonTokenError, 0, false},
      {"[", kJsonTokenError, 0, false},
      {"[ ]", kJsonTokenArray, 3, false},
      {"true", kJsonTokenBoolean, 4, false},
      {"false", kJsonTokenBoolean, 5, false},
      {"null", kJsonTokenNull, 4, false},
      {"True", kJsonTokenError, 0, false},
      {"nul", kJsonTokenError, 0, false},
      {" 1", kJsonTokenError, 0, false},  // no whitespace before the value
  };
  for (const auto& c : cases) {
    JsonToken t;
    const char* end = parseJsonValue(c.text, &t);
    EXPECT_EQ(t.kind, c.kind) << c.text;
    if (c.kind == kJsonTokenError) {
      EXPECT_FALSE(end) << c.text;
      continue;
    }
    ASSERT_TRUE(end) << c.text;
    EXPECT_EQ(size_t(end - c.text), c.consumed) << c.text;
    EXPECT_EQ(t.hasFractionOrExponent, c.fraction) << c.text;
  }
  JsonToken t;
  parseJsonValue(R"("a\nb")", &t);
  // A string token covers the raw content between the quotes, with its escapes still undecoded, so
  // the length here is 4.
  EXPECT_EQ(std::string(t.start, t.length), R"(a\nb)");
  parseJsonValue("true", &t);
  EXPECT_TRUE(t.booleanValue());
  parseJsonValue("false", &t);
  EXPECT_FALSE(t.booleanValue());
}

TEST(JsonReader, DeepNestingIsRefusedNotFollowed) {
  auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  EXPECT_TRUE(parseJsonValue(nested(100).c_str(), nullptr));
  EXPECT_FALSE(parseJsonValue(nested(100000).c_str(), nullptr));
}

TEST(JsonReader, ContainerEnd) {
  const char* text = R"({"a":[1,"}"]} tail)";
  // The result is the closing bracket itself, so it can serve as an insert position. The brace at
  // offset 9 is inside a string and does not end the object.
  EXPECT_EQ(findJsonContainerEnd(text), text + 12);
  EXPECT_EQ(findJsonContainerEnd(text + 5), text + 11);
  EXPECT_FALSE(findJsonContainerEnd(" {}"));
  EXPECT_FALSE(findJsonContainerEnd(R"({"a":})"));
  EXPECT_FALSE(findJsonContainerEnd("1"));
}

TEST(JsonReader, FindMember) {
  struct Case {
    const char* text;
    const char* name;
    const char* value;  // the text at the member's value, or null
  };
  // Names are compared after decoding, so an escaped u0061 matches a. Leading whitespace is
  // skipped here, which findJsonContainerEnd does not do.
  const Case cases[] = {
      {R"( { "x" : 1 , "line": 7 })", "line", "7 }"},
      {R"({"\u0061":"A"})", "a", R"("A"})"},
      {R"({"A":1})", "a", nullptr},  // case matters
      {"{}", "a", nullptr},
      {R"(["a"])", "a", nullptr},
      {R"({"x":{"line":1}})", "line", nullptr},  // the object's own members only
      {R"({"x":1,})", "y", nullptr},
      {R"({"x":bad,"y":1})", "y", nullptr},
      {R"({"x":1 "y":2})", "y", nullptr},
      {R"({"x":1,"x":2})", "x", "1,\"x\":2}"},  // the first of two
  };
  for (const auto& c : cases) {
    const char* found = findJsonMember(c.text, c.name);
    if (!c.value) {
      EXPECT_FALSE(found) << c.text;
    } else {
      ASSERT_TRUE(found) << c.text;
      EXPECT_STREQ(found, c.value) << c.text;
    }
  }
}

TEST(JsonReader, Unescape) {
  struct Case {
    const char* content;
    bool ok;
    std::string decoded;  // what the destination holds, in either case
  };
  // The surrogate pair d83d de00 gives 0x10000 + 0x3d * 0x400 + 0x200 = 0x1F600, four bytes of
  // UTF-8. An escaped zero is refused, as it would end the C string early.
  const Case cases[] = {
      {R"(\ud83d\ude00)", true, "\xF0\x9F\x98\x80"},
      {R"(caf\u00e9 \u20AC)", true, "caf\xc3\xa9 \xe2\x82\xac"},
      {R"(\"\\\/\b\f\n\r\t)", true, "\"\\/\b\f\n\r\t"},
      {R"(a\u0000b)", false, "a"},
      {R"(ab\)", false, "ab"},
      {R"(\ud83d)", false, ""},
      {R"(x\ud83dy)", false, "x"},
      {R"(\q)", false, ""},
      {R"(\u12)", false, ""},
  };
  for (const auto& c : cases) {
    char out[32];
    // The fill holds no zero, so the comparison works only if the call wrote a terminator. That
    // includes failures, which leave the characters decoded before the bad escape.
    std::memset(out, 'z', sizeof out);
    char* end = unescapeJsonString(c.content, std::strlen(c.content), out);
    EXPECT_EQ(end != nullptr, c.ok) << c.content;
    EXPECT_EQ(std::string(out), c.decoded) << c.content;
    if (end) {
      EXPECT_EQ(end, out + c.decoded.size());
    }
  }
}

TEST(JsonReader, ReadU32) {
  struct Case {
    const char* text;
    uint32_t value;
  };
  // A leading zero means octal, so 010 is 8 and 08 stops before the 8 with 0. Fractions are cut
  // off and negative numbers wrap modulo 2^32: -3.9 becomes -3, then 4294967293. What is no number
  // or does not fit gives 0, which looks the same as a real 0.
  const Case cases[] = {
      {"42", 42},         {" \n42,", 42},      {"3.9", 3},         {"010", 8},
      {"08", 0},          {"-1", 4294967295u}, {"-3.9", 4294967293u}, {"4e1", 40},
      {"1e+", 1},         {"1.", 1},           {"-", 0},           {"\"42\"", 0},
      {"true", 0},        {"4294967295", 4294967295u},            {"4294967296", 0},
      {"1e10", 0},        {"99999999999999999999", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(readJsonU32(c.text), c.value) << c.text;
  // A number of any length is read where it stands.
  const std::string longOctal = std::string(66, '0') + "42", longFraction = "1." + std::string(68, '0');
  EXPECT_EQ(readJsonU32(longOctal.c_str()), 34u);
  EXPECT_EQ(readJsonU32(longFraction.c_str()), 1u);
  EXPECT_EQ(readJsonU32((longOctal + ",\"x\":7}").c_str()), 34u);
  EXPECT_EQ(readJsonU32(("-" + std::string(70, '9')).c_str()), 0u);
  // The range is lopsided: down to -2^31 for negative numbers, up to 2^32 - 1 for positive ones.
  EXPECT_EQ(readJsonU32("-2147483648"), 2147483648u);
  EXPECT_EQ(readJsonU32("-2147483649"), 0u);
}

}  // namespace

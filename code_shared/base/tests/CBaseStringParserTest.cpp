/*
 * Runs the string parser over short texts and checks what a read returns together with where it
 * leaves the parser. The table tests build a new parser for each case, so one case can't disturb
 * the next. The later tests chain calls on one parser, where a step starts at the position the
 * step before it left; ASSERT_TRUE ends the test when a needed step fails.
 */
#include "code_shared/base/CBaseStringParser.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Blanks are skipped before the sign and between sign and digits, so "  -  42" ends at 7, the
// length of the text. Without requireDigits, "+x" succeeds with 0 and uses up just the sign. A
// failed read puts the position back to 0, even after leading blanks as in "  x".
TEST(CBaseStringParserTest, ReadInt) {
  struct Case {
    std::string text;
    bool requireDigits;
    bool ok;
    int32_t value;
    size_t position;  // after the call
  } cases[] = {
      {"  -  42", false, true, -42, 7}, {"+x", false, true, 0, 1},          {"x", true, false, 0, 0},
      {"  x", true, false, 0, 0},       {"4294967297", false, true, 1, 10},  // wraps at 32 bits
      {"", false, false, 0, 0},         {"-", false, false, 0, 0},
  };
  for (const Case& c : cases) {
    CBaseStringParser p(c.text, false);
    int32_t v = 0;
    EXPECT_EQ(p.ReadInt(v, c.requireDigits), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
    EXPECT_EQ(p.GetPosition(), c.position) << c.text;
  }
}

// An exponent letter without digits is used up but doesn't change the value: "1.5e" gives 1.5 with
// nothing left.
TEST(CBaseStringParserTest, ReadFloat) {
  struct Case {
    std::string text;
    float value;
    char next;
  } cases[] = {{"1.5e3", 1500.0f, '\0'},
               {"-.5", -0.5f, '\0'},
               {"3,4", 3.0f, ','},
               {"1.5e", 1.5f, '\0'},
               {"x", 0.0f, 'x'}};
  for (const Case& c : cases) {
    CBaseStringParser p(c.text, false);
    // Starting at -1 proves that the "x" case stores 0; that read still returns true and leaves
    // 'x' unread.
    float v = -1.0f;
    EXPECT_TRUE(p.ReadFloat(v)) << c.text;
    EXPECT_FLOAT_EQ(v, c.value) << c.text;
    EXPECT_EQ(p.Current(), c.next) << c.text;
  }
}

// Either quote mark closes the string, whichever opened it: 'it"s' stops at the double quote and
// gives it. If the closing mark is missing, the end of the text closes the string.
TEST(CBaseStringParserTest, ReadQuotedString) {
  struct Case {
    std::string text;
    std::string value;
  } cases[] = {
      {"'it\"s'", "it"},
      {"\"abc", "abc"},
      {"  \"a\xA0 b\"", "a\xA0 b"},
      {"\"line\nbreak\"", "line\nbreak"},
  };
  for (const Case& c : cases) {
    CBaseStringParser p(c.text, false);
    std::string out;
    EXPECT_TRUE(p.ReadQuotedString(out)) << c.text;
    EXPECT_EQ(out, c.value) << c.text;
  }
  CBaseStringParser notQuoted("abc", false);
  std::string out;
  EXPECT_FALSE(notQuoted.ReadQuotedString(out));
  EXPECT_EQ(notQuoted.Current(), 'a');
}

TEST(CBaseStringParserTest, HighBytesAreBlanksBetweenTokens) {
  // The literal is in two pieces because a hex escape takes in all hex digits after it, and a, b
  // and c are hex digits.
  CBaseStringParser p(
      "\xA0\xFF"
      "abc",
      false);
  std::string id;
  EXPECT_TRUE(p.ReadIdentifier(id));
  EXPECT_EQ(id, "abc");
}

TEST(CBaseStringParserTest, ReadBlock) {
  struct Case {
    const char* what;
    std::string text;  // starts just inside the opening brace
    std::string body;
  } cases[] = {
      {"slash kept", "a/b}", "a/b"},
      {"line comment", "a// note\nb}", "a\nb"},
      {"block comment", "x/* c */y}", "xy"},
      {"nested", " a { b } c }", " a { b } c "},
      {"quoted slashes", "url \"http://host/a\" k \"/* x */\"}", "url \"http://host/a\" k \"/* x */\""},
      {"quoted brace", "name \"}\" }", "name \"}\" "},
      {"two comments", "a/* 1 */ /* 2 */ /b}", "a/b"},
  };
  for (const Case& c : cases) {
    CBaseStringParser p(c.text, false);
    std::string out;
    EXPECT_TRUE(p.ReadBlock(out)) << c.what;
    EXPECT_EQ(out, c.body) << c.what;
    EXPECT_EQ(p.Current(), '}') << c.what;
    // ReadBlock stops on the closing brace, which is the last byte of each text here, and doesn't
    // move past it.
    EXPECT_EQ(p.GetPosition(), c.text.size() - 1) << c.what;
  }
  // Unterminated bodies and comments end without reading past the text.
  for (const std::string text : {"a { b", "a /* open", "\"open"}) {
    CBaseStringParser p(text, false);
    std::string out;
    EXPECT_FALSE(p.ReadBlock(out)) << text;
    EXPECT_TRUE(p.IsAtEnd()) << text;
  }
}

// Braces inside the comment count towards the nesting: the pair after "c" opens and closes one
// level, so the third brace ends the block.
TEST(CBaseStringParserTest, ReadRawBlockKeepsCommentsAndMovesPastTheBrace) {
  CBaseStringParser p("a // c { } }x", false);
  EXPECT_EQ(p.ReadRawBlock(), "a // c { } ");
  EXPECT_EQ(p.Current(), 'x');
}

TEST(CBaseStringParserTest, LineCounterAndLineOperations) {
  CBaseStringParser p("a\n\nb c // note\nd", false);
  std::string id;
  ASSERT_TRUE(p.ReadIdentifier(id));
  ASSERT_TRUE(p.ReadIdentifier(id));
  EXPECT_EQ(id, "b");
  EXPECT_EQ(p.GetLine(), 3u);
  EXPECT_TRUE(p.HasMoreOnLine());
  ASSERT_TRUE(p.ReadIdentifier(id));
  EXPECT_FALSE(p.HasMoreOnLine());  // only a comment follows
  EXPECT_EQ(p.GetLine(), 3u);
  ASSERT_TRUE(p.SkipLine(false));
  EXPECT_EQ(p.Current(), 'd');
  EXPECT_EQ(p.GetLine(), 4u);
}

TEST(CBaseStringParserTest, BracketsAndCommas) {
  CBaseStringParser p(" ( 1 , 2 junk ) {", false);
  int32_t a = 0, b = 0;
  ASSERT_TRUE(p.OpenBracket(true));
  ASSERT_TRUE(p.ReadInt(a));
  ASSERT_TRUE(p.SkipComma());
  ASSERT_TRUE(p.ReadInt(b));
  // The next character is the "j" of "junk", not a comma. CloseParen then passes over "junk" to
  // reach the parenthesis.
  EXPECT_FALSE(p.SkipComma());
  ASSERT_TRUE(p.CloseParen());
  EXPECT_FALSE(p.OpenBracket(false));  // the brace is the last byte: nothing remains after it
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  CBaseStringParser q("x(", false);
  EXPECT_FALSE(q.OpenBracket(true));
  EXPECT_EQ(q.Current(), 'x');
}

}  // namespace

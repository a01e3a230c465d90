/*
 * Checks the text parser that the assembler conversion reads with. Current and Next walk the text
 * one character at a time, and SkipWhitespace and ReadIdentifier move the same position further.
 * Their results tell whether text is left, not whether something was read. Callers must therefore
 * guard against an identifier read that does not advance.
 */
#include <gtest/gtest.h>

#include <string>

#include "glowcraft/base/CBaseStringParser.h"

namespace glowcraft {
namespace {

TEST(CBaseStringParserTest, CurrentAndNextWalkTheTextCountingLines) {
  const std::string text = "a\nb\n";
  CBaseStringParser parser(text, false);
  EXPECT_EQ(parser.Current(), 'a');
  EXPECT_EQ(parser.GetLine(), 1u);
  EXPECT_TRUE(parser.Next());  // on '\n', not yet left
  EXPECT_EQ(parser.GetLine(), 1u);
  EXPECT_TRUE(parser.Next());  // left it
  EXPECT_EQ(parser.Current(), 'b');
  EXPECT_EQ(parser.GetLine(), 2u);
  EXPECT_TRUE(parser.Next());
  EXPECT_FALSE(parser.Next()) << "reaches the end";
  EXPECT_EQ(parser.GetLine(), 3u);
  EXPECT_EQ(parser.Current(), '\0');
  EXPECT_FALSE(parser.Next()) << "already at the end";
  EXPECT_EQ(parser.GetPosition(), 4u);

  CBaseStringParser empty("", false);
  EXPECT_EQ(empty.Current(), '\0');
  EXPECT_FALSE(empty.Next());
}

TEST(CBaseStringParserTest, SkipWhitespacePassesLowAndHighBytes) {
  struct Case {
    std::string text;
    bool stopAtNewline;
    bool result;
    size_t position;
  };
  // Bytes up to 0x20 and from 0x80 count as whitespace, the zero byte included, so texts holding
  // one need an explicit length. With stopAtNewline the parser halts on '\r' as well as '\n' and
  // returns true while standing on it.
  const Case cases[] = {
      {std::string("\x01\x20\t\x80\xFFx", 6), false, true, 5},
      {std::string("\0 x", 3), false, true, 2},
      {" \n\r x", false, true, 4},
      {" \n x", true, true, 1},
      {" \r\n x", true, true, 1},
      {"   ", false, false, 3},
      {"   ", true, false, 3},
      {"", false, false, 0},
      {"x ", false, true, 0},
      {"!", false, true, 0},
  };
  for (const Case& c : cases) {
    CBaseStringParser parser(c.text, false);
    EXPECT_EQ(parser.SkipWhitespace(c.stopAtNewline), c.result) << c.text;
    EXPECT_EQ(parser.GetPosition(), c.position) << c.text;
  }
}

TEST(CBaseStringParserTest, ReadIdentifierTakesTheRunAndStallsOnAnEmptyOne) {
  struct Case {
    std::string text;
    bool result;
    std::string out;
    size_t position;
  };
  // Leading whitespace is skipped first, and the two bytes of "\xC3\xA9" fall under it, leaving
  // "t". When only whitespace is left the result is false and out keeps its old text, whereas an
  // empty run clears it.
  const Case cases[] = {
      {"  mov_2 r0", true, "mov_2", 7},
      {"Abc9,", true, "Abc9", 4},
      {",abc", true, "", 0},  // empty run: true, and the position does not move
      {"  .x", true, "", 2},
      {"   ", false, "old", 3},
      {"", false, "old", 0},
      {"\xC3\xA9t", true, "t", 3},
  };
  for (const Case& c : cases) {
    CBaseStringParser parser(c.text, false);
    std::string out = "old";
    EXPECT_EQ(parser.ReadIdentifier(out), c.result) << c.text;
    EXPECT_EQ(out, c.out) << c.text;
    EXPECT_EQ(parser.GetPosition(), c.position) << c.text;
  }
}

TEST(CBaseStringParserTest, CopyingAndBorrowingForms) {
  std::string text = "first";
  CBaseStringParser copied(text, false);
  CBaseStringParser borrowed(text, true);
  // Changing the text after construction shows which parser holds its own copy. A borrowing parser
  // needs its string to outlive it.
  text = "later";
  std::string a, b;
  copied.ReadIdentifier(a);
  borrowed.ReadIdentifier(b);
  EXPECT_EQ(a, "first");
  EXPECT_EQ(b, "later");
}

}  // namespace
}  // namespace glowcraft

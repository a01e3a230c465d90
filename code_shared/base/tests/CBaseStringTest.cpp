/*
 * Checks template filling, conversion between 8-bit and 16-bit text, and the in-place case and
 * slash changes by comparing exact results.
 */
#include "code_shared/base/CBaseString.h"

#include <gtest/gtest.h>

namespace {

// A number in braces is a map key read in full, so {12} is not {1} followed by 2. A key that isn't
// in the map gives no text, and unpaired braces stay as they are.
TEST(CBaseStringTest, FormatText) {
  const std::map<uint32_t, std::u16string> withArg = {{1, u"50"}, {12, u"x"}};
  const std::map<uint32_t, std::u16string> none;
  struct Case {
    std::u16string templ;
    const std::map<uint32_t, std::u16string>* args;
    std::u16string out;
  } cases[] = {
      {u"Pay {1} now, {{ok}}", &withArg, u"Pay 50 now, {ok}"},
      {u"Pay {1} now, {{ok}}", &none, u"Pay  now, {ok}"},
      {u"{12}{1}", &withArg, u"x50"},
      {u"a}b{", &withArg, u"a}b{"},
      {u"open {1 and more", &withArg, u"open {1 and more"},
      {u"", &withArg, u""},
  };
  for (const Case& c : cases) {
    // The old content shows that the result is replaced, not appended to, even for an empty
    // template.
    std::u16string out = u"stale";
    FormatText(c.templ, *c.args, out);
    EXPECT_EQ(out, c.out);
  }
}

TEST(CBaseStringTest, NarrowWideAndCase) {
  std::string narrow;
  WideToNarrow(u"\u0141a", narrow);
  // Narrowing keeps the low byte: U+0141 becomes 0x41.
  EXPECT_EQ(narrow,
            "\x41"
            "a");
  std::u16string wide;
  NarrowToWide("\xE9z", wide);
  EXPECT_EQ(wide, u"\u00E9z");  // Latin-1, not sign-extended
  WideToNarrow(wide, narrow);
  EXPECT_EQ(narrow, "\xE9z");
  AssignWide(wide, "ab");
  EXPECT_EQ(wide, u"ab");
  std::string s = "Data/Levels/\xC9X.LVL";
  ToLower(s);
  ToBackslashes(s);
  EXPECT_EQ(s, "data\\levels\\\xC9x.lvl");
}

}  // namespace

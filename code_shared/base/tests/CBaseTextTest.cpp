/*
 * Builds text tables in memory with the table writer, loads them through a test stream and checks
 * the texts found by id. Some tests change bytes of a finished table to reach states the writer
 * wasn't asked for, such as a repeated language or a count beyond the data. Those patches rely on
 * the layout: a 12-byte header, a list of languages with their offsets, then the text blocks.
 */
#include "code_shared/base/CBaseText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "code_shared/base/tests/BaseTestStream.h"
#include "tools/formats/CFmtTextTableWriter.h"

namespace {

std::string ThreeLanguages() {
  CFmtTextTableWriter w;
  w.AddText("eng", 0, u"Yes");
  w.AddText("eng", 1, u"No");
  w.AddText("ger", 0, u"Ja");
  w.AddText("ger", 1, u"Nein");
  w.AddText("fra", 0, u"Oui");
  w.AddText("fra", 1, u"Non");
  return w.Write();
}

TEST(CBaseTextTest, LoadsTheChosenLanguageOrTheFirst) {
  struct Case {
    const char* code;
    std::u16string first;
  } cases[] = {{"GER", u"Ja"}, {"fra", u"Oui"}, {"eng", u"Yes"}, {"pol", u"Yes"}, {"", u"Yes"}};
  // The code matches without regard to case, so "GER" finds "ger". An unknown or empty code falls
  // back to the first language, English here.
  for (const Case& c : cases) {
    BaseTestStream s(ThreeLanguages());
    CBaseText text(s, c.code);
    EXPECT_EQ(text.GetCount(), 2u) << c.code;
    EXPECT_EQ(text.GetText(0), c.first) << c.code;
    EXPECT_EQ(text.GetText(99), u"<invalid text>") << c.code;
    EXPECT_EQ(text.GetText(0xFFFFFFFFu), u"<invalid text>") << c.code;
  }
  EXPECT_EQ(CBaseText().GetText(0), u"<invalid text>");
}

// The count is the highest id plus one, not the number of stored texts: ids 1 and 5 give 6. Gaps
// below it are valid ids with empty text, while 6 is already out of range.
TEST(CBaseTextTest, SparseIdsLeaveEmptyTexts) {
  CFmtTextTableWriter w;
  w.AddText("eng", 1, u"one");
  w.AddText("eng", 5, u"five");
  BaseTestStream s(w.Write());
  CBaseText text(s, "eng");
  ASSERT_EQ(text.GetCount(), 6u);
  for (uint32_t id : {0u, 2u, 3u, 4u}) EXPECT_EQ(text.GetText(id), u"") << id;
  EXPECT_EQ(text.GetText(5), u"five");
  EXPECT_EQ(text.GetText(6), u"<invalid text>");
}

TEST(CBaseTextTest, LanguageOffsetsCountFromTheEndOfTheList) {
  CFmtTextTableWriter w;
  w.AddText("eng", 0, std::u16string(42, u'e'));  // 4 + 4 + 84 = 92 bytes
  w.AddText("ger", 0, u"g");
  const std::string bytes = w.Write();
  uint32_t first = 0, second = 0;
  // The first offset follows the 12-byte header, a 4-byte code length and the 3-byte code, at byte
  // 19. The second lies another 4 + 4 + 3 bytes on, at byte 30.
  std::memcpy(&first, bytes.data() + 12 + 4 + 3, 4);
  std::memcpy(&second, bytes.data() + 12 + 4 + 3 + 4 + 4 + 3, 4);
  EXPECT_EQ(first, 0u);
  EXPECT_EQ(second, 92u);
  BaseTestStream s(bytes);
  EXPECT_EQ(CBaseText(s, "ger").GetText(0), u"g");
}

// The last entry of a repeated language code wins.
TEST(CBaseTextTest, LastMatchingLanguageWins) {
  std::string bytes = ThreeLanguages();
  // Rename "fra" (third entry) to "ger".
  const size_t fra = bytes.find("fra");
  ASSERT_NE(fra, std::string::npos);
  // The new code has the same length, so the offsets in the list stay right. The search can't hit
  // a text by mistake, as the texts are stored in 16-bit units.
  bytes.replace(fra, 3, "ger");
  BaseTestStream s(bytes);
  EXPECT_EQ(CBaseText(s, "ger").GetText(0), u"Oui");
}

TEST(CBaseTextTest, MalformedTablesFailCleanly) {
  // The bytes are taken by value, so each patch works on its own copy and "good" stays intact for
  // the last check.
  auto patch32 = [](std::string bytes, size_t at, uint32_t v) {
    std::memcpy(bytes.data() + at, &v, 4);
    return bytes;
  };
  CFmtTextTableWriter w;
  w.AddText("eng", 3, u"three");
  const std::string good = w.Write();
  // Layout: N, H, L, "eng" (4 + 3), offset, then the block {id, count, units}.
  const size_t block = 12 + 7 + 4;
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"id above the highest id", patch32(good, block, 4)},
      {"highest id lowered below an id", patch32(good, 4, 2)},
      {"count of texts past the data", patch32(good, 0, 1000)},
      {"count of languages past the data", patch32(good, 8, 0x10000000)},
      {"offset past the data", patch32(good, 12 + 7, 500)},
      {"text length past the data", patch32(good, block + 4, 0x7FFFFFFF)},
      {"cut", good.substr(0, good.size() - 1)},
      {"highest id is the largest value", patch32(patch32(good, 4, 0xFFFFFFFFu), block, 0xFFFFFFFFu)},
  };
  for (const Case& c : cases) {
    BaseTestStream s(c.bytes);
    // Load is called on an empty object because a constructor couldn't return the failure. After a
    // failed load the object must still act as empty, with count 0.
    CBaseText text;
    EXPECT_FALSE(text.Load(s, "eng")) << c.what;
    EXPECT_EQ(text.GetCount(), 0u) << c.what;
    EXPECT_EQ(text.GetText(3), u"<invalid text>") << c.what;
  }
  // The unpatched table loads, which shows that the patches cause the failures above.
  BaseTestStream s(good);
  CBaseText text;
  EXPECT_TRUE(text.Load(s, "eng"));
  EXPECT_EQ(text.GetText(3), u"three");
}

// A huge sparse id is stored without allocating a text per id below it.
TEST(CBaseTextTest, LargeIdNeedsNoLargeAllocation) {
  CFmtTextTableWriter w;
  // This is the highest id whose count, the id plus one, still fits in 32 bits.
  w.AddText("eng", 0xFFFFFFFEu, u"far");
  BaseTestStream s(w.Write());
  CBaseText text(s, "eng");
  EXPECT_EQ(text.GetCount(), 0xFFFFFFFFu);
  EXPECT_EQ(text.GetText(0xFFFFFFFEu), u"far");
  EXPECT_EQ(text.GetText(7), u"");
}

}  // namespace

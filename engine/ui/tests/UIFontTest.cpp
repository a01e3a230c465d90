// Bitmap fonts: nearest sizes, the glyph index, kerning, and files that are cut short or carry counts,
// ranges and references that do not fit.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "engine/ui/CUIFont.h"
#include "tools/formats/CFmtFontWriter.h"

namespace ui_font {

// Writes small bitmap fonts into memory with CFmtFontWriter, loads them through CUIFont and checks
// what the lookups return. MakeSize builds one size record with two glyphs, ThreeSizes puts three
// such records and a page name into a file, and LoadBytes reads a file back. The refusal tests
// start from that good file and cut it or overwrite one field with Put16 or Put32, so the offset
// constants must follow the written layout.
CFmtFontWriter::Size MakeSize(int16_t pixels, uint16_t first, uint16_t last) {
  CFmtFontWriter::Size size;
  size.pixelSize = pixels;
  size.lineHeight = int16_t(pixels + 2);
  size.tabWidth = int16_t(pixels * 2);
  size.spaceWidth = uint16_t(pixels / 2);
  size.firstCharacter = first;
  size.lastCharacter = last;
  CFmtFontWriter::Glyph a;
  a.left = 1;
  a.top = 2;
  a.right = 9;
  a.bottom = 14;
  a.width = 8;
  a.height = 12;
  a.advanceAfter = 1;
  a.offsetY = -3;
  a.kerning = {{u'B', -2}, {u'C', 3}};
  CFmtFontWriter::Glyph b = a;
  b.kerning.clear();
  size.glyphs = {a, b};
  // One entry for each character of the inclusive range: 'A' to 'C' gives 0, 1, 0xFFFF, the last
  // meaning no glyph. The counter is wider than the 16-bit codes, so the loop also ends for a
  // range up to 0xFFFF.
  for (uint32_t c = first; c <= last; ++c) size.index.push_back(uint16_t(c - first < 2 ? c - first : 0xFFFF));
  return size;
}

// The gaps between 12, 16 and 24 leave 14 and 20 exactly halfway, which the nearest-size test
// needs for its ties.
std::string ThreeSizes() {
  CFmtFontWriter writer;
  writer.AddSize(MakeSize(12, u'A', u'C'));
  writer.AddSize(MakeSize(16, u'A', u'C'));
  writer.AddSize(MakeSize(24, u'A', u'C'));
  writer.AddPage("interface\\test_0.tga");
  return writer.Write();
}

bool LoadBytes(CUIFont& font, const std::string& bytes) {
  CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
  return font.Load(in);
}

// Overwrites two bytes in place, low byte first, so the length and the later offsets stay as they
// were. The caller keeps at + 1 inside the string.
void Put16(std::string& bytes, size_t at, uint16_t v) {
  bytes[at] = char(v & 0xFF);
  bytes[at + 1] = char(v >> 8);
}
void Put32(std::string& bytes, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = char(v >> (8 * i));
}

// Offsets in a written file: the header is 16 bytes, the first size record follows, its glyphs start
// 18 bytes into it, and a glyph keeps its page at 20, its kerning count at 28.
constexpr size_t kFirstSize = 16;
// 16 + 18 is 34, which puts the kerning count of the first glyph at byte 62.
constexpr size_t kFirstGlyph = kFirstSize + 18;

TEST(UIFont, NearestSizePrefersTheFirstAmongEquals) {
  CUIFont font;
  ASSERT_TRUE(LoadBytes(font, ThreeSizes()));
  ASSERT_EQ(font.GetSizeCount(), 3u);
  const struct {
    // 14 is 2 away from both 12 and 16 and takes 12; 20 is 4 away from 16 and 24 and takes 16.
    // Requests outside the range, such as -5 or 100, get the size at that end.
    int asked, given;
  } cases[] = {{14, 12}, {20, 16}, {0, 12}, {12, 12}, {23, 24}, {100, 24}, {-5, 12}};
  for (const auto& c : cases) {
    const CUIFontSize* size = font.FindNearestSize(c.asked);
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->m_pixelSize, c.given) << c.asked;
  }
  CUIFont empty;
  EXPECT_EQ(empty.FindNearestSize(12), nullptr);
}

TEST(UIFont, MetricsGlyphsPagesAndKerningAsWritten) {
  CUIFont font;
  ASSERT_TRUE(LoadBytes(font, ThreeSizes()));
  // Sizes keep the order of writing, so index 1 is the 16 pixel record: 16 + 2, 16 * 2 and 16 / 2
  // give the metrics below.
  const CUIFontSize& size = font.GetSize(1);
  EXPECT_EQ(size.m_lineHeight, 18);
  EXPECT_EQ(size.m_tabWidth, 32);
  EXPECT_EQ(size.m_spaceWidth, 8);
  ASSERT_EQ(font.GetPageCount(), 1u);
  EXPECT_EQ(font.GetPageName(0), "interface\\test_0.tga");
  EXPECT_EQ(font.GetPage(0), nullptr);  // no texture manager here
  const CUIFontGlyph* a = size.FindGlyph(u'A');
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->source.left, 1);
  EXPECT_EQ(a->source.bottom, 14);
  EXPECT_EQ(a->width, 8);
  EXPECT_EQ(a->offsetY, -3);
  EXPECT_EQ(a->channelMask, 0xFF000000u);
  EXPECT_EQ(a->GetKerning(u'B'), -2);
  EXPECT_EQ(a->GetKerning(u'C'), 3);
  // A pair without a kerning entry moves the pen by nothing.
  EXPECT_EQ(a->GetKerning(u'A'), 0);
  // 'C' is in the range but marked 0xFFFF; below and above the range there is nothing.
  const struct {
    char16_t code;
    bool found;
  } lookups[] = {{u'A', true}, {u'B', true}, {u'C', false}, {u'@', false}, {u'D', false}, {0xFFFF, false}};
  for (const auto& l : lookups) EXPECT_EQ(size.FindGlyph(l.code) != nullptr, l.found) << int(l.code);
}

TEST(UIFont, SingleCharacterRangeHasOneIndexEntry) {
  CFmtFontWriter writer;
  writer.AddSize(MakeSize(12, u'Q', u'Q'));
  writer.AddSize(MakeSize(16, u'A', u'B'));
  writer.AddPage("p");
  CUIFont font;
  ASSERT_TRUE(LoadBytes(font, writer.Write()));
  ASSERT_EQ(font.GetSizeCount(), 2u);
  EXPECT_EQ(font.GetSize(0).m_index.size(), 1u);
  EXPECT_NE(font.GetSize(0).FindGlyph(u'Q'), nullptr);
  EXPECT_EQ(font.GetSize(0).FindGlyph(u'R'), nullptr);
  // The second record was read from where the first one's single entry ended.
  EXPECT_EQ(font.GetSize(1).m_pixelSize, 16);
  EXPECT_NE(font.GetSize(1).FindGlyph(u'B'), nullptr);
}

TEST(UIFont, EveryTruncationIsRefused) {
  const std::string bytes = ThreeSizes();
  // Runs over each proper prefix, from the empty file to one byte short. A refused load must also
  // leave the font without sizes, or a half-read record could still be found.
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    CUIFont font;
    EXPECT_FALSE(LoadBytes(font, bytes.substr(0, cut))) << cut;
    EXPECT_EQ(font.GetSizeCount(), 0u) << cut;
    EXPECT_EQ(font.FindNearestSize(12), nullptr) << cut;
  }
}

TEST(UIFont, CountsRangesAndLengthsThatDoNotFitAreRefused) {
  const std::string good = ThreeSizes();
  // The page name closes the file as a 32-bit length and 20 characters, so its length field starts
  // 24 bytes before the end.
  const size_t pageName = good.size() - (4 + std::strlen("interface\\test_0.tga"));
  // Offsets count from the start of the file and widths are in bits. '@' is one below 'A', which
  // puts the end of the range before its start; a page count of 2 asks for a second name where the
  // file has already ended.
  const struct {
    const char* what;
    size_t at;
    int width;
    uint32_t value;
  } cases[] = {
      {"size count", 8, 32, 0xFFFFFFFFu},
      {"page count", 12, 32, 0xFFFFFFFFu},
      {"page count one more", 12, 32, 2},
      {"glyph count", kFirstSize + 16, 16, 0xFFFF},
      {"reversed range", kFirstSize + 14, 16, u'@'},
      {"kerning count", kFirstGlyph + 28, 16, 0xFFFF},
      {"page name length", pageName, 32, 0xFFFFFFFFu},
  };
  for (const auto& c : cases) {
    // A fresh copy for each case keeps the damage to a single field, so a refusal can be put down
    // to that field.
    std::string bytes = good;
    if (c.width == 16)
      Put16(bytes, c.at, uint16_t(c.value));
    else
      Put32(bytes, c.at, c.value);
    CUIFont font;
    EXPECT_FALSE(LoadBytes(font, bytes)) << c.what;
    EXPECT_EQ(font.GetSizeCount(), 0u) << c.what;
  }
}

TEST(UIFont, IndexEntryOrPageOutsideTheFontHasNoGlyph) {
  CFmtFontWriter::Size size = MakeSize(12, u'A', u'D');
  // With two glyphs only 0 and 1 are valid entries. 7 and 0xFFFE are out of range without being
  // the 0xFFFF marker; unlike a bad count, they do not refuse the file but only leave those
  // characters without a glyph.
  size.index = {0, 7, 1, 0xFFFE};  // 'B' and 'D' name glyphs that do not exist
  size.glyphs[1].page = 3;         // 'C' sits on a page the font lacks
  CFmtFontWriter writer;
  writer.AddSize(size);
  writer.AddPage("p");
  CUIFont font;
  ASSERT_TRUE(LoadBytes(font, writer.Write()));
  const CUIFontSize& s = font.GetSize(0);
  EXPECT_NE(s.FindGlyph(u'A'), nullptr);
  EXPECT_EQ(s.FindGlyph(u'B'), nullptr);
  EXPECT_EQ(s.FindGlyph(u'C'), nullptr);
  EXPECT_EQ(s.FindGlyph(u'D'), nullptr);
}

}  // namespace ui_font

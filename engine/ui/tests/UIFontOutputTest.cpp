// Text output and layout: pen positions of the alignments, colour codes, effects, line widths, wrapping,
// line counts and thousands separators, read back from the glyph quads on the recording device.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseSystemInfo.h"
#include "engine/ui/CUIDisplay.h"
#include "engine/ui/CUIFont.h"
#include "engine/ui/CUIFontOutput.h"
#include "engine/ui/tests/UIRecordingFixture.h"
#include "engine/ui/tests/UITestFont.h"

namespace ui_font_output {

class UIFontOutputTest : public UIRecordingTest {
 protected:
  void SetUp() override {
    UIRecordingTest::SetUp();
    LoadFont(font, TestFont());
    ui = std::make_unique<CUIDisplay>(2000, 200, 200, 0);
    ui->BeginFrame();
    index = ui->GetBufferIndex();
  }
  // The glyph quads of the frame: top-left corner vertex of each.
  std::vector<CUIFontVertex> Quads() {
    const uint32_t count = ui->GetGlyphStream().GetCount();
    ui->Flush(800, 600);
    std::vector<CUIFontVertex> out;
    void* data = nullptr;
    const int handle = ui->GetGlyphStream().GetSet(index)->GetHandle();
    if (!CDspBuffer::Get()->LockVertexBufferAll(handle, &data)) return out;
    const auto* all = static_cast<const CUIFontVertex*>(data);
    for (uint32_t i = 0; i + 3 < count; i += 4) out.push_back(all[i]);
    CDspBuffer::Get()->UnlockVertexBuffer(handle);
    return out;
  }
  CUIFont font;
  std::unique_ptr<CUIDisplay> ui;  // made once the device stands
  uint32_t index = 0;
};

TEST_F(UIFontOutputTest, VerticalAlignmentPlacesThePen) {
  // s 16, h 18. Two lines: n 2. Glyph tops are pen y - 8.
  const struct {
    int vertical;
    const char16_t* text;
    int penY;
  } cases[] = {
      {0, u"A", 10 + 16 / 2},
      {1, u"A", (10 + 110) / 2 + 16 / 4 - 0},
      {1, u"A\nB", (10 + 110) / 2 + 16 / 4 - (36 - 18) / 2},
      {2, u"A\nB", 110 + 16 - 36},
      {2, u"A\n", 110 + 16 - 18},  // a trailing newline does not count as a line
      {7, u"A", 0},
  };
  for (const auto& c : cases) {
    ui->BeginFrame();
    index = ui->GetBufferIndex();
    CUIFontOutput output(&font, 16, ui.get(), 0);
    output.DrawText(c.vertical, c.text, {20, 10, 220, 110}, 0);
    const std::vector<CUIFontVertex> quads = Quads();
    ASSERT_FALSE(quads.empty()) << c.vertical;
    EXPECT_EQ(quads[0].y, c.penY - 8) << c.vertical << " " << std::u16string(c.text).size();
    EXPECT_EQ(quads[0].x, 20);
  }
}

TEST_F(UIFontOutputTest, HorizontalAlignmentPerLineKeepsEmptyLines) {
  CUIFontOutput output(&font, 16, ui.get(), 0);
  // Lines "AB" (14), "" and "ABC" (21), right-aligned to 220 and centred in 20..220.
  output.DrawText(0, u"AB\n\nABC", {20, 10, 220, 110}, 1);
  output.DrawText(0, u"AB\n\nABC", {20, 10, 220, 110}, 2);
  output.DrawText(0, u"AB", {20, 10, 220, 110}, 3);  // not drawn
  const std::vector<CUIFontVertex> q = Quads();
  ASSERT_EQ(q.size(), 10u);
  const int top = 18 - 8;
  const struct {
    int x, y;
  } want[] = {{220 - 14, top},     {220 - 7, top},     {220 - 21, top + 36}, {220 - 14, top + 36},
              {220 - 7, top + 36}, {120 - 7, top},     {120, top},           {120 - 10, top + 36},
              {120 - 3, top + 36}, {120 + 4, top + 36}};
  for (size_t i = 0; i < q.size(); ++i) {
    EXPECT_EQ(q[i].x, want[i].x) << i;
    EXPECT_EQ(q[i].y, want[i].y) << i;
  }
}

TEST_F(UIFontOutputTest, ColourCodesPickTheTableEntries) {
  CUIFontOutput output(&font, 16, ui.get(), 0);
  output.m_colours[0].first = 0xFF112233u;
  output.m_colours[2].first = 0xFF445566u;
  output.m_colours[3].first = 0xFF778899u;
  output.DrawText(0, u"A|c2|B|c0|C|C9|D|x2|E|c|F", {0, 0, 100, 100}, 0);
  const std::vector<CUIFontVertex> q = Quads();
  ASSERT_EQ(q.size(), 6u);
  const uint32_t want[] = {0xFF112233u, 0xFF445566u, 0xFF112233u, 0xFF778899u, 0xFF778899u, 0xFF778899u};
  for (size_t i = 0; i < q.size(); ++i) EXPECT_EQ(q[i].colour, want[i]) << i;
  // Codes take no room: B follows A directly.
  EXPECT_EQ(q[1].x - q[0].x, 7);
}

TEST_F(UIFontOutputTest, ShadowAndOutlineDrawOffsetCopiesFirst) {
  const struct {
    uint32_t mode;
    std::vector<std::pair<int, int>> offsets;  // of each copy from the pen, the text last
  } cases[] = {
      {0, {{0, 0}}},
      {1, {{2, 3}, {0, 0}}},
      {2, {{2, 3}, {-2, -3}, {2, -3}, {-2, 3}, {0, 0}}},
  };
  for (const auto& c : cases) {
    ui->BeginFrame();
    index = ui->GetBufferIndex();
    CUIFontOutput output(&font, 16, ui.get(), 0);
    output.m_effectMode = c.mode;
    output.m_effectOffsetX = 2;
    output.m_effectOffsetY = 3;
    output.m_effectColour.first = 0xFF000000u;
    output.DrawTextWithEffect(50, 40, u"A");
    const std::vector<CUIFontVertex> q = Quads();
    ASSERT_EQ(q.size(), c.offsets.size()) << c.mode;
    for (size_t i = 0; i < q.size(); ++i) {
      EXPECT_EQ(q[i].x, 50 + c.offsets[i].first) << c.mode << " " << i;
      EXPECT_EQ(q[i].y, 40 - 8 + c.offsets[i].second) << c.mode << " " << i;
      EXPECT_EQ(q[i].colour, i + 1 == q.size() ? 0xFFFFFFFFu : 0xFF000000u) << c.mode << " " << i;
    }
  }
}

TEST_F(UIFontOutputTest, PenMovesByKerningSpacesTabsAndSkipsControls) {
  CUIFontOutput output(&font, 16, ui.get(), 0);
  output.DrawTextWithEffect(0, 20,
                            u"AV A\tB\x01"
                            u"C#D\nE");
  const std::vector<CUIFontVertex> q = Quads();
  ASSERT_EQ(q.size(), 7u);  // A V A B C D E: control 0x01 and '#' (no glyph, no fallback) draw nothing
  const int want[] = {0, 7 - 2, 5 + 7 + 3, 15 + 7 + 20, 42 + 7, 49 + 7, 0};
  for (size_t i = 0; i < q.size(); ++i) EXPECT_EQ(q[i].x, want[i]) << i;
  EXPECT_EQ(q[6].y, 20 + 18 - 8);
  // The line width measures the control character as a glyph, stops at the newline and skips codes.
  EXPECT_EQ(output.GetLineWidth(u"AV A\tB\x01"
                                u"C#D\nE"),
            5 + 7 + 3 + 7 + 20 + 7 + 7 + 7 + 7);
  EXPECT_EQ(output.GetLineWidth(u"A|c2|B"), 14);
}

TEST_F(UIFontOutputTest, FallbackGlyphAndFontsWithoutSizes) {
  CUIFontOutput withFallback(&font, 16, ui.get(), u'X');
  withFallback.DrawTextWithEffect(0, 20, u"#");
  CUIFont empty;
  CUIFontOutput none(&empty, 16, ui.get(), u'X');
  none.DrawText(0, u"ABC", {0, 0, 100, 100}, 1);
  CUIFontOutput noFont(nullptr, 16, ui.get(), 0);
  noFont.DrawText(1, u"ABC", {0, 0, 100, 100}, 2);
  EXPECT_EQ(none.GetLineWidth(u"A B\tC"), 0);
  EXPECT_EQ(noFont.GetLineWidth(u"A B\tC"), 0);
  const std::vector<CUIFontVertex> q = Quads();
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(q[0].u, int16_t(u'X'));
}

TEST(UITextTools, CountTextLines) {
  const struct {
    const char16_t* text;
    int lines;
  } cases[] = {{u"", 0}, {u"A", 1}, {u"A\n", 1}, {u"A\nB", 2}, {u"\n\n", 2}, {u"\n", 1}};
  for (const auto& c : cases) EXPECT_EQ(CountTextLines(c.text), c.lines) << std::u16string(c.text).size();
}

TEST(UITextTools, WrapTextBreaksAfterSpacesAndPunctuationButNotInNumbers) {
  CUIFont font;
  LoadFont(font, TestFont());
  CUIFontOutputBase output(&font, 0xFFFFFFFFu, 16, 0);
  CBaseSystemInfo* info = CBaseSystemInfo::Create();
  const int saved = info->GetLanguageIndex();
  const struct {
    int language, width;
    const char16_t* text;
    const char16_t* wrapped;
    int widest;
  } cases[] = {
      {0, 35, u"ABCD EFGH", u"ABCD \nEFGH", 28},  // room for five letters
      {0, 20, u"1,000 3.5", u"1,000 \n3.5", 35},  // numbers are words: each alone on its line
      {0, 20, u"ABCDEFGH", u"ABCDEFGH", 56},      // wider than the line: alone on it
      {0, 300, u"AB,CD", u"AB,CD", 35},           // the comma counts in the line so far
      {1, 300, u"ABCDEFG", u"ABCDEFG", 49},       // every third unit breaks
      {0, 28, u"AB\nCDEF", u"AB\nCDEF", 28},
  };
  for (const auto& c : cases) {
    info->SetLanguageIndex(c.language);
    std::u16string out = u"stale";
    const int widest = WrapText(output, c.width, c.text, out);
    EXPECT_EQ(out, std::u16string(c.wrapped)) << c.width;
    EXPECT_EQ(widest, c.widest) << c.width;
  }
  info->SetLanguageIndex(saved);
}

TEST(UITextTools, FormatThousandsBySeparatorOfTheLanguage) {
  CBaseSystemInfo* info = CBaseSystemInfo::Create();
  const int saved = info->GetLanguageIndex();
  const struct {
    int language;
    int32_t value;
    const char16_t* text;
  } cases[] = {
      {0, 1234567, u"1,234,567"},
      {0, -1234, u"-1,234"},
      {0, 0, u"0"},
      {0, 999, u"999"},
      {3, 1000, u"1 000"},
      {2, 1000, u"1.000"},
      {1, 12345, u"12,345"},
      {0, -123, u"-123"},
      {40, 1000, u"1.000"},
      {0, INT32_MIN, u"-2,147,483,648"},
  };
  for (const auto& c : cases) {
    info->SetLanguageIndex(c.language);
    std::u16string out = u">";
    FormatThousands(c.value, out);
    EXPECT_EQ(out, u">" + std::u16string(c.text)) << c.value;
  }
  info->SetLanguageIndex(saved);
}

}  // namespace ui_font_output

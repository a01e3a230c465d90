// Text output: DrawText of 2000 characters in 100 lines with colour codes and kerned pairs, flushed on
// the recording device (goal: at most 1 ms), and WrapText of 4000 characters (goal: at most 0.2 ms).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/ui/BenchUIStart.h"
#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "engine/ui/CUIDisplay.h"
#include "engine/ui/CUIFont.h"
#include "engine/ui/CUIFontOutput.h"
#include "tools/formats/CFmtFontWriter.h"

namespace {

// Letters 6 wide with 1 after, each kerned against eight following letters.
std::unique_ptr<CUIFont> BenchFont() {
  CFmtFontWriter::Size size;
  size.pixelSize = 16;
  size.lineHeight = 18;
  size.tabWidth = 24;
  size.spaceWidth = 4;
  size.firstCharacter = u'!';
  size.lastCharacter = u'z';
  for (char16_t c = u'!'; c <= u'z'; ++c) {
    CFmtFontWriter::Glyph g;
    g.right = g.width = 6;
    g.bottom = g.height = 10;
    g.advanceAfter = 1;
    g.offsetY = -8;
    for (char16_t n = u'a'; n < u'a' + 8; ++n) g.kerning.push_back({n, -1});
    size.index.push_back(uint16_t(size.glyphs.size()));
    size.glyphs.push_back(g);
  }
  CFmtFontWriter writer;
  writer.AddSize(size);
  writer.AddPage("bench_font_0.tga");
  const std::string bytes = writer.Write();
  CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
  auto font = std::make_unique<CUIFont>();
  font->Load(in);
  return font;
}

// lines lines of 20 characters (codes not counted), with colour codes.
std::u16string BenchText(int lines) {
  std::u16string text;
  for (int i = 0; i < lines; ++i) {
    text += u"Make|c2|way fo|c0|r the abc";  // 19 characters and a newline
    text += u'\n';
  }
  return text;
}

}  // namespace

void BM_DrawText2000(benchmark::State& state) {
  if (!StartUIBenchDisplay(state)) return;
  {
    const std::unique_ptr<CUIFont> font = BenchFont();
    CUIDisplay ui(20000, 2000, 1500, 3200);
    CUIFontOutput output(font.get(), 16, &ui, 0);
    const std::u16string text = BenchText(100);
    CDspMain* display = CDspMain::Get();
    for (auto _ : state) {
      display->BeginFrame();
      ui.BeginFrame();
      output.DrawText(0, text, {0, 0, 1920, 1080}, 0);
      ui.Flush(1920, 1080);
      display->EndFrame();
    }
  }
  CDspMain::Get()->Release();
  state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(BM_DrawText2000)->Unit(benchmark::kMicrosecond);

void BM_WrapText4000(benchmark::State& state) {
  const std::unique_ptr<CUIFont> font = BenchFont();
  CUIFontOutputBase output(font.get(), 0xFFFFFFFFu, 16, 0);
  std::u16string text;
  while (text.size() < 4000) text += u"Squads move at dawn, 1,000 rounds; 3.5 km. ";
  text.resize(4000);
  std::u16string out;
  for (auto _ : state) {
    benchmark::DoNotOptimize(WrapText(output, 300, text, out));
  }
  state.SetItemsProcessed(state.iterations() * 4000);
}
BENCHMARK(BM_WrapText4000)->Unit(benchmark::kMicrosecond);

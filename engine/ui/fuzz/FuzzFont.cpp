// Fuzz target of bitmap fonts: the bytes are a ".jff"; every size then draws a text with codes, tabs,
// newlines and kerned pairs in each alignment and effect into a display flushed on the recording device,
// wraps it and measures it.
#include <memory>
#include <string>
#include <vector>

#include "cmake/FuzzTarget.h"
#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "engine/display/dx9/CDspMainDX9.h"
#include "engine/ui/CUIDisplay.h"
#include "engine/ui/CUIFont.h"
#include "engine/ui/CUIFontOutput.h"
#include "platform/d3d9/recording/D3D9Recording.h"
#include "tools/formats/CFmtFontWriter.h"

// Makes two fonts, each with the sizes 12 and 16 and a kerning of -2 before V. One begins at A,
// the other at code 1, so only the second covers the space, the digits and the \x01 of the text
// drawn below.
void EfFuzzSeeds(std::vector<std::string>& seeds) {
  for (int variant = 0; variant < 2; ++variant) {
    CFmtFontWriter writer;
    for (int16_t pixels : {12, 16}) {
      CFmtFontWriter::Size size =
          CFmtFontWriter::CellSize(pixels, int16_t(pixels + 2), variant == 0 ? u'A' : 1, u'Z');
      size.tabWidth = 16;
      for (CFmtFontWriter::Glyph& g : size.glyphs) g.kerning = {{u'V', -2}};
      writer.AddSize(size);
    }
    writer.AddPage("interface\\fuzz_0.tga");
    seeds.push_back(writer.Write());
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The initialiser runs on the first input only and its result is kept, so a device that fails to
  // start turns the later inputs away as well.
  static bool ready = [] {
    D3D9Rec::ResetScript();
    D3D9Rec::CurrentScript().logEnabled = false;
    return CDspMain::Create(nullptr, nullptr, false) && CDspMain::Get()->Initialize(CDspDisplaySettings());
  }();
  if (!ready || size > (1u << 20)) return 0;
  CBaseMemoryStreamIn in(data, uint32_t(size), false, false);
  CUIFont font;
  // Drawing goes on whatever Load made of the bytes, so a font left without sizes is drawn too.
  font.Load(in);
  static const std::u16string text = u"AV |c2|WAVE|c0| 1,000\tZ\n\nAB|C3|C|x|D \x01 3.5|unclosed";
  CUIDisplay ui(400, 10, 10, 0);
  CDspMain* display = CDspMain::Get();
  if (!display->BeginFrame()) return 0;
  ui.BeginFrame();
  // Runs one round more than there are sizes: the last asks for 14 pixels, which neither seed size
  // has, and it gives a font without sizes its one round.
  for (size_t i = 0; i <= font.GetSizeCount(); ++i) {
    const int16_t pixels = i < font.GetSizeCount() ? font.GetSize(i).m_pixelSize : 14;
    CUIFontOutput output(&font, pixels, &ui, i % 2 ? u'A' : 0);
    output.m_effectMode = uint32_t(i % 3);
    for (int vertical = 0; vertical < 4; ++vertical)
      for (int horizontal = 0; horizontal < 4; ++horizontal)
        output.DrawText(vertical, text, {-20, 10, 300, 200}, horizontal);
    std::u16string wrapped;
    WrapText(output, 60, text, wrapped);
    output.DrawText(1, wrapped, {0, 0, 320, 240}, 2);
    output.GetLineWidth(text);
  }
  ui.Flush(320, 240);
  display->EndFrame();
  return 0;
}

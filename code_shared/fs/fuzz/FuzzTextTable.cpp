// Text tables: any bytes load a table or fail cleanly; every text of the table is then drawn in an
// interface text view, wrapped and not, over the recording display.
#include <vector>

#include "cmake/FuzzTarget.h"
#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseText.h"
#include "engine/display/dx9/CDspMainDX9.h"
#include "engine/ui/CUIDisplay.h"
#include "engine/ui/CUIFont.h"
#include "engine/ui/CUIStyle.h"
#include "engine/ui/CUIWindowTextView.h"
#include "platform/d3d9/recording/D3D9Recording.h"
#include "tools/formats/CFmtFontWriter.h"
#include "tools/formats/CFmtTextTableWriter.h"

namespace {

std::string Font() {
  CFmtFontWriter writer;
  CFmtFontWriter::Size size = CFmtFontWriter::CellSize(12, 14, 1, 0x7F);
  size.tabWidth = 12;
  writer.AddSize(size);
  writer.AddPage("interface\\fuzz_0.tga");
  return writer.Write();
}

}  // namespace

void EfFuzzSeeds(std::vector<std::string>& seeds) {
  CFmtTextTableWriter w;
  w.AddText("eng", 1, u"Yes");
  w.AddText("eng", 5, u"No |c2|really|c0|, 1,000 times\nnot\tever");
  w.AddText("ger", 1, u"Ja");
  w.AddText("ger", 5, u"Nein");
  seeds.push_back(w.Write());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    D3D9Rec::ResetScript();
    D3D9Rec::CurrentScript().logEnabled = false;
    return CDspMain::Create(nullptr, nullptr, false) && CDspMain::Get()->Initialize(CDspDisplaySettings());
  }();
  static CUIFont* font = [] {
    static const std::string bytes = Font();
    auto* loaded = new CUIFont();
    CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
    loaded->Load(in);
    return loaded;
  }();
  if (size > UINT32_MAX || size > (1u << 20)) return 0;
  for (const char* language : {"ger", "pol"}) {
    CBaseMemoryStreamIn in(data, static_cast<uint32_t>(size), false, false);
    CBaseText text;
    text.Load(in, language);
    text.GetText(1);
    text.GetText(text.GetCount());
    if (!ready || !CDspMain::Get()->BeginFrame()) continue;
    {
      CUIDisplay ui(2000, 20, 20, 0);
      ui.BeginFrame();
      CUIStyle style(&ui, font);
      CUIWindowTextView view(CUIRect{0, 0, 200, 60}, &style, u"");
      // Ids past the count read the fallback: a few of them are drawn as well.
      for (uint32_t id = 0; id < text.GetCount() + 2 && id < 512; ++id) {
        view.m_text = text.GetText(id);
        view.m_elementFlags = id % 2 ? kUIElementWrap : 0;
        view.Draw(ui);
      }
      ui.Flush(320, 240);
    }
    CDspMain::Get()->EndFrame();
  }
  return 0;
}

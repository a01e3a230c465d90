// Fuzz target of template libraries: the bytes are an "interface.cui"; its resources are made on a
// desktop over the recording display and the recording sound back-end, every template is instantiated,
// the tree is pressed at a few points, ticked and drawn.
#include <memory>
#include <string>
#include <vector>

#include "cmake/FuzzTarget.h"
#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/fs/CFsFileSystem.h"
#include "engine/display/dx9/CDspMainDX9.h"
#include "engine/sound/testing/CSndMainRecording.h"
#include "engine/ui/CUIDesktop.h"
#include "engine/ui/CUITemplates.h"
#include "engine/ui/CUITemplatesVisitor.h"
#include "platform/d3d9/recording/D3D9Recording.h"
#include "tools/formats/CFmtFontWriter.h"
#include "tools/formats/CFmtTextTableWriter.h"
#include "tools/uiwriter/CUIDescription.h"

namespace {

// Puts references that resolve beside some that do not: style 2 names font 9, which is not
// declared, and the text number 99 is not among those added below. Template 1 is declared twice,
// and some layouts use negative offsets.
const char kSeed[] = R"(named 1 EMainTextID
named -1 -
named 2 EHelpTextID second
sound 3 interface\click
colour 16 1 FF8000FF 000000FF
font 1 Universe interface\universe.jff
font 2 missing interface\none.jff
texture 1 UI_Widgets interface\widgets.tga
image 5 1 0 0 32 16
style 1 TextPlain font=1 size=12 line=14 h=2 v=1 effect=1 offset=1,1 border=3,3
  state 1 E0E0E0FF 000000FF
  state 5 000000FF 000000FF 0
  state 15 FF0000FF FF0000FF
  slot 0 5
  slot 4 5
  event 2 3
  event 14 3
style 2 Orphan font=9
template 1 main
  window frame kind=0 style=1 layout=0,0,10,10,300,200 layer=250
    window title kind=1 style=1 flags=1 text=1,1 layout=1,0,0,5,200,20
    window ok kind=3 style=1 text=2,1 tip=3,1 command=7 prop=2,3 prop=15,8 prop=40,1 layout=2,2,-5,-5,60,20
    window icon kind=3 style=1 image=5 flags=6 layout=0,2,5,-5,32,16
    window gone kind=2 style=2
      window child kind=1 style=1
    window picture kind=2 style=1 flags=2 layout=1,1,0,0,10,10
    window other kind=7 style=1 text=99,1
  hotkey 7 0 56 -1 -1
template 1 main
  window again kind=1 style=1 text=1,1
template 2 keys
  hotkey 9 1 2
)";

// A library may name files that do not exist, such as interface\none.jff in the seed; their errors
// end here and the input goes on.
void IgnoreFileErrors(void*, uint32_t, uint32_t, const std::string&) {}

// One size of 12 pixels with the characters from space to z, which is the size style 1 of the seed
// asks for.
std::string SeedFont() {
  CFmtFontWriter writer;
  writer.AddSize(CFmtFontWriter::CellSize(12, 14, u' ', u'z'));
  writer.AddPage("interface\\fuzz_0.tga");
  return writer.Write();
}

}  // namespace

void EfFuzzSeeds(std::vector<std::string>& seeds) {
  CFmtUIWriter writer;
  std::string error;
  if (ParseUIDescription(kSeed, writer, error)) seeds.push_back(writer.Write());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Device, error callback and sound back-end are set up once and shared by the inputs that
  // follow, while the templates and the desktop are made anew for each.
  static bool ready = [] {
    D3D9Rec::ResetScript();
    D3D9Rec::CurrentScript().logEnabled = false;
    CFsFileSystem::Instance().SetErrorCallback(nullptr, IgnoreFileErrors);
    new CSndMainRecording();
    return CDspMain::Create(nullptr, nullptr, false) && CDspMain::Get()->Initialize(CDspDisplaySettings());
  }();
  static const std::string font = SeedFont();
  if (!ready || size > (1u << 20)) return 0;
  CUITemplates templates;
  CBaseMemoryStreamIn in(data, uint32_t(size), false, false);
  templates.Load(in);
  CDspMain* display = CDspMain::Get();
  if (!display->BeginFrame()) return 0;
  {
    // The block ends the desktop before EndFrame and before the templates, which were declared
    // ahead of it.
    CUIDesktop desktop(CUIRect{0, 0, 640, 480}, 2000, 2000, 100, 0);
    auto universe = std::make_unique<CUIFont>();
    CBaseMemoryStreamIn fontIn(font.data(), uint32_t(font.size()), false, false);
    universe->Load(fontIn);
    // Font names are compared without case and the first registration stays, so the "Universe" of
    // a library finds this font and needs no file.
    desktop.AddFont("universe", std::move(universe));
    CFmtTextTableWriter texts;
    texts.AddText("eng", 1, u"Title |c1|red|c0| text that wraps");
    texts.AddText("eng", 2, u"OK");
    const std::string table = texts.Write();
    CBaseMemoryStreamIn tableIn(table.data(), uint32_t(table.size()), false, false);
    // Table 1 holds the texts 1 and 2 only, so other numbers in a library lead to a missing text.
    desktop.AddTextTable(1, std::make_unique<CUIText>(tableIn, "eng"));
    templates.CreateResources(nullptr, desktop, "");
    CUITemplatesVisitor visitor(&desktop);
    for (const auto& [id, entry] : templates.GetTemplates()) templates.Instantiate(id, visitor, &desktop, 10);
    templates.GetHighestLayer();
    const CUIPoint points[] = {{20, 20}, {250, 190}, {250, 190}, {15, 190}, {320, 240}};
    CUIControls& controls = desktop.GetControls();
    // Odd steps hold the button: steps 1 and 2 press and release at (250, 190), a full click,
    // while step 3 holds it together with the secondary button at (15, 190) and step 4 lets go
    // elsewhere.
    for (size_t i = 0; i < sizeof points / sizeof points[0]; ++i) {
      // The controls object is kept from one Update to the next, so the flag has to be cleared for
      // each step.
      controls.m_handled = false;
      controls.m_cursor = points[i];
      controls.m_held = i % 2 ? 1u : 0u;
      controls.m_secondary = i == 3;
      desktop.Update(controls, 0.05f);
    }
    desktop.GetDisplay().BeginFrame();
    desktop.Tick(0.05f);
    desktop.RenderAll(640, 480);
  }
  display->EndFrame();
  return 0;
}

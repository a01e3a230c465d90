// The shared windows of the game desktop: the bar, portrait and division buttons, the status panel, the
// tutorial windows and the interference effect.
#include <cmath>

#include "engine/display/CDspTexture.h"
#include "engine/ui/CUIDisplayQuad3DElement.h"
#include "engine/ui/CUIStyle.h"
#include "engine/ui/CUIWindowElement.h"
#include "game/client/interface/CGlitchEffect.h"
#include "game/client/interface/elements/CBarButton.h"
#include "game/client/interface/elements/CDynamicDivisionButton.h"
#include "game/client/interface/elements/CPortraitImageButton.h"
#include "game/client/interface/inventory/CItemCountWindow.h"
#include "game/client/interface/inventory/CItemInfo.h"
#include "game/client/interface/tutorial/CTutorialController.h"
#include "game/client/interface/tutorial/CTutorialWindows.h"
#include "game/client/tests/GameDesktopFixture.h"
#include "game/logic/data/CConfigDatabase.h"
#include "game/logic/data/CItemDescription.h"
#include "platform/win32/WinCrt.h"

using namespace Client::Interface;
using GameDesktopTesting::GameDesktopTest;

namespace {

// Drives the desktop's windows and widgets by hand: a test makes a desktop through the fixture,
// sets fields or calls setters, steps Update with fixed times and reads back texts, flags and
// state. What a widget draws is checked through its vertices, so BeginFrame comes first, then
// Draw, then EndDrawing, and only then are the streams read. The panels that fill named text
// elements get plain elements bound by name in place of a layout. CommandSink serves as a parent
// window that records the commands it hears and reports them as handled.
class CommandSink : public CUIWindow {
 public:
  CommandSink() : CUIWindow(0, 0, 1000, 1000, 0) {}
  bool OnCommand(bool, int32_t command, int32_t) override {
    commands.push_back(command);
    return true;
  }
  std::vector<int32_t> commands;
};

}  // namespace

TEST_F(GameDesktopTest, BarButtonsShowTheirValuesAndPercentages) {
  CDesktop& d = Make();
  CUIStyle* style = d.GetStyleByName("TextPlain");
  CBarButton bar(style, &d, CUIRect{0, 0, 20, 100}, 1);
  bar.m_toolTip = u"Health";
  // Set before the values because a current value with no positive maximum is held to it: the 150
  // further down comes back from GetCurrent as 100.
  bar.SetRange(100);
  bar.SetValues(45, 90, 90);
  EXPECT_EQ(bar.m_toolTip, u"Health 50% (45/90)");
  // 30 of 60 is again 50%, so only the numbers in brackets show that the text was rebuilt. The new
  // suffix has to replace the old one; appended, the tooltip would carry two.
  bar.SetValues(30, 60, 60);
  EXPECT_EQ(bar.m_toolTip, u"Health 50% (30/60)");
  // Without a positive maximum the values clamp and the tooltip stays.
  bar.SetValues(150, 0, -4);
  EXPECT_EQ(bar.m_toolTip, u"Health 50% (30/60)");
  EXPECT_EQ(bar.GetCurrent(), 100);
  EXPECT_EQ(bar.GetMaximum(), 0);
  EXPECT_EQ(bar.GetMarker(), 0);
  // A value whose hundredfold passes 32 bits gives its true percentage.
  bar.SetValues(INT32_MAX, 1, 1);
  EXPECT_EQ(bar.m_toolTip, u"Health 214748364700% (2147483647/1)");
}

TEST_F(GameDesktopTest, DivisionButtonsPickTheirCellsAndEmptyOnesNone) {
  CDesktop& d = Make();
  CUIStyle* style = d.GetStyleByName("TextPlain");
  CommandSink sink;
  auto* button = new CDynamicDivisionButton(style, CUIRect{0, 0, 100, 20}, 77, false);
  sink.AddChild(button);
  button->SetDivisionCount(3);
  CUIControls& input = d.GetControls();
  struct Case {
    int16_t x;
    int32_t hovered;
  };
  // The expected cells agree with x * 3 / 100 in whole numbers: 33 gives 99 / 100 = 0, 34 gives
  // 102 / 100 = 1 and 99 gives 297 / 100 = 2. Picking does not follow the drawn edge exactly,
  // since cell 1 is drawn from x = 33, where the pointer still picks cell 0.
  for (const Case& c : {Case{0, 0}, Case{33, 0}, Case{34, 1}, Case{99, 2}}) {
    input.m_cursor = {c.x, 5};
    // Raised by hand because the button is updated directly, and raised again for each case
    // because Update may take it away.
    button->SetFlags(button->GetFlags() | kUIHoverInside);
    button->Update(input, 0.016f);
    if (!(button->GetFlags() & kUIHoverInside)) continue;  // the button's own test of the pointer
    EXPECT_EQ(button->GetHovered(), c.hovered) << c.x;
  }
  // Index 4 lies past the three cells there are now and past the two that follow. Changing the
  // count must not leave such an index behind, so the selection falls back to 0.
  button->SetSelected(4);
  button->SetDivisionCount(2);
  EXPECT_EQ(button->GetSelected(), 0);
  // The cells of 3 over 100 pixels start at 0, 33 and 66 and are 32 long.
  d.GetDisplay().BeginFrame();
  button->SetDivisionCount(3);
  button->Draw(d.GetDisplay());
  button->SetDivisionCount(1);
  button->Draw(d.GetDisplay());  // one cell: nothing
  d.GetDisplay().EndDrawing();
  const auto v = Vertices<CUITextureVertex>(d.GetDisplay().GetImageStream(), d.GetDisplay().GetBufferIndex());
  // Three cells of four vertices each; the draw with a single cell adds none.
  ASSERT_EQ(v.size(), 12u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(v[size_t(4 * i)].x, float(33 * i)) << i;
    // Vertex 4 * i is a cell's left corner and 4 * i + 1 its right one. A cell advances by 100 / 3
    // = 33 pixels and is one pixel shorter, which leaves a gap between neighbours.
    EXPECT_FLOAT_EQ(v[size_t(4 * i + 1)].x - v[size_t(4 * i)].x, 32.0f) << i;
  }
  // No size to divide, or no cells: nothing under the pointer.
  CDynamicDivisionButton empty(style, CUIRect{10, 10, 10, 10}, 5, true);
  empty.SetDivisionCount(0);
  // The flag is raised so that Update meets the pointer with a width of 0 and a count of 0, where
  // neither can serve as a divisor.
  empty.SetFlags(empty.GetFlags() | kUIHoverInside);
  empty.Update(input, 0.016f);
  EXPECT_EQ(empty.GetHovered(), -1);
  empty.OnActivate(false);
  EXPECT_TRUE(sink.commands.empty());
}

TEST_F(GameDesktopTest, APortraitFlashDecaysAtTwoPerSecond) {
  CDesktop& d = Make();
  CPortraitImageButton portrait(d.GetStyleByName("TextPlain"), &d, CUIRect{0, 0, 64, 64}, 3);
  // The constructor alone turns this flag on; the test has called no setter.
  EXPECT_TRUE(portrait.GetFlags() & kUISecondaryEnabled);
  portrait.m_flash = 3.0f;
  float t = 0.0f;
  // The loop ends only through the decay itself, so a flash that stopped falling would hang the
  // test here.
  while (portrait.m_flash > 0.0f) {
    portrait.Update(d.GetControls(), 0.01f);
    t += 0.01f;
  }
  // A flash of 3 at 2 per second lasts 1.5 seconds. The tolerance is one step of 0.01 plus a
  // little for the rounding of the summed floats.
  EXPECT_NEAR(t, 1.5f, 0.011f);
}

TEST_F(GameDesktopTest, TheTutorialWindowsShowStepTextsAndResults) {
  CDesktop& d = Make();
  CTutorialController& tutorial = *d.GetTutorialController();
  CTutorialMainWindow& main = *tutorial.GetMainWindow();
  CTutorialResultWindow& result = *tutorial.GetResultWindow();
  // Reads the text of the element bound under number n. It does not check for null, so n must be a
  // number the window has bound.
  auto text = [](CTutorialMainWindow& w, int n) {
    return static_cast<CUIWindowElement*>(w.GetElements().GetWindow(uint32_t(n)))->m_text;
  };
  main.ShowStep(9);
  EXPECT_TRUE(main.IsVisible());
  EXPECT_EQ(text(main, 1), u"help#704");
  result.ShowResult(9, true);
  EXPECT_EQ(text(result, 1), u"help#1106");
  EXPECT_TRUE(result.GetElements().GetWindow(2)->IsVisible());
  EXPECT_FALSE(result.GetElements().GetWindow(3)->IsVisible());
  // Called while the window still shows the success, so it has to hide element 2 as well as show
  // element 3.
  result.ShowResult(9, false);
  EXPECT_EQ(text(result, 1), u"help#905");
  EXPECT_FALSE(result.GetElements().GetWindow(2)->IsVisible());
  EXPECT_TRUE(result.GetElements().GetWindow(3)->IsVisible());
  // A module switch hides both; without a game the controller only hides them.
  d.SwitchModule(kModuleCombat);
  EXPECT_FALSE(main.IsVisible());
  EXPECT_FALSE(result.IsVisible());
  EXPECT_EQ(CTutorialController::NarrationOf(9), 3);
  // Step 10 follows a step with a narration and has none itself, which the lookup reports as -1.
  EXPECT_EQ(CTutorialController::NarrationOf(10), -1);
  EXPECT_EQ(CTutorialController::NarrationOf(57), 13);
  // Shown again first: the module switch has already hidden the window, and the check after Update
  // would otherwise prove nothing.
  main.ShowStep(1);
  d.Update(d.GetControls(), 0.016f);
  EXPECT_FALSE(main.IsVisible());
}

TEST_F(GameDesktopTest, TheInterferenceEffectSpawnsBlocksAndTilesTheMonitorMirrored) {
  CDesktop& d = Make();
  CGlitchEffect glitch(&d);
  glitch.m_area = {100, 100, 300, 260};
  // A fixed seed makes the run repeatable, so the limits below meet the same blocks each time.
  Win32::srand(1);
  // 600 steps of 0.01 come to 6, well past the 3.475 that limits a block's life, so early blocks
  // have died by the end. A sixth of 600 updates is about 100 spawns, which stays within the 60
  // entries allowed below only if dead entries are taken again.
  for (int i = 0; i < 600; ++i) glitch.Update(0.01f, CUIRect{0, 0, 256, 256});
  ASSERT_FALSE(glitch.GetBlocks().empty());
  // At most about a sixth of the updates spawn, and dead blocks are reused: the list stays short.
  EXPECT_LE(glitch.GetBlocks().size(), 60u);
  for (const CGlitchEffect::SBlock& block : glitch.GetBlocks()) {
    EXPECT_LE(block.life, 3.475f);
    // The height is a difference of two float positions, hence the small tolerance instead of
    // equality.
    EXPECT_NEAR(block.y1 - block.y0, 8.0f, 1e-4f);
  }
  // Disabled: only the time moves.
  glitch.m_enabled = false;
  // A copy rather than a reference, so the next Update cannot change what it is compared with.
  const std::vector<CGlitchEffect::SBlock> before = glitch.GetBlocks();
  glitch.Update(0.5f, CUIRect{0, 0, 256, 256});
  EXPECT_FLOAT_EQ(glitch.GetBlocks()[0].life, before[0].life);

  // No monitor texture: no tiles; the textures of a missing file have no width: no tiles either.
  d.GetDisplay().BeginFrame();
  glitch.Draw(nullptr, d.GetDisplay(), 10);
  // An image of width 0 under the name the effect looks up: this time Draw finds a texture, but
  // one that gives no tile size to divide the area by.
  GameDesktopTesting::WriteFile(data + "empty.tga", Tga(0, 64, 0xFF808080u));
  d.RegisterTexture("wmap_monitor", data + "empty.tga");
  glitch.Draw(nullptr, d.GetDisplay(), 10);
  EXPECT_EQ(glitch.GetTileSize(), 0);

  GameDesktopTesting::WriteFile(data + "monitor.tga", Tga(64, 64, 0xFF808080u));
  CGlitchEffect tiled(&d);
  tiled.m_area = {0, 0, 200, 100};
  tiled.m_enabled = false;
  CDesktop& e = Make();
  e.RegisterTexture("wmap_monitor", data + "monitor.tga");
  CGlitchEffect onMonitor(&e);
  // With tiles of 64, a width of 200 needs 4 columns, the last 200 - 192 = 8 pixels wide, and a
  // height of 100 needs 2 rows, the last 36 high.
  onMonitor.m_area = {0, 0, 200, 100};
  // Disabling does not stop the tiles. The effect is also never updated, so it has no blocks, and
  // the quads counted below are the tiles alone.
  onMonitor.m_enabled = false;
  e.GetDisplay().BeginFrame();
  onMonitor.Draw(nullptr, e.GetDisplay(), 10);
  e.GetDisplay().EndDrawing();
  ASSERT_EQ(onMonitor.GetTileSize(), 64);
  CUIDisplayQuad3DElement& quads = *e.GetQuadElement();
  const auto v = Vertices<CUITextureVertex3D>(quads.GetStream(), quads.GetBufferIndex());
  // 4 columns by 2 rows, the last column and the bottom row cut to the area.
  ASSERT_EQ(v.size(), 8u * 4u);
  // Tile 0 plain, 1 mirrored left-right, 2 both ways, 3 top-bottom (u, v of the top-left corner).
  const float corner[4][2] = {{0, 0}, {64, 0}, {64, 64}, {0, 64}};
  // Only the three whole tiles of the top row. The first vertex of a tile is its top-left corner,
  // so a mirrored axis shows as a start at 64 instead of 0.
  for (int tile = 0; tile < 3; ++tile) {
    EXPECT_FLOAT_EQ(v[size_t(4 * tile)].u, corner[tile][0]) << tile;
    EXPECT_FLOAT_EQ(v[size_t(4 * tile)].v, corner[tile][1]) << tile;
  }
  // The fourth tile is cut at x = 200: a quarter of the texture (8 of 64 texels) mirrored top-bottom.
  EXPECT_FLOAT_EQ(v[12].v, 64.0f);
  EXPECT_FLOAT_EQ(v[13].u, 8.0f);
  // Positions in this stream are fractions of a 1280 x 720 screen. An uncut fourth tile would end
  // at 256 / 1280 = 0.2; the cut one ends at 0.15625. In the same way v[18] lies on the lower edge
  // of tile 4, the first of the bottom row.
  EXPECT_FLOAT_EQ(v[13].x, 200.0f / 1280.0f);
  // The bottom row is cut at 100 of 128.
  EXPECT_FLOAT_EQ(v[18].y, 100.0f / 720.0f);
  // An area without height draws no bars and no tiles.
  CGlitchEffect flat(&e);
  flat.m_area = {0, 0, 200, 0};
  // Bars are asked for and the monitor texture is registered on this desktop, so only the missing
  // height can keep the batch list empty.
  flat.m_barCount = 5;
  e.GetDisplay().BeginFrame();
  flat.Draw(nullptr, e.GetDisplay(), 10);
  e.GetDisplay().EndDrawing();
  EXPECT_TRUE(quads.GetBatches().empty());
}

namespace {

std::u16string EntryText(CElementTable& table, uint32_t n) {
  const CUIWindowElement* element = table.GetWindow(n);
  return element ? element->m_text : u"<unbound>";
}

}  // namespace

TEST_F(GameDesktopTest, TheItemCountWindowSplitsWithinTheStack) {
  CDesktop& d = Make();
  CItemCountWindow window(&d, CUIRect{0, 0, 200, 100});
  auto* count = new CUIWindowElement(CUIRect{0, 0, 10, 10}, 0, nullptr);
  window.AddChild(count);
  // The window writes its count into the element bound under this name, which is how the test can
  // read the text back.
  window.GetElements().BindByName("SPLIT_Count", count);
  const std::vector<CUIHotkey>& keys = window.GetHotkeys();
  ASSERT_EQ(keys.size(), 4u);
  const int32_t bindings[4][2] = {{48, 435}, {56, 434}, {94, 430}, {95, 431}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(keys[i].keyCode, bindings[i][0]);
    EXPECT_EQ(keys[i].command, bindings[i][1]);
    EXPECT_FALSE(keys[i].fireOnPress);
    EXPECT_EQ(keys[i].sound, -1);
  }
  // Hidden first, so that the check after the empty stack shows that Open itself left the window
  // closed.
  window.Show(false);
  window.Open(3, 4, Logic::BK::CItemStack{}, nullptr);  // empty: nothing
  EXPECT_FALSE(window.IsVisible());
  // Seven pieces open at half the stack, rounded down: 7 / 2 = 3.
  window.Open(3, 4, Logic::BK::CItemStack{5, 7, 0, 0}, nullptr);
  EXPECT_TRUE(window.IsVisible());
  EXPECT_EQ(window.m_sourceKind, 3);
  EXPECT_EQ(window.GetCount(), 3);
  EXPECT_EQ(count->m_text, u"3");
  struct Step {
    int32_t command, count;
  };
  // Each step starts from the count the one before it left, so the order matters. Command 430
  // meets a full count and stays at 7, and 431 meets 0 and stays there, which tests both ends of
  // the range.
  for (const Step& s : {Step{432, 7}, Step{430, 7}, Step{433, 0}, Step{431, 0}, Step{437, 7}, Step{436, 0}}) {
    EXPECT_TRUE(window.OnCommand(false, s.command, 0));
    EXPECT_EQ(window.GetCount(), s.count) << s.command;
  }
  EXPECT_EQ(count->m_text, u"0");
}

TEST_F(GameDesktopTest, TheItemPanelShowsTheValuesOfEachKind) {
  CDesktop& d = Make();
  CItemInfo info(&d);
  CUIWindow holder(0, 0, 100, 100, 0);
  for (uint32_t i = 0; i < CItemInfo::kEntries; ++i)
    holder.AddChild(new CUIWindowElement(CUIRect{0, 0, 10, 10}, 0, nullptr));
  // Name i is bound to child i of the holder, so child 0 is the background whose alpha is read at
  // the end. The loop below reads kEntries names; a shorter list would be read past its end.
  const char* names[] = {"ID_Background", "ID_FrameLeft",      "ID_FrameRight", "ID_Picture_Background",
                         "ID_Picture",    "ID_Frame",          "ID_Name",       "ID_Desc",
                         "ID_Range",      "ID_Range_Title",    "ID_RangeAlt",   "ID_Range_TitleAlt",
                         "ID_Weight",     "ID_Weight_Title",   "ID_Quality",    "ID_Quality_Title",
                         "ID_Ammo",       "ID_Ammo_Title",     "ID_Magazine",   "ID_Magazine_Title",
                         "ID_Burst",      "ID_Burst_Title",    "ID_Damage",     "ID_Damage_Title",
                         "ID_Accuracy",   "ID_Accuracy_Title", "ID_FireRate",   "ID_FireRate_Title"};
  for (uint32_t i = 0; i < CItemInfo::kEntries; ++i)
    info.GetElements().BindByName(names[i], static_cast<CUIWindowElement*>(holder.GetChildren()[i]));
  CElementTable& e = info.GetElements();

  Logic::BK::SWeaponData rifle;
  rifle.spread = 4.5f;
  rifle.burst = 0;
  // Quality is shown in tenths: the 80 of the stack used below and this 100 become "8.00 (10)".
  rifle.quality = 100;
  rifle.bestRange = 55.0f;
  Logic::BK::CItemDescription weapon(1, 0, rifle);
  // 999 and 1000 stand on either side of the change of unit: the first is still written in grams,
  // the second as 1.00 kg.
  weapon.SetWeight(999);
  Logic::BK::SItemData kit;
  kit.itemKind = 7;
  Logic::BK::CItemDescription odd(2, 0, kit);
  odd.SetWeight(1000);
  // Declared after the two descriptions, which it receives by pointer, so it is destroyed before
  // them.
  Logic::BK::CConfigDatabase database("");
  ASSERT_TRUE(database.RegisterItem(1, &weapon));
  ASSERT_TRUE(database.RegisterItem(2, &odd));

  info.SetItem(database, Logic::BK::CItemStack{1, 1, 80, 0}, true);
  EXPECT_EQ(EntryText(e, CItemInfo::kAccuracy), u"90.00 %");
  EXPECT_EQ(EntryText(e, CItemInfo::kBurst), u"-");
  EXPECT_EQ(EntryText(e, CItemInfo::kWeight), u"999 gr");
  EXPECT_EQ(EntryText(e, CItemInfo::kRange), u"55.00 m");
  EXPECT_EQ(EntryText(e, CItemInfo::kQuality), u"8.00 (10)");
  EXPECT_EQ(EntryText(e, CItemInfo::kName), u"equipment#1");
  EXPECT_EQ(EntryText(e, CItemInfo::kDesc), u"equipment#10002");
  // A title's entry follows the entry of its value, so + 1 reaches the accuracy's title.
  EXPECT_EQ(EntryText(e, CItemInfo::kAccuracy + 1), u"main#843");
  EXPECT_FALSE(e.GetWindow(CItemInfo::kRangeAlt)->IsVisible());
  EXPECT_FLOAT_EQ(info.GetFade(), 1.0f);

  // An item of a kind past the table: no second row; 1000 grams are a kilogram.
  info.SetItem(database, Logic::BK::CItemStack{2, 1, 0, 0}, false);
  EXPECT_EQ(EntryText(e, CItemInfo::kWeight), u"1.00 kg");
  EXPECT_TRUE(e.GetWindow(CItemInfo::kQuality)->IsVisible());
  EXPECT_FALSE(e.GetWindow(CItemInfo::kAmmo)->IsVisible());
  EXPECT_FALSE(e.GetWindow(CItemInfo::kRangeAlt)->IsVisible());

  // An unknown id or an empty stack hides everything.
  for (int16_t id : {int16_t(-1), int16_t(99)}) {
    info.SetItem(database, Logic::BK::CItemStack{id, 1, 0, 0}, true);
    for (uint32_t i = 0; i < CItemInfo::kEntries; ++i)
      EXPECT_FALSE(e.GetWindow(i)->IsVisible()) << id << " " << i;
  }
  // Closed and shown again within a second: it never fades.
  info.SetItem(database, Logic::BK::CItemStack{1, 1, 80, 0}, true);
  for (int i = 0; i < 100; ++i) info.UpdateFade(0.01f, 1.0f);
  info.m_closing = true;
  // 90 steps of 0.01 come to 0.9, short of the second after which the panel would fade, so the
  // alpha is still full.
  for (int i = 0; i < 90; ++i) info.UpdateFade(0.01f, 1.0f);
  EXPECT_FLOAT_EQ(holder.GetChildren()[0]->GetAlpha(), 1.0f);
  info.SetItem(database, Logic::BK::CItemStack{1, 1, 80, 0}, false);
  info.UpdateFade(0.01f, 1.0f);
  EXPECT_FLOAT_EQ(holder.GetChildren()[0]->GetAlpha(), 1.0f);
}

// The game desktop on a written data folder: its screens, modules and overlays, the game-wide commands,
// the tooltip, the quest notes, the level loading screen and "interface.dat".
#include <cmath>
#include <cstdio>
#include <cstring>

#include "code_shared/base/CBaseProgress.h"
#include "engine/input/tests/CntrlScriptedInput.h"
#include "engine/ui/CUIWindowButtonElement.h"
#include "engine/ui/CUIWindowElement.h"
#include "game/client/interface/CDesktopCallbacks.h"
#include "game/client/interface/CInterfaceStore.h"
#include "game/client/interface/CQuestUpdateWindow.h"
#include "game/client/interface/CToolTipView.h"
#include "game/client/interface/CUITemplatesLookup.h"
#include "game/client/interface/combat/CEventLog.h"
#include "game/client/interface/combat/CEventLogWindow.h"
#include "game/client/interface/dialog/CDialogWindow.h"
#include "game/client/interface/inventory/CPlayerCharacter.h"
#include "game/client/interface/laptop/CLaptopWindow.h"
#include "game/client/interface/mainmenu/CLevelLoadingScreen.h"
#include "game/client/interface/mainmenu/CMainMenu.h"
#include "game/client/interface/tutorial/CTutorialController.h"
#include "game/client/interface/tutorial/CTutorialWindows.h"
#include "game/client/tests/GameDesktopFixture.h"
#include "game/game/tactical/CPlayerControlMouse.h"
#include "game/game/tactical/CPresentationRandom.h"
#include "game/game/tactical/CSightCones.h"
#include "game/game/tactical/CSystem.h"
#include "platform/win32/WinCrt.h"

using namespace Client::Interface;
using GameDesktopTesting::GameDesktopTest;

namespace {

class RecordingProgress : public CBaseProgress {
 public:
  void OnProgress() override { ++notifications; }
  int notifications = 0;
};

// An overlay's module notes which overlay closed.
std::vector<int> ClosedOverlays(CDesktop& desktop) {
  if (desktop.GetModule() == kModuleCombat) return desktop.GetCombatHUD().GetClosedOverlays();
  if (desktop.GetModule() == kModuleStrategicMap) return desktop.GetStrategicMap().GetClosedOverlays();
  return {};
}

std::vector<uint8_t> StoreBytes(const std::vector<std::pair<std::string, float>>& entries, int32_t count) {
  std::vector<uint8_t> out;
  auto put = [&out](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
  };
  put(uint32_t(count));
  for (const auto& [name, time] : entries) {
    put(uint32_t(name.size()));
    out.insert(out.end(), name.begin(), name.end());
    uint32_t bits;
    std::memcpy(&bits, &time, 4);
    put(bits);
  }
  return out;
}

// Asks for its tooltip in every update, as a hovered button does.
class AskingWindow : public CUIWindow {
 public:
  explicit AskingWindow(CUIWindow* desktop) : CUIWindow(0, 0, 1, 1, 0), m_desktop(desktop) {}
  bool Update(CUIControls&, float) override {
    if (asking) m_desktop->ShowToolTip(u"Shown", 0, 0);
    return false;
  }
  bool asking = true;

 private:
  CUIWindow* m_desktop;
};

}  // namespace

TEST_F(GameDesktopTest, CreatesEveryScreenOnceUnderItsProgressStep) {
  CDesktop& d = Make(false, false);
  RecordingProgress progress;
  d.CreateScreens(&progress);
  EXPECT_GT(progress.notifications, 0);
  EXPECT_EQ(progress.GetDepth(), 0u);
  const size_t children = d.GetChildren().size();
  d.CreateScreens(&progress);  // once only
  EXPECT_EQ(d.GetChildren().size(), children);
  // Two tutorial windows, eight overlays, the tooltip, five modules and the quest window, in that order.
  ASSERT_EQ(children, 17u);
  EXPECT_EQ(d.GetChildren()[0], d.GetTutorialController()->GetMainWindow());
  for (int i = 0; i < kOverlayNone; ++i)
    EXPECT_EQ(d.GetChildren()[size_t(2 + i)], d.GetOverlayWindow(i)) << i;
  EXPECT_EQ(d.GetChildren()[10], d.GetToolTip());
  for (int i = 0; i < kModuleNone; ++i) EXPECT_EQ(d.GetChildren()[size_t(11 + i)], d.GetModuleWindow(i)) << i;
  EXPECT_EQ(d.GetChildren()[13], d.GetMainMenu());
  EXPECT_EQ(d.GetChildren()[16], d.GetQuestWindow());
  for (int i = 0; i < kOverlayNone; ++i) EXPECT_FALSE(d.GetOverlayWindow(i)->IsVisible());
  for (int i = 0; i < kModuleNone; ++i) EXPECT_FALSE(d.GetModuleWindow(i)->IsVisible());
  EXPECT_TRUE(d.GetQuestWindow()->IsVisible());
  CToolTipView* tip = d.GetToolTip();
  EXPECT_FALSE(tip->IsVisible());
  EXPECT_EQ(tip->m_layer, 115);
  EXPECT_EQ(tip->m_style, d.GetStyleByName("TextToolTip"));
  EXPECT_EQ(tip->GetRect().left, 100);
  EXPECT_EQ(tip->GetRect().bottom, 120);
  EXPECT_EQ(d.GetMainMenu()->GetBackground().GetBuild(), "Build 1.01 (" + GetBuildText() + ")");
  for (const char* name : {"ButtonPlayerBars", "ButtonPlayerStatus"}) {
    EXPECT_EQ(d.GetStyleByName(name)->m_pressedShift.x, 0);
    EXPECT_EQ(d.GetStyleByName(name)->m_hoverShift.y, 0);
  }
  EXPECT_EQ(d.GetModule(), kModuleNone);
  EXPECT_EQ(d.GetOverlayNumber(), kOverlayNone);
  // The overlay's dimming background is its first child, at layer 60.
  auto* background = static_cast<CUIWindowElement*>(d.GetOverlayWindow(0)->GetChildren()[0]);
  EXPECT_EQ(background->m_layer, 60);
  EXPECT_NE(background->m_image, nullptr);
  EXPECT_TRUE(d.GetOverlayWindow(0)->GetFlags() & kUITopmost);
}

TEST_F(GameDesktopTest, ModulesSwitchAndTheBackCommandSwapsThem) {
  CDesktop& d = Make();
  d.SwitchModule(kModuleMainMenu);
  EXPECT_TRUE(d.GetMainMenu()->IsVisible());
  EXPECT_EQ(d.GetPreviousModule(), kModuleNone);
  // The same module without force changes nothing, with force it is remembered as the previous one.
  d.SwitchModule(kModuleMainMenu);
  EXPECT_EQ(d.GetPreviousModule(), kModuleNone);
  d.SwitchModule(kModuleMainMenu, true);
  EXPECT_EQ(d.GetPreviousModule(), kModuleMainMenu);
  EXPECT_TRUE(d.GetMainMenu()->IsVisible());
  d.SwitchModule(kModuleStrategicMap);
  EXPECT_TRUE(d.OnCommand(false, 3204, 0));
  EXPECT_EQ(d.GetModule(), kModuleMainMenu);
  EXPECT_TRUE(d.GetMainMenu()->IsVisible());
  EXPECT_FALSE(d.GetStrategicMap().IsVisible());
  d.OnCommand(false, 3204, 0);
  EXPECT_EQ(d.GetModule(), kModuleStrategicMap);
  // With no previous module the current one goes and none is shown.
  Make();
  desktop->SwitchModule(kModuleCombat);
  desktop->OnCommand(false, 3204, 0);
  EXPECT_EQ(desktop->GetModule(), kModuleNone);
  EXPECT_FALSE(desktop->GetCombatHUD().IsVisible());
  for (int command : {1, 999, 3999, -5}) EXPECT_TRUE(desktop->OnCommand(false, command, 0));
  // 3304 without rules still switches to the game start, forced.
  desktop->OnCommand(false, 3304, 0);
  EXPECT_EQ(desktop->GetModule(), kModuleGameStart);
}

TEST_F(GameDesktopTest, OverlaysReplaceEachOtherAndTheDialogueHandsBackToTheLaptop) {
  CDesktop& d = Make();
  d.SwitchModule(kModuleCombat);
  d.OpenOverlay(kOverlayCharacter);
  EXPECT_EQ(d.GetOverlay(), d.GetCharacterOverlay());
  EXPECT_TRUE(d.GetOverlay()->IsVisible());
  EXPECT_EQ(d.GetOverlay()->GetFade().state, CUIFade::kFadingIn);
  EXPECT_FLOAT_EQ(d.GetOverlay()->GetFade().duration, 0.3f);
  EXPECT_FLOAT_EQ(d.GetOverlay()->GetFade().exponent, 4.0f);
  // Options over the character sheet: the sheet goes at once, without its close.
  d.OnCommand(false, 2202, 0);
  EXPECT_EQ(d.GetOverlayNumber(), kOverlayOptions);
  EXPECT_FALSE(d.GetCharacterOverlay()->IsVisible());
  EXPECT_TRUE(ClosedOverlays(d).empty());
  EXPECT_EQ(d.GetCharacterOverlay()->GetFade().state, CUIFade::kFadingIn);
  d.OnCommand(false, 416, 0);
  EXPECT_EQ(d.GetOverlay(), nullptr);
  EXPECT_EQ(d.GetOverlayNumber(), kOverlayNone);
  EXPECT_EQ(ClosedOverlays(d), std::vector<int>{kOverlayOptions});
  EXPECT_EQ(d.GetOverlayWindow(kOverlayOptions)->GetFade().state, CUIFade::kFadingOut);
  EXPECT_FLOAT_EQ(d.GetOverlayWindow(kOverlayOptions)->GetFade().duration, 0.4f);

  d.GetDialogOverlay()->m_returnToLaptop = 0;
  d.OpenOverlay(kOverlayDialog);
  d.CloseOverlay();
  EXPECT_EQ(d.GetOverlayNumber(), kOverlayLaptop);
  EXPECT_EQ(d.GetLaptopOverlay()->m_returns, 1);
  d.CloseOverlay();
  d.GetDialogOverlay()->m_returnToLaptop = 2;
  d.OpenOverlay(kOverlayDialog);
  d.CloseOverlay();
  EXPECT_EQ(d.GetOverlay(), nullptr);
  EXPECT_EQ(d.GetLaptopOverlay()->m_returns, 1);
  EXPECT_FALSE(d.OpenOverlay(8));
  EXPECT_FALSE(d.OpenOverlay(-1));
  d.CloseOverlay();  // none open: nothing
}

TEST_F(GameDesktopTest, AFadingOverlaySwallowsInputAndTheBackKeyClosesOnlyOnRelease) {
  CDesktop& d = Make();
  d.SwitchModule(kModuleStrategicMap);
  d.OpenOverlay(kOverlayCharacter);
  CUIControls& input = d.GetControls();
  EXPECT_TRUE(d.GetOverlay()->Update(input, 0.1f));  // fading in: taken, children not run
  d.GetOverlay()->Update(input, 0.3f);
  EXPECT_EQ(d.GetOverlay()->GetFade().state, CUIFade::kShown);

  CScriptedInput keys;
  input.m_device = &keys;
  struct Frame {
    int32_t escape;
    bool backAllowed, subDialog, closes;
  };
  // Pressed and held do nothing; released closes, unless a sub-dialog is open or the back key is not
  // allowed (a planned command is dragged).
  const Frame frames[] = {{1, true, false, false},
                          {5, true, false, false},
                          {-1, false, false, false},
                          {-1, true, true, false},
                          {-1, true, false, true}};
  CUIWindow subDialog(0, 0, 10, 10, 0);
  for (const Frame& f : frames) {
    SCOPED_TRACE(f.escape);
    if (d.GetOverlay() == nullptr) d.OpenOverlay(kOverlayCharacter);
    d.GetCharacterOverlay()->m_countWindow = f.subDialog ? &subDialog : nullptr;
    keys.m_keys[48] = f.escape;
    d.m_worldInput[0] = f.backAllowed;
    d.Update(input, 0.016f);
    EXPECT_EQ(d.GetOverlay() == nullptr, f.closes);
    if (!f.closes) {
      EXPECT_FALSE(d.m_worldInput[0]);
    }
  }
  d.GetCharacterOverlay()->m_countWindow = nullptr;
  input.m_device = nullptr;
}

TEST_F(GameDesktopTest, TheToolTipFollowsThePointerInsideTheDesktop) {
  CDesktop& d = Make();
  CUIControls& input = d.GetControls();
  CToolTipView* tip = d.GetToolTip();
  struct Case {
    int16_t x, y, left, top;
  };
  auto* asking = new AskingWindow(&d);
  d.AddChild(asking);
  for (const Case& c : {Case{100, 100, 124, 122}, Case{1270, 715, 0, 0}}) {
    input.m_cursor = {c.x, c.y};
    d.Update(input, 0.016f);
    ASSERT_TRUE(tip->IsVisible());
    const CUIRect r = tip->GetRect();
    if (c.left != 0) {
      EXPECT_EQ(r.left, c.left);
      EXPECT_EQ(r.top, c.top);
    } else {
      EXPECT_EQ(r.right, 1280 - 5);
      EXPECT_EQ(r.bottom, 720 - 5);
    }
  }
  // The delay runs out first, then the alpha rises at 12 per second while asked for, falls at 100 when not.
  EXPECT_FLOAT_EQ(tip->GetAlpha(), 0.0f);
  for (int i = 0; i < 60; ++i) d.Update(input, 1.0f / 60.0f);
  EXPECT_LE(tip->GetShowDelay(), 0.0f);
  EXPECT_GT(tip->GetAlpha(), 0.0f);
  asking->asking = false;
  for (int i = 0; i < 5 && tip->IsVisible(); ++i) d.Update(input, 0.05f);
  EXPECT_FALSE(tip->IsVisible());
  EXPECT_FLOAT_EQ(tip->GetShowDelay(), 0.8f);
  tip->SetText(u"");  // an empty text is no request
  EXPECT_FALSE(tip->IsVisible());
}

TEST_F(GameDesktopTest, TheStoreKeepsHintsAndReadsOnlyWholeFiles) {
  CDesktop& d = Make();
  CInterfaceStore& store = d.GetStore();
  CUIWindowButtonElement hinted(CUIRect{0, 0, 10, 10}, nullptr, 1), plain(CUIRect{0, 0, 10, 10}, nullptr, 2);
  hinted.m_toolTip2 = u"Hint";
  ASSERT_TRUE(store.Load(StoreBytes({{"map", 8.0f}, {"laptop", 7.0f}, {"map", 9.5f}}, 3).data(),
                         4 + 3 * 12 + 3 + 6 + 3));
  ASSERT_EQ(store.GetEntries().size(), 2u);
  EXPECT_FLOAT_EQ(store.GetEntries().at("map").hintTime, 9.5f);  // the later one
  store.Register("map", &hinted);
  store.Register("map", &hinted);
  store.Register("laptop", &plain);
  EXPECT_EQ(store.GetEntries().at("map").windows.size(), 1u);
  EXPECT_TRUE(hinted.m_elementFlags & kUIElementSecondToolTip);
  EXPECT_FALSE(plain.m_elementFlags & kUIElementSecondToolTip);
  // Highlighted until the first tooltip change, which processes the loaded entries.
  d.ShowToolTip(u"a", 0, 0);
  EXPECT_FALSE(hinted.m_elementFlags & kUIElementSecondToolTip);
  d.OnCommand(false, 3219, 0);
  EXPECT_TRUE(hinted.m_elementFlags & kUIElementSecondToolTip);
  EXPECT_TRUE(plain.m_elementFlags & kUIElementSecondToolTip);
  hinted.m_hoverTime = 7.0f;  // exactly 7 keeps the highlight
  d.ShowToolTip(u"b", 0, 0);
  EXPECT_TRUE(hinted.m_elementFlags & kUIElementSecondToolTip);
  hinted.m_hoverTime = 7.5f;
  d.ShowToolTip(u"b", 0, 0);  // the same text again: nothing
  EXPECT_TRUE(hinted.m_elementFlags & kUIElementSecondToolTip);
  d.ShowToolTip(u"c", 0, 0);  // the entry reached 7.0 and is no longer loaded: skipped
  EXPECT_TRUE(hinted.m_elementFlags & kUIElementSecondToolTip);

  std::vector<uint8_t> saved;
  store.Save(saved);
  EXPECT_EQ(saved, StoreBytes({{"laptop", 0.0f}, {"map", 7.0f}}, 2));
  // Every cut of a good file, a count past the bytes, a length past them, a time that is not finite:
  // an empty store, as a negative count gives.
  for (size_t cut = 0; cut < saved.size(); ++cut) {
    EXPECT_FALSE(store.Load(saved.data(), cut) && cut != 4) << cut;
    EXPECT_TRUE(store.GetEntries().empty()) << cut;
  }
  const float nan = std::nanf(""), inf = INFINITY;
  const std::vector<std::vector<uint8_t>> bad = {StoreBytes({{"a", 1.0f}}, 2), StoreBytes({{"a", nan}}, 1),
                                                 StoreBytes({{"a", inf}}, 1), StoreBytes({}, 0x7FFFFFFF)};
  for (const std::vector<uint8_t>& bytes : bad) {
    EXPECT_FALSE(store.Load(bytes.data(), bytes.size()));
    EXPECT_TRUE(store.GetEntries().empty());
  }
  std::vector<uint8_t> longName = StoreBytes({{"a", 1.0f}}, 1);
  longName[4] = 0xFF;  // the name's length past the end
  EXPECT_FALSE(store.Load(longName.data(), longName.size()));
  const std::vector<uint8_t> negative = StoreBytes({{"a", 1.0f}}, -1);
  EXPECT_TRUE(store.Load(negative.data(), negative.size()));
  EXPECT_TRUE(store.GetEntries().empty());
  store.Unregister(&hinted);
  store.Unregister(&plain);
}

TEST_F(GameDesktopTest, InterfaceStateIsWrittenAtShutdownAndReadBackWhole) {
  {
    CDesktop& d = Make(true);
    EXPECT_EQ(d.GetStateFilePath(), documents + "interface.dat");
    CUIWindowButtonElement button(CUIRect{0, 0, 10, 10}, nullptr, 1);
    d.GetStore().Register("quickbar", &button);
    d.GetLevelLoadingScreen()->SetHintIndex(17);
    desktop.reset();
  }
  const std::string bytes = GameDesktopTesting::ReadFile(documents + "interface.dat");
  const std::vector<uint8_t> entries = StoreBytes({{"quickbar", 0.0f}}, 1);
  std::string expected = std::string("\x01\x11\0\0\0", 5) + std::string(entries.begin(), entries.end());
  EXPECT_EQ(bytes, expected);
  {
    CDesktop& d = Make(true);
    EXPECT_EQ(d.GetLoadingHint(), 17);
    EXPECT_EQ(d.GetLevelLoadingScreen()->GetHintIndex(), 17);
    EXPECT_EQ(d.GetStore().GetEntries().count("quickbar"), 1u);
    desktop.reset();
  }
  // Damaged or too long: hint 0 and an empty store, and no fatal file error.
  for (const std::string& damaged : {bytes.substr(0, bytes.size() - 1), bytes.substr(0, 3),
                                     std::string(CDesktop::kStateFileLimit + 1, '\0')}) {
    GameDesktopTesting::WriteFile(documents + "interface.dat", damaged);
    CDesktop& d = Make(true, false);
    EXPECT_EQ(d.GetLoadingHint(), 0);
    EXPECT_TRUE(d.GetStore().GetEntries().empty());
    desktop.reset();
  }
  EXPECT_TRUE(fileErrors.empty());
}

TEST_F(GameDesktopTest, ContentLevelNamesArePlainNames) {
  struct Case {
    const char* name;
    bool safe;
  };
  const Case cases[] = {{"harbour", true}, {"map_02-b", true}, {"..\\x", false}, {"a/b", false},
                        {"C:x", false},    {"", false},        {"a b", false}};
  for (const Case& c : cases) EXPECT_EQ(CDesktop::IsSafeLevelName(c.name), c.safe) << c.name;
  EXPECT_TRUE(CDesktop::IsSafeLevelName(std::string(64, 'a')));
  EXPECT_FALSE(CDesktop::IsSafeLevelName(std::string(65, 'a')));
}

TEST_F(GameDesktopTest, TheLoadingScreenRotatesTipsRingAndPicture) {
  CDesktop& d = Make();
  CLevelLoadingScreen& screen = *d.GetLevelLoadingScreen();
  struct Cell {
    int32_t frame;
    CUIRect rect;
  };
  for (const Cell& c :
       {Cell{10000, {48, 96, 0, 144}}, Cell{9999, {384, 48, 336, 96}}, Cell{0, {48, 0, 0, 48}}}) {
    const CUIRect r = CLevelLoadingScreen::RingCell(c.frame);
    EXPECT_EQ(r.left, c.rect.left);
    EXPECT_EQ(r.top, c.rect.top);
    EXPECT_EQ(r.right, c.rect.right);
    EXPECT_EQ(r.bottom, c.rect.bottom);
  }
  Win32::srand(1);
  // The picture is the presentation's draw, from its own sequence: from its start, whatever the tests run
  // before this one in the program drew.
  Game::BK::CPresentationRandom::Restart();
  screen.SetHintIndex(35);
  screen.Prepare(u"Harbour");
  EXPECT_EQ(screen.GetPictureId(), 403);
  EXPECT_EQ(static_cast<CUIWindowElement*>(screen.GetElements().GetWindow(0))->m_text, u"Harbour");
  EXPECT_EQ(static_cast<CUIWindowElement*>(screen.GetElements().GetWindow(1))->m_text, u"help#361");
  EXPECT_EQ(screen.GetHintIndex(), 0);
  EXPECT_FALSE(screen.GetElements().GetWindow(4)->IsVisible());
  // A hint index from the file past the tips shows the fallback once, then starts again at 0.
  screen.SetHintIndex(40);
  screen.Prepare(u"Harbour");
  EXPECT_EQ(screen.GetHintIndex(), 0);
  screen.SetHintIndex(-3);
  screen.Prepare(u"Harbour");
  EXPECT_EQ(screen.GetHintIndex(), 0);
  // Two notifications within a thirtieth of a second move the ring by one frame at most; a second load
  // starts from an empty progress.
  const int32_t before = screen.GetRingFrame();
  screen.BeginStep(0.5f, "Level");
  screen.Advance(0.5f, true);
  EXPECT_GE(screen.GetRingFrame(), before - 2);
  EXPECT_GT(screen.GetFrames(), 0);
  screen.Prepare(u"Again");
  EXPECT_EQ(screen.GetDepth(), 0u);
  EXPECT_FLOAT_EQ(screen.GetTotal(), 0.0f);
  // Each step is told once as it begins, with its share of the step around it, also after a new load.
  std::vector<std::string> told;
  screen.SetStepListener([&told](const std::string& label, float weight, uint32_t depth) {
    char text[64];
    std::snprintf(text, sizeof(text), "%s %.2f %u", label.c_str(), double(weight), unsigned(depth));
    told.push_back(text);
  });
  for (int load = 0; load < 2; ++load) {
    screen.Prepare(u"Again");
    screen.BeginStep(0.5f, "Level");
    screen.BeginStep(0.2f, "Terrain");
    screen.Advance(0.5f, true);
    screen.EndStep();
    screen.BeginStep(0.8f, "Objects");
    screen.EndStep();
    screen.EndStep();
  }
  const std::vector<std::string> expected = {"Level 0.50 1", "Terrain 0.20 2", "Objects 0.80 2"};
  ASSERT_EQ(told.size(), 2 * expected.size());
  for (size_t i = 0; i < told.size(); ++i) EXPECT_EQ(told[i], expected[i % expected.size()]);
  screen.SetStepListener(nullptr);
}

TEST_F(GameDesktopTest, QuestNotesFollowEachOther) {
  CDesktop& d = Make();
  CQuestUpdateWindow& quest = *d.GetQuestWindow();
  auto text = [&quest](int n) {
    return static_cast<CUIWindowElement*>(quest.GetElements().GetWindow(uint32_t(n)))->m_text;
  };
  struct Case {
    int32_t state;
    uint8_t second;
    const char* status;
    int32_t description;
  };
  const Case cases[] = {{0, 0, "main#559", 1001}, {0, 1, "main#562", 2002}, {1, 0, "main#560", 4004},
                        {2, 0, "main#561", 3003}, {3, 0, "<locked>", 1001}, {4, 1, "<locked>", 2002}};
  for (const Case& c : cases) {
    quest.Enqueue({7, c.state, c.second});
    quest.ShowNext();
    EXPECT_EQ(text(0), u"quests#7");
    EXPECT_EQ(text(1), U(c.status));
    EXPECT_EQ(text(2), U("quests#" + std::to_string(7 + c.description)));
  }
  // Two at once: the second follows 4.5 s shown plus 1 s fading out.
  CQuestUpdateWindow fresh(&d, d.GetRect());
  fresh.Enqueue({1, 0, 0});
  fresh.Enqueue({2, 0, 0});
  ASSERT_TRUE(fresh.IsIdle());
  fresh.ShowNext();
  CUIControls& input = d.GetControls();
  float t = 0.0f;
  while (fresh.GetCurrent().questId == 1 && t < 10.0f) {
    fresh.Update(input, 0.01f);
    t += 0.01f;
  }
  EXPECT_NEAR(t, 5.5f, 0.05f);
}

TEST_F(GameDesktopTest, TheEventLogFillsFiveLinesAndQueuesTheRest) {
  CDesktop& d = Make();
  CEventLog log(&d, CUIRect{0, 500, 1280, 600});
  for (int i = 0; i < 6; ++i) log.AddEntry(385, u"Line", i == 0 ? 0 : i == 1 ? 2 : 5);
  log.Update(0.0f);
  EXPECT_EQ(log.GetQueued(), 1u);
  const CUITemplates& templates = *d.GetTemplates();
  const uint32_t colours[] = {CUITemplatesLookup::GetTextColor(34, templates).first,
                              CUITemplatesLookup::GetTextColor(18, templates).first,
                              CUITemplatesLookup::GetTextColor(17, templates).first};
  for (int i = 0; i < 3; ++i) {
    auto* label = static_cast<CUIWindowElement*>(log.GetLine(i)->GetElements().GetWindow(1));
    EXPECT_EQ(label->m_textColour.first, colours[i]) << i;
    EXPECT_EQ(label->GetRect().right, 1280 - 8) << i;  // right-aligned against the log's edge
  }
  // The top line lasts 7 s; then the stack scrolls 20 pixels and the sixth entry gets the freed line.
  float t = 0.0f;
  while (log.GetQueued() == 1 && t < 20.0f) {
    log.Update(0.01f);
    t += 0.01f;
  }
  EXPECT_NEAR(t, 7.0f, 0.05f);
  EXPECT_EQ(log.GetTopLine(), 1);
}

TEST_F(GameDesktopTest, KeyNamesComeInTheSecondInlineColour) {
  CDesktop& d = Make();
  std::u16string text = u"Close";
  EXPECT_TRUE(d.GetKeyName(48, text));
  EXPECT_EQ(text.substr(0, 11), u"Close |c2|(");
  EXPECT_EQ(text.substr(text.size() - 5), u")|c0|");
  EXPECT_GT(text.size(), 16u);
  std::u16string unknown;
  EXPECT_FALSE(d.GetKeyName(999, unknown));
  EXPECT_EQ(unknown.substr(0, 6), u" |c2|(");
}

// The desktop hands the game the packed text colours of its library for the sight cones (17 own, 16 own
// highlighted, 18 hostile, 19 hostile highlighted), whose channels the cones double: the own blue 4080FF
// tints as (0.5, 1, 1), the hostile yellow E0C040 as (1, 1, 0.5). The pointer's previews take colour 16 as
// it is.
TEST_F(GameDesktopTest, TheSightConesTakeTheLibrarysColoursDoubled) {
  Game::BK::CSystem game("", "", nullptr, nullptr);
  ASSERT_TRUE(game.Init(0));
  ASSERT_NE(game.GetSightCones(), nullptr);
  desktop = std::make_unique<CDesktop>(std::string(), &game, data, CDesktopRect{0, 0, 1280, 720}, nullptr,
                                       nullptr, nullptr);
  const struct {
    int index;
    uint32_t packed;
    CMatVector3 tint;
  } kCones[] = {{0, 0x4080FFu, {128.0f / 255.0f, 1.0f, 1.0f}},
                {1, 0x40C040u, {128.0f / 255.0f, 1.0f, 128.0f / 255.0f}},
                {2, 0xE0C040u, {1.0f, 1.0f, 128.0f / 255.0f}},
                {3, 0xE04040u, {1.0f, 128.0f / 255.0f, 128.0f / 255.0f}}};
  for (const auto& cone : kCones) {
    SCOPED_TRACE(cone.index);
    EXPECT_EQ(game.GetColors()[cone.index] & 0xFFFFFFu, cone.packed);
    const CMatVector3 got = game.GetSightCones()->GetColor(cone.index);
    EXPECT_NEAR(got.x, cone.tint.x, 1e-6f);
    EXPECT_NEAR(got.y, cone.tint.y, 1e-6f);
    EXPECT_NEAR(got.z, cone.tint.z, 1e-6f);
  }
  const CMatVector3 preview = game.GetMouseControl()->GetPreviewColor();
  EXPECT_NEAR(preview.x, 0x40 / 255.0f, 1e-6f);
  EXPECT_NEAR(preview.y, 0xC0 / 255.0f, 1e-6f);
  EXPECT_NEAR(preview.z, 0x40 / 255.0f, 1e-6f);
}

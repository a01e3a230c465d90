// The combat screen over the sample interface and a small level of the rules (a floor, four soldiers of the
// player's side and their controls), with the presentation's mouse control and visual soldiers: the
// layout, edge scrolling, the command, reload and hand-slot tables, the action buttons' states, the
// quickbars and the voice replies, all read back from the rules' objects.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "code_shared/fs/CFsFileSystem.h"
#include "engine/display/CDspMain.h"
#include "engine/input/tests/CntrlScriptedInput.h"
#include "engine/ui/CUIControls.h"
#include "engine/ui/CUIWindowElement.h"
#include "engine/ui/CUIWindowImageButton.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/interface/CGlobal.h"
#include "game/client/interface/combat/CCombatHUD.h"
#include "game/client/interface/combat/CCombatHUDWindow.h"
#include "game/client/interface/combat/CCombatMarkerWindow.h"
#include "game/client/interface/combat/CEventLog.h"
#include "game/client/interface/combat/CPlayerCommand.h"
#include "game/client/interface/combat/CPlayerCommandLines.h"
#include "game/client/interface/combat/CPlayerCommandStack.h"
#include "game/client/interface/combat/CPlayerQuickbar.h"
#include "game/client/interface/combat/CPlayerTargetInfo.h"
#include "game/client/interface/combat/CPlayerTargetName.h"
#include "game/client/interface/combat/PlayEventReplies.h"
#include "game/client/interface/elements/CBarButton.h"
#include "game/client/interface/elements/CPortraitImageButton.h"
#include "game/client/interface/inventory/CPlayerCharacter.h"
#include "game/client/interface/inventory/CPlayerInventorySlot.h"
#include "game/client/tests/CombatHUDLevel.h"
#include "game/client/tests/SampleArchives.h"
#include "game/game/CCursor.h"
#include "game/game/tactical/CCameraController.h"
#include "game/game/tactical/CCombat.h"
#include "game/game/tactical/CPlayer.h"
#include "game/game/tactical/CPlayerControlMouse.h"
#include "game/game/tactical/EMouseAction.h"
#include "game/logic/data/CItemDescription.h"
#include "game/logic/strategic/CCharacterEventQueue.h"
#include "game/logic/strategic/CItemStack.h"
#include "game/logic/tactical/CCommandLinks.h"
#include "game/logic/tactical/CPlayerCommand.h"
#include "game/logic/tactical/CPlayerControl.h"
#include "game/logic/tactical/CPlayerSquadManager.h"
#include "game/logic/tests/TacticalTestLevel.h"

namespace {

using namespace CombatHUDTesting;
using Client::Interface::CCombatHUD;
using Client::Interface::CPlayerCommand;
using Client::Interface::CPlayerQuickbar;
using Logic::BK::CPlayerControl;

// The game's desktop, hearing the interface sounds the screens ask for.
class HearingDesktop : public Client::Interface::CDesktop {
 public:
  using CDesktop::CDesktop;
  void PlaySound(int32_t sound) override {
    sounds.push_back(sound);
    CDesktop::PlaySound(sound);
  }
  bool OnCommand(bool secondary, int32_t command, int32_t parameter) override {
    commands.push_back({secondary, command, parameter});
    return CDesktop::OnCommand(secondary, command, parameter);
  }
  std::vector<int32_t> sounds;
  struct SCommand {
    bool secondary;
    int32_t command, parameter;
  };
  std::vector<SCommand> commands;
};

class CombatHUDTest : public ::testing::Test, public CombatHUDTesting::CCombatHUDLevel {
 protected:
  void SetUp() override {
    ASSERT_TRUE(archives.Mount(EF_SAMPLE_DATA_DIR)) << "the sample archives are built with the tests";
    CDspMain::Create(nullptr, nullptr, false);
    ASSERT_TRUE(CDspMain::Get()->Initialize(CDspDisplaySettings()));
    desktop = std::make_unique<HearingDesktop>("", nullptr, "bin_win32\\",
                                               Client::Interface::CDesktopRect{0, 0, 1280, 800}, &cursor,
                                               nullptr, nullptr);
    desktop->CreateScreens(nullptr);
    desktop->SwitchModule(Client::Interface::kModuleCombat);
    hud = &desktop->GetCombatHUD();
    hud->SetSources(Sources());
  }
  void TearDown() override {
    desktop.reset();
    archives.Unmount();
    CDspMain::Get()->Release();
  }

  // One frame of the screen with the scripted device.
  bool Frame(float seconds = 1.0f / 60.0f) {
    CUIControls input(&device);
    input.Update();
    const bool result = hud->Update(input, seconds);
    for (int32_t& key : device.m_keys) key = CCntrlMain::AdvanceCounter(key, key > 0);
    for (int32_t& button : device.m_buttons) button = CCntrlMain::AdvanceCounter(button, button > 0);
    return result;
  }
  // A left click at the screen point: pressed one frame, released the next.
  void Click(int x, int y) {
    device.m_cursorX = x;
    device.m_cursorY = y;
    Frame();  // the pointer comes over the button first
    device.m_buttons[0] = 1;
    Frame();
    device.m_buttons[0] = -1;
    Frame();
    device.m_buttons[0] = 0;
  }
  std::vector<int32_t> Types(int n) {
    std::vector<int32_t> out;
    for (const Logic::BK::CPlayerCommand& c : Control(n).GetQueue()) out.push_back(c.type);
    return out;
  }
  std::vector<int32_t> Firsts(int n) {
    std::vector<int32_t> out;
    for (const Logic::BK::CPlayerCommand& c : Control(n).GetQueue()) out.push_back(c.first);
    return out;
  }
  void ClearQueues() {
    for (auto& c : controls) c->GetQueue().clear();
  }
  void SelectAll() {
    mouse.SelectPlayer(0, false, false);
    for (int n = 1; n < 4; ++n) mouse.SelectPlayer(n, true, false);
  }
  CPlayerQuickbar& Bar(int n) { return *hud->GetQuickbar(n); }
  CUIWindowElement* Action(uint32_t entry) { return hud->GetActionButtons()->GetElements().GetWindow(entry); }
  bool Enabled(uint32_t entry) { return Action(entry) && !Action(entry)->IsDisabled(); }
  bool Selected(uint32_t entry) { return Action(entry) && (Action(entry)->GetFlags() & kUIChecked) != 0; }

  SampleArchivesTesting::CSampleArchives archives;
  CScriptedInput device;
  std::unique_ptr<HearingDesktop> desktop;
  CCombatHUD* hud = nullptr;
};

bool SameRect(const CUIRect& a, const CUIRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST_F(CombatHUDTest, TheWindowsTakeTheirPlacesAt1280x800InCreationOrder) {
  const std::vector<CUIWindow*>& children = hud->GetChildren();
  const std::vector<CUIWindow*> order = {hud->GetStatus(), hud->GetActionButtons(), hud->GetCommandStack(),
                                         hud->GetTargetName(), hud->GetTargetInfo()};
  ASSERT_EQ(children.size(), size_t(CCombatHUD::kLayoutCount));
  for (size_t n = 0; n < order.size(); ++n) EXPECT_EQ(children[n], order[n]) << n;
  std::array<CUIRect, CCombatHUD::kLayoutCount> layout = CCombatHUD::GetLayout({0, 0, 1280, 800}, false);
  // The target information lays itself out at once: empty, it collapses to its top-left corner.
  layout[CCombatHUD::kTargetInfo].right = layout[CCombatHUD::kTargetInfo].left;
  layout[CCombatHUD::kTargetInfo].bottom = layout[CCombatHUD::kTargetInfo].top;
  for (int n = 0; n < CCombatHUD::kLayoutCount; ++n)
    EXPECT_TRUE(SameRect(children[size_t(n)]->GetRect(), layout[size_t(n)])) << n;
  struct Case {
    int window;
    CUIRect rect;
  } cases[] = {
      {CCombatHUD::kQuickbar0, {0, 40, 262, 126}},
      {CCombatHUD::kQuickbar0 + 5, {0, 470, 262, 556}},
      {CCombatHUD::kCommandLines, {262, 560, 1232, 800}},
      {CCombatHUD::kMinimap, {0, 612, 262, 800}},
      {CCombatHUD::kEventLogWindow, {732, 0, 1232, 100}},
      {CCombatHUD::kCombatMarkers, {262, 0, 1232, 800}},
      {CCombatHUD::kPanel1, {0, 0, 262, 612}},
      {CCombatHUD::kPanel2, {1232, 0, 1280, 800}},
  };
  for (const Case& c : cases) EXPECT_TRUE(SameRect(layout[size_t(c.window)], c.rect)) << c.window;
  EXPECT_EQ(hud->GetPanel(0)->m_command, 2230);
  EXPECT_EQ(hud->GetPanel(1)->m_command, 2230);
  // Planning shortens the markers' window above the command lines.
  mouse.SetPauseSource([] { return true; });
  Frame();
  EXPECT_TRUE(SameRect(hud->GetMarkers()->GetRect(), CUIRect{262, 0, 1232, 560}));
  mouse.SetPauseSource([] { return false; });
  Frame();
  EXPECT_TRUE(SameRect(hud->GetMarkers()->GetRect(), CUIRect{262, 0, 1232, 800}));
  // The style is the font "universe" with image 158 in its four button states.
  ASSERT_NE(hud->GetStyle(), nullptr);
  EXPECT_EQ(hud->GetStyle()->GetFont(), desktop->FindFont("universe"));
  CUIRect source;
  for (int slot = 0; slot < 4; ++slot) EXPECT_NE(hud->GetStyle()->GetImage(slot, source), nullptr) << slot;
}

TEST_F(CombatHUDTest, ThePointerAtAnEdgeScrollsTheCameraUnlessAKeyIsHeldOrTheInputIsTaken) {
  struct Case {
    int x, y;
    int key;
    float sx, sy;
    int shape;
  } cases[] = {
      {0, 0, -1, -1, 1, 41},     {1278, 798, -1, 1, -1, 37}, {640, 0, -1, 0, 1, 34},
      {1278, 400, -1, 1, 0, 36}, {0, 798, -1, -1, -1, 39},   {1279, 400, -1, 0, 0, 0},
      {640, 400, -1, 0, 0, 0},   {0, 0, 28, 0, 0, 0},        {0, 400, 50, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " key " << c.key);
    camera.SetPanRequest(CMatVector2());
    cursor.shapes.clear();
    device.m_cursorX = c.x;
    device.m_cursorY = c.y;
    if (c.key >= 0) device.m_keys[c.key] = 2;
    Frame();
    if (c.key >= 0) device.m_keys[c.key] = 0;
    EXPECT_EQ(camera.GetPanRequest().x, c.sx);
    EXPECT_EQ(camera.GetPanRequest().y, c.sy);
    if (c.shape != 0) {
      ASSERT_FALSE(cursor.shapes.empty());
      EXPECT_EQ(cursor.shapes.back(), c.shape);
    } else {
      EXPECT_TRUE(cursor.shapes.empty());
    }
  }
  // Input a window already took does not scroll.
  camera.SetPanRequest(CMatVector2());
  device.m_cursorX = device.m_cursorY = 0;
  CUIControls input(&device);
  input.Update();
  input.m_handled = true;
  hud->Update(input, 0.01f);
  EXPECT_EQ(camera.GetPanRequest().x, 0.0f);
}

TEST_F(CombatHUDTest, CommandsQueueTheirOrdersOnTheSelectedAbleSoldiersOrTheCurrentOneWhilePlanning) {
  struct Case {
    int32_t command;
    int32_t type, first;
  } cases[] = {
      {102, Logic::BK::CMD_TAKE_STANCE, 3},   {103, Logic::BK::CMD_TAKE_STANCE, 2},
      {104, Logic::BK::CMD_TAKE_STANCE, 1},   {105, Logic::BK::CMD_TAKE_STANCE, 0},
      {114, Logic::BK::CMD_SET_FIRE_MODE, 0}, {115, Logic::BK::CMD_SET_FIRE_MODE, 1},
      {116, Logic::BK::CMD_SET_FIRE_MODE, 2},
  };
  SelectAll();
  Soldier(3).GetCharacter().flags |= Logic::BK::CHARFLAG_DYING;  // not a target
  Frame();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    ClearQueues();
    EXPECT_TRUE(hud->OnCommand(false, c.command, 0));
    for (int n = 0; n < 3; ++n) {
      EXPECT_EQ(Types(n), std::vector<int32_t>{c.type}) << n;
      EXPECT_EQ(Firsts(n), std::vector<int32_t>{c.first}) << n;
    }
    EXPECT_TRUE(Types(3).empty());
  }
  // Stance steps only where the stance leaves room.
  ClearQueues();
  Soldier(0).SetStance(3);
  Soldier(1).SetStance(0);
  hud->OnCommand(false, 130, 0);
  EXPECT_TRUE(Types(0).empty());
  EXPECT_EQ(Types(1), std::vector<int32_t>{Logic::BK::CMD_STANCE_UP});
  ClearQueues();
  hud->OnCommand(false, 131, 0);
  EXPECT_EQ(Types(0), std::vector<int32_t>{Logic::BK::CMD_STANCE_DOWN});
  EXPECT_TRUE(Types(1).empty());
  // Halt drops every order but an equipment change.
  ClearQueues();
  Control(0).QueueChangeOutfit();
  Control(0).QueueGoto(CMatVector3(10, 0, 10));
  hud->OnCommand(false, 121, 0);
  EXPECT_EQ(Types(0), std::vector<int32_t>{Logic::BK::CMD_CHANGE_OUTFIT});
  // While planning the current soldier alone is ordered, and his orders are appended.
  ClearQueues();
  mouse.SetPauseSource([] { return true; });
  Frame();
  ASSERT_EQ(mouse.GetCurrentSoldier(), &Control(0));
  hud->OnCommand(false, 104, 0);
  hud->OnCommand(false, 103, 0);
  EXPECT_EQ(Firsts(0), (std::vector<int32_t>{1, 2}));
  EXPECT_TRUE(Types(1).empty());
  // 119 takes the orders of every slot, also those the squad does not fill.
  hud->OnCommand(false, 119, 0);
  EXPECT_TRUE(Types(0).empty());
}

TEST_F(CombatHUDTest, SquadSwitchingWrapsAndMarkersMoveTheCamera) {
  // A second squad of the fourth soldier.
  squads.GetSquadAt(0)->members.Remove(&Control(3));
  squads.GetOrCreateSquad(1)->members.Append(&Control(3));
  ASSERT_EQ(squads.GetSquadCount(), 2u);
  EXPECT_TRUE(hud->OnCommand(false, 123, 0));
  EXPECT_EQ(mouse.GetSquadIndex(), 1);
  hud->OnCommand(false, 124, 0);
  EXPECT_EQ(mouse.GetSquadIndex(), 0);
  hud->OnCommand(false, 124, 0);
  hud->OnCommand(false, 124, 0);
  EXPECT_EQ(mouse.GetSquadIndex(), 0);

  hud->GetMarkers()->SetMarkerPosition(69, CMatVector3(300, 0, 200));
  hud->OnCommand(false, 125, 69);
  EXPECT_EQ(camera.GetGoal().x, 300.0f);
  EXPECT_GE(camera.GetDistance(), 220.0f);
  hud->OnCommand(false, 125, 70);  // past the markers: nothing
  EXPECT_EQ(camera.GetGoal().x, 300.0f);
}

TEST_F(CombatHUDTest, ReloadQueuesUnlessTheMagazineIsFullOrTheWeaponTakesNone) {
  struct Case {
    int16_t weapon;
    int16_t rounds;  // -1: the ammunition slot is empty
    bool queued;
    int32_t sound;  // -1 none; 50 stands for 50 or 51
  } cases[] = {
      {LogicTest::kCharRifle, 30, false, 71},
      {LogicTest::kCharRifle, 5, true, 50},
      {LogicTest::kCharRifle, -1, true, 50},
      {kKnife, 5, false, -1},
      {-1, 5, false, -1},
  };
  Frame();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.weapon << " " << c.rounds);
    ClearQueues();
    desktop->sounds.clear();
    Equip(1, Logic::BK::SLOT_WEAPON, c.weapon);
    Equip(1, Logic::BK::SLOT_AMMUNITION, c.rounds >= 0 ? LogicTest::kCharRounds : -1,
          std::max<int16_t>(c.rounds, 1));
    mouse.SetActionMode(Game::BK::Throw1);
    EXPECT_TRUE(hud->OnCommand(false, 108, 1));
    EXPECT_EQ(mouse.GetCurrentSoldier(), &Control(1));  // the slot's soldier is selected
    EXPECT_EQ(mouse.GetActionMode(), 0);
    EXPECT_EQ(Types(1), c.queued ? std::vector<int32_t>{Logic::BK::CMD_RELOAD} : std::vector<int32_t>{});
    if (c.sound < 0) {
      EXPECT_TRUE(desktop->sounds.empty());
    } else {
      ASSERT_EQ(desktop->sounds.size(), 1u);
      EXPECT_TRUE(desktop->sounds[0] == c.sound || desktop->sounds[0] == c.sound + 1) << desktop->sounds[0];
    }
  }
}

TEST_F(CombatHUDTest, ArmingAHandSlotChoosesTheModeOfItsItem) {
  struct Case {
    int slot;
    int16_t item;
    int32_t mode;       // -1: unchanged
    int32_t low, high;  // the sound, within
    bool trigger;
  } cases[] = {
      {0, LogicTest::kCharRifle, Game::BK::Shoot, 32, 35, false},
      {0, kKnife, Game::BK::Melee, 30, 31, false},
      {1, kBandage, Game::BK::Heal, 63, 63, false},
      {1, kBandage + 1, Game::BK::Heal, 62, 62, false},
      {1, kBandage + 2, Game::BK::Heal, 64, 64, false},
      {1, kGrenade, Game::BK::Throw2, 66, 66, false},
      {1, kGrenade + 1, Game::BK::Throw4, 66, 66, false},
      {1, kGrenade + 2, Game::BK::Throw1, 66, 66, false},
      {1, kGrenade + 3, Game::BK::Throw3, 66, 66, false},
      {1, kMine, Game::BK::PlantMine, 53, 53, false},
      {1, kDefuseKit, Game::BK::Disarm, 53, 53, false},
      {1, kCharge, Game::BK::PlantExplosives1, 53, 53, false},
      {1, kCharge + 1, Game::BK::PlantExplosives2, 53, 53, false},
      {1, kCharge + 2, -1, 52, 52, true},
      {1, kLockPick, Game::BK::UnlockDoor1, 67, 67, false},
      {1, kLockPick + 1, Game::BK::UnlockDoor2, 65, 65, false},
      {1, kLockPick + 2, Game::BK::UnlockDoor3, 68, 68, false},
      {1, kRepairKit, Game::BK::Repair, 69, 69, false},
  };
  mouse.SelectPlayer(0, false, false);
  Frame();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    ClearQueues();
    desktop->sounds.clear();
    mouse.SetActionMode(Game::BK::Move);
    Bar(0).ReleaseHandSlots();
    Equip(0, c.slot == 0 ? Logic::BK::SLOT_WEAPON : Logic::BK::SLOT_ITEM, c.item);
    // The key of the slot's order presses it.
    EXPECT_TRUE(hud->OnCommand(false, c.slot == 0 ? 132 : 133, 0));
    EXPECT_TRUE(Bar(0).GetHandSlot(c.slot)->IsPressed());
    // Selecting the slot's soldier ends the old mode first.
    EXPECT_EQ(mouse.GetActionMode(), c.mode < 0 ? 0 : c.mode);
    ASSERT_EQ(desktop->sounds.size(), 1u);
    EXPECT_GE(desktop->sounds[0], c.low);
    EXPECT_LE(desktop->sounds[0], c.high);
    EXPECT_EQ(Types(0),
              c.trigger ? std::vector<int32_t>{Logic::BK::CMD_TRIGGER_REMOTE} : std::vector<int32_t>{});
  }
  // Pressed again, the slot lets go and the mode ends.
  hud->OnCommand(false, 133, 0);
  EXPECT_FALSE(Bar(0).GetHandSlot(1)->IsPressed());
  EXPECT_EQ(mouse.GetActionMode(), 0);
  // A click on the ground then does what the mode says: the mouse control's own path, over the real rules.
}

TEST_F(CombatHUDTest, GuardFollowsTheCurrentSoldierForEverySelectedOne) {
  SelectAll();
  Frame();
  ASSERT_EQ(mouse.GetCurrentSoldier(), &Control(0));
  Soldier(1).SetGuardFlag(true);
  Soldier(2).SetGuardFlag(false);
  EXPECT_TRUE(hud->OnCommand(false, 110, 0));
  for (int n = 0; n < 4; ++n) EXPECT_TRUE(Soldier(n).GetGuardFlag()) << n;
  Control(2).GetQueue().push_back([] {
    Logic::BK::CPlayerCommand c;
    c.InitWithType(0, Logic::BK::CMD_GUARD);
    return c;
  }());
  hud->OnCommand(false, 110, 0);
  for (int n = 0; n < 4; ++n) EXPECT_FALSE(Soldier(n).GetGuardFlag()) << n;
  EXPECT_TRUE(Types(2).empty());  // his guard order went with the flag
}

TEST_F(CombatHUDTest, TheCharacterScreenClosingReArmsAndReClothesWhatItChanged) {
  Client::Interface::CPlayerCharacter* screen = desktop->GetCharacterOverlay();
  ASSERT_NE(screen, nullptr);
  mouse.SelectPlayer(0, false, false);
  Frame();
  EXPECT_TRUE(hud->OpenCharacterScreen(0));
  EXPECT_EQ(desktop->GetOverlayNumber(), Client::Interface::kOverlayCharacter);
  EXPECT_EQ(screen->GetCharacter(), &Soldier(0).GetCharacter());
  EXPECT_TRUE(hud->OpenCharacterScreen(1));  // one overlay at a time: answered, not opened
  EXPECT_EQ(screen->GetCharacter(), &Soldier(0).GetCharacter());
  EXPECT_FALSE(hud->OpenCharacterScreen(4));
  using C = Client::Interface::CPlayerCharacter;
  screen->SetChangeFlag(1, C::kChangedWeapon);      // soldier 0: weapon, empty ammunition
  screen->SetChangeFlag(2, C::kChangedAttachment);  // soldier 1
  screen->SetChangeFlag(3, C::kChangedClothing);    // soldier 2
  screen->SetChangeFlag(4, C::kChangedAmmunition);  // soldier 3: nothing
  Equip(0, Logic::BK::SLOT_AMMUNITION, LogicTest::kCharRounds, 1);
  Soldier(0).GetCharacter().inventory.GetSlotStack(Logic::BK::SLOT_AMMUNITION, 0).count = 0;
  Control(1).QueueGoto(CMatVector3(5, 0, 5));
  desktop->CloseOverlay();
  EXPECT_EQ(Types(0), (std::vector<int32_t>{Logic::BK::CMD_CHANGE_ARMAMENT, Logic::BK::CMD_RELOAD}));
  EXPECT_EQ(Types(1), std::vector<int32_t>{Logic::BK::CMD_CHANGE_ARMAMENT});
  EXPECT_EQ(Types(2), std::vector<int32_t>{Logic::BK::CMD_CHANGE_OUTFIT});
  EXPECT_TRUE(Types(3).empty());
}

TEST_F(CombatHUDTest, AChangedOrderRebuildsTheCommandStackAndRemovingOrdersForcesIt) {
  mouse.SelectPlayer(0, false, false);
  mouse.SetPauseSource([] { return true; });
  Frame();
  const int entered = hud->GetCommandStack()->GetRebuilds();
  EXPECT_GE(entered, 1);  // entering planning mode
  Frame();
  EXPECT_EQ(hud->GetCommandStack()->GetRebuilds(), entered);  // nothing changed
  hud->OnCommand(false, 104, 0);
  Frame();
  EXPECT_EQ(hud->GetCommandStack()->GetRebuilds(), entered + 1);
  Control(0).GetQueue().back().first = 0;  // the same order, another stance
  Frame();
  EXPECT_EQ(hud->GetCommandStack()->GetRebuilds(), entered + 2);
  const uint32_t checksum = hud->GetChecksum();
  hud->OnCommand(false, 104, 0);
  hud->RemoveOrders(0, false);
  EXPECT_EQ(hud->GetChecksum(), ~checksum);
  EXPECT_EQ(Types(0).size(), 1u);
  // The command lines follow planning and the action bar.
  EXPECT_TRUE(hud->GetCommandLines()->IsVisible());
  hud->OnCommand(false, 414, 0);
  EXPECT_FALSE(hud->GetCommandLines()->IsVisible());
  EXPECT_FALSE(hud->GetHUDWindow()->GetToggleState());
}

TEST_F(CombatHUDTest, TheActionButtonsFollowTheSelectedSoldier) {
  // Nobody selected: leaving and the roofs (the level has none), and selecting all.
  Frame();
  for (uint32_t n = 0; n < CPlayerCommand::kEntries; ++n)
    EXPECT_EQ(Enabled(n), n == CPlayerCommand::kLeaveLevel || n == CPlayerCommand::kToggleRoofUnavailable ||
                              n == CPlayerCommand::kSelectAll)
        << CPlayerCommand::kNames[n];
  struct Case {
    int16_t weapon;
    int32_t fireMode;
    bool single, burst, singleSelected, burstSelected;
  } cases[] = {
      {LogicTest::kCharRifle, 0, true, false, true, false},
      {kBurstRifle, 1, true, true, false, true},
      {kBurstRifle, 0, true, true, true, false},
      {kKnife, 0, false, false, false, false},
      {-1, 0, false, false, false, false},
  };
  mouse.SelectPlayer(0, false, false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.weapon);
    Equip(0, Logic::BK::SLOT_WEAPON, c.weapon);
    Soldier(0).GetCharacter().fireMode = c.fireMode;
    Frame();
    EXPECT_EQ(Enabled(CPlayerCommand::kFireModeSingle), c.single);
    EXPECT_EQ(Enabled(CPlayerCommand::kFireModeBurst), c.burst);
    EXPECT_EQ(Selected(CPlayerCommand::kFireModeSingle), c.singleSelected);
    EXPECT_EQ(Selected(CPlayerCommand::kFireModeBurst), c.burstSelected);
    EXPECT_TRUE(Enabled(CPlayerCommand::kStanceProne));
  }
  for (int32_t stance = 0; stance < 4; ++stance) {
    Soldier(0).SetStance(stance);
    Frame();
    for (int32_t s = 0; s < 4; ++s)
      EXPECT_EQ(Selected(CPlayerCommand::kStanceProne - uint32_t(s)), s == stance) << stance << " " << s;
  }
  // Selecting all is for the running game only.
  EXPECT_TRUE(Enabled(CPlayerCommand::kSelectAll));
  // A dying soldier: everything off but leaving and the roofs, his marks still shown.
  Equip(0, Logic::BK::SLOT_WEAPON, LogicTest::kCharRifle);
  Soldier(0).SetGuardFlag(true);
  mouse.SetPauseSource([] { return true; });  // keeps him current although he can no longer act
  Soldier(0).GetCharacter().flags |= Logic::BK::CHARFLAG_DYING;
  Frame();
  for (uint32_t n = 0; n < CPlayerCommand::kEntries; ++n)
    EXPECT_EQ(Enabled(n), n == CPlayerCommand::kLeaveLevel || n == CPlayerCommand::kToggleRoofUnavailable)
        << CPlayerCommand::kNames[n];
  EXPECT_TRUE(Selected(CPlayerCommand::kGuard));
  EXPECT_TRUE(Selected(CPlayerCommand::kStanceAiming));
}

TEST_F(CombatHUDTest, AStanceButtonClickedOnTheScreenOrdersTheSelectedSoldier) {
  mouse.SelectPlayer(2, false, false);
  Frame();
  CUIWindowElement* prone = Action(CPlayerCommand::kStanceProne);
  ASSERT_NE(prone, nullptr);
  const CUIRect r = prone->GetRect();
  EXPECT_TRUE(SameRect(r, CUIRect{1236, 528, 1276, 568}));  // in the right strip
  Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  EXPECT_EQ(Types(2), std::vector<int32_t>{Logic::BK::CMD_TAKE_STANCE});
  EXPECT_EQ(Firsts(2), std::vector<int32_t>{0});
  // Its key does the same.
  ClearQueues();
  device.m_keys[12] = 1;  // C: crouch
  Frame();
  device.m_keys[12] = -1;
  Frame();
  EXPECT_EQ(Firsts(2), std::vector<int32_t>{1});
}

TEST_F(CombatHUDTest, QuickbarsShowTheSquadWithEasedLevelsHitFlashAndTheDeadCover) {
  Frame();
  for (int n = 0; n < 6; ++n) EXPECT_EQ(Bar(n).IsVisible(), n < 4) << n;
  EXPECT_EQ(Bar(4).GetCharacterId(), -1);
  EXPECT_EQ(hud->FindQuickbar(Control(2)), &Bar(2));
  // Visibility from 0 to 95 in tenths of the way, from 0 to 5 by ones; noise beyond 1 shows 100.
  CPlayerQuickbar bar(desktop.get(), {0, 40, 262, 126}, 0, nullptr);
  Logic::BK::CWorldCharacter& c = Soldier(0).GetCharacter();
  std::vector<int32_t> shown;
  bar.Update(c, 0.0f, 1.3f, false, false);
  EXPECT_EQ(bar.GetShownNoise(), 100);
  for (int i = 0; i < 4; ++i) {
    bar.Update(c, 0.95f, 0.0f, false, false);
    shown.push_back(bar.GetShownVisibility());
  }
  EXPECT_EQ(shown, (std::vector<int32_t>{9, 17, 24, 31}));
  CPlayerQuickbar small(desktop.get(), {0, 40, 262, 126}, 1, nullptr);
  small.Update(c, 0.0f, 0.0f, false, false);
  small.Update(c, 0.05f, 0.0f, false, false);
  EXPECT_EQ(small.GetShownVisibility(), 1);
  // Health beyond the bar's range fills it, and its tooltip names what it shows.
  c.health = 150.0f;
  bar.Update(c, 0.0f, 0.0f, false, false);
  ASSERT_NE(bar.GetBar(0), nullptr);
  EXPECT_EQ(bar.GetBar(0)->GetCurrent(), 100);
  EXPECT_NE(bar.GetBar(0)->m_toolTip.find(u"(100/"), std::u16string::npos);
  // A hit flashes the portrait; a slot that now shows another soldier does not.
  c.health = 40.0f;
  bar.Update(c, 0.0f, 0.0f, false, false);
  bar.GetPortraitButton()->m_flash = 0.0f;
  c.health = 39.0f;
  bar.Update(c, 0.0f, 0.0f, false, false);
  EXPECT_FLOAT_EQ(bar.GetPortraitButton()->m_flash, 2.1f);
  bar.GetPortraitButton()->m_flash = 0.0f;
  Logic::BK::CWorldCharacter& other = Soldier(1).GetCharacter();
  other.health = 20.0f;
  bar.Update(other, 0.0f, 0.0f, false, false);
  EXPECT_FLOAT_EQ(bar.GetPortraitButton()->m_flash, 0.0f);
  // The dead: no status icons, the dark cover, the bar disabled.
  other.bleeding = 2;
  bar.Update(other, 0.0f, 0.0f, false, false);
  EXPECT_TRUE(bar.GetStatusIcon(Client::Interface::CPlayerBasicInfo::kBleeding)->IsVisible());
  other.flags |= Logic::BK::CHARFLAG_DEAD;
  bar.Update(other, 0.0f, 0.0f, false, false);
  for (int n = 0; n < Client::Interface::CPlayerBasicInfo::kStatusIcons; ++n)
    EXPECT_FALSE(bar.GetStatusIcon(n)->IsVisible()) << n;
  EXPECT_FLOAT_EQ(bar.GetPortraitButton()->m_greyed, 1.0f);
  EXPECT_TRUE(bar.GetPortraitButton()->IsDisabled());
  // The selection frame shows who is selected.
  mouse.SelectPlayer(2, false, false);
  Frame();
  EXPECT_TRUE(Bar(2).IsSelectionShown());
  EXPECT_FALSE(Bar(0).IsSelectionShown());
}

// The name strip of a quickbar: a click selects its member through the desktop, a right click hands him to
// the current soldier's waiting order, and the pointer over it shows that order.
TEST_F(CombatHUDTest, AQuickbarsNameStripSelectsItsMemberAndShowsTheWaitingOrder) {
  mouse.SelectPlayer(0, false, false);
  Frame();
  constexpr int kStripX = 86 + 87, kStripY = 2 + 11;
  const int second = 40 + 86 + kStripY;
  ASSERT_NE(hud->GetQuickbar(1)->GetToggleButton(), nullptr);
  desktop->commands.clear();
  Click(kStripX, second);
  ASSERT_FALSE(desktop->commands.empty());
  EXPECT_EQ(desktop->commands.back().command, 400);
  EXPECT_EQ(desktop->commands.back().parameter, 1);
  EXPECT_FALSE(desktop->commands.back().secondary);
  desktop->commands.clear();
  device.m_buttons[1] = 1;
  Frame();
  device.m_buttons[1] = -1;
  Frame();
  device.m_buttons[1] = 0;
  ASSERT_FALSE(desktop->commands.empty());
  EXPECT_EQ(desktop->commands.back().command, 400);
  EXPECT_EQ(desktop->commands.back().parameter, 1);
  EXPECT_TRUE(desktop->commands.back().secondary);
  // The pointer: trade over a squad mate, none over the trader himself; care and repair over anyone.
  struct Case {
    int32_t mode, bar, shape;
  };
  const Case cases[] = {{Game::BK::Trade, 1, 24},
                        {Game::BK::Trade, 0, -1},
                        {Game::BK::Heal, 0, 11},
                        {Game::BK::Repair, 1, 25},
                        {0, 1, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " bar " << c.bar);
    mouse.SetActionMode(c.mode);
    device.m_cursorX = 640;
    device.m_cursorY = 400;
    Frame();
    cursor.shapes.clear();
    device.m_cursorX = kStripX;
    device.m_cursorY = 40 + 86 * c.bar + kStripY;
    Frame();
    if (c.shape < 0)
      EXPECT_TRUE(cursor.shapes.empty());
    else
      EXPECT_EQ(std::count(cursor.shapes.begin(), cursor.shapes.end(), c.shape), 1);
  }
}

TEST_F(CombatHUDTest, SquadMembersAnswerTheirEventsWithTheLineOfTheReplyTable) {
  const std::vector<Client::Interface::SEventReply>& table = Client::Interface::GetEventReplies();
  EXPECT_EQ(table.size(), 35u);
  EXPECT_EQ(Client::Interface::FindEventReply(78), nullptr);  // the end code is no row
  struct Asked {
    int32_t voice, line, pick;
  };
  std::vector<Asked> asked;
  const auto play = [&asked](int32_t voice, int32_t line, int32_t pick) {
    asked.push_back({voice, line, pick});
    return line == 50 ? 2.5f : -1.0f;
  };
  Logic::BK::CWorldCharacter& c = Soldier(0).GetCharacter();
  std::vector<Logic::BK::CCharacterEvent> events(3);
  events[0].type = 45;
  events[1].type = 11;  // no row: skipped
  events[2].type = 67;
  events[2].value = 3;
  Client::Interface::CVoiceRecord record;
  Client::Interface::PlayEventReplies(c, record, events, play);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].line, 14);
  EXPECT_EQ(asked[0].pick, -1);
  EXPECT_EQ(asked[1].line, 50);
  EXPECT_EQ(asked[1].pick, 3);
  EXPECT_FLOAT_EQ(record.seconds, 2.5f);  // the last event's
  EXPECT_EQ(record.speechKind, 8);
  // Without a voice the length is -1 and the kind is kept all the same.
  std::reverse(events.begin(), events.end());
  Client::Interface::PlayEventReplies(c, record, events, play);
  EXPECT_FLOAT_EQ(record.seconds, -1.0f);
  EXPECT_EQ(record.speechKind, 7);
  // The dying say nothing.
  asked.clear();
  c.flags |= Logic::BK::CHARFLAG_DYING;
  Client::Interface::PlayEventReplies(c, record, events, play);
  EXPECT_TRUE(asked.empty());
}

TEST_F(CombatHUDTest, AnEventOnAVisualSoldierGivesOneLogLineAndHidingDropsTheWaitingOnes) {
  Frame();
  Game::BK::CPlayer* visual = presentation.FindParticipant(2);
  ASSERT_NE(visual, nullptr);
  Logic::BK::CCharacterEvent event;
  event.type = 8;  // log type 1
  visual->GetCharacterEvents().push_back(event);
  const size_t before = hud->GetMessages().size();
  Frame();
  ASSERT_EQ(hud->GetMessages().size(), before + 1);
  EXPECT_EQ(hud->GetMessages().back().kind, 1);
  EXPECT_NE(hud->GetMessages().back().text.find(u"Soldier 2"), std::u16string::npos);
  // The game system empties the queue after each rules step; what it read stays read.
  visual->GetCharacterEvents().clear();
  Frame();
  EXPECT_EQ(hud->GetMessages().size(), before + 1);
  // Lines waiting when the screen hides go; the shown ones stay.
  for (int n = 0; n < 8; ++n) hud->AddLogMessage(0, u"x", 0);
  ASSERT_GT(hud->GetEventLog()->GetQueued(), 0u);
  hud->Show(false);
  EXPECT_EQ(hud->GetEventLog()->GetQueued(), 0u);
}

TEST_F(CombatHUDTest, SelectAllChoosesTheSquadsAbleMembersButNotWhilePlanning) {
  mouse.SelectPlayer(0, false, false);
  Soldier(2).GetCharacter().flags |= Logic::BK::CHARFLAG_DYING;
  Frame();
  Click(1256, 152);  // the select-all button in the right strip
  Logic::BK::CPlayerSquad& squad = *squads.GetSquadAt(0);
  for (int n : {0, 1, 3}) EXPECT_TRUE(squad.selection.Contains(Soldier(n))) << n;
  EXPECT_FALSE(squad.selection.Contains(Soldier(2)));
  // While planning one soldier takes the orders: the command leaves the selection as it is.
  mouse.SelectPlayer(1, false, false);
  mouse.SetPauseSource([] { return true; });
  Frame();
  hud->OnCommand(false, 111, 0);
  EXPECT_FALSE(squad.selection.Contains(Soldier(0)));
  EXPECT_TRUE(squad.selection.Contains(Soldier(1)));
}

}  // namespace

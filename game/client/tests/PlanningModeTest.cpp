// Planning mode over the sample interface and a small level of the rules (a navigation floor, four soldiers
// of the player's side with rifles and bodies, their controls in one squad): the order stacks, the previews
// that query real paths, the command lines with their merges, cuts and linked columns, drags that link
// orders in the rules' links, and the target's information and name.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <vector>

#include "engine/display/CDspMain.h"
#include "engine/input/tests/CntrlScriptedInput.h"
#include "engine/ui/CUIControls.h"
#include "engine/ui/CUIWindowButtonElement.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/interface/CInterfaceStore.h"
#include "game/client/interface/CUITemplatesLookup.h"
#include "game/client/interface/combat/CCombatHUD.h"
#include "game/client/interface/combat/CPlayerCommandLines.h"
#include "game/client/interface/combat/CPlayerCommandPreviews.h"
#include "game/client/interface/combat/CPlayerCommandStack.h"
#include "game/client/interface/combat/CPlayerTargetInfo.h"
#include "game/client/interface/combat/CPlayerTargetName.h"
#include "game/client/tests/CombatHUDLevel.h"
#include "game/client/tests/SampleArchives.h"
#include "game/game/CWorldViewItem.h"
#include "game/game/tactical/CPlayerAimingPreview.h"
#include "game/game/tactical/CPlayerArrowPreview.h"
#include "game/game/tactical/CPlayerPathPreview.h"
#include "game/logic/data/CItemDescription.h"
#include "game/logic/tactical/CCommandLinks.h"
#include "game/logic/tactical/CPlayerCommand.h"
#include "game/logic/tactical/CPlayerControl.h"
#include "game/logic/tactical/CPlayerPose.h"

namespace {

using namespace CombatHUDTesting;
using Client::Interface::CPlayerCommandLine;
using Client::Interface::CPlayerCommandLines;
using Client::Interface::CPlayerCommandStack;
using Client::Interface::CPlayerCommandStackElement;
using Logic::BK::CPlayerCommand;

class PlanningModeTest : public ::testing::Test, public CCombatHUDLevel {
 protected:
  void SetUp() override {
    ASSERT_TRUE(archives.Mount(EF_SAMPLE_DATA_DIR)) << "the sample archives are built with the tests";
    CDspMain::Create(nullptr, nullptr, false);
    ASSERT_TRUE(CDspMain::Get()->Initialize(CDspDisplaySettings()));
    desktop = std::make_unique<Client::Interface::CDesktop>("", nullptr, "bin_win32\\",
                                                            Client::Interface::CDesktopRect{0, 0, 1280, 800},
                                                            &cursor, nullptr, nullptr);
    desktop->CreateScreens(nullptr);
    desktop->SwitchModule(Client::Interface::kModuleCombat);
    hud = &desktop->GetCombatHUD();
    hud->SetSources(Sources());
    mouse.SetPauseSource([] { return true; });
    mouse.SelectPlayer(0, false, false);
    for (auto& c : controls) c->SetPlanning(true);
    // Loaded rifles: an attack queues no reload before it.
    for (int n = 0; n < 4; ++n) Equip(n, Logic::BK::SLOT_AMMUNITION, LogicTest::kCharRounds, 30);
  }
  void TearDown() override {
    desktop.reset();
    archives.Unmount();
    CDspMain::Get()->Release();
  }
  void Frame(float seconds = 1.0f / 60.0f) {
    CUIControls input(&device);
    input.Update();
    hud->Update(input, seconds);
  }
  CPlayerCommandStack& Stack() { return *hud->GetCommandStack(); }
  CPlayerCommandLines& Lines() { return *hud->GetCommandLines(); }
  // The stacks in use, in order.
  std::vector<CPlayerCommandStackElement*> Stacks() {
    std::vector<CPlayerCommandStackElement*> out;
    for (CPlayerCommandStackElement* e : Stack().GetElements())
      if (e->IsVisible()) out.push_back(e);
    return out;
  }
  void Rebuild() { Stack().Rebuild(&*squads.GetSquadAt(0), &mouse, scene.level.get()); }
  uint32_t TextColour(int32_t id) {
    return Client::Interface::CUITemplatesLookup::GetTextColor(id, *desktop->GetTemplates()).first;
  }
  static CMatVector3 Point(float x, float z) { return CMatVector3(x, 0.0f, z); }

  SampleArchivesTesting::CSampleArchives archives;
  CScriptedInput device;
  std::unique_ptr<Client::Interface::CDesktop> desktop;
  Client::Interface::CCombatHUD* hud = nullptr;
  std::vector<Game::CWorldViewItem*> hudItems;
};

TEST(PlanningModeIcons, EveryOrderTypeHasItsCellAndText) {
  struct Case {
    int32_t type, first, second;
    int column, row, text;
  };
  const Case cases[] = {
      {2, 0, 0, 5, 0, 27},  {2, 1, 0, 4, 0, 26},  {2, 2, 0, 2, 0, 25},  {2, 3, 0, 3, 0, 24},
      {2, 7, 0, 0, 0, 32},  {4, 0, 0, 4, 6, 33},  {5, 0, 0, 5, 6, 34},  {7, 0, 0, 0, 0, 35},
      {9, 0, 0, 3, 3, 28},  {10, 0, 0, 5, 3, 54}, {11, 0, 0, 7, 3, 29}, {15, 0, 1, 0, 3, 48},
      {15, 0, 2, 1, 3, 49}, {15, 0, 3, 6, 4, 50}, {15, 0, 4, 5, 4, 51}, {15, 0, 9, 0, 0, 48},
      {17, 0, 0, 0, 2, 37}, {18, 0, 0, 1, 5, 38}, {19, 0, 0, 1, 5, 39}, {20, 0, 0, 1, 5, 40},
      {21, 0, 0, 0, 6, 41}, {22, 0, 0, 2, 5, 42}, {23, 0, 0, 1, 4, 43}, {24, 0, 0, 4, 4, 45},
      {25, 0, 0, 5, 4, 46}, {26, 0, 0, 3, 4, 47}, {27, 0, 0, 1, 4, 43}, {30, 0, 0, 1, 6, -1},
      {30, 2, 0, 3, 6, -1}, {30, 5, 0, 0, 6, -1}, {6, 0, 0, 0, 0, -1},  {32, 0, 0, 0, 0, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " " << c.first << " " << c.second);
    CPlayerCommand command;
    command.type = c.type;
    command.first = c.first;
    command.second = c.second;
    const CUIRect r = Client::Interface::CommandIconCell(command);
    EXPECT_EQ(r.left, 48 * c.column + 8);
    EXPECT_EQ(r.top, 48 * c.row + 8);
    EXPECT_EQ(r.right, 48 * c.column + 40);
    EXPECT_EQ(r.bottom, 48 * c.row + 40);
    EXPECT_EQ(Client::Interface::CommandTooltipText(command), c.text);
  }
}

// The sample's words: each order icon names its order, and the action buttons keep texts of their own.
TEST_F(PlanningModeTest, OrderIconsNameTheirOrdersAndTheActionButtonsKeepTheirOwnWords) {
  struct Case {
    int32_t type, second;
    const char16_t* text;
  };
  const Case cases[] = {{20, 0, u"Keep firing at the soldier"},
                        {21, 0, u"Reload"},
                        {22, 0, u"Throw"},
                        {23, 0, u"Strike"},
                        {27, 0, u"Strike"},
                        {24, 0, u"Plant explosives"},
                        {25, 0, u"Set off the charge"},
                        {26, 0, u"Lay a mine"},
                        {15, 0, u"Open or close the door"},
                        {15, 2, u"Unlock the door"},
                        {15, 3, u"Force the door"},
                        {15, 4, u"Pick the lock"}};
  std::set<std::u16string> buttonTips;
  for (const auto& [name, entry] : desktop->GetStore().GetEntries())
    if (name.rfind("CMD_", 0) == 0)
      for (const CUIWindowButtonElement* button : entry.windows) buttonTips.insert(button->m_toolTip);
  EXPECT_TRUE(buttonTips.count(u"Halt: drop all orders"));
  EXPECT_TRUE(buttonTips.count(u"Leave the sector"));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " " << c.second);
    CPlayerCommand command;
    command.type = c.type;
    command.second = c.second;
    const std::u16string text =
        desktop->GetText(Client::Interface::kTextHelp, Client::Interface::CommandTooltipText(command));
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(buttonTips.count(text), 0u);
  }
}

TEST(PlanningModeChances, HitAndSkillChancesCountTheirSteps) {
  struct Case {
    float chance;
    int steps;
  };
  // 0.3 is a step exactly, whatever the float remainder of subtracting it would be.
  for (const Case c :
       {Case{0.0f, 0}, Case{-0.2f, 0}, Case{0.01f, 1}, Case{0.3f, 1}, Case{0.31f, 2}, Case{0.6f, 2},
        Case{0.61f, 3}, Case{0.9f, 3}, Case{0.95f, 4}, Case{1.0f, 4}, Case{1.7f, 4}})
    EXPECT_EQ(Client::Interface::HitChanceSteps(c.chance), c.steps) << c.chance;
  for (const auto& [chance, steps] :
       std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {65, 1}, {66, 2}, {90, 2}, {91, 3}})
    EXPECT_EQ(Client::Interface::SkillChanceSteps(chance), steps) << chance;
}

TEST_F(PlanningModeTest, OrdersStackWhereTheyHappenAndRepeatedAttacksMerge) {
  Control(0).QueueTakeStance(1);
  Rebuild();
  ASSERT_EQ(Stacks().size(), 1u);  // a stance alone: one stack at the soldier
  Control(0).QueueGoto(Point(60, 80));
  Control(0).QueueTakeStance(0);
  Control(0).QueueAttackPlayer(3, 1);
  Control(0).QueueAttackPlayer(3, 1);
  Control(0).QueueAttackPlayer(3, 1);
  Control(0).QueueAttackPlayer(3, 2);
  Control(0).QueueAttackRepeated(3, 1);
  Rebuild();
  std::vector<CPlayerCommandStackElement*> stacks = Stacks();
  ASSERT_EQ(stacks.size(), 2u);  // the move starts the second; the rest joins it
  ASSERT_EQ(stacks[1]->GetOrders().size(), 5u);
  const auto& o = stacks[1]->GetOrders();
  EXPECT_EQ(o[0].command.type, Logic::BK::CMD_GOTO);
  EXPECT_EQ(o[1].command.type, Logic::BK::CMD_TAKE_STANCE);
  EXPECT_EQ(o[2].repeat, 3);  // three attacks on one soldier's part: one icon
  EXPECT_EQ(o[3].repeat, 1);  // another part: an icon of its own
  EXPECT_EQ(o[4].repeat, 0);  // endless, never merged
  // Only the current soldier's last stack is his, opaque and clickable; the others' are translucent.
  Control(1).QueueTakeStance(2);
  Rebuild();
  stacks = Stacks();
  ASSERT_EQ(stacks.size(), 3u);
  EXPECT_FALSE(stacks[0]->IsCurrent());
  EXPECT_TRUE(stacks[1]->IsCurrent());
  EXPECT_FALSE(stacks[1]->IsDisabled());
  EXPECT_TRUE(stacks[0]->IsDisabled());
  EXPECT_EQ(stacks[1]->GetColour(), (TextColour(16) & 0x00FFFFFFu) | 0xFF000000u);
  EXPECT_EQ(stacks[2]->GetColour(), (TextColour(17) & 0x00FFFFFFu) | 0xB4000000u);
  EXPECT_EQ(stacks[2]->m_parameter, 1);
  EXPECT_EQ(stacks[2]->m_command, 117);
}

TEST_F(PlanningModeTest, TheLayoutAnchorsEachStackAtItsPlaceAndPredictsTheSelectedSoldiersPose) {
  Control(0).QueueTakeStance(1);
  Control(0).QueueGoto(Point(60, 80));
  Control(0).QueueGoto(Point(150, 80));
  Frame();
  const std::vector<CPlayerCommandStackElement*> stacks = Stacks();
  ASSERT_EQ(stacks.size(), 3u);
  const CMatVector3 places[3] = {Soldier(0).GetPosition(), Point(60, 80), Point(150, 80)};
  for (int n = 0; n < 3; ++n) {
    const CUIPoint at = desktop->WorldToScreen(places[n]);
    EXPECT_EQ(stacks[size_t(n)]->GetAnchor().x, at.x - 16) << n;
    EXPECT_EQ(stacks[size_t(n)]->GetAnchor().y, at.y - 32) << n;
  }
  // Two moves: two paths on the mesh, the second from where the first ends.
  const auto paths = Stack().GetPreviews().GetPathRecords();
  ASSERT_EQ(paths.size(), 2u);
  EXPECT_NEAR(paths[0]->end.x, 60.0f, 0.5f);
  EXPECT_NEAR(paths[0]->end.z, 80.0f, 0.5f);
  EXPECT_NEAR(paths[1]->end.x, 150.0f, 0.5f);
  ASSERT_FALSE(paths[1]->points.empty());
  EXPECT_LT((paths[1]->points.front().position - Point(60, 80)).Length(), 8.0f);
  // The selected soldier's previews in the highlight colour, the other's in the normal one.
  EXPECT_EQ(Stack().GetPreviews().GetPaths()[0]->GetAlpha(), 190);
  Control(1).QueueGoto(Point(90, 20));
  Frame();
  ASSERT_EQ(Stack().GetPreviews().GetPaths().size(), 3u);
  EXPECT_EQ(Stack().GetPreviews().GetPaths()[2]->GetAlpha(), 100);
  Logic::BK::CPlayerPose pose;
  Stack().Update(pose, 0.0f, squads.GetSquadAt(0), &mouse, scene.level.get(), false, hudItems);
  EXPECT_NEAR(pose.GetPosition().x, 150.0f, 0.5f);
  EXPECT_EQ(pose.GetStance(), 1);
  // Orders gone, previews gone: a free entry is not submitted.
  Control(0).GetQueue().clear();
  Control(1).GetQueue().clear();
  hudItems.clear();
  Stack().MarkForRebuild();
  Stack().Update(pose, 0.0f, squads.GetSquadAt(0), &mouse, scene.level.get(), false, hudItems);
  EXPECT_TRUE(hudItems.empty());
  EXPECT_TRUE(Stacks().empty());
}

TEST_F(PlanningModeTest, SightConesAndArrowsFollowTurnsAndStancesAsTheOrdersGo) {
  struct Case {
    const char* name;
    std::vector<int> orders;  // 17 turn, 21 reload, 7 move, 2 stance
    size_t sights, arrows;
  };
  const Case cases[] = {{"turn then reload", {17, 21}, 1, 1},
                        {"turn then move", {17, 7}, 0, 1},
                        {"stance after a move", {7, 2}, 0, 0},
                        {"stance after a turn", {17, 2, 2}, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Control(0).GetQueue().clear();
    for (int type : c.orders) {
      if (type == 17) {
        CPlayerCommand turn;
        turn.InitRotateTo(Point(60, 90), Soldier(0).GetPosition());
        Control(0).QueueCommand(turn);
      } else if (type == 21) {
        Control(0).QueueReload();
      } else if (type == 7) {
        Control(0).QueueGoto(Point(100, 70));
      } else {
        Control(0).QueueTakeStance(1);
      }
    }
    Frame();
    EXPECT_EQ(Stack().GetPreviews().GetSights().size(), c.sights);
    EXPECT_EQ(Stack().GetPreviews().GetArrows().size(), c.arrows);
  }
}

TEST_F(PlanningModeTest, AnAimingLineShadesOverTheWeaponsReachInOneTwoOrThreeSegments) {
  Client::Interface::CPlayerCommandPreviews& p = Stack().GetPreviews();
  const CMatVector3 a(0, 10, 0);
  struct Case {
    float length;
    size_t segments;
  };
  for (const Case c : {Case{20.0f, 1}, Case{30.0f, 1}, Case{60.0f, 2}, Case{150.0f, 3}}) {
    SCOPED_TRACE(c.length);
    p.Reset();
    p.AddAimingLine(a, a + CMatVector3(c.length, 0, 0), 30.0f, 100.0f, 0.0f);
    const auto segments = p.GetAimingSegments();
    ASSERT_EQ(segments.size(), c.segments);
    const Game::BK::CPlayerAimingPreview& last = *segments.back();
    EXPECT_NEAR(last.GetEnd().x, c.length, 1e-3f);
    EXPECT_NEAR(last.GetColor(0).w, 190.0f / 255.0f, 1e-6f);
    if (c.segments == 3) {
      EXPECT_NEAR(segments[1]->GetEnd().x, 100.0f, 1e-3f);
      EXPECT_NEAR(last.GetColor(1).x, p.GetFarColour().x, 1e-6f);  // ends in the far colour
      EXPECT_NEAR(last.GetColor(0).y, p.GetFarColour().y, 1e-6f);
    }
    if (c.segments == 1) EXPECT_NEAR(last.GetColor(1).x, p.GetHighlightColour().x, 1e-6f);
  }
  // Text colour 30 doubled, each byte clamped.
  const uint32_t c30 = TextColour(30);
  EXPECT_NEAR(p.GetFarColour().x, std::min(255.0f, 2.0f * float((c30 >> 16) & 0xFF)) / 255.0f, 1e-6f);
  // The previews' objects are reused frame after frame, never made anew for the same plan.
  Control(0).QueueGoto(Point(100, 70));
  Control(0).QueueAttackPlayer(3, 1);
  Frame();
  const size_t made = p.GetPoolSize();
  for (int n = 0; n < 5; ++n) Frame();
  EXPECT_EQ(p.GetPoolSize(), made);
}

TEST_F(PlanningModeTest, TheCommandLinesShowEightOrdersMergeAttacksAndLinkColumns) {
  // Rows at 36 pixels under a 24-pixel title; a squad of four leaves two rows empty and hidden.
  Control(0).QueueGoto(Point(70, 60));
  Frame();
  const CUIRect lines = Lines().GetRect();
  for (int i = 0; i < 6; ++i) {
    const CUIRect r = Lines().GetRow(i)->GetRect();
    EXPECT_EQ(r.left, lines.left);
    EXPECT_EQ(r.top, lines.top + 24 + 36 * i);
    EXPECT_EQ(r.right, lines.left + 680);
    EXPECT_EQ(r.bottom, lines.top + 60 + 36 * i);
    EXPECT_EQ(Lines().GetRow(i)->IsVisible(), i < 4) << i;
  }
  EXPECT_TRUE(Lines().GetRow(0)->IsSelected());
  EXPECT_FALSE(Lines().GetRow(1)->IsSelected());
  // Three attacks on one soldier's part in one element, the rest up to eight elements, later orders cut.
  Control(0).GetQueue().clear();
  for (int n = 0; n < 3; ++n) Control(0).QueueAttackPlayer(3, 1);
  Control(0).QueueAttackRepeated(3, 1);
  Control(0).QueueTakeStance(0);
  Control(0).QueueTakeStance(1);
  Control(0).QueueTakeStance(2);
  Control(0).QueueTakeStance(3);
  Frame();
  CPlayerCommandLine& row = *Lines().GetRow(0);
  ASSERT_EQ(row.GetShownCount(), 6);
  EXPECT_EQ(row.GetElement(0)->m_repeat, 3);
  EXPECT_EQ(row.GetElement(1)->m_repeat, 0);
  EXPECT_EQ(row.GetElement(2)->m_repeat, 1);
  EXPECT_EQ(row.GetElement(0)->m_command, 403);
  EXPECT_EQ(Lines().GetRow(2)->GetElement(0)->m_command, 405);
  for (int e = 0; e < 6; ++e) {
    EXPECT_EQ(row.GetElement(e)->GetRect().left, row.GetRect().left + 74 + 36 * e) << e;
    EXPECT_EQ(row.GetElement(e)->GetRect().top, row.GetRect().top + 2) << e;
  }
  // More than eight orders: a ninth cannot be queued, but nine shown orders stop at eight.
  Control(1).GetQueue().clear();
  for (int n = 0; n < 8; ++n) Control(1).QueueTakeStance(n % 4);
  CPlayerCommand extra;
  extra.InitTakeStance(1);
  extra.id = 999;
  Control(1).GetQueue().push_back(extra);
  Lines().Refresh(true, squads.GetSquadAt(0), &Control(0));
  EXPECT_EQ(Lines().GetRow(1)->GetShownCount(), 8);
  // Linked orders at the second and fifth place of two soldiers both stand in the fifth column.
  Control(2).GetQueue().clear();
  Control(3).GetQueue().clear();
  for (int n = 0; n < 4; ++n) Control(2).QueueTakeStance(n % 4);
  for (int n = 0; n < 6; ++n) Control(3).QueueTakeStance(n % 4);
  links.LinkPair(Soldier(2).GetId(), Control(2).GetQueue()[1].id, Soldier(3).GetId(),
                 Control(3).GetQueue()[4].id);
  Lines().Refresh(true, squads.GetSquadAt(0), &Control(0));
  CPlayerCommandLine& a = *Lines().GetRow(2);
  CPlayerCommandLine& b = *Lines().GetRow(3);
  EXPECT_EQ(a.GetLinkedElement(), 1);
  EXPECT_EQ(b.GetLinkedElement(), 4);
  const int16_t column4 = int16_t(a.GetRect().left + 74 + 36 * 4);
  EXPECT_EQ(a.GetElement(1)->GetRect().left, column4);
  EXPECT_EQ(b.GetElement(4)->GetRect().left, column4);
  EXPECT_EQ(a.GetElement(2)->GetRect().left, column4 + 36);  // the later ones follow
  EXPECT_EQ(a.GetElement(0)->GetRect().left, a.GetRect().left + 74);
  EXPECT_TRUE(a.GetElement(1)->m_linked);
  EXPECT_FALSE(a.GetElement(0)->m_linked);
  // The link line's tint, text colour 21 + line with halved alpha.
  const int32_t line = links.GetLineOfPlayer(Soldier(2).GetId());
  const uint32_t tint = TextColour(21 + line);
  EXPECT_EQ(a.GetElement(1)->m_linkTint.first, (tint & 0x00FFFFFFu) | ((tint >> 25) << 24));
}

TEST_F(PlanningModeTest, DraggingAnOrderOntoAnotherSoldiersLinksThemAndOntoHisOwnRowUnlinks) {
  Control(0).QueueTakeStance(1);
  Control(0).QueueGoto(Point(70, 60));
  Control(1).QueueTakeStance(0);
  Control(1).QueueGoto(Point(90, 70));
  Frame();
  CPlayerCommandLine& a = *Lines().GetRow(0);
  CPlayerCommandLine& b = *Lines().GetRow(1);
  // The drag protocol the controls run: the source makes and fills the item, the target takes the drop.
  auto drag = [](CPlayerCommandLine& from, int fromElement, CPlayerCommandLine& to, int toElement) {
    auto& source = from.GetElement(fromElement)->m_container;
    auto& target = to.GetElement(toElement)->m_container;
    ASSERT_TRUE(source.CanDrag());
    std::unique_ptr<CUIDragDropItem> item(source.CreateDragItem());
    ASSERT_TRUE(source.OnDragStart(item.get()));
    EXPECT_TRUE(from.GetElement(fromElement)->m_dragged);
    EXPECT_EQ(item->m_kind, target.m_kind);
    EXPECT_TRUE(target.Drop(item.get(), &source));
    source.OnDropped();
    EXPECT_FALSE(from.GetElement(fromElement)->m_dragged);
  };
  drag(a, 1, b, 1);
  // The target first, then the dragged order: both marked linked, one line.
  ASSERT_EQ(links.GetLines().size(), 1u);
  EXPECT_EQ(links.GetLinkedCommand(Soldier(0).GetId()), Control(0).GetQueue()[1].id);
  EXPECT_EQ(links.GetLinkedCommand(Soldier(1).GetId()), Control(1).GetQueue()[1].id);
  EXPECT_TRUE(Control(0).GetQueue()[1].linked);
  EXPECT_TRUE(Control(1).GetQueue()[1].linked);
  Frame();
  EXPECT_TRUE(a.GetElement(1)->m_linked);
  EXPECT_TRUE(b.GetElement(1)->m_linked);
  // Onto his own row: his link is dissolved, and with it the line of two.
  drag(a, 1, a, 0);
  EXPECT_EQ(links.GetLineOfPlayer(Soldier(0).GetId()), -1);
  EXPECT_FALSE(Control(0).GetQueue()[1].linked);
  Frame();
  EXPECT_FALSE(a.GetElement(1)->m_linked);
  // An empty element gives nothing to drag.
  EXPECT_FALSE(a.GetElement(5)->m_container.CanDrag());
  // The rows' commands and the drop's travel up the window chain and stay the HUD's concern only where it
  // has one: nothing fails on them.
  EXPECT_NO_FATAL_FAILURE(hud->OnCommand(false, 403, 1));
  EXPECT_NO_FATAL_FAILURE(hud->OnCommand(false, 415, 0));
  EXPECT_EQ(Control(0).GetQueue().size(), 2u);
}

TEST_F(PlanningModeTest, TheRunningOrderLeadsTheRowAndNeverMergesAndAFallenSoldiersRowIsDisabled) {
  Control(0).QueueAttackPlayer(3, 1);
  Control(0).QueueAttackPlayer(3, 1);
  Control(0).QueueAttackPlayer(3, 1);
  Control(0).SetPlanning(false);
  Control(0).Update(0.05f, *scene.level);  // the rules start the first attack
  Control(0).SetPlanning(true);
  Frame();
  CPlayerCommandLine& row = *Lines().GetRow(0);
  ASSERT_NE(Soldier(0).GetAction(), nullptr);
  ASSERT_EQ(row.GetShownCount(), 2);
  EXPECT_TRUE(row.GetElement(0)->IsDisabled());  // the running order takes no clicks
  EXPECT_EQ(row.GetElement(0)->m_repeat, 1);
  EXPECT_EQ(row.GetElement(1)->m_repeat, 2);
  // The stack merges into the running order all the same: one icon of three.
  ASSERT_FALSE(Stacks().empty());
  EXPECT_EQ(Stacks()[0]->GetOrders()[0].repeat, 3);
  Soldier(1).GetCharacter().flags |= Logic::BK::CHARFLAG_DEAD;
  Lines().Refresh(true, squads.GetSquadAt(0), &Control(0));
  EXPECT_TRUE((Lines().GetRow(1)->GetFlags() & kUIDisabled) != 0);
  EXPECT_FALSE((Lines().GetRow(0)->GetFlags() & kUIDisabled) != 0);
}

TEST_F(PlanningModeTest, TheTargetInformationSizesItselfToItsRows) {
  Client::Interface::CPlayerTargetInfo& info = *hud->GetTargetInfo();
  info.MoveTo(CUIPoint{300, 200});
  Logic::BK::CPlayerPose shooter;
  shooter.InitFromPlayer(Soldier(0));
  Equip(0, Logic::BK::SLOT_WEAPON, -1);  // no weapon: no damage, no chance
  info.ShowPlayer(shooter, Soldier(2), Control(0), 1, 3);
  EXPECT_EQ(info.GetValue(3), u"0%");
  EXPECT_EQ(info.GetValue(2), desktop->GetText(Client::Interface::kTextHelp, 404));
  EXPECT_EQ(info.GetValueColour(2), TextColour(29));
  EXPECT_EQ(info.GetValue(1), desktop->GetText(Client::Interface::kTextHelp, 399));  // the fourth part
  // Five used rows: (x, y, x + a + 9, y + 5 L + 5), row k at (x + 5, y + 1 + k L, x + a + 2, ...).
  const int16_t L = info.GetLineHeight();
  CUIRect r = info.GetRect();
  EXPECT_EQ(r.left, 300);
  EXPECT_EQ(r.top, 200);
  EXPECT_EQ(r.bottom, 200 + 5 * L + 5);
  EXPECT_GT(r.right, 309);
  for (int k = 0; k < 5; ++k) {
    const CUIRect row = info.GetRowRect(k);
    EXPECT_EQ(row.left, 305);
    EXPECT_EQ(row.top, 201 + k * L);
    EXPECT_EQ(row.right, r.right - 7);
  }
  // A kind without rows collapses the panel to its corner; a skill chance has no title row for kind 99.
  info.ShowPlayer(shooter, Soldier(2), Control(0), 2, 0);
  r = info.GetRect();
  EXPECT_EQ(r.right, 300);
  EXPECT_EQ(r.bottom, 200);
  info.ShowSkillChance(Control(0), 13, 0.0f);
  EXPECT_EQ(info.GetLabel(0), desktop->GetText(Client::Interface::kTextHelp, 379));
  EXPECT_EQ(info.GetRect().bottom, 200 + 2 * L + 5);
}

TEST_F(PlanningModeTest, TheHitChanceAndDamageComeFromRaysThroughTheLevel) {
  // A rifle that deals damage, loaded; the next soldier 20 units off in the open (the one beyond him would
  // take his shots), then behind a wall.
  Logic::BK::SWeaponData rifle;
  rifle.weaponClass = 0;
  rifle.gunType = 2;
  rifle.caliber = 11;
  rifle.quality = 100;
  rifle.clipSize = 30;
  rifle.damage = 40;
  rifle.bestRange = 10.0f;
  constexpr int16_t kDamagingRifle = 90;
  scene.world.Add(std::make_unique<Logic::BK::CItemDescription>(kDamagingRifle, 0, rifle), 3000);
  Equip(0, Logic::BK::SLOT_WEAPON, kDamagingRifle);
  Client::Interface::CPlayerTargetInfo& info = *hud->GetTargetInfo();
  Logic::BK::CPlayerPose shooter;
  shooter.InitFromPlayer(Soldier(0));
  info.ShowPlayer(shooter, Soldier(1), Control(0), 1, 1);
  const std::u16string none = desktop->GetText(Client::Interface::kTextHelp, 404);
  EXPECT_NE(info.GetValue(2), none);
  EXPECT_NE(info.GetValue(3), u"0%");
  EXPECT_EQ(info.GetValue(1), desktop->GetText(Client::Interface::kTextHelp, 397));  // the torso
  EXPECT_NE(info.GetValue(4).find(u" s"), std::u16string::npos);
  const float open = Client::Interface::PredictHitChance(Control(0), shooter,
                                                         Soldier(1).GetPosition() + CMatVector3(0, 12, 0), 3,
                                                         Soldier(1).GetId(), &Soldier(1));
  EXPECT_GT(open, 0.0f);
  EXPECT_LE(open, 1.0f);
  // Behind a wall nothing of him shows: the chance is none.
  scene.Wall(CMatVector3(70, 15, 40), CMatVector3(1, 15, 20), 0);
  info.ShowPlayer(shooter, Soldier(1), Control(0), 1, 1);
  EXPECT_EQ(info.GetValue(2), none);
  EXPECT_EQ(info.GetValueColour(2), TextColour(29));
}

TEST_F(PlanningModeTest, TheTargetNameStandsCentredOverTheHead) {
  Client::Interface::CPlayerTargetName& name = *hud->GetTargetName();
  name.ShowAbove(CUIPoint{400, 300}, u"Soldier 3");
  const CUIRect r = name.GetRect();
  const int16_t L = name.GetLineHeight();
  EXPECT_EQ(r.bottom, 300);
  EXPECT_EQ(r.top, 300 - L - 1);
  EXPECT_LE(std::abs((r.left + r.right) / 2 - 400), 1);
  EXPECT_GT(r.right - r.left, 4);
  const CUIRect t = name.GetTextRect();
  EXPECT_EQ(t.left, r.left + 2);
  EXPECT_EQ(t.right, r.right - 5);
  EXPECT_EQ(t.bottom, 299);
  name.SetName(u"");
  EXPECT_EQ(name.GetRect().right, name.GetRect().left);
}

}  // namespace

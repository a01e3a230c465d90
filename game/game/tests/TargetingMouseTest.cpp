// The mouse control over the real rules and physics, with scripted input frames: selection, the cursor,
// and the orders each click queues on the soldiers' controls.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "engine/display/CCamTarget.h"
#include "engine/input/tests/CntrlScriptedInput.h"
#include "game/game/CCursor.h"
#include "game/game/tactical/CCameraController.h"
#include "game/game/tactical/CCombat.h"
#include "game/game/tactical/CPlayer.h"
#include "game/game/tactical/CPlayerArrowPreview.h"
#include "game/game/tactical/CPlayerControlMouse.h"
#include "game/game/tactical/CPlayerCurvePreview.h"
#include "game/game/tactical/CPlayerFeedbackDisplay.h"
#include "game/logic/tactical/CPlayerControl.h"
#include "game/logic/tactical/CPlayerSquadManager.h"
#include "game/logic/tactical/Trajectory.h"
#include "game/logic/tests/ShootingScene.h"

namespace {

using Game::BK::CPlayerControlMouse;
using Logic::BK::CPlayerControl;

class CountingCursor : public Game::BK::CCursor {
 public:
  int SetShape(int index) override {
    shapes.push_back(index);
    return index;
  }
  void SetLocked(bool) override {}
  void SetHidden(bool) override {}
  std::vector<int> shapes;
};

class Gestures : public Game::BK::CPlayerControlListener {
 public:
  void OnGesture(int32_t gesture, float) override { codes.push_back(gesture); }
  std::vector<int32_t> codes;
};

class MouseScene : public LogicTest::CShootingScene {
 public:
  MouseScene() : cameraController(&cursor), mouse(&squads, &cameraController, nullptr, &cursor) {
    Wall(CMatVector3(100, -1, 50), CMatVector3(100, 1, 50),
         Game::BK::CPlayerTargetContext::kDesignatedSurface);
    camera.SetEyeTarget(CMatVector3(100, 150, -60), CMatVector3(100, 0, 50));
    mouse.SetInput(&input);
    squads.SetNavMesh(&mesh);
    finder = [this](int32_t id) -> CPlayerControl* {
      auto it = controls.find(id);
      return it == controls.end() ? nullptr : it->second.get();
    };
  }
  Logic::BK::CPlayer* Own(int32_t id, float x, float z) {
    Logic::BK::CPlayer* p = Soldier(id, 0, x, z, LogicTest::kCharRifle);
    controls[id] = std::make_unique<Logic::BK::CPlayerControlLocal>(*level, *p);
    shown[id] = true;
    return p;
  }
  void MakeSquad() {
    std::vector<CPlayerControl*> list;
    for (auto& [id, c] : controls) list.push_back(c.get());
    squads.CreateSquadsForUnassigned(list);
  }
  // One frame: the cursor over the world point, the counters as given, then every counter advanced.
  bool Frame(const CMatVector3& at, float dt = 1.0f / 60.0f) {
    float x = 0, y = 0;
    mouse.GetProjection().ScreenPoint(camera, at, x, y);
    input.m_cursorX = int32_t(x);
    input.m_cursorY = int32_t(y);
    const bool r = mouse.UpdateLevel(shown, dt, &camera, level.get(), finder, true, true);
    return r;
  }
  void Key(int key, int32_t counter) { input.m_keys[key] = counter; }
  // A right click: press, hold for the time, release.
  void RightClick(const CMatVector3& press, const CMatVector3& release, float seconds) {
    input.m_buttons[1] = 1;
    Frame(press);
    for (float t = 0; t < seconds; t += 0.05f) {
      input.m_buttons[1] = 2;
      Frame(release, 0.05f);
    }
    input.m_buttons[1] = -1;
    Frame(release);
    input.m_buttons[1] = 0;
  }
  std::vector<int32_t> Types(int32_t id) {
    std::vector<int32_t> out;
    for (const Logic::BK::CPlayerCommand& c : controls[id]->GetQueue()) out.push_back(c.type);
    return out;
  }
  // Own soldier 1 with rounds, selected, and a hostile soldier 5 in sight.
  void ArmedFacingOne() {
    Own(1, 60, 40)->GetCharacter().inventory.AddItemById(LogicTest::kCharRounds, false);
    Soldier(5, 2, 120, 60);
    shown[5] = true;
    MakeSquad();
    Select(1);
  }
  // Soldier 1, then soldier 2 added with Shift.
  void SelectBoth() {
    Select(1);
    Key(CPlayerControlMouse::kKeyLeftShift, 3);
    Select(2);
    Key(CPlayerControlMouse::kKeyLeftShift, 0);
  }
  bool Select(int digit) {
    Key(digit, 1);
    const bool r = Frame(CMatVector3(150, 0, 80));
    Key(digit, 0);
    return r;
  }

  CScriptedInput input;
  CountingCursor cursor;
  Game::BK::CCameraController cameraController;
  std::map<int32_t, std::unique_ptr<CPlayerControl>> controls;  // outlive the squads' formations
  Logic::BK::CPlayerSquadManager squads;
  CPlayerControlMouse mouse;
  CCamTarget camera;
  Game::BK::CShownSoldiers shown;
  CPlayerControlMouse::ControlFinder finder;
};

TEST(TargetingMouse, DigitsSelectShiftAddsAndTheOnlySelectedOneFocuses) {
  MouseScene s;
  s.Own(1, 60, 40);
  s.Own(2, 80, 40);
  s.MakeSquad();
  s.mouse.Update({}, 0, nullptr, nullptr, false, false);  // no rules: nothing happens
  EXPECT_TRUE(s.Select(1));
  EXPECT_EQ(s.mouse.GetCurrentCharacterId(), 1);
  s.Key(CPlayerControlMouse::kKeyLeftShift, 3);
  EXPECT_TRUE(s.Select(2));
  s.Key(CPlayerControlMouse::kKeyLeftShift, 0);
  EXPECT_EQ(s.mouse.GetCurrentSquad()->selection.GetCount(), 2u);
  EXPECT_TRUE(s.Select(2));  // two selected: the digit selects him alone
  EXPECT_EQ(s.mouse.GetCurrentSquad()->selection.GetCount(), 1u);
  EXPECT_EQ(s.cameraController.GetFocusSoldier(), -1);
  // A soldier whose drawn name is not his definition's: the camera keeps him by id, whatever his names.
  s.level->GetPlayer(2)->GetCharacter().name = "Drawn Name";
  EXPECT_FALSE(s.Select(2));  // the only selected one: nothing changes but the camera going to him
  EXPECT_EQ(s.mouse.GetCurrentSquad()->selection.GetCount(), 1u);
  EXPECT_EQ(s.cameraController.GetFocusSoldier(), 2);
  EXPECT_EQ(s.cameraController.GetGoal(), s.level->GetPlayer(2)->GetPosition());
  EXPECT_FALSE(s.Select(6));  // no sixth member
  // Escape released clears the squad's selection.
  s.Key(CPlayerControlMouse::kKeyEscape, -1);
  s.Frame(CMatVector3(150, 0, 80));
  s.Key(CPlayerControlMouse::kKeyEscape, 0);
  EXPECT_TRUE(s.mouse.GetCurrentSquad()->selection.IsEmpty());
  EXPECT_EQ(s.mouse.GetCurrentSoldier(), nullptr);
}

TEST(TargetingMouse, RightReleaseQueuesGotoAndADragAddsRotateToOutsidePlanning) {
  MouseScene s;
  s.Own(1, 60, 40);
  s.MakeSquad();
  s.Select(1);
  s.RightClick(CMatVector3(120, 0, 60), CMatVector3(120, 0, 60), 0.1f);
  EXPECT_EQ(s.Types(1), (std::vector<int32_t>{Logic::BK::CMD_GOTO}));
  EXPECT_EQ(s.mouse.GetCursorKind(), CPlayerControlMouse::kCursorMove);
  // Held past 0.2 s while turning towards another point: a facing arrow, then Goto and RotateTo.
  s.RightClick(CMatVector3(120, 0, 60), CMatVector3(140, 0, 60), 0.4f);
  EXPECT_EQ(s.Types(1), (std::vector<int32_t>{Logic::BK::CMD_GOTO, Logic::BK::CMD_ROTATE_TO}));
  EXPECT_FALSE(s.controls[1]->IsPlanning());
}

TEST(TargetingMouse, ADraggedMoveShowsTheFacingArrowAndAThrowItsArcForThatFrameOnly) {
  MouseScene s;
  s.Own(1, 60, 40);
  s.MakeSquad();
  s.Select(1);
  s.mouse.SetPreviewColor(CMatVector3(0.1f, 0.2f, 0.3f));
  Game::BK::CPlayerArrowPreview& arrow = *s.mouse.GetArrowPreview();
  Game::BK::CPlayerCurvePreview& curve = *s.mouse.GetCurvePreview();
  EXPECT_FALSE(arrow.IsOverlay());
  EXPECT_FALSE(curve.IsOverlay());
  EXPECT_EQ(arrow.GetCapacity(), 60);
  s.input.m_buttons[1] = 1;
  s.Frame(CMatVector3(120, 0, 60));
  for (int i = 0; i < 6; ++i) {
    s.input.m_buttons[1] = 2;
    s.Frame(CMatVector3(140, 0, 60), 0.05f);
  }
  ASSERT_TRUE(arrow.IsVisible());
  EXPECT_EQ(s.mouse.GetCursorKind(), CPlayerControlMouse::kCursorRotate);
  const CMatVector4& c = arrow.GetColor();
  EXPECT_FLOAT_EQ(c.x, 0.1f);
  EXPECT_FLOAT_EQ(c.z, 0.3f);
  EXPECT_FLOAT_EQ(c.w, 0.8f);
  // From the press point towards the cursor, 20 units: floor(20 / 8) + 3 points, 2.0 above the ground,
  // half of 8.0 to each side.
  ASSERT_EQ(arrow.GetSegmentCount(), 4);
  EXPECT_NEAR(arrow.GetPoints()[0].x, 120.0f, 0.5f);
  EXPECT_NEAR(arrow.GetPoints()[0].z, 60.0f, 0.5f);
  EXPECT_NEAR(arrow.GetPoints()[0].y, 2.0f, 0.1f);
  EXPECT_NEAR(arrow.GetPoints()[1].x - arrow.GetPoints()[0].x, 4.0f, 0.1f);
  EXPECT_NEAR(arrow.GetSide().z, 4.0f, 1e-3f);
  std::vector<Game::CWorldViewItem*> items;
  s.mouse.CollectPreviews(items);
  EXPECT_EQ(items, (std::vector<Game::CWorldViewItem*>{&arrow}));
  s.input.m_buttons[1] = -1;
  s.Frame(CMatVector3(140, 0, 60));
  s.input.m_buttons[1] = 0;
  s.Frame(CMatVector3(140, 0, 60));
  EXPECT_FALSE(arrow.IsVisible());

  // A throw: the arc from the throwing hand to the point, in the preview colour when clear.
  s.mouse.SetActionMode(Game::BK::Throw1);
  s.Frame(CMatVector3(90, 0, 60));
  ASSERT_TRUE(curve.IsVisible());
  EXPECT_EQ(s.mouse.GetCursorKind(), CPlayerControlMouse::kCursorThrow);
  const std::vector<CMatVector3>& arc = s.mouse.GetThrowTrajectory();
  ASSERT_GE(arc.size(), 3u);
  EXPECT_EQ(curve.GetPointCount(), int(std::min<size_t>(arc.size(), 40)));
  EXPECT_NEAR(arc.back().x, 90.0f, 0.5f);
  const CMatVector4& arcColour = curve.GetColor();
  const bool clear = arcColour.w == CPlayerControlMouse::kThrowClearAlpha;
  EXPECT_TRUE(clear || arcColour.w == CPlayerControlMouse::kThrowBlockedAlpha);
  EXPECT_FLOAT_EQ(arcColour.x, clear ? 0.1f : 0.35f);
  EXPECT_LT(curve.GetScroll(), 0.0f) << "advanced by the frame";
  items.clear();
  s.mouse.CollectPreviews(items);
  EXPECT_EQ(items, (std::vector<Game::CWorldViewItem*>{&curve}));
}

TEST(TargetingMouse, TheFacingArrowFollowsTheGroundBelowAndKeepsItsHeightOverAGap) {
  MouseScene s;
  // A block whose top is 48 high under the middle of the arrow; the floor lies far below the arrow.
  s.Wall(CMatVector3(17.5f, 24, 0), CMatVector3(4.5f, 24, 5), 0);
  Game::BK::CPlayerArrowPreview arrow(false, 60);
  arrow.Build(CMatVector3(0, 50, 0), CMatVector3(40, 50, 0), 8.0f, 2.0f);
  // floor(40 / 8) + 3 = 8 points 5 apart; over the block 2.0 above its top, past it the last height kept.
  ASSERT_EQ(arrow.GetSegmentCount(), 7);
  const float heights[8] = {52, 52, 52, 50, 50, 50, 50, 50};
  for (int i = 0; i < 8; ++i) {
    EXPECT_NEAR(arrow.GetPoints()[size_t(i)].x, 5.0f * float(i), 1e-4f) << i;
    EXPECT_NEAR(arrow.GetPoints()[size_t(i)].y, heights[i], 1e-3f) << i;
  }
}

TEST(TargetingMouse, PlanningAppendsForTheCurrentSoldierOnlyAndDropsTheNinth) {
  MouseScene s;
  s.Own(1, 60, 40);
  s.Own(2, 80, 40);
  s.MakeSquad();
  s.SelectBoth();
  s.mouse.SetPauseSource([] { return true; });
  for (int i = 0; i < 9; ++i)
    s.RightClick(CMatVector3(100 + float(i) * 8, 0, 70), CMatVector3(100 + float(i) * 8, 0, 70), 0);
  EXPECT_EQ(s.controls[1]->GetQueue().size(), 8u);
  EXPECT_TRUE(s.controls[2]->GetQueue().empty());
}

TEST(TargetingMouse, SeveralSelectedMoveAsAGroup) {
  MouseScene s;
  s.Own(1, 60, 40);
  s.Own(2, 80, 40);
  s.MakeSquad();
  s.SelectBoth();
  s.RightClick(CMatVector3(120, 0, 70), CMatVector3(120, 0, 70), 0);
  // The squad manager's group order: one formation of both, no single Goto of the mouse control's own.
  ASSERT_EQ(s.squads.GetFormations().size(), 1u);
  EXPECT_EQ(s.mouse.GetGroupDestinations().size(), 2u);
}

TEST(TargetingMouse, AttacksReloadFirstAndAGroundShotNearbyQueuesNothing) {
  MouseScene s;
  s.ArmedFacingOne();
  s.mouse.SetPauseSource([] { return true; });
  s.mouse.SetActionMode(Game::BK::Shoot);
  s.RightClick(CMatVector3(64, 0, 44), CMatVector3(64, 0, 44), 0);
  EXPECT_TRUE(s.controls[1]->GetQueue().empty());
  s.mouse.SetActionMode(Game::BK::Shoot);
  s.RightClick(CMatVector3(120, 10.5f, 60), CMatVector3(120, 10.5f, 60), 0);
  EXPECT_EQ(s.Types(1), (std::vector<int32_t>{Logic::BK::CMD_RELOAD, Logic::BK::CMD_ATTACK_PLAYER}));
  EXPECT_EQ(s.mouse.GetActionMode(), 0);
}

TEST(TargetingMouse, ThrowArcShowsClearOrBlockedAndAPressQueuesTheThrow) {
  MouseScene s;
  s.Own(1, 60, 40);
  s.MakeSquad();
  s.Select(1);
  s.mouse.SetPreviewColor(CMatVector3(0.2f, 0.4f, 0.6f));
  // The character's derived throw speed.
  const float speed =
      s.level->GetPlayer(1)->GetCharacter().GetDerivedValue(Logic::BK::DERIVED_THROW_SPEED, nullptr);
  // The farthest a throw at the steepest fitted angle carries on flat ground.
  const float reach = speed * speed / Logic::BK::kBallisticGravity;
  ASSERT_GT(reach, 30.0f);
  ASSERT_LT(reach, 110.0f);
  struct Case {
    const char* what;
    CMatVector3 target;
    bool wall;
    bool clear;
  };
  const Case cases[] = {
      {"in reach over open ground", CMatVector3(80, 0, 55), false, true},
      {"beyond the thrower's reach", CMatVector3(190, 0, 90), false, false},
      {"behind a wall no arc clears", CMatVector3(60, 0, 10), true, false},
  };
  const Game::BK::CPlayerCurvePreview& curve = *s.mouse.GetCurvePreview();
  for (const Case& c : cases) {
    if (c.wall) s.Wall(CMatVector3(60, 40, 25), CMatVector3(15, 40, 0.5f), 0);
    s.mouse.SetActionMode(Game::BK::Throw2);
    s.Frame(c.target);
    EXPECT_EQ(s.mouse.GetCursorKind(), CPlayerControlMouse::kCursorThrow) << c.what;
    ASSERT_TRUE(curve.IsVisible()) << c.what;
    const CMatVector4 expected =
        c.clear ? CMatVector4(0.2f, 0.4f, 0.6f, 0.75f) : CMatVector4(0.35f, 0.3f, 0.1f, 0.3137255f);
    EXPECT_EQ(curve.GetColor(), expected) << c.what;
    const std::vector<CMatVector3>& arc = s.mouse.GetThrowTrajectory();
    ASSERT_GE(arc.size(), 2u) << c.what;
    EXPECT_EQ(curve.GetPointCount(), int(std::min<size_t>(arc.size(), 40))) << c.what;
    // The arc leaves the throwing hand above the soldier, rises and comes down.
    EXPECT_GT(arc.front().y, 5.0f) << c.what;
    float top = 0;
    for (const CMatVector3& p : arc) top = std::max(top, p.y);
    EXPECT_GT(top, arc.front().y) << c.what;
  }
  // Off the throw mode the arc is gone in the next frame.
  s.mouse.SetActionMode(0);
  s.Frame(CMatVector3(80, 0, 55));
  EXPECT_FALSE(curve.IsVisible());
  // A press throws at the context point from where the soldier stands.
  s.mouse.SetActionMode(Game::BK::Throw1);
  s.RightClick(CMatVector3(90, 0, 70), CMatVector3(90, 0, 70), 0);
  ASSERT_EQ(s.Types(1), (std::vector<int32_t>{Logic::BK::CMD_THROW_GRENADE}));
  const Logic::BK::CPlayerCommand& thrown = s.controls[1]->GetQueue().front();
  EXPECT_NEAR(thrown.point1.x, 90.0f, 0.2f);  // the cursor lands on whole pixels
  EXPECT_NEAR(thrown.point1.z, 70.0f, 0.2f);
  EXPECT_NEAR(thrown.point0.x, 60.0f, 1e-3f);
  // In planning mode the throw goes from where the queued orders leave the soldier.
  s.controls[1]->GetQueue().clear();
  s.mouse.SetPauseSource([] { return true; });
  Logic::BK::CPlayerCommand turn;
  turn.InitRotateTo(CMatVector3(120, 0, 60), CMatVector3(100, 0, 40));
  s.controls[1]->GetQueue().push_back(turn);
  s.mouse.SetActionMode(Game::BK::Throw1);
  s.RightClick(CMatVector3(110, 0, 70), CMatVector3(110, 0, 70), 0);
  ASSERT_EQ(s.Types(1), (std::vector<int32_t>{Logic::BK::CMD_ROTATE_TO, Logic::BK::CMD_THROW_GRENADE}));
  EXPECT_EQ(s.controls[1]->GetQueue().back().point0, CMatVector3(100, 0, 40));
}

// A mine goes only where its planter can walk: on open ground the mine cursor shows and a press queues the
// mine at the point; on top of a crate, more than 1.0 above the mesh the point snaps to, the cursor says
// unreachable and nothing is queued.
TEST(TargetingMouse, AMineIsPlantedOnlyWhereThePlanterCanWalk) {
  struct SCase {
    const char* what;
    CMatVector3 point;
    int cursor;
    bool queued;
  };
  for (const SCase& c :
       {SCase{"open ground", CMatVector3(80, 0, 50), CPlayerControlMouse::kCursorMine, true},
        SCase{"a crate's top", CMatVector3(150, 5, 80), CPlayerControlMouse::kCursorUnreachable, false}}) {
    MouseScene s;
    s.Wall(CMatVector3(150, 2.5f, 80), CMatVector3(4, 2.5f, 4),
           Game::BK::CPlayerTargetContext::kDesignatedSurface);
    s.Own(1, 60, 40);
    s.MakeSquad();
    s.Select(1);
    s.mouse.SetPauseSource([] { return true; });
    s.mouse.SetActionMode(Game::BK::PlantMine);
    s.Frame(c.point);
    EXPECT_EQ(s.mouse.GetCursorKind(), c.cursor) << c.what;
    s.mouse.SetActionMode(Game::BK::PlantMine);
    s.RightClick(c.point, c.point, 0);
    EXPECT_EQ(s.Types(1), c.queued ? std::vector<int32_t>{Logic::BK::CMD_PLANT_MINE} : std::vector<int32_t>{})
        << c.what;
    if (c.queued) {
      EXPECT_LT(CMatVector3::Distance(s.controls[1]->GetQueue().front().point0, c.point), 0.5f) << c.what;
    }
  }
}

TEST(TargetingMouse, CursorKindsAndPickOwnSoldierByCollisionGroup) {
  MouseScene s;
  s.Own(1, 60, 40);
  s.Own(2, 140, 40);
  s.Soldier(5, 2, 120, 60);
  s.shown[5] = true;
  s.MakeSquad();
  s.Select(1);
  s.Frame(CMatVector3(140, 10.5f, 40));
  EXPECT_EQ(s.mouse.GetHoveredId(), 2);
  EXPECT_EQ(s.mouse.GetCursorKind(), CPlayerControlMouse::kCursorOwnSoldier);
  s.Frame(CMatVector3(120, 10.5f, 60));
  EXPECT_EQ(s.mouse.GetHoveredId(), -1);
  EXPECT_EQ(s.mouse.GetCursorKind(), CPlayerControlMouse::kCursorAttack);
  s.Frame(CMatVector3(100, 0, 80));
  EXPECT_EQ(s.mouse.GetCursorKind(), CPlayerControlMouse::kCursorMove);
  // A hostile soldier is never picked as an own one.
  EXPECT_EQ(CPlayerControlMouse::PickOwnSoldier(*s.level, CMatVector3(120, 10.5f, 0), CMatVector3(0, 0, 1)),
            -1);
  EXPECT_EQ(
      CPlayerControlMouse::PickOwnSoldier(*s.level, CMatVector3(141.5f, 10.5f, 0), CMatVector3(0, 0, 1)), 2);
  // The cursor's shape is handed on only when it changes.
  const size_t handed = s.cursor.shapes.size();
  s.Frame(CMatVector3(100, 0, 80));
  EXPECT_EQ(s.cursor.shapes.size(), handed);
}

TEST(TargetingMouse, BandSelectsAfterATenthOfASecondAndSixPixels) {
  MouseScene s;
  s.Own(1, 60, 40);
  s.Own(2, 80, 40);
  s.MakeSquad();
  const auto drag = [&](const CMatVector3& from, const CMatVector3& to, int frames) {
    s.input.m_buttons[0] = 1;
    s.Frame(from, 0.05f);
    for (int i = 0; i < frames; ++i) {
      s.input.m_buttons[0] = 2;
      s.Frame(to, 0.05f);
    }
    s.input.m_buttons[0] = -1;
    const bool r = s.Frame(to, 0.05f);
    s.input.m_buttons[0] = 0;
    return r;
  };
  // Short: a click on the ground, no band.
  EXPECT_FALSE(drag(CMatVector3(50, 0, 30), CMatVector3(90, 0, 50), 1));
  EXPECT_TRUE(s.mouse.GetCurrentSquad()->selection.IsEmpty());
  // Long and wide: both inside.
  EXPECT_TRUE(drag(CMatVector3(40, 0, 20), CMatVector3(100, 20, 60), 4));
  EXPECT_EQ(s.mouse.GetCurrentSquad()->selection.GetCount(), 2u);
  EXPECT_FALSE(s.mouse.IsBandActive());
}

// A window opening over the world lets go of the pointer: the band being drawn and the right button held
// end without selecting or ordering, and the buttons count again once both are up.
TEST(TargetingMouse, ALetGoPointerEndsTheBandAndTheHeldButtonWithoutActing) {
  MouseScene s;
  s.Own(1, 60, 40);
  s.Own(2, 80, 40);
  s.MakeSquad();
  s.input.m_buttons[0] = 1;
  s.Frame(CMatVector3(40, 0, 20), 0.05f);
  for (int i = 0; i < 4; ++i) {
    s.input.m_buttons[0] = 2;
    s.Frame(CMatVector3(100, 20, 60), 0.05f);
  }
  ASSERT_TRUE(s.mouse.IsBandActive());
  s.mouse.ReleasePointer();
  EXPECT_FALSE(s.mouse.IsBandActive());
  s.input.m_buttons[0] = 2;
  s.Frame(CMatVector3(100, 20, 60), 0.05f);
  s.input.m_buttons[0] = -1;
  EXPECT_FALSE(s.Frame(CMatVector3(100, 20, 60), 0.05f));
  EXPECT_TRUE(s.mouse.GetCurrentSquad()->selection.IsEmpty());
  EXPECT_TRUE(s.mouse.IsPointerReleased());
  s.input.m_buttons[0] = 0;
  s.Frame(CMatVector3(100, 20, 60), 0.05f);
  EXPECT_FALSE(s.mouse.IsPointerReleased());

  s.Select(1);
  s.input.m_buttons[1] = 1;
  s.Frame(CMatVector3(120, 0, 60));
  s.mouse.ReleasePointer();
  s.input.m_buttons[1] = -1;
  s.Frame(CMatVector3(120, 0, 60));
  s.input.m_buttons[1] = 0;
  EXPECT_TRUE(s.Types(1).empty());
  // Both up for a frame: the next click orders again.
  s.Frame(CMatVector3(120, 0, 60));
  s.RightClick(CMatVector3(120, 0, 60), CMatVector3(120, 0, 60), 0.1f);
  EXPECT_EQ(s.Types(1), (std::vector<int32_t>{Logic::BK::CMD_GOTO}));
}

TEST(TargetingMouse, GesturesOfVoiceEvents) {
  struct Row {
    int32_t event, gesture;
    bool always;
  };
  const Row rows[] = {{0, 6, false}, {1, 8, true},  {2, 9, false}, {5, 9, false},
                      {6, 8, true},  {7, 6, true},  {8, 6, false}, {9, 8, true},
                      {11, 7, true}, {12, 7, true}, {13, 8, true}, {14, 7, true},
                      {15, 8, true}, {16, 8, true}, {17, 6, true}, {-1, 6, true}};
  for (const Row& r : rows) {
    bool always = false;
    EXPECT_EQ(CPlayerControlMouse::GestureOf(r.event, always), r.gesture) << r.event;
    EXPECT_EQ(always, r.always) << r.event;
  }
}

TEST(TargetingMouse, RememberedTargetForgottenWhenTheRayMoves) {
  MouseScene s;
  s.ArmedFacingOne();
  s.Frame(CMatVector3(120, 10.5f, 60));
  EXPECT_EQ(s.mouse.GetRememberedId(), 5);
  s.Frame(CMatVector3(120, 10.5f, 60), 0.1f);  // the same ray: still held
  EXPECT_EQ(s.mouse.GetRememberedId(), 5);
  EXPECT_EQ(s.mouse.GetTargetContext()->GetTargetId(), 5);
  s.Frame(CMatVector3(160, 0, 90), 0.1f);
  EXPECT_EQ(s.mouse.GetTargetContext()->GetTargetId(), -1);
}

}  // namespace

// Over the heads of the player's soldiers of the squads not in hand stands their squad's number; the squad
// in hand and every other side show none.
TEST(TargetingMouse, SoldiersOfOtherSquadsShowTheirSquadsNumber) {
  MouseScene s;
  for (int32_t id = 1; id <= 7; ++id) s.Own(id, 20.0f + 10.0f * float(id), 40);
  s.Soldier(9, 2, 150, 60);
  s.MakeSquad();
  ASSERT_EQ(s.squads.GetSquadCount(), 2u);
  EXPECT_TRUE(s.Select(1));
  const Logic::BK::CPlayerSquad* other = s.squads.FindSquadOfPlayer(7);
  ASSERT_NE(other, nullptr);
  ASSERT_NE(other, s.mouse.GetCurrentSquad());
  Game::BK::CCombat combat(nullptr, nullptr, nullptr, nullptr, nullptr);
  combat.CreateVisuals(*s.level, Game::BK::CPlayerCreation(), nullptr);
  combat.Update(&s.mouse, nullptr, 0.0f, 0.0f, static_cast<const CDspViewFrustum*>(nullptr), nullptr, 1);
  for (int32_t id : {1, 2, 6, 9}) EXPECT_EQ(combat.FindPlayer(id)->GetFeedback().GetWorldMapIcon(), -1) << id;
  EXPECT_EQ(combat.FindPlayer(7)->GetFeedback().GetWorldMapIcon(), other->index);
  // Without the mouse control no squad is known.
  combat.Update(nullptr, nullptr, 0.0f, 0.0f, static_cast<const CDspViewFrustum*>(nullptr), nullptr, 2);
  EXPECT_EQ(combat.FindPlayer(7)->GetFeedback().GetWorldMapIcon(), -1);
}

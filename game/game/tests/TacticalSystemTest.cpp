// The tactical game system around a level: the camera controller under scripted input, the automatic
// pauses and the kill camera with the user's stored choices, the kill camera's line check in a physics
// scene, the settings' arithmetic and range checks, and the system itself on the tutorial ground.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "code_shared/base/CBaseProgress.h"
#include "engine/input/tests/CntrlScriptedInput.h"
#include "game/client/CNetwork.h"
#include "game/game/CCursor.h"
#include "game/game/CWorldView.h"
#include "game/game/tactical/CCameraController.h"
#include "game/game/tactical/CCombat.h"
#include "game/game/tactical/CPlayer.h"
#include "game/game/tactical/CPlayerArrowPreview.h"
#include "game/game/tactical/CPlayerControlMouse.h"
#include "game/game/tactical/CSightCones.h"
#include "game/game/tactical/CSystem.h"
#include "game/game/tactical/CTacticalOptions.h"
#include "game/game/tactical/CWorldMarker.h"
#include "game/game/tests/HarbourSample.h"
#include "game/logic/ai/CArmy.h"
#include "game/logic/ai/CLevelLights.h"
#include "game/logic/strategic/CSystem.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CSystemLevelInstance.h"
#include "game/logic/tests/ShootingScene.h"
#include "game/visual/CHeightfield.h"
#include "game/visual/CLevel.h"
#include "game/visual/CLightScene.h"
#include "game/visual/bk/CSystem.h"
#include "game/visual/terrain/CMain.h"
#include "game/visual/terrain/CPatch.h"
#include "game/visual/terrain/CWorld.h"
#include "platform/win32/WinRegistry.h"

using Game::BK::CCameraController;
using Game::BK::CKillCam;
using Game::BK::CTacticalOptions;

namespace {

constexpr float kPi = 3.14159265f;

// Stands in for the real cursor and keeps the shape and lock calls in the order they came, so a
// test can look at the last one with back(). SetShape answers 0, and SetHidden leaves no trace.
class RecordingCursor : public Game::BK::CCursor {
 public:
  int SetShape(int index) override {
    shapes.push_back(index);
    return 0;
  }
  void SetLocked(bool locked) override { locks.push_back(locked); }
  void SetHidden(bool) override {}
  std::vector<int> shapes;
  std::vector<bool> locks;
};

// Input for one frame: every counter back to 0 first.
void Clear(CScriptedInput& input) {
  // Nothing in Settle resets the input, so a wheel step or mouse movement left set here would act
  // again in each later frame. The tests set a value, run one frame and clear.
  for (int32_t& k : input.m_keys) k = 0;
  for (int32_t& b : input.m_buttons) b = 0;
  input.m_dx = input.m_dy = input.m_wheelSteps = 0;
}

// Runs the controller for a number of 16 ms frames with mouse and keys allowed, so that its
// smoothed values can come to rest: 300 frames are 4.8 seconds. Without a ground the height under
// the camera does not matter.
void Settle(CCameraController& camera, CScriptedInput& input, int frames,
            const Visual::CHeightfield* ground = nullptr) {
  for (int i = 0; i < frames; ++i) camera.Update(&input, 0.016f, true, true, ground);
}

// GetDistance is the wanted distance and stops at its limits at once, while the control camera
// glides after it. The pitch and the view limit follow the gliding camera, so they are checked
// after many quiet frames.
TEST(TacticalSystemCamera, ZoomStopsPitchAndViewLimit) {
  CScriptedInput input;
  RecordingCursor cursor;
  CCameraController camera(&cursor);
  Clear(input);
  // A hundred steps are far more than the whole range holds, so the distance has to end at the
  // outer stop of 520.
  input.m_wheelSteps = -100;
  Settle(camera, input, 1);
  Clear(input);
  Settle(camera, input, 300);
  EXPECT_FLOAT_EQ(camera.GetDistance(), 520.0f);
  EXPECT_NEAR(camera.GetControlCamera().pitch, 1.15f, 1e-4f);
  // At the steepest pitch 2300 is added to the base view limit, which starts at 600.
  EXPECT_NEAR(camera.GetViewLimit(), 600.0f + 2300.0f, 1.0f);
  // The new base is 250 + 700 = 950. At the outer stop the limit becomes 950 + 2300 = 3250 in the
  // next frame.
  camera.SetBaseViewLimit(1.0f * 250.0f + 700.0f);
  Settle(camera, input, 1);
  EXPECT_NEAR(camera.GetViewLimit(), 3250.0f, 1.0f);
  input.m_wheelSteps = 100;
  Settle(camera, input, 1);
  Clear(input);
  // Zooming in needs more frames than zooming out, because the pitch follows t^0.4, which is very
  // steep near t = 0: a rest of t = 0.000001 still gives 0.004. That is also why the tolerance on
  // the pitch is wider here.
  Settle(camera, input, 1000);
  EXPECT_FLOAT_EQ(camera.GetDistance(), 130.0f);
  EXPECT_NEAR(camera.GetControlCamera().pitch, 0.32f, 2e-3f);  // t^0.4 magnifies the last float step
  // Low pitches see only the base limit.
  EXPECT_FLOAT_EQ(camera.GetViewLimit(), 950.0f);
  EXPECT_GT(camera.GetUsage().zoomTime, 0.0f);
}

// One controller goes through panning by key, panning by mouse, turning, zooming and the reset.
// The steps build on each other: the input is cleared in between, and the values to compare with
// are read just before each action.
TEST(TacticalSystemCamera, KeysMouseAndResetMoveByTheirRates) {
  CScriptedInput input;
  RecordingCursor cursor;
  CCameraController camera(&cursor);
  Clear(input);
  Settle(camera, input, 400);  // the control camera reaches the wanted distance 390
  // The speed below depends on the control camera's distance, so that camera must have settled
  // before the distance is read.
  const float d = camera.GetControlCamera().distance;
  ASSERT_NEAR(d, 390.0f, 0.01f);
  // Panning gets faster with distance: 30 percent of 350 units per second at 130, and all of it at
  // 520. At 390 this is (0.667 * 0.7 + 0.3) * 350 = 268 units per second, or 26.8 in this frame of
  // 0.1 seconds.
  const float speed = ((d - 130.0f) / 390.0f * 0.7f + 0.3f) * 0.1f * 350.0f;
  const CMatVector3 goal = camera.GetGoal();
  input.m_keys[13] = 1;  // D: to the camera's right
  camera.Update(&input, 0.1f, true, true, nullptr);
  const CMatVector3 moved = camera.GetGoal() - goal;
  EXPECT_NEAR(std::sqrt(moved.x * moved.x + moved.z * moved.z), speed, 1e-3f);
  // Panning by key stays in the horizontal plane; the goal's height is not touched.
  EXPECT_FLOAT_EQ(moved.y, 0.0f);
  EXPECT_NEAR(camera.GetUsage().panTime, 0.1f, 1e-6f);

  Clear(input);
  Settle(camera, input, 2);  // the key's move is over (moved last frame lets one frame through)
  const CMatVector3 before = camera.GetGoal();
  input.m_buttons[2] = 2;  // middle held
  input.m_dx = 10;
  camera.Update(&input, 0.016f, true, true, nullptr);
  const CMatVector3 panned = camera.GetGoal() - before;
  // Ten mouse counts pan by 7.5 units. The length alone is compared, because the direction depends
  // on the camera's yaw.
  EXPECT_NEAR(std::sqrt(panned.x * panned.x + panned.z * panned.z), 7.5f, 1e-3f);
  EXPECT_EQ(cursor.shapes.back(), CCameraController::kCursorPan);
  ASSERT_FALSE(cursor.locks.empty());
  // The cursor is locked while the mouse drags the view, and the last lock call has to say so.
  EXPECT_TRUE(cursor.locks.back());

  Clear(input);
  const float yaw = camera.GetControlCamera().yaw;
  input.m_keys[75] = 1;  // left Alt
  input.m_dx = 100;
  camera.Update(&input, 0.016f, true, true, nullptr);
  // The yaw may wrap at 2 pi, so the difference is brought back into one turn. From 6.2 a turn of
  // 0.2 may end at 0.117; the difference of -6.083 plus 6.283 is 0.2 again. A hundred counts thus
  // turn by 0.2, or 0.002 per count.
  EXPECT_NEAR(std::fmod(camera.GetControlCamera().yaw - yaw + 2 * kPi, 2 * kPi), 0.2f, 1e-4f);
  EXPECT_EQ(cursor.shapes.back(), CCameraController::kCursorRotate);

  Clear(input);
  const float wanted = camera.GetDistance();
  input.m_keys[73] = 1;  // left Ctrl
  input.m_dy = 10;
  camera.Update(&input, 0.016f, true, true, nullptr);
  // Each count of vertical movement adds 2 to the wanted distance. 390 + 20 = 410 is well inside
  // the stops, so no clamping disturbs the comparison.
  EXPECT_FLOAT_EQ(camera.GetDistance(), wanted + 20.0f);
  EXPECT_EQ(cursor.shapes.back(), CCameraController::kCursorZoom);
  Clear(input);
  Settle(camera, input, 2);
  // Once keys and buttons are let go, the controller has to unlock the cursor by itself within the
  // two frames.
  EXPECT_FALSE(cursor.locks.back());

  // Released X: the distance and a new yaw in [0.05, 2 pi); counted by both the reset and the keys.
  input.m_keys[33] = -1;
  camera.Update(&input, 0.016f, true, true, nullptr);
  EXPECT_FLOAT_EQ(camera.GetDistance(), 390.0f);
  // The yaw after a reset is not a fixed value, so the test can check its range but not the
  // number.
  EXPECT_GE(camera.GetControlCamera().yaw, 0.05f);
  EXPECT_LT(camera.GetControlCamera().yaw, 2 * kPi);
  EXPECT_FLOAT_EQ(camera.GetUsage().resetCount, 2.0f);
  // Keys that are not allowed move nothing.
  Clear(input);
  Settle(camera, input, 2);
  const CMatVector3 still = camera.GetGoal();
  input.m_keys[32] = 3;  // W held
  // The fourth argument allows the keys. With it false, a held W must leave the goal exactly where
  // it was, although 0.1 seconds would otherwise move it by many units.
  camera.Update(&input, 0.1f, true, false, nullptr);
  EXPECT_EQ(camera.GetGoal(), still);
}

// Covers where the goal may go, the two ways to set a target, and how long a focus on a soldier
// lasts. The controller is built without a cursor here and has to work all the same.
TEST(TacticalSystemCamera, BoundsFocusAndGradualTarget) {
  CScriptedInput input;
  Clear(input);
  CCameraController camera(nullptr);
  camera.SetBounds(0.0f, 0.0f, 100.0f, 100.0f);
  input.m_keys[13] = 2;
  input.m_keys[78] = 2;
  // The keys are held for 20 seconds, far longer than it takes to cross the square of 100 units.
  // Which edge is reached depends on the yaw, so the checks ask just for the range.
  for (int i = 0; i < 200; ++i) camera.Update(&input, 0.1f, true, true, nullptr);
  EXPECT_GE(camera.GetGoal().x, 0.0f);
  EXPECT_LE(camera.GetGoal().x, 100.0f);
  EXPECT_GE(camera.GetGoal().z, 0.0f);
  EXPECT_LE(camera.GetGoal().z, 100.0f);

  Clear(input);
  // With false the control camera jumps to the target in the call itself, with no Update needed.
  // With true, as below, it glides there over the following frames.
  camera.SetTarget(CMatVector3(50, 0, 50), false);
  EXPECT_EQ(camera.GetControlCamera().target, CMatVector3(50, 0, 50));
  camera.SetTarget(CMatVector3(90, 0, 50), true);
  camera.Update(&input, 0.016f, true, true, nullptr);
  // One frame of 16 ms covers 15 percent of the way that is left: from 50 towards 90 this is 0.15
  // * 40 = 6, so the camera stands at 56.
  EXPECT_NEAR(camera.GetControlCamera().target.x, 50.0f + 0.15f * 40.0f, 1e-3f);

  input.m_wheelSteps = 100;
  camera.Update(&input, 0.016f, true, true, nullptr);
  EXPECT_FLOAT_EQ(camera.GetDistance(), 130.0f);
  // -1 means that no soldier is in focus. Zooming with the wheel leaves it so.
  EXPECT_EQ(camera.GetFocusSoldier(), -1);
  // Focus does more than set the target: from the inner stop of 130 it moves the wanted distance
  // back to 220, and it remembers the soldier's id.
  camera.Focus(CMatVector3(10, 0, 10), 7);
  EXPECT_FLOAT_EQ(camera.GetDistance(), 220.0f);
  EXPECT_EQ(camera.GetFocusSoldier(), 7);
  Clear(input);
  input.m_keys[80] = 1;  // Left arrow: the player moved the view
  camera.Update(&input, 0.016f, true, true, nullptr);
  EXPECT_EQ(camera.GetFocusSoldier(), -1);
}

// GroundHeight must give 0 when there is no field or no samples, interpolate between samples, and
// hold the border's height outside the grid. The second half shows what raised ground does to the
// drawn camera.
TEST(TacticalSystemCamera, GroundHeightAndClearance) {
  // A stream without data gives a heightfield without samples; it also serves as the blank that
  // the filled fields below are copied from.
  CBaseMemoryStreamIn none(nullptr, 0u, false, false);
  Visual::CHeightfield empty(none);
  EXPECT_FLOAT_EQ(CCameraController::GroundHeight(CMatVector3(5, 0, 5), &empty), 0.0f);
  // The width by itself must not lead to a look into the empty list of heights.
  empty.columns = 4;  // a width without rows or samples
  EXPECT_FLOAT_EQ(CCameraController::GroundHeight(CMatVector3(5, 0, 5), &empty), 0.0f);
  EXPECT_FLOAT_EQ(CCameraController::GroundHeight(CMatVector3(5, 0, 5), nullptr), 0.0f);

  Visual::CHeightfield field = empty;
  field.columns = 2;
  field.rows = 2;
  // The samples lie row by row, x running fastest: 0 and 10 in the first row, 20 and 30 in the
  // second.
  field.heights = {0.0f, 10.0f, 20.0f, 30.0f};
  field.samplesPerUnit[0] = field.samplesPerUnit[1] = 0.01f;  // one cell of 100 units
  // The middle of the cell is the mean of its four corners, (0 + 10 + 20 + 30) / 4 = 15.
  EXPECT_FLOAT_EQ(CCameraController::GroundHeight(CMatVector3(50, 0, 50), &field), 15.0f);
  EXPECT_FLOAT_EQ(CCameraController::GroundHeight(CMatVector3(-50, 0, -50), &field), 0.0f);
  // Points outside take the nearest border sample: this one the far corner's 30, the one before it
  // the near corner's 0.
  EXPECT_FLOAT_EQ(CCameraController::GroundHeight(CMatVector3(500, 0, 500), &field), 30.0f);

  // Raised ground between eye and target lifts the drawn eye above where the control camera has it.
  CScriptedInput input;
  Clear(input);
  // Both controllers get the same input and the same number of frames, so any difference between
  // their eyes comes from the ground alone.
  CCameraController flat(nullptr), ridged(nullptr);
  Visual::CHeightfield ridge = empty;
  ridge.columns = 64;
  ridge.rows = 64;
  ridge.origin[0] = ridge.origin[1] = -800.0f;
  // 64 samples over 1600 units, starting at -800, put one every 25 units around the origin. All
  // are 200 high, so the result does not depend on where exactly the eye stands.
  ridge.samplesPerUnit[0] = ridge.samplesPerUnit[1] = 64.0f / 1600.0f;
  ridge.heights.assign(64 * 64, 0.0f);
  for (uint32_t z = 0; z < 64; ++z)
    for (uint32_t x = 0; x < 64; ++x) ridge.heights[x + 64 * z] = 200.0f;
  Settle(flat, input, 200);
  Settle(ridged, input, 200, &ridge);
  // The view camera, not the control camera, carries the lift. With a clearance term of 0.667 *
  // 100 + 40 = 106.7 the expected difference is 200 - 106.7 = 93.3.
  const CMatVector3 eyeFlat = flat.GetViewCamera().GetEyePosition();
  const CMatVector3 eyeRidge = ridged.GetViewCamera().GetEyePosition();
  // At the start distance (t = 2/3) the ground 200 high lifts the view by 200 - (t * 100 + 40).
  EXPECT_NEAR(eyeRidge.y - eyeFlat.y, 200.0f - (260.0f / 390.0f * 100.0f + 40.0f), 0.5f);
  // The lift changes the drawn camera's angle too, but its pitch must not fall below the lower
  // stop of 0.32.
  EXPECT_GE(ridged.GetViewCamera().pitch, 0.32f - 1e-5f);
}

// Gives each test an empty registry. The network object is built before SetUp runs, but the
// options are created in the test bodies, so they read the store after it has been cleared.
class TacticalSystemOptions : public ::testing::Test {
 protected:
  void SetUp() override {
    Win32::SetRegistryStore(nullptr);
    // Without this, choices written by one test would be the stored settings that the next one
    // starts with.
    Win32::GetMemoryRegistry().Clear();
  }
  Client::CNetwork network{"bin_win32\\", "", false};
};

// Writes choices through one options object and reads them through a second. The first goes out of
// scope before the second is built, so what the second knows can come from the registry alone.
TEST_F(TacticalSystemOptions, StoredChoicesRoundTrip) {
  {
    CTacticalOptions options(&network);
    for (int i = 0; i < CTacticalOptions::kPauseFlags; ++i) EXPECT_FALSE(options.IsAutoPauseOn(i)) << i;
    EXPECT_TRUE(options.IsKillCamOn());
    options.SetAutoPause(1, true);
    options.SetAutoPause(10, true);
    options.SetAutoPause(12, true);
    options.ToggleKillCam();
    // The default of 9 is neither of the values that a switch stores, so a missing entry cannot
    // pass for a stored 0 or 1.
    EXPECT_EQ(network.ReadRegistryDword("AutoPauses", "EnemySpotted", 9), 1u);
    EXPECT_EQ(network.ReadRegistryDword("AutoPauses", "KillCam", 9), 0u);
    // Neither index has a flag: -1 lies before the first one, and 22 is the kind given to events
    // without a pause of their own. Both calls have to be ignored.
    options.SetAutoPause(-1, true);
    options.SetAutoPause(22, true);
  }
  CTacticalOptions again(&network);
  EXPECT_TRUE(again.IsAutoPauseOn(1));
  EXPECT_TRUE(again.IsAutoPauseOn(10));
  EXPECT_FALSE(again.IsAutoPauseOn(12));  // kinds without a stored setting start off
  EXPECT_FALSE(again.IsKillCamOn());
}

// Keeps apart three results of CheckEvents: the kind it returns, the pauses it queues and the
// positions it collects. They follow different rules, so one batch of events is used to show them
// side by side.
TEST_F(TacticalSystemOptions, EventsMapToPausesAndQueueOnlyWhenOn) {
  // Each row holds an event type and the pause kind it leads to. Two types may share a kind, as 18
  // and 19 do with 3, and types 7 and 9 get 22, which cannot be switched on.
  const int32_t table[][2] = {{13, 0},  {8, 1},   {18, 3},  {19, 3},  {1, 6},   {4, 7},   {6, 8},  {23, 10},
                              {50, 12}, {49, 13}, {48, 14}, {51, 15}, {52, 16}, {53, 17}, {7, 22}, {9, 22}};
  for (const auto& row : table) EXPECT_EQ(CTacticalOptions::PauseOfEvent(row[0]), row[1]) << row[0];

  CTacticalOptions options(&network);
  // Kinds 3 and 12 are the ones switched on; kind 1, which event 8 leads to, keeps its default of
  // off.
  options.SetAutoPause(3, true);
  options.SetAutoPause(12, true);
  auto event = [](int32_t type, float x) {
    Logic::BK::CCharacterEvent e;
    e.type = type;
    e.position[0] = x;
    return e;
  };
  // The last configurable kind answers; 50 queues (12 is on) but never answers; 8 answers but is off.
  EXPECT_EQ(options.CheckEvents({event(18, 1), event(8, 2), event(50, 3), event(7, 4), event(9, 5)}), 1);
  // 18 gives kind 3 and 50 gives kind 12, both on, and they queue in the order of the events. Kind
  // 1 is off and the two of kind 22 have no switch, so those three events add nothing.
  ASSERT_EQ(options.GetQueue().size(), 2u);
  EXPECT_EQ(options.GetQueue()[0].index, 3);
  EXPECT_EQ(options.GetQueue()[1].index, 12);
  ASSERT_EQ(options.GetEventPositions().size(), 1u);
  // The one position kept is that of the type 9 event at x = 5, not that of the type 7 event at x
  // = 4.
  EXPECT_FLOAT_EQ(options.GetEventPositions()[0].x, 5.0f);
  EXPECT_EQ(options.CheckEvents({event(7, 0)}), CTacticalOptions::kNone);
}

// Update returns true in the frame in which queued pauses are released. The first release has to
// wait until the level is 12 seconds old, and later ones for a cooldown of 2 seconds after the
// last.
TEST_F(TacticalSystemOptions, PausesWaitForTheStartAndTheCooldownThenGoTogether) {
  CTacticalOptions options(&network);
  options.SetAutoPause(1, true);
  CCameraController camera(nullptr);
  Logic::BK::CCharacterEvent sighting;
  sighting.type = 8;
  sighting.position[0] = 40.0f;
  sighting.position[2] = 60.0f;
  options.CheckEvents({sighting});
  // The bound of 1000 frames, or 100 seconds, ends the loop if no release ever comes; the time
  // checks below then fail.
  int frames = 0;
  while (!options.Update(camera, 0.1f) && frames < 1000) ++frames;
  EXPECT_GT(options.GetTotalTime(), 12.0f);
  EXPECT_LT(options.GetTotalTime(), 12.2f);
  EXPECT_EQ(options.GetReleaseCount(), 1u);
  // The release sends the camera to the event's position, but as a gradual target: the goal is
  // there at once and the control camera follows.
  EXPECT_EQ(camera.GetGoal(), CMatVector3(40, 0, 60));
  EXPECT_NE(camera.GetControlCamera().target, CMatVector3(40, 0, 60));  // it glides there
  EXPECT_TRUE(options.GetEventPositions().empty());

  sighting.position[0] = 1.0f;
  options.CheckEvents({sighting});
  // The same sighting a second time is queued again and not merged. Both entries go out in one
  // release, which is why two current pauses and an empty queue are expected below.
  options.CheckEvents({sighting});
  float waited = 0.0f;
  while (!options.Update(camera, 0.1f) && waited < 10.0f) waited += 0.1f;
  // Time moves in steps of 0.1, so the release may come a frame off the 2 seconds; the tolerance
  // is that frame and a little rounding.
  EXPECT_NEAR(waited, 2.0f, 0.11f);
  EXPECT_EQ(options.GetCurrentPauses().size(), 2u);
  EXPECT_TRUE(options.GetQueue().empty());
}

// The options live as long as the game system; each level's start begins the twelve seconds anew, so the
// second level's first sighting waits for them too.
TEST_F(TacticalSystemOptions, TheStartsHoldCountsFromEachLevelsEntry) {
  CTacticalOptions options(&network);
  options.SetAutoPause(1, true);
  CCameraController camera(nullptr);
  // These 30 seconds are well past the first 12. Without the Reset that follows, the sighting
  // would be released in the next frame.
  for (int i = 0; i < 300; ++i) options.Update(camera, 0.1f);  // a first level of half a minute
  options.Reset();
  Logic::BK::CCharacterEvent sighting;
  sighting.type = 8;
  options.CheckEvents({sighting});
  float waited = 0.0f;
  while (!options.Update(camera, 0.1f) && waited < 30.0f) waited += 0.1f;
  EXPECT_NEAR(waited, 12.0f, 0.15f);
  EXPECT_EQ(options.GetReleaseCount(), 1u);
}

// First the pure curves of the kill camera, then a whole flight: where it starts and ends, the
// slowed time, and the cooldown that keeps a second flight away. The times passed to Update add
// up, so the order of the steps matters.
TEST_F(TacticalSystemOptions, KillCamFlightSlowMotionAndCooldown) {
  // The same 0.25 comes back below as the time scale half way through the flight.
  EXPECT_FLOAT_EQ(EvaluateEasing(CUIEasing{4, 4.0f}, 0.5f), 0.25f);
  EXPECT_FLOAT_EQ(CKillCam::BlendAt(0.05f), 0.0f);
  EXPECT_FLOAT_EQ(CKillCam::BlendAt(0.71f), 1.0f);
  // Between 0.05 and 0.7 the blend is a quarter sine; 1.5384616 is 1 / 0.65, the length of that
  // span. At 0.375 the inner part is 0.325 / 0.65 = 0.5, so the result is sin(pi / 4), about
  // 0.707.
  EXPECT_FLOAT_EQ(CKillCam::BlendAt(0.375f), std::sin(0.325f * 1.5384616f * kPi / 2));
  // The weight rises over the first tenth and falls over the last one. At 0.05, half way up, it is
  // 1 - 0.5^3 = 0.875, and 0.95 mirrors that on the way down.
  EXPECT_FLOAT_EQ(CKillCam::WeightAt(0.05f), 1.0f - std::pow(0.5f, 3.0f));
  EXPECT_FLOAT_EQ(CKillCam::WeightAt(0.5f), 1.0f);
  EXPECT_NEAR(CKillCam::WeightAt(0.95f), 1.0f - std::pow(0.5f, 3.0f), 1e-5f);

  CTacticalOptions options(&network);
  CCameraController camera(nullptr);
  const CMatVector3 shooter(100, 0, 100), victim(100, 0, 200);
  // The victim comes first and the shooter second. Both are points, so swapping them would compile
  // and turn the flight round.
  options.StartKillCam(victim, shooter);
  // A reference, so the checks further down see the flight as each Update leaves it.
  const CKillCam& cam = options.GetKillCam();
  ASSERT_TRUE(cam.IsActive());
  EXPECT_EQ(options.GetKillCamStarts(), 1u);
  const CMatVector3 startEye = cam.GetStart().orbit.GetEyePosition();
  EXPECT_NEAR(startEye.x, 100.0f, 1e-3f);
  EXPECT_NEAR(startEye.y, 50.0f, 1e-3f);
  // The line of fire runs along z from 100 to 200. The eye starts 40 behind the shooter, at 60,
  // and looks at a point 20 in front of him, at 120.
  EXPECT_NEAR(startEye.z, 60.0f, 1e-3f);
  EXPECT_NEAR(cam.GetStart().orbit.target.z, 120.0f, 1e-3f);
  EXPECT_NEAR(cam.GetStart().orbit.target.y, 26.5f, 1e-3f);
  EXPECT_NEAR(cam.GetStart().fov, 60.0f * kPi / 180.0f, 1e-5f);
  EXPECT_NEAR(cam.GetEnd().fov, 70.0f * kPi / 180.0f, 1e-5f);
  // The end is an orbit around the victim: 0.3 of a right angle is 27 degrees, seen from a
  // distance of 80 and with the wider field of view of 70 degrees.
  EXPECT_NEAR(cam.GetEnd().orbit.pitch, 0.3f * kPi / 2, 1e-5f);
  EXPECT_FLOAT_EQ(cam.GetEnd().orbit.distance, 80.0f);
  EXPECT_EQ(cam.GetEnd().orbit.target, victim);

  options.Update(camera, 2.0f);
  EXPECT_FLOAT_EQ(cam.GetTimeScale(), 0.25f);
  // The cooldown holds while the flight runs and a second kill shows nothing.
  EXPECT_FLOAT_EQ(options.GetKillCamCooldown(), 6.0f);
  options.StartKillCam(victim, shooter);
  EXPECT_EQ(options.GetKillCamStarts(), 1u);
  // With the 2 seconds from before this makes 4.1, past the end of the flight, so the time scale
  // has to be back at 1.
  options.Update(camera, 2.1f);
  EXPECT_FALSE(cam.IsActive());
  EXPECT_FLOAT_EQ(cam.GetTimeScale(), 1.0f);
  // 59 steps of 0.1 are 5.9 of the 6 seconds, so the next kill is still refused. The 0.2 after it
  // makes 6.1, and then a flight starts.
  for (int i = 0; i < 59; ++i) options.Update(camera, 0.1f);
  options.StartKillCam(victim, shooter);
  EXPECT_EQ(options.GetKillCamStarts(), 1u);
  options.Update(camera, 0.2f);
  options.StartKillCam(victim, shooter);
  EXPECT_EQ(options.GetKillCamStarts(), 2u);
}

// Two questions decide on the kill camera: whether the kill is worth it, asked with a table of
// cases, and whether the line from shooter to victim is open, asked with walls in a physics scene.
// OnKill needs both.
TEST_F(TacticalSystemOptions, KillRuleAndLineCheck) {
  LogicTest::CShootingScene scene;
  Logic::BK::CPlayer* shooter = scene.Spawn(1, 0, 50, 50);
  Logic::BK::CPlayer* victim = scene.Spawn(2, 2, 150, 50);
  Logic::BK::CPlayer* own = scene.Spawn(3, 0, 150, 80);
  struct Case {
    int32_t level;
    Logic::BK::CPlayer* victim;
    bool flagged, optionOn, starts;
  };
  // An enemy counts from level 6 on, even unflagged and with the option off; at level 5 neither
  // the flag nor the option helps. For one of the shooter's own side the level does not matter,
  // but flag and option must both be set.
  const Case cases[] = {{6, victim, false, false, true},
                        {5, victim, true, true, false},
                        {1, own, true, true, true},
                        {1, own, false, true, false},
                        {1, own, true, false, false}};
  for (const Case& c : cases) {
    c.victim->GetCharacter().experience.level = c.level;
    EXPECT_EQ(Game::BK::CCombat::IsKillCamKill(*c.victim, c.flagged, c.optionOn), c.starts)
        << c.level << " " << c.flagged << " " << c.optionOn;
  }
  // The table's last row for this victim left him at level 5, which would not start the camera.
  victim->GetCharacter().experience.level = 6;
  CTacticalOptions options(&network);
  options.ToggleKillCam();  // off: only the seasoned enemy starts it
  // OnKill gets by with the options here; the other parts of the combat are passed as null.
  Game::BK::CCombat combat(nullptr, nullptr, nullptr, &options, nullptr);
  // A wall up to height 17 across the line blocks the three lower rays only.
  scene.Wall(CMatVector3(100, 8.5f, 50), CMatVector3(1, 8.5f, 20), 0);
  // The check takes two points and no scene, so it finds the walls through shared state; the scene
  // has to be alive while it runs. The wall is centred at 8.5 with a half height of 8.5, which
  // puts its top at 17.
  EXPECT_TRUE(Game::BK::CCombat::KillIsInTheOpen(shooter->GetPosition(), victim->GetPosition()));
  combat.OnKill(shooter, victim, 0);
  EXPECT_EQ(options.GetKillCamStarts(), 1u);
  // Raised above the upper rays: all six blocked.
  scene.Wall(CMatVector3(110, 20, 50), CMatVector3(1, 20, 20), 0);
  EXPECT_FALSE(Game::BK::CCombat::KillIsInTheOpen(shooter->GetPosition(), victim->GetPosition()));
  // With shooter and victim at the same point there is no line to look along, and the answer is
  // no.
  EXPECT_FALSE(Game::BK::CCombat::KillIsInTheOpen(shooter->GetPosition(), shooter->GetPosition()));
  // A kill may come without a shooter. The call just has to return; nothing is checked after it.
  combat.OnKill(nullptr, victim, 0);
}

// Registry values are unsigned and may hold anything, so Sanitised brings each one into the range
// of its own setting before it is used.
TEST(TacticalSystemSettings, StoredValuesAreKeptInRange) {
  using Game::BK::CGameOptions;
  const Game::BK::CGameOptions defaults;
  // The order is that of the setting indices; a new or moved setting has to change this list as
  // well.
  const int32_t expected[CGameOptions::kCount] = {1, 1, 1, 2, 1, 95, 50, 100, 65};
  for (int i = 0; i < CGameOptions::kCount; ++i) EXPECT_EQ(defaults.values[i], expected[i]) << i;
  struct Case {
    int index;
    uint32_t stored;
    int32_t value;
  };
  // The view distance runs from 0 to 2 and the volumes from 0 to 100, so 7 becomes 2 for the one
  // and stays 7 for the other. 0xFFFFFFFF counts as -1 and becomes 0, not the upper limit.
  for (const Case& c :
       {Case{CGameOptions::kViewDistance, 7, 2}, Case{CGameOptions::kViewDistance, 0xFFFFFFFFu, 0},
        Case{CGameOptions::kViewDistance, 0, 0}, Case{CGameOptions::kSoundVolume, 7, 7},
        Case{CGameOptions::kMusicVolume, 0xFFFFFFFFu, 0}, Case{CGameOptions::kSpeechVolume, 250, 100},
        Case{CGameOptions::kShaderQuality, 3, 3}})
    EXPECT_EQ(CGameOptions::Sanitised(c.index, c.stored), c.value) << c.index << " " << c.stored;
}

// Checks the scale for the screen size and the choice of the cache. The choice tries a setting
// through a callback and goes down to the next smaller one as long as the callback says no.
TEST(TacticalSystemSettings, TerrainCacheScalesAndFallsBack) {
  using Game::BK::CSystem;
  EXPECT_FLOAT_EQ(CSystem::TerrainCacheScale(1920, 1080), 1.0653595f);
  EXPECT_FLOAT_EQ(CSystem::TerrainCacheScale(1680, 1050), 1.0f);
  // A screen smaller than 1680 by 1050 does not shrink the scale below 1.
  EXPECT_FLOAT_EQ(CSystem::TerrainCacheScale(1024, 768), 1.0f);
  std::vector<std::pair<int32_t, int32_t>> offered;
  // Makes a callback that notes what it was offered and gives a fixed answer. The answer is
  // captured by value, because the callback outlives the call that made it; the list is captured
  // by reference, so that the test sees the entries.
  auto accept = [&offered](bool ok) {
    return [&offered, ok](const PatchGround::CBakeSettings& s) {
      offered.emplace_back(s.pageCount, s.texelsPerCell);
      return ok;
    };
  };
  // The first offer is taken, so the wanted level 1 comes back and nothing smaller is tried.
  EXPECT_EQ(CSystem::ChooseTerrainCache(1, 1920, 1080, accept(true)), 1);
  ASSERT_EQ(offered.size(), 1u);
  EXPECT_EQ(offered[0], std::make_pair(41, 50));
  offered.clear();
  // 7 is beyond the levels there are, so the search begins at the largest setting. All four are
  // refused in falling order, and the result is 0.
  EXPECT_EQ(CSystem::ChooseTerrainCache(7, 1920, 1080, accept(false)), 0);
  const std::vector<std::pair<int32_t, int32_t>> all = {{62, 64}, {41, 50}, {21, 25}, {11, 12}};
  EXPECT_EQ(offered, all);
}

// Brings up the whole game system on the sample archives. SetUp goes as far as a new game without
// a level; a test calls Enter when it wants one, which lets some of them look at the system before
// that.
class TacticalSystemLevel : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(world.Ready()) << "the sample archives are built with the tests";
    ASSERT_TRUE(game.Init(0));
    ASSERT_TRUE(game.LoadConfig("main", &progress, 1));
    game.GetRules()->SelectContent(nullptr, true, false);
    game.GetRules()->NewGame();
  }
  // LoadLevel has to come before InitLogicLevel. A failed ASSERT here leaves Enter but not the
  // test that called it.
  void Enter() {
    ASSERT_TRUE(game.LoadLevel("tutorial.lvl", CMatVector3(0, 0, 0), 100000.0f, false, &progress));
    game.InitLogicLevel(&progress);
  }
  // The order of the members matters: they are destroyed from the last to the first, so the game
  // system goes while the network it points to and the sample world still exist.
  HarbourSampleWorld world;
  Client::CNetwork network{"bin_win32\\", "", false};
  Game::BK::CSystem game{"bin_win32\\", "", nullptr, &network};
  HarbourSteps progress;
};

// Follows one level from loading to unloading: the order of the set-up steps, one visual for each
// soldier of the rules, the removal of a soldier, and the combat's end with the level.
TEST_F(TacticalSystemLevel, EverySoldierHearsOnePresentationAndRemovalFreesIt) {
  Enter();
  // The set-up's steps in order, then the rules' start and the presentation's finish.
  std::vector<std::string> steps;
  // Keeps the first appearance of each of the seven labels and drops the rest, so other progress
  // messages and repeated ones do not disturb the comparison of the order.
  for (const std::string& label : progress.labels)
    for (const char* wanted : {"Load dynamics", "Load combat resources", "Load weapon resources",
                               "Creating combat", "Init logic level", "Finish game system", "Update assets"})
      if (label == wanted && std::find(steps.begin(), steps.end(), label) == steps.end())
        steps.push_back(label);
  EXPECT_EQ(steps, (std::vector<std::string>{"Load dynamics", "Load combat resources",
                                             "Load weapon resources", "Creating combat", "Init logic level",
                                             "Finish game system", "Update assets"}));
  Logic::BK::CSystemLevelInstance* level = game.GetRules()->GetLevelInstance();
  ASSERT_NE(level, nullptr);
  Game::BK::CCombat* combat = game.GetCombat();
  ASSERT_NE(combat, nullptr);
  const auto& soldiers = level->GetCombat().GetPlayers();
  ASSERT_FALSE(soldiers.empty());
  EXPECT_EQ(combat->GetPlayers().size(), soldiers.size());
  for (const auto& [id, soldier] : soldiers) {
    // A soldier can have listeners of several kinds; the cast picks out the visuals. With two of
    // them his events would be shown twice.
    int visuals = 0;
    for (Logic::BK::CPlayerListener* l : soldier->GetListeners())
      if (dynamic_cast<Game::BK::CPlayer*>(l) != nullptr) ++visuals;
    EXPECT_EQ(visuals, 1) << id;
    ASSERT_NE(combat->FindPlayer(id), nullptr);
    EXPECT_EQ(combat->FindPlayer(id)->GetLogicPlayer(), soldier);
  }
  // The terrain's patches carry the rules' tag.
  const PatchGround::CWorld* terrain = game.GetVisual()->GetTerrain().GetWorld();
  ASSERT_NE(terrain, nullptr);
  for (const PatchGround::CPatch* patch : terrain->GetPatches())
    if (patch->GetActor()) EXPECT_EQ(patch->GetActor()->m_tag, 1);
  game.Update(0.016f, 100000.0f, 5, 0);
  // A soldier the rules remove takes its visual along (the sanitizer sees a double free or a leak); as the
  // army removes one that has left, its control goes first.
  const int32_t removed = soldiers.begin()->first;
  game.GetRules()->GetArmy().RemoveControl(removed);
  level->GetCombat().RemovePlayer(removed);
  EXPECT_EQ(combat->FindPlayer(removed), nullptr);
  // The combat events reach the presentation once.
  level->GetCombat().AddListener(combat);
  combat->OnCombatStarted();
  EXPECT_EQ(combat->GetCombatEvents(), std::vector<int32_t>{18});
  // The combat goes with the level, so the pointers taken from it above must not be used after
  // this call.
  game.UnloadLevel();
  EXPECT_EQ(game.GetCombat(), nullptr);
}

// The system and the mouse control both know of the pause, and they have to agree after a toggle,
// after a direct set and after a level's start.
TEST_F(TacticalSystemLevel, TheMousePlansExactlyWhileThePlayerPauses) {
  const Game::BK::CPlayerControlMouse& mouse = *game.GetMouseControl();
  // A pause toggled before any level is there.
  game.TogglePause();
  EXPECT_TRUE(game.IsPlayerPaused());
  EXPECT_TRUE(mouse.IsPlanning());
  // The level's start ends the pause, for the mouse too.
  Enter();
  EXPECT_FALSE(game.IsPlayerPaused());
  EXPECT_FALSE(mouse.IsPlanning());
  game.SetPlayerPaused(true);
  EXPECT_TRUE(mouse.IsPlanning());
  // The level is still loaded here and is just started again. That alone ends the pause, so it is
  // the start and not the loading that does it.
  game.InitLogicLevel(&progress);
  EXPECT_FALSE(mouse.IsPlanning());
}

// What the presentation shows of a soldier, the pause and the camera comes from one owner: each row changes
// the owner's value and the presentation has it in the next frame.
TEST_F(TacticalSystemLevel, ThePresentationFollowsTheOwnersOfWhatItShows) {
  Enter();
  ASSERT_NE(game.GetTutorial(), nullptr);
  Game::BK::CPlayerControlMouse& mouse = *game.GetMouseControl();
  Logic::BK::CCombat& rules = game.GetRules()->GetLevelInstance()->GetCombat();
  Logic::BK::CPlayer* soldier = nullptr;
  // Takes a soldier of side 0 who has a visual as well; if there are several, the last one in the
  // map stays.
  for (const auto& [id, p] : rules.GetPlayers())
    if (p->GetSide() == 0 && game.GetCombat()->GetPlayers().count(id)) soldier = p;
  ASSERT_NE(soldier, nullptr);
  Game::BK::CPlayer& shown = *game.GetCombat()->GetPlayers().at(soldier->GetId());
  // The head height depends on the body as well as on the stance, so the expected value is worked
  // out for this soldier's own body.
  const int32_t body = shown.GetBodyType();
  using Logic::BK::CPlayer;
  // One row is a change made at the owner and a question to the presentation. The functions
  // capture by reference and run later, in the loop below.
  struct Row {
    const char* what;
    std::function<void()> change;
    std::function<bool()> follows;
  } const rows[] = {
      {"crouching", [&] { soldier->SetStance(Logic::BK::STANCE_CROUCHING); },
       [&] {
         return shown.GetStance() == Logic::BK::STANCE_CROUCHING &&
                shown.GetFeedback().GetHeadHeight() ==
                    Game::BK::CPlayer::HeadHeight(Logic::BK::STANCE_CROUCHING, body);
       }},
      {"lying", [&] { soldier->SetStance(Logic::BK::STANCE_LYING); },
       [&] {
         return shown.GetStance() == Logic::BK::STANCE_LYING &&
                shown.GetFeedback().GetHeadHeight() ==
                    Game::BK::CPlayer::HeadHeight(Logic::BK::STANCE_LYING, body);
       }},
      {"empty hands", [&] { soldier->SetArmamentValue(CPlayer::kArmamentNone); },
       [&] { return shown.GetArmament() == CPlayer::kArmamentNone; }},
      {"rifle in hand", [&] { soldier->SetArmamentValue(1); }, [&] { return shown.GetArmament() == 1; }},
      {"player pause", [&] { game.SetPlayerPaused(true); },
       [&] { return mouse.IsPlanning() && game.GetTutorialGame().IsPlayerPaused(); }},
      {"pause over", [&] { game.SetPlayerPaused(false); },
       [&] { return !mouse.IsPlanning() && !game.GetTutorialGame().IsPlayerPaused(); }},
      {"camera on the soldier",
       [&] { game.GetCameraController().Focus(soldier->GetPosition(), soldier->GetId()); },
       [&] { return game.GetTutorialGame().camera.centred == soldier->GetId(); }},
  };
  uint32_t n = 1;
  for (const Row& row : rows) {
    // A row proves nothing if its answer was yes beforehand, so the order of the rows counts: the
    // rifle comes after the empty hands, and the end of the pause after the pause.
    EXPECT_FALSE(row.follows()) << row.what << ": already so before the change";
    row.change();
    // No logic step runs in between, so the presentation step has to fetch the new value by
    // itself.
    game.StepPresentation(0.016f, 0.016f, n++);
    EXPECT_TRUE(row.follows()) << row.what;
  }
}

// Walks through what the logic step and its neighbours do for one level: the time scale, the two
// kinds of pause, the events, the items to draw, the colours and the light. Later parts rely on
// the pause being off again.
TEST_F(TacticalSystemLevel, PauseToggleAndTheLogicStep) {
  // Without a rules level only the time and the time scale move.
  game.StepLogic(0.5f, 1);
  EXPECT_FLOAT_EQ(game.GetTotalTime(), 0.5f);
  EXPECT_FLOAT_EQ(game.GetTimeScale(), 1.0f);
  Enter();
  game.GetTacticalOptions().StartKillCam(CMatVector3(0, 0, 100), CMatVector3(0, 0, 0));
  game.StepLogic(2.0f, 2);
  // A step of 0 seconds moves the flight no further, so the scale read here belongs to exactly 2
  // seconds.
  game.StepLogic(0.0f, 3);  // the scale of the flight at its half
  EXPECT_FLOAT_EQ(game.GetTimeScale(), 0.25f);
  ASSERT_FALSE(game.IsPlayerPaused());
  game.TogglePause();
  EXPECT_TRUE(game.IsPlayerPaused());
  EXPECT_TRUE(game.IsPaused());
  EXPECT_TRUE(game.GetWorldView()->GetGlow());
  // The player's pause also breaks off a running kill camera.
  EXPECT_FALSE(game.GetTacticalOptions().GetKillCam().IsActive());
  // The overlay's pause and the player's are kept apart, and the game stands still while either
  // holds. The glow belongs to the player's pause, so it goes out below although the game is still
  // paused.
  game.SetOverlayPause(true);
  game.TogglePause();
  EXPECT_FALSE(game.GetWorldView()->GetGlow());
  EXPECT_TRUE(game.IsPaused());  // the overlay still holds it
  game.SetOverlayPause(false);
  EXPECT_FALSE(game.IsPaused());

  // Events and sounds of every soldier are read once, then emptied; the fog limit follows the camera.
  Game::BK::CCombat* combat = game.GetCombat();
  ASSERT_NE(combat, nullptr);
  ASSERT_FALSE(combat->GetPlayers().empty());
  Game::BK::CPlayer* visual = combat->GetPlayers().begin()->second.get();
  Logic::BK::CCharacterEvent event;
  event.type = 8;
  visual->GetCharacterEvents().push_back(event);
  visual->GetSoundEvents().push_back(3);
  // Events left in the lists would be handled again by the next step, so a single step has to
  // empty both.
  game.StepLogic(0.016f, 4);
  EXPECT_TRUE(visual->GetCharacterEvents().empty());
  EXPECT_TRUE(visual->GetSoundEvents().empty());
  EXPECT_FLOAT_EQ(game.GetWorldView()->GetFogLimit(), game.GetCameraController().GetViewLimit());
  EXPECT_FLOAT_EQ(game.GetWorldView()->GetFogOffset(), 160.0f);
  // The addresses are compared: the system hands out the controller's own camera, not a copy.
  EXPECT_EQ(&game.GetCamera(), &game.GetCameraController().GetCamera());

  // Items handed in for a frame are drawn in that frame only.
  Game::BK::CWorldMarker* marker = game.GetMarker();
  ASSERT_NE(marker, nullptr);
  // The null entry is there on purpose; the list may contain one, and collecting has to cope with
  // it.
  game.AddWorldViewItems({marker, nullptr});
  std::vector<Game::CWorldViewItem*> items;
  game.CollectWorldViewItems(items);
  EXPECT_EQ(std::count(items.begin(), items.end(), marker), 1);
  // The vector is emptied by the caller before each collection, so the count below tells what that
  // one call added.
  items.clear();
  game.CollectWorldViewItems(items);
  EXPECT_EQ(std::count(items.begin(), items.end(), marker), 0);
  // A visible preview of the mouse is drawn while the player pause is off, not while it is on.
  Game::BK::CPlayerArrowPreview* arrow = game.GetMouseControl()->GetArrowPreview();
  arrow->SetVisible(true);
  ASSERT_FALSE(game.IsPlayerPaused());
  items.clear();
  game.CollectWorldViewItems(items);
  EXPECT_EQ(std::count(items.begin(), items.end(), arrow), 1);
  game.TogglePause();
  items.clear();
  game.CollectWorldViewItems(items);
  EXPECT_EQ(std::count(items.begin(), items.end(), arrow), 0);
  game.TogglePause();
  arrow->SetVisible(false);
  // The colours: stored as given; the previews take the second one's red, green and blue.
  game.SetColors({0x11223344u, 0x80FF8000u, 0, 0});
  EXPECT_EQ(game.GetColors()[0], 0x11223344u);
  // The word reads alpha, red, green, blue: FF, 80 and 00 become 1, 128 / 255 and 0, and the alpha
  // of 80 is dropped.
  EXPECT_EQ(game.GetMouseControl()->GetPreviewColor(), CMatVector3(1.0f, 128.0f / 255.0f, 0.0f));
  // The sight cones get the same words with each channel doubled, at most full: the sample's own blue
  // 4080FF and hostile yellow E0C040 tint as (0.5, 1, 1) and (1, 1, 0.5).
  game.SetColors({0xFF4080FFu, 0xFF40C040u, 0xFFE0C040u, 0xFFE04040u});
  ASSERT_NE(game.GetSightCones(), nullptr);
  // 0x40 is 64 and doubles to 128, or 128 / 255; 0x80 doubles to 256 and is held at 255, which
  // gives 1. The expected values are therefore written as 128 / 255 and not as 0.5.
  for (const auto& [index, tint] : {std::pair{0, CMatVector3(128.0f / 255.0f, 1.0f, 1.0f)},
                                    std::pair{2, CMatVector3(1.0f, 1.0f, 128.0f / 255.0f)}}) {
    const CMatVector3 got = game.GetSightCones()->GetColor(index);
    EXPECT_NEAR(got.x, tint.x, 1e-6f) << index;
    EXPECT_NEAR(got.y, tint.y, 1e-6f) << index;
    EXPECT_NEAR(got.z, tint.z, 1e-6f) << index;
  }

  // The presentation step gives the rules the light settings' sun and ambient, and the quests see each
  // dead name in one update only.
  Logic::BK::CCombat& rules = game.GetRules()->GetLevelInstance()->GetCombat();
  rules.GetDeadNames().push_back("npc_patient_01");
  game.StepPresentation(0.016f, 0.016f, 6);
  EXPECT_TRUE(rules.GetDeadNames().empty());
  const Visual::CLightScene* scene = game.GetVisual()->GetLevel()->GetLightScene();
  ASSERT_NE(scene, nullptr);
  ASSERT_TRUE(rules.HasLightSampler());
  {
    // The settings are those of the variant that the scene shows now; another variant may have
    // other colours.
    const Visual::CLightSettings& entry = scene->GetSettings(scene->GetVariant());
    const Logic::BK::CLevelLights& lights = rules.GetLightSampler();
    // The rules need one brightness and not a colour, so each is the mean of red, green and blue:
    // colour 2 for the sun, colour 0 for the ambient light.
    EXPECT_FLOAT_EQ(lights.m_sunIntensity,
                    (entry.colors[2].r + entry.colors[2].g + entry.colors[2].b) / 3.0f);
    EXPECT_FLOAT_EQ(lights.m_ambient, (entry.colors[0].r + entry.colors[0].g + entry.colors[0].b) / 3.0f);
    // The rules get as many lights as the scene has lamps.
    EXPECT_EQ(lights.GetLights().size(), scene->GetLamps().size());
  }
}

// Both frame steps run their stages in their fixed order; those that wait for a level, the pause or the
// fog switch drop out of the sequence, the others keep their places.
TEST_F(TacticalSystemLevel, BothStepsRunTheirStagesInOrder) {
  using Trace = Game::BK::CSystem::CStepTrace;
  using Stages = std::vector<int>;
  Trace trace;
  game.SetStepTrace(&trace);
  // The trace is emptied by assignment, which keeps the address that the system was given. The two
  // steps then add their stages to the same object.
  const auto frame = [&](uint32_t n) {
    trace = Trace();
    game.StepLogic(0.016f, n);
    game.StepPresentation(0.016f, 0.016f, n);
  };
  frame(1);
  // Before a level is there, two stages of the logic step and one of the presentation step run.
  EXPECT_EQ(trace.logic, (Stages{1, 2}));
  EXPECT_EQ(trace.presentation, (Stages{1}));
  Enter();
  ASSERT_NE(game.GetTutorial(), nullptr);
  // The rows differ from the first by what drops out: the pause takes stage 5 from the logic and 8
  // from the presentation, and the fog of war takes 2 from the presentation.
  struct Case {
    const char* what;
    bool paused, fog;
    Stages logic, presentation;
  } const cases[] = {
      {"running", false, false, {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
      {"paused", true, false, {1, 2, 3, 4}, {1, 2, 3, 4, 5, 6, 7, 9, 10, 11}},
      {"fog of war", false, true, {1, 2, 3, 4, 5}, {1, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
  };
  uint32_t n = 2;
  for (const Case& c : cases) {
    // Both switches are set for each row, so none depends on what the row before it left behind.
    game.SetPlayerPaused(c.paused);
    game.SetFogOfWar(c.fog);
    frame(n++);
    EXPECT_EQ(trace.logic, c.logic) << c.what;
    EXPECT_EQ(trace.presentation, c.presentation) << c.what;
  }
  // Unset, nothing more is kept.
  game.SetStepTrace(nullptr);
  // Emptied after the trace has been unset, so any entry found below could have come just from the
  // two steps that follow.
  trace = Trace();
  game.StepLogic(0.016f, n);
  game.StepPresentation(0.016f, 0.016f, n);
  EXPECT_TRUE(trace.logic.empty());
  EXPECT_TRUE(trace.presentation.empty());
}

// Static rules of the system that need neither a level nor archives: letting ragdolls come to
// rest, the shouts for events, the creation mode of a side and the pulsing band colour.
TEST(TacticalSystemRules, SettlingShoutsCreationAndColours) {
  using Game::BK::CSystem;
  int steps = 0;
  // The bodies here never come to rest, so the limit has to end the loop: 200 steps of 0.1
  // seconds, which is 20 seconds. The result is the number of steps made.
  EXPECT_EQ(CSystem::SettleRagdolls([] { return true; },
                                    [&steps](float s) {
                                      EXPECT_FLOAT_EQ(s, 0.1f);
                                      ++steps;
                                    }),
            200);
  EXPECT_EQ(steps, 200);
  int falling = 3;
  // Here each step settles one of three bodies, so the loop ends by itself after 3 steps.
  EXPECT_EQ(CSystem::SettleRagdolls([&falling] { return falling > 0; }, [&falling](float) { --falling; }), 3);

  // Each row holds an event type and its shout; -1 means that the event has none.
  const int32_t shouts[][2] = {{76, 0}, {19, 1}, {1, 2},  {9, 3},  {0, 4}, {3, 5},
                               {75, 6}, {8, 7},  {77, 8}, {53, 9}, {2, -1}};
  for (const auto& row : shouts) EXPECT_EQ(CSystem::ShoutOfEvent(row[0]), row[1]) << row[0];
  // Sides 0 and 1 share mode 0, sides 2 and 3 share mode 2, and side 5 has mode 1 to itself.
  for (const auto& [side, mode] : {std::pair{0, 0}, {1, 0}, {5, 1}, {2, 2}, {3, 2}})
    EXPECT_EQ(CSystem::CreationMode(side), mode);

  // Band: at sin(3T) = 0 red and blue 180, green 255, alpha 220.
  EXPECT_EQ(CSystem::BandColor(0.0f), 0xDCB4FFB4u);
  // The sine runs on three times the time, so pi / 6 gives sin(pi / 2) = 1, the peak of the pulse.
  const uint32_t top = CSystem::BandColor(kPi / 6.0f);  // sin = 1: v = 120
  EXPECT_EQ(top & 0xFFu, 240u);
  // 120 / 3 - 56 is -16; cut to one byte this is 240. The alpha thus rises from 220 to 240 by
  // wrapping, and the mask is part of the formula.
  EXPECT_EQ(top >> 24, uint32_t((120 / 3 - 56) & 0xFF));
}

}  // namespace

/*
 * Turns keys, mouse and screen-edge requests into a smoothly following orbit camera. Update moves
 * a goal point and a wanted distance, lets the control camera close part of the gap to both, and
 * derives the pitch from the distance. The view camera is then copied from the control camera and
 * lifted over the terrain. The lift stays out of the control camera, so it does not build up from
 * frame to frame.
 */
#include "game/game/tactical/CCameraController.h"

#include <algorithm>
#include <cmath>

#include "engine/input/CCntrlMain.h"
#include "game/game/CCursor.h"
#include "game/visual/CHeightfield.h"

namespace Game::BK {

// ResetDistance replaces the distance and the yaw that the eye position gave. The generator is
// copied after that first draw, so RestartYaws repeats the yaws from the second draw on.
CCameraController::CCameraController(CCursor* cursor) : m_cursor(cursor) {
  m_control.SetEyeTarget(CMatVector3(0.0f, 520.0f, -520.0f), m_goal);
  m_view.fov = kFieldOfView;
  ResetDistance();
  m_view.orbit = m_control;
  m_madeRandom = m_random;
}

// Sets the wanted and the current distance together, so the camera jumps there instead of easing.
void CCameraController::ResetDistance() {
  m_distance = kStartDistance;
  m_control.SetDistance(kStartDistance);
  std::uniform_real_distribution<float> yaw(0.05f, 6.2831855f);
  m_control.yaw = yaw(m_random);
}

void CCameraController::SetTarget(const CMatVector3& point, bool keepCurrent) {
  m_goal = point;
  if (!keepCurrent) m_control.target = point;
  // Pulls a close camera back but never brings a far one nearer: 130 becomes 220, 390 stays.
  m_distance = std::max(m_distance, kFocusDistance);
  m_focusSoldier = -1;
}

void CCameraController::Focus(const CMatVector3& point, int32_t soldierId) {
  SetTarget(point, true);
  m_distance = std::max(m_distance, kFocusDistance);
  // Must follow SetTarget, which clears the soldier.
  m_focusSoldier = soldierId;
}

void CCameraController::SetBounds(float minX, float minZ, float maxX, float maxZ) {
  m_boundsMin = CMatVector2(minX, minZ);
  m_boundsMax = CMatVector2(maxX, maxZ);
  ResetDistance();
}

namespace {

// Counter indices of the keys and buttons the camera reads.
enum : int {
  kKeyA = 10,
  kKeyD = 13,
  kKeyS = 28,
  kKeyW = 32,
  kKeyX = 33,
  kKeyRightCtrl = 72,
  kKeyLeftCtrl = 73,
  kKeyRightAlt = 74,
  kKeyLeftAlt = 75,
  kKeyUp = 78,
  kKeyDown = 79,
  kKeyLeft = 80,
  kKeyRight = 81,
  kButtonMiddle = 104,
};

// The counter is positive while the key is down; Update takes -1 as the frame of its release.
bool Held(const CCntrlMain& input, int code) { return input.GetCounter(code) > 0; }

float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

void CCameraController::Update(const CCntrlMain* input, float seconds, bool mouseEnabled, bool keysEnabled,
                               const Visual::CHeightfield* ground) {
  constexpr float kTwoPi = 6.2831855f;
  const bool mouse = mouseEnabled && input != nullptr;
  const bool keys = keysEnabled && input != nullptr;
  const bool xReleased = input != nullptr && input->GetCounter(kKeyX) == -1;
  if (keys && xReleased) {
    m_usage.resetCount += 1.0f;
    ResetDistance();
  }

  // Panning is slower close up: 105 units a second at distance 130, 350 at distance 520.
  const float speed =
      ((m_control.distance - kMinDistance) / (kMaxDistance - kMinDistance) * 0.7f + 0.3f) * seconds * 350.0f;
  CMatMatrix43 orientation;
  m_control.GetCameraTransform(orientation);
  // Vertical panning runs along the camera's up axis, of which only the ground part counts.
  // Dividing by that part's length keeps the ground speed the same at every pitch.
  const CMatVector3 up = orientation.rotation.Transform(CMatVector3(0.0f, 1.0f, 0.0f));
  const float groundLength = std::sqrt(up.x * up.x + up.z * up.z);
  // Looking straight down or up the up axis has no ground direction: forward then moves nothing.
  const float l = groundLength > 1.1920929e-7f ? 1.0f / groundLength : 0.0f;

  CMatVector3 pan(0.0f, 0.0f, 0.0f);
  bool moved = false;
  bool turned = false;
  // A movement under way goes on after the keys are disabled, until a frame passes without any.
  if (input != nullptr && (keys || m_moved)) {
    if (Held(*input, kKeyUp) || Held(*input, kKeyW)) pan.y += l * speed, moved = true;
    if (Held(*input, kKeyDown) || Held(*input, kKeyS)) pan.y -= l * speed, moved = true;
    if (Held(*input, kKeyRight) || Held(*input, kKeyD)) pan.x += speed, moved = true;
    if (Held(*input, kKeyLeft) || Held(*input, kKeyA)) pan.x -= speed, moved = true;
    if (xReleased) m_usage.resetCount += 1.0f;
  }
  // Replaces the pan from the keys and is used up at once, so it has to be set again for each
  // frame of scrolling.
  if (m_panRequest.x * m_panRequest.x + m_panRequest.y * m_panRequest.y > 0.0f) {
    pan = CMatVector3(m_panRequest.x * speed, m_panRequest.y * speed * l, 0.0f);
    m_panRequest = CMatVector2();
    moved = true;
  }
  if (input != nullptr && (mouse || m_moved)) {
    const float dx = float(input->m_dx), dy = float(input->m_dy);
    if (Held(*input, kButtonMiddle)) {
      pan += CMatVector3(dx * 0.75f, dy * -0.75f * l, 0.0f);
      SetCursorShape(kCursorPan);
      moved = true;
      m_mouseCamera = true;
    } else if (Held(*input, kKeyLeftAlt) || Held(*input, kKeyRightAlt)) {
      m_usage.rotateTime += seconds;
      // fmod keeps the sign, so a negative yaw gets a full turn added: -0.1 becomes about 6.18.
      m_control.yaw = std::fmod(m_control.yaw + dx * 0.002f, kTwoPi);
      if (m_control.yaw < 0.0f) m_control.yaw += kTwoPi;
      SetCursorShape(kCursorRotate);
      m_mouseCamera = true;
      turned = true;
    } else if (Held(*input, kKeyLeftCtrl) || Held(*input, kKeyRightCtrl)) {
      m_usage.zoomTime += seconds;
      m_distance += dy * 2.0f;
      SetCursorShape(kCursorZoom);
      m_mouseCamera = true;
      turned = true;
    }
  }
  if (moved) {
    m_usage.panTime += seconds;
    // Panning forgets the soldier; turning and zooming keep him.
    m_focusSoldier = -1;
  }

  const CMatVector3 worldPan = orientation.rotation.Transform(pan);
  // The y of the bounds vectors holds the z limit. Only the goal is clamped; the target reaches it
  // by 15 percent of the remaining gap per call.
  m_goal.x = Clamp(m_goal.x + worldPan.x, m_boundsMin.x, m_boundsMax.x);
  m_goal.z = Clamp(m_goal.z + worldPan.z, m_boundsMin.y, m_boundsMax.y);
  m_control.target = m_control.target + (m_goal - m_control.target) * kFollow;

  if (mouse && input->m_wheelSteps != 0) {
    m_usage.zoomTime += seconds * 10.0f;
    m_distance -= float(input->m_wheelSteps) * 50.0f;
    turned = true;
  }
  // NaN would pass through Clamp, since its comparisons are all false.
  if (!std::isfinite(m_distance)) m_distance = kStartDistance;
  m_distance = Clamp(m_distance, kMinDistance, kMaxDistance);
  m_control.distance += (m_distance - m_control.distance) * kFollow;
  // Near views are flat and far ones steep: t 0 gives pitch 0.32, t 0.5 about 0.95, t 1 gives
  // 1.15.
  const float t = Clamp((m_control.distance - kMinDistance) / (kMaxDistance - kMinDistance), 0.0f, 1.0f);
  m_control.pitch = kMaxPitch - (1.0f - std::pow(t, 0.4f)) * kPitchRange;

  m_view.orbit = m_control;
  m_view.fov = kFieldOfView;
  KeepAboveGround(t, ground);

  // Rises from 0 at pitch 0.42 to 1 at 1.15. With the base limit of 600 the view then reaches from
  // 600 to 2900, and the fourth power leaves most of the gain to steep views.
  const float p =
      Clamp((m_view.orbit.pitch - (kMaxPitch - kPitchRange + 0.1f)) / (kPitchRange - 0.1f), 0.0f, 1.0f);
  m_viewLimit = p * p * p * p * kViewLimitRange + m_baseViewLimit;
  m_moved = moved || turned;

  if (mouse && m_cursor != nullptr && m_mouseCamera != m_cursorLocked) {
    m_cursorLocked = m_mouseCamera;
    m_cursor->SetLocked(m_mouseCamera);
  }
  // The flag describes this frame's mouse use only.
  m_mouseCamera = false;
}

// Changes only the view camera, which Update overwrites, so a blend has to be applied again after
// each Update.
void CCameraController::BlendView(const CCamTarget& view, float fov, float weight) {
  Lerp(m_view.orbit, view, weight);
  m_view.fov += (fov - m_view.fov) * weight;
}

void CCameraController::SetCursorShape(int kind) {
  // The cursor keeps its shape itself: choosing the same one again changes nothing.
  if (m_cursor != nullptr) m_cursor->SetShape(kind);
}

void CCameraController::KeepAboveGround(float t, const Visual::CHeightfield* ground) {
  const CMatVector3 target = m_view.orbit.target;
  const CMatVector3 eye = m_view.orbit.GetEyePosition();
  const float g = GroundHeight(eye, ground) + 10.0f;
  const CMatVector3 step = (target - eye) * (1.0f / 80.0f);
  // The whole line is sampled only when the target lies more than 0.8 below the eye; otherwise the
  // ground under the eye is enough.
  const int samples = step.y < -0.01f ? 80 : 1;
  float zMax = -100000.0f;
  float zSum = 0.0f;
  for (int i = 0; i < samples; ++i) {
    const float h = GroundHeight(eye + step * float(i), ground);
    zMax = std::max(zMax, h);
    zSum += h;
  }
  const float zAvg = zSum / float(samples);

  // Ground may rise 40 units near and 140 far before the camera lifts: a peak of 100 at t 0.5
  // gives 10. If the highest sample is below zero, o can turn negative and lower the camera
  // instead.
  float o = std::max(0.0f, zMax - (t * 100.0f + 40.0f));
  if (zMax < 0.0f) o = std::min(0.0f, zMax + t * 100.0f + 40.0f);
  // Beyond 120 the lift grows slowly: 220 becomes about 136.
  if (o > 120.0f) o = std::pow(o - 120.0f, 0.6f) + 120.0f;
  // Eases the eye to a height between g and g + 25 instead of stopping it hard. As g already
  // includes 10 units, it stays at least that far above its ground, before the extra 20 below.
  if (g + 25.0f > eye.y + o) {
    const float f = Clamp((eye.y + o - g) / 25.0f, 0.0f, 1.0f);
    o = g + 25.0f - (1.0f - std::pow(f, 1.2f)) * 25.0f - eye.y;
  }
  // Compares average and highest ground. On even ground the target rises as much as the eye; for a
  // lone peak, say average 15 and highest 60, it gets only 0.475 of o, so the view tilts down over
  // the peak.
  const float r = zMax > zAvg ? Clamp(zAvg / zMax, 0.0f, 1.0f) : 1.0f;
  const float a = std::pow(r, 1.5f);
  const float b = Clamp((zMax - zAvg) * 0.1f, 0.0f, 1.0f);
  const float lift = (((a - 1.0f) * b + 1.0f) * 0.6f + 0.4f) * o + 20.0f;
  m_view.orbit.SetEyeTarget(eye + CMatVector3(0.0f, o + 20.0f, 0.0f), target + CMatVector3(0.0f, lift, 0.0f));
  if (m_view.orbit.pitch < kMaxPitch - kPitchRange) m_view.orbit.pitch = kMaxPitch - kPitchRange;
}

float CCameraController::GroundHeight(const CMatVector3& point, const Visual::CHeightfield* ground) {
  // A field without columns or rows has nothing to read, whatever samples it carries.
  if (ground == nullptr || ground->columns == 0 || ground->rows == 0) return 0.0f;
  return ground->GetHeight(point.x, point.z);
}

}  // namespace Game::BK

/*
 * Turns soldiers' reports into automatic pauses and runs the slow-motion kill camera. CheckEvents
 * maps event types to pause kinds and queues those switched on; Update later releases the whole
 * queue at once and answers true so that the caller can pause. While a kill camera runs, Update
 * advances it instead and queued pauses wait. The delays only pass through the seconds given to
 * Update.
 */
#include "game/game/tactical/CTacticalOptions.h"

#include <cmath>

#include "game/game/CNetwork.h"
#include "game/game/tactical/CCameraController.h"

namespace Game::BK {

namespace {

constexpr float kDegrees = 0.017453292f;

struct SEventPause {
  int32_t type;
  int32_t pause;
};
// Searched in order.
constexpr SEventPause kEventPauses[] = {{13, 0},  {8, 1},   {18, 3},  {19, 3},  {1, 6},   {4, 7},   {6, 8},
                                        {23, 10}, {50, 12}, {49, 13}, {48, 14}, {51, 15}, {52, 16}, {53, 17}};
// A hostile soldier heard: where, for the rest of the step.
constexpr int32_t kEventEnemyHeard = 9;

}  // namespace

// Indexed by pause kind 0 to 10, so the order must match the kinds in kEventPauses; the strings
// are also the names the settings are stored under.
const char* const CTacticalOptions::kPauseNames[kStoredPauses] = {
    "SpottedByEnemy", "EnemySpotted", "EnemyGrenadeSpotted", "EnemyKilled",  "LostTarget", "LowOnHealth",
    "Wounded",        "Dead",         "OutOfAmmo",           "WeaponJammed", "OrderNeeded"};
const char* const CTacticalOptions::kSubKey = "AutoPauses";
const char* const CTacticalOptions::kKillCamName = "KillCam";

void CKillCam::Start(const CMatVector3& shooter, const CMatVector3& victim) {
  m_duration = 4.0f;
  m_elapsed = 0.0f;
  m_phase = 0.0f;
  m_timeScale = 1.0f;
  m_active = true;
  CMatVector3 h(victim.x - shooter.x, 0.0f, victim.z - shooter.z);
  const float length = h.Length();
  // A victim straight above or below the shooter leaves no horizontal direction; the test avoids a
  // division by zero.
  if (length > 1.1920929e-7f) h = h * (1.0f / length);
  h = h * 40.0f;
  m_start.orbit = CCamTarget(shooter + CMatVector3(-h.x, 50.0f, -h.z),
                             shooter + CMatVector3(h.x * 0.5f, 26.5f, h.z * 0.5f));
  m_start.fov = 60.0f * kDegrees;
  m_end.orbit = CCamTarget(shooter, victim);
  m_end.fov = 70.0f * kDegrees;
  const float pitch = 0.3f * CCamTarget::kBaseAngle;
  m_end.orbit.pitch = pitch > m_end.orbit.upperPitchLimit ? m_end.orbit.upperPitchLimit : pitch;
  m_end.orbit.SetDistance(80.0f);
  m_view = m_start;
}

float CKillCam::BlendAt(float t) {
  // Holds the start view up to 0.05, then maps 0.05 to 0.7 onto 0 to 1 (1.5384616 is 1 / 0.65): t
  // = 0.375 gives the easing 0.5.
  if (t <= 0.05f) return 0.0f;
  if (t > 0.7f) return 1.0f;
  return EvaluateEasing(CUIEasing{3, 1.0f}, (t - 0.05f) * 1.5384616f);
}

float CKillCam::WeightAt(float t) {
  const CUIEasing easing{2, 3.0f};
  if (t < 0.1f) return EvaluateEasing(easing, t * 10.0f);
  // Mirrors the fade-in so that the game camera returns without a jump: t = 0.95 gives the easing
  // 0.5.
  if (t > 0.9f) return EvaluateEasing(easing, (1.0f - t) * 10.0f);
  return 1.0f;
}

bool CKillCam::Update(CCameraController& controller, float seconds) {
  if (!m_active) return false;
  m_elapsed += seconds;
  if (!(m_elapsed <= m_duration)) {
    Stop();
    return false;
  }
  const float t = m_elapsed / m_duration;
  m_phase = t;
  m_timeScale = EvaluateEasing(m_easing, t);
  const float f = BlendAt(t);
  // Lerp changes its first argument, so each update begins from the start view again; otherwise
  // the blend would build on the previous frame's result.
  m_view = m_start;
  Lerp(m_view.orbit, m_end.orbit, f);
  m_view.fov = m_start.fov + (m_end.fov - m_start.fov) * f;
  controller.BlendView(m_view.orbit, m_view.fov, WeightAt(t));
  return true;
}

CTacticalOptions::CTacticalOptions(CNetwork* settings) : m_settings(settings) {
  for (int i = 0; i < kStoredPauses; ++i)
    m_pauses[i] = m_settings != nullptr && m_settings->ReadRegistryDword(kSubKey, kPauseNames[i], 0) != 0;
  const bool killCam = m_settings == nullptr || m_settings->ReadRegistryDword(kSubKey, kKillCamName, 1) != 0;
  if (killCam) m_flags |= 1u;
}

void CTacticalOptions::Reset() {
  // The start's hold counts from the level's entry: the options outlive the levels, and a second level would
  // otherwise pause in its first seconds.
  m_totalTime = 0.0f;
  m_killCam.Stop();
  m_queue.clear();
  m_current.clear();
  m_eventPositions.clear();
  // Below zero because the cooldown tests ask for less than zero; exactly 0 would still block.
  m_killCamCooldown = -1.0f;
  m_pauseCooldown = -1.0f;
}

void CTacticalOptions::ToggleKillCam() {
  m_flags ^= 1u;
  if (m_settings != nullptr) m_settings->WriteRegistryDword(kSubKey, kKillCamName, IsKillCamOn() ? 1u : 0u);
}

void CTacticalOptions::SetAutoPause(int32_t index, bool on) {
  if (index < 0 || index >= kPauseFlags) return;
  m_pauses[index] = on;
  // Kinds 11 to 21 have no stored name and change in memory only.
  if (index < kStoredPauses && m_settings != nullptr)
    m_settings->WriteRegistryDword(kSubKey, kPauseNames[index], on ? 1u : 0u);
}

int32_t CTacticalOptions::PauseOfEvent(int32_t type) {
  for (const SEventPause& row : kEventPauses)
    if (row.type == type) return row.pause;
  return kNone;
}

int32_t CTacticalOptions::CheckEvents(const std::vector<Logic::BK::CCharacterEvent>& events) {
  int32_t result = kNone;
  for (const Logic::BK::CCharacterEvent& event : events) {
    const CMatVector3 position(event.position[0], event.position[1], event.position[2]);
    if (event.type == kEventEnemyHeard) m_eventPositions.push_back(position);
    const int32_t pause = PauseOfEvent(event.type);
    if (pause == kNone) continue;
    // Set even when the pause is switched off, but not by kinds from 11 up: types 13 then 50
    // (kinds 0 and 12) answer 0.
    if (pause < kStoredPauses) result = pause;
    if (m_pauses[pause]) m_queue.push_back(CQueuedPause{pause, 0, position});
  }
  return result;
}

bool CTacticalOptions::Update(CCameraController& controller, float seconds) {
  m_totalTime += seconds;
  bool due = false;
  if (m_killCam.IsActive()) {
    m_killCam.Update(controller, seconds);
  } else {
    if (m_totalTime > kStartDelay && !m_queue.empty() && m_pauseCooldown < 0.0f) {
      m_current.assign(m_queue.begin(), m_queue.end());
      m_queue.clear();
      controller.SetTarget(m_current.front().position, true);
      m_pauseCooldown = kPauseCooldown;
      ++m_releases;
      due = true;
    }
    // Stands still during a flight, so after a full one of 4 seconds another 6 must pass before
    // the next start.
    m_killCamCooldown -= seconds;
  }
  m_pauseCooldown -= seconds;
  // Heard positions last only until here, so they must be read between CheckEvents and the end of
  // this call.
  m_eventPositions.clear();
  return due;
}

void CTacticalOptions::StartKillCam(const CMatVector3& victim, const CMatVector3& shooter) {
  if (!(m_killCamCooldown < 0.0f) || m_killCam.IsActive()) return;
  m_killCam.Start(shooter, victim);
  m_killCamCooldown = kKillCamCooldown;
  ++m_killCamStarts;
}

}  // namespace Game::BK

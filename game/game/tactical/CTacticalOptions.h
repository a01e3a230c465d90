// Two interruptions of the real-time flow a player can switch: automatic pauses when a soldier of the
// player reports certain situations, and the kill camera, a short slow-motion flight from the shooter
// to the victim.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "code_shared/base/CMatVector3.h"
#include "code_shared/base/EvaluateEasing.h"
#include "engine/display/CCamTarget.h"
#include "game/logic/strategic/CCharacterEventQueue.h"

namespace Game::BK {

class CCameraController;
class CNetwork;

// The cinematic camera of a kill: from behind the shooter to a view of the victim in four seconds while
// the game slows down and speeds up again.
class CKillCam {
 public:
  struct CView {
    CCamTarget orbit;
    float fov = 1.0f;  // radians
  };

  void Start(const CMatVector3& shooter, const CMatVector3& victim);
  // Answers whether it still runs; while it runs the controller's view is drawn towards the flight.
  bool Update(CCameraController& controller, float seconds);
  void Stop() {
    m_active = false;
    m_timeScale = 1.0f;
  }

  bool IsActive() const { return m_active; }
  float GetTimeScale() const { return m_timeScale; }
  float GetPhase() const { return m_phase; }
  // How far the view is between the start and the end camera at phase t, and how much of the game camera
  // it replaces.
  static float BlendAt(float t);
  static float WeightAt(float t);
  const CView& GetStart() const { return m_start; }
  const CView& GetEnd() const { return m_end; }
  // The view of the last update.
  const CView& GetView() const { return m_view; }

 private:
  bool m_active = false;
  float m_timeScale = 1.0f;
  float m_elapsed = 0.0f;
  float m_duration = 1.0f;
  float m_phase = 0.0f;
  CUIEasing m_easing{4, 4.0f};
  CView m_start;
  CView m_end;
  CView m_view;
};

class CTacticalOptions {
 public:
  static constexpr int kStoredPauses = 11;
  static constexpr int kPauseFlags = 22;
  // No automatic pause kind.
  static constexpr int32_t kNone = 22;
  static constexpr float kStartDelay = 12.0f;
  static constexpr float kPauseCooldown = 2.0f;
  static constexpr float kKillCamCooldown = 6.0f;
  static const char* const kPauseNames[kStoredPauses];
  static const char* const kSubKey;
  static const char* const kKillCamName;

  struct CQueuedPause {
    int32_t index = kNone;
    uint32_t polygon = 0;
    CMatVector3 position{};
  };

  // The stored settings are read from the user's values (null: all at their defaults).
  explicit CTacticalOptions(CNetwork* settings);

  // At a level start: nothing runs, nothing waits, both cooldowns over.
  void Reset();
  void ToggleKillCam();
  bool IsKillCamOn() const { return (m_flags & 1u) != 0; }
  // Indexes 0 to 10 are also stored; other indexes outside 0 to 21 do nothing.
  void SetAutoPause(int32_t index, bool on);
  bool IsAutoPauseOn(int32_t index) const { return index >= 0 && index < kPauseFlags && m_pauses[index]; }
  // The pause kind a character event type raises, kNone for none.
  static int32_t PauseOfEvent(int32_t type);
  // Queues what the events of one of the player's soldiers call for; answers the last matching kind
  // that a player can switch, or kNone.
  int32_t CheckEvents(const std::vector<Logic::BK::CCharacterEvent>& events);
  // True when a queued pause is due: the game should pause now.
  bool Update(CCameraController& controller, float seconds);
  // Nothing while a kill camera runs or within the cooldown of the last.
  void StartKillCam(const CMatVector3& victim, const CMatVector3& shooter);
  void StopKillCam() { m_killCam.Stop(); }

  CKillCam& GetKillCam() { return m_killCam; }
  const CKillCam& GetKillCam() const { return m_killCam; }
  const std::deque<CQueuedPause>& GetQueue() const { return m_queue; }
  const std::vector<CQueuedPause>& GetCurrentPauses() const { return m_current; }
  const std::vector<CMatVector3>& GetEventPositions() const { return m_eventPositions; }
  float GetTotalTime() const { return m_totalTime; }
  float GetKillCamCooldown() const { return m_killCamCooldown; }
  float GetPauseCooldown() const { return m_pauseCooldown; }
  // How often pauses were released and kill cameras started since creation.
  uint32_t GetReleaseCount() const { return m_releases; }
  uint32_t GetKillCamStarts() const { return m_killCamStarts; }

 private:
  uint32_t m_flags = 0;
  CNetwork* m_settings;
  CKillCam m_killCam;
  float m_killCamCooldown = -1.0f;
  float m_totalTime = 0.0f;
  bool m_pauses[kPauseFlags] = {};
  float m_pauseCooldown = -1.0f;
  std::deque<CQueuedPause> m_queue;
  std::vector<CQueuedPause> m_current;
  std::vector<CMatVector3> m_eventPositions;
  uint32_t m_releases = 0;
  uint32_t m_killCamStarts = 0;
};

}  // namespace Game::BK

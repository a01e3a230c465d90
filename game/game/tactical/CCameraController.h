// The tactical camera: it orbits a point on the ground, pans, turns and zooms with the player's input,
// keeps clear of the terrain and answers how far the view reaches.
#pragma once

#include <cstdint>
#include <random>
#include <string>

#include "code_shared/base/CMatVector2.h"
#include "code_shared/base/CMatVector3.h"
#include "engine/display/CCamTarget.h"
#include "game/game/CSystem.h"

class CCntrlMain;

namespace Visual {
class CHeightfield;
}

namespace Game::BK {

class CCursor;

class CCameraController {
 public:
  static constexpr float kMinDistance = 130.0f;
  static constexpr float kMaxDistance = 520.0f;
  static constexpr float kMaxPitch = 1.15f;
  static constexpr float kPitchRange = 0.83f;
  static constexpr float kStartDistance = 390.0f;
  static constexpr float kFocusDistance = 220.0f;
  static constexpr float kFollow = 0.15f;
  static constexpr float kFieldOfView = 54.0f * 0.017453292f;
  static constexpr float kViewLimitRange = 2300.0f;
  // Cursor kinds while the camera is zoomed, turned and panned with the mouse.
  static constexpr int kCursorZoom = 31;
  static constexpr int kCursorRotate = 32;
  static constexpr int kCursorPan = 33;

  // What the world view is drawn from.
  class CViewCamera : public Game::CCamera {
   public:
    void GetViewTransform(CMatMatrix43& out) const override { orbit.GetCameraTransform(out); }
    CCamTarget orbit;
  };

  // How often the camera was used since the tutorial last looked (seconds, resets).
  struct CUsage {
    float panTime = 0.0f;
    float zoomTime = 0.0f;
    float rotateTime = 0.0f;
    float resetCount = 0.0f;
  };

  explicit CCameraController(CCursor* cursor);

  // Wanted distance back to the start, a random yaw.
  void ResetDistance();
  // The next random yaws as the first level's: where the draws stood when the camera was made.
  void RestartYaws() { m_random = m_madeRandom; }
  // keepCurrent: the target point travels to the point; else it is there at once.
  void SetTarget(const CMatVector3& point, bool keepCurrent);
  // On a soldier: the camera goes there and remembers the soldier by his id; the player moving the view
  // forgets him.
  void Focus(const CMatVector3& point, int32_t soldierId);
  // Limits of the goal point in x and z; then the distance is reset.
  void SetBounds(float minX, float minZ, float maxX, float maxZ);
  // One frame: input (null: none), frame time, whether mouse and keys may move the camera, the level's
  // ground (may be null).
  void Update(const CCntrlMain* input, float seconds, bool mouseEnabled, bool keysEnabled,
              const Visual::CHeightfield* ground);
  // Bilinear ground height at the point's x and z; 0 over an empty field.
  static float GroundHeight(const CMatVector3& point, const Visual::CHeightfield* ground);

  // The drawn view moves towards another view by weight (the kill camera's flight).
  void BlendView(const CCamTarget& view, float fov, float weight);
  // Set by the HUD while the pointer rests at a screen edge (each component -1, 0 or 1).
  void SetPanRequest(const CMatVector2& request) { m_panRequest = request; }
  const CMatVector2& GetPanRequest() const { return m_panRequest; }
  const CViewCamera& GetCamera() const { return m_view; }
  const CCamTarget& GetViewCamera() const { return m_view.orbit; }
  const CCamTarget& GetControlCamera() const { return m_control; }
  const CMatVector3& GetGoal() const { return m_goal; }
  float GetDistance() const { return m_distance; }
  float GetViewLimit() const { return m_viewLimit; }
  void SetBaseViewLimit(float limit) { m_baseViewLimit = limit; }
  float GetBaseViewLimit() const { return m_baseViewLimit; }
  // The soldier the camera is on, -1 when none.
  int32_t GetFocusSoldier() const { return m_focusSoldier; }
  bool MovedLastFrame() const { return m_moved; }
  CUsage& GetUsage() { return m_usage; }

 private:
  void SetCursorShape(int kind);
  // The view camera rises over the ground between eye and target; t: the zoom (0 near, 1 far).
  void KeepAboveGround(float t, const Visual::CHeightfield* ground);

  CCursor* m_cursor;
  bool m_cursorLocked = false;
  CCamTarget m_control;
  CViewCamera m_view;
  float m_distance = kStartDistance;
  CMatVector3 m_goal{0.0f, 25.0f, 0.0f};
  bool m_moved = false;
  bool m_mouseCamera = false;
  CUsage m_usage;
  CMatVector2 m_boundsMin{-3.4028235e38f, -3.4028235e38f};
  CMatVector2 m_boundsMax{3.4028235e38f, 3.4028235e38f};
  CMatVector2 m_panRequest{};
  int32_t m_focusSoldier = -1;
  float m_viewLimit = 1000.0f;
  float m_baseViewLimit = 600.0f;
  std::minstd_rand m_random;
  std::minstd_rand m_madeRandom;
};

}  // namespace Game::BK

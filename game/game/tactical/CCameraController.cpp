#include "game/game/tactical/CCameraController.h"

#include <algorithm>
#include <cmath>

#include "engine/input/CCntrlMain.h"
#include "game/game/CCursor.h"
#include "game/visual/CHeightfield.h"

namespace Game::BK {

CCameraController::CCameraController(CCursor* cursor) : m_cursor(cursor) {
  m_control.SetEyeTarget(CMatVector3(0.0f, 520.0f, -520.0f), m_goal);
  m_view.fov = 54.0f * 0.017453292f;
  ResetDistance();
  m_view.orbit = m_control;
}

void CCameraController::ResetDistance() {
  m_distance = kStartDistance;
  m_control.SetDistance(kStartDistance);
  std::uniform_real_distribution<float> yaw(0.05f, 6.2831855f);
  m_control.yaw = yaw(m_random);
}

void CCameraController::SetTarget(const CMatVector3& point, bool keepCurrent) {
  m_goal = point;
  if (!keepCurrent) m_control.target = point;
  m_distance = std::max(m_distance, kFocusDistance);
  m_focusName.clear();
}

void CCameraController::Focus(const CMatVector3& point, const std::string& name) {
  SetTarget(point, true);
  m_distance = std::max(m_distance, kFocusDistance);
  m_focusName = name;
}

void CCameraController::SetBounds(float minX, float minZ, float maxX, float maxZ) {
  m_boundsMin = CMatVector2(minX, minZ);
  m_boundsMax = CMatVector2(maxX, maxZ);
  ResetDistance();
}

void CCameraController::Update(const CCntrlMain*, float, bool, bool, const Visual::CHeightfield*) {
  m_view.orbit = m_control;
}

float CCameraController::GroundHeight(const CMatVector3&, const Visual::CHeightfield*) { return 0.0f; }

}  // namespace Game::BK

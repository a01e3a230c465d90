/*
 * Turns a soldier by setting its target heading until the actual heading is close enough. Aim does
 * the geometry and returns an action state, which Start passes on directly and Update acts on
 * after setting the heading. Update does not test m_done, so turning ends by angle or by failure.
 */
#include "game/logic/tactical/CPlayerActionRotateTo.h"

#include <cmath>

#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerListener.h"
#include "game/logic/tactical/CPlayerPose.h"

namespace Logic::BK {

namespace RotateToDetail {
constexpr float kFacingTolerance = 0.017453292f;  // one degree
// Below this horizontal distance the point gives no usable direction.
constexpr float kRotateLimit = 1.1920929e-7f;
}  // namespace RotateToDetail

CPlayerActionRotateTo::CPlayerActionRotateTo(CCombat& level, CPlayer& player, const CMatVector3& point)
    : CPlayerAction(level, player, 10.0f, ACTION_ROTATE_TO), m_point(point) {}

CPlayerActionRotateTo::CPlayerActionRotateTo(CCombat& level, CPlayer& player, int32_t targetId,
                                             int32_t bodyPart)
    : CPlayerAction(level, player, 100.0f, ACTION_ROTATE_TO),
      m_targetId(targetId),
      m_bodyPart(bodyPart),
      m_mode(MODE_SOLDIER) {}

// For a soldier, m_point is refreshed from the current pose on each call, so a moving target is
// followed. Height is ignored: an offset of (0, 3, 5) gives a quarter turn, pi / 2. The angle is
// left unset on failure and when the target is the soldier itself.
int32_t CPlayerActionRotateTo::Aim(float& angle) {
  using namespace RotateToDetail;
  if (m_mode == MODE_SOLDIER) {
    if (m_targetId == m_player.GetId()) return ACTION_FINISHED;
    const CPlayer* target = m_level.GetPlayer(m_targetId);
    if (!target) return ACTION_FAILED;
    CPlayerPose pose;
    pose.InitFromPlayer(*target);
    m_point = pose.GetBodyPartPoint(m_bodyPart);
  }
  const CMatVector3 d = m_point - m_player.GetPosition();
  if (std::sqrt(d.x * d.x + d.z * d.z) < kRotateLimit) return ACTION_FAILED;
  angle = std::atan2(d.z, d.x);
  return std::fabs(WrapAngle(m_player.GetHeading() - angle)) <= kFacingTolerance ? ACTION_FINISHED
                                                                                 : ACTION_RUNNING;
}

int32_t CPlayerActionRotateTo::Start(CCharacterEventQueue&) {
  float angle = 0.0f;
  return Aim(angle);
}

int32_t CPlayerActionRotateTo::Update(float, CCharacterEventQueue& queue, const CListeners& listeners) {
  NotifyListeners(listeners);
  float angle = 0.0f;
  const int32_t state = Aim(angle);
  if (state == ACTION_FAILED) return ACTION_FAILED;
  // Aim sets no angle for a soldier aiming at itself, so returning here keeps the initial 0 from
  // becoming its heading.
  if (state == ACTION_FINISHED && m_mode == MODE_SOLDIER && m_targetId == m_player.GetId())
    return ACTION_FINISHED;
  // Set even when already within tolerance, so the last fraction of a degree is still turned.
  m_player.SetTargetHeading(angle);
  if (state == ACTION_FINISHED) {
    Cancel(queue);
    return ACTION_FINISHED;
  }
  return ACTION_RUNNING;
}

void CPlayerActionRotateTo::Notify(CPlayerListener&) {}

}  // namespace Logic::BK

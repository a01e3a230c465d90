// A ladder between two walkable levels: its bottom and top points, its facing, and the soldiers on it. Up
// and down climbers keep their distance; one coming down blocks one going up.
#pragma once

#include <deque>

#include "game/logic/tactical/CCombatItem.h"

namespace Logic::BK {

class CCombatItemLadder : public CCombatItem {
 public:
  // The least distance along the ladder the climber ahead must have made before the next one goes up.
  static constexpr float kClimbSpacing = 12.0f;

  struct CClimber {
    int32_t characterId = -1;
    float position = 0.0f;
    bool goingUp = true;
  };

  CCombatItemLadder(CCombat& level, const CMatVector3& position, const Logic::CObject* layout,
                    const CMatVector3& lower, const CMatVector3& upper, float yaw);
  // Enters a ladder placed by the level between the mesh link's two ends; it faces across the placement.
  static CCombatItemLadder* Create(CCombat& level, const Logic::CObject* layout, const CMatVector3& end0,
                                   const CMatVector3& end1);
  // The same at the given position (the population's box centre).
  static CCombatItemLadder* Create(CCombat& level, const CMatVector3& position, const Logic::CObject* layout,
                                   const CMatVector3& end0, const CMatVector3& end1);
  // The placement's yaw turned a quarter, wrapped to [-pi, pi).
  static float YawFromPlacement(float placementYaw);

  bool Update(float dt) override;
  void GetAccessPoints(std::vector<CCombatItemAccessPoint>& out) override;
  // False when the soldier is gone or the ladder is not free for that direction.
  bool Enter(int32_t characterId, bool goingUp);
  void Leave(int32_t characterId);

  const CMatVector3& GetLowerPoint() const { return m_lower; }
  const CMatVector3& GetUpperPoint() const { return m_upper; }
  float GetYaw() const { return m_yaw; }
  float GetLength() const { return m_length; }
  const std::deque<CClimber>& GetClimbers() const { return m_climbers; }

 private:
  CMatVector3 m_lower;
  CMatVector3 m_upper;
  float m_baseHeight;
  float m_length;
  float m_yaw;
  std::deque<CClimber> m_climbers;
};

}  // namespace Logic::BK

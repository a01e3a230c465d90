// A door of the level, created from its marker; closed (state 2) at first. It swings, slides or parts in a
// timed movement, marks the navigation polygons under it closed (flag 8) and, with a lock, locked (flag 16).
#pragma once

#include <vector>

#include "engine/physics/navigation/CNavMesh.h"
#include "game/logic/tactical/CCombatItem.h"

namespace Logic::BK {

enum EDoorType : int32_t { DOOR_HINGED = 0, DOOR_SLIDING = 1, DOOR_DOUBLE = 2 };
enum EDoorState : int32_t { DOOR_OPEN = 1, DOOR_CLOSED = 2, DOOR_MOVING = 4 };

class CCombatItemDoor : public CCombatItem {
 public:
  static constexpr int32_t kNoTarget = 6;

  struct CPart {
    int32_t id = 0;
    int32_t openSide = 0;
  };

  CCombatItemDoor(CCombat& level, const Logic::CObject* layout, int32_t number,
                  int32_t doorType = DOOR_HINGED, int32_t lockLevel = -1, int32_t extraValue = 0);
  // Enters a new door into the level, open when asked.
  static CCombatItemDoor* Create(CCombat& level, int32_t doorType, const Logic::CObject* layout,
                                 int32_t linkedId, bool openAtStart, int32_t lockLevel, int32_t extraValue);

  bool Update(float dt) override;
  int32_t GetLinkedId() override { return m_number; }
  void GetTransition(CDoorTransition& out, int32_t from, int32_t to, int32_t argument) override;
  void SetState(int32_t state, int32_t argument) override;
  // Ends a running movement at once in its target state (a loaded level shows its doors as they stood).
  void FinishMovement();
  void UpdateFromBodies(const std::vector<float>& hingeAngles) override;
  void GetAccessPoints(std::vector<CCombatItemAccessPoint>& out) override;
  int32_t GetDifficulty() override { return m_lockLevel; }
  void SetDifficulty(int32_t level) override;

  int32_t GetNumber() const { return m_number; }
  int32_t GetDoorType() const { return m_doorType; }
  int32_t GetTargetState() const { return m_targetState; }
  float GetMovementLeft() const { return m_movementLeft; }
  int32_t GetExtraValue() const { return m_extraValue; }
  const std::vector<CPart>& GetParts() const { return m_parts; }

 private:
  int32_t m_doorType;
  int32_t m_targetState = kNoTarget;
  float m_movementLeft = 0.0f;
  std::vector<CPart> m_parts;
  int32_t m_number;
  int32_t m_lockLevel;
  int32_t m_extraValue;
};

// The nearest navigation-mesh point (movement class 3) to the point; false when none lies near.
bool SnapAccessPoint(CCombat& level, CMatVector3& point);

}  // namespace Logic::BK

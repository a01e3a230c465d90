// What a click at the cursor would do for the acting soldier: built anew every frame from the cursor ray,
// it finds the soldier, vehicle, combat item or ground point the ray designates and the action a click
// would start, with a validity flag. It only reads the rules, the physics scene and the level's groups.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "code_shared/base/CBaseSmallObject.h"
#include "code_shared/base/CMatVector3.h"
#include "game/game/tactical/EMouseAction.h"

class CPskActor;
struct CPskRaycastHit;

namespace Logic::BK {
class CCombat;
class CPlayer;
}  // namespace Logic::BK

namespace Visual {
class CGroup;
}

namespace Game::BK {

// The visual soldiers by character id, each with its shown flag: a soldier absent from the map has no
// visual soldier, one present with false is hidden.
using CShownSoldiers = std::map<int32_t, bool>;

// Relation of a character side to the player: 0 own or allied (sides 0 and 1), 1 neutral (side 5),
// 2 hostile (every other side, also sides outside 0..5).
int32_t RelationOfSide(int32_t side);

class CPlayerTargetContext : public CBaseSmallObject {
 public:
  static constexpr uint32_t kWorldGroups = 0x301;       // groups 0, 8 and 9
  static constexpr uint32_t kSeeThroughGroups = 0x201;  // groups 0 and 9: see-through parts ignored
  static constexpr uint32_t kDesignatedSurface = 0x40;  // material flag of surfaces the cursor may designate
  static constexpr uint32_t kItemGroups = 0x40;         // group 6
  static constexpr uint32_t kSoldierGroups = 0x18;      // groups 3 and 4
  static constexpr float kRayLength = 1000.0f;
  static constexpr int kRings = 10;
  static constexpr int kRingSamples = 16;
  static constexpr int kStartCount = 1 + kRings * kRingSamples;
  static constexpr float kRingStep = 0.2f;

  // The ray is in world space with a unit direction. combat may be null (no level): nothing is found.
  CPlayerTargetContext(const std::vector<Visual::CGroup*>& seeThrough, Logic::BK::CPlayer* acting,
                       const CShownSoldiers& shown, Logic::BK::CCombat* combat, const CMatVector3& direction,
                       const CMatVector3& origin, bool seeThroughSwitch, int32_t mode, int32_t rememberedId,
                       int32_t rememberedPart);
  ~CPlayerTargetContext() override = default;
  CPlayerTargetContext(const CPlayerTargetContext&) = delete;
  CPlayerTargetContext& operator=(const CPlayerTargetContext&) = delete;

  // The start points of the sweep: the cursor ray's origin, then ring i = 1..10 of radius 0.2 i, each of 16
  // samples 22.5 degrees apart about the ray. A vertical ray has no perpendicular: all start at the origin.
  static void BuildSweepStarts(const CMatVector3& origin, const CMatVector3& direction,
                               CMatVector3 (&out)[kStartCount]);

  Logic::BK::CPlayer* GetActing() const { return m_acting; }
  bool IsValid() const { return m_valid; }
  int32_t GetAction() const { return m_action; }
  void SetAction(int32_t action) { m_action = action; }
  const CMatVector3& GetPoint() const { return m_point; }
  int32_t GetTargetId() const { return m_targetId; }
  int32_t GetVehicleId() const { return m_vehicleId; }
  int32_t GetBodyPart() const { return m_bodyPart; }
  int32_t GetItemId() const { return m_itemId; }
  bool IsSeeThroughHit() const { return m_seeThroughHit; }
  // Whether the hit body is a terrain patch or an entity of one of the groups.
  static bool HitInGroups(const CPskRaycastHit& hit, const std::vector<Visual::CGroup*>& groups);
  bool IsRemembered() const { return m_remembered; }

 private:
  struct CToolInfo {
    int32_t category = 7;
    int32_t subType = -1;
  };

  void Build(Logic::BK::CCombat& combat, const CMatVector3& direction, const CMatVector3& origin,
             bool seeThroughSwitch, int32_t mode, int32_t rememberedId);
  bool IsShownActive(Logic::BK::CCombat& combat, int32_t id) const;
  bool IsHiddenActive(Logic::BK::CCombat& combat, int32_t id) const;
  bool OwnerIsSeeThrough(const CPskRaycastHit& hit) const { return HitInGroups(hit, m_seeThrough); }
  void ApplyItems(Logic::BK::CCombat& combat, const CPskRaycastHit& hit, int32_t filter,
                  const CToolInfo& tool);
  // False when the construction ends.
  bool ApplySoldiers(Logic::BK::CCombat& combat, const CPskRaycastHit& hit, int32_t mode,
                     int32_t rememberedId, const CToolInfo& tool, bool& accepted);
  // True when a vehicle ends the construction.
  bool ApplyVehicle(Logic::BK::CCombat& combat, const CPskRaycastHit& hit);
  void OfferOwnTargetAction(const Logic::BK::CPlayer& target, const CToolInfo& tool);
  int32_t AttackAction() const;

  const std::vector<Visual::CGroup*>& m_seeThrough;
  Logic::BK::CPlayer* m_acting;
  const CShownSoldiers& m_shown;
  bool m_valid = false;
  int32_t m_action;
  CMatVector3 m_point;
  int32_t m_targetId = -1;
  int32_t m_vehicleId = -1;
  int32_t m_bodyPart;
  int32_t m_itemId = -1;
  bool m_seeThroughHit = false;
  bool m_remembered = false;
};

}  // namespace Game::BK

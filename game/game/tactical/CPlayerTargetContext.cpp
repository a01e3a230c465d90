/*
 * Turns an aiming ray and an action mode into the action on offer, its target and its point. The
 * constructor runs the whole search through Build: one ray finds the level's surface, a bundle of
 * parallel rays then looks for items and soldiers in front of it, and the Apply methods interpret
 * the chosen hit. They work in a fixed order on shared results, mainly m_action and m_valid, and
 * each step respects what an earlier one has decided. If nothing else claims the hit, some modes
 * accept the bare point.
 */
#include "game/game/tactical/CPlayerTargetContext.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "code_shared/base/CMatMatrix33.h"
#include "engine/physics/CPskActor.h"
#include "engine/physics/CPskMain.h"
#include "engine/physics/CPskRaycastHit.h"
#include "game/logic/data/CCharacterDefinition.h"
#include "game/logic/data/CItemDescription.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CCombatItem.h"
#include "game/logic/tactical/CKnowledge.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CVehicle.h"
#include "game/visual/CGroups.h"

namespace Game::BK {

namespace {

constexpr float kSweepTwoPi = 6.2831853f;
// As a filter this value switches off the kind comparison in ApplyItems.
constexpr int32_t kAnyKind = Logic::BK::ITEMKIND_COUNT;
constexpr int32_t kNoItems = -1;
// Hidden soldiers passed by one sweep ray; each pass moves on by at least a unit.
constexpr int kMaxPasses = 64;

// Separate bits, so one rule can accept several relations at once.
enum : uint8_t { kOwn = 1, kNeutral = 2, kHostile = 4 };

// What the search looks for in one mode. The defaults describe a mode that needs just a point on
// the level; RuleOf returns them for modes it does not list.
struct CModeRule {
  bool worldRay = true;
  int32_t items = kNoItems;  // kind filter, kAnyKind or kNoItems
  bool soldiers = false;
  uint8_t relations = 0;
  bool excludeSelf = false;
};

CModeRule RuleOf(int32_t mode) {
  switch (mode) {
    case None:
      return {true, kAnyKind, true, kOwn | kNeutral | kHostile, false};
    case Shoot:
      return {true, kNoItems, true, kNeutral | kHostile, true};
    case Melee:
      return {true, kNoItems, true, kHostile, true};
    case PlantExplosives1:
    case PlantExplosives2:
      return {true, Logic::BK::ITEMKIND_EXPLOSIVES_SPOT, false, 0, false};
    case Move:
      return {true, Logic::BK::ITEMKIND_CONTAINER, false, 0, false};
    case Interact:
      return {true, kAnyKind, false, 0, false};
    case Disarm:
      return {true, Logic::BK::ITEMKIND_MINE, false, 0, false};
    // Without the world ray the sweep has no distance limit and there is no fallback to a bare
    // point, so these modes need an accepted soldier to become valid. The same holds for Heal,
    // Repair and Communicate below.
    case Trade:
      return {false, kNoItems, true, kOwn | kNeutral, true};
    case Heal:
    case Repair:
      return {false, kNoItems, true, kOwn | kNeutral, false};
    case Communicate:
      return {false, kNoItems, true, kOwn | kNeutral, true};
    case UnlockDoor1:
    case UnlockDoor2:
    case UnlockDoor3:
      return {true, Logic::BK::ITEMKIND_DOOR, false, 0, false};
    default:
      return {};
  }
}

uint8_t RelationBit(int32_t side) {
  switch (RelationOfSide(side)) {
    case 0:
      return kOwn;
    case 1:
      return kNeutral;
    default:
      return kHostile;
  }
}

// The rules' relation of a side for shooting: sides 0 and 1 friends, 5 bystanders, every other side
// (also one outside the table) an enemy.
int32_t ShootRelationOfSide(int32_t side) {
  if (side == 0 || side == 1) return 1;
  if (side == 5) return 2;
  return 0;
}

// For soldier shapes the id packs two values: the low 24 bits are the character, the top 8 the
// body part. 0x0500002A is character 42, part 5. A hit without an owner gives 0.
int32_t OwnerId(const CPskRaycastHit& hit) { return hit.m_userObject ? hit.m_userObject->m_userId : 0; }

}  // namespace

// The numbering differs from ShootRelationOfSide: side 5 is 1 here but 2 there, and an enemy is 2
// here but 0 there. The two results must not be mixed.
int32_t RelationOfSide(int32_t side) {
  if (side == 0 || side == 1) return 0;
  if (side == 5) return 1;
  return 2;
}

// Spreads the ray starts in rings around the aim line, which widens the search so that a near miss
// still finds a target. The spokes come from turning one perpendicular about the direction in
// steps of a sixteenth of a turn, 22.5 degrees.
void CPlayerTargetContext::BuildSweepStarts(const CMatVector3& origin, const CMatVector3& direction,
                                            CMatVector3 (&out)[kStartCount]) {
  CMatVector3 perpendicular(-direction.z, 0.0f, direction.x);
  const float length = perpendicular.Length();
  // A vertical direction has no horizontal perpendicular. Zero spokes then put the ring starts on
  // the origin instead of dividing by zero.
  perpendicular = length > 0.0f ? perpendicular * (1.0f / length) : CMatVector3(0, 0, 0);
  out[0] = origin;
  CMatVector3 spokes[kRingSamples];
  for (int j = 0; j < kRingSamples; ++j)
    spokes[j] =
        CMatMatrix33::FromAxisAngle(direction, float(j) * 0.0625f * kSweepTwoPi).Transform(perpendicular);
  // Filled from the inside out, so the sweep tries the starts nearest the aim line first. The
  // second ring begins at index 1 + kRingSamples.
  for (int i = 1; i <= kRings; ++i)
    for (int j = 0; j < kRingSamples; ++j)
      out[1 + (i - 1) * kRingSamples + j] = origin + spokes[j] * (kRingStep * float(i));
}

// The action starts out as the mode itself, and the remembered body part is kept just for modes
// that look for soldiers. Without a combat, an acting soldier or the physics, no search runs;
// Build and its helpers rely on this check and do not repeat it.
CPlayerTargetContext::CPlayerTargetContext(const std::vector<Visual::CGroup*>& seeThrough,
                                           Logic::BK::CPlayer* acting, const CShownSoldiers& shown,
                                           Logic::BK::CCombat* combat, const CMatVector3& direction,
                                           const CMatVector3& origin, bool seeThroughSwitch, int32_t mode,
                                           int32_t rememberedId, int32_t rememberedPart)
    : m_seeThrough(seeThrough),
      m_acting(acting),
      m_shown(shown),
      m_action(mode),
      m_point(0, 0, 0),
      m_bodyPart(RuleOf(mode).soldiers ? rememberedPart : 0) {
  if (combat && acting && g_pPskMain) Build(*combat, direction, origin, seeThroughSwitch, mode, rememberedId);
}

// Not the opposite of IsHiddenActive: an active soldier with no entry in m_shown is neither. The
// sweep stops at such a soldier, yet ApplySoldiers does not take it as the candidate.
bool CPlayerTargetContext::IsShownActive(Logic::BK::CCombat& combat, int32_t id) const {
  const Logic::BK::CPlayer* p = combat.GetPlayer(id);
  if (!p || !p->IsActive()) return false;
  auto it = m_shown.find(id);
  return it != m_shown.end() && it->second;
}

bool CPlayerTargetContext::IsHiddenActive(Logic::BK::CCombat& combat, int32_t id) const {
  const Logic::BK::CPlayer* p = combat.GetPlayer(id);
  if (!p || !p->IsActive()) return false;
  auto it = m_shown.find(id);
  return it != m_shown.end() && !it->second;
}

// The owner's tag decides whether its id is looked up among a group's patches or its entities, so
// equal ids of the two sorts are not confused. Null groups are skipped.
bool CPlayerTargetContext::HitInGroups(const CPskRaycastHit& hit,
                                       const std::vector<Visual::CGroup*>& groups) {
  const CPskActor* owner = hit.m_userObject;
  if (!hit.m_hit || !owner) return false;
  const uint32_t id = uint32_t(owner->m_userId);
  for (const Visual::CGroup* group : groups) {
    if (!group) continue;
    if (owner->m_tag == 1 ? group->FindPatch(id) != nullptr : group->FindEntity(id) != nullptr) return true;
  }
  return false;
}

int32_t CPlayerTargetContext::AttackAction() const {
  return m_acting->GetCharacter().inventory.CountAmmunition() > 0 ? Shoot : Melee;
}

void CPlayerTargetContext::Build(Logic::BK::CCombat& combat, const CMatVector3& direction,
                                 const CMatVector3& origin, bool seeThroughSwitch, int32_t mode,
                                 int32_t rememberedId) {
  CPskMain& physics = *g_pPskMain;
  const Logic::BK::CWorldCharacterInventory& inventory = m_acting->GetCharacter().inventory;
  // The search below follows the mode as given; only the offered action changes.
  if (m_action == Shoot && inventory.GetWeapon() && inventory.CountAmmunition() == 0) m_action = Melee;
  CToolInfo tool;
  if (const Logic::BK::CItemDescription* item = inventory.GetEquippedItem()) {
    tool.category = item->GetItem().itemKind;
    tool.subType = item->GetItem().subType;
  }
  const CModeRule rule = RuleOf(mode);
  // A mode that wants neither items nor soldiers gets an empty mask and skips the sweep.
  const uint32_t sweepMask =
      (rule.items != kNoItems ? kItemGroups : 0u) | (rule.soldiers ? kSoldierGroups : 0u);

  CPskRaycastHit chosen(false);
  float limit = std::numeric_limits<float>::max();
  if (rule.worldRay) {
    chosen = physics.RaycastFiltered(origin, direction, kWorldGroups, kRayLength, false, kDesignatedSurface,
                                     kDesignatedSurface, true, nullptr);
    if (chosen.m_hit && chosen.m_shapeGroup == 8 && seeThroughSwitch && OwnerIsSeeThrough(chosen)) {
      // The ray is cast again against other groups to reach what lies beyond the see-through
      // surface. The flag is set even if this second ray hits nothing.
      chosen = physics.Raycast(origin, direction, kSeeThroughGroups, kRayLength, false);
      m_seeThroughHit = true;
    }
    // The surface distance bounds the sweep, so targets behind a wall are not picked.
    if (chosen.m_hit) limit = CMatVector3::Distance(chosen.m_position, origin);
  }

  if (sweepMask != 0) {
    CMatVector3 starts[kStartCount];
    BuildSweepStarts(origin, direction, starts);
    bool found = false;
    // The first start with an acceptable hit wins, so closeness to the aim line counts for more
    // than closeness to the origin.
    for (int s = 0; s < kStartCount && !found; ++s) {
      CMatVector3 from = starts[s];
      for (int pass = 0; pass < kMaxPasses; ++pass) {
        const CPskRaycastHit hit = physics.Raycast(from, direction, sweepMask, kRayLength, false);
        if (!hit.m_hit) break;
        // Measured from the origin like the limit itself, not from the start, which may have moved
        // past hidden soldiers. Too far a hit ends this ray and the next start is tried.
        if (CMatVector3::Distance(hit.m_position, origin) > limit) break;
        if (hit.m_shapeGroup == 3 && hit.m_userObject && IsHiddenActive(combat, OwnerId(hit) & 0xFFFFFF)) {
          // Steps one unit past the hit, so the repeated ray goes on behind the hidden soldier and
          // the player gets no hint of one.
          from = hit.m_position + direction * 1.0f;
          continue;
        }
        chosen = hit;
        found = true;
        break;
      }
    }
  }

  // With no hit there is no offer at all, not even for the remembered soldier.
  if (!chosen.m_hit) return;
  m_point = chosen.m_position;

  if (rule.items != kNoItems) ApplyItems(combat, chosen, rule.items, tool);

  bool accepted = false;
  // False means that the soldier was refused. Stopping here keeps the fallback below from offering
  // the ground at the same spot.
  if (rule.soldiers && !ApplySoldiers(combat, chosen, mode, rememberedId, tool, accepted)) return;

  // Vehicles count as hostile targets, so this step runs in the None, Shoot and Melee modes.
  if ((rule.relations & kHostile) && ApplyVehicle(combat, chosen)) return;

  // The bare point is used when no soldier was accepted. An action that an item has already put in
  // place of None or Move matches neither branch and is kept with its own validity.
  if (rule.worldRay && !accepted) {
    if (m_action == None || m_action == Move) {
      m_action = Move;
      // The range test below depends on the order of the action enumerators: one inserted between
      // PlantMine and Throw4 would accept bare points too.
      m_valid = true;
    } else if (m_action == Shoot || (m_action >= PlantMine && m_action <= Throw4)) {
      m_valid = true;
    }
  }
}

void CPlayerTargetContext::ApplyItems(Logic::BK::CCombat& combat, const CPskRaycastHit& hit, int32_t filter,
                                      const CToolInfo& tool) {
  Logic::BK::CCombatItem* item = nullptr;
  if (hit.m_shapeGroup == 6 && hit.m_userObject) {
    // Stored before the kind check, so a set m_itemId alone does not mean that an action is
    // offered.
    m_itemId = OwnerId(hit);
    item = combat.GetCombatItem(m_itemId);
    if (filter != kAnyKind && (!item || item->GetKind() != filter)) return;
  } else {
    // The ray missed an item shape, so an item near the hit point may stand in, but just a
    // container or a mine. Doors, ladders and the other kinds need a direct hit.
    item = combat.FindCombatItemNear(filter, hit.m_position);
    if (!item ||
        (item->GetKind() != Logic::BK::ITEMKIND_CONTAINER && item->GetKind() != Logic::BK::ITEMKIND_MINE))
      return;
    m_itemId = item->GetId();
  }
  if (!item || !item->IsSpawned()) return;
  switch (item->GetKind()) {
    case Logic::BK::ITEMKIND_CONTAINER:
      m_action = AccessContainer;
      m_valid = true;
      break;
    case Logic::BK::ITEMKIND_MINE:
      // Without a category 3 tool the mine changes nothing here, and in None mode the fallback in
      // Build then offers Move.
      if (tool.category == 3) {
        m_action = Disarm;
        m_valid = true;
      }
      break;
    case Logic::BK::ITEMKIND_DOOR:
      if (m_action == None) m_action = HandleDoor;
      m_valid = true;
      // Applies to a door with a difficulty of 0 or more that the human knowledge contains. One
      // missing from that knowledge keeps the plain action and stays valid.
      if (item->GetDifficulty() >= 0 && combat.GetHumanKnowledge().KnowsItem(item->GetId())) {
        if (tool.category == 5) {
          // Needs the three unlock actions to be consecutive: subtype 2 gives UnlockDoor1 + 1,
          // which must be UnlockDoor2.
          if (tool.subType >= 1 && tool.subType <= 3) m_action = UnlockDoor1 + tool.subType - 1;
        } else {
          m_valid = false;
        }
      }
      break;
    case Logic::BK::ITEMKIND_LADDER:
      m_action = AccessLadder;
      m_valid = true;
      break;
    case Logic::BK::ITEMKIND_EXPLOSIVES_SPOT:
      if (tool.category == 4 && (tool.subType == 1 || tool.subType == 2)) {
        m_action = tool.subType == 1 ? PlantExplosives1 : PlantExplosives2;
        m_valid = true;
      }
      break;
    case Logic::BK::ITEMKIND_ACTIVATOR:
      m_action = UseActivator;
      m_valid = true;
      break;
    default:
      break;
  }
}

// There are three outcomes: false refuses the target and ends the search, true with accepted set
// takes it, and true without accepted means no suitable soldier, so Build goes on.
bool CPlayerTargetContext::ApplySoldiers(Logic::BK::CCombat& combat, const CPskRaycastHit& hit, int32_t mode,
                                         int32_t rememberedId, const CToolInfo& tool, bool& accepted) {
  const CModeRule rule = RuleOf(mode);
  Logic::BK::CPlayer* candidate = nullptr;
  // The remembered soldier stays the candidate until the ray strikes another one that is shown, so
  // the target does not drop out when the aim slips off the body.
  if (rememberedId >= 0 && IsShownActive(combat, rememberedId)) {
    candidate = combat.GetPlayer(rememberedId);
    m_remembered = true;
  }
  if (hit.m_shapeGroup == 3 && hit.m_userObject) {
    const int32_t owner = OwnerId(hit);
    // Taken from the shape that was hit, even if its soldier is not shown and the candidate stays
    // the remembered one.
    m_bodyPart = int32_t(uint32_t(owner) >> 24);
    if (IsShownActive(combat, owner & 0xFFFFFF)) {
      candidate = combat.GetPlayer(owner & 0xFFFFFF);
      m_remembered = false;
    }
  }
  if (!candidate) return true;
  Logic::BK::CPlayerBodyPoints& points = candidate->GetBodyPoints();
  // A hit point within 4 units of these body points overrides the part found so far. If both are
  // that close, the second test wins.
  if (CMatVector3::Distance(points.GetPoint(0), m_point) < 4.0f) m_bodyPart = 0;
  if (CMatVector3::Distance(points.GetPoint(5), m_point) < 4.0f) m_bodyPart = 1;
  const int32_t side = candidate->GetSide();
  // Returns true without accepting: in Shoot mode a soldier of side 0 is no target, but the point
  // aimed at can still be offered.
  if (!(rule.relations & RelationBit(side))) return true;

  // Set before the refusals below, so m_targetId may name a refused soldier; m_valid has to be
  // checked with it.
  m_targetId = candidate->GetId();
  m_valid = true;
  // Side 5 passes the Shoot rule's neutral bit but has shooting relation 2, so it is refused here
  // and the fallback cannot offer the shot either.
  if (m_action == Shoot && (candidate->GetCharacter().GetDefinition().gender == 2 ||
                            (ShootRelationOfSide(side) != 0 && ShootRelationOfSide(side) != 1))) {
    m_valid = false;
    return false;
  }
  if (rule.excludeSelf && candidate == m_acting) {
    m_valid = false;
    return false;
  }
  // The Trade rule's own and neutral bits also let in sides 1 and 5; this narrows it to side 0.
  if (mode == Trade && side != 0) {
    m_valid = false;
    return false;
  }
  accepted = true;
  // An action fixed by the mode or by ApplyItems stands; the choice below is for None alone.
  if (m_action != None) return true;
  switch (RelationOfSide(side)) {
    case 0:
      if (side == 1) m_action = Communicate;
      // Runs after Communicate was set, so a heal or repair takes its place for side 1. For side 0
      // with neither, the action stays None while the target is still valid.
      OfferOwnTargetAction(*candidate, tool);
      break;
    case 1:
      m_action = Communicate;
      break;
    default:
      m_action = AttackAction();
      break;
  }
  return true;
}

void CPlayerTargetContext::OfferOwnTargetAction(const Logic::BK::CPlayer& target, const CToolInfo& tool) {
  const Logic::BK::CWorldCharacter& c = target.GetCharacter();
  if (tool.category == 0) {
    // A character without a condition maximum cannot be measured and is not offered a heal on it.
    const int32_t maximum = c.GetConditionMaximum(0);
    // Integer percent: 51 of 60 is exactly 85 and not low, 50 of 60 gives 83 and is.
    const bool low = maximum > 0 && c.GetRoundedPoints(0) * 100 / maximum < 85;
    if (low || (tool.subType >= 2 && c.bleeding > 0) ||
        (tool.subType >= 3 && (c.flags & Logic::BK::CHARFLAG_INJURED) != 0))
      m_action = Heal;
  } else if (tool.category == 6) {
    const Logic::BK::CItemDescription* weapon = c.inventory.GetWeapon();
    const Logic::BK::CItemDescription* kit = m_acting->GetCharacter().inventory.GetEquippedItem();
    if (weapon && kit) {
      const int32_t maximum = weapon->GetWeapon().quality;
      const int32_t condition = c.inventory.GetSlotStack(Logic::BK::SLOT_WEAPON, 0).condition;
      const int32_t capacity = kit->GetItem().efficiency;
      // A weapon without a maximum condition has no missing share: no repair is offered.
      if (maximum > 0 && condition < maximum) {
        // The kit must cover the whole loss, and the loss must reach a tenth of its capacity.
        // Condition 50 of 80 gives 62 percent, so 38 is missing: a kit of 40 repairs it, one of 30
        // does not.
        const int32_t missing = 100 - condition * 100 / maximum;
        if (missing <= capacity && missing >= capacity / 10) m_action = Repair;
      }
    }
  }
}

// Returns true when the vehicle becomes the target, which ends the search. A vehicle that cannot
// be attacked in melee clears m_valid and leaves m_vehicleId unset.
bool CPlayerTargetContext::ApplyVehicle(Logic::BK::CCombat& combat, const CPskRaycastHit& hit) {
  if (hit.m_shapeGroup != 4 || !hit.m_userObject) return false;
  Logic::BK::CVehicle* vehicle = combat.GetVehicle(OwnerId(hit));
  if (!vehicle) return false;
  m_valid = true;
  if (m_action == None) m_action = AttackAction();
  if (m_action == Melee && !vehicle->IsAttackable()) m_valid = false;
  if (!m_valid) return false;
  m_vehicleId = OwnerId(hit);
  // The aim point moves from the place that was hit to a fixed spot on the vehicle, so it does not
  // depend on where the ray met the hull.
  switch (vehicle->GetKind()) {
    case Logic::BK::VEHICLE_TANK:
      m_point = vehicle->GetPosition() + CMatVector3(0, 17.0f, 0);
      break;
    case Logic::BK::VEHICLE_TARGET_DUMMY:
      m_point = vehicle->GetPosition() + CMatVector3(0, 15.0f, 0);
      break;
    default:
      m_point = vehicle->GetTargetPoint();
      break;
  }
  return true;
}

}  // namespace Game::BK

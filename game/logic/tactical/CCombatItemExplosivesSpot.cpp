/*
 * Takes a spot on a wall from in place through planted to blown, in that order only. Planting
 * stores the planter in m_effectId and, in mode 1, starts a timer that Update runs down; in other
 * modes the spot waits for a SetState call. Blowing rewards the planter, opens the mesh under the
 * spot and creates the explosion from the charge's item data. The next Update then ends the spot.
 */
#include "game/logic/tactical/CCombatItemExplosivesSpot.h"

#include "game/logic/data/CConfigDatabase.h"
#include "game/logic/data/CItemDescription.h"
#include "game/logic/level/CObject.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CCombatItemDoor.h"
#include "game/logic/tactical/CCombatItemExplosion.h"
#include "game/logic/tactical/CPlayer.h"

namespace Logic::BK {

namespace ExplosivesSpotDetail {
constexpr uint16_t kSpotWallFlag = 8;
constexpr uint16_t kSpotBlockFlag = 16;
constexpr int32_t kChargeItemKind = 4;
}  // namespace ExplosivesSpotDetail

CCombatItemExplosivesSpot::CCombatItemExplosivesSpot(CCombat& level, const CMatVector3& position,
                                                     int32_t linkedId, const Logic::CObject* placement)
    : CCombatItem(level, ITEMKIND_EXPLOSIVES_SPOT, position, placement, -1, 6, 0.0f, 1.0f),
      m_linkedId(linkedId) {
  if (placement) m_pose.rotation = placement->m_rotation;
  // The mesh carries this mark from creation until the spot is blown.
  ChangeFootprintFlags(ExplosivesSpotDetail::kSpotBlockFlag, true);
}

CCombatItemExplosivesSpot::CCombatItemExplosivesSpot(CCombat& level, const CMatVector3& position,
                                                     const CMatMatrix33& rotation,
                                                     const Logic::CObject* layout, int32_t pairNumber)
    : CCombatItemExplosivesSpot(level, position, pairNumber, layout) {
  // The delegated constructor has already taken the rotation from the layout, so the given one
  // must be set afterwards to prevail.
  m_pose.rotation = rotation;
}

CCombatItemExplosivesSpot* CCombatItemExplosivesSpot::Create(CCombat& level, const CMatVector3& position,
                                                             int32_t linkedId,
                                                             const Logic::CObject* placement) {
  auto* spot = new CCombatItemExplosivesSpot(level, position, linkedId, placement);
  level.AddCombatItem(spot);
  return spot;
}

void CCombatItemExplosivesSpot::SetState(int32_t state, int32_t argument) {
  if (m_state == SPOT_IN_PLACE && state == SPOT_PLANTED) {
    // The notice goes out while m_state still holds the old state, here and when blowing.
    m_level.NotifyCombatItemChanged(this, SPOT_IN_PLACE, SPOT_PLANTED);
    m_state = SPOT_PLANTED;
    // The argument is the planter's player id; the reward and the explosion's owner are taken from
    // it later.
    m_effectId = argument;
    if (m_mode == 1) m_timer = kTimedDelay;
    return;
  }
  // Any other change is ignored, so a spot can neither be blown unplanted nor blown twice.
  if (m_state != SPOT_PLANTED || state != SPOT_BLOWN) return;
  m_level.NotifyCombatItemChanged(this, SPOT_PLANTED, SPOT_BLOWN);
  m_state = SPOT_BLOWN;
  // If the planter is no longer found the reward is dropped, but the wall still opens and the
  // charge still goes off.
  if (CPlayer* planter = m_level.GetPlayer(m_effectId)) {
    CPlayer::GainExperience(*planter, planter->GetCharacter().experience, 100, m_level);
    planter->GetCharacter().statistics.Add(41, 1);
  }
  m_level.NotifyCombatItemStateEvent(this, 0, 3);
  // One flag at a time: the mesh clears a set of flags only from polygons that carry all of them.
  ChangeFootprintFlags(ExplosivesSpotDetail::kSpotWallFlag, false);
  ChangeFootprintFlags(ExplosivesSpotDetail::kSpotBlockFlag, false);
  const CConfigDatabase* database = m_level.GetConfigDatabase();
  // The mode doubles as the subtype of the charge. Without a database or a matching item there is
  // no explosion, though the spot is already blown and the mesh open.
  const CItemDescription* charge =
      database ? database->FindItemBySubType(ExplosivesSpotDetail::kChargeItemKind, m_mode) : nullptr;
  if (charge && charge->GetKind() == ITEM_KIND_ITEM &&
      charge->GetItem().itemKind == ExplosivesSpotDetail::kChargeItemKind)
    CCombatItemExplosion::Create(m_level, m_ownerSide, m_effectId, m_pose.translation,
                                 charge->GetItem().range, charge->GetItem().efficiency, EXPLOSION_CHARGE);
}

bool CCombatItemExplosivesSpot::Update(float dt) {
  CCombatItem::Update(dt);
  if (m_state == SPOT_BLOWN) return false;
  if (m_state == SPOT_PLANTED && m_mode == 1) {
    // The timer has to fall below zero first. This call still returns true after blowing; the next
    // one sees SPOT_BLOWN and returns false.
    if (m_timer < 0.0f) SetState(SPOT_BLOWN, m_effectId);
    m_timer -= dt;
  }
  return true;
}

void CCombatItemExplosivesSpot::GetAccessPoints(std::vector<CCombatItemAccessPoint>& out) {
  if (!m_layout) return;
  const CMatMatrix33& r = m_layout->m_rotation;
  const CMatVector3& half = m_layout->m_halfExtent;
  const CMatVector3 middle = m_layout->m_position + r.Transform(CMatVector3(half.x, 0.0f, half.z));
  const CMatVector3 back = r.Transform(CMatVector3(0.0f, 0.0f, -half.z));
  // Half the depth plus 5.5 units: with a half depth of 2 the candidates lie 7.5 from the middle,
  // one on each side of the wall. Without depth both fall on the middle.
  const CMatVector3 d = back.Length() > 0.0f ? back + back.Normalized() * 5.5f : back;
  for (const CMatVector3& candidate : {middle + d, middle - d}) {
    CMatVector3 point = candidate;
    if (SnapAccessPoint(m_level, point)) out.push_back({point, middle});
  }
}

}  // namespace Logic::BK

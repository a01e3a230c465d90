/*
 * Watches the soldiers around a mine and turns it into an explosion. Each Update gathers those
 * within the trigger radius, arms the mine as soon as none of them is of the owner's side and,
 * once it is armed, asks FindTrigger for a soldier who sets it off. Arming is never undone, so the
 * owner's side may come back later and the mine stays live.
 */
#include "game/logic/tactical/CCombatItemMine.h"

#include <cmath>

#include "game/logic/data/CItemDescription.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/SideRelation.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CCombatItemExplosion.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerAction.h"
#include "game/logic/tactical/CRaycast.h"

namespace Logic::BK {

namespace MineDetail {
constexpr int32_t kMineItemKind = 2;
constexpr int32_t kDisarmAction = 15;

// The ray runs from 5 above to 15 below, so a point slightly inside the floor still finds it. From
// height 100 with ground at 98 the answer is 99; with nothing hit it is 85 + 1 = 86.
CMatVector3 MineGroundPoint(const CMatVector3& position) {
  const CMatVector3 low = position - CMatVector3(0.0f, 15.0f, 0.0f);
  CMatVector3 hit;
  if (!CRaycast::RaycastSegmentPoint(position + CMatVector3(0.0f, 5.0f, 0.0f), low, CRaycast::RAY_SEGMENT,
                                     hit, -1, CRaycast::kSenderNone))
    hit = low;
  return hit + CMatVector3(0.0f, 1.0f, 0.0f);
}
}  // namespace MineDetail

CCombatItemMine::CCombatItemMine(CCombat& level, int32_t side, int32_t ownerId, int32_t itemId,
                                 const CMatVector3& position)
    : CCombatItemMine(level, side, ownerId, itemId, position, true) {}

CCombatItemMine::CCombatItemMine(CCombat& level, int32_t side, int32_t ownerId, int32_t itemId,
                                 const CMatVector3& position, bool putOnGround)
    : CCombatItem(level, ITEMKIND_MINE, putOnGround ? MineDetail::MineGroundPoint(position) : position,
                  nullptr, ownerId, side, kCamouflage, 1.0f) {
  m_effectId = itemId;
}

CCombatItemMine* CCombatItemMine::Create(CCombat& level, int32_t side, int32_t ownerId, int32_t itemId,
                                         const CMatVector3& position) {
  auto* mine = new CCombatItemMine(level, side, ownerId, itemId, position);
  level.AddCombatItem(mine);
  return mine;
}

// A requirement of 30 gives 60. Zero or less is halved and rounded up instead, so -5 gives -2; an
// item that cannot be found counts as 100.
int32_t CCombatItemMine::GetDifficulty() {
  const CItemDescription* item = FindItemOfItemKind(m_level, m_effectId, MineDetail::kMineItemKind);
  if (!item) return 100;
  const int32_t requirement = item->GetItem().requirement;
  if (requirement > 0) return 2 * requirement;
  return static_cast<int32_t>(std::ceil(static_cast<float>(requirement) * 0.5f));
}

bool CCombatItemMine::IsClearOfOwnSide(const std::vector<CPlayer*>& near) const {
  for (const CPlayer* p : near)
    if (p->GetSide() == m_ownerSide) return false;
  return true;
}

// Takes the first match in the list's order. Although const, it adds to that soldier's statistics,
// so call it once per explosion and not as a mere test.
CPlayer* CCombatItemMine::FindTrigger(const std::vector<CPlayer*>& near) const {
  for (CPlayer* p : near) {
    CPlayerAction* action = p->GetAction();
    // Only work on this very mine protects; disarming another one nearby does not.
    if (action && action->GetType() == MineDetail::kDisarmAction && action->GetTargetId() == m_id) continue;
    const int32_t relation = GetSideRelation(p->GetSide(), m_ownerSide);
    if (relation == 0 || relation == 1) continue;
    // Counted for the soldier alone, never reported to the network.
    CWorldCharacterStatistics& statistics = p->GetCharacter().statistics;
    statistics.Set(14, statistics.Get(14) + 1);
    return p;
  }
  return nullptr;
}

bool CCombatItemMine::Update(float dt) {
  CCombatItem::Update(dt);
  std::vector<CPlayer*> near;
  m_level.QueryPlayersInRadius(m_pose.translation, kTriggerRadius, near, -1, CPlayerFilter(),
                               CHARFLAG_DYING | CHARFLAG_DEAD);
  if (!m_armed) m_armed = IsClearOfOwnSide(near);
  // The order matters: an unarmed mine must not reach FindTrigger, which would count a hit. Arming
  // and going off can fall in the same step.
  if (!m_armed || !FindTrigger(near)) return true;
  camouflage = 0.0f;
  // Without its item there is no blast, yet Update still answers false.
  if (const CItemDescription* item = FindItemOfItemKind(m_level, m_effectId, MineDetail::kMineItemKind))
    CCombatItemExplosion::Create(m_level, m_ownerSide, m_ownerId,
                                 m_pose.translation + CMatVector3(0.0f, 3.0f, 0.0f), item->GetItem().range,
                                 item->GetItem().efficiency, EXPLOSION_MINE);
  return false;
}

}  // namespace Logic::BK

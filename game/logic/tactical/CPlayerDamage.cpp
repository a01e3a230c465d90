// A soldier's damage, its feedback, the stun and gas effects and its death in the level.
#include <algorithm>
#include <vector>

#include "code_shared/base/CBaseRandom.h"
#include "code_shared/base/CMatMath.h"
#include "engine/physics/navigation/CNavMoveEntities.h"
#include "game/logic/CNetwork.h"
#include "game/logic/ai/CHumanReactions.h"
#include "game/logic/ai/CPerceptionConfig.h"
#include "game/logic/ai/CPlayerPerception.h"
#include "game/logic/data/CCharacterDefinition.h"
#include "game/logic/strategic/CCharacterEventQueue.h"
#include "game/logic/strategic/CContainer.h"
#include "game/logic/strategic/CItemStack.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/SideRelation.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CKnowledge.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerAction.h"
#include "game/logic/tactical/CPlayerActionStagger.h"
#include "game/logic/tactical/CPlayerListener.h"
#include "game/logic/tactical/CPlayerPose.h"
#include "game/logic/tactical/CRaycast.h"

namespace Logic::BK {

namespace {

constexpr int32_t kDamageHitNoise = 6;  // the Noise list's seventh value
constexpr uint32_t kDamageAchievementTotal = 100;
constexpr int32_t kDamageAchievement = 18;
constexpr float kDamageEventDelay = 0.2f;
// Witnesses look with the eyes' rays: the sample-line kind sees nothing in a visible fraction, so no witness
// would ever learn of a death.
constexpr int32_t kDamageLineOfFireKind = CRaycast::RAY_EYES;
constexpr int32_t kDamageAllZones = 5;
constexpr int16_t kDamageExtraItem = 809;
// The health compared with this is a whole number, so 0 and below count as dead while 1 does not.
constexpr float kDamageDeadHealth = 1.1920929e-7f;

// Keeps the order of first hits and refuses repeats. Die counts this list to split the experience,
// so a doubled id would take two shares.
void AddAttackerOnce(std::vector<int32_t>& attackers, int32_t id) {
  if (std::find(attackers.begin(), attackers.end(), id) == attackers.end()) attackers.push_back(id);
}

}  // namespace

// The character takes the hit first, and the rest reads damage, flags and the character's state as
// that call leaves them. The order matters: stagger, report, noise and the damage total depend on
// whether this hit put the soldier down.
void CPlayer::TakeDamage(CCombat& level, int32_t zone, uint32_t& damage, uint32_t& flags, float armourFactor,
                         int32_t attackerId, bool report, int32_t damageType) {
  CWorldCharacter& c = *m_character;
  c.TakeDamage(zone, damage, flags, armourFactor, damageType);
  // Once the dying flag is set, a hit neither interrupts or starts an action nor adds an attacker.
  if (!(c.flags & CHARFLAG_DYING)) {
    if (m_action) {
      if (CPlayerAction* leaf = m_action->GetCurrentLeaf()) leaf->InterruptByHit(c.events, damage);
    } else {
      m_action = new CPlayerActionStagger(level, *this);
    }
    // An id of -1 means no attacker, and a hit that ends with zero damage earns no place in the
    // list.
    if (attackerId != -1 && damage > 0) AddAttackerOnce(m_attackers, attackerId);
  }
  if (report) ReportDamage(damage, flags);
  if (!(c.flags & CHARFLAG_DEAD) && damageType == 0 && perception)
    noiseInput += perception->noise[kDamageHitNoise];
  if (GetSide() == 0) level.SetForceReset();
  m_damageThisLevel += damage;
  // Cleared before the check below, so the total only counts while the soldier stays up: hits of
  // 60 and 45 make 105 and reach the achievement, but if the second one downs him the total is 0
  // by then.
  if ((c.flags & (CHARFLAG_DEAD | CHARFLAG_DYING)) || float(c.GetRoundedPoints(0)) < kDamageDeadHealth)
    m_damageThisLevel = 0;
  if (m_damageThisLevel >= kDamageAchievementTotal && GetSide() == 0)
    if (CNetwork* network = level.GetNetwork()) network->UnlockAchievement(kDamageAchievement);
}

// Sends one hit to the listeners at once and to the character's event queue with a short delay. A
// call with no damage and no new flags is silent.
void CPlayer::ReportDamage(uint32_t damage, uint32_t newFlags) {
  if (damage == 0 && newFlags == 0) return;
  CWorldCharacter& c = *m_character;
  const int32_t health = std::max(0, c.GetRoundedPoints(0));
  for (CPlayerListener* l : m_listeners) {
    l->ShowFeedbackMessagePlain(static_cast<int32_t>(damage), static_cast<int32_t>(newFlags));
    l->OnProgress(health, c.GetConditionMaximum(0));
  }
  const float position[3] = {m_groundPosition.x, m_groundPosition.y, m_groundPosition.z};
  const auto post = [&](int32_t type) {
    CCharacterEvent e;
    InitCharacterEvent(e, type, position, kDamageEventDelay);
    c.events.Post(e);
  };
  // The plain hit event goes out for each reported hit, and each newly set flag adds its own, so
  // one hit can post several. Death has none here because Die posts it.
  post(0);
  if (newFlags & CHARFLAG_INJURED) post(1);
  if (newFlags & CHARFLAG_BLEEDING) post(2);
  if (newFlags & CHARFLAG_DYING) post(3);
  if (newFlags & CHARFLAG_STUNNED) post(5);
}

// Stun keeps the longer time and gas takes the newest value: with 3 left, a new 2 leaves the stun
// at 3 but sets the gas to 2. The attacker is recorded even when a mask stops the gas, and so can
// share in the experience.
void CPlayer::ApplyEffect(int32_t kind, int32_t attackerId, float value) {
  AddAttackerOnce(m_attackers, attackerId);
  CWorldCharacter& c = *m_character;
  if (kind == 0) {
    c.stunTimer = std::max(c.stunTimer, value);
  } else if (kind == 1) {
    // The character's own test: a gas mask on the glasses slot.
    if (!c.WearsGasMask()) c.gasExposure = value;
  }
}

// Witnesses are settled first, while the soldier still has the pose he was hit in. Then come the
// action's end, the experience, the death event and the dropped items; listeners, agent and active
// flag follow last.
void CPlayer::Die(const CMatVector3& impulse, int32_t zone, CCombat& level) {
  CWorldCharacter& c = *m_character;
  CBaseRandom* random = level.GetRandom();
  level.AddDeadName(c.GetDefinition().name);

  // A draw of 0.5 gives a radius of 50. Without a random generator it stays at 20, and the loot of
  // other sides and the extra item are skipped too.
  const float radius = 20.0f + 60.0f * static_cast<float>(random ? random->NextUnit() : 0.0);
  std::vector<CPlayer*> near;
  level.QueryPlayersInRadius(m_position, radius, near, GetId(), CPlayerFilter(), CHARFLAG_DEAD);
  CPlayerPose dying;
  dying.InitFromPlayer(*this);
  for (CPlayer* w : near) {
    // The query's result is narrowed again by exact distance, then to soldiers whose side relation
    // to the dead one is 0.
    if (w == this || CMatVector3::Distance(w->GetPosition(), m_position) > radius) continue;
    if (GetSideRelation(w->GetSide(), GetSide()) != 0) continue;
    CPlayerPose witness;
    witness.InitFromPlayer(*w);
    float fraction = 0.0f;
    CMatVector3 point;
    int32_t line = 0;
    EvaluateLineOfFire(kDamageLineOfFireKind, witness, dying, kDamageAllZones, fraction, point, line);
    // One visible part of the body is enough for the witness to learn of the death.
    if (fraction > 0.0f && w->GetPerception())
      w->GetPerception()->GetKnowledge().UpdatePlayer(CKnowledgePlayer(-1, *this, {100.0f, PERCEIVED_SEEN}));
  }

  CancelAction(3);

  const int32_t experience = c.GetDefinition().values[CHARVAL_XP_FOR_KILLING];
  std::vector<CPlayer*> killers;
  for (int32_t id : m_attackers)
    if (CPlayer* a = level.GetPlayer(id); a && a->GetSide() == 0) killers.push_back(a);
  if (!killers.empty()) {
    // Integer division drops the remainder: 100 points among 3 killers give 33 each. Only
    // attackers of side 0 that the level still finds count, and the check for an empty list
    // prevents a division by zero.
    const int32_t share = experience / static_cast<int32_t>(killers.size());
    for (CPlayer* a : killers) GainExperience(*a, a->GetCharacter().experience, share, level);
  }
  m_attackers.clear();

  CCharacterEvent death;
  InitCharacterEventAtOrigin(death, CHAREVENT_DYING, kDamageEventDelay);
  PostCharacterEvent(c, &level.GetReactions(), &level, death);

  // The inventory drops into a scratch container, whose stacks make the list.
  CContainer dropped(0, level.GetConfigDatabase());
  // Side 0 leaves its whole inventory behind, while other sides drop a random selection.
  if (GetSide() == 0)
    c.inventory.DropAll(dropped);
  else if (random)
    c.inventory.DropLoot(dropped, *random);
  std::vector<CItemStack> stacks;
  for (const auto& [key, stack] : dropped.GetSlots()) stacks.push_back(stack);
  if (random && random->NextUnit() > 0.5) {
    // Multiplying by 4 and keeping the upper 32 bits maps the draw to 0 to 3, so the count is 12,
    // 24, 36 or 48. A draw of 0x80000000 gives 2 and therefore 36.
    const uint32_t k = static_cast<uint32_t>((uint64_t(random->NextU32()) * 4) >> 32);
    CItemStack extra;
    extra.id = kDamageExtraItem;
    extra.count = static_cast<int16_t>(12 * (k + 1));
    extra.condition = 0;
    extra.charges = 0;
    stacks.push_back(extra);
  }
  if (!stacks.empty()) level.DropItemsAt(m_position, GetSide() == 0, GetSide() == 0, stacks);

  for (CPlayerListener* l : m_listeners) l->OnDied(impulse, zone);
  // The pointer is cleared right after the release so that nothing can reach the agent through
  // this soldier any more.
  if (m_agent) m_agent->Release();
  m_agent = nullptr;
  m_flags &= ~kFlagActive;
}

}  // namespace Logic::BK

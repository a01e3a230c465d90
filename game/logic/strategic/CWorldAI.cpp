/*
 * Sends the squads of side 2 against locations of side 0 and refills its garrisons. UpdateMinute
 * counts down to a roll that weighs side 0's income share. A won roll, like a call of
 * CounterAttack, ends in LaunchAttack, which builds a squad at a base, picks its target with
 * ChooseAttackTarget and puts off the next roll. The count of attacks launched selects the row of
 * the rank table, so it feeds back into the make-up of later forces. Both counters are saved with
 * the world.
 */
#include "game/logic/strategic/CWorldAI.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "code_shared/base/CBaseRandom.h"
#include "game/logic/data/CLocationDefinition.h"
#include "game/logic/strategic/CWorldLocations.h"
#include "game/logic/strategic/CWorldMap.h"
#include "game/logic/strategic/CWorldObjectLocation.h"
#include "game/logic/strategic/CWorldObjectNPCSquad.h"
#include "game/logic/strategic/CWorldObjectPlayer.h"
#include "game/logic/strategic/CWorldTroopManager.h"

namespace Logic::BK {

namespace {

constexpr int32_t kArmySide = 2;
constexpr int32_t kArmyMaxRoaming = 3;
// Added to what is left of the countdown, not put in its place: a launch from a minute roll waits
// 180 to 195 plus 540, so 720 to 735 minutes.
constexpr int32_t kArmyLaunchPause = 540;
constexpr float kArmyMercenaryReach = 80.0f;

// The upper half of the 64-bit product scales the draw to 0 .. range - 1 without a division: range
// 16 with a draw of 0x80000000 gives 8. Range 0 gives 0, so a caller that indexes a list must rule
// out an empty one first.
uint32_t ArmyDraw(CBaseRandom& random, uint32_t range) {
  return static_cast<uint32_t>((uint64_t(range) * random.NextU32()) >> 32);
}

}  // namespace

// clang-format off
const int8_t CWorldAI::kRankTable[2][CWorldAI::kRankRows][10] = {
    {
        {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 2}, {1, 1, 1, 1, 1, 1, 1, 1, 2, 2},
        {1, 1, 1, 1, 1, 1, 2, 2, 2, 2}, {1, 1, 1, 1, 2, 2, 2, 2, 2, 2}, {1, 1, 1, 2, 2, 2, 2, 2, 2, 2},
        {1, 1, 2, 2, 2, 2, 2, 2, 2, 3}, {1, 2, 2, 2, 2, 2, 2, 2, 2, 3}, {1, 2, 2, 2, 2, 2, 2, 2, 3, 3},
        {2, 2, 2, 2, 2, 2, 2, 3, 3, 3}, {2, 2, 2, 2, 2, 2, 3, 3, 3, 3}, {2, 2, 2, 2, 2, 3, 3, 3, 3, 3},
        {2, 2, 2, 2, 3, 3, 3, 3, 3, 4}, {2, 2, 2, 3, 3, 3, 3, 3, 3, 4}, {2, 2, 3, 3, 3, 3, 3, 3, 3, 4},
        {2, 3, 3, 3, 3, 3, 3, 3, 3, 4}, {3, 3, 3, 3, 3, 3, 3, 3, 4, 4}, {3, 3, 3, 3, 3, 3, 3, 4, 4, 4},
        {3, 3, 3, 3, 3, 3, 4, 4, 4, 4}, {3, 3, 3, 3, 3, 3, 4, 4, 4, 5}, {3, 3, 3, 3, 3, 4, 4, 4, 4, 5},
        {3, 3, 3, 3, 4, 4, 4, 4, 4, 5}, {3, 3, 3, 4, 4, 4, 4, 4, 4, 5}, {3, 3, 4, 4, 4, 4, 4, 4, 5, 5},
        {3, 4, 4, 4, 4, 4, 4, 4, 5, 5}, {3, 4, 4, 4, 4, 4, 4, 5, 5, 5}, {3, 4, 4, 4, 4, 4, 5, 5, 5, 5},
    },
    {
        {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 2}, {1, 1, 1, 1, 1, 1, 1, 1, 2, 2},
        {1, 1, 1, 1, 1, 2, 2, 2, 2, 2}, {1, 1, 1, 2, 2, 2, 2, 2, 2, 2}, {2, 2, 2, 2, 2, 2, 2, 2, 2, 2},
        {2, 2, 2, 2, 2, 2, 2, 2, 3, 3}, {2, 2, 2, 2, 2, 2, 2, 3, 3, 3}, {2, 2, 2, 2, 2, 3, 3, 3, 3, 3},
        {2, 2, 2, 3, 3, 3, 3, 3, 3, 3}, {2, 3, 3, 3, 3, 3, 3, 3, 3, 3}, {3, 3, 3, 3, 3, 3, 3, 3, 3, 3},
        {3, 3, 3, 3, 3, 3, 3, 3, 3, 4}, {3, 3, 3, 3, 3, 3, 3, 3, 4, 4}, {3, 3, 3, 3, 3, 3, 3, 4, 4, 4},
        {3, 3, 3, 3, 3, 3, 4, 4, 4, 4}, {3, 3, 3, 3, 3, 4, 4, 4, 4, 4}, {3, 3, 3, 3, 4, 4, 4, 4, 4, 4},
        {3, 3, 3, 4, 4, 4, 4, 4, 4, 4}, {4, 4, 4, 4, 4, 4, 4, 4, 4, 4}, {4, 4, 4, 4, 4, 4, 4, 4, 4, 4},
        {4, 4, 4, 4, 4, 4, 4, 4, 5, 5}, {4, 4, 4, 4, 4, 4, 5, 5, 5, 5}, {4, 4, 4, 4, 4, 5, 5, 5, 5, 5},
        {4, 4, 4, 4, 4, 5, 5, 5, 5, 5}, {4, 4, 4, 4, 5, 5, 5, 5, 5, 5},
        // Later forces of this mode keep the strength of the 26th: a row of rank 0 would send them empty.
        {4, 4, 4, 4, 5, 5, 5, 5, 5, 5},
    },
};
// clang-format on

CWorldAI::CWorldAI(int32_t mode, CBaseRandom& random, CWorldMap& worldMap, CWorldTroopManager& troops)
    : CFileObject(kTagWorldAI, GetFileObjectVersion(kTagWorldAI)),
      m_mode(mode),
      m_random(random),
      m_worldMap(worldMap),
      m_troops(troops) {
  // The callback captures these pointers and not this object; it stays usable as long as the
  // locations and the troop manager live.
  CWorldLocations* locations = &worldMap.GetLocations();
  CWorldTroopManager* manager = &troops;
  troops.chooseAttackTarget = [locations, manager](CWorldObjectNPCSquad& squad,
                                                   uint32_t seed) -> CWorldObject* {
    return ChooseAttackTarget(squad.position, *locations, *manager, seed);
  };
}

// Both counters start at 0, so what an older record lacks keeps that value. With a countdown of 0
// the next UpdateMinute rolls at once.
bool CWorldAI::Load(CBaseStreamIn& in, uint16_t version) {
  countdown = 0;
  attacksLaunched = 0;
  uint32_t value = 0;
  if (version == 1) {
    uint32_t count = 0;
    in >> count;
    // The old record's values are dropped; a count beyond the bytes left is a damaged record.
    if (!in.CanHold(count, 4)) {
      in.MarkFailed();
      return false;
    }
    for (uint32_t i = 0; i < count; ++i) in >> value;
  } else if (version == 2) {
    in >> value;
    attacksLaunched = static_cast<int32_t>(value);
  } else {
    uint32_t stored = 0;
    in >> stored >> value;
    countdown = static_cast<int32_t>(stored);
    attacksLaunched = static_cast<int32_t>(value);
  }
  return !in.HasFailed();
}

bool CWorldAI::Save(CBaseStreamOut& out) {
  // The order must match the newest branch of Load: countdown first, then the number of attacks.
  out << static_cast<uint32_t>(countdown) << static_cast<uint32_t>(attacksLaunched);
  return true;
}

void CWorldAI::UpdateMinute() {
  if (countdown > 0) --countdown;
  if (countdown != 0) return;
  // Set before the roll, so a lost roll also waits 180 to 195 minutes for the next one.
  countdown = 180 + static_cast<int32_t>(ArmyDraw(m_random, 16));
  // Without any income the share is not a number and no comparison holds.
  const float share = m_worldMap.GetLocations().GetIncomeShareOfSide0();
  // The draw is scaled to 0 up to but not including 1, so the share is the chance: 0.25 wins for
  // draws below 0x40000000. In float the largest draws would round up to 1.
  if (!(double(share) > double(m_random.NextU32()) * 0x1p-32)) return;
  // The force grows with the share: 4 to 6 soldiers below 0.1, 6 to 8 below 0.3, 6 to 10 below
  // 0.5, else 8 to 12.
  int32_t soldiers = 0;
  if (share < 0.1f) {
    soldiers = 4 + static_cast<int32_t>(ArmyDraw(m_random, 3));
  } else if (share < 0.3f) {
    soldiers = 6 + static_cast<int32_t>(ArmyDraw(m_random, 3));
  } else if (share < 0.5f) {
    soldiers = 6 + static_cast<int32_t>(ArmyDraw(m_random, 5));
  } else {
    soldiers = 8 + static_cast<int32_t>(ArmyDraw(m_random, 5));
  }
  LaunchAttack(soldiers);
}

// The returns before a squad is taken leave the countdown alone; once a squad has been built the
// pause is added even if it is disbanded again.
void CWorldAI::LaunchAttack(int32_t soldiers) {
  if (soldiers <= 0) return;
  int32_t roaming = 0;
  for (const auto& squad : m_troops.GetNPCSquads()) {
    // Squads standing at their own location are garrisons for this count and do not use up the
    // limit.
    if (squad->IsActive() && squad->side == kArmySide && !squad->IsAtOwnLocation()) ++roaming;
  }
  if (roaming >= kArmyMaxRoaming) return;
  std::vector<CWorldObjectLocation*> bases;
  for (const auto& location : m_worldMap.GetLocations().GetAll()) {
    if (location->definition.enemyBase && location->side == kArmySide) bases.push_back(location.get());
  }
  if (bases.empty()) return;
  const CWorldObjectLocation& base = *bases[ArmyDraw(m_random, static_cast<uint32_t>(bases.size()))];
  CWorldObjectNPCSquad& squad = m_troops.GetFreeNPCSquad();
  for (int32_t i = 0; i < soldiers; ++i) {
    const std::string name = RandomArmyName();
    if (!name.empty()) squad.AddMember(name);
  }
  squad.side = kArmySide;
  // The position must be set before the target is chosen, because the choice measures its
  // distances from it.
  squad.SetPosition(base.position.x, base.position.y);
  CWorldObjectLocation* target =
      ChooseAttackTarget(squad.position, m_worldMap.GetLocations(), m_troops, m_random.NextU32());
  // A force without a way to its target would stand at the base for good and count as roaming.
  if (target && squad.SetTarget(target, 1, false)) {
    // Counts just the forces that really set out, so a failed launch does not move the rank table
    // on.
    ++attacksLaunched;
  } else {
    squad.Disband();
  }
  countdown += kArmyLaunchPause;
}

std::string CWorldAI::RandomArmyName() {
  const int32_t mode = m_mode == 1 ? 1 : 0;
  // The clamp keeps the row inside the table for late attacks and for loaded counts. With 2
  // attacks launched the row holds eight 1s and two 2s, so a soldier has rank 2 in two of ten
  // draws.
  const int32_t row = std::clamp(attacksLaunched, 0, kRankRows - 1);
  const int32_t rank = kRankTable[mode][row][ArmyDraw(m_random, 10)];
  return m_troops.CreateCharacterName(rank, kArmySide);
}

// Two separate answers: a force sized by the location's income, which obeys the limits of
// LaunchAttack, and the force its definition may list. An income below 300 gives 0 soldiers, which
// LaunchAttack turns away.
void CWorldAI::CounterAttack(const CWorldObjectLocation& location) {
  const int32_t income = location.definition.income;
  int32_t soldiers = 0;
  if (income < 300) {
    soldiers = 0;
  } else if (income < 2000) {
    soldiers = 4 + static_cast<int32_t>(ArmyDraw(m_random, 3));
  } else if (income < 3000) {
    soldiers = 6 + static_cast<int32_t>(ArmyDraw(m_random, 5));
  } else {
    soldiers = 8 + static_cast<int32_t>(ArmyDraw(m_random, 5));
  }
  LaunchAttack(soldiers);
  if (!location.definition.counterAttack) return;
  const SLocationCounterAttack& record = *location.definition.counterAttack;
  // This force skips the roaming limit and changes neither the countdown nor the attack count. Its
  // ranks come from the record, with rank 1 at index 0, and not from the rank table.
  CWorldObjectNPCSquad& squad = m_troops.GetFreeNPCSquad();
  for (int32_t rank = 1; rank <= 5; ++rank) {
    for (int32_t i = 0; i < record.counts[rank - 1]; ++i) {
      const std::string name = m_troops.CreateCharacterName(rank, kArmySide);
      if (!name.empty()) squad.AddMember(name);
    }
  }
  if (squad.members.empty()) return;
  squad.side = kArmySide;
  squad.SetPosition(record.x, record.y);
  if (CWorldObjectLocation* target = m_worldMap.GetLocations().FindNearestLocation(record.x, record.y))
    squad.SetTarget(target, 1, false);
}

// Adds at most one soldier of rank 1 to a location per call, so a garrison fills up to its
// defender slots over several calls.
void CWorldAI::ReinforceGarrisons() {
  for (const auto& location : m_worldMap.GetLocations().GetAll()) {
    if (location->side != kArmySide) continue;
    const int32_t members = location->garrison ? location->garrison->GetMemberCount() : 0;
    if (members >= location->definition.defenderSlots) continue;
    // The lower the loyalty, the likelier the soldier: loyalty 30 lets draws 0 to 69 through,
    // which is 70 percent; loyalty 100 lets none through.
    if (static_cast<int32_t>(ArmyDraw(m_random, 100)) >= 100 - location->loyalty) continue;
    if (!location->garrison) {
      CWorldObjectNPCSquad& squad = m_troops.GetFreeNPCSquad();
      squad.side = kArmySide;
      // The squad must be attached before the soldier is created, as he is added through the
      // location's garrison.
      location->SetGarrison(&squad);
    }
    const std::string name = m_troops.CreateCharacterName(1, kArmySide);
    if (!name.empty()) location->garrison->AddMember(name);
  }
}

CWorldObjectLocation* ChooseAttackTarget(const CMatVector2& point, const CWorldLocations& locations,
                                         const CWorldTroopManager& troops, uint32_t seed) {
  // A generator of its own makes the choice repeat for the same seed and world state, and costs
  // the caller's generator no draws here.
  CBaseRandom random(seed);
  CWorldObjectLocation* best = nullptr;
  float bestScore = 0.0f;
  for (const auto& location : locations.GetAll()) {
    if (location->side != 0) continue;
    const float dx = location->position.x - point.x, dy = location->position.y - point.y;
    const float distance = std::sqrt(dx * dx + dy * dy);
    const float income = static_cast<float>(locations.GetLocationIncome(*location));
    int32_t mercenaries = 0;
    for (const auto& mercenary : troops.GetMercenaries()) {
      if (location->DistanceTo(mercenary->position.x, mercenary->position.y) <= kArmyMercenaryReach)
        ++mercenaries;
    }
    const int32_t garrison = location->garrison ? location->garrison->GetMemberCount() : 0;
    int32_t attackers = 0;
    for (const auto& squad : troops.GetNPCSquads()) {
      if (squad->side == kArmySide && squad->target == location.get()) ++attackers;
    }
    // Example: a draw of 500, income 1500, two defenders, no mercenary near, distance 400 and one
    // squad already on its way give 500 + 1500 - 600 - 400 - 1000 = 0. The last term spreads the
    // forces over several targets.
    const float score = static_cast<float>(ArmyDraw(random, 2000)) + income - 300.0f * float(garrison) -
                        1000.0f * float(mercenaries) - distance - 1000.0f * float(attackers);
    // The first candidate is taken whatever its score, so a negative score can still win. On a tie
    // the earlier location stays.
    if (!best || score > bestScore) {
      best = location.get();
      bestScore = score;
    }
  }
  return best;
}

}  // namespace Logic::BK

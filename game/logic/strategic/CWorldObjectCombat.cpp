/*
 * Keeps the two squad lists of a map battle and carries it from joining to its end. Squads enter
 * through AddAttacker and AddDefender, AutoResolveStep removes members one at a time by weighted
 * draws, and Resolve settles the location under the battle and sets the listed squads idle. The
 * lists hold plain pointers the battle does not own, so a squad must stay alive while it is
 * listed. The random generator is passed in by reference, so the number and order of draws affect
 * whatever is drawn from it later.
 */
#include "game/logic/strategic/CWorldObjectCombat.h"

#include <algorithm>
#include <cmath>

#include "code_shared/base/CBaseRandom.h"
#include "game/logic/CNetwork.h"
#include "game/logic/data/CCharacterDefinition.h"
#include "game/logic/data/CConfigDatabase.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/CWorldLocations.h"
#include "game/logic/strategic/CWorldMap.h"
#include "game/logic/strategic/CWorldObjectNPCSquad.h"
#include "game/logic/strategic/CWorldTroopManager.h"

namespace Logic::BK {

namespace {

constexpr int32_t kCombatHeldAchievement = 72;

// Scales a 32-bit random number to 0..range-1 by keeping the high half of the product: with range
// 30, a number halfway up gives 15. A range of 0 gives 0.
uint32_t CombatDraw(CBaseRandom& random, uint32_t range) {
  return static_cast<uint32_t>((uint64_t(range) * random.NextU32()) >> 32);
}

}  // namespace

CWorldObjectCombat::CWorldObjectCombat(int32_t id, CWorldEventLog* log, CBaseRandom& random, CWorldMap& map)
    : CWorldObject(WOBJ_BATTLE, id, log), m_random(random), m_map(map) {}

CWorldObjectCombat::~CWorldObjectCombat() = default;

void CWorldObjectCombat::Add(std::vector<CWorldObjectSquad*>& side, CWorldObjectSquad& squad) {
  // A repeated add leaves the lists and the squad's state untouched, so a squad cannot stand on
  // both sides.
  if (IsParticipant(squad)) return;
  side.push_back(&squad);
  squad.state = squad.IsActive() ? SQUAD_IN_BATTLE : SQUAD_IDLE;
}

void CWorldObjectCombat::AddAttacker(CWorldObjectSquad& squad) { Add(attackers, squad); }

void CWorldObjectCombat::AddDefender(CWorldObjectSquad& squad) { Add(defenders, squad); }

bool CWorldObjectCombat::IsParticipant(const CWorldObject& object) const {
  const auto same = [&](const CWorldObjectSquad* s) { return s->kind == object.kind && s->id == object.id; };
  return std::any_of(attackers.begin(), attackers.end(), same) ||
         std::any_of(defenders.begin(), defenders.end(), same);
}

bool CWorldObjectCombat::HasNoPlayerSquads() const {
  const auto player = [](const CWorldObjectSquad* s) { return s->kind == WOBJ_PLAYER_SQUAD; };
  return std::none_of(attackers.begin(), attackers.end(), player) &&
         std::none_of(defenders.begin(), defenders.end(), player);
}

CWorldObjectLocation* CWorldObjectCombat::GetLocationHere() const {
  CWorldObjectLocation* location = m_map.GetLocations().FindLocationAt(position.x, position.y);
  // The comparison is exact: a battle elsewhere inside the location's area gets no location, and
  // Resolve then changes no owner and writes no record.
  if (!location || location->position.x != position.x || location->position.y != position.y) return nullptr;
  return location;
}

bool CWorldObjectCombat::IsLocationDefended() const {
  const CWorldObjectLocation* location = GetLocationHere();
  return location && location->HasDefendersPresent();
}

void CWorldObjectCombat::RemoveInactiveParticipants() {
  for (auto* side : {&attackers, &defenders}) {
    side->erase(
        std::remove_if(side->begin(), side->end(), [](const CWorldObjectSquad* s) { return !s->IsActive(); }),
        side->end());
  }
}

bool CWorldObjectCombat::PickMember(const std::vector<CWorldObjectSquad*>& side, CWorld& world,
                                    int32_t& squadIndex, std::string& name) {
  uint32_t total = 0;
  for (const CWorldObjectSquad* squad : side)
    total += static_cast<uint32_t>(std::max(squad->GetMemberCount(), 0));
  if (total == 0) return false;
  uint32_t n = CombatDraw(m_random, total);
  for (const CWorldObjectSquad* squad : side) {
    const uint32_t count = static_cast<uint32_t>(std::max(squad->GetMemberCount(), 0));
    // n counts through the squads as if they stood in one line: with squads of 3 and 4 members and
    // n = 5, the first is skipped, n becomes 2 and the second squad's third name is taken.
    if (n >= count) {
      n -= count;
      continue;
    }
    // Battles fought out here hold computer-controlled squads only.
    const CWorldObjectNPCSquad* npc = world.GetTroops().GetNPCSquad(squad->index);
    // The draw was made over GetMemberCount, so n is checked against the name list itself before
    // it is used as an index.
    if (!npc || n >= npc->members.size()) return false;
    squadIndex = squad->index;
    name = npc->members[n];
    return true;
  }
  return false;
}

int32_t GetBattleStrength(CWorld& world, const std::string& name) {
  // Adding 0.5 before floor rounds halves up: level 3 with a combat strength of 2.5 gives 6.
  if (const CWorldCharacter* character = world.FindCharacter(name);
      character && character->QualifiesForSquadGrowth())
    return character->experience.level +
           static_cast<int32_t>(std::floor(character->GetCombatStrength() + 0.5f));
  const CCharacterDefinition* definition = world.GetConfig().FindCharacterDefinition(name);
  return definition ? definition->values[CHARVAL_LEVEL] : 0;
}

void CWorldObjectCombat::AutoResolveStep(CWorld& world) {
  if (CombatDraw(m_random, 30) != 0) return;
  int32_t defenderSquad = -1, attackerSquad = -1;
  std::string defender, attacker;
  const bool hasDefender = PickMember(defenders, world, defenderSquad, defender);
  const bool hasAttacker = PickMember(attackers, world, attackerSquad, attacker);
  if (!hasDefender || !hasAttacker) return;
  const int32_t diff =
      std::clamp(GetBattleStrength(world, defender) - GetBattleStrength(world, attacker), -4, 4);
  // The attacker falls on threshold of the 10 possible draws: equal strength gives 5, a defender
  // ahead by 4 or more gives 9, one behind by 4 or more gives 1. Neither side is ever certain to
  // win a step.
  const uint32_t threshold = static_cast<uint32_t>(std::max(diff + 5, 1));
  CWorldTroopManager& troops = world.GetTroops();
  if (CombatDraw(m_random, 10) < threshold) {
    troops.GetNPCSquad(attackerSquad)->RemoveMember(attacker);
  } else {
    troops.GetNPCSquad(defenderSquad)->RemoveMember(defender);
  }
}

void CWorldObjectCombat::Resolve(CWorld& world) {
  RemoveInactiveParticipants();
  if (!IsActive()) return;
  if (CWorldObjectLocation* location = GetLocationHere()) {
    if (!defenders.empty() || IsLocationDefended()) {
      location->AddBattleRecord(world.seconds);
      if (location->side == 0 && HasNoPlayerSquads() && location->network)
        location->network->UnlockAchievement(kCombatHeldAchievement);
    } else {
      // Attackers cannot be empty here, since the battle is active and has no defenders. Any
      // attacking side other than 2 hands the location to side 0, so side 1 squads take it for
      // side 0.
      location->SetOwner(attackers.front()->side == 2 ? 2 : 0, world);
    }
  }
  // This must follow the ownership decision, which reads both lists. Once they are cleared,
  // IsActive answers false.
  for (auto* side : {&attackers, &defenders}) {
    for (CWorldObjectSquad* squad : *side) squad->state = SQUAD_IDLE;
    side->clear();
  }
}

}  // namespace Logic::BK

// The world's encounters: the map grid, what the watching objects notice, battles where hostile squads and
// locations meet, the per-minute battle step, the pending sector entry and the groups that enter with it.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "game/logic/ai/CSpatialGrid.h"
#include "game/logic/data/CLocationDefinition.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/CWorldEventLog.h"
#include "game/logic/strategic/CWorldLocations.h"
#include "game/logic/strategic/CWorldMap.h"
#include "game/logic/strategic/CWorldObjectCombat.h"
#include "game/logic/strategic/CWorldObjectNPCSquad.h"
#include "game/logic/strategic/CWorldObjectPlayer.h"
#include "game/logic/strategic/CWorldObjectPlayerSquad.h"
#include "game/logic/strategic/CWorldTroopManager.h"
#include "game/logic/strategic/SideRelation.h"

namespace Logic::BK {

namespace {

constexpr float kEncounterRange = 80.0f;
// Practically zero: a squad has to stand exactly on the location's position to pass this distance
// test.
constexpr float kEncounterOnLocation = 1.1920929e-7f;
// Grid keys carry the object's kind above bit 28 and its id in the 28 bits below; this mask cuts
// out the id.
constexpr int32_t kEncounterIdMask = 0x0FFFFFFF;
// The most civilians one location sends into a level.
constexpr int64_t kMaxCiviliansPerLocation = 1000;

// The map is flat: its y becomes the grid's z, and the height stays 0.
CMatVector3 EncounterPoint(const CMatVector2& p) { return CMatVector3(p.x, 0.0f, p.y); }

bool EncounterHostile(int32_t a, int32_t b) { return GetSideRelation(a, b) == RELATION_HOSTILE; }

float EncounterDistance(const CMatVector2& a, const CMatVector2& b) {
  const float dx = b.x - a.x, dy = b.y - a.y;
  return std::sqrt(dx * dx + dy * dy);
}

// Whether the segment a-b meets the rectangle (slab test over the segment's parameter).
bool EncounterSegmentCrosses(const CMatVector2& a, const CMatVector2& b, const SLocationRect& r) {
  float t0 = 0.0f, t1 = 1.0f;
  const float start[2] = {a.x, a.y}, delta[2] = {b.x - a.x, b.y - a.y};
  const float lo[2] = {r.x0, r.y0}, hi[2] = {r.x1, r.y1};
  for (int axis = 0; axis < 2; ++axis) {
    // A segment parallel to this axis' edges would divide by zero, so only its start is tested,
    // with the upper edge counted as outside.
    if (delta[axis] == 0.0f) {
      if (start[axis] < lo[axis] || start[axis] >= hi[axis]) return false;
      continue;
    }
    float u0 = (lo[axis] - start[axis]) / delta[axis], u1 = (hi[axis] - start[axis]) / delta[axis];
    // A segment running towards smaller coordinates meets the far edge first; the swap puts entry
    // before exit.
    if (u0 > u1) std::swap(u0, u1);
    t0 = std::max(t0, u0);
    t1 = std::min(t1, u1);
    if (t0 > t1) return false;
  }
  return true;
}

}  // namespace

// The grid holds positions as of this call, so it has to be rebuilt after objects move and before
// perception or encounters query it. Squads at their own location are left out: they are met
// through the location, which is entered without conditions.
void CWorld::RebuildGrid() {
  m_grid->Clear();
  for (const auto& squad : m_troops->GetPlayerSquads()) {
    if (!squad->members.empty())
      m_grid->Insert(GetGridKey(squad->kind, squad->id), EncounterPoint(squad->position));
  }
  for (const auto& squad : m_troops->GetNPCSquads()) {
    if (squad->IsActive() && !squad->IsAtOwnLocation())
      m_grid->Insert(GetGridKey(squad->kind, squad->id), EncounterPoint(squad->position));
  }
  for (const auto& location : m_worldMap->GetLocations().GetAll())
    m_grid->Insert(GetGridKey(location->kind, location->id), EncounterPoint(location->position));
}

// Replaces the observer's percepts from scratch. The grid query is only a coarse filter, widened
// by the encounter range; Perceive gets each candidate together with the current time. Objects of
// side 6 and of the observer's own side are skipped, and an observer without perception is left
// alone.
void CWorld::RefreshPerception(CWorldObject& observer) {
  CWorldPerception* perception = observer.GetPerception();
  if (!perception) return;
  perception->percepts.clear();
  std::vector<int> keys;
  m_grid->Query(EncounterPoint(observer.position), perception->radius + kEncounterRange, keys,
                GetGridKey(observer.kind, observer.id));
  for (const int key : keys) {
    // The key is split back into kind and id; an object that can't be found any more gives null
    // and is passed over.
    CWorldObject* other = FindWorldObject(key >> 28, key & kEncounterIdMask);
    if (other && other->side != 6 && other->side != observer.side)
      perception->Perceive(observer, *other, seconds);
  }
}

// Works in three steps whose order matters: refresh the observers' percepts, clear the known marks
// that must be earned anew, then set them from what side 0's squads and locations perceive. Side
// 2's squads refresh their percepts too, but these don't make anything known here.
void CWorld::UpdatePerception() {
  const auto& locations = m_worldMap->GetLocations().GetAll();
  for (const auto& squad : m_troops->GetPlayerSquads()) {
    if (!squad->members.empty()) RefreshPerception(*squad);
  }
  for (const auto& location : locations) {
    if (location->side == 0) RefreshPerception(*location);
  }
  for (const auto& squad : m_troops->GetNPCSquads()) {
    if (!squad->members.empty() && squad->side == 2) RefreshPerception(*squad);
  }
  // The army's squads count as known only while someone sees them.
  for (const auto& squad : m_troops->GetNPCSquads()) {
    // Has to come before the two loops below, which set the mark again for whatever is still
    // perceived. Squads of other sides that have members keep the mark once they have it.
    if (squad->members.empty() || squad->side == 2) squad->known = false;
  }
  for (const auto& squad : m_troops->GetPlayerSquads()) {
    if (squad->members.empty()) continue;
    for (const SPercept& percept : squad->perception.percepts) {
      CWorldObject* seen = FindWorldObject(percept.kind, percept.id);
      if (!seen) continue;
      if (!seen->known) {
        if (seen->kind == WOBJ_LOCATION) m_eventLog->Add({seconds, 11, seen->id});
        // For side 2 the known mark was just cleared, so it can't tell a new sighting from a
        // continued one; equal first and last sighting times are required as well.
        if (seen->kind == WOBJ_NPC_SQUAD && seen->firstSeen == seen->lastSeen)
          m_eventLog->Add({seconds, 2, squad->index});
      }
      // Set at once, so a second observer in the same pass logs nothing more. Player squads are
      // handled before locations, so when both see a new squad, event 2 is logged and not event
      // 12.
      seen->known = true;
    }
  }
  for (const auto& location : locations) {
    if (location->side != 0) continue;
    for (const SPercept& percept : location->perception.percepts) {
      CWorldObject* seen = FindWorldObject(percept.kind, percept.id);
      if (!seen) continue;
      if (!seen->known && seen->kind == WOBJ_NPC_SQUAD && seen->firstSeen == seen->lastSeen)
        m_eventLog->Add({seconds, 12, location->id});
      seen->known = true;
    }
  }
}

// Answers the first battle in the list that has the squad on either side, or null when it is in
// none.
CWorldObjectCombat* CWorld::FindBattleOf(const CWorldObject& squad) const {
  for (const auto& battle : m_battles) {
    if (battle->IsParticipant(squad)) return battle.get();
  }
  return nullptr;
}

// Looks for contacts in two passes: player squads against squads in range, the location under them
// and their target, then side 2's squads against locations and targets. The second pass needs no
// range test against player squads, because the first has already covered those pairs. StartBattle
// may be called repeatedly for the same pair, since it looks for a running battle first.
void CWorld::CheckEncounters() {
  CWorldLocations& locations = m_worldMap->GetLocations();
  std::vector<int> keys;
  // The grid finds what lies strictly within its radius; the range itself still counts.
  const float reach = std::nextafter(kEncounterRange, FLT_MAX);
  for (const auto& squad : m_troops->GetPlayerSquads()) {
    if (!squad->IsActive()) continue;
    keys.clear();
    m_grid->Query(EncounterPoint(squad->position), reach, keys, GetGridKey(squad->kind, squad->id));
    for (const int key : keys) {
      // Locations are in the grid too, but being near one is not enough; they are handled below by
      // the position the squad stands on.
      if ((key >> 28) != WOBJ_NPC_SQUAD) continue;
      CWorldObjectNPCSquad* other = m_troops->GetNPCSquad(key & kEncounterIdMask);
      // The distance is measured again from the current positions, as the grid may hold older
      // ones. Exactly 80 counts as contact.
      if (other && EncounterHostile(squad->side, other->side) &&
          EncounterDistance(squad->position, other->position) <= kEncounterRange)
        StartBattle(*squad, *other);
    }
    if (CWorldObjectLocation* location = locations.FindLocationAt(squad->position.x, squad->position.y)) {
      if (EncounterHostile(squad->side, location->side)) {
        // The squad need not have chosen this location as its target: passing over hostile ground
        // is enough.
        StartBattle(*squad, *location);
      } else if (location->garrison && location->garrison->state == SQUAD_IN_BATTLE) {
        // Passing the battle itself lets the squad join its friends' fight without naming an
        // opponent.
        if (CWorldObjectCombat* battle = FindBattleOf(*location->garrison)) StartBattle(*squad, *battle);
      }
    }
    if (squad->state == SQUAD_AT_TARGET && squad->target &&
        EncounterHostile(squad->side, squad->target->side)) {
      // Squads sent to the same target attack together: with two on the way, the first to arrive
      // holds back until the second is at the target as well.
      const bool waiting = std::any_of(
          m_troops->GetPlayerSquads().begin(), m_troops->GetPlayerSquads().end(), [&](const auto& other) {
            return other.get() != squad.get() && other->target == squad->target &&
                   other->state != SQUAD_AT_TARGET;
          });
      if (!waiting) StartBattle(*squad, *squad->target);
    }
  }
  for (const auto& squad : m_troops->GetNPCSquads()) {
    if (squad->side != 2) continue;
    if (squad->state == SQUAD_TRAVELLING) {
      CWorldObjectLocation* location = locations.FindLocationAt(squad->position.x, squad->position.y);
      // Side 2's squads can be stopped on the way by any hostile location they cross, not only by
      // the one they were sent to.
      if (location && EncounterHostile(squad->side, location->side)) StartBattle(*squad, *location);
    } else if (squad->state == SQUAD_AT_TARGET && squad->target &&
               EncounterHostile(squad->side, squad->target->side)) {
      StartBattle(*squad, *squad->target);
    }
  }
}

// Finds or creates the battle for this meeting, then puts the squad on one side and its opponent
// on the other. The opponent may be a location, a squad or a battle already running; the last is
// joined directly. Existing battles are reused through the opponent, so several squads attacking
// one garrison end up in one battle.
void CWorld::StartBattle(CWorldObjectSquad& squad, CWorldObject& opponent) {
  if (squad.kind == WOBJ_NPC_SQUAD && opponent.kind != WOBJ_BATTLE && opponent.kind != WOBJ_MERCENARY) {
    // The opponent replaces the squad's earlier target, and idle is neither of the two states in
    // which CheckEncounters starts a fight for side 2.
    squad.target = &opponent;
    squad.state = SQUAD_IDLE;
  }
  CWorldObjectSquad* opposing = nullptr;
  CWorldObjectCombat* battle = nullptr;
  if (opponent.kind == WOBJ_LOCATION) {
    auto& location = static_cast<CWorldObjectLocation&>(opponent);
    opposing = location.garrison;
    if (!opposing) {
      // Without a garrison, the first active player squad standing on the location takes the
      // defence. If there is none either, opposing stays null and only the calling squad is added.
      for (const auto& player : m_troops->GetPlayerSquads()) {
        if (player->IsActive() && DistanceBetween(location, *player) <= kEncounterOnLocation) {
          opposing = player.get();
          break;
        }
      }
    }
  } else if (opponent.kind == WOBJ_PLAYER_SQUAD || opponent.kind == WOBJ_NPC_SQUAD) {
    opposing = static_cast<CWorldObjectSquad*>(&opponent);
  } else if (opponent.kind == WOBJ_BATTLE) {
    battle = static_cast<CWorldObjectCombat*>(&opponent);
  }
  if (!battle && opposing) battle = FindBattleOf(*opposing);
  if (!battle) {
    auto created = std::make_unique<CWorldObjectCombat>(++idCounter, m_eventLog.get(), m_random, *m_worldMap);
    if (opponent.kind == WOBJ_LOCATION) {
      created->position = opponent.position;
    } else {
      // Squads meet halfway: (100, 200) and (160, 240) give a battle at (130, 220). A fight for a
      // location stays at the location.
      created->position = {(squad.position.x + opponent.position.x) * 0.5f,
                           (squad.position.y + opponent.position.y) * 0.5f};
    }
    m_battles.push_back(std::move(created));
    // The list holds owning pointers, so this address stays valid when the list grows.
    battle = m_battles.back().get();
  }
  // Must be read before the squad is added below, otherwise it would always look like an old
  // participant.
  const bool joined = !battle->IsParticipant(squad);
  bool first = false;
  // Picks the side by the first squad already there. In a new battle the calling squad attacks.
  // Otherwise it attacks if it is not hostile to the first attacker, or, when there are only
  // defenders, if it is hostile to the first of them. So a squad hostile to the first attacker is
  // put among the defenders.
  if (!battle->attackers.empty()) {
    first = !EncounterHostile(squad.side, battle->attackers.front()->side);
  } else if (battle->defenders.empty()) {
    first = true;
  } else {
    first = EncounterHostile(squad.side, battle->defenders.front()->side);
  }
  if (first) {
    battle->AddAttacker(squad);
    if (opposing) battle->AddDefender(*opposing);
  } else {
    battle->AddDefender(squad);
    if (opposing) battle->AddAttacker(*opposing);
  }
  // A squad already fighting meets its opponent again at every step; only its joining is told.
  if (!joined) return;
  if (opponent.side == 0) {
    // Post also informs the mail service, while Add below only logs. A squad that joins a running
    // battle matches neither kind here, so only event 4 can follow.
    if (opponent.kind == WOBJ_LOCATION) m_eventLog->Post(opponent.id, 5);
    if (opponent.kind == WOBJ_PLAYER_SQUAD) m_eventLog->Post(opponent.id, 3);
  }
  if (squad.side == 0) m_eventLog->Add({seconds, 4, squad.id});
}

// Battles without player squads are fought out here step by step; those with player squads stay
// until one side is empty and are offered for entry by FindPendingEntry. Participants are pruned
// after the fighting step, so losses of this step already decide whether the battle goes on.
void CWorld::UpdateBattles() {
  for (size_t i = 0; i < m_battles.size();) {
    CWorldObjectCombat& battle = *m_battles[i];
    if (battle.HasNoPlayerSquads()) battle.AutoResolveStep(*this);
    battle.RemoveInactiveParticipants();
    if (!battle.attackers.empty() && !battle.defenders.empty()) {
      ++i;
      continue;
    }
    battle.Resolve(*this);
    // The entry holds a plain pointer to the battle, which the erase below destroys. The entry
    // itself stays, with its position.
    if (m_pendingEntry && m_pendingEntry->target == &battle) m_pendingEntry->target = nullptr;
    // The next battle moves into slot i, so the index is not advanced here.
    m_battles.erase(m_battles.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

// Offers one entry at a time, and battles go before peaceful arrivals. Any earlier entry is
// dropped first, so with nothing to offer there is no pending entry afterwards.
void CWorld::FindPendingEntry() {
  m_pendingEntry.reset();
  for (const auto& battle : m_battles) {
    // A defended location qualifies even while one of the lists is empty; other battles need
    // squads on both sides. Battles without player squads are left to UpdateBattles.
    const bool qualifies =
        battle->IsLocationDefended() || (!battle->attackers.empty() && !battle->defenders.empty());
    if (!qualifies || battle->HasNoPlayerSquads()) continue;
    m_pendingEntry = std::make_unique<SPendingEntry>();
    m_pendingEntry->position = battle->position;
    m_pendingEntry->target = battle.get();
    return;
  }
  for (const auto& squad : m_troops->GetPlayerSquads()) {
    if (squad->state != SQUAD_AT_TARGET || !squad->target || squad->target->kind != WOBJ_LOCATION) continue;
    auto& location = static_cast<CWorldObjectLocation&>(*squad->target);
    const int32_t relation = GetSideRelation(squad->side, location.side);
    // Arrivals at hostile locations are for CheckEncounters, which turns them into battles.
    if (relation == RELATION_HOSTILE) continue;
    // An allied location passes to side 0 as soon as the squad arrives; with other non-hostile
    // relations the owner stays.
    if (relation == RELATION_ALLIED) location.SetOwner(0, *this);
    m_pendingEntry = std::make_unique<SPendingEntry>();
    m_pendingEntry->position = location.position;
    // Here the target is the arriving squad and not the location, which is why CollectEntryGroups
    // checks the kind before treating it as a battle.
    m_pendingEntry->target = squad.get();
    squad->ClearRoute();
    return;
  }
}

// Builds the list of who enters the level around the pending position: nearby player squads,
// mercenaries without a squad, NPC squads with their orders, then civilians per location. Player
// groups normally come first; only the fallback at the end appends one last. Without a pending
// entry the list is empty.
std::vector<SEntryGroup> CWorld::CollectEntryGroups() const {
  std::vector<SEntryGroup> groups;
  if (!m_pendingEntry) return groups;
  const CMatVector2 p = m_pendingEntry->position;
  const CWorldLocations& locations = m_worldMap->GetLocations();
  const CWorldObjectLocation* here = locations.FindLocationAt(p.x, p.y);
  const SSectorEntry* sector = m_worldMap->FindSectorAt(p.x, p.y);
  // Stays null for a peaceful arrival or when the battle has ended meanwhile; the participant
  // tests below then don't apply.
  const CWorldObjectCombat* battle = m_pendingEntry->target && m_pendingEntry->target->kind == WOBJ_BATTLE
                                         ? static_cast<const CWorldObjectCombat*>(m_pendingEntry->target)
                                         : nullptr;
  const auto distance = [&](const CWorldObject& object) {
    // Inside a location the distance is measured from the location, otherwise from the entry point
    // itself.
    return here ? here->DistanceTo(object.position.x, object.position.y) : object.DistanceTo(p.x, p.y);
  };
  const auto addPlayerSquad = [&](const CWorldObjectPlayerSquad& squad) {
    // The reference is only good until the next emplace_back, which may move the groups; it is
    // filled completely before that.
    SEntryGroup& group = groups.emplace_back();
    for (const CWorldObjectPlayer* member : squad.members) group.names.push_back(member->character.name);
    group.side = 0;
    group.position = squad.position;
    group.order.first = InitAIOrderRef(squad.index);
  };
  bool playerSide = false;
  for (const auto& squad : m_troops->GetPlayerSquads()) {
    if (!squad->IsActive()) continue;
    // Squads that take part in the battle come along even from beyond the range.
    if (distance(*squad) <= kEncounterRange || (battle && battle->IsParticipant(*squad))) {
      addPlayerSquad(*squad);
      playerSide = true;
    }
  }
  if (here && here->loneMercenaries > 0) {
    // Mercenaries without a squad share one group at the location's position and get no order
    // reference.
    SEntryGroup& group = groups.emplace_back();
    group.side = 0;
    group.position = here->position;
    for (const auto& mercenary : m_troops->GetMercenaries()) {
      if (mercenary->assignment != ASSIGN_SQUAD &&
          locations.FindLocationAt(mercenary->position.x, mercenary->position.y) == here)
        group.names.push_back(mercenary->character.name);
    }
    playerSide = true;
  }
  const std::vector<CWorldObjectLocation*> sectorLocations =
      sector ? locations.GetLocationsInSector(sector->id) : std::vector<CWorldObjectLocation*>{};
  for (const auto& squad : m_troops->GetNPCSquads()) {
    if (!squad->IsActive()) continue;
    // The upper edges are excluded, so a squad on the border of two adjoining sectors belongs to
    // just one of them.
    const bool inSector = sector && sector->rect.x0 <= squad->position.x &&
                          squad->position.x < sector->rect.x1 && sector->rect.y0 <= squad->position.y &&
                          squad->position.y < sector->rect.y1;
    const bool atHome = squad->IsAtOwnLocation();
    // Outside the sector a squad needs to be within range and away from its own location, or to
    // take part in the battle. A garrison 50 away at home in the next sector therefore stays out
    // unless it is fighting.
    if (!inSector && (atHome || distance(*squad) > kEncounterRange) &&
        !(battle && battle->IsParticipant(*squad)))
      continue;
    SEntryGroup& group = groups.emplace_back();
    group.names = squad->members;
    group.side = squad->side;
    group.position = squad->position;
    group.order.kind = AIORDER_FOLLOW_SQUAD;
    group.order.first = InitAIOrderRef(squad->index);
    if (atHome && squad->home && sector && squad->home->definition.sectorId == sector->id) {
      // A garrison at home in this sector holds its location and needs no route, so the steps
      // below are skipped.
      group.order.kind = AIORDER_HOLD_LOCATION;
      group.order.second = InitAIOrderRef(squad->home->id);
      continue;
    }
    squad->GetRoutePoints(group.route);
    const std::vector<CMatVector2>& route = group.route;
    for (const CWorldObjectLocation* location : sectorLocations) {
      if (!EncounterHostile(squad->side, location->side)) continue;
      bool crosses = false;
      // A route of fewer than two points has no segment and crosses nothing. If several hostile
      // locations are crossed, the last one in the list becomes the order's goal.
      for (size_t k = 1; k < route.size() && !crosses; ++k) {
        for (const SLocationRect& rect : location->definition.areas)
          crosses = crosses || EncounterSegmentCrosses(route[k - 1], route[k], rect);
      }
      if (crosses) {
        group.order.kind = AIORDER_ATTACK_LOCATION;
        group.order.second = InitAIOrderRef(location->id);
      }
    }
    // A force sent against a location of this sector, or one that has arrived at a hostile one (its way
    // and target are gone then), names it: its soldiers walk on to the location's grounds instead of having
    // no way left and leaving the level at once.
    if (group.order.kind == AIORDER_FOLLOW_SQUAD) {
      const CWorldObjectLocation* goal = nullptr;
      float nearest = FLT_MAX;
      for (const CWorldObjectLocation* location : sectorLocations) {
        const bool target = squad->target == location;
        if (!target && !(route.empty() && EncounterHostile(squad->side, location->side))) continue;
        // The value -1 lies below any real distance, so the squad's own target wins even when a
        // hostile location is only 30 away. The kind of the order stays as it is; only its second
        // reference is filled.
        const float d = target ? -1.0f : EncounterDistance(squad->position, location->position);
        if (d < nearest) {
          nearest = d;
          goal = location;
        }
      }
      if (goal) group.order.second = InitAIOrderRef(goal->id);
    }
  }
  for (const CWorldObjectLocation* location : sectorLocations) {
    int64_t count = 0;
    if (location->side != 0) {
      // A negative population or loyalty gives no civilians rather than a wrapped-around crowd.
      const int64_t product = int64_t(location->loyalty + 40) * location->definition.militiaSlots;
      const uint32_t people = product > 0 ? static_cast<uint32_t>(product) : 0u;
      // Truncates, and 0.01f is slightly below 0.01: loyalty 60 with 50 slots gives 100 * 50 =
      // 5000 and then 49 civilians, not 50. Loyalty of -40 or less gives none.
      count = static_cast<int64_t>(double(people) * double(0.01f));
    } else {
      count = locations.GetFreeMilitiaSlots(*location);
    }
    if (count <= 0) continue;
    // The slots come from locations.txt: bounded like the defenders drawn per rank.
    count = std::min(count, kMaxCiviliansPerLocation);
    SEntryGroup& group = groups.emplace_back();
    // The names stay empty; the size of the list carries the number of civilians.
    group.names.assign(static_cast<size_t>(count), std::string());
    group.side = 5;
    group.position = location->position;
    group.order.kind = AIORDER_LOCATION_CIVILIANS;
    group.order.second = InitAIOrderRef(location->id);
  }
  // If neither a squad nor a lone mercenary was close enough, the nearest active player squad is
  // added whatever its distance. Only when no squad is active does the list stay without a player
  // group.
  if (!playerSide) {
    const CWorldObjectPlayerSquad* nearest = nullptr;
    float best = FLT_MAX;
    for (const auto& squad : m_troops->GetPlayerSquads()) {
      if (!squad->IsActive()) continue;
      const float d = squad->DistanceTo(p.x, p.y);
      if (d < best) {
        best = d;
        nearest = squad.get();
      }
    }
    if (nearest) addPlayerSquad(*nearest);
  }
  return groups;
}

// Judges by what is known, not by what is there: an undiscovered location or an unseen squad gives
// no threat. A location counts only if the point lies on it, a squad up to and including the
// encounter range. Sides 0, 1 and 5 are never a threat.
bool CWorld::IsPointThreatened(float x, float z) const {
  const auto threatening = [](int32_t side) { return side != 0 && side != 1 && side != 5; };
  const CWorldObjectLocation* location = m_worldMap->GetLocations().FindLocationAt(x, z);
  if (location && location->known && threatening(location->side)) return true;
  for (const auto& squad : m_troops->GetNPCSquads()) {
    if (squad->IsActive() && squad->known && threatening(squad->side) &&
        EncounterDistance(squad->position, {x, z}) <= kEncounterRange)
      return true;
  }
  return false;
}

}  // namespace Logic::BK

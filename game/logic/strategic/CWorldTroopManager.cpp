/*
 * Keeps the mercenaries, player squads and NPC squads of the world map, names generic soldiers,
 * moves the squads, and saves and reloads them all. The manager owns these objects; squads point
 * at their mercenaries, while a mercenary names its squad by index through its assignment, so the
 * two can disagree until UpdateMinute evens them out. A squad's index is its place in the list, so
 * empty squads stay there and are reused. UpdateSquads handles movement and arrivals, UpdateMinute
 * the rest of the routine work. Save and Load walk the same fields in the same order and have to
 * be changed together.
 */
#include "game/logic/strategic/CWorldTroopManager.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "code_shared/base/CBaseRandom.h"
#include "code_shared/base/CMatVector3.h"
#include "engine/physics/navigation/NavigationFunctions.h"
#include "game/logic/CNetwork.h"
#include "game/logic/data/CCharacterDefinition.h"
#include "game/logic/data/CConfigDatabase.h"
#include "game/logic/data/CLocationDefinition.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/CWorldMap.h"
#include "game/logic/strategic/CWorldObjectLocation.h"
#include "game/logic/strategic/CWorldObjectNPCSquad.h"
#include "game/logic/strategic/CWorldObjectPlayer.h"
#include "game/logic/strategic/CWorldObjectPlayerSquad.h"

namespace Logic::BK {

namespace {

// Stride of the pool index: six sides for each of five ranks fill the 30 pools.
constexpr int32_t kTroopPoolSides = 6;
constexpr int32_t kTroopMaxMembers = 6;
// Added to fatigue and taken from stamina alike: an hour's walk costs 3.6 of each.
constexpr float kTroopFatiguePerMinute = 0.06f;
constexpr int32_t kTroopPositionClass = 1;
constexpr int32_t kTroopMeshFilter = 6;

// Ranks start at 1, sides at 0: rank 3, side 2 gives 6 * 2 + 2 = 14, and rank 5, side 5 gives 29,
// the last pool. Callers check both ranges first, as nothing here does.
int32_t TroopPoolIndex(int32_t rank, int32_t side) { return kTroopPoolSides * (rank - 1) + side; }

}  // namespace

// The name pools are filled once, here, so a definition added later is not drawn. Config and
// random are held by reference and must outlive the manager.
CWorldTroopManager::CWorldTroopManager(const CConfigDatabase& config, CBaseRandom& random, CWorldMap* map,
                                       CWorldEventLog* eventLog, CNetwork* network,
                                       CharacterLookup findCharacter)
    : CFileObject(kTagTroopManager, GetFileObjectVersion(kTagTroopManager)),
      m_config(config),
      m_random(random),
      m_map(map),
      m_eventLog(eventLog),
      m_network(network),
      m_findCharacter(std::move(findCharacter)) {
  // Sides 0, 4 and 5 give no generic soldiers; sides above 5 would address no pool.
  for (const auto& [name, definition] : m_config.GetCharacters()) {
    const int32_t level = definition->values[CHARVAL_LEVEL];
    const int32_t side = definition->side;
    if (level < 1 || level > 5 || side < 1 || side > 3) continue;
    m_namePools[TroopPoolIndex(level, side)].push_back(name);
  }
}

// Defaulted here, where the squad and mercenary types are complete; the header only declares them,
// and unique_ptr needs the full type to delete.
CWorldTroopManager::~CWorldTroopManager() = default;

// Gives a new squad what it shares with the others. Without a map it gets no mesh, which
// RejoinSquadsAfterLevel tests for before it looks for a path.
void CWorldTroopManager::Attach(CWorldObjectSquad& squad) const {
  squad.eventLog = m_eventLog;
  if (!m_map) return;
  squad.navMesh = m_map->GetNavMesh();
  squad.locations = &m_map->GetLocations();
}

// Side 0 draws from the pool of side 1, as the constructor fills none for it. An empty result also
// stands for a rank or side out of range.
std::string CWorldTroopManager::CreateCharacterName(int32_t rank, int32_t side) {
  if (rank < 1 || rank > 5 || side < 0 || side > 5) return {};
  const std::vector<std::string>& pool = m_namePools[TroopPoolIndex(rank, side == 0 ? 1 : side)];
  if (pool.empty()) return {};
  // Scales the draw to an index without a modulo: with 3 names and a draw of 0x80000000 the
  // product is 0x180000000, whose upper half is 1. The index stays below the pool size.
  return pool[static_cast<size_t>((uint64_t(pool.size()) * m_random.NextU32()) >> 32)];
}

// A repeated call for the same name uses up no number and unlocks nothing. The counter is raised
// before use and saved with the troops, so a number is not given out again after a load.
CWorldObjectPlayer& CWorldTroopManager::AddMercenary(CWorldCharacter& character, uint32_t hireTime) {
  if (CWorldObjectPlayer* existing = FindPlayerObject(character.name)) return *existing;
  ++m_nextObjectNumber;
  auto mercenary =
      std::make_unique<CWorldObjectPlayer>(character, static_cast<int32_t>(m_nextObjectNumber), hireTime);
  mercenary->eventLog = m_eventLog;
  if (m_map) mercenary->locations = &m_map->GetLocations();
  m_mercenaries.push_back(std::move(mercenary));
  if (m_network) {
    // A negative value means that recruiting this character unlocks nothing.
    const int32_t achievement = character.GetDefinition().values[CHARVAL_RECRUIT_ACHIEVEMENT];
    if (achievement >= 0) m_network->UnlockAchievement(achievement);
    // The new mercenary is already in the list, so this holds from the sixth one on.
    if (m_mercenaries.size() > 5) m_network->UnlockAchievement(kManyMercenariesAchievement);
  }
  return *m_mercenaries.back();
}

// Unhooks the mercenary from its squad, or from the count of its location, before destroying it.
// An unknown number changes nothing.
void CWorldTroopManager::RemoveMercenary(int32_t number) {
  auto it = std::find_if(m_mercenaries.begin(), m_mercenaries.end(),
                         [&](const auto& m) { return m->id == number; });
  if (it == m_mercenaries.end()) return;
  CWorldObjectPlayer& mercenary = **it;
  CWorldObjectPlayerSquad* squad =
      mercenary.assignment == ASSIGN_SQUAD ? GetPlayerSquad(mercenary.assignmentTarget) : nullptr;
  if (squad) {
    squad->RemoveMember(mercenary);
  } else if (mercenary.locations) {
    if (CWorldObjectLocation* location =
            mercenary.locations->FindLocationAt(mercenary.position.x, mercenary.position.y))
      --location->loneMercenaries;
  }
  // A mercenary out of its assignment is still listed by its squad until the next minute.
  for (const auto& listing : m_playerSquads) listing->RemoveMember(mercenary);
  // This destroys the object, so it comes after the squads, which hold plain pointers, have let go
  // of it.
  m_mercenaries.erase(it);
}

// Works one way: those already there are told of the newcomer, but the newcomer is not told of
// them.
void CWorldTroopManager::NotifyNewcomer(const CWorldObjectPlayer& newcomer) {
  for (const auto& m : m_mercenaries) {
    if (m.get() != &newcomer && m->assignment != ASSIGN_UNAVAILABLE)
      m->character.NotifyRelation(newcomer.character, 1);
  }
}

CWorldObjectPlayer* CWorldTroopManager::FindPlayerObject(const std::string& name) const {
  for (const auto& mercenary : m_mercenaries) {
    if (mercenary->character.name == name) return mercenary.get();
  }
  return nullptr;
}

// Searches by the number given at hiring, not by place in the list, because places shift when a
// mercenary is removed.
CWorldObjectPlayer* CWorldTroopManager::FindMercenaryByNumber(int32_t number) const {
  for (const auto& mercenary : m_mercenaries) {
    if (mercenary->id == number) return mercenary.get();
  }
  return nullptr;
}

// The mercenary is set straight onto its squad's position; the path only serves to work out the
// minutes it pays for. Without a squad, a mesh or a path it stays where it is and pays nothing.
void CWorldTroopManager::RejoinSquadsAfterLevel() {
  for (const auto& mercenary : m_mercenaries) {
    if (mercenary->assignment != ASSIGN_SQUAD) continue;
    CWorldObjectPlayerSquad* squad = GetPlayerSquad(mercenary->assignmentTarget);
    if (!squad || !squad->navMesh) continue;
    // Where the level left the mercenary must lie on the world mesh for a way back to be found.
    CMatVector3 left(mercenary->position.x, 0.0f, mercenary->position.y);
    uint32_t polygon = 0;
    if (!Navigation::FindNearestPoint(kTroopPositionClass, *squad->navMesh, left, polygon, kTroopMeshFilter))
      continue;
    std::vector<CMatVector2> path;
    // Map positions are flat: their y went into z for the mesh and comes back out of z here.
    if (!squad->FindPath(path, {left.x, left.z}, 1, false)) continue;
    CWorldCharacter& c = mercenary->character;
    const float minutes = float(squad->GetTravelMinutes(path));
    // A walk of 100 minutes adds 6. The ceiling values[0] is raised to at least 0, because clamp
    // is undefined when its upper bound lies below the lower one.
    c.fatigue =
        std::clamp(c.fatigue + kTroopFatiguePerMinute * minutes, 0.0f, float(std::max(0, c.values[0])));
    c.stamina = std::clamp(c.stamina - kTroopFatiguePerMinute * minutes, 0.0f, float(GetMarchReserve(c)));
    mercenary->SetPosition(squad->position.x, squad->position.y);
  }
}

// Makes the squad the garrison of the location it reached, taking in the old garrison and sending
// on what does not fit. The cast relies on the caller having checked that the target is a
// location.
void CWorldTroopManager::ArriveAtLocation(CWorldObjectNPCSquad& squad) {
  auto* location = static_cast<CWorldObjectLocation*>(squad.target);
  if (CWorldObjectNPCSquad* old = location->garrison; old && old != &squad) {
    // Cleared before the merge, so the location does not go on pointing at the squad that is being
    // merged away.
    location->SetGarrison(nullptr);
    squad.MergeFrom(*old);
  }
  const int32_t slots = std::max(location->definition.defenderSlots, 0);
  if (squad.side == 2 && squad.GetMemberCount() > slots) {
    // The arriving squad still has members, so it cannot be handed back as the free one. If the
    // list grows, the reference to it holds, as the list stores pointers.
    CWorldObjectNPCSquad& split = GetFreeNPCSquad();
    split.side = squad.side;
    split.position = squad.position;
    // With 8 members and 5 slots the three at the front leave and the other five keep their order.
    while (squad.GetMemberCount() > slots) {
      split.AddMember(squad.members.front());
      squad.members.erase(squad.members.begin());
    }
    CWorldObject* next = chooseAttackTarget ? chooseAttackTarget(split, 0) : nullptr;
    // A target the split squad cannot be set on counts as no choice, so the surplus does not stay
    // behind without a route.
    if (!next || !split.SetTarget(next, 1, false)) split.Disband();
  }
  squad.ClearRoute();
  location->SetGarrison(&squad);
}

void CWorldTroopManager::UpdateSquads(float seconds) {
  for (size_t i = 0; i < m_playerSquads.size(); ++i) {
    CWorldObjectPlayerSquad& squad = *m_playerSquads[i];
    squad.Update(seconds);
    if (squad.state != SQUAD_AT_TARGET || !squad.target || squad.target->kind != WOBJ_PLAYER_SQUAD) continue;
    CWorldObjectPlayerSquad* other = GetPlayerSquad(squad.target->id);
    // Six together at most: 4 + 2 merges, 4 + 3 does not. The arriving squad goes into the one it
    // reached.
    if (other && other != &squad && squad.GetMemberCount() + other->GetMemberCount() < kTroopMaxMembers + 1)
      other->MergeFrom(squad);
    // Done whether or not they merged, so a squad too large to join ends its route here too.
    squad.ClearRoute();
  }
  // By index with the size read anew, because ArriveAtLocation can append a squad, which would
  // break iterators. An appended squad gets its first step in this same pass; a reused one further
  // up waits for the next call.
  for (size_t i = 0; i < m_npcSquads.size(); ++i) {
    CWorldObjectNPCSquad& squad = *m_npcSquads[i];
    squad.Update(seconds);
    // The sides must be equal; a location of a merely allied side gets no garrison this way.
    if (squad.state == SQUAD_AT_TARGET && squad.target && squad.target->kind == WOBJ_LOCATION &&
        squad.target->side == squad.side)
      ArriveAtLocation(squad);
  }
}

// Mercenaries go first, so that a change of assignment in their minute already counts when the
// squads are cleared of strangers. Perception and speed are then worked out from the members left.
void CWorldTroopManager::UpdateMinute(uint32_t now) {
  ++minutesUpdated;
  for (size_t i = 0; i < m_mercenaries.size(); ++i) m_mercenaries[i]->UpdateMinute(now, *this);
  const int32_t gasStations =
      m_map ? m_map->GetLocations().CountPlayerLocationsByFunction(LOCFN_GAS_STATION) : 0;
  for (const auto& squad : m_playerSquads) {
    // Backwards, so that a removal does not shift members still to be checked. The index is
    // lowered after the comparison and so runs from size - 1 down to 0.
    for (size_t i = squad->members.size(); i-- > 0;) {
      CWorldObjectPlayer& member = *squad->members[i];
      if (member.assignment != ASSIGN_SQUAD || member.assignmentTarget != squad->index)
        squad->RemoveMember(member);
    }
    squad->UpdatePerceptionAndSpeed(now, gasStations);
  }
}

// Only the state is reset on reuse, so the caller must set what else it needs. A squad that is not
// filled is still free, and the next call returns it again.
CWorldObjectPlayerSquad& CWorldTroopManager::GetFreePlayerSquad() {
  for (const auto& squad : m_playerSquads) {
    if (squad->members.empty()) {
      squad->state = 0;
      return *squad;
    }
  }
  m_playerSquads.push_back(
      std::make_unique<CWorldObjectPlayerSquad>(static_cast<int32_t>(m_playerSquads.size())));
  Attach(*m_playerSquads.back());
  return *m_playerSquads.back();
}

// The sign is tested before the cast, which would turn -1 into a huge index. Squads without
// members are returned too.
CWorldObjectPlayerSquad* CWorldTroopManager::GetPlayerSquad(int32_t index) const {
  if (index < 0 || static_cast<size_t>(index) >= m_playerSquads.size()) return nullptr;
  return m_playerSquads[static_cast<size_t>(index)].get();
}

// A reused squad keeps the side and position of its last use, which is why ArriveAtLocation sets
// both.
CWorldObjectNPCSquad& CWorldTroopManager::GetFreeNPCSquad() {
  for (const auto& squad : m_npcSquads) {
    if (squad->members.empty()) {
      squad->state = 0;
      return *squad;
    }
  }
  m_npcSquads.push_back(std::make_unique<CWorldObjectNPCSquad>(static_cast<int32_t>(m_npcSquads.size())));
  Attach(*m_npcSquads.back());
  return *m_npcSquads.back();
}

CWorldObjectNPCSquad* CWorldTroopManager::GetNPCSquad(int32_t index) const {
  if (index < 0 || static_cast<size_t>(index) >= m_npcSquads.size()) return nullptr;
  return m_npcSquads[static_cast<size_t>(index)].get();
}

// Needs a map, which Load checks. The second pass compares floats exactly, so it matches only a
// squad standing on the very coordinates of the location.
CWorldObjectLocation* CWorldTroopManager::FindGarrisonLocation(const CMatVector2& position) const {
  const CWorldLocations& locations = m_map->GetLocations();
  if (CWorldObjectLocation* location = locations.FindLocationAt(position.x, position.y)) return location;
  for (const auto& location : locations.GetAll()) {
    if (location->position.x == position.x && location->position.y == position.y) return location.get();
  }
  return nullptr;
}

bool CWorldTroopManager::Save(CBaseStreamOut& out) {
  out << m_nextObjectNumber << static_cast<uint32_t>(m_mercenaries.size());
  for (const auto& m : m_mercenaries) {
    // These three stand before the object because Load needs them to construct the mercenary it
    // then reads into.
    out << m->character.name << static_cast<uint32_t>(m->id) << m->hireTime;
    WriteObject(out, *m);
  }
  out << static_cast<uint32_t>(m_playerSquads.size());
  for (const auto& squad : m_playerSquads) {
    out << static_cast<uint32_t>(squad->members.size());
    for (const CWorldObjectPlayer* m : squad->members) out << static_cast<uint32_t>(m->id);
    WriteObject(out, *squad);
  }
  out << static_cast<uint32_t>(m_npcSquads.size());
  for (const auto& squad : m_npcSquads) {
    // The object comes before its members here, the reverse of the player squads.
    WriteObject(out, *squad);
    out << static_cast<uint32_t>(squad->members.size());
    for (const std::string& name : squad->members) out << name;
    // A garrison always stands at its location, so this is the squad's place at its own location; it is
    // also set for a location without an area, which no point lies inside.
    out << static_cast<uint8_t>(squad->IsGarrison() ? 1 : 0);
  }
  // A pointer means nothing in a file, so the target is written as kind and id for readTarget to
  // look up.
  const auto writeTarget = [&](const CWorldObjectSquad& squad) {
    out << static_cast<uint8_t>(squad.target ? 1 : 0);
    if (!squad.target) return;
    out << static_cast<uint32_t>(squad.target->kind) << static_cast<uint32_t>(squad.target->id)
        << static_cast<uint32_t>(squad.routeAppend ? 1 : 0) << static_cast<uint32_t>(squad.routeMode);
  };
  // After both lists, because a target may be a squad that comes later in them than the one
  // pursuing it.
  for (const auto& squad : m_playerSquads) writeTarget(*squad);
  for (const auto& squad : m_npcSquads) writeTarget(*squad);
  return true;
}

// Every count is checked against the bytes left; unknown members, squads and target kinds are skipped, and
// a mercenary without its world character fails the load (its record's length would be unknown otherwise
// only by chance).
bool CWorldTroopManager::Load(CBaseStreamIn& in, uint16_t) {
  // The locations outlive a load into the same world; the squads they point at do not.
  if (m_map) {
    for (const auto& location : m_map->GetLocations().GetAll()) location->garrison = nullptr;
  }
  // From here the old troops are gone; a load that fails later does not bring them back.
  m_mercenaries.clear();
  m_playerSquads.clear();
  m_npcSquads.clear();
  const auto fail = [&] {
    in.MarkFailed();
    return false;
  };
  uint32_t count = 0;
  in >> m_nextObjectNumber >> count;
  // A mercenary takes at least a name length, number, hire time and an object header.
  if (!in.CanHold(count, 18)) return fail();
  for (uint32_t i = 0; i < count; ++i) {
    std::string name;
    uint32_t number = 0, hired = 0;
    in >> name >> number >> hired;
    // The stream is tested before the lookup, so a name that was not read in full is not searched
    // for.
    CWorldCharacter* character = m_findCharacter && !in.HasFailed() ? m_findCharacter(name) : nullptr;
    if (!character) return fail();
    // Built directly and not through AddMercenary, which would give a new number and unlock
    // achievements again.
    auto mercenary = std::make_unique<CWorldObjectPlayer>(*character, static_cast<int32_t>(number), hired);
    mercenary->eventLog = m_eventLog;
    if (m_map) mercenary->locations = &m_map->GetLocations();
    if (!ReadObject(in, *mercenary)) return fail();
    m_mercenaries.push_back(std::move(mercenary));
  }
  in >> count;
  // At least 10 bytes: 4 for the member count and 6 for the object header, the same header that is
  // part of the 18 above.
  if (!in.CanHold(count, 10)) return fail();
  for (uint32_t i = 0; i < count; ++i) {
    auto squad = std::make_unique<CWorldObjectPlayerSquad>(static_cast<int32_t>(m_playerSquads.size()));
    Attach(*squad);
    uint32_t members = 0;
    in >> members;
    if (!in.CanHold(members, 4)) return fail();
    std::vector<CWorldObjectPlayer*> found;
    for (uint32_t k = 0; k < members; ++k) {
      uint32_t number = 0;
      in >> number;
      if (CWorldObjectPlayer* m = FindMercenaryByNumber(static_cast<int32_t>(number))) found.push_back(m);
    }
    // The members come back as they were saved: no one rejoins, no relation changes, no rest is lost.
    for (CWorldObjectPlayer* m : found) {
      // Those beyond the limit are left out of the squad but remain in the list of mercenaries.
      if (squad->members.size() < CWorldObjectPlayerSquad::kMaxMembers) squad->members.push_back(m);
    }
    if (!ReadObject(in, *squad)) return fail();
    m_playerSquads.push_back(std::move(squad));
  }
  in >> count;
  if (!in.CanHold(count, 10)) return fail();
  for (uint32_t i = 0; i < count; ++i) {
    auto squad = std::make_unique<CWorldObjectNPCSquad>(static_cast<int32_t>(m_npcSquads.size()));
    Attach(*squad);
    if (!ReadObject(in, *squad)) return fail();
    uint32_t members = 0;
    in >> members;
    if (!in.CanHold(members, 4)) return fail();
    for (uint32_t k = 0; k < members && !in.HasFailed(); ++k) {
      std::string name;
      in >> name;
      squad->members.push_back(name);
    }
    uint8_t garrison = 0;
    in >> garrison;
    if (in.HasFailed()) return fail();
    if (garrison && m_map) {
      if (CWorldObjectLocation* location = FindGarrisonLocation(squad->position)) {
        const CMatVector2 kept = squad->position;
        location->SetGarrison(squad.get());
        // Whatever SetGarrison does to the position, the squad ends up exactly where it was saved.
        squad->position = kept;
      }
    }
    m_npcSquads.push_back(std::move(squad));
  }
  // A target cut short leaves the squad without one; the failed stream is noticed after both
  // loops.
  const auto readTarget = [&](CWorldObjectSquad& squad) {
    uint8_t has = 0;
    in >> has;
    if (!has || in.HasFailed()) return;
    uint32_t kind = 0, id = 0, append = 0, mode = 0;
    in >> kind >> id >> append >> mode;
    if (in.HasFailed()) return;
    CWorldObject* target = nullptr;
    // An id has meaning only with its kind, as squad 3 and location 3 are different objects. An
    // index out of range gives null.
    if (kind == WOBJ_PLAYER_SQUAD) target = GetPlayerSquad(static_cast<int32_t>(id));
    if (kind == WOBJ_NPC_SQUAD) target = GetNPCSquad(static_cast<int32_t>(id));
    if (kind == WOBJ_LOCATION && m_map)
      target = m_map->GetLocations().FindLocationById(static_cast<int32_t>(id));
    if (!target) return;
    // The route was saved with the squad: planning it again would lose how far the squad had come and,
    // with the append flag, add the last leg twice. The next pursuit step plans when the target moved.
    squad.target = target;
    squad.routeMode = static_cast<int32_t>(mode);
    squad.routeAppend = append != 0;
  };
  for (const auto& squad : m_playerSquads) readTarget(*squad);
  for (const auto& squad : m_npcSquads) readTarget(*squad);
  if (in.HasFailed()) return false;
  // The mercenaries standing alone at each location are counted as they move, never saved: count them
  // again from where the loaded ones stand.
  if (m_map) {
    for (const auto& location : m_map->GetLocations().GetAll()) location->loneMercenaries = 0;
    for (const auto& mercenary : m_mercenaries) {
      if (mercenary->assignment != ASSIGN_SQUAD) mercenary->ChangeLoneCount(+1);
    }
  }
  return true;
}

}  // namespace Logic::BK

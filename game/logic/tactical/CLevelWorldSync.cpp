/*
 * Groups the level's soldiers by their squad in the world and carries what happens in the level
 * back to the world map. The constructor fills m_groups from the local and AI controls, keyed by
 * the lone key, a player squad's index, or kNPCSquadKey plus an NPC squad's index. Sync drops the
 * dead and the gone, moves the squads and hands over locations whose holder changed. CanLeave
 * judges by the same groups and squad positions. Teardown runs Sync, stores the items and resolves
 * the pending battle, in that order.
 */
#include "game/logic/tactical/CLevelWorldSync.h"

#include <algorithm>
#include <map>

#include "game/logic/ai/CArmy.h"
#include "game/logic/ai/CPlayerControlAI.h"
#include "game/logic/data/CLocationDefinition.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/CWorldLocations.h"
#include "game/logic/strategic/CWorldMap.h"
#include "game/logic/strategic/CWorldObjectCombat.h"
#include "game/logic/strategic/CWorldObjectLocation.h"
#include "game/logic/strategic/CWorldObjectNPCSquad.h"
#include "game/logic/strategic/CWorldObjectPlayer.h"
#include "game/logic/strategic/CWorldObjectPlayerSquad.h"
#include "game/logic/strategic/CWorldTroopManager.h"
#include "game/logic/strategic/SideRelation.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CCombatItemContainer.h"
#include "game/logic/tactical/CCombatItemDoor.h"
#include "game/logic/tactical/CCombatItemExplosivesSpot.h"
#include "game/logic/tactical/CKnowledge.h"
#include "game/logic/tactical/CLevelInfo.h"
#include "game/logic/tactical/CLevelSector.h"
#include "game/logic/tactical/CPathManager.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerControl.h"
#include "game/logic/tactical/CVehicleTank.h"

namespace Logic::BK {

namespace {

const SSectorEntry* SyncSectorEntry(CWorld& world, int32_t id) {
  const auto& sectors = world.GetWorldMap().GetSectors();
  auto it = sectors.find(id);
  return it == sectors.end() ? nullptr : &it->second;
}

CWorldObjectCombat* SyncPendingBattle(CWorld& world) {
  const SPendingEntry* entry = world.GetPendingEntry();
  // The kind check is what makes the cast below valid; an entry aimed at another kind of object
  // gives null.
  if (!entry || !entry->target || entry->target->kind != WOBJ_BATTLE) return nullptr;
  return static_cast<CWorldObjectCombat*>(entry->target);
}

}  // namespace

CLevelWorldSync::CLevelWorldSync(CWorld* world, CArmy& army, CCombat& level, CLevelSector& sector,
                                 CLevelInfo& info)
    : m_army(army), m_level(level), m_sector(sector), m_world(world), m_setting(nullptr) {
  // Without a world the setting stays null, and StoreIntoSetting then does nothing.
  if (world) m_setting = world->GetWorldMap().GetMapSetting(info);
  for (CPlayerControlLocal* c : army.GetLocalControls()) AddGroupMember(*c);
  for (const auto& [id, c] : army.GetController().GetControls()) AddGroupMember(*c);
}

// A soldier of side 0 always gets a key: his squad's when the world has him assigned to one, else
// the lone key. Others take it from the first id of their current order, so order id 3 gives
// kNPCSquadKey + 3, which GetGroupSquad turns back into NPC squad 3. A missing control or a
// negative id means no group.
bool CLevelWorldSync::GetGroupKey(CPlayerControl& control, int32_t& key) const {
  CPlayer& soldier = control.GetPlayer();
  if (soldier.GetSide() == 0) {
    key = kLoneKey;
    if (m_world) {
      const CWorldObjectPlayer* merc = m_world->GetTroops().FindPlayerObject(soldier.GetCharacter().name);
      if (merc && merc->assignment == ASSIGN_SQUAD) key = merc->assignmentTarget;
    }
    return true;
  }
  const CPlayerControlAI* ai = m_army.GetController().GetControl(soldier.GetId());
  const int32_t k = ai ? ai->GetOrder().first.id : -1;
  if (k < 0) return false;
  key = kNPCSquadKey + k;
  return true;
}

void CLevelWorldSync::AddGroupMember(CPlayerControl& control) {
  if (control.GetPlayer().GetCharacter().flags & CHARFLAG_DEAD) return;
  int32_t key = 0;
  if (GetGroupKey(control, key)) m_groups[key].push_back(control.GetPlayer().GetId());
}

// The key is worked out afresh from the present assignment or order, so call this before either
// changes; afterwards the search would go to another group and leave the id in the old one.
void CLevelWorldSync::RemoveGroupMember(CPlayerControl& control) {
  int32_t key = 0;
  if (!GetGroupKey(control, key)) return;
  auto it = m_groups.find(key);
  if (it != m_groups.end()) std::erase(it->second, control.GetPlayer().GetId());
}

// Appends to the list without clearing it; an unknown key adds nothing.
void CLevelWorldSync::GetGroupPlayers(int32_t key, std::vector<CPlayer*>& out) const {
  auto it = m_groups.find(key);
  if (it == m_groups.end()) return;
  for (int32_t id : it->second)
    if (CPlayer* p = m_level.GetPlayer(id)) out.push_back(p);
}

CWorldObjectSquad* CLevelWorldSync::GetGroupSquad(int32_t key) const {
  if (!m_world || key < 0) return nullptr;
  CWorldTroopManager& troops = m_world->GetTroops();
  // NPC keys lie at and above kNPCSquadKey, so this range must be tested before the key is taken
  // as a player squad's index.
  if (key >= kNPCSquadKey) return troops.GetNPCSquad(key - kNPCSquadKey);
  return troops.GetPlayerSquad(key);
}

// A local control always counts as present; an AI soldier is gone when his control is missing or
// reports that he has left.
bool CLevelWorldSync::IsControlGone(int32_t id) const {
  if (m_army.FindLocalControlConst(id)) return false;
  const CPlayerControlAI* ai = m_army.GetController().GetControl(id);
  return !ai || ai->HasLeft();
}

void CLevelWorldSync::Sync() {
  // The iterator is advanced by hand because an emptied group is erased during the walk.
  for (auto it = m_groups.begin(); it != m_groups.end();) {
    CWorldObjectSquad* squad = GetGroupSquad(it->first);
    std::vector<int32_t>& ids = it->second;
    std::erase_if(ids, [&](int32_t id) {
      CPlayer* soldier = m_level.GetPlayer(id);
      // The gone lose only their place in this list, not their squad membership; the empty check
      // below relies on that difference.
      if (!soldier || IsControlGone(id)) return true;
      CWorldCharacter& character = soldier->GetCharacter();
      if (!(character.flags & CHARFLAG_DEAD)) return false;
      // The dead are also taken out of the world's troops, found there by name. This must precede
      // the empty check, which asks the squad for its remaining members.
      if (soldier->GetSide() == 0) {
        if (m_world)
          if (CWorldObjectPlayer* merc = m_world->GetTroops().FindPlayerObject(character.name))
            m_world->GetTroops().RemoveMercenary(merc->id);
        return true;
      }
      if (!squad) return false;
      if (squad->kind == WOBJ_NPC_SQUAD)
        static_cast<CWorldObjectNPCSquad*>(squad)->RemoveMember(character.name);
      return true;
    });
    // A squad that still has members but no soldier listed here has left the level, so it is moved
    // out of the sector's rectangle. The pending battle then drops its inactive participants.
    if (ids.empty()) {
      if (squad && squad->GetMemberCount() > 0 && m_world)
        if (const SSectorEntry* sector = SyncSectorEntry(*m_world, m_sector.GetLocation()))
          squad->MoveOutOfSector(sector->rect.x0, sector->rect.y0, sector->rect.x1, sector->rect.y1);
      if (m_world)
        if (CWorldObjectCombat* battle = SyncPendingBattle(*m_world)) battle->RemoveInactiveParticipants();
      it = m_groups.erase(it);
      continue;
    }
    // A squad away from its own location takes the mean ground position of its soldiers. With
    // origin zero and centre (0.5, 0.5), two soldiers at x 0 and z 10 and 30 average to z 20,
    // which puts the squad at map (2.5, 0.5).
    if (squad && !squad->IsAtOwnLocation()) {
      CMatVector3 sum;
      int32_t n = 0;
      for (int32_t id : ids)
        if (CPlayer* p = m_level.GetPlayer(id)) {
          sum += p->GetGroundPosition();
          ++n;
        }
      if (n > 0) {
        const CMatVector2 m = m_sector.LevelToMap(sum * (1.0f / static_cast<float>(n)));
        squad->SetPosition(m.x, m.y);
        if (squad->kind == WOBJ_PLAYER_SQUAD) {
          squad->target = nullptr;
          squad->ClearRoute();
        }
      }
    }
    ++it;
  }
  // The tank report and SyncLocations use m_world unchecked, so this return has to stay ahead of
  // both.
  if (!m_world) return;
  CWorldLocations& locations = m_world->GetWorldMap().GetLocations();
  for (const auto& [id, vehicle] : m_level.GetVehicles()) {
    if (vehicle->GetKind() != VEHICLE_TANK || vehicle->GetHealth() > 0.0f) continue;
    const CMatVector2 m = m_sector.LevelToMap(vehicle->GetPosition());
    CWorldObjectLocation* location = locations.FindNearestLocation(m.x, m.y);
    // A wreck is reported to the nearest location only while that location still counts this
    // vehicle id among its defenders.
    if (location && location->IsDefenderPresent(id)) location->MarkDefenderLost(id, m_world->seconds);
  }
  SyncLocations();
}

// Compares each location's owner in the world with the side holding it in the level and hands it
// over when they differ. The old garrison and the lone mercenaries are sorted out first, then the
// owner is set and a new garrison sought.
void CLevelWorldSync::SyncLocations() {
  if (m_sector.GetLocation() == -1) return;
  CWorldLocations& locations = m_world->GetWorldMap().GetLocations();
  CWorldTroopManager& troops = m_world->GetTroops();
  for (CWorldObjectLocation* location : locations.GetLocationsInSector(m_sector.GetLocation())) {
    const int32_t owner = location->side;
    // The level's path object carries the same id as the location; without one the holder is side
    // 6.
    const CPathObject* group = m_level.GetPathManager().FindPath(location->id);
    const int32_t holder = group ? group->GetSide() : 6;
    if (owner == holder) continue;
    // A live tank of the old owner keeps the place.
    bool guarded = false;
    for (const auto& [id, vehicle] : m_level.GetVehicles()) {
      if (vehicle->GetKind() != VEHICLE_TANK || vehicle->GetSide() != owner || vehicle->GetHealth() < 1.0f)
        continue;
      const CMatVector2 m = m_sector.LevelToMap(vehicle->GetPosition());
      if (locations.FindNearestLocation(m.x, m.y) == location) guarded = true;
    }
    // Only owners other than side 0 are kept in place by a tank.
    if (owner != 0 && guarded) continue;
    // The group is erased while the garrison's index is still at hand, before it disbands. The
    // garrison must also be cleared, because AssignGarrison does nothing while one is set.
    if (CWorldObjectNPCSquad* garrison = location->garrison) {
      m_groups.erase(kNPCSquadKey + garrison->index);
      garrison->Disband();
      location->SetGarrison(nullptr);
    }
    if (location->loneMercenaries > 0) {
      auto lone = m_groups.find(kLoneKey);
      if (lone != m_groups.end()) {
        // Lone mercenaries standing at this location move into a free player squad and its group.
        // The others are gathered here and written back after the loop, since the loop runs over
        // the group's own list.
        std::vector<int32_t> stay;
        for (int32_t id : lone->second) {
          CPlayer* soldier = m_level.GetPlayer(id);
          CWorldObjectPlayer* merc =
              soldier ? troops.FindPlayerObject(soldier->GetCharacter().name) : nullptr;
          if (!merc || locations.FindLocationAt(merc->position.x, merc->position.y) != location) {
            stay.push_back(id);
            continue;
          }
          CWorldObjectPlayerSquad& squad = troops.GetFreePlayerSquad();
          squad.AddMember(*merc);
          m_groups[squad.index].push_back(id);
        }
        m_groups[kLoneKey] = stay;
        if (stay.empty()) m_groups.erase(kLoneKey);
      }
    }
    location->SetOwner(holder, *m_world);
    AssignGarrison(*location);
  }
}

// Picks the first NPC group whose squad is not at its own location and has this one as its
// nearest. The order of the first listed soldier speaks for the whole group.
void CLevelWorldSync::AssignGarrison(CWorldObjectLocation& location) {
  CWorldLocations& locations = m_world->GetWorldMap().GetLocations();
  CWorldTroopManager& troops = m_world->GetTroops();
  for (auto it = m_groups.begin(); it != m_groups.end() && !location.garrison; ++it) {
    const int32_t key = it->first;
    if (key < kNPCSquadKey || it->second.empty()) continue;
    const CPlayerControlAI* first = m_army.GetController().GetControl(it->second.front());
    if (!first || first->GetOrder().kind != AIORDER_HOLD_LOCATION) continue;
    auto* squad = static_cast<CWorldObjectNPCSquad*>(GetGroupSquad(key));
    if (!squad || squad->IsAtOwnLocation()) continue;
    if (locations.FindNearestLocation(squad->position.x, squad->position.y) != &location) continue;
    // Negative slot counts are raised to 0 first: cast to size_t they would become huge, and no
    // member would count as surplus.
    const size_t slots = static_cast<size_t>(std::max(location.definition.defenderSlots, 0));
    if (squad->members.size() > slots) {
      // The ones beyond the slots form a squad of their own where they stand.
      CWorldObjectNPCSquad& rest = troops.GetFreeNPCSquad();
      rest.side = squad->side;
      rest.position = squad->position;
      std::vector<int32_t>& restIds = m_groups[kNPCSquadKey + rest.index];
      // Squad members and level ids move together, so squad and group keep matching. With 6
      // members and 4 slots, the last two names go to the new squad.
      while (squad->members.size() > slots) {
        // Copied, because pop_back destroys the string, and the name is needed afterwards to find
        // the soldier.
        const std::string name = squad->members.back();
        squad->members.pop_back();
        rest.AddMember(name);
        std::erase_if(it->second, [&](int32_t id) {
          CPlayer* p = m_level.GetPlayer(id);
          if (!p || p->GetCharacter().name != name) return false;
          restIds.push_back(id);
          return true;
        });
      }
    }
    location.SetGarrison(squad);
  }
}

bool CLevelWorldSync::CanLeave() const {
  bool anyAlive = false;
  for (const auto& [id, p] : m_level.GetPlayers())
    if (p->GetSide() == 0 && !(p->GetCharacter().flags & CHARFLAG_DEAD)) anyAlive = true;
  // With nobody of side 0 alive, leaving is refused only when the opening is over and the main
  // quests are completed or the game is lost.
  if (!anyAlive)
    return !(m_world && m_world->openingOver && (m_world->AreMainQuestsCompleted() || m_world->IsGameLost()));
  if (m_world && m_sector.GetLocation() != -1) {
    for (CWorldObjectLocation* location :
         m_world->GetWorldMap().GetLocations().GetLocationsInSector(m_sector.GetLocation())) {
      for (const auto& [key, ids] : m_groups) {
        const CWorldObjectSquad* squad = GetGroupSquad(key);
        if (!squad) continue;
        const float dx = squad->position.x - location->position.x,
                    dy = squad->position.y - location->position.y;
        // Squared distances against a squared float epsilon: in effect the squad must stand on the
        // location's own point. An offset of 0.001 already fails, as 1e-6 is far above about
        // 1.4e-14.
        if (dx * dx + dy * dy <= 1.1920929e-7f * 1.1920929e-7f &&
            GetSideRelation(squad->side, location->side) == RELATION_HOSTILE)
          return false;
      }
    }
  }
  // An NPC squad away from its own location, whatever its side, blocks leaving while a player
  // squad is within kLeaveDistance. The distance is between the squads' world positions, which
  // Sync sets from their soldiers.
  for (const auto& [enemyKey, enemyIds] : m_groups) {
    if (enemyKey < kNPCSquadKey || enemyIds.empty()) continue;
    const CWorldObjectSquad* enemy = GetGroupSquad(enemyKey);
    if (!enemy || enemy->IsAtOwnLocation()) continue;
    for (const auto& [key, ids] : m_groups) {
      if (key < 0 || key >= kNPCSquadKey) continue;
      const CWorldObjectSquad* own = GetGroupSquad(key);
      if (own && DistanceBetween(*enemy, *own) <= kLeaveDistance) return false;
    }
  }
  return m_level.IsPeaceful();
}

void CLevelWorldSync::StoreIntoSetting() {
  if (m_setting) {
    std::vector<SLevelCombatItem> items;
    CKnowledgeHuman& human = m_level.GetHumanKnowledge();
    // Both faces of a wall carry the pair's number: a wall stays whole only while both of its spots do.
    std::map<int32_t, int32_t> intactFaces;
    // First pass: counts the unblown spots of each pair, since the second pass needs the finished
    // count when it meets either face.
    for (const auto& [id, item] : m_level.GetCombatItemMap())
      if (item->GetKind() == ITEMKIND_EXPLOSIVES_SPOT && item->GetState() != SPOT_BLOWN)
        ++intactFaces[static_cast<CCombatItemExplosivesSpot*>(item)->GetPairNumber()];
    for (const auto& [id, item] : m_level.GetCombatItemMap()) {
      SLevelCombatItem stored;
      stored.kind = item->GetKind();
      stored.position = item->GetPosition();
      stored.state = item->GetState();
      stored.known = human.KnowsItem(id);
      stored.ownerSide = item->GetOwnerSide();
      switch (item->GetKind()) {
        case ITEMKIND_CONTAINER: {
          auto* container = static_cast<CCombatItemContainer*>(item);
          // Negative numbers are stored as 0, and only a container with a layout and a number
          // above 0 is marked as fixed.
          stored.levelId = std::max(0, container->GetNumber());
          stored.fixed = container->GetLayout() != nullptr && container->GetNumber() > 0;
          stored.lockLevel = container->GetLock();
          // Only the stacks are kept, not the slots they lay in.
          for (const auto& [slot, stack] : container->GetContainer().GetSlots())
            stored.stacks.push_back(stack);
          break;
        }
        case ITEMKIND_DOOR:
          stored.levelId = static_cast<CCombatItemDoor*>(item)->GetNumber();
          stored.lockLevel = item->GetDifficulty();
          break;
        case ITEMKIND_EXPLOSIVES_SPOT:
          stored.levelId = static_cast<CCombatItemExplosivesSpot*>(item)->GetPairNumber();
          // Indexing also enters a pair with both faces blown, as 0, so the last loop finds it; a
          // plain lookup would leave that wall out. The continue goes on with the next item and
          // skips push_back.
          if (intactFaces[stored.levelId] < 2) continue;  // stored as used below
          break;
        case ITEMKIND_MINE:
          break;
        default:
          continue;
      }
      items.push_back(stored);
    }
    m_setting->StoreFromLevel(items);
    // Pairs with fewer than two whole faces were left out of the items and are set to 1 here: a
    // pair with one blown face counts 1 and is marked, one counting 2 is not.
    for (const auto& [pair, faces] : intactFaces)
      if (faces < 2) m_setting->FindOrCreateExplosivesSpot(pair) = 1;
  }
}

// Sync runs first so that the battle is resolved with the dead removed and the squads at their
// last positions. Bleeding is cleared at the end, flag and value together, for soldiers still
// listed in a group.
void CLevelWorldSync::Teardown() {
  Sync();
  StoreIntoSetting();
  if (m_world)
    if (CWorldObjectCombat* battle = SyncPendingBattle(*m_world)) battle->Resolve(*m_world);
  for (const auto& [key, ids] : m_groups)
    for (int32_t id : ids)
      if (CPlayer* p = m_level.GetPlayer(id)) {
        CWorldCharacter& c = p->GetCharacter();
        if (!(c.flags & CHARFLAG_BLEEDING)) continue;
        c.flags &= ~CHARFLAG_BLEEDING;
        c.bleeding = 0;
      }
}

}  // namespace Logic::BK

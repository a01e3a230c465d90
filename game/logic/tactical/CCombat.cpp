/*
 * Runs the fight in a level: it owns the soldiers, vehicles and items, steps them, and finds them
 * by id, name, relation or distance. Update works in a fixed order: the grids are rebuilt,
 * knowledge is updated, items, soldiers, reactions, vehicles, paths and areas take their step, and
 * the combat state is judged last. Radius queries take ids from the grids and look them up in the
 * maps, so an id whose object is gone is skipped. Listeners are told of changes, and a timer that
 * signs of fighting set back to zero measures how long it has been quiet.
 */
#include "game/logic/tactical/CCombat.h"

#include <algorithm>
#include <cctype>

#include "engine/physics/CPskActorLayout.h"
#include "engine/physics/CPskMain.h"
#include "engine/physics/navigation/CNavMesh.h"
#include "game/logic/ai/CHumanReactions.h"
#include "game/logic/ai/CLevelLights.h"
#include "game/logic/ai/CPerceptionEventList.h"
#include "game/logic/level/CObject.h"
#include "game/logic/strategic/CCharacterEventQueue.h"
#include "game/logic/strategic/CItemStack.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/SideRelation.h"
#include "game/logic/tactical/CCombatItemContainer.h"
#include "game/logic/tactical/CCombatItemDoor.h"
#include "game/logic/tactical/CCombatListener.h"
#include "game/logic/tactical/CKnowledge.h"
#include "game/logic/tactical/CLevelAreas.h"
#include "game/logic/tactical/CPathManager.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CVehicle.h"

namespace Logic::BK {

namespace {

// Without a mesh there are no bounds to size a grid by, so one spanning a single point is made and
// the users need no null test.
std::unique_ptr<CSpatialGrid> MakeCombatGrid(Navigation::CNavMesh* mesh) {
  if (mesh) return std::make_unique<CSpatialGrid>(*mesh, CCombat::kGridCellSize);
  return std::make_unique<CSpatialGrid>(CMatVector2(0.0f, 0.0f), CMatVector2(0.0f, 0.0f));
}

// Sides 1 and 5 are never counted as enemies.
bool IsEnemySide(int32_t side) { return side != 0 && side != 1 && side != 5; }

// Posts straight to the soldier's own queue, without the reactions that OnPlayerNoticed passes
// along for a sighting. An argument left at -1 means there is nothing to tell.
void PostCombatEvent(CPlayer& soldier, int32_t type, const CMatVector3& at, int32_t value = -1,
                     int32_t secondId = -1, int32_t thirdId = -1) {
  const float position[3] = {at.x, at.y, at.z};
  CCharacterEvent e;
  InitCharacterEvent(e, type, position, 0.2f);
  e.value = value;
  e.secondId = secondId;
  e.thirdId = thirdId;
  soldier.GetCharacter().events.Post(e);
}

}  // namespace

// The mesh may be null: no light sampler is made then, and FindDoorAtPolygon finds nothing.
CCombat::CCombat(CLevelSector* sector, CConfigDatabase* database, CGrid* grid, Navigation::CNavMesh* mesh,
                 CBaseRandom* random, CWorld* worldLink, bool startsPeaceful,
                 const CPerceptionConfig* perception, const uint32_t* worldClock, CNetwork* network)
    : m_worldLink(worldLink),
      m_sector(sector),
      m_database(database),
      m_perception(perception),
      m_worldClock(worldClock),
      m_network(network),
      m_playerGrid(MakeCombatGrid(mesh)),
      m_itemGrid(MakeCombatGrid(mesh)),
      m_grid(grid),
      m_mesh(mesh),
      m_random(random),
      m_startsPeaceful(startsPeaceful) {
  m_pathManager = std::make_unique<CPathManager>(random, worldLink, mesh);
  m_areas = std::make_unique<CLevelAreas>();
  if (mesh) m_lightSampler = std::make_unique<CLevelLights>(*mesh);
  m_perceptionEvents = std::make_unique<CPerceptionEventList>();
  m_reactions = std::make_unique<CHumanReactions>();
  m_humanKnowledge = std::make_unique<CKnowledgeHuman>(this, worldLink);
  // One layout for each item kind, with the kind as index; the destructor releases them.
  for (int32_t kind = 0; kind < ITEMKIND_COUNT; ++kind) m_itemTemplates[kind] = CreateCombatItemLayout(kind);
  if (g_pPskMain)
    for (int group = 0; group <= 10; ++group) g_pPskMain->SetGroupCollision(group, 5, false);
}

// The helpers are still there while items, soldiers and vehicles are destroyed. Listeners are not
// told, unlike in RemovePlayer and RemoveCombatItem.
CCombat::~CCombat() {
  for (CPskActorLayout*& t : m_itemTemplates) {
    if (t) t->Release();
    t = nullptr;
  }
  for (auto& [id, item] : m_items) delete item;
  m_items.clear();
  for (auto& [id, player] : m_players) delete static_cast<IPlayer*>(player);
  m_players.clear();
  for (auto& [id, vehicle] : m_vehicles) delete vehicle;
  m_vehicles.clear();
  m_humanKnowledge.reset();
  m_reactions.reset();
  m_perceptionEvents.reset();
  m_lightSampler.reset();
  m_areas.reset();
  m_pathManager.reset();
}

// True means that the combat owns the soldier from now on, also when the same pointer is added
// twice.
bool CCombat::AddPlayer(CPlayer* player) {
  if (!player) return false;
  // A second soldier under an id already present is refused: the first one's control, formation and
  // links still point to it. The caller keeps the refused one.
  const auto [it, added] = m_players.emplace(player->GetId(), player);
  return added || it->second == player;
}

// The soldier leaves the map first, so GetPlayer gives null for it while its action is cancelled.
// Listeners get only the id, because the object is gone by then.
void CCombat::RemovePlayer(int32_t id) {
  auto it = m_players.find(id);
  if (it == m_players.end()) return;
  CPlayer* player = it->second;
  m_players.erase(it);
  // Cancelled first, so that whatever the soldier held is let go (a healer's patient walks again).
  player->SetAction(nullptr);
  delete player;
  for (CCombatListener* l : m_listeners) l->OnPlayerRemoved(id);
}

CPlayer* CCombat::GetPlayer(int32_t id) const {
  if (id < 0) return nullptr;
  auto it = m_players.find(id);
  return it == m_players.end() ? nullptr : it->second;
}

// Unlike a soldier, a vehicle takes the place of another with the same id, which is deleted.
// Adding the same pointer again changes nothing.
void CCombat::AddVehicle(CVehicle* vehicle) {
  if (!vehicle) return;
  CVehicle*& slot = m_vehicles[vehicle->GetId()];
  if (slot && slot != vehicle) delete slot;
  slot = vehicle;
}

CVehicle* CCombat::GetVehicle(int32_t id) const {
  auto it = m_vehicles.find(id);
  return it == m_vehicles.end() ? nullptr : it->second;
}

// The combat owns the item from here. Radius queries miss it until the next Update rebuilds the
// grid, unless the caller inserts it as DropItemsAt does.
void CCombat::AddCombatItem(CCombatItem* item) {
  if (!item) return;
  m_items[item->GetId()] = item;
  NotifyCombatItemCreated(item);
}

CCombatItem* CCombat::GetCombatItem(int32_t id) const {
  auto it = m_items.find(id);
  return it == m_items.end() ? nullptr : it->second;
}

// Listeners are told while the item still exists, so they can read it. The grid may keep the id
// until the next Update, which is harmless as the lookup then gives null.
void CCombat::RemoveCombatItem(int32_t id) {
  auto it = m_items.find(id);
  if (it == m_items.end()) return;
  CCombatItem* item = it->second;
  for (CCombatListener* l : m_listeners) l->OnCombatItemRemoved(item);
  m_items.erase(id);
  delete item;
}

// Null and repeats are ignored, so a listener added twice still hears of each event once.
void CCombat::AddListener(CCombatListener* listener) {
  if (listener && std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
    m_listeners.push_back(listener);
}

// The notification loops walk this list directly, so a listener must not be added or removed from
// inside a callback.
void CCombat::RemoveListener(CCombatListener* listener) {
  m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}

void CCombat::NotifyCombatItemCreated(CCombatItem* item) {
  for (CCombatListener* l : m_listeners) l->OnCombatItemCreated(item);
}

void CCombat::NotifyCombatItemAdded(CCombatItem* item) {
  for (CCombatListener* l : m_listeners) {
    l->OnCombatItemAdded(item);
    l->OnCombatItemEvent(item);
  }
}

void CCombat::NotifyCombatItemChanged(CCombatItem* item, int32_t oldState, int32_t newState) {
  for (CCombatListener* l : m_listeners) l->OnCombatItemChanged(item, oldState, newState);
}

void CCombat::NotifyCombatItemStateEvent(CCombatItem* item, int32_t oldState, int32_t newState) {
  for (CCombatListener* l : m_listeners) l->OnCombatItemStateEvent(item, oldState, newState);
  // State 3 takes the linked items down too, after the listeners have heard of the change. The
  // item itself stays.
  if (newState == 3) RemoveLinkedItems(item);
}

// The ids are collected first and removed afterwards, because a removal would disturb the walk
// over m_items. An item that shares two links is listed twice; the second removal finds no such id
// and does nothing.
void CCombat::RemoveLinkedItems(CCombatItem* item) {
  const std::vector<uint32_t>* links = GetLinkedObjectIds(item->GetLayout());
  if (!links) return;
  std::vector<int32_t> doomed;
  for (uint32_t link : *links) CollectLinkedCombatItems(doomed, link, item->GetId());
  for (int32_t id : doomed) RemoveCombatItem(id);
}

void CCombat::NotifyKill(CPlayer* attacker, CPlayer* victim, int32_t value) {
  for (CCombatListener* l : m_listeners) l->OnKill(attacker, victim, value);
}

void CCombat::UpdateBodyPoints() {
  for (auto& [id, player] : m_players) player->GetBodyPoints().Update();
}

void CCombat::InsertItemIntoGrid(CCombatItem* item) {
  m_itemGrid->Insert(item->GetId(), item->GetPosition());
}

void CCombat::Update(float dt) {
  // The grids hold the positions from the start of the step, so what moves during it is found at
  // its old place until the next Update.
  m_playerGrid->Clear();
  for (auto& [id, player] : m_players) m_playerGrid->Insert(id, player->GetPosition());
  m_itemGrid->Clear();
  for (auto& [id, item] : m_items) InsertItemIntoGrid(item);
  // This is the answer from the step before, as m_hasEnemies is worked out further down.
  m_humanKnowledge->Update(dt, *this, !m_hasEnemies);
  // By the next id above the last one, so an update that removes other items leaves only live ones.
  for (auto it = m_items.begin(); it != m_items.end();) {
    const int32_t id = it->first;
    // False from an item's update means that it is finished and can go.
    if (!it->second->Update(dt)) RemoveCombatItem(id);
    it = m_items.upper_bound(id);
  }
  // The same walk by id, so a soldier may be removed during an update. One added under a higher id
  // still gets its turn in this step.
  for (auto it = m_players.begin(); it != m_players.end();) {
    const int32_t id = it->first;
    it->second->Update(dt, *this);
    it = m_players.upper_bound(id);
  }
  m_reactions->Update(*this, dt);
  for (auto& [id, vehicle] : m_vehicles) vehicle->Update(dt, *this);
  m_pathManager->Update(dt, *this);
  m_areas->Update(*this);
  m_hasEnemies = HasEnemies();
  m_perceptionEvents->Update(*this, dt);
  // Listeners hear of a change only, not of the state in each step.
  if (UpdateCombatState(dt)) {
    const bool peaceful = IsPeaceful();
    for (CCombatListener* l : m_listeners) {
      if (peaceful)
        l->OnCombatEnded();
      else
        l->OnCombatStarted();
    }
  }
}

// Inactive soldiers and vehicles without health do not count, so this turns false once the last
// enemy is out of the fight.
bool CCombat::HasEnemies() const {
  for (const auto& [id, player] : m_players)
    if (player->IsActive() && IsEnemySide(player->GetSide())) return true;
  for (const auto& [id, vehicle] : m_vehicles)
    if (vehicle->GetHealth() > 0.0f && IsEnemySide(vehicle->GetSide())) return true;
  return false;
}

// Looks for signs of fighting one group at a time, skipping the remaining groups once one is
// found. The result tells whether IsPeaceful answers differently than on entry, not what it
// answers.
bool CCombat::UpdateCombatState(float dt) {
  const bool wasPeaceful = IsPeaceful();
  const bool forced = m_forceReset;
  // A forced reset holds for one step.
  m_forceReset = false;
  bool reset = forced;
  if (!reset) {
    // The mere presence of an enemy does not hold off peace; it takes an active one with an alert
    // level above 4.
    for (const auto& [id, p] : m_players)
      if (p->IsActive() && IsEnemySide(p->GetSide()) && p->GetAlertLevel() > 4) reset = true;
  }
  if (!reset) {
    // Without a living soldier of side 0 the timer is held at zero, which also covers a level that
    // has none at all.
    bool ownAlive = false;
    for (const auto& [id, p] : m_players)
      if (p->GetSide() == 0 && !(p->GetCharacter().flags & CHARFLAG_DEAD)) ownAlive = true;
    reset = !ownAlive;
  }
  if (!reset) {
    for (const auto& [id, p] : m_players)
      if (p->GetSide() == 0 && (p->GetCharacter().flags & CHARFLAG_DYING)) reset = true;
  }
  if (!reset) {
    for (const auto& [id, v] : m_vehicles)
      if (v->IsEngaged()) reset = true;
  }
  if (!reset) {
    // An emission, grenade or missile still in the level counts as fighting even when nobody is
    // alert.
    for (const auto& [id, item] : m_items) {
      const int32_t k = item->GetKind();
      if (k == ITEMKIND_EMISSION || k == ITEMKIND_EMISSION_GAS || k == ITEMKIND_GRENADE ||
          k == ITEMKIND_MISSILE)
        reset = true;
    }
  }
  // Quiet must last without a break: three steps of 0.5 bring the timer to 1.5, and one sign of
  // fighting puts it back to 0.
  if (reset)
    m_peaceTime = 0.0f;
  else
    m_peaceTime += dt;
  return IsPeaceful() != wasPeaceful;
}

// Compares exactly, while CountDeadByName ignores case. Inactive soldiers are found too, and among
// equal names the lowest id wins.
CPlayer* CCombat::GetPlayerByName(const std::string& name) const {
  for (const auto& [id, p] : m_players)
    if (p->GetCharacter().name == name) return p;
  return nullptr;
}

void CCombat::GetActivePlayers(std::vector<CPlayer*>& out) const {
  out.clear();
  for (const auto& [id, p] : m_players)
    if (p->IsActive()) out.push_back(p);
}

void CCombat::GetOwnPlayers(std::vector<CPlayer*>& out) const {
  out.clear();
  for (const auto& [id, p] : m_players)
    if (p->IsActive() && p->GetSide() == 0) out.push_back(p);
}

void CCombat::GetPlayersByRelation(std::vector<CPlayer*>& out, int32_t side, int32_t relation) const {
  out.clear();
  for (const auto& [id, p] : m_players)
    if (p->IsActive() && GetSideRelation(p->GetSide(), side) == relation) out.push_back(p);
}

// Adds to out without clearing it, unlike the Get methods. One matching bit of excludedFlags is
// enough to drop a soldier; an inactive one is not dropped for that alone. The scratch list is
// shared by the radius queries, so its content lasts only until the next one.
void CCombat::QueryPlayersInRadius(const CMatVector3& position, float radius, std::vector<CPlayer*>& out,
                                   int32_t excludedId, const CPlayerFilter& filter, uint32_t excludedFlags) {
  m_queryScratch.clear();
  m_playerGrid->Query(position, radius, m_queryScratch, excludedId);
  for (int key : m_queryScratch) {
    CPlayer* p = GetPlayer(key);
    if (!p || key == excludedId || (p->GetCharacter().flags & excludedFlags)) continue;
    // Relation 3 lies above the three real ones and means any; side 6 likewise means any side.
    // Side 0 with relation 2 gives the soldiers hostile to the player.
    if (filter.relation == 3 || filter.side == 6 ||
        GetSideRelation(filter.side, p->GetSide()) == filter.relation)
      out.push_back(p);
  }
}

int32_t CCombat::CountDeadByName(const std::string& name) const {
  const auto sameIgnoringCase = [&](const std::string& other) {
    // The lengths are compared first, so std::equal cannot run past the end of the shorter name.
    return other.size() == name.size() &&
           std::equal(other.begin(), other.end(), name.begin(), [](char a, char b) {
             // The cast matters because tolower is undefined for a negative char.
             return std::tolower(static_cast<unsigned char>(a)) ==
                    std::tolower(static_cast<unsigned char>(b));
           });
  };
  return static_cast<int32_t>(std::count_if(m_deadNames.begin(), m_deadNames.end(), sameIgnoringCase));
}

// ITEMKIND_COUNT lies past the real kinds and asks for all items; GetCombatItemsOfKind has no such
// wildcard.
void CCombat::GetCombatItems(std::vector<CCombatItem*>& out, int32_t kind) const {
  out.clear();
  for (const auto& [id, item] : m_items)
    if (kind == ITEMKIND_COUNT || item->GetKind() == kind) out.push_back(item);
}

void CCombat::GetCombatItemsOfKind(std::vector<CCombatItem*>& out, int32_t kind) const {
  out.clear();
  for (const auto& [id, item] : m_items)
    if (item->GetKind() == kind) out.push_back(item);
}

// The kind is tested before the cast, so the id of another item gives null.
CCombatItemDoor* CCombat::GetDoor(int32_t id) const {
  CCombatItem* item = GetCombatItem(id);
  return item && item->GetKind() == ITEMKIND_DOOR ? static_cast<CCombatItemDoor*>(item) : nullptr;
}

// The mask is indexed by kind and needs ITEMKIND_COUNT entries. Results are added to what out
// already holds.
void CCombat::QueryCombatItemsInRadius(const CMatVector3& position, float radius, const uint8_t* kindMask,
                                       std::vector<CCombatItem*>& out) {
  m_queryScratch.clear();
  m_itemGrid->Query(position, radius, m_queryScratch, -1);
  for (int key : m_queryScratch) {
    CCombatItem* item = GetCombatItem(key);
    if (item && item->GetKind() >= 0 && item->GetKind() < ITEMKIND_COUNT && kindMask[item->GetKind()])
      out.push_back(item);
  }
}

CCombatItem* CCombat::FindNearestCombatItem(const CMatVector3& position, float radius, int32_t kind) {
  m_queryScratch.clear();
  m_itemGrid->Query(position, radius, m_queryScratch, -1);
  CCombatItem* best = nullptr;
  // Starts a little above the radius, so an item right on the edge still wins: with radius 10,
  // whatever the grid offers below 11 can be chosen. At equal distance the first one found stays.
  float bestDistance = radius + 1.0f;
  for (int key : m_queryScratch) {
    CCombatItem* item = GetCombatItem(key);
    if (!item || (kind != ITEMKIND_COUNT && item->GetKind() != kind)) continue;
    const float d = CMatVector3::Distance(item->GetPosition(), position);
    if (d < bestDistance) {
      bestDistance = d;
      best = item;
    }
  }
  return best;
}

// Tests doors in the order of their ids and returns the first whose footprint covers the polygon;
// a door that gives no footprint is passed over.
CCombatItemDoor* CCombat::FindDoorAtPolygon(uint32_t polygon) const {
  if (!m_mesh) return nullptr;
  for (const auto& [id, item] : m_items) {
    if (item->GetKind() != ITEMKIND_DOOR) continue;
    auto* door = static_cast<CCombatItemDoor*>(item);
    Navigation::CNavFootprintObject footprint;
    if (door->GetFootprint(footprint) && m_mesh->IsPolygonUnderFootprint(polygon, footprint, 64, false))
      return door;
  }
  return nullptr;
}

// Gives ids and not pointers, because the removals that follow would leave pointers dangling.
void CCombat::CollectLinkedCombatItems(std::vector<int32_t>& out, uint32_t linkId,
                                       int32_t excludedItemId) const {
  for (const auto& [id, item] : m_items) {
    if (id == excludedItemId) continue;
    const std::vector<uint32_t>* links = GetLinkedObjectIds(item->GetLayout());
    if (links && std::find(links->begin(), links->end(), linkId) != links->end()) out.push_back(id);
  }
}

CCombatItem* CCombat::FindCombatItemByLevelObject(uint32_t levelObjectId) const {
  for (const auto& [id, item] : m_items)
    if (item->GetLayout() && item->GetLayout()->m_id == levelObjectId) return item;
  return nullptr;
}

// Adds the stacks to the nearest container if that is of type 0, else to a new one at the
// position. Only the nearest is considered: a type 0 container slightly further away than one of
// another type is not used.
CCombatItemContainer* CCombat::DropItemsAt(const CMatVector3& position, bool tellHuman, bool setState,
                                           const std::vector<CItemStack>& stacks) {
  if (stacks.empty()) return nullptr;
  auto* near = static_cast<CCombatItemContainer*>(FindNearestCombatItem(position, 10.0f, ITEMKIND_CONTAINER));
  CCombatItemContainer* container = near;
  if (container && container->GetContainerType() == 0) {
    for (const CItemStack& s : stacks) container->GetContainer().AddStack(s, true);
  } else {
    container = new CCombatItemContainer(*this, position, nullptr, 0, -1, -1);
    for (const CItemStack& s : stacks) container->GetContainer().AddStack(s, true);
    AddCombatItem(container);
    // Inserted at once, so that another drop here before the next Update finds this container
    // instead of making a second one.
    InsertItemIntoGrid(container);
    // From here on near only tells whether an existing container was reused.
    near = nullptr;
  }
  if (tellHuman) m_humanKnowledge->UpdateItem(CKnowledgeItem(-1, *container, {100.0f, PERCEIVED_SEEN}));
  // A new container gets state 4 if setState is true, a reused one state 0 if it is false; in the
  // other two cases the state is left alone.
  if (!near && setState) container->SetState(4, -1);
  if (near && !setState) container->SetState(0, -1);
  return container;
}

// The item is spawned even when the observer is gone; only the event needs both. Mines post 10,
// other items 7.
void CCombat::OnItemNoticed(const CKnowledgeItem& record) {
  CCombatItem* item = GetCombatItem(record.itemId);
  if (item) item->Spawn();
  if (CPlayer* observer = GetPlayer(record.observer); observer && item)
    PostCombatEvent(*observer, item->GetKind() == ITEMKIND_MINE ? 10 : 7, item->GetPosition());
}

// One record can post up to three events. In the pairs 15 or 14 for the observed and 8 or 9 for
// the observer, the first stands for being seen and the second for other ways of perceiving.
void CCombat::OnPlayerNoticed(const CKnowledgePlayer& record, bool forced) {
  CPlayer* observer = GetPlayer(record.observer);
  CPlayer* observed = GetPlayer(record.observedId);
  const bool seen = record.kind == PERCEIVED_SEEN;
  if (observed && (forced || (observer && (observer->GetSide() == 0 || observer->GetSide() == 1))))
    PostCombatEvent(*observed, seen ? 15 : 14, observed->GetGroundPosition());
  // Uses the side kept in the record, so the test also works when the observed soldier is no
  // longer in the level.
  const bool hostile = observer && GetSideRelation(observer->GetSide(), record.side) == 2;
  if (hostile && !(record.flags & CHARFLAG_DEAD)) {
    const float position[3] = {record.position.x, record.position.y, record.position.z};
    CCharacterEvent e;
    InitCharacterEvent(e, seen ? 8 : 9, position, 0.2f);
    e.value = record.observedId;
    if (seen)
      PostCharacterEvent(observer->GetCharacter(), m_reactions.get(), this, e);
    else
      observer->GetCharacter().events.Post(e);
  }
  // Unlike the observer's event, this one is posted even if the record is flagged as dead.
  if (observed && seen && hostile) PostCombatEvent(*observed, 13, observed->GetGroundPosition());
}

// Either soldier may be gone, and the other still gets its event. The observer is told the
// recorded place and whom it concerns; the observed gets its own position and no observer id.
void CCombat::ReportPlayerSighting(int32_t value, const CKnowledgePlayer& record) {
  if (CPlayer* observer = GetPlayer(record.observer))
    PostCombatEvent(*observer, 11, record.position, value, record.kind, record.observedId);
  if (CPlayer* observed = GetPlayer(record.observedId))
    PostCombatEvent(*observed, 16, observed->GetGroundPosition(), value, record.kind);
}

}  // namespace Logic::BK

namespace Logic::BK {}  // namespace Logic::BK

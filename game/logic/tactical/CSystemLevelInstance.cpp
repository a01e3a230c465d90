#include "game/logic/tactical/CSystemLevelInstance.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "code_shared/base/CBasePath.h"
#include "code_shared/base/CBaseRandom.h"
#include "code_shared/fs/CFsFileInput.h"
#include "engine/physics/navigation/NavigationFunctions.h"
#include "game/logic/ai/CPathGroup.h"
#include "game/logic/ai/CPathObject.h"
#include "game/logic/data/CConfigDatabase.h"
#include "game/logic/level/CLevel.h"
#include "game/logic/level/CObject.h"
#include "game/logic/level/CPath.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldFinances.h"
#include "game/logic/strategic/CWorldMap.h"
#include "game/logic/strategic/CWorldObjectLocation.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CCombatItemActivator.h"
#include "game/logic/tactical/CCombatItemContainer.h"
#include "game/logic/tactical/CCombatItemDoor.h"
#include "game/logic/tactical/CCombatItemExplosivesSpot.h"
#include "game/logic/tactical/CCombatItemLadder.h"
#include "game/logic/tactical/CCombatItemMine.h"
#include "game/logic/tactical/CGrid.h"
#include "game/logic/tactical/CKnowledge.h"
#include "game/logic/tactical/CLevelAreas.h"
#include "game/logic/tactical/CLevelInfo.h"
#include "game/logic/tactical/CLevelSector.h"
#include "game/logic/tactical/CLevelWorldSync.h"
#include "game/logic/tactical/CPathManager.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CRaycast.h"
#include "game/logic/tactical/CVehicleTank.h"
#include "game/logic/tactical/CVehicleTargetDummy.h"

namespace Logic::BK {

namespace {

constexpr float kPopulationTwoPi = 6.28318531f;
constexpr int32_t kAirmailNumber = 12345;

// The leading decimal number of a name, 0 when it starts with none.
int32_t PopulationNameNumber(const std::string& name) {
  const long value = std::strtol(name.c_str(), nullptr, 10);
  return static_cast<int32_t>(std::clamp<long>(value, INT32_MIN, INT32_MAX));
}

// The nearest mesh point within the class-2 search, false without one (the point then stays).
bool PopulationSnap(Navigation::CNavMesh* mesh, CMatVector3& point, int extents = 2) {
  if (!mesh) return false;
  uint32_t ref = 0;
  return Navigation::FindNearestPoint(extents, *mesh, point, ref, 1);
}

Navigation::CNavFootprintObject PopulationFootprint(const Logic::CObject& object) {
  Navigation::CNavFootprintObject f;
  f.shape = static_cast<int>(object.m_shape);
  f.position = object.m_position;
  f.size = object.m_halfExtent;
  f.yaw = object.GetYaw();
  return f;
}

CMatVector3 PopulationBoxCentre(const Logic::CObject& object) {
  return object.m_position + object.m_halfExtent * object.m_rotation;
}

std::vector<Logic::CObject*> PopulationObjects(Logic::CLevel* level, int16_t type, int16_t subtype) {
  std::vector<Logic::CObject*> out;
  if (!level) return out;
  if (subtype < 0)
    level->GetObjectsOfType(type, out);
  else
    level->GetObjectsOfTypeAndKind(type, subtype, out);
  return out;
}

}  // namespace

bool CSystemLevelInstance::IsNightAt(uint32_t gameSeconds) {
  const uint32_t hour = (gameSeconds / 3600) % 24;
  return hour < 6 || hour > 22;
}

CSystemLevelInstance::CSystemLevelInstance(CNetwork& network, CLevelInfo& info, bool tutorial,
                                           Logic::CLevel* level, CWorld* world,
                                           const CPerceptionConfig* perception, CBaseRandom& random)
    : m_info(info), m_level(level), m_world(world), m_network(network) {
  m_night = world && IsNightAt(world->seconds);
  if (world)
    m_sector = std::make_unique<CLevelSector>(world->GetWorldMap(), info, m_night);
  else
    m_sector = std::make_unique<CLevelSector>(info.name, m_night);
  LoadGrid();
  m_combat = std::make_unique<CCombat>(m_sector.get(), world ? &world->GetConfig() : nullptr, m_grid.get(),
                                       level ? level->GetNavMesh() : nullptr, &random, world, tutorial,
                                       perception, world ? &world->seconds : nullptr, &network);
}

CSystemLevelInstance::~CSystemLevelInstance() {
  if (m_worldSync) {
    m_worldSync->Teardown();
    m_worldSync.reset();
  }
  m_combat.reset();
  m_grid.reset();
  m_sector.reset();
}

bool CSystemLevelInstance::LoadGrid() {
  Navigation::CNavMesh* mesh = m_level ? m_level->GetNavMesh() : nullptr;
  m_grid = std::make_unique<CGrid>(mesh);
  if (m_info.name.empty()) return false;
  CBasePath path(m_info.rootPath + "levels\\" + m_info.name);
  const std::string file = path.GetDrive() + path.GetDirectory() + path.GetName() + ".ngrid";
  // An optional file: a missing grid is written to the log and the level runs on without cover points.
  CFsFileInput in(file, 1);
  return in.IsOpen() && m_grid->Read(in);
}

CLevelWorldSync& CSystemLevelInstance::CreateWorldSync(CArmy& army) {
  m_worldSync.reset();
  m_worldSync = std::make_unique<CLevelWorldSync>(m_world, army, *m_combat, *m_sector, m_info);
  return *m_worldSync;
}

CWorldMapSetting* CSystemLevelInstance::GetSetting() const {
  return m_world ? m_world->GetWorldMap().GetMapSetting(m_info) : nullptr;
}

CMatVector3 CSystemLevelInstance::ClampToBounds(const CMatVector3& p) const {
  if (!m_level) return p;
  const CMatVector3& lo = m_level->GetBoundsMin();
  const CMatVector3& hi = m_level->GetBoundsMax();
  return CMatVector3(std::clamp(p.x, lo.x, std::max(lo.x, hi.x)), std::clamp(p.y, lo.y, std::max(lo.y, hi.y)),
                     std::clamp(p.z, lo.z, std::max(lo.z, hi.z)));
}

void CSystemLevelInstance::TellHuman(CCombatItem& item) {
  m_combat->GetHumanKnowledge().UpdateItem(CKnowledgeItem(-1, item, {100.0f, PERCEIVED_SEEN}));
}

void CSystemLevelInstance::PopulateLevel(CPopulationContext& context) {
  CCombat& level = *m_combat;
  CWorldMapSetting* setting = GetSetting();
  const bool first =
      !setting ||
      setting->ExpandContents(level.GetConfigDatabase() ? *level.GetConfigDatabase() : m_world->GetConfig());

  // Mines: the level's own on the first visit, afterwards those the sector kept.
  if (first) {
    for (Logic::CObject* o : PopulationObjects(m_level, 5, -1))
      level.AddCombatItem(new CCombatItemMine(level, o->m_position, 2, -1, CCombatItemMine::kLevelMineItem));
  } else {
    for (const SMineState& stored : setting->mines) {
      auto* mine = new CCombatItemMine(level, stored.ownerSide, -1, CCombatItemMine::kLevelMineItem,
                                       stored.position, false);
      level.AddCombatItem(mine);
      if (stored.known) TellHuman(*mine);
    }
  }

  // Explosives spots, in pairs on both faces of the wall.
  int32_t pair = 0;
  for (Logic::CObject* o : PopulationObjects(m_level, 6, 1)) {
    ++pair;
    const CMatVector3& e = o->m_halfExtent;
    CMatVector3 a = o->m_position + CMatVector3(e.x, e.y, 0.0f) * o->m_rotation;
    CMatVector3 b = o->m_position + CMatVector3(e.x, e.y, 2.0f * e.z) * o->m_rotation;
    // Each end moves onto the wall's face toward the other; an end that sees no face stays.
    const CMatVector3 a0 = a, b0 = b;
    CMatVector3 hit;
    if (CRaycast::RaycastSegmentPoint(a0, b0, CRaycast::RAY_SEGMENT, hit, -1, CRaycast::kSenderNone)) a = hit;
    if (CRaycast::RaycastSegmentPoint(b0, a0, CRaycast::RAY_SEGMENT, hit, -1, CRaycast::kSenderNone)) b = hit;
    CMatVector3 d = b - a;
    const float length = d.Length();
    d = length > 0.0f ? d * (1.0f / length) : CMatVector3(0.0f, 0.0f, 0.0f);
    const CMatMatrix33 turned = o->m_rotation * CMatMatrix33::FromAxisRotation(1, 3.14159265f);
    auto* first = new CCombatItemExplosivesSpot(level, a - d * 0.8f, o->m_rotation, o, pair);
    auto* second = new CCombatItemExplosivesSpot(level, b + d * 0.8f, turned, o, pair);
    level.AddCombatItem(first);
    level.AddCombatItem(second);
    // Every pair gets its entry, so that a wall whose two faces are both gone is still stored as used.
    if (setting && setting->FindOrCreateExplosivesSpot(pair) == 1) {
      first->SetState(4, -1);
      first->SetState(5, -1);
    }
  }

  // Doors, numbered by their names.
  for (Logic::CObject* o : PopulationObjects(m_level, 6, 0)) {
    const int32_t n = PopulationNameNumber(o->m_name);
    SDoorState state;
    if (setting) state = setting->FindOrCreateDoor(n);
    // The lock the world kept, and the key item the door action compares with the one in hand.
    auto* door = new CCombatItemDoor(level, o, n, DOOR_HINGED, state.lockLevel, state.keyItemId);
    level.AddCombatItem(door);
    if (state.open) door->SetState(1, -1);
    if (state.known) TellHuman(*door);
  }

  // Containers at the centre of their boxes, with the stacks the sector kept.
  for (Logic::CObject* o : PopulationObjects(m_level, 8, -1)) {
    const bool airmail = o->m_name == "container_airmail";
    const int32_t n = airmail ? kAirmailNumber : PopulationNameNumber(o->m_name);
    if ((!airmail && n < 1) || o->m_subtype == 2) continue;
    SContainerState state;
    if (setting) {
      auto it = setting->containers.find(n);
      if (it != setting->containers.end()) state = it->second;
    }
    if (airmail) state.known = true;
    const int32_t lock = o->m_subtype == 1 ? static_cast<int16_t>(o->m_value) : -1;
    auto* container = new CCombatItemContainer(level, PopulationBoxCentre(*o), o, 0, n, lock);
    for (const CItemStack& s : state.items) container->GetContainer().AddStack(s, true);
    if (airmail && m_world) {
      // The post box takes every shop delivery that arrived.
      std::vector<CItemStack>& delivered = m_world->GetFinances().deliveredItems;
      for (const CItemStack& s : delivered) container->GetContainer().AddStack(s, true);
      delivered.clear();
    }
    level.AddCombatItem(container);
    if (state.state != 0) container->SetState(state.state, -1);
    if (state.known) TellHuman(*container);
  }
  for (Logic::CObject* o : PopulationObjects(m_level, 10, -1))
    level.AddCombatItem(new CCombatItemActivator(level, o));

  for (Logic::CObject* o : PopulationObjects(m_level, 4, 0)) {
    const CMatVector3& h = o->m_halfExtent;
    const CMatVector3 lower = o->m_position + CMatVector3(h.x, 0.0f, h.z) * o->m_rotation;
    const CMatVector3 upper = o->m_position + CMatVector3(h.x, 2.0f * h.y, h.z) * o->m_rotation;
    CCombatItemLadder::Create(level, PopulationBoxCentre(*o), o, lower, upper);
  }

  // The loose items last: they came into being during play, after everything the level data places, so a
  // level saved and loaded gives every item the id it had.
  if (setting) {
    for (const SPileState& pile : setting->piles) {
      if (pile.state == CWorldMapSetting::kDroppedPileState) {
        level.DropItemsAt(m_sector->MapToLevel(CMatVector2(pile.position.x, pile.position.z)), true, true,
                          pile.items);
        continue;
      }
      auto* container = new CCombatItemContainer(level, pile.position, nullptr, 0, -1, -1);
      for (const CItemStack& s : pile.items) container->GetContainer().AddStack(s, true);
      level.AddCombatItem(container);
      if (pile.state != 0) container->SetState(pile.state, -1);
      if (pile.known) TellHuman(*container);
    }
  }

  for (Logic::CObject* o : PopulationObjects(m_level, 1, 0)) {
    CLevelAreaEntry entry;
    entry.area = o;
    const std::vector<uint32_t>* links = GetLinkedObjectIds(o);
    if (links && !links->empty())
      if (CCombatItem* item = level.FindCombatItemByLevelObject(links->front()))
        entry.linkedItemId = item->GetId();
    level.GetAreas().Add(entry);
  }
  (void)context;
}

void CSystemLevelInstance::ApplyNavBlockers(CPopulationContext& context) {
  if (!context.mesh) return;
  for (Logic::CObject* o : PopulationObjects(m_level, 2, 1))
    context.mesh->MarkReachable(o->m_position, 3, 32);
}

void CSystemLevelInstance::BuildPaths(CPopulationContext& context) {
  CPathManager& paths = m_combat->GetPathManager();
  if (m_sector->GetLocation() != -1 && m_world) {
    for (CWorldObjectLocation* location :
         m_world->GetWorldMap().GetLocations().GetLocationsInSector(m_sector->GetLocation()))
      paths.CreateGroup(*m_sector, *location, m_world);
    for (Logic::CObject* o : PopulationObjects(m_level, 7, -1)) paths.AddAreaObject(*m_sector, *o);
  }
  for (Logic::CObject* o : PopulationObjects(m_level, 2, 0)) paths.AddPathObject(context.mesh, *o);
  if (m_level)
    for (const auto& [key, path] : m_level->GetPaths())
      if (path && !path->m_points.empty()) paths.AddPath(*path, context.mesh);
  paths.Finalise();
}

void CSystemLevelInstance::RouteTravellingGroups(CPopulationContext& context,
                                                 std::vector<SEntryGroup>& groups) {
  for (SEntryGroup& g : groups) {
    if (g.order.kind != AIORDER_FOLLOW_SQUAD) continue;
    std::vector<CMatVector3> route;
    for (const CMatVector2& m : g.route) {
      const CMatVector3 level = m_sector->MapToLevel(m);
      CMatVector3 p = ClampToBounds(level);
      const float dx = p.x - level.x, dz = p.z - level.z;
      if (PopulationSnap(context.mesh, p) || PopulationSnap(context.mesh, p, 4)) route.push_back(p);
      if (std::sqrt(dx * dx + dz * dz) > 50.0f) break;
    }
    // The location the force is sent against ends its way: its grounds, or the place itself without any.
    if (const CPathObject* place = m_combat->GetPathManager().FindPath(g.order.second.id)) {
      std::vector<CMatVector3> goals;
      for (const auto& ground : place->GetGroups()) goals.push_back(ground->GetPosition());
      if (goals.empty()) goals.push_back(place->GetPosition());
      for (CMatVector3 p : goals) {
        p = ClampToBounds(p);
        if (PopulationSnap(context.mesh, p) || PopulationSnap(context.mesh, p, 4)) route.push_back(p);
      }
    }
    g.order.points = route;
  }
}

void CSystemLevelInstance::SpawnPathCharacters(CPopulationContext& context) {
  if (!context.spawnPlayer) return;
  for (const CSpawnPoint& point : m_combat->GetPathManager().GetSpawnPoints()) {
    if (point.name.empty()) continue;
    CAIOrder order;
    CSpawnRecord record;
    record.type = 1;
    record.placement = point.placement;
    const std::string name = context.world ? context.world->ResolveCharacterName(point.name) : point.name;
    context.spawnPlayer(6, name, order, record);
  }
}

void CSystemLevelInstance::GetRingPoints(int32_t k, float s, const CMatVector3& c,
                                         std::vector<CMatVector3>& out) {
  if (k == 0) {
    out.push_back(c);
    return;
  }
  const size_t start = out.size();
  const float ks = static_cast<float>(k) * s;
  for (int32_t j = 0; j <= k; ++j) {
    const float js = static_cast<float>(j) * s;
    const float candidates[8][2] = {{js, ks},  {-js, ks},  {js, -ks}, {-js, -ks},
                                    {-ks, js}, {-ks, -js}, {ks, js},  {ks, -js}};
    for (const auto& d : candidates) {
      const CMatVector3 p(c.x + d[0], c.y, c.z + d[1]);
      if (std::find(out.begin() + static_cast<std::ptrdiff_t>(start), out.end(), p) == out.end())
        out.push_back(p);
    }
  }
}

bool CSystemLevelInstance::TryRings(CPopulationContext& context, int32_t rings, float spacing, float radius,
                                    const CMatVector3& point, CSpawnArea& out) {
  if (!context.mesh) return false;
  std::vector<CMatVector3> candidates;
  for (int32_t k = 0; k < rings; ++k) {
    candidates.clear();
    GetRingPoints(k, spacing, point, candidates);
    for (CMatVector3 p : candidates) {
      if (!PopulationSnap(context.mesh, p)) continue;
      const bool mined = std::any_of(context.items.begin(), context.items.end(), [&](CCombatItem* item) {
        return (item->GetPosition() - p).Length() <= radius + 30.0f;
      });
      if (mined) continue;
      float wall = 0.0f;
      if (!Navigation::FindDistanceToWall(*context.mesh, p, wall, radius, 1) || wall < radius) continue;
      out = {p, radius};
      return true;
    }
  }
  return false;
}

bool CSystemLevelInstance::FindSpawnArea(CPopulationContext& context, int32_t count, const CMatVector3& point,
                                         CSpawnArea& out, std::vector<float>* tried) {
  const float big = 25.0f + (80.0f - 25.0f) * std::clamp(static_cast<float>(count) / 18.0f, 0.0f, 1.0f);
  const auto attempt = [&](int32_t rings, float spacing, float radius) {
    if (tried) tried->push_back(radius);
    return TryRings(context, rings, spacing, radius, point, out);
  };
  for (int i = 0; i < 4; ++i) {
    const float r = 25.0f + (big - 25.0f) * (1.0f - 0.25f * static_cast<float>(i));
    if (attempt(6, r * 0.5f, r)) return true;
  }
  return attempt(15, 15.0f, 25.0f) || attempt(15, 15.0f, 15.0f) || attempt(15, 15.0f, 10.0f);
}

std::vector<CPlacement> CSystemLevelInstance::PlaceInArea(int32_t count, const CSpawnArea& area,
                                                          CBaseRandom& random) {
  std::vector<CMatVector3> points;
  const int32_t rings = static_cast<int32_t>(std::floor(area.radius / 7.0f));
  for (int32_t k = 0; k < rings; ++k) GetRingPoints(k, 7.0f, area.centre, points);
  std::erase_if(points, [&](const CMatVector3& p) { return (p - area.centre).Length() > area.radius; });
  std::vector<CPlacement> out;
  for (int32_t i = 0; i < count; ++i) {
    CPlacement placement;
    placement.position = area.centre;
    if (!points.empty()) {
      const size_t index = static_cast<size_t>((uint64_t(random.NextU32()) * points.size()) >> 32);
      placement.position = points[index];
      points[index] = points.back();
      points.pop_back();
      const float dx = placement.position.x - area.centre.x, dz = placement.position.z - area.centre.z;
      placement.heading = (dx == 0.0f && dz == 0.0f) ? 0.0f : std::atan2(dz, dx);
    }
    placement.heading += static_cast<float>((random.NextUnit() - 0.5) * kPopulationTwoPi * 0.1);
    out.push_back(placement);
  }
  return out;
}

void CSystemLevelInstance::SpawnAreaGroups(CPopulationContext& context, std::vector<SEntryGroup>& groups) {
  context.items.clear();
  m_combat->GetCombatItemsOfKind(context.items, ITEMKIND_MINE);
  if (!context.random) return;
  for (SEntryGroup& g : groups) {
    if (g.order.kind == AIORDER_HOLD_LOCATION || g.order.kind == AIORDER_LOCATION_CIVILIANS) continue;
    const int32_t count = static_cast<int32_t>(g.names.size());
    const CMatVector3 clamped = ClampToBounds(m_sector->MapToLevel(g.position));
    CMatVector3 start = clamped;
    CSpawnArea area;
    bool found = false;
    // A level without a free circle would search for ever: after the last try the group stands around its
    // own start, or stays out when even that is off the mesh.
    for (int attempt = 0; attempt < kSpawnAreaAttempts && !found; ++attempt) {
      found = FindSpawnArea(context, count, start, area);
      if (found || !m_level) break;
      const CMatVector3 size = m_level->GetBoundsMax() - m_level->GetBoundsMin();
      const float u = static_cast<float>(context.random->NextUnit());
      const float v = static_cast<float>(context.random->NextUnit());
      start = m_level->GetBoundsMin() + CMatVector3(size.x * u, 0.0f, size.z * v);
    }
    if (!found) {
      area.centre = clamped;
      area.radius = 10.0f;
      if (!PopulationSnap(context.mesh, area.centre)) continue;
    }
    const std::vector<CPlacement> placements = PlaceInArea(count, area, *context.random);
    for (int32_t i = 0; i < count && context.spawnPlayer; ++i) {
      CSpawnRecord record;
      record.type = 3;
      record.placement = placements[static_cast<size_t>(i)];
      context.spawnPlayer(g.side, g.names[static_cast<size_t>(i)], g.order, record);
    }
  }
}

void CSystemLevelInstance::SpawnPathGroups(CPopulationContext& context, std::vector<SEntryGroup>& groups) {
  CPathManager& paths = m_combat->GetPathManager();
  for (SEntryGroup& g : groups) {
    if (g.order.kind != AIORDER_HOLD_LOCATION && g.order.kind != AIORDER_LOCATION_CIVILIANS) continue;
    const CMatVector3 start = ClampToBounds(m_sector->MapToLevel(g.position));
    CPathObject* group = paths.FindPath(g.order.second.id);
    for (const std::string& name : g.names) {
      // A slot is held by a stand-in owner until its soldier exists.
      CGroupPath* slot = group ? paths.AssignPathForOrder(g.order, -2, &start) : nullptr;
      if (!slot) break;
      CSpawnRecord record;
      record.type = 1;
      record.placement = slot->post;
      record.slot = slot;
      record.group = group;
      CPlayer* soldier = context.spawnPlayer ? context.spawnPlayer(g.side, name, g.order, record) : nullptr;
      if (slot->group) slot->group->SetPathOwner(*slot, -1);
      if (soldier && slot->group) slot->group->SetPathOwner(*slot, soldier->GetId());
    }
  }
}

void CSystemLevelInstance::PopulateVehicles(CPopulationContext& context) {
  CCombat& level = *m_combat;
  int32_t number = 0;
  for (Logic::CObject* o : PopulationObjects(m_level, 6, 2)) {
    const int32_t n = number++;
    CMatVector3 position = PopulationBoxCentre(*o);
    PopulationSnap(context.mesh, position);
    const Navigation::CNavFootprintObject footprint = PopulationFootprint(*o);
    CWorldObjectLocation* location = nullptr;
    if (m_world) {
      const CMatVector2 m = m_sector->LevelToMap(position);
      location = m_world->GetWorldMap().GetLocations().FindNearestLocation(m.x, m.y);
    }
    if (location && (location->side == 0 || location->side == 1 || location->side == 5)) {
      if (context.mesh) context.mesh->ChangeFlagsUnderFootprint(footprint, 8, 1, 100, true);
      continue;
    }
    auto* tank = new CVehicleTank(n, position, o->GetYaw());
    level.AddVehicle(tank);
    if (location && !location->IsDefenderPresent(n)) {
      const int32_t loss = 1000 - tank->GetArmour();
      if (loss > 0) tank->SetHealth(tank->GetHealth() - loss);
    }
    if (context.mesh) context.mesh->ChangeFlagsUnderFootprint(footprint, 16, 1, 100, true);
  }
  for (Logic::CObject* o : PopulationObjects(m_level, 6, 3)) {
    CMatVector3 position = o->m_position + CMatVector3(0.0f, 0.0f, -3.0f) * o->m_rotation;
    PopulationSnap(context.mesh, position);
    level.AddVehicle(new CVehicleTargetDummy(number++, position));
  }
}

void CSystemLevelInstance::UpdateBodyPoints() { m_combat->UpdateBodyPoints(); }

void CSystemLevelInstance::Update(float dt) { m_combat->Update(dt); }

}  // namespace Logic::BK

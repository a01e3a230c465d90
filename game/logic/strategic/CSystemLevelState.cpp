// The rules root's level state: every soldier of the level with its control, the AI's orders and route
// assignments, the vehicles, the open doors and what the player's side knows.
#include <memory>
#include <vector>

#include "code_shared/base/CBaseStream.h"
#include "game/logic/ai/CAIArmyController.h"
#include "game/logic/ai/CBrainInfo.h"
#include "game/logic/ai/CGroupPath.h"
#include "game/logic/ai/CPathGroup.h"
#include "game/logic/ai/CPathObject.h"
#include "game/logic/ai/CPlayerControlAI.h"
#include "game/logic/strategic/CSystem.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CCombatItem.h"
#include "game/logic/tactical/CCombatItemDoor.h"
#include "game/logic/tactical/CKnowledge.h"
#include "game/logic/tactical/CPathManager.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerControl.h"
#include "game/logic/tactical/CSystemLevelInstance.h"
#include "game/logic/tactical/CVehicle.h"
#include "game/logic/tactical/CVehicleTank.h"
#include "game/logic/tactical/CVehicleTargetDummy.h"
#include "platform/win32/WinCrtState.h"

namespace Logic::BK {

namespace {

constexpr uint8_t kLevelStateVersion = 6;
constexpr int32_t kLevelStateDoorClosed = 2;
constexpr int32_t kLevelStateDoorOpen = 1;
constexpr int32_t kLevelStateDoorMoving = 4;
constexpr int32_t kLevelStateRouteNone = 3;
constexpr int32_t kLevelStateSpotPlanted = 4;
constexpr int32_t kLevelStateSpotRemote = 2;
// The least bytes one soldier entry takes: id, position, yaw and a tagged header.
constexpr uint64_t kLevelStateEntryBytes = 4 + 12 + 4 + 6;

void WriteLevelStateVector(CBaseStreamOut& out, const CMatVector3& v) { out << v.x << v.y << v.z; }
void ReadLevelStateVector(CBaseStreamIn& in, CMatVector3& v) { in >> v.x >> v.y >> v.z; }

void WriteLevelStateSoldier(CBaseStreamOut& out, CPlayer& soldier, bool& ok) {
  out << soldier.GetId();
  WriteLevelStateVector(out, soldier.GetPosition());
  out << soldier.GetHeading();
  ok = WriteObject(out, soldier) && ok;
}

// The path group of a route assignment, null when the level lacks it.
CPathGroup* LevelStateRouteGroup(CCombat& combat, const CAIOrderTarget& route) {
  CPathObject* object = combat.GetPathManager().FindPath(route.routeGroupId);
  if (!object || route.routeIndex < 0 || size_t(route.routeIndex) >= object->GetGroups().size())
    return nullptr;
  return object->GetGroups()[route.routeIndex].get();
}

bool LevelStateHasCategory(const CAIOrderTarget& route) {
  return route.kind >= 0 && route.kind < CGroupPath::kCategoryCount;
}

// The index of the slot the soldier holds on its route, -1 when none.
int32_t LevelStateHeldSlot(CCombat& combat, const CAIOrderTarget& route, const CPlayer& soldier) {
  CPathGroup* group = LevelStateRouteGroup(combat, route);
  if (!group || !LevelStateHasCategory(route)) return -1;
  const auto& paths = group->GetPaths(route.kind);
  for (size_t i = 0; i < paths.size(); ++i)
    if (paths[i]->owner == soldier.GetId()) return int32_t(i);
  return -1;
}

bool CountFits(CBaseStreamIn& in, uint32_t count, uint64_t bytesEach) { return in.CanHold(count, bytesEach); }

}  // namespace

bool CSystem::SaveLevelState(CBaseStreamOut& out) {
  if (!m_levelInstance) return false;
  CCombat& combat = m_levelInstance->GetCombat();
  bool ok = true;
  out << kLevelStateVersion;

  const std::vector<CPlayerControlLocal*>& locals = m_army->GetLocalControls();
  out << uint32_t(locals.size());
  for (CPlayerControlLocal* control : locals) {
    WriteLevelStateSoldier(out, control->GetPlayer(), ok);
    out << control->GetSquadIndex();
  }

  const auto& controls = m_army->GetController().GetControls();
  out << uint32_t(controls.size());
  for (const auto& [id, control] : controls) {
    WriteLevelStateSoldier(out, control->GetPlayer(), ok);
    const CAIOrder& order = control->GetOrder();
    out << order.kind << order.first.id << order.second.id;
    out << uint32_t(order.points.size());
    for (const CMatVector3& p : order.points) WriteLevelStateVector(out, p);
    const CAIOrderTarget& route = control->GetRouteAssignment();
    out << route.kind;
    WriteLevelStateVector(out, route.post);
    const bool hasRoute = route.routeGroupId >= 0;
    out << route.yaw << hasRoute;
    if (hasRoute) {
      out << route.routeGroupId << route.routeIndex
          << (route.kind == kLevelStateRouteNone ? -1
                                                 : LevelStateHeldSlot(combat, route, control->GetPlayer()));
    }
    ok = WriteObject(out, *control) && ok;
    ok = WriteObject(out, control->GetBrainInfo()) && ok;
    ok = WriteObject(out, control->GetKnowledge()) && ok;
  }

  const auto& vehicles = combat.GetVehicles();
  out << uint32_t(vehicles.size());
  for (const auto& [id, vehicle] : vehicles) {
    out << vehicle->GetKind() << vehicle->GetId();
    WriteLevelStateVector(out, vehicle->GetPosition());
    out << vehicle->GetYaw();
    ok = WriteObject(out, *vehicle) && ok;
  }

  std::vector<CCombatItem*> doors;
  combat.GetDoors(doors);
  out << uint32_t(doors.size());
  for (CCombatItem* door : doors) out << uint8_t(door->GetState() != kLevelStateDoorClosed ? 1 : 0);

  ok = WriteObject(out, combat.GetHumanKnowledge()) && ok;
  // The rules' draws from the C runtime generator (strikes, bullets' spread, the crowd's agents) go on
  // after a load where they stood at the save, so a loaded fight is fought as the saved one would have been.
  out << uint32_t(Win32::DefaultRandState());
  return ok;
}

CPlayer* CSystem::ReadLevelStateSoldier(CBaseStreamIn& in) {
  int32_t id = -1;
  CPlacement placement;
  in >> id;
  ReadLevelStateVector(in, placement.position);
  in >> placement.heading;
  if (in.HasFailed() || !m_world) return nullptr;
  // The world of the same savegame holds every character of its level; one that is missing fails the load.
  CWorldCharacter* character = m_world->FindCharacterById(id);
  if (!character) return nullptr;
  CCombat& combat = m_levelInstance->GetCombat();
  auto soldier = std::make_unique<CPlayer>(combat, placement, m_moveEntities, character);
  if (!ReadObject(in, *soldier)) return nullptr;
  if (!combat.AddPlayer(soldier.get())) return nullptr;
  return soldier.release();
}

bool CSystem::LoadLevelState(CBaseStreamIn& in) {
  if (!m_levelInstance) return false;
  CCombat& combat = m_levelInstance->GetCombat();
  uint8_t version = 0;
  in >> version;
  if (in.HasFailed() || version == 0 || version > kLevelStateVersion) return false;

  uint32_t count = 0;
  in >> count;
  if (!CountFits(in, count, kLevelStateEntryBytes + 4)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    CPlayer* soldier = ReadLevelStateSoldier(in);
    int32_t squad = -1;
    in >> squad;
    if (!soldier || in.HasFailed()) return false;
    m_army->AddLocalControl(*soldier, combat, squad);
    // The charges the soldier planted are armed again by it, to be set off by its remote.
    const auto& items = combat.GetCombatItemMap();
    for (int32_t spotId : soldier->GetPlantedCharges()) {
      auto it = items.find(spotId);
      if (it != items.end() && it->second->GetKind() == ITEMKIND_EXPLOSIVES_SPOT) {
        it->second->SetMode(kLevelStateSpotRemote);
        it->second->SetState(kLevelStateSpotPlanted, soldier->GetId());
      }
    }
  }

  in >> count;
  if (!CountFits(in, count, kLevelStateEntryBytes)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    CPlayer* soldier = ReadLevelStateSoldier(in);
    if (!soldier) return false;
    CAIOrder order;
    in >> order.kind >> order.first.id >> order.second.id;
    uint32_t points = 0;
    in >> points;
    if (!CountFits(in, points, 12)) return false;
    order.points.resize(points);
    for (CMatVector3& p : order.points) ReadLevelStateVector(in, p);
    CAIOrderTarget route;
    bool hasRoute = false;
    in >> route.kind;
    ReadLevelStateVector(in, route.post);
    in >> route.yaw >> hasRoute;
    if (hasRoute) in >> route.routeGroupId >> route.routeIndex >> route.slot;
    if (in.HasFailed()) return false;
    if (hasRoute) {
      CPathGroup* group = LevelStateRouteGroup(combat, route);
      // A route or slot the level no longer has is ignored.
      if (group && LevelStateHasCategory(route) && route.slot >= 0 &&
          size_t(route.slot) < group->GetPaths(route.kind).size()) {
        CGroupPath& held = *group->GetPaths(route.kind)[route.slot];
        group->SetPathOwner(held, soldier->GetId());
        route.route = &held.route;
      }
      // The group held or attacked goes back to the brain.
      route.group = group;
    } else {
      route.routeGroupId = -1;
      route.routeIndex = -1;
    }
    CPlayerControl* control = nullptr;
    CPlayerControlAI* ai = nullptr;
    if (soldier->GetCharacter().GetSide() == 0) {
      control = m_army->AddLocalControl(*soldier, combat, order.first.id);
    } else {
      m_army->GetController().AddControl(*soldier, combat, order, route);
      ai = m_army->GetController().GetControl(soldier->GetId());
      control = ai;
    }
    if (version >= 3) {
      CBrainInfo localBrain;
      CKnowledge localKnowledge(soldier->GetSide(), soldier->GetId(), &combat);
      CBrainInfo& brain = ai ? ai->GetBrainInfo() : localBrain;
      CKnowledge& knowledge = ai ? ai->GetKnowledge() : localKnowledge;
      if (!ReadObject(in, *control) || !ReadObject(in, brain) || !ReadObject(in, knowledge)) return false;
    }
  }

  if (version >= 2) {
    in >> count;
    if (!CountFits(in, count, 4 + 4 + 12 + 4 + 6)) return false;
    for (uint32_t i = 0; i < count; ++i) {
      int32_t kind = 0;
      int32_t id = 0;
      CMatVector3 position;
      float yaw = 0.0f;
      in >> kind >> id;
      ReadLevelStateVector(in, position);
      in >> yaw;
      if (in.HasFailed()) return false;
      std::unique_ptr<CVehicle> vehicle(CVehicle::CreateOfKind(kind, id, position, yaw));
      if (!ReadObject(in, *vehicle)) return false;
      combat.AddVehicle(vehicle.release());
    }
  }

  if (version >= 4) {
    in >> count;
    if (!CountFits(in, count, 1)) return false;
    std::vector<uint8_t> open(count);
    for (uint8_t& b : open) in >> b;
    if (in.HasFailed()) return false;
    std::vector<CCombatItem*> doors;
    combat.GetDoors(doors);
    // A list of another length belongs to another layout of the level: it is read and ignored.
    if (doors.size() == open.size()) {
      for (size_t i = 0; i < doors.size(); ++i)
        if (open[i] == 1) {
          // A saved open door stands open at once: one the sector's setting has just set swinging ends its
          // swing, and from the moving state it takes the open state without running its movement again.
          if (doors[i]->GetKind() == ITEMKIND_DOOR) static_cast<CCombatItemDoor*>(doors[i])->FinishMovement();
          if (doors[i]->GetState() == kLevelStateDoorOpen) continue;
          doors[i]->SetState(kLevelStateDoorMoving, -1);
          doors[i]->SetState(kLevelStateDoorOpen, -1);
        }
    }
  }

  if (version >= 5) {
    // The population has told the side what it keeps knowing across visits; the saved knowledge replaces
    // that, so a load and a save give the same record.
    combat.GetHumanKnowledge().Reset();
    if (!ReadObject(in, combat.GetHumanKnowledge())) return false;
  }
  uint32_t generator = 0;
  if (version >= 6) in >> generator;
  // The level state is the savegame's last record: bytes after it mean a damaged file.
  if (in.HasFailed() || in.Remaining() != 0) return false;
  if (version >= 6) Win32::SetDefaultRandState(generator);
  return true;
}

}  // namespace Logic::BK

// The rules root's level state: every soldier of the level with its control, the AI's orders and route
// assignments, the vehicles, the open doors and what the player's side knows.
#include <memory>
#include <vector>

#include "code_shared/base/CBaseStream.h"
#include "game/logic/ai/CBrainInfo.h"
#include "game/logic/ai/CPlayerControlAI.h"
#include "game/logic/strategic/CSystem.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CCombatItem.h"
#include "game/logic/tactical/CKnowledge.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerControl.h"
#include "game/logic/tactical/CSystemLevelInstance.h"
#include "game/logic/tactical/CVehicle.h"

namespace Logic::BK {

namespace {

constexpr uint8_t kLevelStateVersion = 5;
constexpr int32_t kLevelStateDoorClosed = 2;
constexpr int32_t kLevelStateDoorOpen = 1;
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

bool CountFits(CBaseStreamIn& in, uint32_t count, uint64_t bytesEach) {
  return !in.HasFailed() && uint64_t(count) <= in.Remaining() / bytesEach;
}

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
    CBrainInfo& brain = control->GetBrain();
    out << brain.order.kind << brain.order.firstTarget << brain.order.secondTarget;
    out << uint32_t(brain.order.points.size());
    for (const CMatVector3& p : brain.order.points) WriteLevelStateVector(out, p);
    const SRouteAssignment& route = brain.route;
    out << route.category;
    WriteLevelStateVector(out, route.point);
    out << route.value << route.hasRoute;
    if (route.hasRoute) {
      // A soldier without a route category holds no slot.
      out << route.routeGroupId << route.routeIndex
          << (route.category == SRouteAssignment::kCategoryNone ? -1 : route.slot);
    }
    ok = WriteObject(out, *control) && ok;
    ok = WriteObject(out, brain) && ok;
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
  CPlayer* added = soldier.release();
  combat.AddPlayer(added);
  return added;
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
  }

  in >> count;
  if (!CountFits(in, count, kLevelStateEntryBytes)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    CPlayer* soldier = ReadLevelStateSoldier(in);
    if (!soldier) return false;
    CBrainInfo stored;
    SAIOrder& order = stored.order;
    in >> order.kind >> order.firstTarget >> order.secondTarget;
    uint32_t points = 0;
    in >> points;
    if (!CountFits(in, points, 12)) return false;
    order.points.resize(points);
    for (CMatVector3& p : order.points) ReadLevelStateVector(in, p);
    SRouteAssignment& route = stored.route;
    in >> route.category;
    ReadLevelStateVector(in, route.point);
    in >> route.value >> route.hasRoute;
    if (route.hasRoute) in >> route.routeGroupId >> route.routeIndex >> route.slot;
    if (in.HasFailed()) return false;
    // The route's slot goes back to its holder once the level's path groups can be looked up by id.
    CPlayerControl* control = nullptr;
    CPlayerControlAI* ai = nullptr;
    if (soldier->GetCharacter().GetSide() == 0) {
      control = m_army->AddLocalControl(*soldier, combat, order.firstTarget);
    } else {
      ai = new CPlayerControlAI(combat, *soldier, &m_army->GetController());
      m_army->GetController().AddControl(soldier->GetId(), ai);
      ai->GetBrain().order = order;
      ai->GetBrain().route = route;
      control = ai;
    }
    if (version >= 3) {
      CKnowledge localKnowledge(soldier->GetSide(), soldier->GetId(), &combat);
      CBrainInfo& brain = ai ? ai->GetBrain() : stored;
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
      auto vehicle = std::make_unique<CVehicle>(id, position, yaw,
                                                kind == VEHICLE_TANK || kind == VEHICLE_TARGET_DUMMY ? kind
                                                                                                     : VEHICLE_PLAIN,
                                                100);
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
        if (open[i] == 1) doors[i]->SetState(kLevelStateDoorOpen, -1);
    }
  }

  if (version >= 5 && !ReadObject(in, combat.GetHumanKnowledge())) return false;
  return !in.HasFailed();
}

}  // namespace Logic::BK

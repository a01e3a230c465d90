// A tactical test level with a physics scene for sight and shooting: static boxes in group 0 with surface
// flags, soldiers with body capsules per hit zone in group 3 and body points at the standard upright heights.
#pragma once

#include <string>

#include "engine/physics/CPskActor.h"
#include "engine/physics/CPskActorLayout.h"
#include "engine/physics/CPskMain.h"
#include "engine/physics/CPskMaterial.h"
#include "game/logic/tactical/CPlayerPose.h"
#include "game/logic/tests/StandingBody.h"
#include "game/logic/tests/TacticalTestLevel.h"

namespace LogicTest {

class CShootingScene : public CTacticalTestLevel {
 public:
  CShootingScene() { MakeBodyMaterial(); }
  // Over a navigation scene whose boxes also stand in the physics scene, as walls of surface flags 0.
  CShootingScene(const CNavBuild& build, const CNavBuildSettings& settings)
      : CTacticalTestLevel(build, false, settings) {
    MakeBodyMaterial();
    for (const CNavBuildBox& box : build.GetBoxes()) {
      const CMatVector3 low(box.min[0], box.min[1], box.min[2]), high(box.max[0], box.max[1], box.max[2]);
      Wall((low + high) * 0.5f, (high - low) * 0.5f, 0);
    }
  }

  CPskMaterial* Surface(uint32_t flags) {
    CPskMaterial* m = physics->CreateMaterial("surface" + std::to_string(flags));
    m->m_surfaceFlags = flags;
    m->m_userId = static_cast<int32_t>(10 + flags);
    return m;
  }

  // A static box of half extents half centred at centre whose surface carries the flags.
  CPskActor* Wall(const CMatVector3& centre, const CMatVector3& half, uint32_t flags) {
    CPskActorLayout* layout = physics->CreateActorLayout("wall", true, false, 0);
    layout->AddBox(Surface(flags), half, CMatMatrix43());
    CPskActor* actor = physics->CreateActor(layout, CMatMatrix43(CMatMatrix33(), centre));
    layout->Release();
    return actor;
  }

  // A vehicle's static box in group 4 whose body carries the vehicle id.
  CPskActor* VehicleBox(int32_t vehicleId, const CMatVector3& centre, const CMatVector3& half) {
    CPskActorLayout* layout = physics->CreateActorLayout("vehicle", true, false, 4);
    layout->AddBox(Surface(0), half, CMatMatrix43());
    CPskActor* actor = physics->CreateActor(layout, CMatMatrix43(CMatMatrix33(), centre));
    layout->Release();
    if (actor) actor->m_userId = vehicleId;
    return actor;
  }

  // Head, torso and legs of an upright soldier at its position, and its 12 body points.
  void GiveBody(Logic::BK::CPlayer& p) { GiveStandingBody(*physics, body, p); }

  Logic::BK::CPlayer* Soldier(int32_t id, int32_t side, float x, float z, int16_t weapon = -1) {
    Logic::BK::CPlayer* p = Spawn(id, side, x, z, weapon);
    GiveBody(*p);
    return p;
  }

  // An upright pose of the soldier facing the point (points from the table).
  static Logic::BK::CPlayerPose PoseToward(const Logic::BK::CPlayer& p, const CMatVector3& point,
                                           int stance = 2) {
    Logic::BK::CPlayerPose pose;
    pose.InitFromPlayer(p);
    pose.SetStance(stance);
    pose.SetAimPoint(point);
    return pose;
  }

  void MakeBodyMaterial() {
    body = physics->CreateMaterial("body");
    body->m_userId = 3;
  }

  CPskMaterial* body = nullptr;
};

}  // namespace LogicTest

// A soldier's body as the tests and benchmarks stand one up in the physics scene: head, torso and legs
// capsules in the soldiers' collision group 3, each carrying (hit zone << 24) | character id, and the
// soldier's 12 body points at the standard upright heights.
#pragma once

#include "engine/physics/CPskActor.h"
#include "engine/physics/CPskActorLayout.h"
#include "engine/physics/CPskMain.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerPose.h"

namespace LogicTest {

inline void GiveStandingBody(CPskMain& physics, CPskMaterial* material, Logic::BK::CPlayer& p) {
  const CMatVector3 at = p.GetPosition();
  struct Part {
    int zone;
    float radius, height, centre;
  };
  for (const Part& part :
       {Part{0, 1.5f, 0.0f, 17.0f}, Part{1, 2.5f, 5.0f, 10.5f}, Part{2, 1.2f, 3.0f, 3.0f}}) {
    CPskActorLayout* layout = physics.CreateActorLayout("body", true, false, 3);
    layout->AddCapsule(material, part.radius, part.height, CMatMatrix43());
    CPskActor* actor =
        physics.CreateActor(layout, CMatMatrix43(CMatMatrix33(), at + CMatVector3(0, part.centre, 0)));
    layout->Release();
    if (actor) actor->m_userId = (part.zone << 24) | p.GetId();
  }
  CMatVector3 points[12];
  for (int i = 0; i < 12; ++i) {
    float forward = 0, height = 0;
    Logic::BK::CPlayerPose::GetStandardOffset(i, 2, forward, height);
    points[i] = at + CMatVector3(0, height, 0);
  }
  p.GetBodyPoints().SetPoints(points);
}

}  // namespace LogicTest

// A closed box room in the real physics scene for the sight cones: floor, ceiling and four walls of surface
// kind 1, a pillar of kind 9, and a pane whose surface sight passes through.
#pragma once

#include <string>

#include "engine/physics/CPskActor.h"
#include "engine/physics/CPskActorLayout.h"
#include "engine/physics/CPskMain.h"
#include "engine/physics/CPskMaterial.h"

namespace GameTest {

class CSightRoom {
 public:
  static constexpr float kHalf = 100.0f;  // the room spans -100..100 in x and z, 0..60 in y

  CSightRoom() : m_owned(true) {
    physics = CPskMain::Create(CMatVector3(0, -92, 0));
    g_pPskMain = physics;
    Build();
  }
  // In a scene someone else keeps.
  explicit CSightRoom(CPskMain* scene) : physics(scene), m_owned(false) { Build(); }
  ~CSightRoom() {
    if (!m_owned) return;
    g_pPskMain = nullptr;
    physics->Release();
  }
  CSightRoom(const CSightRoom&) = delete;
  CSightRoom& operator=(const CSightRoom&) = delete;

  // The level's bodies again, as a level load makes them after the scene was reset.
  void Build() {
    CPskMaterial* plaster = Material("plaster", 1, 0);
    Box(CMatVector3(0, -1, 0), CMatVector3(kHalf, 1, kHalf), plaster, 0);
    Box(CMatVector3(0, 61, 0), CMatVector3(kHalf, 1, kHalf), plaster, 0);
    Box(CMatVector3(-kHalf - 1, 30, 0), CMatVector3(1, 30, kHalf), plaster, 0);
    Box(CMatVector3(kHalf + 1, 30, 0), CMatVector3(1, 30, kHalf), plaster, 0);
    Box(CMatVector3(0, 30, -kHalf - 1), CMatVector3(kHalf, 30, 1), plaster, 0);
    Box(CMatVector3(0, 30, kHalf + 1), CMatVector3(kHalf, 30, 1), plaster, 0);
    Box(CMatVector3(50, 30, 0), CMatVector3(2, 30, 2), Material("metal", 9, 0), 8);
    Box(CMatVector3(0, 30, 40), CMatVector3(20, 30, 0.5f), Material("glass", 0, 2), 0);
  }
  CPskMaterial* Material(const std::string& name, int32_t kind, uint32_t flags) {
    CPskMaterial* m = physics->CreateMaterial(name);
    m->m_userId = kind;
    m->m_surfaceFlags = flags;
    return m;
  }
  CPskActor* Box(const CMatVector3& centre, const CMatVector3& half, CPskMaterial* material, int group) {
    CPskActorLayout* layout = physics->CreateActorLayout("room", true, false, group);
    layout->AddBox(material, half, CMatMatrix43());
    CPskActor* actor = physics->CreateActor(layout, CMatMatrix43(CMatMatrix33(), centre));
    layout->Release();
    return actor;
  }

  CPskMain* physics = nullptr;

 private:
  bool m_owned;
};

}  // namespace GameTest

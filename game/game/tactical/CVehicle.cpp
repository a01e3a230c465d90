/*
 * Shows one logic vehicle through a body mesh, a shadow mesh, a physics object and an effect
 * chosen by the vehicle's state. The constructor creates whichever of them have a template, Place
 * puts them at the vehicle's position, Update switches and advances the state effect, and
 * AddToRenderList submits the meshes and the playing effect. The visuals are owned here, while the
 * logic vehicle is only read. Update moves nothing, so a vehicle that changes position needs Place
 * again.
 */
#include "game/game/tactical/CVehicle.h"

#include "code_shared/base/CMatMatrix33.h"
#include "engine/scene/CScnList.h"
#include "game/logic/tactical/CVehicle.h"
#include "game/visual/CEffect.h"
#include "game/visual/CEffectTemplate.h"
#include "game/visual/CPhysic.h"
#include "game/visual/CPhysicTemplate.h"
#include "game/visual/CResource.h"
#include "game/visual/CResourceTemplate.h"
#include "game/visual/CTemplateManager.h"

namespace Game::BK {

// TemplateRow picks the row. An effect id of 0 leaves that state without an effect, so a target
// dummy has none at all.
const CVehicle::CTemplates CVehicle::kTemplates[3] = {
    {316, 316, 323, {0, 0, 215}},
    {3746, 3888, 3828, {0, 3929, 3913}},
    {3932, 6065, 3935, {0, 0, 0}},
};

// Any kind other than tank or target dummy falls back to row 0.
int CVehicle::TemplateRow(int32_t kind) {
  if (kind == Logic::BK::VEHICLE_TANK) return 1;
  if (kind == Logic::BK::VEHICLE_TARGET_DUMMY) return 2;
  return 0;
}

void PrepareVehicleMesh(Visual::CResource* mesh, bool shadowOnly, const CMatMatrix43& transform) {
  if (!mesh) return;
  mesh->ActivatePart("default");
  mesh->SetNodeFlags(0x20, true);
  // The shadow mesh is prepared like the body except for these flags: 0x10 is set and 0x1 cleared.
  if (shadowOnly) {
    mesh->SetNodeFlags(0x10, true);
    mesh->SetNodeFlags(0x1, false);
  }
  mesh->SetTransform(transform);
}

void PrepareVehiclePhysics(Visual::CPhysic* physics, const CMatMatrix43& transform, int32_t vehicleId) {
  if (!physics) return;
  physics->ActivatePart("default");
  physics->SetTransform(transform);
  physics->SetCollisionGroup(4);
  physics->SetOwnerId(vehicleId);
}

CVehicle::CVehicle(Logic::BK::CVehicle* vehicle, Visual::CTemplateManager* templates)
    : m_vehicle(vehicle), m_templates(templates) {
  if (!m_vehicle || !m_templates) return;
  const CTemplates& t = kTemplates[TemplateRow(m_vehicle->GetKind())];
  if (Visual::CResourceTemplate* r = m_templates->GetResourceTemplate(t.body))
    m_body = new Visual::CResource(r, 0);
  if (Visual::CResourceTemplate* r = m_templates->GetResourceTemplate(t.shadow))
    m_shadow = new Visual::CResource(r, 0);
  if (Visual::CPhysicTemplate* p = m_templates->GetPhysicTemplate(t.physics))
    m_physics = new Visual::CPhysic(p);
  for (int i = 0; i < kStates; ++i) {
    if (t.effects[i] == 0) continue;
    if (Visual::CEffectTemplate* e = m_templates->GetEffectTemplate(t.effects[i])) {
      m_effects[i] = new Visual::CEffect(e, 0);
      m_effects[i]->SetNodeFlags(0x100, true);
    }
  }
}

CVehicle::~CVehicle() {
  delete m_body;
  delete m_shadow;
  delete m_physics;
  // m_current only points at one of these, so it is not deleted separately.
  for (Visual::CEffect*& e : m_effects) delete e;
}

CMatMatrix43 CVehicle::GetTransform() const {
  if (!m_vehicle) return CMatMatrix43();
  return CMatMatrix43(CMatMatrix33::FromAxisRotation(1, m_vehicle->GetYaw()), m_vehicle->GetPosition());
}

void CVehicle::Place() {
  if (!m_vehicle) return;
  const CMatMatrix43 transform = GetTransform();
  PrepareVehicleMesh(m_body, false, transform);
  PrepareVehicleMesh(m_shadow, true, transform);
  PrepareVehiclePhysics(m_physics, transform, m_vehicle->GetId());
  for (Visual::CEffect* e : m_effects) {
    if (!e) continue;
    e->ActivatePart("default");
    e->SetTransform(transform);
  }
}

void CVehicle::Update(float seconds) {
  if (!m_vehicle) return;
  const int32_t state = m_vehicle->GetState();
  // A state outside 0 to kStates - 1 selects no effect, which stops the one chosen before.
  Visual::CEffect* effect = state >= 0 && state < kStates ? m_effects[state] : nullptr;
  if (effect != m_current) {
    if (m_current) m_current->Stop();
    m_current = effect;
  }
  if (!m_current) return;
  // A newly chosen effect that is not yet playing is started in this call and first advanced in a
  // later one; one that has ended by itself is started again.
  if (m_current->IsPlaying())
    m_current->Update(seconds);
  else
    m_current->Play(true);
}

void CVehicle::AddToRenderList(CScnList& list, const Game::CWorldViewPass& pass) {
  if (m_body) m_body->AddToRenderList(list, pass.reflection, nullptr);
  if (m_shadow) m_shadow->AddToRenderList(list, pass.reflection, nullptr);
  if (m_current && m_current->IsPlaying()) m_current->AddToRenderList(list, pass.reflection, nullptr);
}

}  // namespace Game::BK

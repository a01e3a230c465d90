/*
 * Adds a turret to the vehicle's visual and drives it from the rules' gun. Its mesh, shadow mesh
 * and physics part share one transform, made from the gun's yaw and position plus a recoil tilt.
 * Place sets the parts up; after that Update reads the gun's state each frame, moves the turret
 * while the gun aims, fires or reloads, and spawns effects when the state changes. The base class
 * handles the hull and runs first in both.
 */
#include "game/game/tactical/CVehicleTank.h"

#include <algorithm>

#include "code_shared/base/CMatMath.h"
#include "code_shared/base/CMatMatrix33.h"
#include "game/game/tactical/CDynamics.h"
#include "game/logic/tactical/CTankWeapon.h"
#include "game/logic/tactical/CVehicleTank.h"
#include "game/visual/CPhysic.h"
#include "game/visual/CPhysicTemplate.h"
#include "game/visual/CResource.h"
#include "game/visual/CResourceTemplate.h"
#include "game/visual/CTemplateManager.h"

namespace Game::BK {

CVehicleTank::CVehicleTank(Logic::BK::CVehicle* vehicle, Visual::CTemplateManager* templates,
                           CDynamics* dynamics)
    : CVehicle(vehicle, templates), m_dynamics(dynamics) {
  if (!templates) return;
  // Each part is made only if its template exists, so PlaceTurret tests the three one by one.
  if (Visual::CResourceTemplate* r = templates->GetResourceTemplate(3747))
    m_turret = new Visual::CResource(r, 0);
  if (Visual::CResourceTemplate* r = templates->GetResourceTemplate(3889))
    m_turretShadow = new Visual::CResource(r, 0);
  if (Visual::CPhysicTemplate* p = templates->GetPhysicTemplate(3827))
    m_turretPhysics = new Visual::CPhysic(p);
}

CVehicleTank::~CVehicleTank() {
  delete m_turret;
  delete m_turretShadow;
  delete m_turretPhysics;
}

Logic::BK::CTankWeapon* CVehicleTank::Gun() const {
  // The cast gives null for a null vehicle as well as for one that is no tank, so callers need a
  // single test.
  auto* tank = dynamic_cast<Logic::BK::CVehicleTank*>(m_vehicle);
  return tank ? &tank->GetWeapon() : nullptr;
}

CMatMatrix43 CVehicleTank::TurretTransform(float tiltDegrees) const {
  const Logic::BK::CTankWeapon* gun = Gun();
  if (!gun) return GetTransform();
  CMatMatrix33 rotation = CMatMatrix33::FromAxisRotation(1, gun->GetTurretYaw());
  if (tiltDegrees != 0.0f) {
    // Back about the horizontal axis across the barrel.
    const CMatVector3 barrel = rotation.Transform(CMatVector3(1.0f, 0.0f, 0.0f));
    const CMatVector3 axis = CMatVector3::Cross(CMatVector3(0.0f, 1.0f, 0.0f), barrel).Normalized();
    // The axis is taken from the yawed barrel, so the tilt is the right-hand factor, applied after
    // the yaw. At yaw 0 the barrel is +x and the axis is (0, 1, 0) x (1, 0, 0) = (0, 0, -1).
    rotation = rotation * CMatMatrix33::FromAxisAngle(axis, DegToRad(tiltDegrees));
  }
  return CMatMatrix43(rotation, gun->GetTurretPosition());
}

void CVehicleTank::PlaceTurret(const CMatMatrix43& transform) {
  m_turretTransform = transform;
  if (m_turret) m_turret->SetTransform(transform);
  if (m_turretShadow) m_turretShadow->SetTransform(transform);
  if (m_turretPhysics) m_turretPhysics->SetTransform(transform);
}

void CVehicleTank::Place() {
  CVehicle::Place();
  if (!m_vehicle) return;
  const CMatMatrix43 turret = TurretTransform(0.0f);
  m_turretTransform = turret;
  PrepareVehicleMesh(m_turret, false, turret);
  PrepareVehicleMesh(m_turretShadow, true, turret);
  PrepareVehiclePhysics(m_turretPhysics, turret, m_vehicle->GetId());
}

void CVehicleTank::Update(float seconds) {
  CVehicle::Update(seconds);
  const Logic::BK::CTankWeapon* gun = Gun();
  if (!gun) return;
  const int32_t state = gun->GetState();
  // The shot and the wreck fire once, as the gun enters their state; the rules may hold it for frames.
  const bool entered = state != m_lastGunState;
  m_lastGunState = state;
  switch (state) {
    case Logic::BK::TANKGUN_AIM:
      PlaceTurret(TurretTransform(0.0f));
      break;
    case Logic::BK::TANKGUN_FIRE:
      if (!entered) break;
      m_recoil = kRecoilTime;
      // Placed before the spawns, because the muzzle effect takes m_turretTransform with the tilt
      // in it.
      PlaceTurret(TurretTransform(kRecoilDegrees));
      if (m_dynamics) {
        m_dynamics->Spawn(kMuzzleKind, m_turretTransform);
        m_dynamics->Spawn(kHullKind, GetTransform());
      }
      break;
    case Logic::BK::TANKGUN_RELOAD:
      if (m_recoil > 0.0f) m_recoil = std::max(0.0f, m_recoil - seconds);
      // The factor 4 is 1 / kRecoilTime and must change with it. With 0.25 s left the tilt is 3
      // degrees, with 0.15 s left 3 * 0.15 * 4 = 1.8, and at 0 the turret just follows the yaw.
      PlaceTurret(TurretTransform(kRecoilDegrees * m_recoil * 4.0f));
      break;
    case Logic::BK::TANKGUN_DESTROYED:
      // The turret is not placed here, so a wreck keeps the last placement.
      if (entered && m_dynamics) m_dynamics->Spawn(kWreckKind, GetTransform());
      break;
    default:
      break;
  }
}

void CVehicleTank::AddToRenderList(CScnList& list, const Game::CWorldViewPass& pass) {
  CVehicle::AddToRenderList(list, pass);
  if (m_turret) m_turret->AddToRenderList(list, pass.reflection, nullptr);
  if (m_turretShadow) m_turretShadow->AddToRenderList(list, pass.reflection, nullptr);
}

}  // namespace Game::BK

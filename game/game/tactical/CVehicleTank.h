// A tank's visual: the vehicle with a turret that turns with the rules' gun, tilts back when it fires and
// settles within a quarter second, and the muzzle, hull and wreck effects.
#pragma once

#include "game/game/tactical/CVehicle.h"

namespace Logic::BK {
class CTankWeapon;
}

namespace Game::BK {

class CDynamics;

class CVehicleTank : public CVehicle {
 public:
  static constexpr float kRecoilTime = 0.25f;
  static constexpr float kRecoilDegrees = 3.0f;
  static constexpr uint32_t kMuzzleKind = 54;
  static constexpr uint32_t kHullKind = 55;
  static constexpr uint32_t kWreckKind = 56;

  CVehicleTank(Logic::BK::CVehicle* vehicle, Visual::CTemplateManager* templates, CDynamics* dynamics);
  ~CVehicleTank() override;

  void AddToRenderList(CScnList& list, const Game::CWorldViewPass& pass) override;
  void Place() override;
  void Update(float seconds) override;

  float GetRecoilTime() const { return m_recoil; }
  // The turret's placement of the last update, tilt included.
  const CMatMatrix43& GetTurretTransform() const { return m_turretTransform; }
  Visual::CResource* GetTurret() const { return m_turret; }

 private:
  Logic::BK::CTankWeapon* Gun() const;
  // Rotation by the turret yaw at the turret position, tilted back by the angle.
  CMatMatrix43 TurretTransform(float tiltDegrees) const;
  void PlaceTurret(const CMatMatrix43& transform);

  CDynamics* m_dynamics;
  Visual::CResource* m_turret = nullptr;
  Visual::CResource* m_turretShadow = nullptr;
  Visual::CPhysic* m_turretPhysics = nullptr;
  float m_recoil = 0.0f;
  int32_t m_lastGunState = -1;
  CMatMatrix43 m_turretTransform;
};

}  // namespace Game::BK

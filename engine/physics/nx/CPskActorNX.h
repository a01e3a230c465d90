// A physics body of the back end: the platform actor, whose user data points back here.
#pragma once

#include "engine/physics/CPskActor.h"
#include "platform/physx/NxPhysics.h"

class CPskMainNX;
class CPskSceneWriteGuard;

class CPskActorNX : public CPskActor {
 public:
  CPskActorNX(NxActor* actor, CPskMainNX* main, uint32_t index, bool isStatic, bool kinematic);

  void Release() override;
  void SetPosition(const CMatVector3& position) override;
  void MovePosition(const CMatVector3& position) override;
  void SetOrientation(const CMatMatrix33& rows) override;
  void MoveOrientation(const CMatMatrix33& rows) override;
  void SetLinearVelocity(const CMatVector3& velocity) override;
  void AddForce(const CMatVector3& force) override;
  CMatVector3 GetLinearVelocity() override;
  void SetMaxAngularVelocity(float value) override;
  void SetLinearDamping(float value) override;
  CMatVector3 GetLinearMomentum() override;
  void SetAngularVelocity(const CMatVector3& velocity) override;
  void AddTorque(const CMatVector3& torque) override;
  CMatVector3 GetAngularVelocity() override;
  void SetAngularMomentum(const CMatVector3& momentum) override;
  void SetAngularDamping(float value) override;
  void SetSleeping(bool sleeping) override;
  void SetSleepEnergyThreshold(float value) override;
  bool IsSleeping() override;
  void SetGravity(bool enable) override;
  void SetMass(float mass) override;
  float GetMass() override;
  void SetKinematic(bool kinematic) override;
  void SetCollision(bool enable) override;
  void SetRaycastable(bool raycastable) override;
  void SetGroup(uint16_t group) override;
  uint16_t GetGroup() override;

  // Copies the platform pose into the cached pose.
  void RefreshPose();
  NxActor* GetNxActor() const { return m_actor; }
  // The scene that held the actor was thrown away: every operation now does nothing.
  void Detach() { m_actor = nullptr; }

 private:
  ~CPskActorNX() override = default;
  // Changes of what a ray sees hold the scene lock exclusively.
  CPskSceneWriteGuard Guard() const;
  CPskMainNX* m_main;
  NxActor* m_actor;
};

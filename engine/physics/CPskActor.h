// A live physics body created from a layout: its cached pose is refreshed once per simulation step, and
// its operations move it, push it, put it to sleep and switch its collision, ray-cast visibility and group.
#pragma once

#include <cstdint>

#include "code_shared/base/CMatMatrix43.h"
#include "code_shared/base/CMatVector3.h"

// Base of the physics objects that live in the actor table.
class CPskEntity {
 public:
  static constexpr uint32_t kFlagStatic = 0x1;
  static constexpr uint32_t kFlagKinematic = 0x2;

  virtual void Release() = 0;
  virtual ~CPskEntity() = default;

  bool IsStatic() const { return (m_flags & kFlagStatic) != 0; }
  bool IsKinematic() const { return (m_flags & kFlagKinematic) != 0; }
  uint32_t GetIndex() const { return m_index; }

  CMatMatrix43 m_pose;   // cached; read every frame by the owner to place its visuals
  uint32_t m_index = 0;  // position in the actor table
  uint32_t m_flags = 0;
  int32_t m_userId = 0;  // the owner's object id; ray casts and filters report it
  uint8_t m_tag = 0;     // the owner's kind of object; the terrain marks its patches with it

 protected:
  CPskEntity() = default;
};

class CPskActor : public CPskEntity {
 public:
  virtual void SetPosition(const CMatVector3& position) = 0;
  virtual void MovePosition(const CMatVector3& position) = 0;  // kinematic move, cache untouched
  virtual void SetOrientation(const CMatMatrix33& rows) = 0;
  virtual void MoveOrientation(const CMatMatrix33& rows) = 0;
  virtual void SetLinearVelocity(const CMatVector3& velocity) = 0;
  virtual void AddForce(const CMatVector3& force) = 0;
  virtual CMatVector3 GetLinearVelocity() = 0;
  virtual void SetMaxAngularVelocity(float value) = 0;
  virtual void SetLinearDamping(float value) = 0;
  virtual CMatVector3 GetLinearMomentum() = 0;
  virtual void SetAngularVelocity(const CMatVector3& velocity) = 0;
  virtual void AddTorque(const CMatVector3& torque) = 0;
  virtual CMatVector3 GetAngularVelocity() = 0;
  virtual void SetAngularMomentum(const CMatVector3& momentum) = 0;
  virtual void SetAngularDamping(float value) = 0;
  // false wakes the body for at least 0.4 s.
  virtual void SetSleeping(bool sleeping) = 0;
  virtual void SetSleepEnergyThreshold(float value) = 0;
  virtual bool IsSleeping() = 0;
  virtual void SetGravity(bool enable) = 0;
  virtual void SetMass(float mass) = 0;
  virtual float GetMass() = 0;
  // Ignored for static actors.
  virtual void SetKinematic(bool kinematic) = 0;
  virtual void SetCollision(bool enable) = 0;
  // false hides every shape of the body from ray casts.
  virtual void SetRaycastable(bool raycastable) = 0;
  virtual void SetGroup(uint16_t group) = 0;
  virtual uint16_t GetGroup() = 0;
};

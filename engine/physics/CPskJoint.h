// Joints tie two bodies together. A joint keeps a description that the caller fills step by step and
// creates the simulated joint from it only when asked, so it can be switched off and on again, or copied,
// without losing its settings.
#pragma once

#include "code_shared/base/CMatMatrix43.h"
#include "code_shared/base/CMatVector3.h"

class CPskActor;

class CPskJoint {
 public:
  static constexpr int kTypeSpherical = 0;
  static constexpr int kTypePrismatic = 1;
  static constexpr int kTypeRevolute = 2;
  static constexpr int kTypePointOnLine = 3;

  // Only while the simulated joint exists; (0, 0, 0) otherwise.
  virtual CMatVector3 GetGlobalAnchor() = 0;
  virtual CMatVector3 GetGlobalAxis() = 0;
  // World-space values, turned into each body's local frame with the bodies' current poses.
  virtual void SetGlobalAnchor(const CMatVector3& anchor) = 0;
  virtual void SetGlobalAxis(const CMatVector3& axis) = 0;
  // A null actor is the world.
  virtual void SetActors(CPskActor* actor1, CPskActor* actor2) = 0;
  // Releases the simulated joint, and when enabled creates it again from the description.
  virtual void Recreate() = 0;
  // Same kind, copy of the description, enabled, not live.
  virtual CPskJoint* Clone() = 0;
  // These two act on a live joint only.
  virtual void SetLimitPoint(const CMatVector3& point) = 0;
  virtual void AddLimitPlane(const CMatVector3& normal, const CMatVector3& pointInPlane) = 0;
  virtual void Release() = 0;
  virtual int GetType() = 0;
  // Spherical and revolute joints; the others ignore it.
  virtual void SetProjection(bool linear, float distance) = 0;
  // Rotation: the second body's orientation; translation: the global anchor. Identity when not live.
  virtual CMatMatrix43 GetFrame() = 0;
  virtual void SetEnabled(bool enabled) = 0;
  virtual bool IsEnabled() = 0;
  virtual ~CPskJoint() = default;
};

// The kind operations write the description only; they reach the simulation at the next Recreate.
class CPskSphericalJoint : public virtual CPskJoint {
 public:
  virtual void SetJointSpring(float spring, float damper, float target) = 0;
  virtual void SetTwistLimits(float lowAngle, float lowHardness, float lowRestitution, float highAngle,
                              float highHardness, float highRestitution) = 0;
  virtual void SetTwistSpring(float spring, float damper) = 0;
  virtual void SetSwingLimit(float angle, float hardness, float restitution) = 0;
  virtual void SetSwingSpring(float spring, float damper) = 0;
};

class CPskRevoluteJoint : public virtual CPskJoint {
 public:
  // The limit is on when either value is not 0.
  virtual void SetLimits(float low, float high) = 0;
};

class CPskPrismaticJoint : public virtual CPskJoint {};
class CPskPointOnLineJoint : public virtual CPskJoint {};

// The back end's joints: the embedded platform description of the kind and, while live, the platform
// joint made from it. Every kind answers the common operations with the one implementation here.
#pragma once

#include "engine/physics/CPskJoint.h"
#include "platform/physx/NxPhysics.h"

class CPskMainNX;

class CPskJointNX : public virtual CPskJoint {
 public:
  CMatVector3 GetGlobalAnchor() override;
  CMatVector3 GetGlobalAxis() override;
  void SetGlobalAnchor(const CMatVector3& anchor) override;
  void SetGlobalAxis(const CMatVector3& axis) override;
  void SetActors(CPskActor* actor1, CPskActor* actor2) override;
  void Recreate() override;
  void SetLimitPoint(const CMatVector3& point) override;
  void AddLimitPlane(const CMatVector3& normal, const CMatVector3& pointInPlane) override;
  void Release() override { delete this; }
  int GetType() override { return m_type; }
  void SetProjection(bool linear, float distance) override;
  CMatMatrix43 GetFrame() override;
  void SetEnabled(bool enabled) override;
  bool IsEnabled() override { return m_enabled; }
  ~CPskJointNX() override;

  NxJoint* GetNxJoint() const { return m_joint; }
  const NxJointDesc& GetDesc() const { return *m_desc; }
  // The scene that held the joint was thrown away, or the back end is gone: nothing is live any more.
  void Detach();
  // A body of the joint was released: the joint cannot be made again.
  void ForgetActor(NxActor* actor);
  bool HasLostBody() const { return m_lostBody; }

 protected:
  friend class CPskMainNX;
  CPskJointNX(CPskMainNX* main, int type, NxJointDesc* desc);
  // The one copy every kind makes: same main object, copied description, enabled, not live.
  template <typename Kind>
  static CPskJoint* CloneKind(const Kind& self) {
    auto* copy = new Kind(self.m_main);
    copy->m_kind = self.m_kind;
    copy->m_lostBody = self.m_lostBody;
    return copy;
  }
  void ReleaseNx();

  CPskMainNX* m_main;
  NxJoint* m_joint = nullptr;
  int m_type;
  NxJointDesc* m_desc;  // the kind's embedded description
  bool m_enabled = true;
  bool m_lostBody = false;
};

class CPskSphericalJointNX : public CPskJointNX, public CPskSphericalJoint {
 public:
  explicit CPskSphericalJointNX(CPskMainNX* main) : CPskJointNX(main, kTypeSpherical, &m_kind) {}
  CPskJoint* Clone() override;
  void SetJointSpring(float spring, float damper, float target) override;
  void SetTwistLimits(float lowAngle, float lowHardness, float lowRestitution, float highAngle,
                      float highHardness, float highRestitution) override;
  void SetTwistSpring(float spring, float damper) override;
  void SetSwingLimit(float angle, float hardness, float restitution) override;
  void SetSwingSpring(float spring, float damper) override;
  NxSphericalJointDesc m_kind;
};

class CPskRevoluteJointNX : public CPskJointNX, public CPskRevoluteJoint {
 public:
  explicit CPskRevoluteJointNX(CPskMainNX* main) : CPskJointNX(main, kTypeRevolute, &m_kind) {}
  CPskJoint* Clone() override;
  void SetLimits(float low, float high) override;
  NxRevoluteJointDesc m_kind;
};

class CPskPrismaticJointNX : public CPskJointNX, public CPskPrismaticJoint {
 public:
  explicit CPskPrismaticJointNX(CPskMainNX* main) : CPskJointNX(main, kTypePrismatic, &m_kind) {}
  CPskJoint* Clone() override;
  NxPrismaticJointDesc m_kind;
};

class CPskPointOnLineJointNX : public CPskJointNX, public CPskPointOnLineJoint {
 public:
  explicit CPskPointOnLineJointNX(CPskMainNX* main) : CPskJointNX(main, kTypePointOnLine, &m_kind) {}
  CPskJoint* Clone() override;
  NxPointOnLineJointDesc m_kind;
};

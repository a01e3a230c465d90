// Ragdolls: the live bodies and joints built from a physics description script (CPskRagdoll), the bind
// and current poses of its bodies and joint frames (CPskRagdollAniSkeleton), and the per-character
// controller that switches between following the animation and being a ragdoll (CPskRagdollBlend).
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "code_shared/base/CMatMatrix33.h"
#include "code_shared/base/CMatMatrix43.h"
#include "code_shared/base/CMatVector3.h"
#include "engine/physics/CPskRagdollJointController.h"

class CPskActor;
class CPskJoint;
class CPskRagdollLayout;
class CPskRagdollBoneMap;
class CPskRagdollAniSkeletonLayout;
class CAniSkeletonPose;

class CPskRagdoll {
 public:
  // Bodies at root x script pose; joints that have a template and name two bodies of the ragdoll.
  CPskRagdoll(const CPskRagdollLayout& layout, const CMatMatrix43& rootPose);
  // Joints are released before the bodies they hold.
  virtual ~CPskRagdoll();
  CPskRagdoll(const CPskRagdoll&) = delete;
  CPskRagdoll& operator=(const CPskRagdoll&) = delete;

  // True when at least count bodies sleep.
  bool AreBodiesSleeping(int count) const;
  void SetSleepEnergyThreshold(float value);

  const CPskRagdollLayout& GetLayout() const { return m_layout; }
  // In the layout's body order; null where the body could not be made.
  const std::vector<CPskActor*>& GetBodies() const { return m_bodies; }
  // The joints that were created, in the layout's joint order.
  const std::vector<CPskJoint*>& GetJoints() const { return m_joints; }
  // By the layout's joint index: null for joints that were not created.
  CPskJoint* GetLayoutJoint(int index) const;

 private:
  const CPskRagdollLayout& m_layout;
  std::vector<CPskActor*> m_bodies;
  std::vector<CPskJoint*> m_joints;
  std::vector<CPskJoint*> m_layoutJoints;
};

class CPskRagdollAniSkeleton {
 public:
  struct Record {
    CMatVector3 bindPosition;
    CMatMatrix33 bindRotation{CMatVector3(0, 0, 0), CMatVector3(0, 0, 0), CMatVector3(0, 0, 0)};
    CMatMatrix33 currentRotation{CMatVector3(0, 0, 0), CMatVector3(0, 0, 0), CMatVector3(0, 0, 0)};
    CMatVector3 currentPosition;
    CMatMatrix33 relativeRotation{CMatVector3(0, 0, 0), CMatVector3(0, 0, 0), CMatVector3(0, 0, 0)};
    std::map<int32_t, int32_t> pairs;
  };

  // One record per key from 0 to the layout's entry count - 1; keys the file lacks get the empty entry.
  CPskRagdollAniSkeleton(const CPskRagdoll& ragdoll, const CPskRagdollAniSkeletonLayout& layout);
  // Current poses from the bodies (keys below the body count) and joint frames (the others).
  void Update();
  // A copy of the record; false when the key has none.
  bool GetRecord(int32_t key, Record& out) const;
  // The transform that carries a point from the record's bind pose to its current pose.
  static CMatMatrix43 BindToCurrent(const Record& record);
  // The cofactor inverse; a singular or non-finite matrix inverts as the identity.
  static CMatMatrix33 InverseOrIdentity(const CMatMatrix33& m);

  const std::map<int32_t, Record>& GetRecords() const { return m_records; }

 private:
  const CPskRagdoll& m_ragdoll;
  std::map<int32_t, Record> m_records;
};

class CPskRagdollBlend {
 public:
  static constexpr int kStateAnimated = 0;
  static constexpr int kStateRagdoll = 1;
  static constexpr int kStateCreating = 2;

  CPskRagdollBlend() = default;
  ~CPskRagdollBlend();
  CPskRagdollBlend(const CPskRagdollBlend&) = delete;
  CPskRagdollBlend& operator=(const CPskRagdollBlend&) = delete;

  // False, with no ragdoll built, when a binding section is not valid.
  bool Init(CAniSkeletonPose* pose, const CPskRagdollLayout& layout,
            const CPskRagdollAniSkeletonLayout& binding, const CPskRagdollBoneMap& boneMap,
            const CMatMatrix43& rootPose, float blendTime, bool startAsRagdoll);
  // Dynamic bodies, joints on.
  void Activate();
  // Kinematic bodies, joints off.
  void Deactivate();
  void Update(const CMatMatrix43& rootPose, float dt, bool updatePose, bool writeModel);
  void PoseBodiesFromSkeleton(const CMatMatrix43& rootPose);
  void DriveSkeletonFromBodies(bool updatePose, bool writeModel);

  // Read by the presentation, which also rewrites the root pose.
  int m_state = kStateAnimated;
  std::unique_ptr<CPskRagdollJointController> m_controller;
  const CPskRagdollLayout* m_layout = nullptr;
  const CPskRagdollBoneMap* m_boneMap = nullptr;
  CMatMatrix43 m_rootPose;
  std::unique_ptr<CPskRagdoll> m_ragdoll;
  std::unique_ptr<CPskRagdollAniSkeleton> m_skeleton;
  float m_blendTime = 0;
  float m_blendFactor = 0;
  bool m_followAnimation = true;
  bool m_secondFlag = true;  // kept with the record; no operation here reads it
};

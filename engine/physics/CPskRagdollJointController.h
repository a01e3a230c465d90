// How a ragdoll reads and writes the bones of an animated skeleton without knowing the animation system.
// Bone arguments are bone indices of the skeleton; indices outside it read identity or -1 and write
// nothing.
#pragma once

#include <cstdint>

#include "code_shared/base/CMatMatrix43.h"

class CAniSkeletonPose;

class CPskRagdollJointController {
 public:
  virtual ~CPskRagdollJointController() = default;
  // Runs the skeleton pose's update routine.
  virtual void UpdatePose() = 0;
  virtual CMatMatrix43 GetLocalTransform(int bone) = 0;
  virtual void SetSkinMatrix(int bone, const CMatMatrix43& transform) = 0;
  virtual void SetModelTransform(int bone, const CMatMatrix43& transform) = 0;
  virtual CMatMatrix43 GetModelTransform(int bone) = 0;
  virtual void SetLocalTransform(int bone, const CMatMatrix43& transform) = 0;
  virtual void ComputeSkinMatrix(int bone) = 0;
  virtual int GetBoneCount() = 0;
  virtual int GetChildCount(int bone) = 0;
  // -1 when n is not below the child count.
  virtual int GetChild(int bone, int n) = 0;
  virtual int GetParent(int bone) = 0;
};

// Over the animation system's skeleton pose.
class CPskRagdollJointControllerAni : public CPskRagdollJointController {
 public:
  explicit CPskRagdollJointControllerAni(CAniSkeletonPose* pose) : m_pose(pose) {}
  void UpdatePose() override;
  CMatMatrix43 GetLocalTransform(int bone) override;
  void SetSkinMatrix(int bone, const CMatMatrix43& transform) override;
  void SetModelTransform(int bone, const CMatMatrix43& transform) override;
  CMatMatrix43 GetModelTransform(int bone) override;
  void SetLocalTransform(int bone, const CMatMatrix43& transform) override;
  void ComputeSkinMatrix(int bone) override;
  int GetBoneCount() override;
  int GetChildCount(int bone) override;
  int GetChild(int bone, int n) override;
  int GetParent(int bone) override;

 private:
  bool Has(int bone);
  CAniSkeletonPose* m_pose;
};

/*
 * Passes a ragdoll's bone reads and writes on to a skeleton pose, with one shared test of pose and
 * index in front of the calls that take a bone. Transforms go through the pose, while parents,
 * children and the bone count come from its skeleton.
 */
#include "engine/physics/CPskRagdollJointController.h"

#include "engine/scene/CAniSkeleton.h"
#include "engine/scene/CAniSkeletonPose.h"

bool CPskRagdollJointControllerAni::Has(int bone) {
  // The pose is tested first because the count is read through it. With 40 bones, 39 passes while
  // 40 and -1 do not.
  return m_pose && bone >= 0 && uint32_t(bone) < m_pose->GetSkeleton().GetBoneCount();
}

void CPskRagdollJointControllerAni::UpdatePose() {
  if (m_pose) m_pose->UpdatePose();
}

CMatMatrix43 CPskRagdollJointControllerAni::GetLocalTransform(int bone) {
  CMatMatrix43 out;
  if (Has(bone)) m_pose->GetLocalTransform(out, uint32_t(bone));
  return out;
}

void CPskRagdollJointControllerAni::SetSkinMatrix(int bone, const CMatMatrix43& transform) {
  if (Has(bone)) m_pose->SetSkinMatrix(uint32_t(bone), transform);
}

void CPskRagdollJointControllerAni::SetModelTransform(int bone, const CMatMatrix43& transform) {
  if (Has(bone)) m_pose->SetModelTransform(uint32_t(bone), transform);
}

CMatMatrix43 CPskRagdollJointControllerAni::GetModelTransform(int bone) {
  CMatMatrix43 out;
  if (Has(bone)) m_pose->GetModelTransform(uint32_t(bone), out);
  return out;
}

void CPskRagdollJointControllerAni::SetLocalTransform(int bone, const CMatMatrix43& transform) {
  if (Has(bone)) m_pose->SetLocalTransform(uint32_t(bone), transform);
}

void CPskRagdollJointControllerAni::ComputeSkinMatrix(int bone) {
  if (Has(bone)) m_pose->ComputeSkinMatrix(uint32_t(bone));
}

int CPskRagdollJointControllerAni::GetBoneCount() {
  // Without a pose the count is 0, so a loop over the bones does nothing.
  return m_pose ? int(m_pose->GetSkeleton().GetBoneCount()) : 0;
}

int CPskRagdollJointControllerAni::GetChildCount(int bone) {
  return Has(bone) ? int(m_pose->GetSkeleton().GetBone(uint32_t(bone)).children.size()) : 0;
}

int CPskRagdollJointControllerAni::GetChild(int bone, int n) {
  if (!Has(bone) || n < 0) return -1;
  const auto& children = m_pose->GetSkeleton().GetBone(uint32_t(bone)).children;
  // The signed n was checked above, so the cast cannot turn a negative number into a large index.
  return size_t(n) < children.size() ? children[size_t(n)] : -1;
}

int CPskRagdollJointControllerAni::GetParent(int bone) {
  return Has(bone) ? m_pose->GetSkeleton().GetBone(uint32_t(bone)).parent : -1;
}

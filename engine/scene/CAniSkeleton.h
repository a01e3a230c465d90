// The bone hierarchy of a skinned model: per bone its inverse bind transform, its parent and its children.
// Read-only once built; poses of it are CAniSkeletonPose.
//
// Built here from a parent list only: reading the skeleton chunk of a scene resource comes with the
// scene resource reader.
#pragma once

#include <cstdint>
#include <vector>

#include "code_shared/base/CMatMatrix44.h"

class CAniSkeleton {
 public:
  struct Bone {
    CMatMatrix44 inverseBind;  // model space at bind time into the bone's space
    int32_t parent = -1;       // lower than the bone's own index; -1 for a root bone
    std::vector<int32_t> children;  // ascending
  };

  // parents[i] is bone i's parent; a parent that is not a lower index makes the bone a root.
  explicit CAniSkeleton(const std::vector<int32_t>& parents);

  uint32_t GetBoneCount() const { return uint32_t(m_bones.size()); }
  const Bone& GetBone(uint32_t bone) const { return m_bones[bone]; }
  void SetInverseBind(uint32_t bone, const CMatMatrix44& m) {
    if (bone < m_bones.size()) m_bones[bone].inverseBind = m;
  }

  CMatMatrix44 m_rootTransform;  // of the whole skeleton

 private:
  std::vector<Bone> m_bones;
};

// The bone hierarchy of a skinned model: per bone its inverse bind transform, its parent and its children.
// Read-only once built; poses of it are CAniSkeletonPose.
//
// Built from a parent list, or read from the "skeleton" chunk of a scene resource: bone records, name
// records, the root transform and a flag byte. Name lookups come with the animation code.
#pragma once

#include <cstdint>
#include <vector>

#include "code_shared/base/CMatMatrix44.h"

class CBaseStreamIn;

class CAniSkeleton {
 public:
  struct Bone {
    CMatMatrix44 inverseBind;  // model space at bind time into the bone's space
    int32_t parent = -1;       // lower than the bone's own index; -1 for a root bone
    std::vector<int32_t> children;  // ascending
  };

  // parents[i] is bone i's parent; a parent that is not a lower index makes the bone a root.
  explicit CAniSkeleton(const std::vector<int32_t>& parents);
  // Reads the chunk. Counts are checked against the chunk and parents must be lower indices; a chunk
  // that does not fit gives an empty skeleton that is not valid, with the stream marked failed.
  explicit CAniSkeleton(CBaseStreamIn& in);

  bool IsValid() const { return m_valid; }
  uint8_t GetFlag() const { return m_flag; }

  uint32_t GetBoneCount() const { return uint32_t(m_bones.size()); }
  const Bone& GetBone(uint32_t bone) const { return m_bones[bone]; }
  void SetInverseBind(uint32_t bone, const CMatMatrix44& m) {
    if (bone < m_bones.size()) m_bones[bone].inverseBind = m;
  }

  CMatMatrix44 m_rootTransform;  // of the whole skeleton

 private:
  bool Read(CBaseStreamIn& in);

  std::vector<Bone> m_bones;
  uint8_t m_flag = 1;
  bool m_valid = true;
};

// One pose of a skeleton: bone transforms in model space (entry 0 the skeleton's root transform, entry
// i + 1 bone i), skin transforms (one per bone) and the matrix palette the skinning reads (one 3 x 4
// matrix per bone, the skin transforms transposed). The ragdolls read and override single bones through
// the accessors. Bone indices outside the skeleton read identity and write nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "code_shared/base/CMatMatrix43.h"
#include "code_shared/base/CMatMatrix44.h"

class CAniSkeleton;

class CAniSkeletonPose {
 public:
  struct PaletteEntry {
    float m[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
  };
  // The evaluation the animation system binds at run time; UpdatePose runs it.
  using UpdateRoutine = void (*)(CAniSkeletonPose& pose);

  explicit CAniSkeletonPose(const CAniSkeleton& skeleton);

  const CAniSkeleton& GetSkeleton() const { return *m_skeleton; }
  void GetLocalTransform(CMatMatrix43& out, uint32_t bone) const;  // boneTransforms[bone + 1]
  void SetLocalTransform(uint32_t bone, const CMatMatrix43& m);
  void GetModelTransform(uint32_t bone, CMatMatrix43& out) const;  // skinTransforms[bone]
  // Column 3 becomes (0, 0, 0, 1).
  void SetModelTransform(uint32_t bone, const CMatMatrix43& m);
  // Palette row r holds the value's row r and its translation component r: the caller passes the matrix
  // already in palette orientation.
  void GetSkinMatrix(uint32_t bone, CMatMatrix43& out) const;
  void SetSkinMatrix(uint32_t bone, const CMatMatrix43& m);
  // Palette entry bone = the transposed rows of (inverse bind x skin transform).
  void ComputeSkinMatrix(uint32_t bone);
  void UpdatePose();

  std::vector<CMatMatrix44> m_boneTransforms;  // bone count + 1
  std::vector<CMatMatrix44> m_skinTransforms;  // bone count
  std::vector<PaletteEntry> m_palette;         // bone count
  UpdateRoutine m_updateRoutine = nullptr;

 private:
  const CAniSkeleton* m_skeleton;
};

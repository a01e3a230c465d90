// One pose of a skeleton, computed each frame from a blend tree: bone transforms in model space (entry 0
// the skeleton's root transform, entry i + 1 bone i), skin transforms (inverse bind transform times bone
// transform, one per bone) and the matrix palette the skinning reads (one 3 x 4 matrix per bone, the skin
// transforms transposed). The ragdolls read and override single bones through the accessors. Bone indices
// outside the skeleton read identity and write nothing.
#pragma once

#include <cstdint>

#include "code_shared/base/CBaseAlignedArray.h"
#include "code_shared/base/CMatMatrix43.h"
#include "code_shared/base/CMatMatrix44.h"
#include "engine/scene/CAniBlendNode.h"
#include "engine/scene/CAniClipState.h"

class CAniSkeleton;

class CAniSkeletonPose {
 public:
  struct PaletteEntry {
    float m[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
  };
  static_assert(sizeof(PaletteEntry) == 48);
  // The evaluation the physics binds at run time; UpdatePose runs it.
  using UpdateRoutine = void (*)(CAniSkeletonPose& pose);

  explicit CAniSkeletonPose(const CAniSkeleton& skeleton);
  CAniSkeletonPose(const CAniSkeletonPose&) = delete;
  CAniSkeletonPose& operator=(const CAniSkeletonPose&) = delete;

  const CAniSkeleton& GetSkeleton() const { return *m_skeleton; }

  // Binds one clip state per Clip node of the tree, left subtrees first; null shows the bind pose.
  void SetBlendTree(const CAniBlendNode* root);
  const CAniBlendNode* GetBlendTree() const { return m_root; }
  // The tree into bone and skin transforms, then the palette from the skin transforms: both through the
  // current routine set.
  void Evaluate();
  void BuildPalette();

  void GetLocalTransform(CMatMatrix43& out, uint32_t bone) const;  // boneTransforms[bone + 1]
  void SetLocalTransform(uint32_t bone, const CMatMatrix43& m);
  void GetModelTransform(uint32_t bone, CMatMatrix43& out) const;  // skinTransforms[bone]
  // Column 3 becomes (0, 0, 0, 1).
  void SetModelTransform(uint32_t bone, const CMatMatrix43& m);
  // Palette row r holds the value's row r and its translation component r: the caller passes the matrix
  // already in palette orientation.
  void GetSkinMatrix(uint32_t bone, CMatMatrix43& out) const;
  void SetSkinMatrix(uint32_t bone, const CMatMatrix43& m);
  // The bone's bind transform times its palette entry: the model-space transform as the palette holds it,
  // overrides included.
  void GetPaletteBoneTransform(uint32_t bone, CMatMatrix43& out) const;
  // Palette entry bone = the transposed rows of (inverse bind x skin transform).
  void ComputeSkinMatrix(uint32_t bone);
  void UpdatePose();

  // The scalar evaluation and palette routines and the tree walk they share with the vector set.
  static void EvaluateScalar(CAniSkeletonPose& pose);
  static void BuildPaletteScalar(CAniSkeletonPose& pose);
  // Evaluates the tree on the work stack; true when a result is on its top.
  bool EvaluateTree();
  // No result: bone transforms at bind, skin transforms identity.
  void ShowBindPose();

  CBaseAlignedArray<CMatMatrix44> m_boneTransforms;  // bone count + 1
  CBaseAlignedArray<CMatMatrix44> m_skinTransforms;  // bone count
  CBaseAlignedArray<PaletteEntry> m_palette;         // bone count
  CBaseAlignedArray<CAniClipState> m_clipStates;     // one per Clip node, in walk order
  UpdateRoutine m_updateRoutine = nullptr;

 private:
  const CAniSkeleton* m_skeleton;
  const CAniBlendNode* m_root = nullptr;
};

// Normalises q = (x, y, z, w) and writes its rotation as a 3 x 3 row-vector matrix.
void QuaternionToMatrix(const float q[4], float out[3][3]);
// out = (rotation with translation t) composed with parent: out3 = R x P3, out.t = t x P3 + P.t. Column 3
// of out is left as it was.
void ComposeWithParent(const float rotation[3][3], const float t[3], const CMatMatrix44& parent,
                       CMatMatrix44& out);

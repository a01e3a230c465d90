#include "engine/scene/CAniSkeletonPose.h"

#include "engine/scene/CAniSkeleton.h"

namespace {

CMatMatrix43 AniPoseTo43(const CMatMatrix44& m) {
  return CMatMatrix43({CMatVector3(m.m[0][0], m.m[0][1], m.m[0][2]), CMatVector3(m.m[1][0], m.m[1][1], m.m[1][2]),
                       CMatVector3(m.m[2][0], m.m[2][1], m.m[2][2])},
                      CMatVector3(m.m[3][0], m.m[3][1], m.m[3][2]));
}

// Writes rows 0-3, three columns; column 3 is left as it was.
void AniPoseWrite43(CMatMatrix44& out, const CMatMatrix43& m) {
  for (int r = 0; r < 3; ++r) {
    out.m[r][0] = m.rotation.row[r].x;
    out.m[r][1] = m.rotation.row[r].y;
    out.m[r][2] = m.rotation.row[r].z;
  }
  out.m[3][0] = m.translation.x;
  out.m[3][1] = m.translation.y;
  out.m[3][2] = m.translation.z;
}

}  // namespace

CAniSkeletonPose::CAniSkeletonPose(const CAniSkeleton& skeleton)
    : m_boneTransforms(skeleton.GetBoneCount() + 1),
      m_skinTransforms(skeleton.GetBoneCount()),
      m_palette(skeleton.GetBoneCount()),
      m_skeleton(&skeleton) {
  m_boneTransforms[0] = skeleton.m_rootTransform;
}

void CAniSkeletonPose::GetLocalTransform(CMatMatrix43& out, uint32_t bone) const {
  out = bone < m_skinTransforms.size() ? AniPoseTo43(m_boneTransforms[bone + 1]) : CMatMatrix43();
}

void CAniSkeletonPose::SetLocalTransform(uint32_t bone, const CMatMatrix43& m) {
  if (bone < m_skinTransforms.size()) AniPoseWrite43(m_boneTransforms[bone + 1], m);
}

void CAniSkeletonPose::GetModelTransform(uint32_t bone, CMatMatrix43& out) const {
  out = bone < m_skinTransforms.size() ? AniPoseTo43(m_skinTransforms[bone]) : CMatMatrix43();
}

void CAniSkeletonPose::SetModelTransform(uint32_t bone, const CMatMatrix43& m) {
  if (bone >= m_skinTransforms.size()) return;
  CMatMatrix44& out = m_skinTransforms[bone];
  AniPoseWrite43(out, m);
  out.m[0][3] = out.m[1][3] = out.m[2][3] = 0;
  out.m[3][3] = 1;
}

void CAniSkeletonPose::GetSkinMatrix(uint32_t bone, CMatMatrix43& out) const {
  out = CMatMatrix43();
  if (bone >= m_palette.size()) return;
  const PaletteEntry& p = m_palette[bone];
  for (int r = 0; r < 3; ++r) out.rotation.row[r] = CMatVector3(p.m[r][0], p.m[r][1], p.m[r][2]);
  out.translation = CMatVector3(p.m[0][3], p.m[1][3], p.m[2][3]);
}

void CAniSkeletonPose::SetSkinMatrix(uint32_t bone, const CMatMatrix43& m) {
  if (bone >= m_palette.size()) return;
  PaletteEntry& p = m_palette[bone];
  const float t[3] = {m.translation.x, m.translation.y, m.translation.z};
  for (int r = 0; r < 3; ++r) {
    p.m[r][0] = m.rotation.row[r].x;
    p.m[r][1] = m.rotation.row[r].y;
    p.m[r][2] = m.rotation.row[r].z;
    p.m[r][3] = t[r];
  }
}

void CAniSkeletonPose::ComputeSkinMatrix(uint32_t bone) {
  if (bone >= m_palette.size()) return;
  const CMatMatrix44 skin = m_skeleton->GetBone(bone).inverseBind * m_skinTransforms[bone];
  PaletteEntry& p = m_palette[bone];
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) p.m[r][c] = skin.m[c][r];
}

void CAniSkeletonPose::UpdatePose() {
  if (m_updateRoutine) m_updateRoutine(*this);
}

/*
 * Turns a blend tree of animation clips into the matrices of one skeleton pose. SetBlendTree binds
 * a state to each clip node it reaches; EvaluateTree walks the tree in the same order and samples
 * into a work stack, whose top level ends up with a translation and a rotation per bone.
 * EvaluateScalar chains these from parent to child into bone transforms and applies the inverse
 * binds to get skin transforms, which BuildPaletteScalar then transposes for skinning. The
 * accessors read or overwrite one stage for one bone and leave the others as they are.
 */
#include "engine/scene/CAniSkeletonPose.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/scene/CAniRoutineSet.h"
#include "engine/scene/CAniSkeleton.h"

namespace {

CMatMatrix43 AniPoseTo43(const CMatMatrix44& m) {
  return CMatMatrix43(
      {CMatVector3(m.m[0][0], m.m[0][1], m.m[0][2]), CMatVector3(m.m[1][0], m.m[1][1], m.m[1][2]),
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

// Combines two sampled levels in place, into lower. Slot 2b is bone b's translation and slot 2b +
// 1 its quaternion (x, y, z, w), so bone 3 uses slots 6 and 7. Rotations may leave here with a
// length other than 1; QuaternionToMatrix normalises them.
void AniCombine(uint32_t kind, float key, CAniSlot* lower, const CAniSlot* upper, size_t bones) {
  for (size_t b = 0; b < bones; ++b) {
    float* tl = lower[2 * b].v;
    float* ql = lower[2 * b + 1].v;
    const float* tr = upper[2 * b].v;
    const float* qr = upper[2 * b + 1].v;
    if (kind == kAniBlendAdd) {
      for (int i = 0; i < 3; ++i) tl[i] += tr[i];
      // Summed by component: two identity rotations (0, 0, 0, 1) give (0, 0, 0, 2), which
      // normalises back to identity.
      for (int i = 0; i < 4; ++i) ql[i] += qr[i];
    } else if (kind == kAniBlendLerp) {
      for (int i = 0; i < 3; ++i) tl[i] = tl[i] * (1.0f - key) + tr[i] * key;
      const float dot = ql[0] * qr[0] + ql[1] * qr[1] + ql[2] * qr[2] + ql[3] * qr[3];
      // q and -q are the same rotation, so the right one is negated when the dot product is not
      // positive, or the blend would take the long way round. With key 0.25 and a negative dot the
      // weights are 0.75 and -0.25.
      const float sign = dot > 0.0f ? key : -key;
      for (int i = 0; i < 4; ++i) ql[i] = ql[i] * (1.0f - key) + qr[i] * sign;
    } else {  // compose: tL rotated by qR, plus tR; qL x qR
      const float ux = qr[0], uy = qr[1], uz = qr[2], w = qr[3];
      // c = u x tL + w tL; t = tL + 2 u x c + tR
      const float cx = uy * tl[2] - uz * tl[1] + w * tl[0];
      const float cy = uz * tl[0] - ux * tl[2] + w * tl[1];
      const float cz = ux * tl[1] - uy * tl[0] + w * tl[2];
      const float t0 = tl[0] + 2.0f * (uy * cz - uz * cy) + tr[0];
      const float t1 = tl[1] + 2.0f * (uz * cx - ux * cz) + tr[1];
      const float t2 = tl[2] + 2.0f * (ux * cy - uy * cx) + tr[2];
      tl[0] = t0;
      tl[1] = t1;
      tl[2] = t2;
      // Copied first, because ql is overwritten one component at a time while later lines still
      // need the old values.
      const float Lx = ql[0], Ly = ql[1], Lz = ql[2], Lw = ql[3];
      const float Rx = qr[0], Ry = qr[1], Rz = qr[2], Rw = qr[3];
      ql[0] = Lw * Rx + Rw * Lx + Ly * Rz - Lz * Ry;
      ql[1] = Lw * Ry + Rw * Ly + Lz * Rx - Lx * Rz;
      ql[2] = Lw * Rz + Rw * Lz + Lx * Ry - Ly * Rx;
      ql[3] = Lw * Rw - Lx * Rx - Ly * Ry - Lz * Rz;
    }
    tl[3] = 1.0f;
  }
}

// Pushes at most one level: true when the node left a result on the top of the stack.
bool AniEvaluateNode(const CAniBlendNode* node, CAniClipState*& cursor, CAniClipState* end,
                     CAniWorkStack& stack) {
  if (!node) return false;
  switch (node->kind) {
    case kAniBlendClip: {
      if (cursor == end) return false;
      // The state is taken before the depth check, so a clip that finds no room still uses up its
      // own state and later clips keep theirs.
      CAniClipState& state = *cursor++;
      // A tree deeper than the stack has its surplus evaluate as nothing.
      if (stack.top + 1 >= CAniWorkStack::kLevels) return false;
      CBaseAlignedArray<CAniSlot>& level = stack.levels[++stack.top];
      level.SetCount(state.GetSampleCount());
      // Slots the clip does not animate read as no translation and no rotation.
      for (size_t i = 0; i < level.GetCount(); ++i) level[i] = CAniSlot{{0.0f, 0.0f, 0.0f, 1.0f}};
      SampleClipState(state, level.GetData(), node->key);
      return true;
    }
    case kAniBlendSingle:
      return AniEvaluateNode(node->left, cursor, end, stack);
    case kAniBlendAdd:
    case kAniBlendLerp:
    case kAniBlendCompose: {
      const bool left = AniEvaluateNode(node->left, cursor, end, stack);
      // Left goes first, both to match the order in which SetBlendTree bound the states and to
      // leave its result one level below the right one.
      const bool right = AniEvaluateNode(node->right, cursor, end, stack);
      if (left && right) {
        CBaseAlignedArray<CAniSlot>& lower = stack.levels[stack.top - 1];
        const CBaseAlignedArray<CAniSlot>& upper = stack.levels[stack.top];
        AniCombine(node->kind, node->key, lower.GetData(), upper.GetData(),
                   std::min(lower.GetCount(), upper.GetCount()) / 2);
        --stack.top;
      }
      // When just one side gave a result, it is already on top and passes through at full
      // strength, whatever the kind or key.
      return left || right;
    }
    default:
      return false;
  }
}

}  // namespace

void QuaternionToMatrix(const float q[4], float out[3][3]) {
  const float length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
  // A zero quaternion gets inv = 0 and so an all-zero matrix instead of a division by zero.
  const float inv = length > 0.0f ? 1.0f / length : 0.0f;
  const float x = q[0] * inv, y = q[1] * inv, z = q[2] * inv, w = q[3] * inv;
  const float g = x * x + y * y + z * z + w * w;
  out[0][0] = g - 2.0f * (y * y + z * z);
  out[0][1] = 2.0f * (x * y - w * z);
  out[0][2] = 2.0f * (x * z + w * y);
  out[1][0] = 2.0f * (x * y + w * z);
  out[1][1] = g - 2.0f * (x * x + z * z);
  out[1][2] = 2.0f * (y * z - w * x);
  out[2][0] = 2.0f * (x * z - w * y);
  out[2][1] = 2.0f * (y * z + w * x);
  out[2][2] = g - 2.0f * (x * x + y * y);
}

// The parent turns the rows of r and t, and its translation row is added to t alone. The product
// is finished in result before out is written, so out may be the same matrix as p.
void ComposeWithParent(const float r[3][3], const float t[3], const CMatMatrix44& p, CMatMatrix44& out) {
  float result[4][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      result[i][j] = r[i][0] * p.m[0][j] + r[i][1] * p.m[1][j] + r[i][2] * p.m[2][j];
  for (int j = 0; j < 3; ++j)
    result[3][j] = t[0] * p.m[0][j] + t[1] * p.m[1][j] + t[2] * p.m[2][j] + p.m[3][j];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 3; ++j) out.m[i][j] = result[i][j];
}

// Entry 0 holds the root transform, so a parent index of -1 plus 1 lands on it and root bones need
// no special case. The skeleton is kept by pointer and must outlive the pose.
CAniSkeletonPose::CAniSkeletonPose(const CAniSkeleton& skeleton)
    : m_boneTransforms(skeleton.GetBoneCount() + 1),
      m_skinTransforms(skeleton.GetBoneCount()),
      m_palette(skeleton.GetBoneCount()),
      m_skeleton(&skeleton) {
  m_boneTransforms[0] = skeleton.m_rootTransform;
  CAniWorkStack::Get();
}

// The tree is kept by pointer and read again at each evaluation. A changed key therefore takes
// effect without a new call, but adding, removing or reordering clips needs one, since states are
// matched to clip nodes by position.
void CAniSkeletonPose::SetBlendTree(const CAniBlendNode* root) {
  if (!root) {
    m_clipStates.Free();
    m_root = nullptr;
    return;
  }
  // Depth first, left subtrees first; the clip states follow that order.
  std::vector<const CAniBlendNode*> clips, pending{root};
  while (!pending.empty()) {
    const CAniBlendNode* node = pending.back();
    pending.pop_back();
    if (!node) continue;
    switch (node->kind) {
      case kAniBlendClip:
        clips.push_back(node);
        break;
      case kAniBlendAdd:
      case kAniBlendLerp:
      case kAniBlendCompose:
        // Right is pushed first so that left is popped first: lerp(A, add(B, C)) collects A, B, C,
        // as AniEvaluateNode will meet them.
        pending.push_back(node->right);
        pending.push_back(node->left);
        break;
      case kAniBlendSingle:
        pending.push_back(node->left);
        break;
      default:
        break;
    }
  }
  m_clipStates.SetCount(clips.size());
  for (size_t k = 0; k < clips.size(); ++k) m_clipStates[k].Bind(clips[k]->clip, *m_skeleton);
  m_root = root;
}

bool CAniSkeletonPose::EvaluateTree() {
  CAniWorkStack& stack = CAniWorkStack::Get();
  // Starts from an empty stack, so the result of an earlier evaluation must be used before this
  // runs again.
  stack.top = -1;
  CAniClipState* cursor = m_clipStates.begin();
  return m_root && AniEvaluateNode(m_root, cursor, m_clipStates.end(), stack);
}

void CAniSkeletonPose::ShowBindPose() {
  const uint32_t n = m_skeleton->GetBoneCount();
  for (uint32_t i = 0; i < n; ++i) {
    // At bind, inverse bind times bone transform cancels out, hence the identity below. Entry 0 is
    // not touched.
    m_boneTransforms[i + 1] = m_skeleton->GetBindTransform(i);
    m_skinTransforms[i] = CMatMatrix44();
  }
}

void CAniSkeletonPose::EvaluateScalar(CAniSkeletonPose& pose) {
  if (!pose.EvaluateTree()) {
    pose.ShowBindPose();
    return;
  }
  const CAniWorkStack& stack = CAniWorkStack::Get();
  const CBaseAlignedArray<CAniSlot>& level = stack.levels[stack.top];
  // With less than one whole bone sampled the transforms keep their earlier values, as do those of
  // bones beyond the sampled count.
  if (level.GetCount() < 2) return;
  const CAniSkeleton& skeleton = *pose.m_skeleton;
  const size_t bones = std::min<size_t>(level.GetCount() / 2, skeleton.GetBoneCount());
  for (size_t i = 0; i < bones; ++i) {
    float r[3][3];
    QuaternionToMatrix(level[2 * i + 1].v, r);
    const CAniSkeleton::BoneRecord& b = skeleton.GetBoneRecord(uint32_t(i));
    // A parent has a lower index than its child, so its transform for this pass is already
    // finished. Parent 2 is read from entry 3.
    const CMatMatrix44& parent = pose.m_boneTransforms[size_t(b.Parent() + 1)];
    CMatMatrix44& bone = pose.m_boneTransforms[i + 1];
    ComposeWithParent(r, level[2 * i].v, parent, bone);
    // Picked out by hand because the record's fourth column holds integers, not matrix values; the
    // translation starts at element 12.
    const float inverseBind[3][3] = {
        {b.m[0], b.m[1], b.m[2]}, {b.m[4], b.m[5], b.m[6]}, {b.m[8], b.m[9], b.m[10]}};
    ComposeWithParent(inverseBind, &b.m[12], bone, pose.m_skinTransforms[i]);
  }
}

void CAniSkeletonPose::BuildPaletteScalar(CAniSkeletonPose& pose) {
  const size_t n = pose.m_palette.GetCount();
  size_t i = 0;
  // Groups of four, then the rest, all transposed alike: 10 bones go as 0-3, 4-7, then 8 and 9.
  // Row 3, the translation, becomes column 3 of the entry.
  for (; i + 4 <= n; i += 4)
    for (size_t j = i; j < i + 4; ++j) {
      const CMatMatrix44& m = pose.m_skinTransforms[j];
      PaletteEntry& p = pose.m_palette[j];
      for (int k = 0; k < 3; ++k)
        for (int r = 0; r < 4; ++r) p.m[k][r] = m.m[r][k];
    }
  for (; i < n; ++i) {
    const CMatMatrix44& m = pose.m_skinTransforms[i];
    PaletteEntry& p = pose.m_palette[i];
    for (int k = 0; k < 3; ++k)
      for (int r = 0; r < 4; ++r) p.m[k][r] = m.m[r][k];
  }
}

void CAniSkeletonPose::Evaluate() { CAniRoutineSet::Current().evaluate(*this); }
void CAniSkeletonPose::BuildPalette() { CAniRoutineSet::Current().palette(*this); }

void CAniSkeletonPose::GetLocalTransform(CMatMatrix43& out, uint32_t bone) const {
  // The value is in model space, not relative to the parent. The check uses the skin array because
  // the bone array is one entry longer than the skeleton.
  out = bone < m_skinTransforms.GetCount() ? AniPoseTo43(m_boneTransforms[bone + 1]) : CMatMatrix43();
}

// Changes this one entry: child bones, the skin transform and the palette stay as they are, and an
// evaluation that covers the bone writes over it.
void CAniSkeletonPose::SetLocalTransform(uint32_t bone, const CMatMatrix43& m) {
  if (bone < m_skinTransforms.GetCount()) AniPoseWrite43(m_boneTransforms[bone + 1], m);
}

void CAniSkeletonPose::GetModelTransform(uint32_t bone, CMatMatrix43& out) const {
  out = bone < m_skinTransforms.GetCount() ? AniPoseTo43(m_skinTransforms[bone]) : CMatMatrix43();
}

void CAniSkeletonPose::SetModelTransform(uint32_t bone, const CMatMatrix43& m) {
  if (bone >= m_skinTransforms.GetCount()) return;
  CMatMatrix44& out = m_skinTransforms[bone];
  AniPoseWrite43(out, m);
  out.m[0][3] = out.m[1][3] = out.m[2][3] = 0;
  out.m[3][3] = 1;
}

// The rotation comes out transposed relative to the skin transform, because the palette stores it
// that way.
void CAniSkeletonPose::GetSkinMatrix(uint32_t bone, CMatMatrix43& out) const {
  out = CMatMatrix43();
  if (bone >= m_palette.GetCount()) return;
  const PaletteEntry& p = m_palette[bone];
  for (int r = 0; r < 3; ++r) out.rotation.row[r] = CMatVector3(p.m[r][0], p.m[r][1], p.m[r][2]);
  out.translation = CMatVector3(p.m[0][3], p.m[1][3], p.m[2][3]);
}

void CAniSkeletonPose::SetSkinMatrix(uint32_t bone, const CMatMatrix43& m) {
  if (bone >= m_palette.GetCount()) return;
  PaletteEntry& p = m_palette[bone];
  const float t[3] = {m.translation.x, m.translation.y, m.translation.z};
  for (int r = 0; r < 3; ++r) {
    p.m[r][0] = m.rotation.row[r].x;
    p.m[r][1] = m.rotation.row[r].y;
    p.m[r][2] = m.rotation.row[r].z;
    p.m[r][3] = t[r];
  }
}

void CAniSkeletonPose::GetPaletteBoneTransform(uint32_t bone, CMatMatrix43& out) const {
  out = CMatMatrix43();
  if (bone >= m_palette.GetCount()) return;
  const PaletteEntry& p = m_palette[bone];
  CMatMatrix44 skin;
  for (int r = 0; r < 4; ++r)
    for (int k = 0; k < 3; ++k) skin.m[r][k] = p.m[k][r];
  // Bind times (inverse bind times bone transform) leaves the bone transform, which is why no
  // other stage needs reading.
  out = AniPoseTo43(m_skeleton->GetBindTransform(bone) * skin);
}

// Multiplies the inverse bind into whatever the skin slot holds, unlike BuildPaletteScalar, which
// copies the slot as it is.
void CAniSkeletonPose::ComputeSkinMatrix(uint32_t bone) {
  if (bone >= m_palette.GetCount()) return;
  const CMatMatrix44 skin = m_skeleton->GetBone(bone).inverseBind * m_skinTransforms[bone];
  PaletteEntry& p = m_palette[bone];
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) p.m[r][c] = skin.m[c][r];
}

void CAniSkeletonPose::UpdatePose() {
  if (m_updateRoutine) m_updateRoutine(*this);
}

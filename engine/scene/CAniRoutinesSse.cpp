// The SSE set: four-wide sampling, composition and palette, and skinning with four influences.
#include <emmintrin.h>
#include <xmmintrin.h>

#include <algorithm>

#include "engine/scene/CAniAnimation.h"
#include "engine/scene/CAniClipState.h"
#include "engine/scene/CAniRoutineSet.h"
#include "engine/scene/CAniSkeleton.h"
#include "engine/scene/CAniSkeletonPose.h"

namespace {

// An unaligned load, so the matrix may lie at any address.
inline __m128 AniSseRow(const CMatMatrix44& m, int r) { return _mm_loadu_ps(m.m[r]); }

// out row i = r[i][0] P0 + r[i][1] P1 + r[i][2] P2; translation t P + P3; all four columns.
inline void AniSseCompose(const float r[3][3], const float t[3], const CMatMatrix44& p, CMatMatrix44& out) {
  // Row vectors are multiplied from the left, so the local transform acts first and the parent's
  // second. The fourth column comes from p alone: if p has (0, 0, 0, 1) there, so does out.
  const __m128 p0 = AniSseRow(p, 0), p1 = AniSseRow(p, 1), p2 = AniSseRow(p, 2), p3 = AniSseRow(p, 3);
  for (int i = 0; i < 3; ++i) {
    const __m128 row =
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(r[i][0]), p0), _mm_mul_ps(_mm_set1_ps(r[i][1]), p1)),
                   _mm_mul_ps(_mm_set1_ps(r[i][2]), p2));
    _mm_storeu_ps(out.m[i], row);
  }
  const __m128 tr =
      _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(t[0]), p0), _mm_mul_ps(_mm_set1_ps(t[1]), p1)),
                            _mm_mul_ps(_mm_set1_ps(t[2]), p2)),
                 p3);
  _mm_storeu_ps(out.m[3], tr);
}

// The rotation of a blended quaternion, normalised first: a blend or a cubic between keys is not of unit
// length, and without the normalisation the bone would come out scaled and sheared.
inline void AniSseQuaternionMatrix(const float q[4], float m[3][3]) {
  const __m128 v = _mm_loadu_ps(q);
  // Sums the squares across the lanes: adding the swapped neighbours leaves x^2 + y^2 in lane 0
  // and z^2 + w^2 in lane 2, and movehl brings lane 2 down for the last addition.
  __m128 d = _mm_mul_ps(v, v);
  d = _mm_add_ps(d, _mm_shuffle_ps(d, d, _MM_SHUFFLE(2, 3, 0, 1)));
  d = _mm_add_ss(d, _mm_movehl_ps(d, d));
  const float length = _mm_cvtss_f32(_mm_sqrt_ss(d));
  // A zero quaternion gets factor 0 instead of a division by zero.
  const float inv = length > 0.0f ? 1.0f / length : 0.0f;
  float n[4];
  _mm_storeu_ps(n, _mm_mul_ps(v, _mm_set1_ps(inv)));
  const float x = n[0], y = n[1], z = n[2], w = n[3];
  // The squared length after scaling, 1 up to rounding. For a zero quaternion it is 0 and the
  // matrix becomes all zero, where a constant 1 would give the identity.
  const float g = x * x + y * y + z * z + w * w;
  // Laid out for row vectors: a quarter turn with z = w = 0.7071 gives row 0 as (0, -1, 0) and row
  // 1 as (1, 0, 0).
  m[0][0] = g - 2.0f * (y * y + z * z);
  m[0][1] = 2.0f * (x * y - w * z);
  m[0][2] = 2.0f * (x * z + w * y);
  m[1][0] = 2.0f * (x * y + w * z);
  m[1][1] = g - 2.0f * (x * x + z * z);
  m[1][2] = 2.0f * (y * z - w * x);
  m[2][0] = 2.0f * (x * z - w * y);
  m[2][1] = 2.0f * (y * z + w * x);
  m[2][2] = g - 2.0f * (x * x + y * y);
}

}  // namespace

// Takes the same steps as CAniClipState::Sample but evaluates four components at once. Wrapping
// and fitting are shared with it, so both work on the same segments.
void SampleClipStateSse(CAniClipState& state, CAniSlot* slots, float phase) {
  const CAniAnimation* clip = state.GetClip();
  if (!clip) return;
  const float x = CAniClipState::WrapPhase(state.GetMode(), phase);
  CBaseAlignedArray<CAniTrackCache>& caches = state.GetTrackCaches();
  const uint32_t bound = state.GetBoundCount();
  for (uint32_t i = 0; i < bound; ++i) {
    CAniTrackCache& c = caches[i];
    float u = (x - c.start) * c.inverseSpan;
    if (!(u >= 0.0f && u < 1.0f)) {
      CAniClipState::Fit(*clip, c, x);
      u = (x - c.start) * c.inverseSpan;
    }
    const __m128 vu = _mm_set1_ps(u);
    // (A u + B) u^2 + (C u + D)
    const __m128 high = _mm_add_ps(_mm_mul_ps(_mm_load_ps(c.A), vu), _mm_load_ps(c.B));
    // The aligned loads rely on A being aligned to 16 bytes with B, C and D following at steps of
    // 16; the store below relies on the alignment of CAniSlot.
    const __m128 low = _mm_add_ps(_mm_mul_ps(_mm_load_ps(c.C), vu), _mm_load_ps(c.D));
    _mm_store_ps(slots[c.slot].v, _mm_add_ps(_mm_mul_ps(high, _mm_mul_ps(vu, vu)), low));
    if ((c.slot & 1) == 0) slots[c.slot].v[3] = 1.0f;  // a translation
  }
}

// Reduces the blend tree to one level of slots and turns that into bone and skin matrices in a
// single pass. The pass works because the skeleton keeps parents before children, so a parent's
// matrix is finished when a child reads it.
void EvaluatePoseSse(CAniSkeletonPose& pose) {
  if (!pose.EvaluateTree()) {
    pose.ShowBindPose();
    return;
  }
  const CAniWorkStack& stack = CAniWorkStack::Get();
  const CBaseAlignedArray<CAniSlot>& level = stack.levels[stack.top];
  // Fewer than two slots do not make one bone; the pose's matrices then stay as they are.
  if (level.GetCount() < 2) return;
  const CAniSkeleton& skeleton = pose.GetSkeleton();
  // Bounded by both counts, so neither the slots nor the bone records are read past their end.
  const size_t bones = std::min<size_t>(level.GetCount() / 2, skeleton.GetBoneCount());
  for (size_t i = 0; i < bones; ++i) {
    float r[3][3];
    AniSseQuaternionMatrix(level[2 * i + 1].v, r);
    const CAniSkeleton::BoneRecord& b = skeleton.GetBoneRecord(uint32_t(i));
    CMatMatrix44& bone = pose.m_boneTransforms[i + 1];
    // Bone matrices are stored one place up, and entry 0 serves as the parent of roots, whose
    // Parent() is -1. Bone 5 with parent 2 reads entry 3 and writes entry 6.
    AniSseCompose(r, level[2 * i].v, pose.m_boneTransforms[size_t(b.Parent() + 1)], bone);
    // Picked out element by element because elements 3 and 7 of the record hold integer indices,
    // not matrix values.
    const float inverseBind[3][3] = {
        {b.m[0], b.m[1], b.m[2]}, {b.m[4], b.m[5], b.m[6]}, {b.m[8], b.m[9], b.m[10]}};
    AniSseCompose(inverseBind, &b.m[12], bone, pose.m_skinTransforms[i]);
  }
}

void BuildPaletteSse(CAniSkeletonPose& pose) {
  const size_t n = pose.m_palette.GetCount();
  for (size_t i = 0; i < n; ++i) {
    const CMatMatrix44& m = pose.m_skinTransforms[i];
    __m128 r0 = AniSseRow(m, 0), r1 = AniSseRow(m, 1), r2 = AniSseRow(m, 2), r3 = AniSseRow(m, 3);
    // After the transpose each row carries one translation component in its last place. The fourth
    // row, formerly the w column, is not stored, leaving 12 floats per entry.
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
    float* p = &pose.m_palette[i].m[0][0];
    _mm_storeu_ps(p, r0);
    _mm_storeu_ps(p + 4, r1);
    _mm_storeu_ps(p + 8, r2);
  }
  // Makes the palette writes visible before any store that follows.
  _mm_sfence();
}

void SkinPositionsSse(float* out, const float* positions, uint32_t count, const CScnSkinVertex* skin,
                      const CMatMatrix44* transforms) {
  for (uint32_t v = 0; v < count; ++v) {
    __m128 a0 = _mm_setzero_ps(), a1 = a0, a2 = a0, a3 = a0;
    for (int k = 0; k < 4; ++k) {
      // Weights are not tested for zero, so the bone index of an unused influence must still lie
      // within transforms.
      const CMatMatrix44& m = transforms[skin[v].bones[k]];
      const __m128 w = _mm_set1_ps(skin[v].weights[k]);
      a0 = _mm_add_ps(a0, _mm_mul_ps(w, AniSseRow(m, 0)));
      a1 = _mm_add_ps(a1, _mm_mul_ps(w, AniSseRow(m, 1)));
      a2 = _mm_add_ps(a2, _mm_mul_ps(w, AniSseRow(m, 2)));
      a3 = _mm_add_ps(a3, _mm_mul_ps(w, AniSseRow(m, 3)));
    }
    const float* p = positions + 4 * size_t(v);
    // Row 3 is added unscaled, which treats the position's w as 1; p[3] is not read.
    const __m128 o =
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(p[0]), a0), _mm_mul_ps(_mm_set1_ps(p[1]), a1)),
                   _mm_add_ps(_mm_mul_ps(_mm_set1_ps(p[2]), a2), a3));
    _mm_storeu_ps(out + 4 * size_t(v), o);
  }
}

/*
 * Chooses which implementation of the animation loops runs. Two constant sets are written into the
 * rows of the display's routine table before main, and Current turns the active row back into
 * typed pointers on each call. The scalar skinning loop lives here too.
 */
#include "engine/scene/CAniRoutineSet.h"

#include "engine/display/CDspEngineConstants.h"
#include "engine/scene/CAniClipState.h"
#include "engine/scene/CAniSkeletonPose.h"

namespace {

void AniSampleScalar(CAniClipState& state, CAniSlot* slots, float phase) { state.Sample(slots, phase); }

const CAniRoutineSet kAniScalarSet = {&AniSampleScalar, &CAniSkeletonPose::EvaluateScalar,
                                      &CAniSkeletonPose::BuildPaletteScalar, &SkinPositionsScalar};
const CAniRoutineSet kAniSseSet = {&SampleClipStateSse, &EvaluatePoseSse, &BuildPaletteSse,
                                   &SkinPositionsSse};

template <typename F>
void* AniRoutineAddress(F routine) {
  return reinterpret_cast<void*>(routine);
}

// The table holds untyped addresses, so the entry order here must match the casts in Current; a
// swapped pair would call a routine through the wrong type.
void AniFillRow(int mode, const CAniRoutineSet& set) {
  CDspRoutineRow& row = CDspRoutineTable::Row(mode);
  row.entries[0].routine = AniRoutineAddress(set.sample);
  row.entries[1].routine = AniRoutineAddress(set.evaluate);
  row.entries[2].routine = AniRoutineAddress(set.palette);
}

// The table is filled before main, so the one selection at start-up finds every row.
const bool g_aniRoutinesRegistered = (CAniRoutineSet::RegisterRoutines(), true);

}  // namespace

const CAniRoutineSet& CAniRoutineSet::ForMode(int mode) { return mode == 1 ? kAniSseSet : kAniScalarSet; }

void CAniRoutineSet::RegisterRoutines() {
  AniFillRow(0, kAniScalarSet);
  AniFillRow(1, kAniSseSet);
  AniFillRow(2, kAniScalarSet);
  // Applies only while the mode is still 0, so a mode selected earlier is kept.
  if (CDspRoutineTable::GetMode() == 0) CDspRoutineTable::ActivatePlain();
}

CAniRoutineSet CAniRoutineSet::Current() {
  const CDspRoutineRow& row = CDspRoutineTable::Active();
  if (!row.entries[0].routine) return kAniScalarSet;  // nothing registered in this program yet
  CAniRoutineSet set;
  set.sample = reinterpret_cast<SampleRoutine>(row.entries[0].routine);
  set.evaluate = reinterpret_cast<EvaluateRoutine>(row.entries[1].routine);
  set.palette = reinterpret_cast<PaletteRoutine>(row.entries[2].routine);
  // The table has no entry for skinning, so it is looked up by mode.
  set.skin = ForMode(CDspRoutineTable::GetMode()).skin;
  return set;
}

void SkinPositions(float* out, const float* positions, uint32_t count, const CScnSkinVertex* skin,
                   const CMatMatrix44* transforms) {
  CAniRoutineSet::Current().skin(out, positions, count, skin, transforms);
}

// Blends the bone matrices first and then transforms the position once by the sum. Positions are
// row vectors: rows 0 to 2 are scaled by x, y and z, and row 3 is the translation. Only x, y and z
// of each output record are written.
void SkinPositionsScalar(float* out, const float* positions, uint32_t count, const CScnSkinVertex* skin,
                         const CMatMatrix44* transforms) {
  for (uint32_t v = 0; v < count; ++v) {
    float a[4][3] = {};
    for (int k = 0; k < 3; ++k) {
      const float w = skin[v].weights[k];
      // An influence without weight is skipped before its bone index is used.
      if (w == 0.0f) continue;
      const CMatMatrix44& m = transforms[skin[v].bones[k]];
      for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) a[r][c] += w * m.m[r][c];
    }
    const float* p = positions + 4 * size_t(v);
    float* o = out + 4 * size_t(v);
    for (int c = 0; c < 3; ++c) o[c] = p[0] * a[0][c] + p[1] * a[1][c] + p[2] * a[2][c] + a[3][c];
  }
}

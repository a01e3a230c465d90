// The numeric inner loops of animation in processor-specific sets that give the same results up to
// rounding: clip sampling, pose evaluation, the matrix palette and skinning on the processor. The
// display's routine table holds the first three of each mode's set; start-up selects the mode once from the
// processor's feature byte, and every call goes through the current set without further tests.
#pragma once

#include <cstdint>

#include "code_shared/base/CMatMatrix44.h"
#include "engine/scene/CAniBlendNode.h"
#include "engine/scene/CScnSkinning.h"

class CAniClipState;
class CAniSkeletonPose;

struct CAniRoutineSet {
  using SampleRoutine = void (*)(CAniClipState& state, CAniSlot* slots, float phase);
  using EvaluateRoutine = void (*)(CAniSkeletonPose& pose);
  using PaletteRoutine = void (*)(CAniSkeletonPose& pose);
  // out and positions: count records of (x, y, z, w); skin: one record per position; transforms: the
  // pose's skin transforms.
  using SkinRoutine = void (*)(float* out, const float* positions, uint32_t count, const CScnSkinVertex* skin,
                               const CMatMatrix44* transforms);

  SampleRoutine sample;
  EvaluateRoutine evaluate;
  PaletteRoutine palette;
  SkinRoutine skin;

  // Mode 0 the scalar set, 1 the SSE set; mode 2 (the 64-bit vector instructions of older processors,
  // which this architecture lacks) runs the scalar set.
  static const CAniRoutineSet& ForMode(int mode);
  // The set of the display routine table's selected mode.
  static CAniRoutineSet Current();
  // Fills the routine table's three rows and activates the scalar row; runs once before main.
  static void RegisterRoutines();
};

// The current set's skinning on the processor.
void SkinPositions(float* out, const float* positions, uint32_t count, const CScnSkinVertex* skin,
                   const CMatMatrix44* transforms);

// The scalar skinning (three influences) and the SSE routines (four influences), for tests and benchmarks.
void SkinPositionsScalar(float* out, const float* positions, uint32_t count, const CScnSkinVertex* skin,
                         const CMatMatrix44* transforms);
void SkinPositionsSse(float* out, const float* positions, uint32_t count, const CScnSkinVertex* skin,
                      const CMatMatrix44* transforms);
void SampleClipStateSse(CAniClipState& state, CAniSlot* slots, float phase);
void EvaluatePoseSse(CAniSkeletonPose& pose);
void BuildPaletteSse(CAniSkeletonPose& pose);

// A clip bound to a skeleton: per track that animates a bone of it, the output slot and the cubic segment
// last fitted, so that consecutive samples at rising phases refit only when they leave a segment. The work
// stack holds a tree's pending results while a pose is evaluated; both it and the binding's scratch list
// are shared by the whole process (main thread only).
#pragma once

#include <cstdint>

#include "code_shared/base/CBaseAlignedArray.h"
#include "engine/scene/CAniBlendNode.h"

class CAniAnimation;
class CAniSkeleton;

struct alignas(16) CAniTrackCache {
  float start = 0.0f;        // start time of the fitted segment
  float inverseSpan = 1.0f;  // 1 / its span (1 for a linear end segment)
  uint16_t slot = 0;         // channel + 2 x bone
  uint16_t track = 0;        // in the clip
  uint16_t keyHint = 0;      // key found by the last fit; 65535 when none was
  alignas(16) float A[4] = {0, 0, 0, 0};
  float B[4] = {0, 0, 0, 0};
  float C[4] = {0, 0, 0, 0};
  float D[4] = {0, 0, 0, 0};
};

class CAniClipState {
 public:
  CAniClipState();
  CAniClipState(const CAniClipState& other);
  CAniClipState& operator=(const CAniClipState& other) = default;
  ~CAniClipState();

  // Binds clip (or nothing) to skeleton: tracks whose bone the skeleton lacks are dropped, every cache is
  // fitted at time 0.
  void Bind(const CAniAnimation* clip, const CAniSkeleton& skeleton);
  // Writes the bound tracks' values at phase (clamped or wrapped by the clip's mode) into their slots.
  // The scalar routine; SampleClipState goes through the current routine set.
  void Sample(CAniSlot* slots, float phase);

  // Fits cache at normalised time x by the segment rule of the clip's mode.
  static void Fit(const CAniAnimation& clip, CAniTrackCache& cache, float x);
  // The phase as the clip's mode has it: clamped to [0, 1], or wrapped into [0, 1).
  static float WrapPhase(uint32_t mode, float phase);
  // A looping phase brought into [0, 1), negative phases too (a clip played backwards).
  static float WrapLooping(float phase);

  const CAniAnimation* GetClip() const { return m_clip; }
  uint32_t GetBoundCount() const { return m_boundCount; }
  uint32_t GetSampleCount() const { return m_sampleCount; }
  uint32_t GetMode() const { return m_mode; }
  CBaseAlignedArray<CAniTrackCache>& GetTrackCaches() { return m_trackCaches; }
  const CBaseAlignedArray<CAniTrackCache>& GetTrackCaches() const { return m_trackCaches; }

  // Live clip states in the process; the shared scratch list lives while there is one.
  static uint32_t GetLiveCount();
  static bool HasScratchList();

 private:
  const CAniAnimation* m_clip = nullptr;
  uint32_t m_boundCount = 0;
  CBaseAlignedArray<CAniTrackCache> m_trackCaches;
  uint32_t m_sampleCount = 0;
  uint32_t m_mode = 0;
};

// The process's stack of pending results: 8 levels of slots and the index of the top one (-1 when empty).
class CAniWorkStack {
 public:
  static constexpr int kLevels = 8;
  static CAniWorkStack& Get();
  static bool Exists();

  int top = -1;
  CBaseAlignedArray<CAniSlot> levels[kLevels];
};

// The sampling routine of the current routine set.
void SampleClipState(CAniClipState& state, CAniSlot* slots, float phase);

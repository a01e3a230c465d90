// Plays one clip at a time on a pose, cross-fading from the previous clip when a new one starts. The
// state is kept in normalised phase and advanced by scaled seconds; the tree of at most two clips is
// handed to the pose whenever treeChanged says it changed.
#pragma once

#include "engine/scene/CAniBlendNode.h"

class CAniPlayback {
 public:
  CAniPlayback();
  virtual ~CAniPlayback() = default;
  CAniPlayback(const CAniPlayback&) = delete;
  CAniPlayback& operator=(const CAniPlayback&) = delete;

  // continuePhase is taken as false: a new clip starts at phase 0.
  void Play(const CAniAnimation* clip, bool crossFade, float fadeSeconds, bool continuePhase = false);
  void Advance(float seconds);
  void SetLoop(bool loop) { looping = loop; }

  float speed = 1.0f;
  float phase = 0.0f;
  float previousPhase = 0.0f;
  float duration = 0.0f;
  float previousDuration = 0.0f;
  bool playing = false;
  bool looping = false;
  CAniBlendNode nodes[3];  // current clip, previous clip, their blend
  const CAniBlendNode* root;
  const CAniAnimation* clip = nullptr;
  const CAniAnimation* previousClip = nullptr;
  float fadeTime = 0.0f;
  float fadeRemaining = 0.0f;
  bool fading = false;
  bool treeChanged = true;

  static constexpr float kEndPhase = 0.999999f;
  static constexpr float kFadingOutEndPhase = 0.99999f;
};

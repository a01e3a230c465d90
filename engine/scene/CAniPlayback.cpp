/*
 * Drives a tree of at most two clips from elapsed seconds. Play rebuilds the nodes for the new
 * clip, and Advance moves the phases, writes them into the leaves and returns to the single leaf
 * when the fade ends. The tree points into the object's own node array, so it is valid only as
 * long as the object lives.
 */
#include "engine/scene/CAniPlayback.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/CAniAnimation.h"
#include "engine/scene/CAniClipState.h"

namespace {

void AniPlaybackClipNode(CAniBlendNode& node, const CAniAnimation* clip) {
  node = CAniBlendNode();
  if (clip) {
    node.kind = kAniBlendClip;
    node.clip = clip;
  }
}

}  // namespace

CAniPlayback::CAniPlayback() : root(&nodes[0]) {}

void CAniPlayback::Play(const CAniAnimation* newClip, bool crossFade, float fadeSeconds, bool) {
  treeChanged = true;
  fading = crossFade;
  if (crossFade) {
    // The outgoing phase and clip must be saved before the lines below overwrite them.
    previousPhase = phase;
    previousClip = clip;
    clip = newClip;
    phase = 0.0f;
    AniPlaybackClipNode(nodes[0], newClip);
    AniPlaybackClipNode(nodes[1], previousClip);
    nodes[2] = CAniBlendNode();
    nodes[2].kind = kAniBlendLerp;
    nodes[2].left = &nodes[0];
    nodes[2].right = &nodes[1];
    root = &nodes[2];
  } else {
    phase = previousPhase = 0.0f;
    clip = newClip;
    previousClip = nullptr;
    AniPlaybackClipNode(nodes[0], newClip);
    root = &nodes[0];
    fadeSeconds = 0.0f;
  }
  previousDuration = duration;
  fadeTime = fadeRemaining = fadeSeconds;
  playing = true;
  duration = newClip ? newClip->GetClipDuration() : 0.0f;
}

void CAniPlayback::Advance(float seconds) {
  const float x = speed * seconds;
  if (!playing) return;
  if (fading) {
    fadeRemaining -= x;
    if (fadeRemaining < 0.0f || !(fadeTime > 0.0f)) {
      fadeRemaining = 0.0f;
      fading = false;
      treeChanged = true;
      root = &nodes[0];
    } else {
      // The weight of the outgoing clip: 0.5 left of a fade of 2 gives 0.25.
      nodes[2].key = fadeRemaining / fadeTime;
      // A clip of no length (or none) being faded out holds its phase.
      if (previousDuration > 0.0f)
        previousPhase = std::clamp(previousPhase + x / previousDuration, 0.0f, kFadingOutEndPhase);
    }
  }
  // A clip of no length (or none) has run its course as soon as any time passes.
  phase = duration > 0.0f ? phase + x / duration : (x > 0.0f ? 1.0f : phase);
  if (looping) {
    phase = CAniClipState::WrapLooping(phase);
  } else if (phase >= 1.0f) {
    // Stays just below 1, because a clip whose own mode is looping would wrap 1 to 0 and show its
    // start.
    phase = kEndPhase;
    playing = false;
  }
  nodes[0].key = phase;
  if (fading) nodes[1].key = previousPhase;
}

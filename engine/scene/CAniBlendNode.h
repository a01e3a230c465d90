// A node of an animation blend tree: clips sampled at a phase at the leaves, sums, blends and compositions
// above them. Trees are owned by whoever builds them (the playback); a pose only points at its root.
#pragma once

#include <cstdint>

class CAniAnimation;

enum EAniBlendKind : uint32_t {
  kAniBlendAdd = 0,      // sum of both operands
  kAniBlendClip = 1,     // a clip sampled at the node's key
  kAniBlendSingle = 2,   // the left operand alone
  kAniBlendLerp = 3,     // the right operand weighted by the key
  kAniBlendCompose = 4,  // the right operand applied on top of the left
  kAniBlendEmpty = 5,    // nothing
};

struct CAniBlendNode {
  uint32_t kind = kAniBlendEmpty;
  const CAniAnimation* clip = nullptr;
  const CAniBlendNode* left = nullptr;
  const CAniBlendNode* right = nullptr;
  float key = 0.0f;  // Clip: the phase it is sampled at; Lerp: the weight of the right operand
};

// Two of these per bone in a tree's intermediate results: translation (x, y, z, 1), then the rotation
// quaternion (x, y, z, w).
struct alignas(16) CAniSlot {
  float v[4];
};

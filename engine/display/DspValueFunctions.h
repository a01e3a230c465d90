// Angle wrapping and interpolation and the small value functions the render core and its users share.
#pragma once

#include <cstdint>

#include "code_shared/base/CMatMatrix43.h"
#include "code_shared/base/CMatVector3.h"

class CDspVertexStateDX9;

// x - 2 pi floor(x / 2 pi + 0.5), in [-pi, pi).
float WrapAngle(float x);
// WrapAngle(a) - WrapAngle(b), brought into [-pi, pi).
float AngleDifference(float a, float b);
// Moves current towards target by t along the shorter way round.
float InterpolateAngle(float target, float current, float t);
float ArcTangent(float y);

// The alpha byte of an ARGB colour scaled by factor, clamped to 0..255 and truncated.
uint32_t ScaleColorAlpha(uint32_t color, float factor);
// Four bytes of rand() % 255 (0..254), the first drawn most significant.
uint32_t RandomBits32();
// RandomBits32 x 2^-32, in [0, 1).
float RandomUnitFloat();
// The transposed world transform as the three registers at c0.
void UploadWorldTransform(const CMatMatrix43& world, CDspVertexStateDX9* vertexState);

struct CDspIntAndByte {
  int value = 0;
  uint8_t byte = 0;
};
void SetIntAndByte(CDspIntAndByte& record, int value, uint8_t byte);

// A marker: a position and two colours of bytes (red, green, blue, alpha).
struct CDspMarkerColors {
  CMatVector3 position;
  uint8_t colors[2][4] = {};
};
// Zero position and both colours (255, 0, 255, 255).
void InitMarkerColors(CDspMarkerColors& record);

struct CDspTransformPair {
  CMatMatrix43 first;
  CMatMatrix43 second;
};
// The inverse of first x second.
void InverseCombinedTransform(const CDspTransformPair& pair, CMatMatrix43& out);

// What orders the draws of one list.
struct CDspDrawKey {
  uint8_t layer = 0;
  int texture = -1;  // handle, -1 none
  uint8_t flag = 0;  // bit 0 counts
  int priority = 0;
};
// a before b: by layer x 256 + texture handle (none counting 0), then by flag bit + 2 x priority.
bool CompareDrawKeys(const CDspDrawKey& a, const CDspDrawKey& b);

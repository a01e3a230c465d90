// Angle functions and small value functions.
#include "engine/display/DspValueFunctions.h"

#include <cmath>

#include "engine/display/dx9/CDspVertexStateDX9.h"
#include "platform/win32/WinCrt.h"

namespace {
// Small free functions that keep no state of their own; only the random ones draw on the C
// runtime's generator. The angle functions build on each other: interpolation uses the difference,
// which uses the wrap. All angles are in radians.
constexpr float kDspTwoPi = 6.2831855f;
constexpr float kDspPi = 3.1415927f;
}  // namespace

// Subtracts the nearest whole number of turns: 4 gives floor(1.137) = 1 turn, so about -2.283.
float WrapAngle(float x) { return x - kDspTwoPi * std::floor(x / kDspTwoPi + 0.5f); }

float AngleDifference(float a, float b) {
  float d = WrapAngle(a) - WrapAngle(b);
  // Two wrapped angles can still differ by nearly a full turn: 3 and -3 give 6, which becomes
  // about -0.283.
  if (d >= kDspPi)
    d -= kDspTwoPi;
  else if (d < -kDspPi)
    d += kDspTwoPi;
  return d;
}

float InterpolateAngle(float target, float current, float t) {
  return WrapAngle(current + AngleDifference(target, current) * t);
}

float ArcTangent(float y) { return std::atan2(y, 1.0f); }

uint32_t ScaleColorAlpha(uint32_t color, float factor) {
  float a = float(color >> 24) * factor;
  a = a < 0.0f ? 0.0f : (a > 255.0f ? 255.0f : a);
  // NaN passes the clamp because its comparisons are false, and converting it to an integer would
  // be undefined.
  if (!(a == a)) a = 0.0f;
  return (color & 0x00FFFFFFu) | (uint32_t(a) << 24);
}

uint32_t RandomBits32() {
  uint32_t bits = 0;
  for (int i = 0; i < 4; ++i) bits = (bits << 8) | uint32_t(Win32::rand() % 255);
  return bits;
}

// The largest bits value, 0xFEFEFEFE, gives about 0.996, so rounding to float cannot reach 1.
float RandomUnitFloat() { return float(double(RandomBits32()) * (1.0 / 4294967296.0)); }

void UploadWorldTransform(const CMatMatrix43& world, CDspVertexStateDX9* vertexState) {
  if (!vertexState) return;
  // The rows become columns, so each register gives one output coordinate as a dot product with
  // (x, y, z, 1).
  const CMatVector3* r = world.rotation.row;
  const float registers[12] = {r[0].x, r[1].x, r[2].x, world.translation.x,
                               r[0].y, r[1].y, r[2].y, world.translation.y,
                               r[0].z, r[1].z, r[2].z, world.translation.z};
  vertexState->SetConstants(registers, 0, 3);
}

void SetIntAndByte(CDspIntAndByte& record, int value, uint8_t byte) {
  record.value = value;
  record.byte = byte;
}

void InitMarkerColors(CDspMarkerColors& record) {
  record.position.Clear();
  for (auto& c : record.colors) {
    c[0] = 255;
    c[1] = 0;
    c[2] = 255;
    c[3] = 255;
  }
}

void InverseCombinedTransform(const CDspTransformPair& pair, CMatMatrix43& out) {
  out = (pair.first * pair.second).Inverse();
}

bool CompareDrawKeys(const CDspDrawKey& a, const CDspDrawKey& b) {
  // Handles of 256 and above outweigh a layer step: layer 0 with texture 300 sorts after layer 1
  // with texture 10 (266).
  const int64_t ka = int64_t(a.layer) * 256 + (a.texture < 0 ? 0 : a.texture);
  const int64_t kb = int64_t(b.layer) * 256 + (b.texture < 0 ? 0 : b.texture);
  if (ka != kb) return ka < kb;
  // Priority outweighs the flag, which only splits equal priorities; 64 bits keep the doubling
  // from overflowing.
  return int64_t(a.flag & 1) + 2 * int64_t(a.priority) < int64_t(b.flag & 1) + 2 * int64_t(b.priority);
}

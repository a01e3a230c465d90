// What the generated texts compute, run on the processor: particle vertex variants over the manager's shared
// vertex data and a constant block of random values placed by the register map, against a reference of the
// particle's steps; the pixel families against their blends.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <type_traits>

#include "glowcraft/base/CBaseInflatedBuffer.h"
#include "glowcraft/base/CBaseMemoryStreamIn.h"
#include "glowcraft/shaders/CShdPS_PtlAdd.h"
#include "glowcraft/shaders/CShdPS_PtlMultiply.h"
#include "glowcraft/shaders/CShdPS_PtlStandard.h"
#include "glowcraft/shaders/CShdVS_Emitter.h"
#include "glowcraft/shaders/CShdVS_EmitterCluster.h"
#include "glowcraft/shaders/CShdVS_Lightning.h"
#include "glowcraft/shaders/CShdVS_Orbiter.h"
#include "glowcraft/shaders/CShdVS_Trail.h"
#include "glowcraft/testing/CGcxRecordingLayer.h"
#include "glowcraft/testing/CGcxTestShaders.h"
#include "platform/d3d9/testing/D3DXShaderInterpreter.h"

namespace glowcraft {
namespace {

using D3DXShaderAsm::Usage;
using Vec4 = std::array<float, 4>;

// Inflates one stored text and parses it, with the zero byte counted in the length. A parse error
// is recorded without stopping, and the program returned outlives the inflated text.
D3DXShaderAsm::Program Parse(const GcxShaderVariant& v) {
  CBaseMemoryStreamIn in(v.compressedText, v.compressedSize, false, false);
  const CBaseInflatedBuffer text(in);
  D3DXShaderAsm::Program program;
  std::string error;
  EXPECT_TRUE(
      D3DXShaderAsm::Parse(reinterpret_cast<const char*>(text.GetData()), text.GetSize(), program, error))
      << error;
  return program;
}

// One vertex of the shared buffers, by declaration usage, as a Direct3D vertex declaration delivers it.
using VertexInputs = std::map<std::pair<Usage, int>, Vec4>;

// The code is the position in this list, so the order of the entries is the meaning of the codes.
// Codes outside 0 to 7 give None.
Usage UsageOf(int32_t code) {
  static const Usage kCodes[] = {Usage::Position, Usage::Normal,   Usage::Tangent,     Usage::Binormal,
                                 Usage::Color,    Usage::TexCoord, Usage::BlendWeight, Usage::BlendIndices};
  return code >= 0 && code < 8 ? kCodes[code] : Usage::None;
}

// Reads one vertex at vertex * stride plus each element's offset. Results go into a shared map, so
// calls for several buffers build up one vertex, and a usage found again replaces the earlier
// value.
void Decode(const CGcxRecordingLayer::Buffer& buffer, int vertex, VertexInputs& out) {
  const uint8_t* at = buffer.bytes.data() + size_t(vertex) * size_t(buffer.stride);
  for (const GcxVertexElement& e : buffer.elements) {
    // Components that an element does not store keep these defaults, as in Direct3D: three floats
    // leave the fourth component at 1.
    Vec4 v = {0, 0, 0, 1};
    const uint8_t* p = at + e.offset;
    if (e.typeCode == 4) {
      // A packed colour lies in memory as blue, green, red, alpha; the shader sees it as red,
      // green, blue, alpha in 0..1.
      v = {p[2] / 255.0f, p[1] / 255.0f, p[0] / 255.0f, p[3] / 255.0f};
    } else {
      // Type codes 0 to 3 stand for one to four floats.
      for (int i = 0; i <= e.typeCode && i < 4; ++i) std::memcpy(&v[size_t(i)], p + 4 * i, 4);
    }
    out[{UsageOf(e.usageCode), e.usageIndex}] = v;
  }
}

float Sat(float x) { return x < 0 ? 0 : x > 1 ? 1 : x; }
// The result stays in 0..1 for negative input as well: -0.25 gives 0.75, as the shader's own
// fraction does.
float Frac(float x) { return x - std::floor(x); }
float Dot3(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
float Dot4(const float* a, const float* b) { return Dot3(a, b) + a[3] * b[3]; }

// A particle class's register block, by map slot name.
template <typename Map>
struct Block {
  // Points at the machine's registers without copying, so the reference reads the very values the
  // shader runs on. The block must not outlive the machine.
  const float (*c)[4];
  const Map& map;
  // Does not look for 255, so a caller must know from the mask that the slot is there before it
  // reads it.
  const float* At(int32_t reg, int offset = 0) const { return c[reg + offset]; }
};
using EmitterBlock = Block<GcxEmitterRegisterMap>;

struct Expected {
  // These start without a value. The fog is filled for masks with 0x400 alone, and the checks read
  // it only for those.
  Vec4 position, color, texCoord, fog;
  float blend = 0;
};

// The particle's steps for one vertex of the emitter (entry j, corner k).
// The four random values of the particle of entry: its colour bytes under the element's signs.
template <typename Map>
void RandomValues(const Block<Map>& b, const GcxRandomEntry& entry, float r[4]) {
  // Row 3 is a factor and row 4 an addend per component. A factor of 1 with addend 0 keeps the
  // byte's value, and -1 with 1 mirrors it: byte 51 gives 0.2 or 0.8. This lets one table of
  // entries serve differently for each element.
  const float* E3 = b.At(b.map.elementTransform, 3);
  const float* E4 = b.At(b.map.elementTransform, 4);
  const float entryBytes[4] = {float((entry.color >> 16) & 255), float((entry.color >> 8) & 255),
                               float(entry.color & 255), float(entry.color >> 24)};
  for (int i = 0; i < 4; ++i) r[i] = entryBytes[i] / 255.0f * E3[i] + E4[i];
}

// What every particle kind does with its particle: frame, key, corner, view, projection, alpha, light, fog.
template <typename Map>
Expected ParticleReference(uint32_t mask, const Block<Map>& b, const float r[4], float tau, float p[4],
                           const Vec4& corner, const Vec4& vertexColor) {
  // Takes the age tau and the position p that the callers worked out and carries them through to
  // the outputs. p is changed in place for plates. The splint has no branch here, so its masks
  // must not be passed.
  const Map& m = b.map;
  const bool animated = mask & 0x04, lit = mask & 0x01, normalMapped = mask & 0x02;
  const uint32_t shape = mask & 0x78;
  const float* time = b.At(m.time);
  Expected out;
  // Frame.
  const float fv = b.At(m.frameCount)[0];
  // Animated particles run through the frames time[1] times in a life; others keep the frame that
  // their first random value picks. With tau 0.5, time[1] 3 and 4 frames, Frac(1.5) * 4 gives
  // frame 2 with a blend of 0.
  float frameAt = animated ? Frac(tau * time[1]) * fv : r[0] * fv;
  const int frame = int(std::floor(frameAt));
  out.blend = frameAt - float(frame);
  // A frame's row holds the origin in x and y, the extent in z and a size factor in w. The
  // animated case also reads the row after it, so there must be one more row than frames.
  const float* F = b.At(m.textureFrames, frame);
  // Corners run from -0.5 to 0.5, with x mirrored: corner (0.5, 0.5) becomes texture point (0, 1).
  const float base[2] = {0.5f - corner[0], corner[1] + 0.5f};
  out.texCoord = {base[0] * F[2] + F[0], base[1] * F[2] + F[1], 0, 0};
  float frameSize = F[3];
  if (animated) {
    const float* G = b.At(m.textureFrames, frame + 1);
    out.texCoord[2] = base[0] * G[2] + G[0];
    out.texCoord[3] = base[1] * G[2] + G[1];
    frameSize = F[3] + out.blend * (G[3] - F[3]);
  }
  // Key.
  const float i = tau * 15, fl = std::floor(i);
  const float* K0 = b.At(m.colorKeys, int(fl));
  const float* K1 = b.At(m.colorKeys, int(std::min(fl + 1, 15.0f)));
  float e[4];
  for (int c = 0; c < 4; ++c) e[c] = K0[c] + (i - fl) * (K1[c] - K0[c]);
  const float* mix = b.At(m.colorMix);
  float colour[3];
  for (int c = 0; c < 3; ++c) colour[c] = e[c] + mix[0] * (vertexColor[size_t(c)] - e[c]);
  // Each factor of the form 1 + m * (v - 1) runs from 1 when m is 0 to v when m is 1, so the mix
  // rows set how far the vertex alpha and the random value may shrink the particle.
  const float size = e[3] * (1 + mix[1] * (vertexColor[3] - 1)) * (1 + mix[2] * (r[1] - 1)) * frameSize;
  float off[2] = {corner[0] * size, corner[1] * size};
  if (shape == 0x08) {
    const float x = r[3] - 0.5f;
    // A random value above 0.5 turns the billboard one way, below it the other, and exactly 0.5
    // gives no turn.
    const float sign = x > 0 ? 1.0f : x < 0 ? -1.0f : 0.0f;
    const float a = (1 + mix[3] * (r[3] - 1)) * (time[3] + 3.14159265f) * sign;
    const float turned[2] = {std::cos(a) * off[0] + std::sin(a) * off[1],
                             -std::sin(a) * off[0] + std::cos(a) * off[1]};
    off[0] = turned[0];
    off[1] = turned[1];
  } else if (shape == 0x78) {
    // The plate lies in the world's x and z plane, so its corner is added before the view
    // transform; the other shapes handled here add theirs after it.
    p[0] += off[1];
    p[2] += off[0];
  }
  float view[4] = {Dot4(p, b.At(m.viewRows)), Dot4(p, b.At(m.viewRows, 1)), Dot4(p, b.At(m.viewRows, 2)), 1};
  const float* nf = b.At(m.nearFade);
  const float z = (view[2] + nf[0]) * nf[1];
  // At or before the near limit the corners all stay on the particle's centre, so the quad has no
  // area. Plates have their corners already and are merely faded out by alpha.
  if ((shape == 0x08 || shape == 0x38) && z > 0) {
    view[0] += off[0];
    view[1] += off[1];
  }
  for (int c = 0; c < 4; ++c) out.position[size_t(c)] = Dot4(view, b.At(m.projection, c));
  const float* fade = b.At(m.lifeFade);
  const float* af = b.At(m.alphaFog);
  // The larger of the fade-in and fade-out terms is taken away from 1. With fade of 0.2, 0.8, 5,
  // 5, age 0.1 gives Sat(0.1) * 5 = 0.5 and so half strength, while age 0.5 gives full strength.
  const float alpha = (1 - std::max(Sat(fade[0] - tau) * fade[2], Sat(tau - fade[1]) * fade[3])) *
                      (af[0] + tau * (af[1] - af[0])) * Sat(z);
  // With normal mapping the light is left to the pixel stage, so the colour stays unlit here. This
  // branch reads three registers through one pointer: ambient colour, light colour with the bend
  // in its fourth component, then the light's direction with its softening value.
  if (lit && !normalMapped) {
    const float* A = b.At(m.ambientDirectional);
    float n[3] = {0, 0, 1};
    if (shape == 0x08 || shape == 0x38) {
      const float len = std::sqrt(off[0] * off[0] + off[1] * off[1]);
      // A particle of size 0 has no direction to its corners, so zero is used in place of a
      // division by zero.
      const float o[2] = {len > 0 ? off[0] / len : 0, len > 0 ? off[1] / len : 0};
      // Bends the flat normal towards the particle's rim. At 0 all corners face along z; at 1 each
      // one points sideways, against its own offset. The offset is the one after turning.
      const float bend = A[7];
      const float raw[3] = {-bend * o[0], -bend * o[1], 1 - bend};
      const float rl = std::sqrt(Dot3(raw, raw));
      for (int c = 0; c < 3; ++c) n[c] = raw[c] / rl;
    }
    const float l = Sat(Dot3(n, A + 8));
    const float* P = b.At(m.pointLights);
    for (int c = 0; c < 3; ++c) {
      // A[11] lifts the directional light where it is weak: with l = 0.2 and A[11] = 0.25 the
      // factor is 0.2 + 0.25 * 0.8 = 0.4.
      float light = A[c] + (l + A[11] * (1 - l)) * A[4 + c];
      // A light takes two registers, eight floats. The fourth float is its strength at the
      // particle and is squared; the colour starts at the fifth.
      for (int L = 0; L < 3; ++L) light += P[8 * L + 4 + c] * P[8 * L + 3] * P[8 * L + 3];
      colour[c] *= light;
    }
  }
  out.color = {colour[0], colour[1], colour[2], alpha};
  if (mask & 0x400) {
    const float* fc = b.At(m.fogColor);
    // Uses the view depth of the particle's centre, as the corner offsets change x and y only in
    // view space.
    out.fog = {fc[0], fc[1], fc[2], Sat(view[2] * af[2] + af[3])};
  }
  return out;
}

// Finds the particle's age and position, then leaves the rest to ParticleReference. In world
// coordinates both come from the record, and the motion slots are not touched, as such a variant
// does not have them.
Expected EmitterReference(uint32_t mask, const EmitterBlock& b, const GcxRandomEntry& entry,
                          const Vec4& corner, const Vec4& vertexColor, const Vec4& record) {
  const GcxEmitterRegisterMap& m = b.map;
  const bool world = mask & 0x200, wrap = mask & 0x100;
  float r[4];
  RandomValues(b, entry, r);
  const float* time = b.At(m.time);
  float tau, p[4] = {0, 0, 0, 1};
  if (world) {
    for (int i = 0; i < 3; ++i) p[i] = record[size_t(i)];
    tau = record[3];
  } else {
    const float *M0 = b.At(m.motion), *dir = b.At(m.motion, 1), *vol = b.At(m.motion, 2),
                *spread = b.At(m.motion, 3), *stop = b.At(m.motion, 4), *swirl = b.At(m.motion, 5),
                *acc = b.At(m.acceleration);
    const float q[4] = {entry.offset.x, entry.offset.y, entry.offset.z, entry.weight};
    const float u[3] = {entry.direction.x, entry.direction.y, entry.direction.z};
    const float delay = q[3] * M0[1];
    // Without wrapping, a particle waits for its delay and then ages faster, so that all end
    // together at time 1: delay 0.2 at time 0.6 gives h = 0.4 and 0.4 / 0.8 = 0.5 of its life. A
    // delay of 1 would divide by zero. Wrapped phases only shift the start.
    const float h = wrap ? Frac(time[0] + delay) : Sat(time[0] - delay);
    tau = Sat((1 + r[3] * M0[0]) * (wrap ? h : h / (1 - delay)));
    const float t = (h * M0[3] + M0[2]) * time[2];
    // Velocity, drag and swirl use the clamped time and so freeze at the stop time, while the
    // acceleration term further down goes on with the unclamped t.
    const float tc = std::min(std::max(t, 0.0f), stop[3]);
    float d[3];
    // The random direction is turned into element space and scaled by the spread, made unit
    // length, and scaled by the spread again before the main direction is added. The double
    // scaling is part of what the texts compute.
    for (int i = 0; i < 3; ++i) d[i] = Dot3(u, b.At(m.elementTransform, i)) * spread[i];
    const float len = std::sqrt(Dot3(d, d));
    for (int i = 0; i < 3; ++i) d[i] = (len > 0 ? d[i] / len : 0) * spread[i] + dir[i];
    const float k = 1 + spread[3] * (r[2] - 1);
    const float qLen = std::sqrt(Dot4(q, q));
    float q0[3];
    // vol[3] moves the start point from its place in a box (0) to a normalised one (1). The length
    // used includes the fourth component, the entry's weight, not just x, y and z.
    for (int i = 0; i < 3; ++i) q0[i] = (q[i] + vol[3] * (q[i] / qLen - q[i])) * vol[i];
    const float rho = swirl[0] * (1 + swirl[2] * (r[1] - 1));
    const float omega = swirl[1] * (1 + swirl[3] * (r[2] - 1));
    const float angle = omega * tc;
    const float dd = Dot3(d, d);
    // Swings the z axis around the direction d. At angle 0 the result is (0, 0, 1), so the swirl
    // starts at distance rho along z. Only the cosine part is divided by the squared length of d;
    // the sine part takes d as it is.
    const float f = (1 - std::cos(angle)) * (d[2] / dd);
    const float w[3] = {f * d[0] - std::sin(angle) * d[1], f * d[1] + std::sin(angle) * d[0],
                        f * d[2] + std::cos(angle)};
    for (int i = 0; i < 3; ++i)
      p[i] = q0[i] + d[i] * k * dir[3] * tc - d[i] * k * acc[3] * tc * tc + acc[i] * t * t + rho * w[i];
  }
  return ParticleReference(mask, b, r, tau, p, corner, vertexColor);
}

// The orbiter's steps for one vertex: life, orbit offset and twist around the particle's start point.
Expected OrbiterReference(uint32_t mask, const Block<GcxOrbiterRegisterMap>& b, const GcxRandomEntry& entry,
                          const Vec4& corner, const Vec4& vertexColor, const Vec4&) {
  // Unlike an emitter's particle, the orbiter's does not scale its age by the fourth random value,
  // and its path is a sine per axis plus linear and squared terms in s.
  const GcxOrbiterRegisterMap& m = b.map;
  float r[4];
  RandomValues(b, entry, r);
  const float* O[10];
  for (int i = 0; i < 10; ++i) O[i] = b.At(m.orbit, i);
  const float T = b.At(m.time)[0];
  const float d = entry.weight * O[0][1];
  float f, s;
  // Life and path time part ways without wrapping. With T = 0.6 and d = 0.2, a is 0.4 and the life
  // f is 0.4 / 0.8 = 0.5, but the path time s is built from a. Wrapped, both use f.
  if (mask & 0x100) {
    f = Frac(T + d);
    s = f * O[0][3] + O[0][2];
  } else {
    const float a = Sat(T - d);
    f = a / (1 - d);
    s = a * O[0][3] + O[0][2];
  }
  const float start[3] = {entry.offset.x, entry.offset.y, entry.offset.z};
  float P[3];
  for (int i = 0; i < 3; ++i) {
    // O[7] sets how much the third random value shrinks the swing: not at all at 0, and down to
    // r[2] itself at 1.
    const float g = 1 - O[7][i] * (1 - r[2]);
    P[i] = g * O[3][i] * std::sin((s + O[1][i]) * O[2][i]) + O[6][i] * s + O[4][i] * s * s;
  }
  // Must follow the loop above, since it needs all three components of the finished path offset.
  const float twist = Dot3(O[8], P);
  float p[4] = {0, 0, 0, 1};
  for (int i = 0; i < 3; ++i) p[i] = start[i] * O[5][i] + P[i] + twist * P[i] * O[9][i];
  return ParticleReference(mask, b, r, f, p, corner, vertexColor);
}

// The cluster's steps for one vertex: the particle's emitter by its entry index, then an emitter's motion.
Expected ClusterReference(uint32_t mask, const Block<GcxClusterRegisterMap>& b, const GcxRandomEntry& entry,
                          const Vec4& corner, const Vec4& vertexColor, const Vec4& index) {
  // Follows the emitter's motion with two changes: the start point is moved by the emitter's
  // position, and the emitter's own fourth component takes the place of the element's time.
  const GcxClusterRegisterMap& m = b.map;
  float r[4];
  RandomValues(b, entry, r);
  const float* Q[6];
  for (int i = 0; i < 6; ++i) Q[i] = b.At(m.motion, i);
  // The entry index times the scale, rounded down, picks the emitter's row. Entry 1999 with a
  // scale of 0.05 gives 99.95 and so row 99, the last of a hundred.
  const float* E = b.At(m.clusterEmitters, int(std::floor(index[0] * b.At(m.clusterScale)[0])));
  const float d = entry.weight * Q[0][1], lifeScale = 1 + Q[0][0] * r[3];
  float a, f;
  if (mask & 0x100) {
    a = Frac(E[3] + d);
    f = Sat(lifeScale * a);
  } else {
    a = Sat(E[3] - d);
    f = Sat(lifeScale * a / (1 - d));
  }
  const float s = (a * Q[0][3] + Q[0][2]) * b.At(m.time)[2];
  const float sc = std::min(std::max(s, 0.0f), Q[4][3]);
  const float q4[4] = {entry.offset.x, entry.offset.y, entry.offset.z, entry.weight};
  const float qLen = std::sqrt(Dot4(q4, q4));
  float start[3];
  // Blends between box and normalised start as the emitter does, then adds the position of the
  // particle's emitter.
  for (int i = 0; i < 3; ++i) start[i] = (q4[i] + Q[2][3] * (q4[i] / qLen - q4[i])) * Q[2][i] + E[i];
  const float gs = 1 - Q[3][3] * (1 - r[2]);
  const float n[3] = {entry.direction.x, entry.direction.y, entry.direction.z};
  float u[3];
  for (int i = 0; i < 3; ++i) u[i] = Dot3(n, b.At(m.elementTransform, i)) * Q[3][i];
  const float ul = std::sqrt(Dot3(u, u));
  float dir[3];
  for (int i = 0; i < 3; ++i) dir[i] = u[i] / ul * Q[3][i] + Q[1][i];
  const float rho = Q[5][0] * (1 - Q[5][2] * (1 - r[1])), omega = Q[5][1] * (1 - Q[5][3] * (1 - r[2]));
  // Same swing of the z axis as in EmitterReference, written with the shared factor c first.
  const float phi = omega * sc, c = (1 - std::cos(phi)) * dir[2] / Dot3(dir, dir);
  const float W[3] = {-std::sin(phi) * dir[1] + c * dir[0], std::sin(phi) * dir[0] + c * dir[1],
                      std::cos(phi) + c * dir[2]};
  const float* acc = b.At(m.acceleration);
  float p[4] = {0, 0, 0, 1};
  for (int i = 0; i < 3; ++i)
    p[i] =
        start[i] + dir[i] * Q[1][3] * gs * sc - dir[i] * acc[3] * gs * sc * sc + acc[i] * s * s + rho * W[i];
  return ParticleReference(mask, b, r, f, p, corner, vertexColor);
}

void ExpectNear(const float* got, const Vec4& want, const std::string& what) {
  // The tolerance is 1e-4 for values up to 1 in size and grows with larger ones: 50 may be off by
  // 0.005.
  for (int c = 0; c < 4; ++c)
    EXPECT_NEAR(got[c], want[size_t(c)], 1e-4 * std::max(1.0f, std::fabs(want[size_t(c)])))
        << what << " component " << c;
}

// Runs the family's variants of masks over the shared vertices and random constant blocks; motion sets
// the ranges the element code keeps for the class's own inputs, reference gives what a vertex must show.
template <typename Family, typename Map, typename Motion, typename Reference>
void CheckParticleVariants(std::initializer_list<uint32_t> masks, uint32_t seed, Motion motion,
                           Reference reference) {
  // A fixed seed makes a failure repeat with the same numbers. Adding a draw anywhere in the loops
  // changes all values that follow.
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f), signed1(-1.0f, 1.0f);
  for (const uint32_t mask : masks) {
    const bool compact = mask & 0x80;
    CGcxRecordingLayer layer;
    // The manager has to lay out its shared vertices in the form that the text declares, or the
    // input lookup below finds a usage missing.
    CGcxTestManager manager(layer, 0x48 | (compact ? 0x1u : 0u));
    Family family(manager);
    int32_t index = -1;
    for (uint32_t i = 0; i < Family::kDescriptorCount; ++i)
      if (Family::kVariants[i].mask == mask) index = int32_t(i);
    ASSERT_GE(index, 0) << mask;
    const GcxShaderVariant& variant = Family::kVariants[index];
    const Map& map = Family::kRegisterMaps[index];
    const D3DXShaderAsm::Program program = Parse(variant);
    for (int trial = 0; trial < 3; ++trial) {
      D3DXShaderInterpreter::Machine machine;
      // Fills the whole constant file, mapped or not, so that a read from a wrong register gives a
      // wrong result instead of a harmless zero.
      for (auto& reg : machine.constants)
        for (float& v : reg) v = signed1(random);
      // Values whose range the element code keeps.
      auto set = [&](int32_t reg, Vec4 v) {
        // Absent slots are skipped; writing to register 255 would change a register that is not
        // part of the map.
        if (reg != 255) std::memcpy(machine.constants[reg], v.data(), 16);
      };
      for (int i = 0; i < 4; ++i) {
        // Factor and addend are drawn as a pair, 1 with 0 or -1 with 1, which keeps the random
        // values of RandomValues within 0..1.
        const float sign = unit(random) < 0.5f ? 1.0f : -1.0f;
        machine.constants[map.elementTransform + 3][i] = sign;
        machine.constants[map.elementTransform + 4][i] = sign < 0 ? 1.0f : 0.0f;
      }
      set(map.frameCount, {unit(random) * 60.0f, 0, 0, 0});
      set(map.time, {unit(random), 1 + 3 * unit(random), 0.5f + 2 * unit(random), 10 * signed1(random)});
      // Runs after the random fill, so that the ranges it sets are not overwritten.
      motion(map, machine, random);
      set(map.nearFade, {signed1(random), 2.0f, 0, 0});
      // The literals go in after the random fill as well, since the text counts on their exact
      // values.
      for (int32_t c = 0; c < variant.constantCount; ++c)
        std::memcpy(machine.constants[variant.constants[c].registerIndex], &variant.constants[c].x, 16);
      const Block<Map> block{machine.constants, map};
      const CGcxRecordingLayer::Buffer& b0 =
          layer.GetVertexBuffers()[size_t(manager.GetSharedVertexBuffers()[0])];
      const CGcxRecordingLayer::Buffer& b1 =
          layer.GetVertexBuffers()[size_t(manager.GetSharedVertexBuffers()[1])];
      const CGcxRecordingLayer::Buffer& b2 =
          layer.GetVertexBuffers()[size_t(manager.GetSharedVertexBuffers()[2])];
      // One vertex for each corner and entries spread over the table: 5 is corner 1 of entry 1,
      // 1234 is corner 2 of entry 308, and 7999 is corner 3 of entry 1999.
      for (int vertex : {0, 5, 1234, 7999}) {
        VertexInputs in;
        // The three streams together make up the vertex.
        Decode(b0, vertex, in);
        Decode(b1, vertex, in);
        Decode(b2, vertex, in);
        // The fourth component is an age and therefore drawn from 0..1. It indexes the colour
        // keys, so a value outside would leave the table.
        Vec4 record = {signed1(random), signed1(random), signed1(random), unit(random)};
        // An emitter in world coordinates reads the game's particle stream (a cluster's bit changes nothing).
        if ((mask & 0x200) && std::is_same_v<Map, GcxEmitterRegisterMap>) in[{Usage::Position, 0}] = record;
        if (std::is_same_v<Map, GcxClusterRegisterMap>)
          record = {float(vertex / 4), 0, 0, 0};  // the entry index
        for (const D3DXShaderAsm::Declaration& d : program.declarations)
          if (d.file == D3DXShaderAsm::File::Input) {
            // Checked before the access below, because the map's index operator would quietly add
            // a zero vector for a missing usage.
            ASSERT_TRUE(in.count({d.usage, d.usageIndex})) << mask << " usage " << int(d.usage);
            std::memcpy(machine.inputs[d.index], in[{d.usage, d.usageIndex}].data(), 16);
          }
        const GcxRandomEntry& entry = manager.GetRandomTable()[vertex / 4];
        // Takes the colour from the first four bytes of the vertex, apart from Decode, so the
        // colour must stay the first element of buffer 0. The bytes are stored with blue first.
        const uint8_t* colourBytes = b0.bytes.data() + size_t(vertex) * size_t(b0.stride);
        const Vec4 vertexColor = {colourBytes[2] / 255.0f, colourBytes[1] / 255.0f, colourBytes[0] / 255.0f,
                                  colourBytes[3] / 255.0f};
        // The corner order of a quad's four vertices, indexed by vertex % 4. It must match the
        // order in which the shared buffer is filled.
        static const float kCorners[4][2] = {{-0.5f, 0.5f}, {0.5f, 0.5f}, {-0.5f, -0.5f}, {0.5f, -0.5f}};
        const Vec4 corner = {kCorners[vertex % 4][0], kCorners[vertex % 4][1], 0, 0};
        D3DXShaderInterpreter::Run(program, machine);
        const Expected want = reference(mask, block, entry, corner, vertexColor, record);
        const std::string what = "mask " + std::to_string(mask) + " vertex " + std::to_string(vertex);
        using D3DXShaderInterpreter::FindOutput;
        ExpectNear(FindOutput(program, machine, Usage::Position, 0), want.position, what + " position");
        ExpectNear(FindOutput(program, machine, Usage::Color, 0), want.color, what + " colour");
        const float* tex = FindOutput(program, machine, Usage::TexCoord, 0);
        ExpectNear(tex, want.texCoord, what + " texture");
        // The blend of the two frames travels in the fourth component of the second colour.
        if (mask & 0x04) {
          EXPECT_NEAR(FindOutput(program, machine, Usage::Color, 1)[3], want.blend, 1e-4) << what;
        }
        if (mask & 0x400)
          ExpectNear(FindOutput(program, machine, Usage::TexCoord, 1), want.fog, what + " fog");
      }
    }
  }
}

TEST(CGcxShaderSemanticsTest, EmitterVariantsComputeTheParticleSteps) {
  // Each shape but the splint, and each feature alone and in company.
  CheckParticleVariants<CShdVS_Emitter, GcxEmitterRegisterMap>(
      {0x008, 0x038, 0x078, 0x088, 0x009, 0x00C, 0x108, 0x208, 0x408, 0x589, 0x03D, 0x679}, 76,
      [](const GcxEmitterRegisterMap& map, D3DXShaderInterpreter::Machine& machine, std::mt19937& random) {
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        // Variants in world coordinates have no motion slot.
        if (map.motion == 255) return;
        // Keeps the greatest delay at 0.8 for weights up to 1, so that the division by 1 - delay
        // stays clear of zero.
        machine.constants[map.motion][1] = 0.8f * unit(random);
        // A stop time is not negative; the random fill could have made it so.
        machine.constants[map.motion + 4][3] = 2 * unit(random);
      },
      EmitterReference);
}

TEST(CGcxShaderSemanticsTest, OrbiterVariantsComputeTheOrbitSteps) {
  CheckParticleVariants<CShdVS_Orbiter, GcxOrbiterRegisterMap>(
      {0x008, 0x038, 0x078, 0x088, 0x108, 0x009, 0x40C, 0x1BD}, 110,
      [](const GcxOrbiterRegisterMap& map, D3DXShaderInterpreter::Machine& machine, std::mt19937& random) {
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        // As with the emitter, this bounds the delay and keeps 1 - d away from zero.
        machine.constants[map.orbit][1] = 0.8f * unit(random);
      },
      OrbiterReference);
}

TEST(CGcxShaderSemanticsTest, ClusterVariantsMoveEachParticleFromItsEmitter) {
  // Mask 0x60C has the world bit set, and ClusterReference does not look at it: the expected
  // motion is the same as without the bit.
  CheckParticleVariants<CShdVS_EmitterCluster, GcxClusterRegisterMap>(
      {0x008, 0x078, 0x088, 0x108, 0x009, 0x60C, 0x1BD}, 111,
      [](const GcxClusterRegisterMap& map, D3DXShaderInterpreter::Machine& machine, std::mt19937& random) {
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        machine.constants[map.motion][1] = 0.8f * unit(random);
        machine.constants[map.motion + 4][3] = 2 * unit(random);
        machine.constants[map.clusterScale][0] =
            0.05f * unit(random);  // 2,000 entries over at most 100 emitters
        // The fourth component of an emitter's row is its time, which has to lie in 0..1; the
        // position keeps its random values.
        for (int e = 0; e < 100; ++e) machine.constants[map.clusterEmitters + e][3] = unit(random);
      },
      ClusterReference);
}

// Sixteen keys at the age: the blended key, as the particles, trails and bolts sample them.
void SampleKeys(const float (*c)[4], int32_t first, float age, float out[4]) {
  // Age must be in 0..1. At 1 both keys are the last one, because the second index is held at 15;
  // above that the first index would run past the keys.
  const float x = age * 15, fl = std::floor(x);
  const float* a = c[first + int(fl)];
  const float* b = c[first + int(std::min(fl + 1, 15.0f))];
  for (int i = 0; i < 4; ++i) out[i] = a[i] + (x - fl) * (b[i] - a[i]);
}

float Brightness(const float* af, const float* fade, float age) {
  // The alpha runs from af[0] at birth to af[1] at the end and is cut by the fades: with af of 1
  // and 0 and no fade, age 0.25 gives 0.75.
  return (af[0] + age * (af[1] - af[0])) *
         (1 - std::max(Sat(fade[0] - age) * fade[2], Sat(age - fade[1]) * fade[3]));
}

// A constant block of random values in -1..1 with the point list's fourth components (ages, positions
// along the bolt) in 0..1 and the variant's literals in place.
void FillPointBlock(std::mt19937& random, const GcxShaderVariant& variant, int32_t points, int count,
                    D3DXShaderInterpreter::Machine& machine) {
  std::uniform_real_distribution<float> unit(0.0f, 1.0f), signed1(-1.0f, 1.0f);
  for (auto& reg : machine.constants)
    for (float& v : reg) v = signed1(random);
  // A point takes two registers, and only the first one's fourth component is brought into 0..1.
  // The second one's stays in -1..1, which the lightning test allows for.
  for (int point = 0; point < count; ++point) machine.constants[points + 2 * point][3] = unit(random);
  for (int32_t c = 0; c < variant.constantCount; ++c)
    std::memcpy(machine.constants[variant.constants[c].registerIndex], &variant.constants[c].x, 16);
}

template <typename Family>
int32_t IndexOf(uint32_t mask) {
  for (uint32_t i = 0; i < Family::kDescriptorCount; ++i)
    if (Family::kVariants[i].mask == mask) return int32_t(i);
  return -1;
}

TEST(CGcxShaderSemanticsTest, TrailVariantsFollowTheCurveThroughTheirPoints) {
  std::mt19937 random(112);
  CGcxRecordingLayer layer;
  CGcxTestManager manager(layer, 0x48);
  // The fourth shared buffer holds a ramp of colours, and each vertex is described by its colour
  // alone.
  const CGcxRecordingLayer::Buffer& ramp =
      layer.GetVertexBuffers()[size_t(manager.GetSharedVertexBuffers()[3])];
  for (const uint32_t mask : {0x008u, 0x408u, 0x07Bu}) {
    const int32_t index = IndexOf<CShdVS_Trail>(mask);
    ASSERT_GE(index, 0);
    const GcxTrailRegisterMap& m = CShdVS_Trail::kRegisterMaps[index];
    const GcxShaderVariant& variant = CShdVS_Trail::kVariants[index];
    const D3DXShaderAsm::Program program = Parse(variant);
    D3DXShaderInterpreter::Machine machine;
    // Fifty points of two registers fill the slot's 100 registers.
    FillPointBlock(random, variant, m.trailPoints, 50, machine);
    const auto& C = machine.constants;
    for (int vertex : {0, 1, 37, 200, 511, 998, 999}) {
      VertexInputs in;
      Decode(ramp, vertex, in);
      const Vec4 colour = in[{Usage::Color, 0}];
      // The colour is the variant's single input, so it is written straight to input register 0.
      std::memcpy(machine.inputs[0], colour.data(), 16);
      D3DXShaderInterpreter::Run(program, machine);
      // Red is the side of the ribbon, green the number of the segment's first point, blue the
      // place within the segment. Green is a byte over 255, and rounding after the multiplication
      // avoids landing just below the whole number.
      const float s = colour[0], t = colour[2];
      const int k = int(std::lround(colour[1] * 255));
      const float T[4] = {t * t * t, t * t, t, 1};
      float h[4];
      for (int j = 0; j < 4; ++j) h[j] = Dot4(T, C[m.splineBasis + j]);
      // A segment reads its own point and the next one. With fifty points the last valid k is
      // therefore 48.
      const float *P0 = C[m.trailPoints + 2 * k], *T0 = C[m.trailPoints + 2 * k + 1],
                  *P1 = C[m.trailPoints + 2 * k + 2], *T1 = C[m.trailPoints + 2 * k + 3];
      float p[4] = {0, 0, 0, 1};
      // The four basis rows weigh, in this order, the two points and then their two tangents.
      for (int i = 0; i < 3; ++i) p[i] = h[0] * P0[i] + h[1] * P1[i] + h[2] * T0[i] + h[3] * T1[i];
      float e[4] = {Dot4(p, C[m.viewRows]), Dot4(p, C[m.viewRows + 1]), Dot4(p, C[m.viewRows + 2]), 1};
      const float age = P0[3] + t * (P1[3] - P0[3]);
      float tangent[4];
      // The tangent is mixed linearly between the two stored ones and is not the derivative of the
      // curve. Its fourth component scales the ribbon's width.
      for (int i = 0; i < 4; ++i) tangent[i] = T0[i] + t * (T1[i] - T0[i]);
      const float len = std::sqrt(Dot3(tangent, tangent));
      const float u[3] = {tangent[0] / len, tangent[1] / len, tangent[2] / len};
      const float x2 = u[0] * u[0], y2 = u[1] * u[1], z2 = u[2] * u[2];
      float side[3] = {0, 0, 0};
      // Picks a direction at right angles to the tangent from its smallest component, which keeps
      // it from shrinking to nothing. Ties fall to the later cases: for (0, 0, 1) x is not below
      // y, so the second case gives (-1, 0).
      if (x2 < y2 && x2 < z2)
        side[0] = 0, side[1] = u[2];
      else if (y2 < z2)
        side[0] = -u[2], side[1] = 0;
      else
        side[0] = u[1], side[1] = -u[0];
      // The two edges go to opposite sides of the curve.
      if (s < 0.5f) side[0] = -side[0], side[1] = -side[1];
      const float sl = std::sqrt(side[0] * side[0] + side[1] * side[1]);
      side[0] /= sl;
      side[1] /= sl;
      // The side has no z component, so its turned form needs only the first two view rows.
      const float turned[2] = {Dot3(side, C[m.viewRows]), Dot3(side, C[m.viewRows + 1])};
      float key[4];
      SampleKeys(C, m.colorKeys, age, key);
      // The width is added in view space, after the transform, and does not change the depth used
      // for the fog below.
      e[0] += turned[0] * key[3] * tangent[3];
      e[1] += turned[1] * key[3] * tangent[3];
      Expected want;
      for (int c = 0; c < 4; ++c) want.position[size_t(c)] = Dot4(e, C[m.projection + c]);
      want.color = {key[0], key[1], key[2], Brightness(C[m.alphaFog], C[m.lifeFade], age)};
      const float* tc = C[m.texCoords];
      // The same pair is expected twice, as trails do not move between two frames.
      want.texCoord = {s * tc[0] + tc[1], age * tc[2], s * tc[0] + tc[1], age * tc[2]};
      const std::string what = "trail " + std::to_string(mask) + " vertex " + std::to_string(vertex);
      using D3DXShaderInterpreter::FindOutput;
      ExpectNear(FindOutput(program, machine, Usage::Position, 0), want.position, what + " position");
      ExpectNear(FindOutput(program, machine, Usage::Color, 0), want.color, what + " colour");
      ExpectNear(FindOutput(program, machine, Usage::TexCoord, 0), want.texCoord, what + " texture");
      if (mask & 0x400) {
        const float* fc = C[m.fogColor];
        ExpectNear(FindOutput(program, machine, Usage::TexCoord, 1),
                   {fc[0], fc[1], fc[2], Sat(e[2] * C[m.alphaFog][2] + C[m.alphaFog][3])}, what + " fog");
      }
    }
  }
}

TEST(CGcxShaderSemanticsTest, LightningVariantsSpreadTheBoltAcrossTheCamera) {
  std::mt19937 random(113);
  for (const uint32_t mask : {0x008u, 0x408u}) {
    const int32_t index = IndexOf<CShdVS_Lightning>(mask);
    ASSERT_GE(index, 0);
    const GcxLightningRegisterMap& m = CShdVS_Lightning::kRegisterMaps[index];
    const GcxShaderVariant& variant = CShdVS_Lightning::kVariants[index];
    const D3DXShaderAsm::Program program = Parse(variant);
    D3DXShaderInterpreter::Machine machine;
    // Sixty nodes of two registers fill the slot's 120 registers.
    FillPointBlock(random, variant, m.boltPoints, 60, machine);
    const auto& C = machine.constants;
    // Includes the first and last node, to reach both ends of the slot.
    for (int node : {0, 1, 19, 59})
      for (int side : {0, 1}) {
        // The bolt's vertex colour: side in the first component, the node's byte in the second.
        const float colour[4] = {float(side), node / 255.0f, 0, 0};
        std::memcpy(machine.inputs[0], colour, 16);
        D3DXShaderInterpreter::Run(program, machine);
        const float* P = C[m.boltPoints + 2 * node];
        const float* Q = C[m.boltPoints + 2 * node + 1];
        float key[4];
        // The key is taken at the node's place along the bolt, while the brightness further down
        // uses the second register's fourth component as the age.
        SampleKeys(C, m.colorKeys, P[3], key);
        const float p[4] = {P[0], P[1], P[2], 1};
        float c[4] = {Dot4(p, C[m.viewRows]), Dot4(p, C[m.viewRows + 1]), Dot4(p, C[m.viewRows + 2]), 1};
        const float g = Sat((c[2] + C[m.nearFade][0]) * C[m.nearFade][1]);
        // The bolt widens along the view's x axis only: side 0 goes by -1 and side 1 by +1 times
        // the key's fourth component. At or before the near limit both sides fall together.
        if (g > 0) c[0] += key[3] * (2 * side - 1);
        Expected want;
        for (int i = 0; i < 4; ++i) want.position[size_t(i)] = Dot4(c, C[m.projection + i]);
        // The age is clamped because the block leaves it in -1..1.
        want.color = {key[0], key[1], key[2], g * Brightness(C[m.alphaFog], C[m.lifeFade], Sat(Q[3]))};
        want.texCoord = {side * Q[0] + Q[1], 0, 0, 0};
        const std::string what = "lightning " + std::to_string(mask) + " node " + std::to_string(node);
        using D3DXShaderInterpreter::FindOutput;
        ExpectNear(FindOutput(program, machine, Usage::Position, 0), want.position, what + " position");
        ExpectNear(FindOutput(program, machine, Usage::Color, 0), want.color, what + " colour");
        ExpectNear(FindOutput(program, machine, Usage::TexCoord, 0), want.texCoord, what + " texture");
      }
  }
}

// The pixel families against their blends, with textures that give each sampler its own colour ramp.
void Texel(int sampler, float u, float v, float out[4]) {
  // The ramps depend on the sampler number, so a read through the wrong sampler shows. At u = 0.3,
  // red is 0.3 for sampler 0 and 0.6 for sampler 1, and blue is 0.25 against 0.5.
  out[0] = Frac(u * (1 + sampler));
  out[1] = Frac(v * (2 + sampler));
  out[2] = 0.25f + 0.25f * float(sampler);
  out[3] = Frac(u + v * 0.5f);
}

template <typename Family>
void CheckPixelFamily(int blend) {
  // blend is 0 for the standard family, 1 for add and 2 for multiply, and must fit the Family
  // given. It also varies the seed.
  std::mt19937 random(17 + blend);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f), signed1(-1.0f, 1.0f);
  for (uint32_t index = 0; index < Family::kDescriptorCount; ++index) {
    const GcxShaderVariant& variant = Family::kVariants[index];
    const GcxPixelRegisterMap& map = Family::kRegisterMaps[index];
    const uint32_t mask = variant.mask;
    const D3DXShaderAsm::Program program = Parse(variant);
    D3DXShaderInterpreter::Machine m;
    for (auto& reg : m.inputs)
      for (float& v : reg) v = unit(random);
    // These inputs can carry directions, so their first three components may be negative. The
    // fourth keeps its value from 0..1.
    for (int i = 4; i < 10; ++i)
      for (int c = 0; c < 3; ++c) m.inputs[i][c] = signed1(random);
    // The modulation slot starts at register 0 and has at most two registers.
    for (int r = 0; r < 2; ++r)
      for (float& v : m.constants[r]) v = 2 * unit(random);
    m.sample = Texel;
    // The stage values by usage, as the pixel text declares them.
    std::map<std::pair<Usage, int>, const float*> stage;
    // Values are looked up by usage, since the input register numbers can differ between variants.
    // Looking up an undeclared usage gives a null pointer, so the reference reads one only where
    // the mask calls for it.
    for (const D3DXShaderAsm::Declaration& d : program.declarations)
      if (d.file == D3DXShaderAsm::File::Input) stage[{d.usage, d.usageIndex}] = m.inputs[d.index];
    D3DXShaderInterpreter::Run(program, m);
    const float* c0 = stage[{Usage::Color, 0}];
    const float* t0 = stage[{Usage::TexCoord, 0}];
    float t[4], c[4];
    Texel(map.textureSampler, t0[0], t0[1], t);
    if (mask & 1) {
      float second[4];
      // The second frame has its own sampler and the second pair of texture coordinates; the blend
      // comes from the second colour's fourth component.
      Texel(map.secondFrameSampler, t0[2], t0[3], second);
      const float b = stage[{Usage::Color, 1}][3];
      for (int i = 0; i < 4; ++i) t[i] += b * (second[i] - t[i]);
    }
    for (int i = 0; i < 4; ++i) c[i] = t[i] * c0[i];
    if (mask & 2) {
      float n[4];
      Texel(map.normalTextureSampler, t0[0], t0[1], n);
      if (mask & 1) {
        float second[4];
        // The normal texture uses one sampler for both frames and just changes the coordinates.
        Texel(map.normalTextureSampler, t0[2], t0[3], second);
        const float b = stage[{Usage::Color, 1}][3];
        for (int i = 0; i < 4; ++i) n[i] += b * (second[i] - n[i]);
      }
      // Texels are in 0..1 and the normal in -1..1, so 0.5 stands for 0.
      const float normal[3] = {2 * n[0] - 1, 2 * n[1] - 1, 2 * n[2] - 1};
      // The main light's direction is spread over the fourth components of texture coordinates 2
      // to 4, with the first two negated, as their other components hold the point lights'
      // directions.
      float d[3] = {-stage[{Usage::TexCoord, 2}][3], -stage[{Usage::TexCoord, 3}][3],
                    stage[{Usage::TexCoord, 4}][3]};
      float len = std::sqrt(Dot3(d, d));
      for (float& x : d) x /= len;
      const float dirLight = Sat(Dot3(normal, d));
      float light[3];
      // The main light's colour sits in the same way in the fourth components of texture
      // coordinates 5 to 7.
      for (int i = 0; i < 3; ++i) light[i] = dirLight * stage[{Usage::TexCoord, 5 + i}][3];
      // The light bits are levels, so the highest one set decides: 0x18 means two lights and 0x38
      // three.
      const int points = (mask & 0x20) ? 3 : (mask & 0x10) ? 2 : (mask & 0x08) ? 1 : 0;
      for (int L = 0; L < points; ++L) {
        const float* dir = stage[{Usage::TexCoord, 2 + L}];
        const float l = std::sqrt(Dot3(dir, dir));
        const float u[3] = {dir[0] / l, dir[1] / l, dir[2] / l};
        const float term = Sat(Dot3(normal, u));
        for (int i = 0; i < 3; ++i) light[i] += term * stage[{Usage::TexCoord, 5 + L}][i];
      }
      // The second colour is added after the light and scaled by the normal texture's alpha, so it
      // does not depend on the surface's colour.
      for (int i = 0; i < 3; ++i) c[i] = c[i] * light[i] + n[3] * stage[{Usage::Color, 1}][i];
    }
    float want[4];
    const float* scale = m.constants[map.colorModulation];
    const float* fog = (mask & 4) ? stage[{Usage::TexCoord, 1}] : nullptr;
    // The standard blend mixes the colour towards the fog before the modulation is applied, and
    // leaves alpha alone.
    if (blend == 0) {
      if (fog)
        for (int i = 0; i < 3; ++i) c[i] = fog[i] + fog[3] * (c[i] - fog[i]);
      for (int i = 0; i < 3; ++i) want[i] = c[i] * scale[i] + m.constants[map.colorModulation + 1][i];
      want[3] = c[3];
    } else {
      // For add and multiply, fog lowers alpha instead of mixing in its own colour. At alpha 0 add
      // gives 0 and multiply gives 1, the values that leave the picture behind unchanged. For
      // multiply, a scaled colour of 0.4 at alpha 0.5 gives 1 + 0.5 * (0.4 - 1) = 0.7.
      const float alpha = fog ? c[3] * fog[3] : c[3];
      for (int i = 0; i < 3; ++i)
        want[i] = blend == 1 ? c[i] * scale[i] * alpha : 1 + alpha * (c[i] * scale[i] - 1);
      want[3] = alpha;
    }
    for (int i = 0; i < 4; ++i)
      EXPECT_NEAR(m.colorOut[i], want[i], 1e-4) << "blend " << blend << " mask " << mask << " " << i;
  }
}

TEST(CGcxShaderSemanticsTest, PixelFamiliesBlendAsTheirKindSays) {
  CheckPixelFamily<CShdPS_PtlStandard>(0);
  CheckPixelFamily<CShdPS_PtlAdd>(1);
  CheckPixelFamily<CShdPS_PtlMultiply>(2);
}

}  // namespace
}  // namespace glowcraft

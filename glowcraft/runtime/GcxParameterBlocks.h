// The parameter blocks the render element templates keep their settings in: plain records, each with its
// versioned reader, its defaults, its world-scale adjustment and the derived values recomputed after every
// change; five of them also have writers. The curve keys bake into the 16-entry table the vertex programs
// read. Readers never fail: a field past the end of the data keeps the value it had.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "glowcraft/math/CMatBox.h"
#include "glowcraft/math/CMatVector3.h"
#include "glowcraft/math/CMatVector4.h"

namespace glowcraft {

class CBaseStreamIn;
class CBaseStreamOut;
class CGcxManager;

struct GcxColorKey {
  float red, green, blue;
  float time;  // normalised age 0..1
};

struct GcxScalarKey {
  float value;
  float time;
};

// A texture atlas frame: the quad corner (0..1) times scale plus the offsets; the size factor scales the
// particle.
struct GcxAtlasFrame {
  float uOffset, vOffset, scale, sizeFactor;
};

struct GcxEmitterBlock {
  static constexpr uint32_t kMaxParticles = 2000;
  uint32_t particleCount = 0;
  float lifetime = 0.0f;
  bool reverse = false;  // stored and copied; only WrapPhase reads it

  void SetDefaults();
  void SetLifetime(float seconds);
  // fmod(x, 1), mirrored when reverse is set.
  float WrapPhase(float x) const;
};

struct GcxMaterialBlock {
  static constexpr uint32_t kMaxFrames = 64;
  static constexpr int kNameBytes = 256;
  CMatVector4 variation{0, 0, 0, 0};
  // Slot frameCount holds a copy of frame 0.
  GcxAtlasFrame frames[kMaxFrames + 1] = {};
  uint32_t frameCount = 0;
  float spinRate = 0.0f;
  char textureName[kNameBytes] = {};
  int32_t blendMode = 0;
  int32_t shape = 0;  // 0 billboard, 1 splint, 2 spark, 3 plate
  bool animated = false;
  float frameCycles = 0.0f;
  float maxFrameSize = 0.0f;  // derived

  void SetDefaults();
  void UpdateMaxFrameSize();
  // Cuts the directories and drive from the name and the extension to 19 characters.
  void SetTextureName(const char* name);
  // Not scaled: the kinds that scale their material block get this.
  void ApplyScale(const CGcxManager&, float) {}
};

struct GcxCurvesBlock {
  static constexpr int kTableEntries = 16;
  CMatVector4 table[kTableEntries] = {};  // entry i: age i/15; colour, then size
  CMatVector4 alphaRange{0, 0, 0, 0};
  CMatVector4 fade{0, 0, 0, 0};  // fade-in end, fade-out start, and their reciprocals
  float maxSize = 0.0f;          // derived
  bool noNearFade = false;
  std::vector<GcxColorKey> colorKeys;
  std::vector<GcxScalarKey> sizeKeys;

  void SetDefaults();
  // Fills the table and maxSize from the keys: one key gives that key throughout, none gives zeros.
  void Bake();
  void SetFade(float in, float out);
  void ApplyScale(const CGcxManager& manager, float elementScale);
};

struct GcxPhysicsBlock {
  static constexpr uint32_t kFlagNoStop = 0x1;
  static constexpr uint32_t kFlagWrapPhaseVariance = 0x2;
  static constexpr uint32_t kFlagLegacyShell = 0x4;
  static constexpr uint32_t kFlagWorldSimulation = 0x8;
  static constexpr uint32_t kFlagWorldGravity = 0x10;
  float ageRate = 0.0f;
  float spawnSpread = 0.0f;
  float timeOffset = 0.0f;
  float timeScale = 0.0f;
  CMatVector4 direction{0, 0, 0, 0};  // w: speed
  CMatVector4 volume{0, 0, 0, 0};     // w: shell factor
  CMatVector4 spread{0, 0, 0, 0};     // w: speed variation
  CMatVector4 stop{0, 0, 0, 0};       // w: stop time (derived)
  CMatVector4 swirl{0, 0, 0, 0};
  CMatVector4 gravity{0, 0, 0, 0};  // w: drag
  uint32_t flags = kFlagWrapPhaseVariance;

  void SetDefaults();
  void UpdateStopTime();
  void ApplyScale(const CGcxManager& manager, float elementScale);
  void SetAgeRate(float x) { ageRate = x; }
  void SetTimeMapping(float x);
  void SetDirection(const CMatVector3& v);
  void SetSpeed(float x) { direction.w = x; }
  void SetVolume(const CMatVector3& v);
  void SetSpread(const CMatVector3& v);
  void SetSpeedVariation(float x) { spread.w = x; }
  void SetGravity(const CMatVector3& v);
  void SetFlag(uint32_t bit, bool on);
};

struct GcxLightingBlock {
  bool lit = false;
  bool useNormalTexture = false;
  std::string normalTextureName;
  float bend = 0.0f;
  float wrap = 0.0f;

  void SetDefaults();
};

// Ten orbit keys: O0 spawn spread and time mapping, O1 phases, O2 frequencies, O3 amplitude, O4 quadratic
// drift, O5 start spread, O6 linear drift, O7 amplitude variation, O8 twist direction, O9 twist scale.
struct GcxOrbitBlock {
  CMatVector4 keys[10] = {};
  uint32_t flags = 0x2;

  void SetDefaults();
  void ApplyScale(const CGcxManager& manager, float elementScale);
  CMatBox ComputeExtent() const;
  void SetSpawnSpread(float x);
  void SetTimeMapping(float x);
  // One (offset, cycles) pair per axis: O1 takes the offsets, O2 the cycles as angular frequencies.
  void SetPhases(const float offsets[3], const float cycles[3]);
  void SetAmplitude(const CMatVector3& v);
  void SetStartSpread(const CMatVector3& v);
  void SetFlag(uint32_t bit, bool on);
};

struct GcxClusterBlock {
  uint32_t clusterCount = 0;
  uint32_t clusterFlags = 0;  // 0x1 keep places on a wrap, 0x2 random start phases
  CMatVector3 extent{0, 0, 0};
  uint32_t placement = 0;  // 0 box, 1 sphere

  void SetDefaults();
  void ApplyScale(const CGcxManager& manager, float elementScale);
  void SetFlag(uint32_t bit, bool on);
};

struct GcxTrailBlock {
  std::string textureName;
  int32_t blendMode = 0;
  int32_t nodeCount = 0;
  float nodeLifetime = 0.5f;
  CMatVector4 textureMapping{0, 0, 0, 0};
  CMatVector4 startPoint{0, -1, 0, 0};
  float widthVariation = 0.0f;
  uint32_t trailFlags = 0;

  void SetDefaults();
  void ApplyScale(const CGcxManager& manager, float elementScale);
  void SetFlag(uint32_t bit, bool on);
};

struct GcxLightningBlock {
  std::string textureName;
  int32_t blendMode = 0;
  uint8_t nodeCount = 0;
  float lifetime = 0.5f;
  float strikePeriod = 0.0f;
  float spreadTime = 0.0f;
  uint32_t lightningFlags = 0;
  float stripWidth = 0.0f;
  int32_t stripCount = 0;

  void SetDefaults();
  // Not scaled.
  void ApplyScale(const CGcxManager&, float) {}
  void SetFlag(uint32_t bit, bool on);
};

CBaseStreamIn& ReadEmitterBlock(CBaseStreamIn& in, GcxEmitterBlock& block);
CBaseStreamIn& ReadMaterialBlock(CBaseStreamIn& in, GcxMaterialBlock& block);
CBaseStreamIn& ReadCurvesBlock(CBaseStreamIn& in, GcxCurvesBlock& block);
CBaseStreamIn& ReadPhysicsBlock(CBaseStreamIn& in, GcxPhysicsBlock& block);
CBaseStreamIn& ReadLightingBlock(CBaseStreamIn& in, GcxLightingBlock& block);
CBaseStreamIn& ReadOrbitBlock(CBaseStreamIn& in, GcxOrbitBlock& block);
CBaseStreamIn& ReadClusterBlock(CBaseStreamIn& in, GcxClusterBlock& block);
CBaseStreamIn& ReadTrailBlock(CBaseStreamIn& in, GcxTrailBlock& block);
CBaseStreamIn& ReadLightningBlock(CBaseStreamIn& in, GcxLightningBlock& block);

// A key list's uint32 count and its keys, for blocks kept beside the kinds: a count beyond the bytes left
// takes only the keys present, so a wild count never allocates.
void ReadKeyList(CBaseStreamIn& in, std::vector<GcxColorKey>& keys);
void ReadKeyList(CBaseStreamIn& in, std::vector<GcxScalarKey>& keys);
// The keys around t: the lower is the latest at most t (above 0, else key 0 at 0), the upper the earliest
// after t (below 1.1, else key 1 at 1.1). The list holds at least two keys.
void FindKeys(const std::vector<GcxColorKey>& keys, float t, size_t& lower, float& lowerTime, size_t& upper,
              float& upperTime);
void FindKeys(const std::vector<GcxScalarKey>& keys, float t, size_t& lower, float& lowerTime, size_t& upper,
              float& upperTime);

// Each writes the current version of its block field for field as its reader reads it.
CBaseStreamOut& WriteEmitterBlock(CBaseStreamOut& out, const GcxEmitterBlock& block);
CBaseStreamOut& WriteLightingBlock(CBaseStreamOut& out, const GcxLightingBlock& block);
CBaseStreamOut& WriteClusterBlock(CBaseStreamOut& out, const GcxClusterBlock& block);
CBaseStreamOut& WriteTrailBlock(CBaseStreamOut& out, const GcxTrailBlock& block);
CBaseStreamOut& WriteLightningBlock(CBaseStreamOut& out, const GcxLightningBlock& block);

}  // namespace glowcraft

// The parameter blocks of effect element records, written in any of their versions with the fields each
// version holds. Every value starts at the default a template sets without a file; the kinds' record
// writers put the blocks they carry one after the other.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

struct CFmtEmitterBlock {
  uint32_t version = 3;
  uint32_t particleCount = 250;
  float lifetime = 2.0f;
  uint32_t reverse = 0;  // a word in version 2, a byte from version 3, an ignored word before
};

struct CFmtAtlasFrame {
  float u = 0.0f, v = 0.0f, scale = 0.125f, size = 1.0f;
};

struct CFmtMaterialBlock {
  uint32_t version = 5;
  float variation[4] = {0.15f, 0, 0, 1};
  float spinRate = 3.1415927f;
  std::vector<CFmtAtlasFrame> frames = {CFmtAtlasFrame{}};
  // Written as the count when set, in place of the number of frames (a count the frames do not match).
  int64_t frameCountOverride = -1;
  std::string textureName = "std_particles.dds";  // written into 256 raw bytes
  bool terminateName = true;                      // false: the name fills all 256 bytes without a zero
  int32_t blendMode = 1;
  uint32_t animated = 0;     // a word in versions 2 to 4, a byte from 5, absent before
  int32_t shape = 0;         // from version 3
  float frameCycles = 1.0f;  // from version 4
};

struct CFmtColorKey {
  float red, green, blue, time;
};
struct CFmtScalarKey {
  float value, time;
};

struct CFmtCurvesBlock {
  uint32_t version = 3;
  std::vector<CFmtColorKey> colorKeys = {{1, 1, 0.95f, 0}, {1, 1, 0, 0.35f}, {0.6f, 0.1f, 0, 1}};
  std::vector<CFmtScalarKey> sizeKeys = {{0.15f, 0}, {0.29f, 0.14f}, {0.35f, 0.3f}, {0.4f, 1}};
  int64_t colorCountOverride = -1;
  int64_t sizeCountOverride = -1;
  float alphaRange[4] = {1, 1, 0, 0};
  float fade[4] = {0.1f, 0.9f, 10, 10};
  uint32_t noNearFade = 0;  // a word in version 2, a byte from 3, absent before
};

struct CFmtPhysicsBlock {
  uint32_t version = 5;
  float timing[4] = {0, 0.95f, 0, 1};  // age rate, spawn spread, time offset, time scale
  float direction[4] = {0, 1, 0, 6};
  float volume[4] = {0, 0, 0, 1};
  float spread[4] = {0.27f, 0.27f, 0.27f, 0};
  float stop[4] = {30, 10, 0, 0};
  float gravity[4] = {0, -2.45f, 0, 1};
  float swirl[4] = {0, 1, 0, 0};  // from version 5
  uint32_t flags = 2;             // a byte in versions 0 and 1, a word from 2
};

struct CFmtLightingBlock {
  uint32_t version = 3;
  uint32_t lit = 0;  // words before version 3, bytes from 3
  uint32_t useNormalTexture = 0;
  std::string normalTextureName = "<none>";
  float bend = 1.0f;  // from version 2
  float wrap = 0.0f;
};

struct CFmtOrbitBlock {
  uint32_t version = 1;
  float keys[10][4] = {{0, 1, 0, 1},          {0, 0.25f, 0.5f, 0}, {1, 1, 1, 0}, {1, 1, 1, 0}, {0, 0, 0, 0},
                       {0.5f, 0.5f, 0.5f, 1}, {0, 2.5f, 0, 0},     {0, 0, 0, 0}, {0, 1, 0, 0}, {2, 0, 2, 0}};
  uint32_t flags = 2;
};

struct CFmtClusterBlock {
  uint32_t version = 1;
  uint32_t clusterCount = 10;
  uint32_t clusterFlags = 0;
  uint32_t placement = 0;
  float extent[3] = {5, 1, 5};
};

struct CFmtTrailBlock {
  uint32_t version = 1;
  int32_t blendMode = 1;
  std::string textureName = "trails1.dds";
  int32_t nodeCount = 20;
  float nodeLifetime = 0.5f;
  float textureMapping[4] = {0.5f, 0, 10, 0};
  float startPoint[4] = {0, 0, 0, 0};
  uint32_t trailFlags = 0;
  float widthVariation = 0.0f;
};

struct CFmtLightningBlock {
  uint32_t version = 2;
  int32_t blendMode = 2;
  std::string textureName = "lightning.dds";
  uint8_t nodeCount = 20;
  float lifetime = 10.5f;
  float strikePeriod = 0.06f;
  float spreadTime = 0.05f;
  uint32_t lightningFlags = 0;
  float stripWidth = 0.25f;
  int32_t stripCount = 1;
};

struct CFmtSoundEntry {
  float volume = 1.0f;
  float duration = 1.0f;  // from version 2
  std::string fileName;
  int32_t flags = 6;  // from version 3
};

// The sound block; the library has no writer of its own.
struct CFmtSoundBlock {
  uint32_t version = 3;
  float minDistance = 4.0f;
  float maxDistance = 12.0f;
  int32_t reservedValue = 0;
  int32_t selectionMode = 0;
  float pitchVariation = 0.0f;
  float volumeVariation = 0.0f;
  std::vector<CFmtSoundEntry> entries;
  int64_t countOverride = -1;
};

struct CFmtLightBlock {
  uint32_t version = 1;
  float lifetime = 1.0f;
  std::vector<CFmtColorKey> colorKeys = {{0.8f, 0.1f, 0.05f, 0}, {0.8f, 0.1f, 0.05f, 1}};
  std::vector<CFmtScalarKey> radiusKeys = {{5, 0}, {5, 1}};
  int64_t colorCountOverride = -1;
  int64_t radiusCountOverride = -1;
};

namespace CFmtEffectBlocks {
// A block from its description line: the block's name ("emitter", "material", "curves", "physics",
// "lighting", "orbit", "cluster", "trail", "lightning") as the word, then keys each followed by its values;
// what the line does not say keeps the defaults. The keys, by block (f a float, n a number, s a word):
//   every block: version n
//   emitter:   particles n | lifetime f | reverse n
//   material:  variation f f f f | spin f | frame u v scale size (each adds a frame; the first replaces the
//              default) | count n (written in place of the number of frames) | texture s | blend n |
//              animated n | shape n | cycles f
//   curves:    color r g b time | size value time (each adds a key; the first of a kind replaces the
//              defaults) | alpha f f f f | fade f f f f | nonearfade n
//   physics:   timing f f f f (age rate, spawn spread, time offset, time scale) | direction | volume | spread
//   |
//              stop | gravity | swirl (each f f f f) | flags n
//   legacy:    timing | direction | volume | spread | gravity (each f f f f) | flags n (the old record)
//   lighting:  lit n | normal n | texture s | bend f | wrap f
//   orbit:     o0 ... o9 (each f f f f) | flags n
//   cluster:   count n | flags n | placement n | extent f f f
//   trail:     blend n | texture s | nodes n | lifetime f | mapping f f f f | start f f f f | flags n | width
//   f lightning: blend n | texture s | nodes n | lifetime f | period f | spread f | flags n | strip f |
//   strips n sound:     min f | max f | reserved n | selection n | pitch f | volume f | entry volume duration
//   name flags
//              (each adds an entry; the fields the version lacks are left out) | count n
//   light:     lifetime f | color r g b time | radius value time (each adds a key; the first of a kind
//              replaces the defaults) | colors n | radii n (written in place of the key counts)
// False with the error for an unknown block or key or a bad value.
bool IsBlockName(const std::string& word);
bool ParseLine(const std::string& block, std::istringstream& rest, std::string& bytes, std::string& error);

std::string Write(const CFmtEmitterBlock& block);
std::string Write(const CFmtMaterialBlock& block);
std::string Write(const CFmtCurvesBlock& block);
std::string Write(const CFmtPhysicsBlock& block);
// The 164-byte physics record of old emitter records: timing, direction, gravity, volume and spread as
// little-endian floats, 16 bytes unused, then a byte that is 1 when flags has 0x1.
std::string WriteLegacyPhysics(const CFmtPhysicsBlock& block);
std::string Write(const CFmtLightingBlock& block);
std::string Write(const CFmtOrbitBlock& block);
std::string Write(const CFmtClusterBlock& block);
std::string Write(const CFmtTrailBlock& block);
std::string Write(const CFmtLightningBlock& block);
std::string Write(const CFmtSoundBlock& block);
std::string Write(const CFmtLightBlock& block);
}  // namespace CFmtEffectBlocks

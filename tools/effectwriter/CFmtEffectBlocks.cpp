#include "tools/effectwriter/CFmtEffectBlocks.h"

#include <algorithm>
#include <cstring>

#include "tools/formats/CFmtBytes.h"

namespace {

void BlockFloat(CFmtBytes& out, float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  out.U32(bits);
}

void BlockFloats(CFmtBytes& out, const float* values, int count) {
  for (int i = 0; i < count; ++i) BlockFloat(out, values[i]);
}

uint32_t Count(int64_t override, size_t actual) {
  return override >= 0 ? uint32_t(override) : uint32_t(actual);
}

}  // namespace

namespace CFmtEffectBlocks {

std::string Write(const CFmtEmitterBlock& b) {
  CFmtBytes out;
  out.U32(b.version);
  out.U32(b.particleCount);
  BlockFloat(out, b.lifetime);
  if (b.version >= 3)
    out.U8(uint8_t(b.reverse));
  else
    out.U32(b.reverse);
  return out.Bytes();
}

std::string Write(const CFmtMaterialBlock& b) {
  CFmtBytes out;
  out.U32(b.version);
  BlockFloats(out, b.variation, 4);
  BlockFloat(out, b.spinRate);
  out.U32(Count(b.frameCountOverride, b.frames.size()));
  for (const CFmtAtlasFrame& f : b.frames) {
    const float values[4] = {f.u, f.v, f.scale, f.size};
    BlockFloats(out, values, 4);
  }
  std::string name(256, '\0');
  name.replace(0, std::min<size_t>(b.textureName.size(), 256), b.textureName.substr(0, 256));
  if (!b.terminateName)
    for (char& c : name)
      if (c == '\0') c = 'x';
  out.Raw(name);
  out.U32(uint32_t(b.blendMode));
  if (b.version >= 5)
    out.U8(uint8_t(b.animated));
  else if (b.version >= 2)
    out.U32(b.animated);
  if (b.version >= 3) out.U32(uint32_t(b.shape));
  if (b.version >= 4) BlockFloat(out, b.frameCycles);
  return out.Bytes();
}

std::string Write(const CFmtCurvesBlock& b) {
  CFmtBytes out;
  out.U32(b.version);
  out.U32(Count(b.colorCountOverride, b.colorKeys.size()));
  for (const CFmtColorKey& k : b.colorKeys) {
    const float values[4] = {k.red, k.green, k.blue, k.time};
    BlockFloats(out, values, 4);
  }
  out.U32(Count(b.sizeCountOverride, b.sizeKeys.size()));
  for (const CFmtScalarKey& k : b.sizeKeys) {
    BlockFloat(out, k.value);
    BlockFloat(out, k.time);
  }
  BlockFloats(out, b.alphaRange, 4);
  BlockFloats(out, b.fade, 4);
  if (b.version >= 3)
    out.U8(uint8_t(b.noNearFade));
  else if (b.version == 2)
    out.U32(b.noNearFade);
  return out.Bytes();
}

std::string Write(const CFmtPhysicsBlock& b) {
  CFmtBytes out;
  out.U32(b.version);
  BlockFloats(out, b.timing, 4);
  BlockFloats(out, b.direction, 4);
  BlockFloats(out, b.volume, 4);
  BlockFloats(out, b.spread, 4);
  BlockFloats(out, b.stop, 4);
  BlockFloats(out, b.gravity, 4);
  if (b.version >= 5) BlockFloats(out, b.swirl, 4);
  if (b.version <= 1)
    out.U8(uint8_t(b.flags));
  else
    out.U32(b.flags);
  return out.Bytes();
}

std::string Write(const CFmtLightingBlock& b) {
  CFmtBytes out;
  out.U32(b.version);
  if (b.version >= 3) {
    out.U8(uint8_t(b.lit));
    out.U8(uint8_t(b.useNormalTexture));
  } else {
    out.U32(b.lit);
    out.U32(b.useNormalTexture);
  }
  out.String(b.normalTextureName);
  if (b.version >= 2) {
    BlockFloat(out, b.bend);
    BlockFloat(out, b.wrap);
  }
  return out.Bytes();
}

std::string Write(const CFmtOrbitBlock& b) {
  CFmtBytes out;
  out.U32(b.version);
  for (const auto& key : b.keys) BlockFloats(out, key, 4);
  out.U32(b.flags);
  return out.Bytes();
}

std::string Write(const CFmtClusterBlock& b) {
  CFmtBytes out;
  out.U32(b.version);
  out.U32(b.clusterCount);
  out.U32(b.clusterFlags);
  out.U32(b.placement);
  BlockFloats(out, b.extent, 3);
  return out.Bytes();
}

std::string Write(const CFmtTrailBlock& b) {
  CFmtBytes out;
  out.U32(b.version);
  out.U32(uint32_t(b.blendMode));
  out.String(b.textureName);
  out.U32(uint32_t(b.nodeCount));
  BlockFloat(out, b.nodeLifetime);
  BlockFloats(out, b.textureMapping, 4);
  BlockFloats(out, b.startPoint, 4);
  out.U32(b.trailFlags);
  BlockFloat(out, b.widthVariation);
  return out.Bytes();
}

std::string Write(const CFmtLightningBlock& b) {
  CFmtBytes out;
  out.U32(b.version);
  out.U32(uint32_t(b.blendMode));
  out.String(b.textureName);
  out.U8(b.nodeCount);
  BlockFloat(out, b.lifetime);
  BlockFloat(out, b.strikePeriod);
  BlockFloat(out, b.spreadTime);
  out.U32(b.lightningFlags);
  BlockFloat(out, b.stripWidth);
  out.U32(uint32_t(b.stripCount));
  return out.Bytes();
}

}  // namespace CFmtEffectBlocks

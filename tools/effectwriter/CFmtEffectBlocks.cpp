#include "tools/effectwriter/CFmtEffectBlocks.h"

#include <algorithm>

#include "tools/formats/CFmtBytes.h"

namespace {

uint32_t Count(int64_t override, size_t actual) {
  return override >= 0 ? uint32_t(override) : uint32_t(actual);
}

}  // namespace

namespace CFmtEffectBlocks {

std::string Write(const CFmtEmitterBlock& b) {
  CFmtBytes out;
  out.U32(b.version);
  out.U32(b.particleCount);
  out.F32(b.lifetime);
  if (b.version >= 3)
    out.U8(uint8_t(b.reverse));
  else
    out.U32(b.reverse);
  return out.Bytes();
}

std::string Write(const CFmtMaterialBlock& b) {
  CFmtBytes out;
  out.U32(b.version);
  out.F32s(b.variation, 4);
  out.F32(b.spinRate);
  out.U32(Count(b.frameCountOverride, b.frames.size()));
  for (const CFmtAtlasFrame& f : b.frames) {
    const float values[4] = {f.u, f.v, f.scale, f.size};
    out.F32s(values, 4);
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
  if (b.version >= 4) out.F32(b.frameCycles);
  return out.Bytes();
}

std::string Write(const CFmtCurvesBlock& b) {
  CFmtBytes out;
  out.U32(b.version);
  out.U32(Count(b.colorCountOverride, b.colorKeys.size()));
  for (const CFmtColorKey& k : b.colorKeys) {
    const float values[4] = {k.red, k.green, k.blue, k.time};
    out.F32s(values, 4);
  }
  out.U32(Count(b.sizeCountOverride, b.sizeKeys.size()));
  for (const CFmtScalarKey& k : b.sizeKeys) {
    out.F32(k.value);
    out.F32(k.time);
  }
  out.F32s(b.alphaRange, 4);
  out.F32s(b.fade, 4);
  if (b.version >= 3)
    out.U8(uint8_t(b.noNearFade));
  else if (b.version == 2)
    out.U32(b.noNearFade);
  return out.Bytes();
}

std::string Write(const CFmtPhysicsBlock& b) {
  CFmtBytes out;
  out.U32(b.version);
  out.F32s(b.timing, 4);
  out.F32s(b.direction, 4);
  out.F32s(b.volume, 4);
  out.F32s(b.spread, 4);
  out.F32s(b.stop, 4);
  out.F32s(b.gravity, 4);
  if (b.version >= 5) out.F32s(b.swirl, 4);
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
    out.F32(b.bend);
    out.F32(b.wrap);
  }
  return out.Bytes();
}

std::string Write(const CFmtOrbitBlock& b) {
  CFmtBytes out;
  out.U32(b.version);
  for (const auto& key : b.keys) out.F32s(key, 4);
  out.U32(b.flags);
  return out.Bytes();
}

std::string Write(const CFmtClusterBlock& b) {
  CFmtBytes out;
  out.U32(b.version);
  out.U32(b.clusterCount);
  out.U32(b.clusterFlags);
  out.U32(b.placement);
  out.F32s(b.extent, 3);
  return out.Bytes();
}

std::string Write(const CFmtTrailBlock& b) {
  CFmtBytes out;
  out.U32(b.version);
  out.U32(uint32_t(b.blendMode));
  out.String(b.textureName);
  out.U32(uint32_t(b.nodeCount));
  out.F32(b.nodeLifetime);
  out.F32s(b.textureMapping, 4);
  out.F32s(b.startPoint, 4);
  out.U32(b.trailFlags);
  out.F32(b.widthVariation);
  return out.Bytes();
}

std::string Write(const CFmtLightningBlock& b) {
  CFmtBytes out;
  out.U32(b.version);
  out.U32(uint32_t(b.blendMode));
  out.String(b.textureName);
  out.U8(b.nodeCount);
  out.F32(b.lifetime);
  out.F32(b.strikePeriod);
  out.F32(b.spreadTime);
  out.U32(b.lightningFlags);
  out.F32(b.stripWidth);
  out.U32(uint32_t(b.stripCount));
  return out.Bytes();
}

}  // namespace CFmtEffectBlocks

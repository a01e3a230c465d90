/*
 * Serialises the terrain section part by part: each Write function returns the bytes of one
 * structure, and WriteWorld joins them, while ground materials are written apart. Versions decide
 * which fields are present, so a field and its version test must stay together. A count override
 * changes only the stored number; the list behind it is still written whole. FitBox computes a
 * patch's box from its samples and WritePatch stores the box as it finds it, so FitBox has to run
 * after the last change to the heights, base height, size or origin.
 */
#include "tools/visualwriter/CFmtTerrainWriter.h"

#include <algorithm>

#include "code_shared/base/CBaseMemoryStreamOut.h"
#include "code_shared/base/CBaseStream.h"

namespace {

std::vector<uint8_t> Bytes(const CBaseMemoryStreamOut& out) {
  return std::vector<uint8_t>(out.GetBuffer(), out.GetBuffer() + out.GetPosition());
}

// A negative value selects the list's size and 0 is a real override: with 3 entries, -1 gives 3
// and 0 gives 0. Callers narrow the result to the width of their field.
uint32_t Count(int64_t given, size_t size) { return given >= 0 ? uint32_t(given) : uint32_t(size); }

void Append(std::vector<uint8_t>& to, const std::vector<uint8_t>& bytes) {
  to.insert(to.end(), bytes.begin(), bytes.end());
}

}  // namespace

void CFmtTerrainPatch::FitBox(float spacing, float step) {
  float lo = 3.4e38f, hi = -3.4e38f;
  const size_t samples = (size_t(columns) + 1) * (size_t(rows) + 1);
  for (size_t i = 0; i < samples; ++i) {
    // Missing samples count as 0, just as WritePatch pads them, so the box fits the heights that
    // are written.
    const int16_t h = i < heights.size() ? heights[i] : int16_t(0);
    // The base height is added in 16 bits with wrap-around and the sum is read as signed: height
    // -1 with base 10 is 65535 + 10, which wraps to 9, or 0.225 at the default step.
    const float y = float(int16_t(uint16_t(uint16_t(h) + baseHeight))) * step;
    lo = std::min(lo, y);
    hi = std::max(hi, y);
  }
  // The width comes from cells, not samples: 2 columns at a spacing of 5 span 10, though they have
  // 3 samples.
  boxMin[0] = origin[0];
  boxMin[1] = lo;
  boxMin[2] = origin[2];
  boxMax[0] = origin[0] + float(columns) * spacing;
  boxMax[1] = hi;
  boxMax[2] = origin[2] + float(rows) * spacing;
}

namespace CFmtTerrainWriter {

std::vector<uint8_t> WriteGroundMaterials(const std::vector<CFmtGroundMaterial>& records, int64_t count) {
  CBaseMemoryStreamOut out;
  out << Count(count, records.size());
  for (const CFmtGroundMaterial& r : records)
    out << r.kind << r.name << r.colourTexture << r.normalTexture << r.sourceX << r.sourceY << r.sourceWidth
        << r.sourceHeight << r.width << r.length << r.useNormal;
  return Bytes(out);
}

std::vector<uint8_t> WritePatterns(const CFmtTerrainPatterns& p) {
  CBaseMemoryStreamOut out;
  const uint16_t count = uint16_t(Count(p.count, p.patterns.size()));
  const uint8_t version = p.escape ? p.version : 2;
  // The marker takes the place of the count, so a plain count must stay below 0xFFFF. Without it
  // there is no version byte, and the fields below follow version 2: a physics material but no
  // offsets.
  if (p.escape)
    out << uint16_t(0xFFFF) << version << count;
  else
    out << count;
  for (const CFmtTerrainPattern& r : p.patterns) {
    out << r.colour << r.normal << r.mask << r.angle << r.scaleU << r.scaleV;
    if (version >= 2) out << r.physicsMaterial;
    if (version >= 3) out << r.offsetU << r.offsetV;
  }
  return Bytes(out);
}

std::vector<uint8_t> WriteTextures(const CFmtTerrainTextures& t) {
  CBaseMemoryStreamOut out;
  out << uint16_t(Count(t.count, t.names.size()));
  for (const std::string& name : t.names) {
    // The presence byte keeps an absent entry's place, so the positions of later names do not
    // shift.
    out << uint8_t(name.empty() ? 0 : 1);
    if (!name.empty()) out << name;
  }
  return Bytes(out);
}

std::vector<uint8_t> WriteLayerMasks(const CFmtTerrainLayerMasks& m) {
  CBaseMemoryStreamOut out;
  out << uint16_t(Count(m.imageCount, m.images.size()));
  for (const auto& image : m.images) {
    out << uint32_t(image.size());
    // An empty image is just its size of 0; data() of an empty vector may be null and is not
    // passed on.
    if (!image.empty()) out.Write(image.data(), uint32_t(image.size()));
  }
  out << uint16_t(Count(m.recordCount, m.records.size()));
  for (const auto& r : m.records)
    out << r.textureIndex << r.rect[0] << r.rect[1] << r.rect[2] << r.rect[3] << r.reserved1 << r.reserved2;
  return Bytes(out);
}

std::vector<uint8_t> WriteLightMaps(const CFmtTerrainLightMaps& l) {
  CBaseMemoryStreamOut out;
  out << l.version;
  // Lower versions have no set count, so only one set can be stored. The second rectangle needs
  // version 2 and the second image version 3.
  const size_t sets = l.version >= 4 ? l.sets.size() : std::min<size_t>(l.sets.size(), 1);
  if (l.version >= 4) out << uint8_t(sets);
  for (size_t s = 0; s < sets; ++s) {
    // The override applies to the first set alone; later sets store their real size.
    out << (s == 0 ? Count(l.count, l.sets[s].size()) : uint32_t(l.sets[s].size()));
    for (const auto& r : l.sets[s]) {
      out << uint8_t(r.present ? 1 : 0);
      // An absent record is its 0 byte and nothing more.
      if (!r.present) continue;
      out << r.imageA;
      if (l.version > 2) out << r.imageB;
      for (float v : r.rectA) out << v;
      if (l.version > 1)
        for (float v : r.rectB) out << v;
    }
  }
  if (sets == 0) out << uint32_t(0);
  return Bytes(out);
}

std::vector<uint8_t> WritePatch(const CFmtTerrainPatch& p) {
  CBaseMemoryStreamOut out;
  // Bit 5 announces the version byte, so it is forced to match whatever the caller put in flags:
  // 0x04 becomes 0x24 with a version byte and stays 0x04 without.
  const uint8_t flags = uint8_t(p.versionByte ? (p.flags | 0x20) : (p.flags & ~0x20));
  const uint8_t version = p.versionByte ? p.version : 8;
  out << flags;
  if (p.versionByte) out << version;
  out << p.columns << p.rows << p.origin[0] << p.origin[1] << p.origin[2] << p.layerMaskIndex;
  if (version >= 8) {
    // From version 8 there is a one-byte count and the whole list; before that exactly one index,
    // -1 if the list is empty.
    out << uint8_t(Count(p.lightMapCount, p.lightMaps.size()));
    for (int32_t i : p.lightMaps) out << i;
  } else {
    out << (p.lightMaps.empty() ? int32_t(-1) : p.lightMaps[0]);
  }
  out << p.baseHeight << p.reserved1 << p.reserved2;
  for (float v : p.boxMin) out << v;
  for (float v : p.boxMax) out << v;
  // Each test adds to the ones before it: version 6 has the texture detail and the id but no
  // neighbours or links.
  if (version >= 3) out << p.textureDetail;
  if (version >= 5) out << p.id;
  if (version >= 7) {
    out << Count(p.neighbourCount, p.neighbours.size());
    for (uint32_t id : p.neighbours) out << id;
    out << Count(p.linkCount, p.links.size());
    for (const auto& l : p.links) out.Write(l.data(), 4);
  }
  if (version >= 8) {
    out << Count(p.cellLayerCount, p.cellLayers.size());
    if (!p.cellLayers.empty()) out.Write(p.cellLayers.data(), uint32_t(p.cellLayers.size()));
  }
  if (version >= 9)
    for (float v : p.layerOffsets) out << v;
  for (uint16_t id : p.patterns) out << id;
  const size_t samples = (size_t(p.columns) + 1) * (size_t(p.rows) + 1);
  // Works on a copy cut or padded to the exact sample count, because no height count is stored: a
  // 1 by 1 patch writes 4 samples, 8 bytes.
  std::vector<int16_t> heights(p.heights);
  heights.resize(samples, 0);
  // Raw, as the reader copies them.
  out.Write(heights.data(), uint32_t(samples * 2));
  return Bytes(out);
}

// Material and template counts come straight from their lists; only the decal count can be
// overridden.
std::vector<uint8_t> WriteDecals(const CFmtTerrainDecals& d) {
  CBaseMemoryStreamOut out;
  out << d.keptA << d.keptB << uint16_t(d.materials.size());
  for (const auto& m : d.materials) out << m.id << m.colour << m.normal;
  out << uint16_t(d.templates.size());
  for (const auto& t : d.templates)
    out << t.id << t.kind << t.material << t.width << t.depth << t.uStart << t.vStart << t.uEnd << t.vEnd
        << t.normalMap;
  out << uint16_t(Count(d.decalCount, d.decals.size()));
  for (const auto& e : d.decals)
    out << e.templateId << e.variantMask << e.id << e.angle << e.scaleX << e.scaleZ << e.x << e.z << e.opacity
        << e.heightMin << e.heightMax << e.threshold << e.thresholdWidth << e.order;
  return Bytes(out);
}

// The parts are joined without any length or tag between them, so each starts where the one before
// ends and the order cannot change.
std::vector<uint8_t> WriteWorld(const CFmtTerrainWorld& w) {
  std::vector<uint8_t> bytes = WritePatterns(w.patterns);
  Append(bytes, WriteTextures(w.textures));
  Append(bytes, WriteLayerMasks(w.masks));
  Append(bytes, WriteLightMaps(w.lightMaps));
  CBaseMemoryStreamOut count;
  count << Count(w.patchCount, w.patches.size());
  Append(bytes, Bytes(count));
  for (const auto& p : w.patches) Append(bytes, WritePatch(p));
  Append(bytes, WriteDecals(w.decals));
  return bytes;
}

}  // namespace CFmtTerrainWriter

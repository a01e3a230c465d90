/*
 * Turns one line of an effect description into the bytes of one effect block. ParseLine picks a
 * branch by block name, fills a block struct through a table that maps keys to its fields, and
 * appends what the matching writer returns. The writers let the block's version decide which
 * fields are present and how wide some are, so the "version" key changes the layout as well as the
 * number stored. List counts can be overridden, which allows a count that disagrees with the
 * entries after it.
 */
#include "tools/effectwriter/CFmtEffectBlocks.h"

#include <algorithm>

#include "tools/formats/CFmtBytes.h"

namespace {

// One key of a block's description line: count values of a type into the block's field.
struct CFmtBlockKey {
  const char* key;
  char type;  // 'f' float, 'u' uint32, 'i' int32, 'b' byte, 's' word
  // Untyped, so the type letter has to match the real field: ReadKeyValues casts by that letter
  // alone.
  void* field;
  // For arrays this must not exceed their length, because values are stored at field[0] to
  // field[count - 1].
  int count;
};

// Stops at the first value that is missing or unreadable; values before it have already been
// stored.
bool ReadKeyValues(const CFmtBlockKey& k, std::istringstream& rest) {
  for (int i = 0; i < k.count; ++i) {
    bool ok = false;
    switch (k.type) {
      case 'f':
        ok = bool(rest >> static_cast<float*>(k.field)[i]);
        break;
      case 'u':
        ok = bool(rest >> static_cast<uint32_t*>(k.field)[i]);
        break;
      case 'i':
        ok = bool(rest >> static_cast<int32_t*>(k.field)[i]);
        break;
      case 'b': {
        // Read as a number first, since extracting straight into a uint8_t would take one
        // character and store "7" as 55.
        unsigned value = 0;
        ok = bool(rest >> value) && value <= 255;
        static_cast<uint8_t*>(k.field)[i] = uint8_t(value);
        break;
      }
      case 's':
        // Extraction ends at white space, so a name cannot contain blanks.
        ok = bool(rest >> static_cast<std::string*>(k.field)[i]);
        break;
    }
    if (!ok) return false;
  }
  return true;
}

// The keys after the block name; repeated adds keys of the lists (frames, colour and size keys).
template <typename Repeated>
bool ReadBlockKeys(std::istringstream& rest, const std::vector<CFmtBlockKey>& keys, Repeated repeated,
                   std::string& error) {
  // Keys may come in any order. A table key given twice keeps the later value, and a line without
  // keys succeeds with the block as constructed.
  std::string key;
  while (rest >> key) {
    bool known = false;
    for (const CFmtBlockKey& k : keys) {
      if (key != k.key) continue;
      known = true;
      if (!ReadKeyValues(k, rest)) {
        error = "bad value for '" + key + "'";
        return false;
      }
    }
    if (known) continue;
    bool ok = true;
    // The callback gives two answers: its result tells whether it knows the key, and ok whether
    // the values could be read. This separates the two error messages.
    if (!repeated(key, rest, ok)) {
      error = "unknown key '" + key + "'";
      return false;
    }
    if (!ok) {
      error = "bad value for '" + key + "'";
      return false;
    }
  }
  return true;
}

// For blocks without lists: it knows no key, so whatever the table lacks is reported as unknown.
const auto kNoListKeys = [](const std::string&, std::istringstream&, bool&) { return false; };

// A negative override means none is set. The 64-bit parameter leaves room for every uint32 value,
// so even 4294967295 works as an override.
uint32_t Count(int64_t override, size_t actual) {
  return override >= 0 ? uint32_t(override) : uint32_t(actual);
}

// A colour key of a list; the first one given replaces the block's default list.
bool ReadColorKey(std::vector<CFmtColorKey>& keys, bool& given, std::istringstream& in) {
  // Clearing happens once per line; later keys are added to those already given.
  if (!given) keys.clear();
  given = true;
  CFmtColorKey& k = keys.emplace_back();
  return bool(in >> k.red >> k.green >> k.blue >> k.time);
}

// A scalar key of a list; the first one given replaces the block's default list.
bool ReadScalarKey(std::vector<CFmtScalarKey>& keys, bool& given, std::istringstream& in) {
  if (!given) keys.clear();
  given = true;
  CFmtScalarKey& k = keys.emplace_back();
  return bool(in >> k.value >> k.time);
}

}  // namespace

namespace CFmtEffectBlocks {

// The names have to stay in step with the branches of ParseLine; the comparison is case-sensitive.
bool IsBlockName(const std::string& word) {
  for (const char* name : {"emitter", "material", "curves", "physics", "lighting", "orbit", "cluster",
                           "trail", "lightning", "legacy", "sound", "light"})
    if (word == name) return true;
  return false;
}

// Appends to bytes only after the whole line was read, so a failed line leaves earlier blocks
// intact and sets error.
bool ParseLine(const std::string& block, std::istringstream& rest, std::string& bytes, std::string& error) {
  if (block == "emitter") {
    CFmtEmitterBlock b;
    if (!ReadBlockKeys(rest,
                       {{"version", 'u', &b.version, 1},
                        {"particles", 'u', &b.particleCount, 1},
                        {"lifetime", 'f', &b.lifetime, 1},
                        {"reverse", 'u', &b.reverse, 1}},
                       kNoListKeys, error))
      return false;
    bytes += Write(b);
  } else if (block == "material") {
    CFmtMaterialBlock b;
    bool framesGiven = false;
    const auto frames = [&](const std::string& key, std::istringstream& in, bool& ok) {
      if (key != "frame") return false;
      // As with colour keys, the first frame given drops the default frames.
      if (!framesGiven) b.frames.clear();
      framesGiven = true;
      CFmtAtlasFrame& f = b.frames.emplace_back();
      ok = bool(in >> f.u >> f.v >> f.scale >> f.size);
      return true;
    };
    if (!ReadBlockKeys(
            rest,
            {{"version", 'u', &b.version, 1},
             {"variation", 'f', b.variation, 4},
             {"spin", 'f', &b.spinRate, 1},
             {"texture", 's', &b.textureName, 1},
             {"blend", 'i', &b.blendMode, 1},
             {"animated", 'u', &b.animated, 1},
             {"shape", 'i', &b.shape, 1},
             {"cycles", 'f', &b.frameCycles, 1}},
            [&](const std::string& key, std::istringstream& in, bool& ok) {
              if (key == "count") {
                uint32_t count = 0;
                ok = bool(in >> count);
                // Sets only the number written, not the list: "count 5" with a single frame stores
                // 5 followed by one frame.
                b.frameCountOverride = count;
                return true;
              }
              return frames(key, in, ok);
            },
            error))
      return false;
    bytes += Write(b);
  } else if (block == "curves") {
    CFmtCurvesBlock b;
    bool colorsGiven = false, sizesGiven = false;
    if (!ReadBlockKeys(
            rest,
            {{"version", 'u', &b.version, 1},
             {"alpha", 'f', b.alphaRange, 4},
             {"fade", 'f', b.fade, 4},
             {"nonearfade", 'u', &b.noNearFade, 1}},
            [&](const std::string& key, std::istringstream& in, bool& ok) {
              // No key here sets the count overrides, so the counts follow the lists.
              if (key == "color") {
                ok = ReadColorKey(b.colorKeys, colorsGiven, in);
                return true;
              }
              if (key == "size") {
                ok = ReadScalarKey(b.sizeKeys, sizesGiven, in);
                return true;
              }
              return false;
            },
            error))
      return false;
    bytes += Write(b);
  } else if (block == "physics") {
    CFmtPhysicsBlock b;
    if (!ReadBlockKeys(rest,
                       {{"version", 'u', &b.version, 1},
                        {"timing", 'f', b.timing, 4},
                        {"direction", 'f', b.direction, 4},
                        {"volume", 'f', b.volume, 4},
                        {"spread", 'f', b.spread, 4},
                        {"stop", 'f', b.stop, 4},
                        {"gravity", 'f', b.gravity, 4},
                        {"swirl", 'f', b.swirl, 4},
                        {"flags", 'u', &b.flags, 1}},
                       kNoListKeys, error))
      return false;
    bytes += Write(b);
  } else if (block == "legacy") {
    // Shares the physics struct but offers no "version", "stop" or "swirl", because
    // WriteLegacyPhysics does not store them.
    CFmtPhysicsBlock b;
    if (!ReadBlockKeys(rest,
                       {{"timing", 'f', b.timing, 4},
                        {"direction", 'f', b.direction, 4},
                        {"volume", 'f', b.volume, 4},
                        {"spread", 'f', b.spread, 4},
                        {"gravity", 'f', b.gravity, 4},
                        {"flags", 'u', &b.flags, 1}},
                       kNoListKeys, error))
      return false;
    bytes += WriteLegacyPhysics(b);
  } else if (block == "lighting") {
    CFmtLightingBlock b;
    if (!ReadBlockKeys(rest,
                       {{"version", 'u', &b.version, 1},
                        {"lit", 'u', &b.lit, 1},
                        {"normal", 'u', &b.useNormalTexture, 1},
                        {"texture", 's', &b.normalTextureName, 1},
                        {"bend", 'f', &b.bend, 1},
                        {"wrap", 'f', &b.wrap, 1}},
                       kNoListKeys, error))
      return false;
    bytes += Write(b);
  } else if (block == "orbit") {
    CFmtOrbitBlock b;
    static const char* const kOrbitKeys[10] = {"o0", "o1", "o2", "o3", "o4", "o5", "o6", "o7", "o8", "o9"};
    std::vector<CFmtBlockKey> keys = {{"version", 'u', &b.version, 1}, {"flags", 'u', &b.flags, 1}};
    // Each key fills one row of four floats. The table keeps just the name pointer, which is why
    // the names live in a static array.
    for (int i = 0; i < 10; ++i) keys.push_back({kOrbitKeys[i], 'f', b.keys[i], 4});
    if (!ReadBlockKeys(rest, keys, kNoListKeys, error)) return false;
    bytes += Write(b);
  } else if (block == "cluster") {
    CFmtClusterBlock b;
    if (!ReadBlockKeys(rest,
                       {{"version", 'u', &b.version, 1},
                        {"count", 'u', &b.clusterCount, 1},
                        {"flags", 'u', &b.clusterFlags, 1},
                        {"placement", 'u', &b.placement, 1},
                        {"extent", 'f', b.extent, 3}},
                       kNoListKeys, error))
      return false;
    bytes += Write(b);
  } else if (block == "trail") {
    CFmtTrailBlock b;
    if (!ReadBlockKeys(rest,
                       {{"version", 'u', &b.version, 1},
                        {"blend", 'i', &b.blendMode, 1},
                        {"texture", 's', &b.textureName, 1},
                        {"nodes", 'i', &b.nodeCount, 1},
                        {"lifetime", 'f', &b.nodeLifetime, 1},
                        {"mapping", 'f', b.textureMapping, 4},
                        {"start", 'f', b.startPoint, 4},
                        {"flags", 'u', &b.trailFlags, 1},
                        {"width", 'f', &b.widthVariation, 1}},
                       kNoListKeys, error))
      return false;
    bytes += Write(b);
  } else if (block == "lightning") {
    CFmtLightningBlock b;
    if (!ReadBlockKeys(rest,
                       {{"version", 'u', &b.version, 1},
                        {"blend", 'i', &b.blendMode, 1},
                        {"texture", 's', &b.textureName, 1},
                        {"nodes", 'b', &b.nodeCount, 1},
                        {"lifetime", 'f', &b.lifetime, 1},
                        {"period", 'f', &b.strikePeriod, 1},
                        {"spread", 'f', &b.spreadTime, 1},
                        {"flags", 'u', &b.lightningFlags, 1},
                        {"strip", 'f', &b.stripWidth, 1},
                        {"strips", 'i', &b.stripCount, 1}},
                       kNoListKeys, error))
      return false;
    bytes += Write(b);
  } else if (block == "sound") {
    CFmtSoundBlock b;
    if (!ReadBlockKeys(
            rest,
            {{"version", 'u', &b.version, 1},
             {"min", 'f', &b.minDistance, 1},
             {"max", 'f', &b.maxDistance, 1},
             {"reserved", 'i', &b.reservedValue, 1},
             {"selection", 'i', &b.selectionMode, 1},
             {"pitch", 'f', &b.pitchVariation, 1},
             {"volume", 'f', &b.volumeVariation, 1}},
            [&](const std::string& key, std::istringstream& in, bool& ok) {
              if (key == "count") {
                uint32_t count = 0;
                ok = bool(in >> count);
                b.countOverride = count;
                return true;
              }
              if (key != "entry") return false;
              // Entries are added without clearing the list first, unlike frames and colour keys.
              CFmtSoundEntry& e = b.entries.emplace_back();
              // All four values are required whatever the version, even though Write leaves out
              // the duration before version 2 and the flags before version 3.
              ok = bool(in >> e.volume >> e.duration >> e.fileName >> e.flags);
              return true;
            },
            error))
      return false;
    bytes += Write(b);
  } else if (block == "light") {
    CFmtLightBlock b;
    bool colorsGiven = false, radiiGiven = false;
    if (!ReadBlockKeys(
            rest, {{"version", 'u', &b.version, 1}, {"lifetime", 'f', &b.lifetime, 1}},
            [&](const std::string& key, std::istringstream& in, bool& ok) {
              // The plural keys override the stored counts; the singular "color" and "radius"
              // below add list entries.
              if (key == "colors" || key == "radii") {
                uint32_t count = 0;
                ok = bool(in >> count);
                (key == "colors" ? b.colorCountOverride : b.radiusCountOverride) = count;
                return true;
              }
              if (key == "color") {
                ok = ReadColorKey(b.colorKeys, colorsGiven, in);
                return true;
              }
              if (key == "radius") {
                ok = ReadScalarKey(b.radiusKeys, radiiGiven, in);
                return true;
              }
              return false;
            },
            error))
      return false;
    bytes += Write(b);
  } else {
    error = "unknown block '" + block + "'";
    return false;
  }
  return true;
}

std::string Write(const CFmtEmitterBlock& b) {
  CFmtBytes out;
  out.U32(b.version);
  out.U32(b.particleCount);
  out.F32(b.lifetime);
  // From version 3 on the switch shrinks from four bytes to one, making the block 13 bytes instead
  // of 16.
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
  // The name takes a fixed 256 bytes. "spark" is followed by 251 zeros, while a name of 256
  // characters or more is cut to fill the field and has no terminator.
  std::string name(256, '\0');
  name.replace(0, std::min<size_t>(b.textureName.size(), 256), b.textureName.substr(0, 256));
  // Replaces the zeros with 'x', so the field contains no terminator at all.
  if (!b.terminateName)
    for (char& c : name)
      if (c == '\0') c = 'x';
  out.Raw(name);
  out.U32(uint32_t(b.blendMode));
  // Absent before version 2, four bytes in versions 2 to 4, one byte from version 5.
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
  // The count precedes its keys; each colour key is then 16 bytes, with the time last.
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
  // Versions below 2 end after the fade values.
  if (b.version >= 3)
    out.U8(uint8_t(b.noNearFade));
  else if (b.version == 2)
    out.U32(b.noNearFade);
  return out.Bytes();
}

// Has no version field and a fixed size: 80 bytes of floats, 16 zeros, one flag byte and 67 zeros,
// 164 in all. Gravity comes third here, not last as in the versioned layout.
std::string WriteLegacyPhysics(const CFmtPhysicsBlock& b) {
  CFmtBytes out;
  out.F32s(b.timing, 4);
  out.F32s(b.direction, 4);
  out.F32s(b.gravity, 4);
  out.F32s(b.volume, 4);
  out.F32s(b.spread, 4);
  std::string bytes = out.Bytes();
  bytes.append(16, '\0');
  // Only the lowest flag bit survives: flags 3 give 1, flags 6 give 0.
  bytes += char((b.flags & 1) ? 1 : 0);
  bytes.append(67, '\0');
  return bytes;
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
  // The old layout has one byte for the flags, so bits above the lowest eight are dropped: 0x101
  // is stored as 1.
  if (b.version <= 1)
    out.U8(uint8_t(b.flags));
  else
    out.U32(b.flags);
  return out.Bytes();
}

std::string Write(const CFmtLightingBlock& b) {
  CFmtBytes out;
  out.U32(b.version);
  // Both switches change width together, from eight bytes in total to two.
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
  // The keys go before the flags, although the description's key table lists the flags first.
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
  // The cast keeps the bit pattern of a signed value, so -1 is stored as 0xFFFFFFFF.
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

std::string Write(const CFmtSoundBlock& b) {
  CFmtBytes out;
  out.U32(b.version);
  out.F32(b.minDistance);
  out.F32(b.maxDistance);
  out.U32(uint32_t(b.reservedValue));
  out.U32(uint32_t(b.selectionMode));
  out.F32(b.pitchVariation);
  out.F32(b.volumeVariation);
  out.U32(Count(b.countOverride, b.entries.size()));
  for (const CFmtSoundEntry& e : b.entries) {
    out.F32(e.volume);
    // The version changes the size of every entry, not just the block's tail, so a reader must
    // know it before walking the list.
    if (b.version >= 2) out.F32(e.duration);
    out.String(e.fileName);
    if (b.version >= 3) out.U32(uint32_t(e.flags));
  }
  return out.Bytes();
}

std::string Write(const CFmtLightBlock& b) {
  CFmtBytes out;
  out.U32(b.version);
  out.F32(b.lifetime);
  out.U32(Count(b.colorCountOverride, b.colorKeys.size()));
  for (const CFmtColorKey& k : b.colorKeys) {
    const float values[4] = {k.red, k.green, k.blue, k.time};
    out.F32s(values, 4);
  }
  // The radius list starts right after the last colour key, so its position depends on the keys
  // actually written, not on an overridden colour count.
  out.U32(Count(b.radiusCountOverride, b.radiusKeys.size()));
  for (const CFmtScalarKey& k : b.radiusKeys) {
    const float values[2] = {k.value, k.time};
    out.F32s(values, 2);
  }
  return out.Bytes();
}

}  // namespace CFmtEffectBlocks

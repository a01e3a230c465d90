/*
 * Fills, reads, scales and writes the parameter blocks of effect elements. A block gets its values
 * from SetDefaults or from its Read function, which begins with a version word; where layouts
 * differ between versions, that word decides which fields are present and how wide the flags are.
 * ApplyScale, on the blocks that have it, then brings lengths to the manager's scale and axes, and
 * multiplies the stored values in place. Some members are derived, such as the baked curve table,
 * the largest frame size and the stop time, and they follow their sources only when their update
 * function runs. The writers emit one fixed version each, so a changed layout needs a new number
 * and a matching branch in the reader.
 */
#include "glowcraft/runtime/GcxParameterBlocks.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "glowcraft/base/CBaseStream.h"
#include "glowcraft/math/CMatAngle.h"
#include "glowcraft/runtime/CGcxManager.h"

namespace glowcraft {

namespace {

CBaseStreamIn& operator>>(CBaseStreamIn& in, CMatVector4& v) { return in >> v.x >> v.y >> v.z >> v.w; }

// These helpers fix the width of each field in the stream: four bytes for numbers, one for a
// PutByte flag. The readers depend on those widths.
void PutU32(CBaseStreamOut& out, uint32_t value) { out.WriteSwapped(&value, 4); }
void PutI32(CBaseStreamOut& out, int32_t value) { out.WriteSwapped(&value, 4); }
void PutFloat(CBaseStreamOut& out, float value) { out.WriteSwapped(&value, 4); }
void PutByte(CBaseStreamOut& out, uint8_t value) { out.Write(&value, 1); }
void PutVector4(CBaseStreamOut& out, const CMatVector4& v) {
  PutFloat(out, v.x);
  PutFloat(out, v.y);
  PutFloat(out, v.z);
  PutFloat(out, v.w);
}

// A uint32 flag of the older block versions: only 1 means true.
void ReadWordFlag(CBaseStreamIn& in, bool& flag) {
  // Starts from the current flag, so a read that leaves the word untouched leaves the flag as it
  // was.
  uint32_t word = flag ? 1u : 0u;
  in >> word;
  flag = word == 1;
}

void ChangeBits(uint32_t& flags, uint32_t bit, bool on) {
  if (on)
    flags |= bit;
  else
    flags &= ~bit;
}

// Leaves w alone, because in these blocks it often holds a separate quantity.
void ScaleXyz(CMatVector4& v, float k) {
  v.x *= k;
  v.y *= k;
  v.z *= k;
}

// A key list's count and its keys; a count beyond the bytes left takes only the keys present, so a wild
// count never allocates.
template <typename Key, int Floats>
void ReadKeys(CBaseStreamIn& in, std::vector<Key>& keys) {
  // The loop below fills a key through a float pointer, so a key must be exactly its floats with
  // no padding.
  static_assert(sizeof(Key) == Floats * sizeof(float));
  // Without room for a count, the keys already in the list stay.
  if (in.Remaining() < 4) return;
  uint32_t count = 0;
  in >> count;
  keys.resize(size_t(in.Fitting(count, Floats * 4)));
  for (Key& key : keys) {
    float* values = reinterpret_cast<float*>(&key);
    for (int i = 0; i < Floats; ++i) in >> values[i];
  }
}

// The key around t as the bake scans: the lower is the latest at most t (above 0), the upper the earliest
// after t (below 1.1), each the first of equal times.
template <typename Key>
void FindKeyPair(const std::vector<Key>& keys, float t, size_t& lower, float& lowerTime, size_t& upper,
                 float& upperTime) {
  // With no key in (0, t], key 0 stands in at time 0. The scan compares times only, so the keys
  // need not be sorted.
  lower = 0;
  lowerTime = 0.0f;
  bool found = false;
  for (size_t i = 0; i < keys.size(); ++i) {
    const float time = keys[i].time;
    if (time <= t && time > 0.0f && (!found || time > lowerTime)) {
      lower = i;
      lowerTime = time;
      found = true;
    }
  }
  // With no key after t, key 1 stands in at time 1.1. The list therefore needs at least two keys,
  // which Bake checks before it uses the result.
  upper = 1;
  upperTime = 1.1f;
  found = false;
  for (size_t i = 0; i < keys.size(); ++i) {
    const float time = keys[i].time;
    if (time > t && time < 1.1f && (!found || time < upperTime)) {
      upper = i;
      upperTime = time;
      found = true;
    }
  }
}

}  // namespace

void ReadKeyList(CBaseStreamIn& in, std::vector<GcxColorKey>& keys) { ReadKeys<GcxColorKey, 4>(in, keys); }
void ReadKeyList(CBaseStreamIn& in, std::vector<GcxScalarKey>& keys) { ReadKeys<GcxScalarKey, 2>(in, keys); }

void FindKeys(const std::vector<GcxColorKey>& keys, float t, size_t& lower, float& lowerTime, size_t& upper,
              float& upperTime) {
  FindKeyPair(keys, t, lower, lowerTime, upper, upperTime);
}
void FindKeys(const std::vector<GcxScalarKey>& keys, float t, size_t& lower, float& lowerTime, size_t& upper,
              float& upperTime) {
  FindKeyPair(keys, t, lower, lowerTime, upper, upperTime);
}

// Emitter block.

void GcxEmitterBlock::SetDefaults() {
  particleCount = 250;
  lifetime = 2.0f;
  reverse = false;
}

// Zero, negative and NaN values all fail the comparison and become 0.0001, so the lifetime set
// here is positive.
void GcxEmitterBlock::SetLifetime(float seconds) { lifetime = seconds > 0.0f ? seconds : 0.0001f; }

// Keeps the fraction of x: 2.25 gives 0.25, or 0.75 in reverse. A whole x gives 0 forwards and 1
// in reverse.
float GcxEmitterBlock::WrapPhase(float x) const {
  const float phase = std::fmod(x, 1.0f);
  return reverse ? 1.0f - phase : phase;
}

CBaseStreamIn& ReadEmitterBlock(CBaseStreamIn& in, GcxEmitterBlock& block) {
  uint32_t version = 0;
  in >> version;
  in >> block.particleCount;
  // Limits the count from the file before anything can be sized by it.
  block.particleCount = std::min(block.particleCount, GcxEmitterBlock::kMaxParticles);
  in >> block.lifetime;
  if (version <= 1) {
    // The oldest layout has a word here that is no longer used; it is still read so that the
    // stream stands at the next block.
    uint32_t ignored = 0;
    in >> ignored;
    block.reverse = false;
  } else if (version == 2) {
    ReadWordFlag(in, block.reverse);
  } else {
    in >> block.reverse;
  }
  return in;
}

// Version 3 promises the reader a one-byte flag; the older versions had a four-byte word in its
// place.
CBaseStreamOut& WriteEmitterBlock(CBaseStreamOut& out, const GcxEmitterBlock& block) {
  PutU32(out, 3);
  PutU32(out, block.particleCount);
  PutFloat(out, block.lifetime);
  PutByte(out, block.reverse ? 1 : 0);
  return out;
}

// Material block.

void GcxMaterialBlock::SetDefaults() {
  variation = {0.15f, 0.0f, 0.0f, 1.0f};
  std::fill(std::begin(frames), std::end(frames), GcxAtlasFrame{});
  // The entry after the last frame repeats the first, so one frame fills two entries.
  // ReadMaterialBlock keeps the same rule.
  frames[0] = frames[1] = {0.0f, 0.0f, 0.125f, 1.0f};
  frameCount = 1;
  spinRate = MAT_PI;
  SetTextureName("std_particles.dds");
  blendMode = 1;
  shape = 0;
  animated = false;
  frameCycles = 1.0f;
  UpdateMaxFrameSize();
}

// Looks at the used frames only, not at the repeated one after them. Run it after any change to
// the frames or their count.
void GcxMaterialBlock::UpdateMaxFrameSize() {
  maxFrameSize = 0.0f;
  const uint32_t count = std::min(frameCount, kMaxFrames);
  for (uint32_t i = 0; i < count; ++i) maxFrameSize = std::max(maxFrameSize, frames[i].sizeFactor);
}

// Keeps the bare file name: "C:\art\smoke.dds" is stored as "smoke.dds". The name is copied before
// textureName is cleared, so it may point at textureName itself. It must not be null, and text
// beyond kNameBytes - 1 characters is cut before the folders are removed.
void GcxMaterialBlock::SetTextureName(const char* name) {
  char text[kNameBytes];
  std::strncpy(text, name, kNameBytes - 1);
  text[kNameBytes - 1] = '\0';
  // The file name alone: after the last folder separator or drive colon.
  const char* file = text;
  for (const char* p = text; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') file = p + 1;
  std::string kept = file;
  const size_t dot = kept.find_last_of('.');
  // An extension longer than 19 characters is cut to 19; the part before the dot is kept whole.
  if (dot != std::string::npos && kept.size() - dot - 1 > 19) kept.resize(dot + 1 + 19);
  // Clears the whole field first, so no bytes of a longer earlier name remain behind the new one.
  std::memset(textureName, 0, sizeof(textureName));
  std::memcpy(textureName, kept.data(), kept.size());
}

CBaseStreamIn& ReadMaterialBlock(CBaseStreamIn& in, GcxMaterialBlock& block) {
  uint32_t version = 0;
  in >> version;
  in >> block.variation >> block.spinRate;
  if (in.Remaining() >= 4) {
    uint32_t count = 0;
    in >> count;
    // The frames present, as many as the bytes hold; the table keeps 1 to 64 of them.
    const int64_t present = in.Fitting(count, 16);
    // Frames beyond the table's size are still read, otherwise the texture name would be taken
    // from the middle of the frame list.
    for (int64_t i = 0; i < present; ++i) {
      GcxAtlasFrame frame{};
      in >> frame.uOffset >> frame.vOffset >> frame.scale >> frame.sizeFactor;
      if (i < int64_t(GcxMaterialBlock::kMaxFrames)) block.frames[i] = frame;
    }
    block.frameCount = uint32_t(std::clamp<int64_t>(present, 1, GcxMaterialBlock::kMaxFrames));
    // Needs room for kMaxFrames + 1 entries, as a full table writes index 64. With no frames in
    // the file the count becomes 1 and the existing frame 0 is used.
    block.frames[block.frameCount] = block.frames[0];
  }
  char name[GcxMaterialBlock::kNameBytes];
  if (in.Read(name, sizeof(name))) {
    // The raw field need not end in a zero.
    name[sizeof(name) - 1] = '\0';
    block.SetTextureName(name);
  }
  if (in.Remaining() >= 4) {
    in >> block.blendMode;
    // The older blend numbering.
    static const int32_t kLegacyBlend[6] = {0, 2, 3, 4, 5, 1};
    // Only versions 0 and 1 are renumbered: a stored 5 becomes 1 and a stored 1 becomes 2. Values
    // outside 0 to 5 pass unchanged.
    if (version <= 1 && block.blendMode >= 0 && block.blendMode <= 5)
      block.blendMode = kLegacyBlend[block.blendMode];
  }
  // The trailing fields came in with different versions: animated with 2, as a word until 4 and a
  // bool from 5; shape with 3; frameCycles with 4. Those a version lacks get fixed values, and the
  // order of the reads is the order in the file.
  if (version <= 1)
    block.animated = false;
  else if (version <= 4)
    ReadWordFlag(in, block.animated);
  else
    in >> block.animated;
  if (version >= 3)
    in >> block.shape;
  else
    block.shape = 0;
  if (version >= 4)
    in >> block.frameCycles;
  else
    block.frameCycles = 1.0f;
  // A single frame has nothing to step through, whatever the file says.
  if (block.frameCount == 1) block.animated = false;
  block.UpdateMaxFrameSize();
  return in;
}

// Curves block.

void GcxCurvesBlock::SetDefaults() {
  alphaRange = {1.0f, 1.0f, 0.0f, 0.0f};
  // z and w are the reciprocals SetFade would store: 1 / 0.1 and 1 / (1 - 0.9), both 10.
  fade = {0.1f, 0.9f, 10.0f, 10.0f};
  noNearFade = false;
  colorKeys = {{1.0f, 1.0f, 0.95f, 0.0f}, {1.0f, 1.0f, 0.0f, 0.35f}, {0.6f, 0.1f, 0.0f, 1.0f}};
  sizeKeys = {{0.15f, 0.0f}, {0.29f, 0.14f}, {0.35f, 0.3f}, {0.4f, 1.0f}};
  Bake();
}

// Samples the key lists into a table over the time 0 to 1, with colour in x, y, z and size in w.
// An empty list leaves zeros, and one key gives its value to every entry. Must run after any
// change to the keys.
void GcxCurvesBlock::Bake() {
  for (CMatVector4& entry : table) entry = {0, 0, 0, 0};
  const auto colorAt = [&](float t, CMatVector4& entry) {
    if (colorKeys.size() < 2) {
      if (colorKeys.empty()) return;
      entry.x = colorKeys[0].red;
      entry.y = colorKeys[0].green;
      entry.z = colorKeys[0].blue;
      return;
    }
    size_t lo, hi;
    float loTime, hiTime;
    FindKeyPair(colorKeys, t, lo, loTime, hi, hiTime);
    const GcxColorKey& a = colorKeys[lo];
    const GcxColorKey& b = colorKeys[hi];
    // The divisor cannot be zero: the lower time is at most t and the upper time is greater than
    // t, so f stays from 0 to below 1.
    const float f = (t - loTime) / (hiTime - loTime);
    entry.x = a.red + f * (b.red - a.red);
    entry.y = a.green + f * (b.green - a.green);
    entry.z = a.blue + f * (b.blue - a.blue);
  };
  const auto sizeAt = [&](float t, CMatVector4& entry) {
    if (sizeKeys.size() < 2) {
      if (!sizeKeys.empty()) entry.w = sizeKeys[0].value;
      return;
    }
    size_t lo, hi;
    float loTime, hiTime;
    FindKeyPair(sizeKeys, t, lo, loTime, hi, hiTime);
    // With the default size keys, entry 3 has t = 0.2 between the times 0.14 and 0.3: f = 0.06 /
    // 0.16 = 0.375, and the size is 0.29 + 0.375 * 0.06 = 0.3125.
    const float f = (t - loTime) / (hiTime - loTime);
    entry.w = sizeKeys[lo].value + f * (sizeKeys[hi].value - sizeKeys[lo].value);
  };
  // The two ends take the first and last key in list order, whatever their times are.
  if (!colorKeys.empty()) {
    table[0].x = colorKeys.front().red;
    table[0].y = colorKeys.front().green;
    table[0].z = colorKeys.front().blue;
    table[15].x = colorKeys.back().red;
    table[15].y = colorKeys.back().green;
    table[15].z = colorKeys.back().blue;
  }
  if (!sizeKeys.empty()) {
    table[0].w = sizeKeys.front().value;
    table[15].w = sizeKeys.back().value;
  }
  for (int i = 1; i < kTableEntries - 1; ++i) {
    // The divisor 15 is the index of the last entry, also used directly above; all of them go with
    // kTableEntries.
    const float t = float(i) / 15.0f;
    colorAt(t, table[i]);
    sizeAt(t, table[i]);
  }
  maxSize = 0.0f;
  for (const CMatVector4& entry : table) maxSize = std::max(maxSize, entry.w);
}

// Stores both limits with the reciprocals of the fade lengths: 0.2 and 0.75 give {0.2, 0.75, 5,
// 4}. The bounds on in and out keep both divisors above zero, so limits of 0 and 1 still give
// finite factors.
void GcxCurvesBlock::SetFade(float in, float out) {
  in = std::max(in, 0.00001f);
  out = std::min(out, 0.99999f);
  fade = {in, out, 1.0f / in, 1.0f / (1.0f - out)};
}

// Scales sizes but not key times, then bakes again so that the table and maxSize follow. A second
// call would scale a second time.
void GcxCurvesBlock::ApplyScale(const CGcxManager& manager, float elementScale) {
  const float k = manager.GetScale() * elementScale;
  for (GcxScalarKey& key : sizeKeys) key.value *= k;
  Bake();
}

CBaseStreamIn& ReadCurvesBlock(CBaseStreamIn& in, GcxCurvesBlock& block) {
  uint32_t version = 0;
  in >> version;
  ReadKeys<GcxColorKey, 4>(in, block.colorKeys);
  ReadKeys<GcxScalarKey, 2>(in, block.sizeKeys);
  in >> block.alphaRange >> block.fade;
  if (version <= 1)
    block.noNearFade = false;
  else if (version == 2)
    ReadWordFlag(in, block.noNearFade);
  else
    in >> block.noNearFade;
  block.Bake();
  return in;
}

// Physics block.

void GcxPhysicsBlock::SetDefaults() {
  ageRate = 0.0f;
  spawnSpread = 0.95f;
  timeOffset = 0.0f;
  timeScale = 1.0f;
  direction = {0.0f, 1.0f, 0.0f, 6.0f};
  volume = {0.0f, 0.0f, 0.0f, 1.0f};
  spread = {0.27f, 0.27f, 0.27f, 0.0f};
  // The last component is only a placeholder, since UpdateStopTime below sets it. With kFlagNoStop
  // clear, the defaults give 6 / (2 * 1) = 3.
  stop = {30.0f, 10.0f, 0.0f, 0.0f};
  swirl = {0.0f, 1.0f, 0.0f, 0.0f};
  gravity = {0.0f, -2.45f, 0.0f, 1.0f};
  flags = kFlagWrapPhaseVariance;
  UpdateStopTime();
}

// Derives stop.w from direction.w, gravity.w and the flags, with FLT_MAX meaning no stop. Testing
// gravity.w also keeps the division from having a zero divisor. Run it again after changing any of
// the three.
void GcxPhysicsBlock::UpdateStopTime() {
  if (!(flags & kFlagNoStop) && gravity.w != 0.0f)
    stop.w = direction.w / (2.0f * gravity.w);
  else
    stop.w = FLT_MAX;
}

// direction.w and gravity.w grow by the same factor, so their ratio, and with it stop.w, stays
// valid: at scale 2, 12 / (2 * 2) is still 3. The spread and the direction's x, y, z are not
// scaled; they only have their axes converted.
void GcxPhysicsBlock::ApplyScale(const CGcxManager& manager, float elementScale) {
  const float k = manager.GetScale() * elementScale;
  direction.w *= k;
  ScaleXyz(volume, k);
  swirl.x *= k;
  ScaleXyz(gravity, k);
  gravity.w *= k;
  manager.ConvertVector4(spread, 1.0f);
  manager.ConvertVector4(volume, 1.0f);
  manager.ConvertVector4(direction, 1.0f);
  manager.ConvertVector4(gravity, 1.0f);
}

void GcxPhysicsBlock::SetTimeMapping(float x) {
  timeOffset = x;
  timeScale = 1.0f - x;
}

// Replaces the vector and keeps w, which holds the value UpdateStopTime uses.
void GcxPhysicsBlock::SetDirection(const CMatVector3& v) { direction = {v.x, v.y, v.z, direction.w}; }

void GcxPhysicsBlock::SetVolume(const CMatVector3& v) { volume = {v.x, v.y, v.z, volume.w}; }

void GcxPhysicsBlock::SetSpread(const CMatVector3& v) {
  // A spread of almost no length becomes a tiny one on all three axes, so a zero vector is not
  // stored.
  if (v.Length() < 0.00001f)
    spread = {0.0001f, 0.0001f, 0.0001f, spread.w};
  else
    spread = {v.x, v.y, v.z, spread.w};
}

void GcxPhysicsBlock::SetGravity(const CMatVector3& v) { gravity = {v.x, v.y, v.z, gravity.w}; }

void GcxPhysicsBlock::SetFlag(uint32_t bit, bool on) { ChangeBits(flags, bit, on); }

CBaseStreamIn& ReadPhysicsBlock(CBaseStreamIn& in, GcxPhysicsBlock& block) {
  uint32_t version = 0;
  in >> version;
  in >> block.ageRate >> block.spawnSpread >> block.timeOffset >> block.timeScale;
  in >> block.direction >> block.volume >> block.spread >> block.stop >> block.gravity;
  if (version >= 5)
    in >> block.swirl;
  else
    block.swirl = {0.0f, 1.0f, 0.0f, 0.0f};
  // Versions 0 and 1 have one byte instead of the flag word. Anything but 0 sets kFlagNoStop, and
  // the phase variance bit is always turned on.
  if (version <= 1) {
    uint8_t byte = (block.flags & GcxPhysicsBlock::kFlagNoStop) ? 1 : 0;
    in >> byte;
    block.flags = (byte != 0 ? GcxPhysicsBlock::kFlagNoStop : 0u) | GcxPhysicsBlock::kFlagWrapPhaseVariance;
  } else {
    in >> block.flags;
  }
  // Up to version 2 the shell setting was a flag bit. It moves into volume.w as 1 or 0, replacing
  // the value just read, and the bit is cleared.
  if (version <= 2) {
    block.volume.w = (block.flags & GcxPhysicsBlock::kFlagLegacyShell) ? 1.0f : 0.0f;
    block.flags &= ~GcxPhysicsBlock::kFlagLegacyShell;
  }
  if (block.spawnSpread == 0.0f) block.spawnSpread = 0.0001f;
  if (version <= 3) block.flags &= ~GcxPhysicsBlock::kFlagWorldSimulation;
  // Comes last because it needs the final flags; it overwrites the stop.w read from the file.
  block.UpdateStopTime();
  return in;
}

// Lighting block.

void GcxLightingBlock::SetDefaults() {
  lit = false;
  useNormalTexture = false;
  normalTextureName = "<none>";
  bend = 1.0f;
  wrap = 0.0f;
}

CBaseStreamIn& ReadLightingBlock(CBaseStreamIn& in, GcxLightingBlock& block) {
  uint32_t version = 0;
  in >> version;
  // The two changes came at different versions: the flags became single values with 3, while bend
  // and wrap already exist in 2.
  if (version <= 2) {
    ReadWordFlag(in, block.lit);
    ReadWordFlag(in, block.useNormalTexture);
  } else {
    in >> block.lit >> block.useNormalTexture;
  }
  in >> block.normalTextureName;
  if (version >= 2) {
    in >> block.bend >> block.wrap;
  } else {
    block.bend = 1.0f;
    block.wrap = 0.0f;
  }
  return in;
}

CBaseStreamOut& WriteLightingBlock(CBaseStreamOut& out, const GcxLightingBlock& block) {
  PutU32(out, 3);
  PutByte(out, block.lit ? 1 : 0);
  PutByte(out, block.useNormalTexture ? 1 : 0);
  WriteStringToStream(out, block.normalTextureName);
  PutFloat(out, block.bend);
  PutFloat(out, block.wrap);
  return out;
}

// Orbit block.

void GcxOrbitBlock::SetDefaults() {
  // The ten keys are told apart by index alone. As the setters and ComputeExtent use them: 0 holds
  // spawn spread and time mapping, 1 and 2 phase offsets and angles, 3 the amplitude, 4 and 6 the
  // quadratic and linear movement, 5 the start spread, 8 and 9 the stretching vectors.
  keys[0] = {0, 1, 0, 1};
  keys[1] = {0, 0.25f, 0.5f, 0};
  keys[2] = {1, 1, 1, 0};
  keys[3] = {1, 1, 1, 0};
  keys[4] = {0, 0, 0, 0};
  keys[5] = {0.5f, 0.5f, 0.5f, 1};
  keys[6] = {0, 2.5f, 0, 0};
  keys[7] = {0, 0, 0, 0};
  keys[8] = {0, 1, 0, 0};
  keys[9] = {2, 0, 2, 0};
  flags = 0x2;
}

void GcxOrbitBlock::ApplyScale(const CGcxManager& manager, float elementScale) {
  const float k = manager.GetScale() * elementScale;
  for (int i : {3, 4, 5, 6}) ScaleXyz(keys[i], k);
  // Converting exchanges y and z, so each index may appear only once; a second time would undo the
  // first. Keys 7, 8 and 9 are converted without being scaled.
  for (int i : {3, 5, 6, 4, 8, 9, 7}) manager.ConvertVector4(keys[i], 1.0f);
}

// Estimates a box by moving the low and high corners of the amplitude box to the start and end of
// the movement, stretching each point and including it. With the defaults, the high corner at the
// end is (1, 3.5, 1), its dot product is 3.5, and stretching by (2, 0, 2) gives (8, 3.5, 8). The
// start spread of 0.5 then widens the result to (-4.5, -1.5, -4.5) and (8.5, 4, 8.5).
CMatBox GcxOrbitBlock::ComputeExtent() const {
  const CMatVector3 r(std::fabs(keys[3].x), std::fabs(keys[3].y), std::fabs(keys[3].z));
  CMatBox box(r * -1.0f, r);
  const CMatVector3 a(std::fabs(keys[8].x), std::fabs(keys[8].y), std::fabs(keys[8].z));
  const CMatVector3 b(keys[9].x, keys[9].y, keys[9].z);
  const CMatVector3 linear(keys[6].x, keys[6].y, keys[6].z);
  const CMatVector3 quadratic(keys[4].x, keys[4].y, keys[4].z);
  // Only 0 and 1 occur, and both equal their own squares, so one weight serves the linear and the
  // quadratic part.
  const float weights[4] = {0, 1, 0, 1};
  for (int i = 0; i < 4; ++i) {
    const float w = weights[i];
    CMatVector3 p = i < 2 ? r * -1.0f : r;
    p = p + linear * w + quadratic * w;
    const float d = a.Dot(p);
    p = p + CMatVector3(b.x * p.x, b.y * p.y, b.z * p.z) * d;
    float* lo = &box.min.x;
    float* hi = &box.max.x;
    const float* q = &p.x;
    // Walks x, y, z through pointers, which relies on the three floats lying next to each other in
    // that order.
    for (int c = 0; c < 3; ++c) {
      if (q[c] < lo[c])
        lo[c] = q[c];
      else if (q[c] > hi[c])
        hi[c] = q[c];
    }
  }
  const CMatVector3 spreadOut(keys[5].x, keys[5].y, keys[5].z);
  box.min = box.min - spreadOut;
  box.max = box.max + spreadOut;
  return box;
}

void GcxOrbitBlock::SetSpawnSpread(float x) {
  keys[0].x = 0.0f;
  // Zero, negative and NaN spreads become 0.0001, so y is positive; ReadOrbitBlock replaces a
  // stored zero in the same way.
  keys[0].y = x > 0.0f ? x : 0.0001f;
}

void GcxOrbitBlock::SetTimeMapping(float x) {
  keys[0].z = x;
  keys[0].w = 1.0f - x;
}

void GcxOrbitBlock::SetPhases(const float offsets[3], const float cycles[3]) {
  keys[1] = {offsets[0], offsets[1], offsets[2], 0.0f};
  // Cycles are stored as radians: half a cycle becomes pi. The offsets above are stored as given.
  keys[2] = {MAT_TWO_PI * cycles[0], MAT_TWO_PI * cycles[1], MAT_TWO_PI * cycles[2], 0.0f};
}

void GcxOrbitBlock::SetAmplitude(const CMatVector3& v) { keys[3] = {v.x, v.y, v.z, keys[3].w}; }

void GcxOrbitBlock::SetStartSpread(const CMatVector3& v) { keys[5] = {v.x, v.y, v.z, keys[5].w}; }

void GcxOrbitBlock::SetFlag(uint32_t bit, bool on) { ChangeBits(flags, bit, on); }

CBaseStreamIn& ReadOrbitBlock(CBaseStreamIn& in, GcxOrbitBlock& block) {
  uint32_t version = 0;
  in >> version;
  for (CMatVector4& key : block.keys) in >> key;
  in >> block.flags;
  if (block.keys[0].y == 0.0f) block.keys[0].y = 0.0001f;
  return in;
}

// Cluster block.

void GcxClusterBlock::SetDefaults() {
  clusterCount = 10;
  clusterFlags = 0;
  extent = {5.0f, 1.0f, 5.0f};
  placement = 0;
}

// Scales first and converts with factor 1, so the scale is applied once.
void GcxClusterBlock::ApplyScale(const CGcxManager& manager, float elementScale) {
  extent = extent * (manager.GetScale() * elementScale);
  manager.ConvertVector(extent, 1.0f);
}

void GcxClusterBlock::SetFlag(uint32_t bit, bool on) { ChangeBits(clusterFlags, bit, on); }

CBaseStreamIn& ReadClusterBlock(CBaseStreamIn& in, GcxClusterBlock& block) {
  uint32_t version = 0;
  in >> version >> block.clusterCount >> block.clusterFlags >> block.placement;
  in >> block.extent.x >> block.extent.y >> block.extent.z;
  return in;
}

CBaseStreamOut& WriteClusterBlock(CBaseStreamOut& out, const GcxClusterBlock& block) {
  PutU32(out, 1);
  PutU32(out, block.clusterCount);
  PutU32(out, block.clusterFlags);
  PutU32(out, block.placement);
  PutFloat(out, block.extent.x);
  PutFloat(out, block.extent.y);
  PutFloat(out, block.extent.z);
  return out;
}

// Trail block.

void GcxTrailBlock::SetDefaults() {
  textureName = "trails1.dds";
  blendMode = 1;
  nodeCount = 20;
  nodeLifetime = 0.5f;
  textureMapping = {0.5f, 0.0f, 10.0f, 0.0f};
  startPoint = {0.0f, 0.0f, 0.0f, 0.0f};
  widthVariation = 0.0f;
  trailFlags = 0;
}

void GcxTrailBlock::ApplyScale(const CGcxManager& manager, float elementScale) {
  const float k = manager.GetScale() * elementScale;
  ScaleXyz(startPoint, k);
  // ScaleXyz skips w, so it is scaled here by the same factor; the conversion below leaves it
  // alone.
  startPoint.w *= k;
  manager.ConvertVector4(startPoint, 1.0f);
}

void GcxTrailBlock::SetFlag(uint32_t bit, bool on) { ChangeBits(trailFlags, bit, on); }

// One layout serves every version: the number is read to get past it and chooses nothing. The
// order matches WriteTrailBlock field by field.
CBaseStreamIn& ReadTrailBlock(CBaseStreamIn& in, GcxTrailBlock& block) {
  uint32_t version = 0;
  in >> version >> block.blendMode >> block.textureName >> block.nodeCount >> block.nodeLifetime;
  in >> block.textureMapping >> block.startPoint >> block.trailFlags >> block.widthVariation;
  return in;
}

CBaseStreamOut& WriteTrailBlock(CBaseStreamOut& out, const GcxTrailBlock& block) {
  PutU32(out, 1);
  PutI32(out, block.blendMode);
  WriteStringToStream(out, block.textureName);
  PutI32(out, block.nodeCount);
  PutFloat(out, block.nodeLifetime);
  PutVector4(out, block.textureMapping);
  PutVector4(out, block.startPoint);
  PutU32(out, block.trailFlags);
  PutFloat(out, block.widthVariation);
  return out;
}

// Lightning block.

void GcxLightningBlock::SetDefaults() {
  textureName = "lightning.dds";
  blendMode = 2;
  nodeCount = 20;
  lifetime = 10.5f;
  strikePeriod = 0.06f;
  spreadTime = 0.05f;
  lightningFlags = 0;
  stripWidth = 0.25f;
  stripCount = 1;
}

void GcxLightningBlock::SetFlag(uint32_t bit, bool on) { ChangeBits(lightningFlags, bit, on); }

CBaseStreamIn& ReadLightningBlock(CBaseStreamIn& in, GcxLightningBlock& block) {
  uint32_t version = 0;
  in >> version >> block.blendMode >> block.textureName >> block.nodeCount >> block.lifetime;
  in >> block.strikePeriod >> block.spreadTime >> block.lightningFlags >> block.stripWidth >>
      block.stripCount;
  return in;
}

CBaseStreamOut& WriteLightningBlock(CBaseStreamOut& out, const GcxLightningBlock& block) {
  PutU32(out, 2);
  PutI32(out, block.blendMode);
  WriteStringToStream(out, block.textureName);
  // The node count takes one byte here, unlike the four bytes it has in the trail block.
  PutByte(out, block.nodeCount);
  PutFloat(out, block.lifetime);
  PutFloat(out, block.strikePeriod);
  PutFloat(out, block.spreadTime);
  PutU32(out, block.lightningFlags);
  PutFloat(out, block.stripWidth);
  PutI32(out, block.stripCount);
  return out;
}

}  // namespace glowcraft

/*
 * Builds emitter templates from a stream record, from defaults or from another template, and
 * derives from their parameter blocks what the elements share. Each constructor first takes a use
 * of the shared vertex family, then fills the blocks, then calls Finish, which needs both. The
 * template flags decide the rest: in GPU mode the vertex program gets the motion parameters and
 * the box is estimated, otherwise a seed table is built for particles stepped in world space.
 * After the blocks change, Rebuild repeats the derivation.
 */
#include "glowcraft/kinds/CGcxPtlEmitterTemplate.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>

#include "glowcraft/base/CBaseStream.h"
#include "glowcraft/kinds/CGcxPtlEmitterElement.h"
#include "glowcraft/kinds/GcxParticleKindShared.h"
#include "glowcraft/runtime/CGcxEffect.h"
#include "glowcraft/runtime/CGcxEffectTemplate.h"
#include "glowcraft/runtime/CGcxManager.h"
#include "glowcraft/shaders/CShdVS_Emitter.h"
#include "glowcraft/shaders/GcxShaderRegisterMaps.h"

namespace glowcraft {

namespace {

using GcxEmitterFamily = GcxSharedFamily<CShdVS_Emitter>;

constexpr uint32_t kMaskFog = 0x400;

const GcxEmitterRegisterMap& CurrentMap(const CShdVS_Emitter* family) {
  return CurrentRegisterMap<GcxEmitterRegisterMap>(family);
}

// Putting the bits together byte by byte makes the result independent of the host's byte order: 00
// 00 80 3F becomes 0x3F800000, which is 1.0.
float LittleFloat(const unsigned char* bytes) {
  uint32_t bits =
      uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
  float value;
  std::memcpy(&value, &bits, 4);
  return value;
}

CMatVector4 LittleVector(const unsigned char* bytes) {
  return {LittleFloat(bytes), LittleFloat(bytes + 4), LittleFloat(bytes + 8), LittleFloat(bytes + 12)};
}

CMatVector3 Times(const CMatVector3& a, const CMatVector3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
CMatVector3 Xyz(const CMatVector4& v) { return {v.x, v.y, v.z}; }

}  // namespace

// Box estimator.

GcxBoxEstimator::GcxBoxEstimator(const GcxEmitterBlocks& blocks) : m_blocks(blocks) {
  // The margin is fixed here, while Compute reads the blocks through the reference. A change to
  // swirl or size therefore needs a new estimator, which Finish and Rebuild make. A swirl of 1, a
  // size of 2 and a frame size of 1 give 1 + 1.2 = 2.2.
  const float m = blocks.physics.swirl.x + blocks.curves.maxSize * blocks.material.maxFrameSize * 0.6f;
  m_margin = {m, m, m};
}

// Samples the path formula at its extreme starts, directions, speeds and times, and boxes the
// results. The times are birth, end of life and the moments inside the life where gravity turns
// the motion round on an axis.
CMatBox GcxBoxEstimator::Compute(const CMatVector3& g, float drag) const {
  const GcxPhysicsBlock& physics = m_blocks.physics;
  const CMatVector3 d = Xyz(physics.direction);
  const float s = physics.direction.w;
  const CMatVector3 spread = Xyz(physics.spread);
  const CMatVector3 extent = Xyz(physics.volume);
  const float stop = physics.stop.w;
  const float lifetime = m_blocks.emitter.lifetime;
  const CMatVector3 b = d * s;
  // These are the fastest and slowest speeds BuildSeedTable can give: a spread.w of 0.25 yields
  // factors 1 and 0.75.
  const float factors[2] = {1.0f, 1.0f - physics.spread.w};
  // Room for both ends of the life plus one turning time for each of the two factors on each of
  // the three axes.
  float times[2 + 2 * 3] = {0.0f, lifetime};
  int timeCount = 2;
  for (float f : factors) {
    for (int k = 0; k < 3; ++k) {
      const float a = g[k] * lifetime;
      const float bk = b[k] * f * lifetime - drag * lifetime * lifetime * f;
      if (a == 0.0f) continue;
      // Without drag this is where b * f * t + g * t * t peaks: b = 10, f = 1, g = -5 and a
      // lifetime of 2 give a = -10, bk = 20 and t = 1. An axis without gravity has no such point
      // and was skipped above, which also avoids dividing by zero.
      const float t = -bk / (2.0f * a);
      if (t > 0.0f && t < lifetime) times[timeCount++] = t;
    }
  }
  // The tips of the axes are enough for the spread: it is a unit vector scaled per axis, so its
  // reach along an axis is greatest at that axis's tip.
  static const CMatVector3 kAxes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  CMatBox box;
  for (int i = 0; i < 6; ++i) {
    const CMatVector3 corner = Times(kAxes[i], extent);
    if (i == 0)
      box = CMatBox(corner, corner);
    else
      box.Extend(corner);
    for (int j = 0; j < 6; ++j) {
      // The direction carries the speed once, through the factor s x f.
      const CMatVector3 v = d + Times(spread, kAxes[j]);
      for (int n = 0; n < timeCount; ++n) {
        float t = times[n];
        // Gravity uses the time before the clamp below, so it goes on pulling after the particle's
        // own motion has stopped. With a stop of 1 and t = 2, gravity counts 4 times g while the
        // velocity counts one second.
        const CMatVector3 gravityTerm = g * (t * t);
        if (t > stop) t = stop;
        for (float f : factors) box.Extend(corner + v * (s * f * t) - v * (t * t * f * drag) + gravityTerm);
      }
    }
  }
  box.min = box.min - m_margin;
  box.max = box.max + m_margin;
  return box;
}

// Shared vertex family.

void CGcxPtlEmitterTemplate::AcquireEmitterShaders(CGcxManager* manager) {
  GcxEmitterFamily::Acquire(manager);
}
void CGcxPtlEmitterTemplate::ReleaseEmitterShaders() { GcxEmitterFamily::Release(); }
CShdVS_Emitter* CGcxPtlEmitterTemplate::GetEmitterFamily() { return GcxEmitterFamily::Current(); }
int CGcxPtlEmitterTemplate::GetEmitterShaderUses() { return GcxEmitterFamily::Uses(); }

// Construction.

CGcxPtlEmitterTemplate::CGcxPtlEmitterTemplate(CGcxEffectTemplate* owner, const std::string& name,
                                               CBaseStreamIn& in, float scale)
    : CGcxRenderElementTemplate(CGcxEffectTemplate::kEmitterCode, owner, name) {
  AcquireEmitterShaders(GetManager());
  uint16_t version = 0;
  in >> version;
  // Version 9 is on both sides of the change: it has the common block but still the old physics
  // layout.
  if (version >= 9) ReadCommonBlock(in);
  ReadEmitterBlock(in, m_blocks.emitter);
  ReadMaterialBlock(in, m_blocks.material);
  ReadCurvesBlock(in, m_blocks.curves);
  GcxPhysicsBlock& physics = m_blocks.physics;
  if (version <= 9) {
    physics.SetDefaults();
    unsigned char legacy[kLegacyPhysicsBytes];
    // A failed read leaves the defaults standing. Of the old bytes, only the first 80 and the byte
    // at 96 are used.
    if (in.Read(legacy, kLegacyPhysicsBytes)) {
      physics.ageRate = LittleFloat(legacy);
      physics.spawnSpread = LittleFloat(legacy + 4);
      physics.timeOffset = LittleFloat(legacy + 8);
      physics.timeScale = LittleFloat(legacy + 12);
      physics.direction = LittleVector(legacy + 16);
      physics.gravity = LittleVector(legacy + 32);
      physics.volume = LittleVector(legacy + 48);
      physics.spread = LittleVector(legacy + 64);
      // This replaces the default flags altogether, so a converted record has phase wrapping and,
      // if the old byte is set, the no-stop flag.
      physics.flags =
          GcxPhysicsBlock::kFlagWrapPhaseVariance | (legacy[96] != 0 ? GcxPhysicsBlock::kFlagNoStop : 0u);
    }
    // None of the fields copied above is the stop time, so it is brought up to date once they are
    // final.
    physics.UpdateStopTime();
    m_blocks.lighting.SetDefaults();
  } else if (version == 10) {
    ReadPhysicsBlock(in, physics);
    m_blocks.lighting.SetDefaults();
  } else {
    ReadPhysicsBlock(in, physics);
    ReadLightingBlock(in, m_blocks.lighting);
  }
  if (CGcxManager* manager = GetManager()) {
    // Scaling comes before Finish so that the setup, the seeds and the box margin are derived from
    // scaled values.
    physics.ApplyScale(*manager, scale);
    m_blocks.material.ApplyScale(*manager, scale);
    m_blocks.curves.ApplyScale(*manager, scale);
  }
  Finish();
}

CGcxPtlEmitterTemplate::CGcxPtlEmitterTemplate(CGcxEffectTemplate* owner, const std::string& name)
    : CGcxRenderElementTemplate(CGcxEffectTemplate::kEmitterCode, owner, name) {
  AcquireEmitterShaders(GetManager());
  SetDefaults();
  Finish();
}

// The source's blocks are copied as they stand and must not go through ApplyScale a second time.
// Textures, seeds and estimator are made anew, since each template releases its own.
CGcxPtlEmitterTemplate::CGcxPtlEmitterTemplate(const CGcxPtlEmitterTemplate& source,
                                               CGcxEffectTemplate* owner)
    : CGcxRenderElementTemplate(CGcxEffectTemplate::kEmitterCode, source, owner), m_blocks(source.m_blocks) {
  AcquireEmitterShaders(GetManager());
  Finish();
}

// The order matters: UpdateShaderSetup reads the flags set by UpdateTemplateFlags and the textures
// acquired before it, and the shape must be in range before it selects mask bits.
void CGcxPtlEmitterTemplate::Finish() {
  // A shape without a program variant draws as a billboard.
  if (m_blocks.material.shape < 0 || m_blocks.material.shape > 3) m_blocks.material.shape = 0;
  AcquireTextures();
  UpdateTemplateFlags();
  UpdateFrameVector();
  UpdateShaderSetup();
  m_boxEstimator = std::make_unique<GcxBoxEstimator>(m_blocks);
}

CGcxPtlEmitterTemplate::~CGcxPtlEmitterTemplate() {
  m_seedTable.reset();
  ReleaseTextures();
  ReleaseEmitterShaders();
}

CGcxEffectElementTemplate* CGcxPtlEmitterTemplate::Read(CGcxEffectTemplate* owner, const std::string& name,
                                                        CBaseStreamIn& in, float scale) {
  return new (std::nothrow) CGcxPtlEmitterTemplate(owner, name, in, scale);
}

// Resets the blocks and the frame vector only; flags, textures, shader setup and seeds still match
// the old blocks until Finish or Rebuild runs.
void CGcxPtlEmitterTemplate::SetDefaults() {
  m_blocks.emitter.SetDefaults();
  m_blocks.emitter.SetLifetime(1.5f);
  m_blocks.material.SetDefaults();
  m_blocks.curves.SetDefaults();
  m_blocks.physics.SetDefaults();
  m_blocks.lighting.SetDefaults();
  if (CGcxManager* manager = GetManager()) {
    m_blocks.physics.ApplyScale(*manager, 1.0f);
    m_blocks.material.ApplyScale(*manager, 1.0f);
    m_blocks.curves.ApplyScale(*manager, 1.0f);
  }
  UpdateFrameVector();
}

// Derived state.

void CGcxPtlEmitterTemplate::AcquireTextures() {
  m_textures.Acquire(GetManager(), m_blocks.material, m_blocks.lighting);
}

void CGcxPtlEmitterTemplate::ReleaseTextures() { m_textures.Release(GetManager()); }

void CGcxPtlEmitterTemplate::UpdateTemplateFlags() {
  SetDuration(m_blocks.emitter.lifetime);
  SetFlag(kFlagDepthGroup, true);
  const bool lit = m_blocks.lighting.lit;
  SetFlag(kFlagLit, lit);
  SetFlag(kFlagPointLit, lit);
  // IsGpuMode reads this flag, not the physics block, so a changed simulation flag takes effect
  // only once this method has run.
  SetFlag(kTemplateFlagGpu, !(m_blocks.physics.flags & GcxPhysicsBlock::kFlagWorldSimulation));
}

void CGcxPtlEmitterTemplate::UpdateFrameVector() { m_frameVector = ParticleFrameVector(m_blocks.material); }

void CGcxPtlEmitterTemplate::UpdateShaderSetup() {
  const CGcxManager* manager = GetManager();
  const uint32_t managerFlags = manager ? manager->GetFlags() : 0;
  const GcxMaterialBlock& material = m_blocks.material;
  const GcxLightingBlock& lighting = m_blocks.lighting;
  uint32_t mask = ParticleBaseMask(managerFlags, material, lighting, HasFlag(kFlagLit));
  if (m_blocks.physics.flags & GcxPhysicsBlock::kFlagWrapPhaseVariance)
    mask |= kParticleMaskWrapPhaseVariance;
  if (managerFlags & kManagerFlagFog) mask |= kMaskFog;
  // Stepped particles reach the program in world space, which matches the element putting the bare
  // camera in its view registers.
  if (!IsGpuMode()) mask = (mask & ~kParticleMaskWrapPhaseVariance) | kParticleMaskWorldCoordinates;
  mask |= ShapeMaskBits(material.shape);
  m_featureMask = mask;

  GcxRenderSetup& setup = RenderSetup();
  // Two primitives per particle; elements halve this number again to size their store.
  setup.primitiveCount =
      int32_t(std::min(m_blocks.emitter.particleCount, GcxEmitterBlock::kMaxParticles)) * 2;
  CShdVS_Emitter* family = GetEmitterFamily();
  setup.vertexShader = family ? family->GetShader(mask) : -1;
  DropUnmappedLighting(*this, CurrentMap(family));
  setup.blendMode = material.blendMode;
  // Blend mode 0 cuts pixels by an alpha test at 0.5; the other modes leave the test off.
  setup.alphaReference = setup.blendMode == 0 ? 0.5f : 0.0f;
  setup.alphaTest = setup.blendMode == 0;

  SelectParticlePixelProgram(*this, material, lighting, (managerFlags & kManagerFlagFog) != 0, m_textures);

  if (!IsGpuMode())
    BuildSeedTable(uint32_t(setup.primitiveCount / 2));
  else
    m_seedTable.reset();
}

// Fills a new table and installs it only when complete. Without a manager there are no random
// records, and the table stays null.
void CGcxPtlEmitterTemplate::BuildSeedTable(uint32_t count) {
  m_seedTable.reset();
  const CGcxManager* manager = GetManager();
  if (!manager) return;
  // Seed i is made from random record i, so there can be no more seeds than records.
  count = std::min<uint32_t>(count, CGcxManager::kRandomEntries);
  auto table = std::make_unique<GcxSeedTable>();
  table->seeds.reset(new GcxParticleSeed[count > 0 ? count : 1]);
  table->count = count;
  const GcxPhysicsBlock& physics = m_blocks.physics;
  const CMatVector3 spread = Xyz(physics.spread);
  const CMatVector3 extent = Xyz(physics.volume);
  const GcxRandomEntry* random = manager->GetRandomTable();
  for (uint32_t i = 0; i < count; ++i) {
    const GcxRandomEntry& entry = random[i];
    GcxParticleSeed& seed = table->seeds[i];
    const float c = float(entry.color & 0xFF);
    seed.phase = entry.weight * physics.spawnSpread;
    // The low colour byte picks the speed between the slowest and the full one. With c = 51, a
    // spread.w of 0.5 and a speed of 10: 0.2 - 1 = -0.8, times 0.5 plus 1 is 0.6, giving 6.
    seed.speed = ((c / 255.0f - 1.0f) * physics.spread.w + 1.0f) * physics.direction.w;
    CMatVector3 d = Times(entry.direction, spread);
    const float length = d.Length();
    // Normalizing between the two multiplications puts the offset on the surface of the spread's
    // ellipsoid. A length near zero is not divided, so with no spread the emitter's own direction
    // remains.
    if (length > 1.1920929e-07f) d = d / length;
    seed.direction = Times(d, spread) + Xyz(physics.direction);
    const CMatVector3& v = entry.offset;
    const float vLength = v.Length();
    const CMatVector3 unit = vLength > 0.0f ? v / vLength : CMatVector3(0, 0, 0);
    // volume.w moves the start from its random place towards the unit sphere: an offset of length
    // 0.4 with a w of 0.5 ends at 0.7, and a w of 1 puts it on the shell. A zero offset stays at
    // the centre.
    seed.position = Times(v + (unit - v) * physics.volume.w, extent);
  }
  m_seedTable = std::move(table);
}

// Render data.

void CGcxPtlEmitterTemplate::ElementBindings(GcxElementBindingList& out) const {
  // The last argument of each add is an index into the element's constant block and must agree
  // with the slots the element writes. The final entry, 6 registers from 20, ends exactly at the
  // block's 26.
  const CShdVS_Emitter* family = GetEmitterFamily();
  const GcxEmitterRegisterMap& map = CurrentMap(family);
  const CGcxManager* manager = GetManager();
  const bool fog = manager && (manager->GetFlags() & kManagerFlagFog);
  const auto add = [&out](int32_t slot, uint8_t registers, uint8_t constant) {
    out.Add(slot, registers, constant);
  };
  // Stepped particles have had gravity applied by the store, so the program needs it only in GPU
  // mode.
  if (IsGpuMode()) add(map.acceleration, 1, 0);
  add(map.alphaFog, 1, 1);
  add(map.nearFade, 1, 2);
  add(map.time, 1, 3);
  if (fog) add(map.fogColor, 1, 4);
  add(map.viewRows, 3, 5);
  add(map.projection, 4, 8);
  add(map.elementTransform, 5, 12);
  if (HasFlag(kFlagLit)) add(map.ambientDirectional, 3, 17);
  if (HasFlag(kFlagLit) && HasFlag(kFlagPointLit)) add(map.pointLights, 6, 20);
}

void CGcxPtlEmitterTemplate::FillRenderData(GcxRenderData& data) {
  data.primitiveCount = RenderSetup().primitiveCount;
  CShdVS_Emitter* family = GetEmitterFamily();
  GcxBindingWriter bindings(data);
  bindings.AddLiterals(family, m_featureMask);
  const bool gpu = IsGpuMode();
  UseSharedParticleBuffers(data, GetManager(), gpu ? 3 : 1);

  const GcxEmitterRegisterMap& map = CurrentMap(family);
  bindings.AddMaterial(map, m_blocks.material, m_blocks.curves, m_frameVector);
  // Six registers are read straight out of the physics block starting at ageRate, so the order and
  // packing of its members from there on must match what the program expects.
  if (gpu) bindings.Add(map.motion, 6, &m_blocks.physics.ageRate);
  bindings.EndTemplateBindings();

  GcxElementBindingList elementBindings;
  // An element's constructor asks for this list again to attach its own constants, so both calls
  // must see the same flags and manager state.
  ElementBindings(elementBindings);
  bindings.AddElementBindings(elementBindings);
}

// Copies, rebuilds and elements.

CGcxEffectElement* CGcxPtlEmitterTemplate::CreateElement(CGcxEffect* effect) {
  auto* element = new (std::nothrow) CGcxPtlEmitterElement(effect, this);
  // The responder is told after construction, so it receives a complete element, and it hears
  // nothing when the allocation failed.
  if (element && effect && effect->GetResponder())
    effect->GetResponder()->OnEmitterElement(element, GetResponderIndex());
  return element;
}

CGcxEffectElementTemplate* CGcxPtlEmitterTemplate::Clone(CGcxEffectTemplate* owner) {
  return new (std::nothrow) CGcxPtlEmitterTemplate(*this, owner);
}

void CGcxPtlEmitterTemplate::Rebuild(bool full) {
  // Releasing before acquiring lets a sole user drop the family and get a fresh one; while other
  // templates hold uses, the same family stays.
  ReleaseEmitterShaders();
  AcquireEmitterShaders(GetManager());
  // A partial rebuild keeps the textures already held, so a change of texture in the blocks needs
  // the full one.
  if (full) {
    ReleaseTextures();
    AcquireTextures();
  }
  UpdateTemplateFlags();
  UpdateFrameVector();
  UpdateShaderSetup();
  m_boxEstimator = std::make_unique<GcxBoxEstimator>(m_blocks);
}

}  // namespace glowcraft

// Particle emitters read from writer-made records on the recording layer: record versions, template flags,
// feature masks and render setup, the bindings of a new element, the drawn count, the world simulation,
// gravity turned by the element, saved states, and the box estimate against a reference of the motion.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "glowcraft/base/CBaseMemoryStreamIn.h"
#include "glowcraft/base/CBaseMemoryStreamOut.h"
#include "glowcraft/kinds/CGcxPtlEmitterElement.h"
#include "glowcraft/kinds/CGcxPtlEmitterTemplate.h"
#include "glowcraft/kinds/GcxParticleKinds.h"
#include "glowcraft/runtime/CGcxEffect.h"
#include "glowcraft/runtime/CGcxEffectTemplate.h"
#include "glowcraft/runtime/CGcxManager.h"
#include "glowcraft/shaders/CShdVS_Emitter.h"
#include "glowcraft/shaders/GcxShaderRegisterMaps.h"
#include "glowcraft/testing/CGcxRecordingLayer.h"
#include "tools/effectwriter/CFmtEffectBlocks.h"
#include "tools/effectwriter/CFmtEffectWriter.h"

namespace glowcraft {
namespace emitter_test {

// One emitter record. The version decides which of these blocks Body writes and in which layout,
// so a block can be filled in here and still be missing from the file.
struct Record {
  uint16_t version = 11;
  CFmtEmitterBlock emitter;
  CFmtMaterialBlock material;
  CFmtCurvesBlock curves;
  CFmtPhysicsBlock physics;
  CFmtLightingBlock lighting;
  uint32_t commonFlags = 0x11;
};

std::string Body(const Record& r) {
  std::string body;
  body += char(r.version & 0xFF);
  body += char(r.version >> 8);
  // Version 8 has no common block, 9 adds it but keeps the old physics layout, 10 brings the new
  // physics, and 11 appends lighting. So commonFlags has no effect below 9, nor lighting below 11.
  if (r.version >= 9) {
    CFmtEffectCommonBlock common;
    common.flags = r.commonFlags;
    body += CFmtEffectWriter::CommonBlock(common);
  }
  body += CFmtEffectBlocks::Write(r.emitter) + CFmtEffectBlocks::Write(r.material) +
          CFmtEffectBlocks::Write(r.curves);
  if (r.version <= 9)
    body += CFmtEffectBlocks::WriteLegacyPhysics(r.physics);
  else
    body += CFmtEffectBlocks::Write(r.physics);
  if (r.version >= 11) body += CFmtEffectBlocks::Write(r.lighting);
  return body;
}

std::string File(const std::vector<Record>& records) {
  CFmtEffectFile file;
  for (const Record& r : records) {
    CFmtEffectRecord& record = file.records.emplace_back();
    record.name = "e";
    record.code = CFmtEffectWriter::kEmitterCode;
    record.body = Body(r);
  }
  return CFmtEffectWriter::Write(file);
}

class EmitterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterParticleKinds();
    Make(0x13);
  }
  void TearDown() override { Reset(); }
  // Replaces the manager, and with it the flags that templates are built under. Everything made by
  // the old manager is released first, so a test must load again afterwards and drop earlier
  // pointers.
  void Make(uint32_t flags) {
    Reset();
    manager.reset(new CGcxManager(layer, flags, 1.0f));
  }
  // Effects go before the templates that made them, and templates before their manager.
  void Reset() {
    effects.clear();
    templates.clear();
    manager.reset();
  }
  // Returns the first record's template, or null when nothing was read. Earlier loads stay alive
  // until Reset, and Play takes the latest one.
  CGcxPtlEmitterTemplate* Load(const std::vector<Record>& records) {
    responder.files["fx"] = File(records);
    templates.emplace_back(static_cast<CGcxEffectTemplate*>(manager->CreateEffectTemplate("fx", &responder)));
    const auto& list = templates.back()->GetElementTemplates();
    return list.empty() ? nullptr : static_cast<CGcxPtlEmitterTemplate*>(list[0]);
  }
  CGcxPtlEmitterTemplate* Load(const Record& r) { return Load(std::vector<Record>{r}); }
  CGcxEffect* Play() {
    effects.emplace_back(static_cast<CGcxEffect*>(templates.back()->CreateEffect(&effectResponder)));
    return effects.back().get();
  }
  static CGcxPtlEmitterElement* At(CGcxEffect* effect, size_t i = 0) {
    return static_cast<CGcxPtlEmitterElement*>(effect->GetElements().at(i));
  }
  // Physics flag 0x8 takes the particles out of GPU mode: they are simulated on the CPU in world
  // coordinates and kept in a particle store.
  static Record World() {
    Record r;
    r.physics.flags = 0x8;
    return r;
  }

  CGcxRecordingLayer layer;
  CGcxRecordingTemplateResponder responder;
  CGcxRecordingEffectResponder effectResponder;
  struct Deleter {
    void operator()(GcxManager* m) const { m->Release(); }
    void operator()(GcxEffectTemplate* t) const { t->Release(); }
    void operator()(GcxEffect* e) const { e->Release(); }
  };
  std::unique_ptr<CGcxManager, Deleter> manager;
  std::vector<std::unique_ptr<CGcxEffectTemplate, Deleter>> templates;
  std::vector<std::unique_ptr<CGcxEffect, Deleter>> effects;
};

TEST_F(EmitterTest, RecordVersionsReadTheirBlocks) {
  struct Case {
    uint16_t version;
    bool common;  // a common block without the depth-group flag shows
    bool legacy;  // the physics came from the old record
    bool lightingRead;
  };
  for (const Case& c : {Case{8, false, true, false}, Case{9, true, true, false}, Case{10, true, false, false},
                        Case{11, true, false, true}}) {
    SCOPED_TRACE(c.version);
    Record r;
    r.version = c.version;
    r.commonFlags = 0x1;
    // The swirl and lighting values below differ from the template's defaults, so the checks can
    // tell a block that was read from one that was skipped. Version 10, for example, must show
    // swirl 0.25 from the new physics but a bend of 1, since it carries no lighting.
    r.physics.timing[1] = 0.5f;
    r.physics.version = 5;
    r.physics.swirl[0] = 0.25f;
    r.lighting.lit = 1;
    r.lighting.bend = 0.75f;
    CGcxPtlEmitterTemplate* t = Load(r);
    ASSERT_NE(t, nullptr);
    const GcxEmitterBlocks& b = t->Blocks();
    EXPECT_FLOAT_EQ(b.physics.spawnSpread, 0.5f);
    // The old record has no swirl: the defaults' stays.
    EXPECT_FLOAT_EQ(b.physics.swirl.x, c.legacy ? 0.0f : 0.25f);
    EXPECT_EQ(b.lighting.lit, c.lightingRead);
    EXPECT_FLOAT_EQ(b.lighting.bend, c.lightingRead ? 0.75f : 1.0f);
    // Without a common block the flags keep the default's repeat and box bits.
    EXPECT_EQ(t->HasFlag(CGcxEffectElementTemplate::kFlagRepeat), true);
    EXPECT_TRUE(t->HasFlag(CGcxEffectElementTemplate::kFlagDepthGroup));
    EXPECT_EQ(responder.renderTemplates.back(), static_cast<GcxEffectRenderElementTemplate*>(t));
  }
}

TEST_F(EmitterTest, TheOldPhysicsRecordsByte96MeansNoStop) {
  Record r;
  r.version = 9;
  r.physics.flags = 1;
  const CGcxPtlEmitterTemplate* t = Load(r);
  ASSERT_NE(t, nullptr);
  // Only bit 0x1 was written; reading the old layout adds 0x2 and an unreachable stop time, since
  // motion is capped with the smaller of time and stop.w (see Reference).
  EXPECT_EQ(t->Blocks().physics.flags, 0x3u);
  EXPECT_EQ(t->Blocks().physics.stop.w, FLT_MAX);
}

TEST_F(EmitterTest, MasksFlagsAndSetupFollowTheBlocks) {
  // Manager flag 0x1 gives mask bit 0x80, animation 0x4, and physics flag 0x2 gives 0x100. World
  // coordinates, physics flag 0x8, give 0x200 and suppress 0x100. So the billboard is 0x8 + 0x80 +
  // 0x100 = 0x188, while the world case with 0xA is 0x8 + 0x200 = 0x208.
  struct Case {
    const char* name;
    uint32_t managerFlags;
    int32_t shape;
    uint32_t animated;
    uint32_t physicsFlags;
    uint32_t mask;
  };
  // The shape bits, animation, the compact vertices, wrap-phase variance and world coordinates.
  for (const Case& c :
       {Case{"billboard", 0x13, 0, 0, 2, 0x188}, Case{"spark", 0x13, 2, 1, 0, 0x38 | 0x4 | 0x80},
        Case{"plate", 0x12, 3, 0, 2, 0x178}, Case{"world", 0x12, 0, 0, 0xA, 0x208},
        Case{"shape 7 is a billboard", 0x12, 7, 0, 0, 0x8}}) {
    SCOPED_TRACE(c.name);
    Make(c.managerFlags);
    Record r;
    r.material.shape = c.shape;
    r.material.animated = c.animated;
    r.material.frames = {CFmtAtlasFrame{}, CFmtAtlasFrame{}};
    r.physics.flags = c.physicsFlags;
    CGcxPtlEmitterTemplate* t = Load(r);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetFeatureMask(), c.mask);
    EXPECT_NE(t->GetRenderSetup()->vertexShader, -1);
    EXPECT_NE(t->GetRenderSetup()->pixelShader, -1);
    EXPECT_EQ(t->IsGpuMode(), !(c.physicsFlags & 0x8));
    // Only CPU simulation needs the seeds, one for each of the 250 default particles.
    EXPECT_EQ(t->GetSeedTable() != nullptr, !t->IsGpuMode());
    if (t->GetSeedTable()) EXPECT_EQ(t->GetSeedTable()->count, 250u);
  }
}

TEST_F(EmitterTest, FramesAndBlendSetTheFrameVectorAndAlphaTest) {
  // Four frames give a scale just under 4 for still particles and just under 3 for animated ones,
  // which also bind one register more than there are frames. Blend mode 0 turns the alpha test on
  // with reference 0.5; the other case has it off.
  struct Case {
    uint32_t animated;
    int32_t blend;
    float frameX;
    float alphaReference;
  };
  for (const Case& c : {Case{1, 0, 2.9999f, 0.5f}, Case{0, 1, 3.9999f, 0.0f}}) {
    Record r;
    r.material.animated = c.animated;
    r.material.blendMode = c.blend;
    r.material.frames.assign(4, CFmtAtlasFrame{});
    CGcxPtlEmitterTemplate* t = Load(r);
    ASSERT_NE(t, nullptr);
    EXPECT_FLOAT_EQ(t->GetFrameVector().x, c.frameX);
    EXPECT_EQ(t->GetRenderSetup()->alphaReference, c.alphaReference);
    EXPECT_EQ(t->GetRenderSetup()->alphaTest, c.blend == 0);
    CGcxEffect* effect = Play();
    const GcxRenderData* data = At(effect)->GetRenderData();
    const auto& map = *reinterpret_cast<const GcxEmitterRegisterMap*>(
        CGcxPtlEmitterTemplate::GetEmitterFamily()->currentRegisterMap);
    bool found = false;
    for (int i = 0; i < data->templateBindingCount; ++i)
      if (data->bindings[i].registerIndex == map.textureFrames) {
        EXPECT_EQ(data->bindings[i].count, c.animated ? 5 : 4);
        found = true;
      }
    EXPECT_TRUE(found);
  }
}

TEST_F(EmitterTest, TheDefaultTemplate) {
  responder.files["fx"] = CFmtEffectWriter::Write(CFmtEffectFile{});
  templates.emplace_back(static_cast<CGcxEffectTemplate*>(manager->CreateEffectTemplate("fx", &responder)));
  // Constructed directly under an empty effect template, so no record overrides the defaults.
  // Being a local, it is destroyed before TearDown releases its parent and the manager.
  CGcxPtlEmitterTemplate t(templates.back().get(), "d");
  const GcxEmitterBlocks& b = t.Blocks();
  EXPECT_EQ(b.emitter.particleCount, 250u);
  EXPECT_FLOAT_EQ(b.emitter.lifetime, 1.5f);
  EXPECT_EQ(b.material.frameCount, 1u);
  EXPECT_STREQ(b.material.textureName, "std_particles.dds");
  EXPECT_EQ(t.GetRenderSetup()->blendMode, 1);
  EXPECT_EQ(b.material.shape, 0);
  EXPECT_TRUE(t.IsGpuMode());
  EXPECT_EQ(t.GetRenderSetup()->primitiveCount, 500);
}

TEST_F(EmitterTest, ANewElementBindsInTheVariantsRegisters) {
  for (bool world : {false, true}) {
    SCOPED_TRACE(world);
    Make(0x80013);
    Record r = world ? World() : Record{};
    r.lighting.lit = 1;
    Load(r);
    CGcxEffect* effect = Play();
    ASSERT_EQ(effectResponder.elements.size(), 1u);
    EXPECT_EQ(effectResponder.elements[0].kind, CGcxRecordingEffectResponder::Kind::kEmitter);
    effectResponder.elements.clear();
    const GcxRenderData* data = At(effect)->GetRenderData();
    const auto& map = *reinterpret_cast<const GcxEmitterRegisterMap*>(
        CGcxPtlEmitterTemplate::GetEmitterFamily()->currentRegisterMap);
    // The order matters: the template's bindings come first, then the element's. Motion closes the
    // template's part and acceleration opens the element's, and both are left out for world
    // particles, which the CPU moves.
    std::vector<int32_t> expected = {map.textureFrames, map.colorMix, map.frameCount, map.colorKeys,
                                     map.lifeFade};
    if (!world) expected.push_back(map.motion);
    if (!world) expected.push_back(map.acceleration);
    for (int32_t slot : {map.alphaFog, map.nearFade, map.time, map.fogColor, map.viewRows, map.projection,
                         map.elementTransform, map.ambientDirectional, map.pointLights})
      expected.push_back(slot);
    // The variant may bind literal constants in front, and their number is not fixed here; it is
    // whatever remains after the expected ones.
    const int literals = data->bindingCount - int(expected.size());
    ASSERT_GE(literals, 0);
    std::vector<int32_t> got;
    for (int i = literals; i < data->bindingCount; ++i) {
      got.push_back(data->bindings[i].registerIndex);
      EXPECT_NE(data->bindings[i].registerIndex, 255);
      EXPECT_NE(data->bindings[i].data, nullptr);
    }
    EXPECT_EQ(got, expected);
    EXPECT_EQ(data->templateBindingCount, literals + (world ? 5 : 6));
    const CGcxPtlEmitterElement* element = At(effect);
    // The per-element bindings read the element's block: 0 (GPU only), 1, 2, 3, 4, 5, 8, 12, 17, 20.
    std::vector<int> registers;
    for (int i = data->templateBindingCount; i < data->bindingCount; ++i)
      registers.push_back(
          int((reinterpret_cast<const CMatVector4*>(data->bindings[i].data)) - element->GetConstants()));
    std::vector<int> want = {1, 2, 3, 4, 5, 8, 12, 17, 20};
    if (!world) want.insert(want.begin(), 0);
    EXPECT_EQ(registers, want);
    EXPECT_EQ(data->streamCount, world ? 1 : 3);
    EXPECT_EQ(data->indexBuffer, manager->GetSharedIndexBuffers()[0]);
  }
}

TEST_F(EmitterTest, TheFadeDecidesHowManyAreDrawn) {
  struct Case {
    float intensity;
    int32_t primitives;
  };
  // An intensity above 1 never draws more than the pool.
  for (const Case& c : {Case{0.5f, 250}, Case{0.999f, 498}, Case{2.0f, 500}, Case{0.0f, 0}}) {
    SCOPED_TRACE(c.intensity);
    for (bool world : {false, true}) {
      Load(world ? World() : Record{});
      // The third argument is the intensity, which scales the drawn part of the 250 particles and
      // is truncated to whole particles: 0.999 gives 249.75, so 249 particles and 498 triangles.
      // Zero particles make the element invisible.
      manager->SetFadeDistances(100, 200, c.intensity);
      CGcxPtlEmitterElement* element = At(Play());
      element->Start();
      EXPECT_EQ(element->IsVisible(1.0f, 0.5f, 0.0f), c.primitives != 0);
      EXPECT_EQ(element->GetRenderData()->primitiveCount, c.primitives);
      if (world) EXPECT_EQ(element->GetRenderData()->particleCount, c.primitives / 2);
    }
  }
}

TEST_F(EmitterTest, WorldParticlesAgeAndAreReborn) {
  Record r = World();
  r.emitter.lifetime = 2.0f;
  Load(r);
  CGcxPtlEmitterElement* element = At(Play());
  EXPECT_EQ(element->GetRenderData()->particleCount, 1);
  EXPECT_EQ(element->GetRenderData()->particles, element->GetAtoms()->GetRecords());
  element->Start();
  GcxParticleRecord* records = element->Atoms()->Records();
  struct Case {
    float fade;
    float before, after;
  };
  // While the effect runs, a particle at 0.9 wraps to 0.15 and is reborn. Under a fade argument of
  // 0.5 it ends at phase 0 instead, and a particle at 0 stays there, so the pool runs empty while
  // living particles, such as the one at 0.5, finish their cycle.
  for (const Case& c : {Case{0.0f, 0.3f, 0.55f}, Case{0.0f, 0.9f, 0.15f}, Case{0.5f, 0.9f, 0.0f},
                        Case{0.5f, 0.0f, 0.0f}, Case{0.5f, 0.5f, 0.75f}}) {
    SCOPED_TRACE(testing::Message() << c.fade << " " << c.before);
    ASSERT_TRUE(element->IsVisible(10.0f, 0, 0));  // sets the clock
    // Set after the clock so that the next call steps exactly 0.5 s, a quarter of the lifetime of
    // 2. From the second case on, the clock call itself runs backwards from 10.5 to 10, which
    // moves nothing.
    records[0].phase = c.before;
    element->IsVisible(10.5f, 0, c.fade);
    EXPECT_NEAR(records[0].phase, c.after, 1e-5f);
    if (c.before == 0.9f && c.fade == 0.0f) {
      // Reborn from its seed at phase 0.15 (0.3 s along its path), then moved by the step's 0.5 s.
      const GcxParticleSeed& seed =
          static_cast<CGcxPtlEmitterTemplate*>(element->GetElementTemplate())->GetSeedTable()->seeds[0];
      const float vy = seed.direction.y * seed.speed;
      const float g = element->GetGravity().y;
      // The first three terms are the path at 0.3 s, where gravity counts as g times t squared
      // without a half, hence 0.09. The last term is the step, made with the launch velocity
      // alone.
      EXPECT_NEAR(records[0].y, seed.position.y + vy * 0.3f + g * 0.09f + vy * 0.5f, 1e-4f);
    }
  }
}

TEST_F(EmitterTest, TimeRunningBackwardsStepsNothing) {
  Load(World());
  CGcxPtlEmitterElement* element = At(Play());
  element->Start();
  element->IsVisible(5.0f, 0, 0);
  const float phase = element->GetAtoms()->GetRecords()[3].phase;
  element->IsVisible(4.0f, 0, 0);
  EXPECT_FLOAT_EQ(element->GetAtoms()->GetRecords()[3].phase, phase);
  // The clock still follows backwards, so the next step is measured from 4 and not from 5.
  EXPECT_FLOAT_EQ(element->GetLastTime(), 4.0f);
}

TEST_F(EmitterTest, AStepOverNoParticlesKeepsTheBox) {
  Load(World());
  CGcxPtlEmitterElement* element = At(Play());
  element->Start();
  element->IsVisible(1.0f, 0, 0);
  const CMatBox box = element->GetLocalBox();
  // Zero intensity leaves no particle to enclose. A box gathered from nothing could end up with
  // inverted bounds, so the previous box has to stay, which the last check confirms by its order.
  manager->SetFadeDistances(100, 200, 0.0f);
  EXPECT_FALSE(element->IsVisible(1.5f, 0, 0));
  EXPECT_EQ(element->GetLocalBox().min.x, box.min.x);
  EXPECT_EQ(element->GetLocalBox().max.y, box.max.y);
  EXPECT_LT(element->GetLocalBox().min.x, element->GetLocalBox().max.x);
}

TEST_F(EmitterTest, TargetsTurnWithTheElementUnderWorldGravity) {
  struct Case {
    uint32_t flags;
    float scale;
    CMatVector3 want;
  };
  for (const Case& c : {Case{0x10, 1, {0, 0, 1}}, Case{0x10, 2, {0, 0, 0.5f}}, Case{0, 1, {1, 0, 0}},
                        Case{0, 2, {1, 0, 0}}}) {
    Record r;
    r.physics.flags = 2 | c.flags;
    Load(r);
    CGcxEffect* effect = Play();
    const float s = c.scale;
    // Local z maps to world x, scaled by s. A world target (1, 0, 0) is therefore local (0, 0,
    // 1/s), which gives 0.5 at scale 2; without flag 0x10 the target is kept unturned and
    // unscaled.
    const float rotation[9] = {0, 0, -s, 0, s, 0, s, 0, 0};
    const float position[3] = {0, 0, 0};
    effect->SetTransform(position, rotation);
    const float target[3] = {1, 0, 0};
    CGcxPtlEmitterElement* element = At(effect);
    static_cast<GcxEffectEmitterElement*>(element)->SetTarget(target);
    EXPECT_NEAR(element->GetGravity().x, c.want.x, 1e-6f);
    EXPECT_NEAR(element->GetGravity().y, c.want.y, 1e-6f);
    EXPECT_NEAR(element->GetGravity().z, c.want.z, 1e-6f);
    EXPECT_EQ(element->GetConstants()[0].z, element->GetGravity().z);
  }
}

TEST_F(EmitterTest, ConstantsOfAFrame) {
  Record r;
  r.material.spinRate = 2.0f;
  r.curves.noNearFade = 1;
  for (int32_t shape : {0, 2}) {
    r.material.shape = shape;
    Load(r);
    CGcxEffect* effect = Play();
    const float position[3] = {1, 2, 3};
    effect->SetPosition(position);
    CGcxPtlEmitterElement* element = At(effect);
    element->IsVisible(3.0f, 0.25f, 0.0f);
    const CMatVector4* k = element->GetConstants();
    // The spin angle is rate times time, 2 times 3 s = 6; for shape 2 the slot holds 2.0 instead.
    EXPECT_FLOAT_EQ(k[3].w, shape == 2 ? 2.0f : 6.0f);
    EXPECT_FLOAT_EQ(k[3].x, 0.25f);
    EXPECT_EQ(k[2].x, FLT_MAX);
    EXPECT_EQ(k[2].y, 1.0f);
    // Camera (identity) after the element: register r = (R0r, R1r, R2r, Tr).
    EXPECT_FLOAT_EQ(k[5].w, 1.0f);
    EXPECT_FLOAT_EQ(k[6].w, 2.0f);
    EXPECT_FLOAT_EQ(k[7].w, 3.0f);
    EXPECT_FLOAT_EQ(k[5].x, 1.0f);
  }
}

TEST_F(EmitterTest, SavedStatesLoadIntoTheirCapacity) {
  Record big = World();
  big.emitter.particleCount = 300;
  Load(big);
  CGcxPtlEmitterElement* source = At(Play());
  source->Start();
  CBaseMemoryStreamOut out(1 << 16);
  source->SaveState(out);
  // Seventeen bytes of fixed state, then 1 byte and a 4-byte count, then 300 records of 40 bytes.
  EXPECT_EQ(out.GetSize(), 12 + 4 + 1 + 1 + 4 + 300 * 40);
  Load(World());
  CGcxPtlEmitterElement* target = At(Play());
  CBaseMemoryStreamIn in(out.GetData(), out.GetSize(), false, false);
  target->LoadState(in);
  // The target holds 250 particles. The 50 surplus records are dropped but still consumed, so
  // whatever follows in the stream would be read from the right place; record 249 is the last that
  // fits.
  EXPECT_EQ(in.Remaining(), 0);
  EXPECT_EQ(target->GetAtoms()->GetRecords()[249].x, source->GetAtoms()->GetRecords()[249].x);
  // A count beyond the bytes reads what is there and no further.
  std::string cut(reinterpret_cast<const char*>(out.GetData()), 17 + 5 + 40);
  CBaseMemoryStreamIn shortIn(cut.data(), int(cut.size()), false, false);
  target->LoadState(shortIn);
  EXPECT_EQ(shortIn.Remaining(), 0);
  // A GPU-mode element passes over a saved store.
  Load(Record{});
  CGcxPtlEmitterElement* gpu = At(Play());
  CBaseMemoryStreamIn gpuIn(out.GetData(), out.GetSize(), false, false);
  gpu->LoadState(gpuIn);
  EXPECT_EQ(gpuIn.Remaining(), 0);
  CBaseMemoryStreamOut gpuOut(64);
  gpu->SaveState(gpuOut);
  EXPECT_EQ(gpuOut.GetSize(), 17);
}

// The motion of a particle the vertex program moves, without swirl, in the element's frame.
CMatVector3 Reference(const GcxEmitterBlocks& b, const CMatVector3& unit, const CMatVector3& q, float weight,
                      float rz, const CMatVector3& g, float drag, float cycle) {
  const GcxPhysicsBlock& p = b.physics;
  // Spawning is staggered by weight: with weight 0.5 and spread 0.5 a particle stays at h = 0
  // until cycle 0.25.
  const float h = std::clamp(cycle - weight * p.spawnSpread, 0.0f, 1.0f);
  const float t = (h * p.timeScale + p.timeOffset) * b.emitter.lifetime;
  // Only the launch and drag terms stop at stop.w; gravity below uses the uncapped t.
  const float tc = std::min(std::max(t, 0.0f), p.stop.w);
  // The spread acts twice, once before normalizing and once after, so it shapes both the angle and
  // the size of the scatter. With no spread the length is 0, and the guard avoids dividing by it.
  CMatVector3 d(unit.x * p.spread.x, unit.y * p.spread.y, unit.z * p.spread.z);
  const float length = d.Length();
  if (length > 0) d = d / length;
  d = CMatVector3(d.x * p.spread.x, d.y * p.spread.y, d.z * p.spread.z) +
      CMatVector3(p.direction.x, p.direction.y, p.direction.z);
  // With spread.w = 0.5, as in the test below, the speed factor runs from 0.5 at rz = 0 to 1 at rz
  // = 1, so the variation only slows particles.
  const float k = 1 + p.spread.w * (rz - 1);
  // The weight counts as a fourth component of the length. volume.w then blends from the offset
  // itself at 0 to its scaled form at 1.
  const float ql = std::sqrt(q.LengthSquared() + weight * weight);
  const CMatVector3 q0u = ql > 0 ? q / ql : q;
  const CMatVector3 q0 = q + (q0u - q) * p.volume.w;
  const CMatVector3 spawn(q0.x * p.volume.x, q0.y * p.volume.y, q0.z * p.volume.z);
  return spawn + d * (k * p.direction.w * tc) - d * (k * drag * tc * tc) + g * (t * t);
}

TEST_F(EmitterTest, SlowParticlesStayInsideTheBox) {
  for (float speed : {0.5f, 0.1f, 6.0f}) {
    SCOPED_TRACE(speed);
    Record r;
    r.physics.direction[3] = speed;
    r.physics.spread[3] = 0.5f;
    r.physics.volume[0] = 1.0f;
    CGcxPtlEmitterTemplate* t = Load(r);
    CGcxPtlEmitterElement* element = At(Play());
    const CMatBox& box = element->GetLocalBox();
    const GcxRandomEntry* random = manager->GetRandomTable();
    const CMatVector4 g = element->GetGravity();
    for (int i = 0; i < 250; ++i) {
      for (float cycle = 0.0f; cycle <= 1.0f; cycle += 0.05f) {
        const float rz = float((random[i].color >> 16) & 0xFF) / 255.0f;
        // Besides the entry's own variation, from one byte of its colour, the extremes 0 and 1 are
        // tried, so the box has to hold for a range of speeds and not just for this table.
        for (float variation : {rz, 0.0f, 1.0f}) {
          const CMatVector3 p = Reference(t->Blocks(), random[i].direction, random[i].offset,
                                          random[i].weight, variation, {g.x, g.y, g.z}, g.w, cycle);
          ASSERT_GE(p.y, box.min.y - 1e-4f) << i << " " << cycle;
          ASSERT_LE(p.y, box.max.y + 1e-4f) << i << " " << cycle;
          ASSERT_GE(p.x, box.min.x - 1e-4f);
          ASSERT_LE(p.x, box.max.x + 1e-4f);
        }
      }
    }
  }
}

TEST_F(EmitterTest, TemplatesShareOneVertexFamily) {
  Load(std::vector<Record>{Record{}, World()});
  EXPECT_EQ(CGcxPtlEmitterTemplate::GetEmitterShaderUses(), 2);
  CGcxPtlEmitterTemplate* copy = static_cast<CGcxPtlEmitterTemplate*>(
      templates.back()->GetElementTemplates()[0]->Clone(templates.back().get()));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(CGcxPtlEmitterTemplate::GetEmitterShaderUses(), 3);
  // Rebuild must end with the same count: a use taken again without giving back the old one would
  // keep the family alive past its last template.
  copy->Rebuild(true);
  EXPECT_EQ(CGcxPtlEmitterTemplate::GetEmitterShaderUses(), 3);
  EXPECT_NE(copy->GetRenderSetup()->vertexShader, -1);
  delete copy;
  templates.clear();
  // Dropping the last template destroys the family while the manager it was built with still
  // exists.
  EXPECT_EQ(CGcxPtlEmitterTemplate::GetEmitterShaderUses(), 0);
  EXPECT_EQ(CGcxPtlEmitterTemplate::GetEmitterFamily(), nullptr);
}

}  // namespace emitter_test
}  // namespace glowcraft

// Emitter clusters read from writer-made records on the recording layer: the emitters' phases and places
// over time, the acceleration turned by the element, the box of a cluster in the world, the limits of the
// emitter count, placement and particle count, a new element's bindings, and the saved state.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "glowcraft/base/CBaseMemoryStreamIn.h"
#include "glowcraft/base/CBaseMemoryStreamOut.h"
#include "glowcraft/kinds/CGcxPtlEmitterClusterElement.h"
#include "glowcraft/kinds/CGcxPtlEmitterClusterTemplate.h"
#include "glowcraft/kinds/GcxParticleKinds.h"
#include "glowcraft/runtime/CGcxEffect.h"
#include "glowcraft/runtime/CGcxEffectTemplate.h"
#include "glowcraft/runtime/CGcxManager.h"
#include "glowcraft/shaders/CShdVS_EmitterCluster.h"
#include "glowcraft/shaders/GcxShaderRegisterMaps.h"
#include "glowcraft/testing/CGcxRecordingLayer.h"
#include "tools/effectwriter/CFmtEffectBlocks.h"
#include "tools/effectwriter/CFmtEffectWriter.h"

namespace glowcraft {
namespace cluster_test {

// The blocks of one cluster record, with the writer's defaults; a test changes the fields it is
// about and leaves the rest. Bit 0x1 of commonFlags makes the element repeat, as the phase cases
// use it.
struct Record {
  uint32_t commonFlags = 0x11;
  CFmtEmitterBlock emitter;
  CFmtMaterialBlock material;
  CFmtCurvesBlock curves;
  CFmtPhysicsBlock physics;
  CFmtLightingBlock lighting;
  CFmtClusterBlock cluster;
};

std::string File(const Record& r) {
  CFmtEffectFile file;
  CFmtEffectRecord& record = file.records.emplace_back();
  record.name = "c";
  record.code = CFmtEffectWriter::Code("ptec");
  CFmtEffectCommonBlock common;
  common.flags = r.commonFlags;
  // The record starts with a two-byte number, low byte first. The explicit length keeps its zero
  // byte, which construction from a plain C string would drop. The blocks must follow in the order
  // the reader takes them, with the cluster's own last.
  record.body = std::string("\x01\x00", 2) + CFmtEffectWriter::CommonBlock(common) +
                CFmtEffectBlocks::Write(r.emitter) + CFmtEffectBlocks::Write(r.material) +
                CFmtEffectBlocks::Write(r.curves) + CFmtEffectBlocks::Write(r.physics) +
                CFmtEffectBlocks::Write(r.lighting) + CFmtEffectBlocks::Write(r.cluster);
  return CFmtEffectWriter::Write(file);
}

class ClusterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterParticleKinds();
    manager.reset(new CGcxManager(layer, 0x13, 1.0f));
  }
  // Releases in the reverse order of creation: templates make the effects and the manager makes
  // the templates. The layer and the responders are members and outlive all three.
  void TearDown() override {
    effects.clear();
    templates.clear();
    manager.reset();
  }
  // Serves the record under the name the responder is asked for and returns the first element
  // template, or null when the record produced none. The fixture keeps ownership through the
  // templates list, whose last entry is what Play uses.
  CGcxPtlEmitterClusterTemplate* Load(const Record& r) {
    responder.files["fx"] = File(r);
    templates.emplace_back(static_cast<CGcxEffectTemplate*>(manager->CreateEffectTemplate("fx", &responder)));
    const auto& list = templates.back()->GetElementTemplates();
    return list.empty() ? nullptr : static_cast<CGcxPtlEmitterClusterTemplate*>(list[0]);
  }
  CGcxPtlEmitterClusterElement* Play(CGcxEffect** effectOut = nullptr) {
    effects.emplace_back(static_cast<CGcxEffect*>(templates.back()->CreateEffect(&effectResponder)));
    if (effectOut) *effectOut = effects.back().get();
    return static_cast<CGcxPtlEmitterClusterElement*>(effects.back()->GetElements().at(0));
  }

  CGcxRecordingLayer layer;
  CGcxRecordingTemplateResponder responder;
  CGcxRecordingEffectResponder effectResponder;
  // One deleter serves all three pointer types; the objects are released through their interfaces,
  // not deleted.
  struct Deleter {
    void operator()(GcxManager* m) const { m->Release(); }
    void operator()(GcxEffectTemplate* t) const { t->Release(); }
    void operator()(GcxEffect* e) const { e->Release(); }
  };
  std::unique_ptr<CGcxManager, Deleter> manager;
  std::vector<std::unique_ptr<CGcxEffectTemplate, Deleter>> templates;
  std::vector<std::unique_ptr<CGcxEffect, Deleter>> effects;
};

TEST_F(ClusterTest, PhasesFollowTheClock) {
  struct Case {
    const char* name;
    uint32_t commonFlags;
    uint32_t clusterFlags;
    float t0, f0, t1, f1;
    float phase0;  // the first emitter's phase after the step from t0 to t1
  };
  // Lifetime 2: a second is half a cycle.
  for (const Case& c : {Case{"repeating", 0x11, 0, 1, 0.5f, 1.5f, 0.75f, 0.75f},
                        Case{"backwards resets", 0x11, 0, 5, 0.5f, 1, 0.5f, 0.5f},
                        Case{"delta clamped to 1", 0x10, 0, 1, 0.2f, 9, 0.3f, 1.0f},
                        Case{"a non-repeating wrap", 0x10, 0, 1, 0.8f, 1.5f, 0.1f, 0.25f}}) {
    SCOPED_TRACE(c.name);
    Record r;
    r.commonFlags = c.commonFlags;
    r.emitter.lifetime = 2.0f;
    r.cluster.clusterFlags = c.clusterFlags;
    Load(r);
    CGcxPtlEmitterClusterElement* element = Play();
    // The first call sets the starting clock, the second makes the step under test. Half a second
    // of a lifetime of 2 is a quarter cycle, which carries the repeating case to 0.75. Eight
    // seconds would be four cycles, yet the phase stops at 1. Without repeat, the fall of the
    // cycle fraction from 0.8 to 0.1 starts the phase at 0 again, and the quarter gives 0.25.
    ASSERT_TRUE(element->IsVisible(c.t0, c.f0, 0));
    element->IsVisible(c.t1, c.f1, 0);
    EXPECT_NEAR(element->Emitters()[0].w, c.phase0, 1e-5f);
  }
}

TEST_F(ClusterTest, RandomStartPhasesAndKeptPlaces) {
  Record r;
  r.emitter.lifetime = 1.0f;
  r.cluster.clusterFlags = 0x3;
  Load(r);
  CGcxPtlEmitterClusterElement* element = Play();
  bool anyPhase = false;
  for (uint32_t i = 0; i < element->GetEmitterCount(); ++i) anyPhase |= element->Emitters()[i].w != 0.0f;
  EXPECT_TRUE(anyPhase);
  const CMatVector4 first = element->Emitters()[0];
  // The three calls advance 1.8 cycles in total, so each emitter passes the end of its cycle at
  // least once whatever its starting phase; its place must survive that restart.
  element->IsVisible(0.0f, 0, 0);
  element->IsVisible(0.9f, 0.5f, 0);
  element->IsVisible(1.8f, 0.9f, 0);
  EXPECT_EQ(element->Emitters()[0].x, first.x);
  EXPECT_EQ(element->Emitters()[0].z, first.z);
  // Time running backwards starts the phases again at random.
  element->IsVisible(0.1f, 0.1f, 0);
  for (uint32_t i = 0; i < element->GetEmitterCount(); ++i) {
    EXPECT_GE(element->Emitters()[i].w, 0.0f);
    EXPECT_LT(element->Emitters()[i].w, 1.0f);
  }
}

TEST_F(ClusterTest, TargetsTurnUnderWorldGravity) {
  for (uint32_t flag : {0x10u, 0u}) {
    Record r;
    r.physics.flags = 2 | flag;
    Load(r);
    CGcxEffect* effect = nullptr;
    CGcxPtlEmitterClusterElement* element = Play(&effect);
    // Half a turn about x, which negates y and z. With flag 0x10 the target counts as a world
    // direction, so -9.8 along y becomes 9.8 in the element's frame; without it the target is kept
    // as given.
    const float upsideDown[9] = {1, 0, 0, 0, -1, 0, 0, 0, -1};
    const float position[3] = {0, 0, 0};
    effect->SetTransform(position, upsideDown);
    const float target[3] = {0, -9.8f, 0};
    static_cast<GcxEffectEmitterClusterElement*>(element)->SetTarget(target);
    EXPECT_FLOAT_EQ(element->GetAcceleration().y, flag ? 9.8f : -9.8f);
    EXPECT_EQ(element->GetConstants()[1].y, element->GetAcceleration().y);
  }
}

TEST_F(ClusterTest, AClusterInTheWorldKeepsItsBoxUnmoved) {
  Record r;
  r.physics.flags = 0x8;
  CGcxPtlEmitterClusterTemplate* t = Load(r);
  ASSERT_NE(t, nullptr);
  EXPECT_FALSE(t->HasFlag(CGcxEffectElementTemplate::kFlagLocalBox));
  EXPECT_EQ(t->GetFeatureMask() & 0x300, 0x200u);
  CGcxEffect* effect = nullptr;
  CGcxPtlEmitterClusterElement* element = Play(&effect);
  const float position[3] = {100, 0, 0};
  effect->SetPosition(position);
  // Moving the effect by 100 must not shift the box, as its places are already world coordinates.
  EXPECT_EQ(element->GetWorldBox().min.x, element->GetLocalBox().min.x);
  CBaseMemoryStreamOut out(64);
  element->SaveState(out);
  // The same 17 bytes as a GPU-mode emitter's state, with no particle store behind them.
  EXPECT_EQ(out.GetSize(), 17);
}

TEST_F(ClusterTest, PlainBlendsTakeTheFogVariant) {
  for (int32_t blend : {0, 1, 2, 5}) {
    Record r;
    r.material.blendMode = blend;
    CGcxPtlEmitterClusterTemplate* t = Load(r);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ((t->GetFeatureMask() & 0x400) != 0, blend <= 1) << blend;
    EXPECT_NE(t->GetRenderSetup()->vertexShader, -1) << blend;
  }
}

TEST_F(ClusterTest, LimitsOfEmittersPlacesAndParticles) {
  struct Case {
    const char* name;
    uint32_t clusters, particles, placement;
    uint32_t emitters, perEmitter;
  };
  // Asking for 150 emitters yields 100, and their 50 particles then shrink to 20 each, 2000 in
  // all; ten emitters of fifty, 500 in all, pass unchanged.
  for (const Case& c : {Case{"150 emitters", 150, 50, 0, 100, 20}, Case{"placement 5", 10, 50, 5, 10, 50},
                        Case{"no particles", 10, 0, 0, 10, 0}, Case{"ten of fifty", 10, 50, 1, 10, 50}}) {
    SCOPED_TRACE(c.name);
    Record r;
    r.cluster.clusterCount = c.clusters;
    r.cluster.placement = c.placement;
    r.emitter.particleCount = c.particles;
    CGcxPtlEmitterClusterTemplate* t = Load(r);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetEmitterCount(), c.emitters);
    EXPECT_EQ(t->GetBlocks().emitter.particleCount, c.perEmitter);
    // The most an element draws.
    EXPECT_EQ(t->GetRenderSetup()->primitiveCount, int32_t(c.emitters * c.perEmitter * 2));
    CGcxPtlEmitterClusterElement* element = Play();
    EXPECT_EQ(element->IsVisible(1.0f, 0.5f, 0), c.perEmitter != 0);
    EXPECT_EQ(element->GetRenderData()->primitiveCount, int32_t(c.emitters * c.perEmitter * 2));
    // The reciprocal of the particles per emitter, 0.05 for 20; with no particles it is 0 instead
    // of a division by zero, and the element reports itself invisible.
    EXPECT_EQ(element->GetConstants()[0].x, c.perEmitter ? 1.0f / float(c.perEmitter) : 0.0f);
    // A placement above 1 leaves the emitters at x = 0 with phase 0, even after the step to 1 s
    // above.
    if (c.placement > 1)
      for (uint32_t i = 0; i < element->GetEmitterCount(); ++i) {
        EXPECT_EQ(element->Emitters()[i].x, 0.0f);
        EXPECT_EQ(element->Emitters()[i].w, 0.0f);
      }
  }
}

TEST_F(ClusterTest, ANewElementBindsItsBlockAndEmitters) {
  for (uint32_t lit : {0u, 1u}) {
    Record r;
    r.lighting.lit = lit;
    r.cluster.clusterCount = 12;
    Load(r);
    effectResponder.elements.clear();
    CGcxPtlEmitterClusterElement* element = Play();
    ASSERT_EQ(effectResponder.elements.size(), 1u);
    EXPECT_EQ(effectResponder.elements[0].kind, CGcxRecordingEffectResponder::Kind::kEmitterCluster);
    const GcxRenderData* data = element->GetRenderData();
    const auto& map = *reinterpret_cast<const GcxClusterRegisterMap*>(
        CGcxPtlEmitterClusterTemplate::GetClusterFamily()->currentRegisterMap);
    std::vector<int> registers;
    // The last binding is left out: it points into the emitter array, so its distance from the
    // constants block would mean nothing. For the others the pointer difference in four-float
    // vectors is the register offset within the block.
    for (int i = data->templateBindingCount; i + 1 < data->bindingCount; ++i)
      registers.push_back(
          int(reinterpret_cast<const CMatVector4*>(data->bindings[i].data) - element->GetConstants()));
    std::vector<int> want = {0, 1, 2, 3, 4, 5, 8, 12};
    if (lit) want.insert(want.end(), {17, 20});
    EXPECT_EQ(registers, want);
    const GcxConstantBinding& emitters = data->bindings[data->bindingCount - 1];
    EXPECT_EQ(emitters.registerIndex, map.clusterEmitters);
    EXPECT_EQ(emitters.count, 12);
    // The binding points at the element's own array, one vector per emitter, rather than at a
    // copy.
    EXPECT_EQ(emitters.data, &element->Emitters()[0].x);
    EXPECT_EQ(data->bindings[data->templateBindingCount - 1].registerIndex, map.motion);
  }
}

}  // namespace cluster_test
}  // namespace glowcraft

// Orbiters read from writer-made records on the recording layer: the drawn count, the frame vector, shared
// textures, a normal map that does not load, the shape a record cannot draw, and a new element's bindings.
#include <gtest/gtest.h>

#include <cfloat>
#include <memory>
#include <string>
#include <vector>

#include "glowcraft/kinds/CGcxPtlOrbiterElement.h"
#include "glowcraft/kinds/CGcxPtlOrbiterTemplate.h"
#include "glowcraft/kinds/GcxParticleKinds.h"
#include "glowcraft/runtime/CGcxEffect.h"
#include "glowcraft/runtime/CGcxEffectTemplate.h"
#include "glowcraft/runtime/CGcxManager.h"
#include "glowcraft/shaders/CShdVS_Orbiter.h"
#include "glowcraft/shaders/GcxShaderRegisterMaps.h"
#include "glowcraft/testing/CGcxRecordingLayer.h"
#include "tools/effectwriter/CFmtEffectBlocks.h"
#include "tools/effectwriter/CFmtEffectWriter.h"

namespace glowcraft {
namespace orbiter_test {

// Builds orbiter effect files in memory, loads them through a real manager on a recording layer
// and checks the templates and elements that come out. A Record holds the blocks of one orbiter,
// and File turns a list of them into the bytes of an effect file. The fixture's Load puts those
// bytes under the name "fx" and keeps the new template, and Play starts an effect from the
// template loaded last, so a test loads before it plays. Effects, templates and manager stay with
// the fixture until TearDown.
struct Record {
  CFmtEmitterBlock emitter;
  CFmtMaterialBlock material;
  CFmtCurvesBlock curves;
  CFmtOrbitBlock orbit;
  CFmtLightingBlock lighting;
};

std::string File(const std::vector<Record>& records) {
  CFmtEffectFile file;
  for (const Record& r : records) {
    CFmtEffectRecord& record = file.records.emplace_back();
    record.name = "o";
    record.code = CFmtEffectWriter::Code("orbt");
    // The length 2 is given because the second byte is zero, and a plain C string would end before
    // it. The blocks follow in the fixed order emitter, material, curves, orbit, lighting.
    record.body = std::string("\x01\x00", 2) + CFmtEffectWriter::CommonBlock(CFmtEffectCommonBlock{}) +
                  CFmtEffectBlocks::Write(r.emitter) + CFmtEffectBlocks::Write(r.material) +
                  CFmtEffectBlocks::Write(r.curves) + CFmtEffectBlocks::Write(r.orbit) +
                  CFmtEffectBlocks::Write(r.lighting);
  }
  return CFmtEffectWriter::Write(file);
}

class OrbiterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The kinds are registered before any file is read, so that "orbt" records can become orbiter
    // templates.
    RegisterParticleKinds();
    manager.reset(new CGcxManager(layer, 0x13, 1.0f));
  }
  // Lets go in the reverse order of creation: effects before the templates they were made from,
  // and the manager last. The layer and the responders are plain members and outlive all three.
  void TearDown() override {
    effects.clear();
    templates.clear();
    manager.reset();
  }
  // Replaces the bytes under "fx" on each call, while the templates of earlier calls stay alive in
  // the list. The cast to the orbiter type holds because File writes no other code than "orbt".
  std::vector<CGcxPtlOrbiterTemplate*> Load(const std::vector<Record>& records) {
    responder.files["fx"] = File(records);
    templates.emplace_back(static_cast<CGcxEffectTemplate*>(manager->CreateEffectTemplate("fx", &responder)));
    std::vector<CGcxPtlOrbiterTemplate*> out;
    for (CGcxEffectElementTemplate* t : templates.back()->GetElementTemplates())
      out.push_back(static_cast<CGcxPtlOrbiterTemplate*>(t));
    return out;
  }
  // Gives null when the file yields no element, so that a test can assert on the result.
  CGcxPtlOrbiterTemplate* Load(const Record& r) {
    const auto list = Load(std::vector<Record>{r});
    return list.empty() ? nullptr : list[0];
  }
  CGcxEffect* Play() {
    effects.emplace_back(static_cast<CGcxEffect*>(templates.back()->CreateEffect(&effectResponder)));
    return effects.back().get();
  }

  CGcxRecordingLayer layer;
  CGcxRecordingTemplateResponder responder;
  CGcxRecordingEffectResponder effectResponder;
  // These objects end through Release, not delete. The overloads take the base types, to which the
  // pointers held below convert.
  struct Deleter {
    void operator()(GcxManager* m) const { m->Release(); }
    void operator()(GcxEffectTemplate* t) const { t->Release(); }
    void operator()(GcxEffect* e) const { e->Release(); }
  };
  std::unique_ptr<CGcxManager, Deleter> manager;
  std::vector<std::unique_ptr<CGcxEffectTemplate, Deleter>> templates;
  std::vector<std::unique_ptr<CGcxEffect, Deleter>> effects;
};

TEST_F(OrbiterTest, ParticleCountsAndFrames) {
  struct Case {
    uint32_t particles;
    uint32_t animated;
    size_t frames;
    // Two triangles for a particle: 100 particles draw 200, and none draw 0.
    int32_t primitives;
    // Four animated frames give 2.9999, just under the last index 3. The case without animation
    // and the one with a single frame both give 0.9999.
    float frameX;
  };
  // One animated frame reads as not animated.
  for (const Case& c :
       {Case{0, 0, 1, 0, 0.9999f}, Case{100, 1, 1, 200, 0.9999f}, Case{100, 1, 4, 200, 2.9999f}}) {
    Record r;
    r.emitter.particleCount = c.particles;
    r.material.animated = c.animated;
    r.material.frames.assign(c.frames, CFmtAtlasFrame{});
    CGcxPtlOrbiterTemplate* t = Load(r);
    ASSERT_NE(t, nullptr);
    EXPECT_FLOAT_EQ(t->GetFrameVector().x, c.frameX);
    EXPECT_EQ(t->GetRenderSetup()->primitiveCount, c.primitives);
    CGcxEffect* effect = Play();
    auto* element = static_cast<CGcxPtlOrbiterElement*>(effect->GetElements().at(0));
    EXPECT_EQ(element->GetRenderData()->primitiveCount, c.primitives);
    // An element without particles still counts as visible, with nothing to draw, and the update
    // leaves the primitive count as it was.
    EXPECT_TRUE(element->IsVisible(1.0f, 0.5f, 0.0f));
    EXPECT_EQ(element->GetRenderData()->primitiveCount, c.primitives);
  }
}

TEST_F(OrbiterTest, TemplatesShareTheirTextures) {
  const auto list = Load(std::vector<Record>{Record{}, Record{}});
  ASSERT_EQ(list.size(), 2u);
  EXPECT_NE(list[0]->GetTextureHandle(), -1);
  EXPECT_EQ(list[0]->GetTextureHandle(), list[1]->GetTextureHandle());
  // The count is static and so spans tests: it comes to 2 here because earlier fixtures have
  // released their templates.
  EXPECT_EQ(CGcxPtlOrbiterTemplate::GetOrbiterShaderUses(), 2);
  const int32_t handle = list[0]->GetTextureHandle();
  // The clone is owned through a plain unique_ptr and is destroyed with delete, unlike the
  // templates in the fixture's list.
  std::unique_ptr<CGcxEffectElementTemplate> copy(list[0]->Clone(templates.back().get()));
  EXPECT_EQ(static_cast<CGcxPtlOrbiterTemplate*>(copy.get())->GetTextureHandle(), handle);
  copy.reset();
  EXPECT_EQ(manager->GetTextureCache().begin()->second.handle, handle);
  // One reference for each of the two loaded templates. A clone that gave back a reference it had
  // not taken would leave 1, and one that kept its own would leave 3.
  EXPECT_EQ(manager->GetTextureCache().begin()->second.references, 2);
}

TEST_F(OrbiterTest, ANormalMapThatDoesNotLoadKeepsItsVariant) {
  Record r;
  r.lighting.lit = 1;
  r.lighting.useNormalTexture = 1;
  r.lighting.normalTextureName = "missing_normals.dds";
  // Set before the load, since the textures are fetched while the template is created. The base
  // texture still loads, and the normal map is the one that fails.
  layer.Refuse(CGcxRecordingLayer::Op::kLoadTexture, 1);
  CGcxPtlOrbiterTemplate* t = Load(r);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->GetNormalTextureHandle(), -1);
  // Both low bits stay set although the normal map's handle is -1, so the variant does not change
  // with the outcome of the load. Its second sampler therefore stays in the setup too, with
  // texture -1.
  EXPECT_EQ(t->GetFeatureMask() & 0x3, 0x3u);
  const GcxRenderSetup* setup = t->GetRenderSetup();
  ASSERT_EQ(setup->samplerCount, 2);
  EXPECT_NE(setup->samplers[0].texture, -1);
  EXPECT_EQ(setup->samplers[1].texture, -1);
}

TEST_F(OrbiterTest, AShapeWithoutAVariantDrawsAsABillboard) {
  Record r;
  r.material.shape = 7;
  CGcxPtlOrbiterTemplate* t = Load(r);
  ASSERT_NE(t, nullptr);
  // 0x78 covers bits 3 to 6, and 0x8 means that bit 3 is set and the other three are clear. Shape
  // 7 thus lands on one valid choice.
  EXPECT_EQ(t->GetFeatureMask() & 0x78, 0x8u);
  EXPECT_NE(t->GetRenderSetup()->vertexShader, -1);
}

TEST_F(OrbiterTest, ANewElementBindsItsBlock) {
  for (uint32_t lit : {0u, 1u}) {
    Record r;
    r.lighting.lit = lit;
    r.curves.noNearFade = 1;
    Load(r);
    // The responder keeps what earlier effects reported. Without the clear, the second pass would
    // find two elements instead of one.
    effectResponder.elements.clear();
    CGcxEffect* effect = Play();
    ASSERT_EQ(effectResponder.elements.size(), 1u);
    EXPECT_EQ(effectResponder.elements[0].kind, CGcxRecordingEffectResponder::Kind::kOrbiter);
    auto* element = static_cast<CGcxPtlOrbiterElement*>(effect->GetElements().at(0));
    const GcxRenderData* data = element->GetRenderData();
    EXPECT_EQ(data->streamCount, 3);
    // Subtracting the start of the constants from a binding's data pointer gives an index in whole
    // vectors, so the list shows which vector each of the element's bindings starts at. Template
    // bindings come first and are skipped.
    std::vector<int> registers;
    for (int i = data->templateBindingCount; i < data->bindingCount; ++i)
      registers.push_back(
          int(reinterpret_cast<const CMatVector4*>(data->bindings[i].data) - element->GetConstants()));
    std::vector<int> want = {0, 1, 2, 3, 6, 10};
    // Lighting adds two bindings at the end and moves none of the others.
    if (lit) want.insert(want.end(), {15, 18});
    EXPECT_EQ(registers, want);
    const auto& map = *reinterpret_cast<const GcxOrbiterRegisterMap*>(
        CGcxPtlOrbiterTemplate::GetOrbiterFamily()->currentRegisterMap);
    // The orbit block is the last of the template's bindings, so the element's own start right
    // behind it.
    EXPECT_EQ(data->bindings[data->templateBindingCount - 1].registerIndex, map.orbit);
    EXPECT_EQ(data->bindings[data->templateBindingCount - 1].count, 10);
    element->IsVisible(2.0f, 0.25f, 0.0f);
    // Without a near fade the limit is the largest finite float. The second argument of IsVisible,
    // 0.25, arrives in the next vector.
    EXPECT_EQ(element->GetConstants()[1].x, FLT_MAX);
    EXPECT_FLOAT_EQ(element->GetConstants()[2].x, 0.25f);
  }
}

}  // namespace orbiter_test
}  // namespace glowcraft

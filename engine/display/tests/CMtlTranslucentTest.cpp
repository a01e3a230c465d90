// The translucent family: its stream fields and description, its choice of shader classes by model and
// normal mode, its constants and its states on the recording device.
#include <gtest/gtest.h>

#include "engine/display/CDspContext.h"
#include "engine/display/CDspMaterialDescription.h"
#include "engine/display/CDspShaders.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/mtl/CMtlTranslucent.h"
#include "engine/display/mtl/MtlMaterialFunctions.h"
#include "engine/display/tests/MtlFamilyFixture.h"

using namespace mtl_family;

namespace {

// The fixture owns the material and Translucent hands out a plain pointer to it. The next call
// replaces the material, so a pointer from an earlier call must not be used after it. A material
// of another family gives null.
class TranslucentTest : public FamilyTest {
 protected:
  CMtlTranslucent* Translucent(const CMaterialStreamWriter& writer) {
    material = Make(writer);
    return dynamic_cast<CMtlTranslucent*>(material.get());
  }
  std::unique_ptr<CDspMaterial> material;
};

}  // namespace

// The stream holds nothing but the type code, so each value read back is the default for a field
// that is absent.
TEST_F(TranslucentTest, DefaultsAndDescription) {
  CMtlTranslucent* m = Translucent(CMaterialStreamWriter(0x746C));
  ASSERT_NE(m, nullptr);
  EXPECT_FLOAT_EQ(m->GetSpecularColor()[0], 1.0f);
  EXPECT_FLOAT_EQ(m->GetSpecularColor()[1], 0.0f);
  EXPECT_FLOAT_EQ(m->GetSpecularColor()[2], 1.0f);
  EXPECT_FLOAT_EQ(m->GetSpecularExponent(), 1.0f);
  EXPECT_FLOAT_EQ(m->GetFresnel()[0], 0.02f);
  EXPECT_FLOAT_EQ(m->GetFresnel()[1], 0.97f);
  EXPECT_FLOAT_EQ(m->GetFresnel()[2], 5.0f);
  EXPECT_FLOAT_EQ(m->GetRefractionDistance(), 0.18f);
  EXPECT_FLOAT_EQ(m->GetReflectionDistance(), 0.25f);
  EXPECT_EQ(m->GetBlendMode(), 0u);
  CDspMaterialDescription d;
  m->Describe(d);
  ASSERT_GE(d.choices.size(), 4u);
  EXPECT_EQ(d.choices[0].name, "LEGACY Alpha Mode");
  EXPECT_EQ(d.choices[1].name, "Target");
  EXPECT_EQ(d.choices[2].name, "Reflection/Refraction model");
  EXPECT_EQ(d.vertexFormat, 0xC098021u);
  EXPECT_EQ(d.vertexPacking, 17u);
  EXPECT_EQ(d.secondaryUVSet, 2u);
  EXPECT_EQ(d.lightmapFlagBit, 1u);
  EXPECT_EQ(d.scalars.size(), 11u);
  EXPECT_EQ(d.flags.back().name, "Supports lightmap");
  // rfind with start 0 can match only at the beginning, so this compares the first line of the
  // help and leaves the rest open.
  EXPECT_EQ(d.help.rfind("[Normals](RGB) are in object space.\n", 0), 0u);
  // "Target" is choice 1.
  CMtlTranslucent* layered = Translucent(CMaterialStreamWriter(0x746C).AddChoice(0).AddChoice(4));
  EXPECT_EQ(layered->GetRenderLayers(), 4u);
}

// Models 0 and 2 need the background texture in record 8 of the environment set. Without a set, or
// with null in that record, they are drawn as model 1; model 1 stays itself even when the
// background is there.
TEST_F(TranslucentTest, ModelFallsBackToTheCubeWithoutABackgroundAndModeSwitchesBothClasses) {
  Files()["bg.dds"] = SolidDds(0xFF808080);
  CDspStdTexture backgroundTexture("bg.dds", 0, 0, 26);
  EnvironmentSet full, empty8;
  full.records[8].texture = &backgroundTexture;
  empty8.records[8].texture = nullptr;
  CDspContext none, withFull, withEmpty;
  withFull.SetEnvironmentSet(&full);
  withEmpty.SetEnvironmentSet(&empty8);
  struct Case {
    uint32_t model, mode;
    const CDspContext* context;
    uint32_t drawn;
  };
  // Two examples: {2, 1, &withEmpty, 1} asks for model 2, finds null in record 8 and draws 1,
  // while {2, 1, &withFull, 2} finds the texture and keeps 2.
  const Case cases[] = {{0, 0, &none, 1},      {2, 0, &none, 1},     {0, 1, &withEmpty, 1},
                        {2, 1, &withEmpty, 1}, {0, 0, &withFull, 0}, {2, 1, &withFull, 2},
                        {1, 1, &withFull, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model * 10 + c.mode);
    // Choices count by position. The two in front have to be written so that the model lands in
    // choice 2 and the mode in choice 3.
    CMtlTranslucent* m = Translucent(
        CMaterialStreamWriter(0x746C).AddChoice(0).AddChoice(1).AddChoice(c.model).AddChoice(c.mode));
    // The mask compares just the bits of 0xC018021, and others may be set beside them.
    EXPECT_EQ(m->Apply(view, c.context, nullptr) & 0xC018021u, 0xC018021u);
    CMtlTranslucentHandler* h = CMtlTranslucentHandler::Current();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->GetName(), "Translucent");
    EXPECT_EQ(h->model, c.drawn);
    EXPECT_NE(h->vertexShaders[c.mode]->GetCurrentRow(), nullptr);
    EXPECT_EQ(h->vertexShaders[1 - c.mode]->GetCurrentRow(), nullptr);
    // The vertex shaders are shared by the cases. If this one stayed bound, the next case with the
    // other mode would find two current rows.
    h->vertexShaders[c.mode]->Unbind();
    EXPECT_EQ(D3D9Rec::CurrentState()->pixelShader != nullptr, true);
  }
}

TEST_F(TranslucentTest, MissingSceneTexturesShowNothing) {
  Files()["old.dds"] = SolidDds(0xFF102030);
  CDspStdTexture old("old.dds", 0, 0, 26);
  CMtlTranslucent* m = Translucent(CMaterialStreamWriter(0x746C).AddChoice(0).AddChoice(1).AddChoice(1));
  m->Apply(view, nullptr, nullptr);
  // The first index is the normal mode and the second the model, so [0][1] is the cube model in
  // mode 0. Slot 11 of its row 0 is the stage of the cube map.
  const int cubeStage = PixelReg(CMtlTranslucentHandler::Current()->pixelShaders[0][1], 0, 11);
  ASSERT_GE(cubeStage, 0);
  // The old texture is put on the stage after the first Apply, so the second has to replace it and
  // can't rely on what the first one bound.
  rs->SetTexture(cubeStage, &old);
  Log().Clear();
  m->Apply(view, nullptr, nullptr);
  // The old texture is gone from the stage: a missing scene texture shows transparent black.
  EXPECT_EQ(rs->GetTexture(cubeStage), MtlNeutralTexture(kMtlNeutralBlack));
  EXPECT_GE(Log().Count(D3D9Rec::Op::SetTexture), 1u);
}

TEST_F(TranslucentTest, ConstantsViewVectorAndStates) {
  CMtlTranslucent* m = Translucent(CMaterialStreamWriter(0x746C)
                                       .AddColor(kDspCodeConstant1, 0.1f, 0.2f, 0.3f)
                                       .AddColor(kDspCodeSpecular, 0.4f, 0.5f, 0.6f)
                                       .AddScalar(kDspCodeConstant2, 0.75f)
                                       .AddScalar(kDspCodeConstant3, 0.1f)
                                       .AddScalar(kDspCodeConstant4, 0.8f)
                                       .AddScalar(kMtlCodeConstant7, 3.0f)
                                       .AddScalar(kMtlCodeConstant5, 2.0f)
                                       .AddChoice(0)
                                       .AddChoice(1)
                                       .AddChoice(1));
  // An orthographic projection has 1 in m[3][3] where a perspective one has 0, so w of the view
  // vector tells the shader which kind of view it draws.
  CMatMatrix44 ortho;
  BuildOrthographicProjection(ortho, 10, 10, 1, 100);
  view->SetCameraAndProjection(CMatMatrix43(), ortho);
  // Blend and cull modes start at values other than those expected, so the checks below show that
  // Apply set them itself.
  rs->SetBlendMode(5, 1, 0.5f);
  rs->SetCullMode(0);
  Log().Clear();
  const uint32_t bits = m->Apply(view, nullptr, nullptr);
  EXPECT_EQ(bits, 0xC018021u);
  CMtlTranslucentHandler* h = CMtlTranslucentHandler::Current();
  const CDspGeneratedShader* ps = h->pixelShaders[0][1];
  ExpectVector(PixelAt(PixelReg(ps, 0, 3)), 0.1f, 0.2f, 0.3f, 0);
  // A single scalar is spread over all four components.
  ExpectVector(PixelAt(PixelReg(ps, 0, 4)), 0.75f, 0.75f, 0.75f, 0.75f);
  ExpectVector(PixelAt(PixelReg(ps, 0, 5)), 0.4f, 0.5f, 0.6f, 0);
  // Three scalars share one register in the order Constant3, Constant4, Constant7, whatever their
  // order in the stream.
  ExpectVector(PixelAt(PixelReg(ps, 0, 6)), 0.1f, 0.8f, 3.0f, 0);
  // The register holds the reciprocal of the refraction index: 1 / 2.0 = 0.5.
  ExpectVector(PixelAt(PixelReg(ps, 0, 7)), 0.5f, 0.5f, 0.5f, 0.5f);
  // The view vector: the camera's forward axis and projection[3][3] (1 for an orthographic view).
  ExpectVector(VertexAt(Reg(h->vertexShaders[0], 0)), 0, 0, 1, ortho.m[3][3]);
  EXPECT_EQ(ortho.m[3][3], 1.0f);
  EXPECT_EQ(rs->GetBlendMode(), 0);
  EXPECT_EQ(rs->GetAlphaTestMode(), 0);
  EXPECT_EQ(rs->GetCullMode(), 2);
  EXPECT_EQ(rs->GetDepthMode(), 3);
  // Apply leaves the pixel shader without a current row, which is why the registers above are
  // looked up through row 0.
  EXPECT_EQ(ps->GetCurrentRow(), nullptr);

  // The blend mode is changed again after Apply, so the 0 below comes from EndPasses, which resets
  // it even when its second argument is false.
  rs->SetBlendMode(5, 1, 0.3f);
  m->EndPasses(1, false);
  EXPECT_EQ(rs->GetBlendMode(), 0);
  EXPECT_EQ(rs->GetAlphaTestMode(), 0);
  EXPECT_FALSE(m->NextPass(view, nullptr, 1));
}

// The index is uploaded as its reciprocal, so 0 would divide by zero and -2 would give -0.5. Both
// are replaced by 1, which equals an index of 1.
TEST_F(TranslucentTest, RefractionIndexZeroOrBelowUploadsOne) {
  for (float index : {0.0f, -2.0f}) {
    CMtlTranslucent* m = Translucent(CMaterialStreamWriter(0x746C)
                                         .AddScalar(kMtlCodeConstant5, index)
                                         .AddChoice(0)
                                         .AddChoice(1)
                                         .AddChoice(1));
    m->Apply(view, nullptr, nullptr);
    const CDspGeneratedShader* ps = CMtlTranslucentHandler::Current()->pixelShaders[0][1];
    ExpectVector(PixelAt(PixelReg(ps, 0, 7)), 1, 1, 1, 1);
  }
}

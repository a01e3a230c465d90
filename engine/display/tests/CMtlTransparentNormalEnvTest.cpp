// The transparent normal-environment family: light map by the context's layer record, normal repeats
// and their addressing, blended states, and the six light slots of its 0x20 variants of light code 15.
#include <gtest/gtest.h>

#include "engine/display/CDspContext.h"
#include "engine/display/CDspLayerRecord.h"
#include "engine/display/CDspLight.h"
#include "engine/display/CDspMaterialDescription.h"
#include "engine/display/CDspShaders.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/mtl/CMtlTransparentNormalEnv.h"
#include "engine/display/mtl/MtlMaterialFunctions.h"
#include "engine/display/tests/MtlFamilyFixture.h"

using namespace mtl_family;

namespace {
using TransparentEnvTest = FamilyTest;
}

// Applies one material first with an empty layer record, then with one holding keys 7 and 9. The
// keys pick the light maps from the environment set; with them vertex feature 0x10 is bound and
// the returned format changes from 0xC018021 to 0xC098021, a difference of 0x80000.
TEST_F(TransparentEnvTest, LayerRecordKeyChoosesTheLightMap) {
  Files()["lm.dds"] = SolidDds(0xFF404040);
  // Both textures name the same file but are separate objects, so the pointer comparisons below
  // can tell which one reached which stage.
  CDspStdTexture lightMapA("lm.dds", 0, 0, 26), lightMapB("lm.dds", 0, 0, 26);
  EnvironmentSet set;
  set.lightMaps[7] = &lightMapA;
  set.lightMaps[9] = &lightMapB;
  auto m = Make(CMaterialStreamWriter(0x6D74).SetFlags(2));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->GetBlendMode(), 3u);
  EXPECT_EQ(m->GetStateFlags() & 0x10u, 0x10u);
  CDspLayerRecord none, keyed;
  keyed.keyA = 7;
  keyed.keyB = 9;
  keyed.transform[0] = 3;
  keyed.secondTransform[3] = 4;
  CDspContext context;
  context.SetEnvironmentSet(&set);
  context.SetLayerRecord(&none);
  EXPECT_EQ(m->Apply(view, &context, nullptr), 0xC018021u);
  CMtlTransparentNormalEnvHandler* h = CMtlTransparentNormalEnvHandler::Current();
  EXPECT_EQ(h->GetName(), "M+ Transparent Env");
  EXPECT_EQ(h->vertexShader->GetBoundFeature() & 0x10u, 0u);
  context.SetLayerRecord(&keyed);
  // Cleared so that the transform upload found below belongs to the second Apply.
  Log().Clear();
  EXPECT_EQ(m->Apply(view, &context, nullptr), 0xC098021u);
  EXPECT_EQ(h->vertexShader->GetBoundFeature() & 0x10u, 0x10u);
  // Four transform registers: the two decodings, then the layer record's.
  size_t transformUpload = 0;
  // The upload is recognised by its first register, and its size counts floats, so four registers
  // give 16. If several calls match, the last one counts.
  for (const D3D9Rec::Call& call : Log().calls)
    if (call.op == D3D9Rec::Op::SetVertexShaderConstantF && call.args[0] == DWORD(Reg(h->vertexShader, 0)))
      transformUpload = call.data.size();
  EXPECT_EQ(transformUpload, 16u);
  // Entry 0 of the first transform was set to 3 and entry 3 of the second to 4; the entries left
  // alone arrive as 1, 1, 0, 0.
  ExpectVector(VertexAt(Reg(h->vertexShader, 0) + 2), 3, 1, 0, 0);
  ExpectVector(VertexAt(Reg(h->vertexShader, 0) + 3), 1, 1, 0, 4);
  // The pixel variant with feature 0x40 binds both light maps.
  const int32_t* lit = h->pixelShader->GetConstantRow(1);
  EXPECT_EQ(rs->GetTexture(lit[8]), &lightMapA);
  EXPECT_EQ(rs->GetTexture(lit[9]), &lightMapB);
  EXPECT_EQ(rs->GetBlendMode(), 5);
  EXPECT_EQ(rs->GetAlphaTestMode(), 0);
  EXPECT_EQ(rs->GetCullMode(), 2);
  EXPECT_EQ(rs->GetDepthMode(), 9);
}

// The first choice is the repeat along U, the second along V. Both at 1 leave the normal map
// clamped; a larger repeat on either axis wraps both, so {1, 4} wraps U as well.
TEST_F(TransparentEnvTest, RepeatsPickTheNormalsAddressing) {
  struct Case {
    std::vector<uint32_t> choices;
    float u, v;
    DWORD address;
  };
  // Missing values and 0 count as repeat 1. The 5 is refused although it lies between the accepted
  // 4 and 12.
  const Case cases[] = {{{}, 1, 1, D3DTADDRESS_CLAMP},
                        {{0, 1}, 1, 1, D3DTADDRESS_CLAMP},
                        {{1, 4}, 1, 4, D3DTADDRESS_WRAP},
                        {{12, 0}, 12, 1, D3DTADDRESS_WRAP},
                        // Values the choice does not offer are refused: repeat 1.
                        {{0xFFFFFFFFu, 0x80000000u}, 1, 1, D3DTADDRESS_CLAMP},
                        {{5, 1000000}, 1, 1, D3DTADDRESS_CLAMP}};
  for (const Case& c : cases) {
    CMaterialStreamWriter writer(0x6D74);
    for (uint32_t v : c.choices) writer.AddChoice(v);
    auto m = Make(writer);
    m->Apply(view, nullptr, nullptr);
    CMtlTransparentNormalEnvHandler* h = CMtlTransparentNormalEnvHandler::Current();
    ExpectVector(VertexAt(Reg(h->vertexShader, 1)), c.u, c.v, 0, 0);
    const int normals = h->pixelShader->GetConstantRow(0)[6];
    EXPECT_EQ(D3D9Rec::CurrentState()->samplerStates[normals][D3DSAMP_ADDRESSU], c.address);
    EXPECT_EQ(D3D9Rec::CurrentState()->samplerStates[normals][D3DSAMP_ADDRESSV], c.address);
  }
}

TEST_F(TransparentEnvTest, The0x20VariantsOfLightCode15HoldSixSlots) {
  auto m = Make(CMaterialStreamWriter(0x6D74));
  CDspContext context;
  const float white[3] = {1, 1, 1};
  // Eight lights are added, two more than the variant has slots for, so the upload size shows the
  // limit at work.
  for (int i = 0; i < 8; ++i) {
    CDspLight light;
    InitPointLight(CMatVector3(float(i), 0, 0), white, light, 10.0f, 1.0f, 0);
    context.AddPointLight(light);
  }
  context.SetFlags(1);
  Log().Clear();
  m->Apply(view, &context, nullptr);
  const CDspGeneratedPixelShader* ps = CMtlTransparentNormalEnvHandler::Current()->pixelShader;
  const int lights = ps->GetConstantRow(0)[1];
  size_t uploaded = 0;
  for (const D3D9Rec::Call& call : Log().calls)
    if (call.op == D3D9Rec::Op::SetPixelShaderConstantF && call.args[0] == DWORD(lights))
      uploaded = call.data.size();
  // Six lights of two registers with four floats each give 48 floats; eight lights would give 64.
  EXPECT_EQ(uploaded, 6u * 2u * 4u);
  CDspMaterialDescription d;
  m->Describe(d);
  EXPECT_EQ(d.name, "MP+ TransparentEnv");
  ASSERT_EQ(d.choices.size(), 2u);
  EXPECT_EQ(d.choices[1].options.back().name, "Clamp");
  // The description states the format that Apply returns with a light map, though none is set
  // here.
  EXPECT_EQ(d.vertexFormat, 0xC098021u);
}

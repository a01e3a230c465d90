// The multi-functional family: light-map state, white default colours, the order of its constants, the
// alpha test by the diffuse map's opacity and the depth reset after extra passes.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/display/CDspContext.h"
#include "engine/display/CDspMaterialDescription.h"
#include "engine/display/CDspShaders.h"
#include "engine/display/mtl/CMtlMultiFunctional.h"
#include "engine/display/mtl/MtlMaterialFunctions.h"
#include "engine/display/tests/MtlFamilyFixture.h"

using namespace mtl_family;

namespace {
using MultiFunctionalTest = FamilyTest;
}

// Stream flag 2 becomes state flag 0x10, and it is the same bit the description reports as the
// light-map flag. Flag 4 in the second material must not set it.
TEST_F(MultiFunctionalTest, LightmapFlagColoursAndDescription) {
  auto lit = Make(CMaterialStreamWriter(0x6D6D).SetFlags(2).AddColor(kDspCodeConstant1, 0.1f, 0.2f, 0.3f));
  auto plain = Make(CMaterialStreamWriter(0x6D6D).SetFlags(4));
  ASSERT_NE(lit, nullptr);
  EXPECT_EQ(lit->GetStateFlags() & 0x10u, 0x10u);
  EXPECT_EQ(plain->GetStateFlags() & 0x10u, 0u);
  auto* m = dynamic_cast<CMtlMultiFunctional*>(lit.get());
  // The stream gives three components; the fourth reads as 0, for the white defaults as well.
  ExpectVector(m->GetColor(1), 0.1f, 0.2f, 0.3f, 0);
  ExpectVector(m->GetColor(0), 1, 1, 1, 0);  // absent colours are white
  ExpectVector(m->GetColor(3), 1, 1, 1, 0);
  EXPECT_EQ(m->GetRenderLayers(), 1u);
  CDspMaterialDescription d;
  m->Describe(d);
  EXPECT_EQ(d.name, "MP+ MultiFunctional");
  // The same format that Apply returns in the next test; the two have to agree.
  EXPECT_EQ(d.vertexFormat, 0x20801u);
  EXPECT_EQ(d.lightmapFlagBit, 2u);
  EXPECT_EQ(d.secondaryUVSet, 1u);
  ASSERT_EQ(d.flags.size(), 2u);
  EXPECT_TRUE(d.flags[0].defaultValue);
  EXPECT_EQ(d.colors[1].name, "SelfIllumination");
}

TEST_F(MultiFunctionalTest, ConstantsInOrderTexturesAndAlphaTest) {
  Files()["opaque.dds"] = SolidDds(0xFF808080);
  // Alpha 0xFE is just one step below opaque, and that is already enough to turn the alpha test
  // on.
  Files()["holes.dds"] = SolidDds(0xFE808080);
  Files()["mask.dds"] = SolidDds(0xFF00FF00);
  for (const char* file : {"opaque.dds", "holes.dds"}) {
    SCOPED_TRACE(file);
    auto m = Make(CMaterialStreamWriter(0x6D6D)
                      .AddTexture(kDspCodeDiffuse, file)
                      .AddTexture(kDspCodeSpecular, "mask.dds")
                      .AddTexture(kDspCodeConstant1, "mask.dds")
                      .AddColor(kDspCodeSpecular, 0.9f, 0.8f, 0.7f)
                      .AddColor(kDspCodeDiffuse, 0.6f, 0.5f, 0.4f)
                      .AddColor(kDspCodeConstant1, 0.1f, 0.1f, 0.1f)
                      .AddColor(kDspCodeConstant2, 0.3f, 0.3f, 0.3f));
    const bool holes = std::string(file) == "holes.dds";
    // Starts from a wrong blend mode and the opposite alpha test, 0 for the map with holes and 1
    // for the opaque one, so the right result can only come from Apply.
    rs->SetBlendMode(5, holes ? 0 : 1, 0.5f);
    // Loading and setup calls must not count, as the uploads and texture bindings below are those
    // of Apply alone.
    Log().Clear();
    EXPECT_EQ(m->Apply(view, nullptr, nullptr), 0x20801u);
    CMtlMultiFunctionalHandler* h = CMtlMultiFunctionalHandler::Current();
    EXPECT_EQ(h->GetName(), "Vrell MultiFunctional");
    // Pixel uploads in the order specular, self-illumination, dark and bright tint.
    std::vector<std::vector<float>> uploads;
    // Keeps the data of each pixel constant upload in call order, which is what the checks by
    // position rely on.
    for (const D3D9Rec::Call& call : Log().calls)
      if (call.op == D3D9Rec::Op::SetPixelShaderConstantF) uploads.push_back(call.data);
    ASSERT_GE(uploads.size(), 3u);
    // Counts from the end, so uploads made earlier in Apply do not shift the three that are
    // checked.
    const size_t n = uploads.size();
    EXPECT_FLOAT_EQ(uploads[n - 3][0], 0.9f);
    EXPECT_FLOAT_EQ(uploads[n - 2][0], 0.6f);
    // Both tints go up in one call of two four-float registers: the dark one starts at float 0,
    // the bright one at float 4.
    ASSERT_EQ(uploads[n - 1].size(), 8u);
    EXPECT_FLOAT_EQ(uploads[n - 1][0], 0.1f);
    EXPECT_FLOAT_EQ(uploads[n - 1][4], 0.3f);
    // Entries 7 and 8 of the row are the sampler stages of the diffuse map and the mask.
    const int diffuse = h->pixelShader->GetCurrentRow()[7], mask = h->pixelShader->GetCurrentRow()[8];
    EXPECT_NE(rs->GetTexture(diffuse), nullptr);
    EXPECT_NE(rs->GetTexture(mask), nullptr);
    // Only the diffuse and mask samplers: the animation map is never bound.
    EXPECT_EQ(Log().Count(D3D9Rec::Op::SetTexture), 2u);
    EXPECT_EQ(rs->GetBlendMode(), 0);
    EXPECT_EQ(rs->GetAlphaTestMode(), holes ? 1 : 0);
    // Checked just with the test on, since the reference has no effect on drawing without it. 127
    // of 255 is about one half.
    if (holes) EXPECT_EQ(D3D9Rec::CurrentState()->renderStates[D3DRS_ALPHAREF], 127u);
    // The vertex shader has no current constant row even after Apply, so its row must not be read
    // the way the pixel shader's is.
    EXPECT_EQ(h->vertexShader->GetCurrentRow(), nullptr);
  }
}

// The second argument of EndPasses tells whether extra passes ran. False leaves depth mode 7
// alone, true sets the fixed mode 3 and not the earlier value.
TEST_F(MultiFunctionalTest, EndPassesResetsDepthOnlyAfterExtraPasses) {
  auto m = Make(CMaterialStreamWriter(0x6D6D));
  rs->SetDepthMode(7);
  m->EndPasses(1, false);
  EXPECT_EQ(rs->GetDepthMode(), 7);
  m->EndPasses(1, true);
  EXPECT_EQ(rs->GetDepthMode(), 3);
  // The material itself asks for no second pass.
  EXPECT_FALSE(m->NextPass(view, nullptr, 1));
}

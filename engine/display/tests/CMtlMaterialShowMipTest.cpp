// The show-mip modifier on the recording device: the diffuse texture it shows (the wrapped material's
// or its own), the mip scale and texture size it uploads, and the overrides it still applies.
#include <gtest/gtest.h>

#include "engine/display/CDspShaders.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/mtl/CMtlMPDiffuse.h"
#include "engine/display/mtl/CMtlMaterialShowMip.h"
#include "engine/display/mtl/CMtlTangentNormalLayered.h"
#include "engine/display/tests/MtlTestSupport.h"

using namespace mtl_test;

namespace {
using ShowMipTest = MtlTest;
}  // namespace

// Three wrapped materials cover the ways to find a diffuse texture: loaded by the modifier itself,
// taken from the wrapped material, or not there at all.
TEST_F(ShowMipTest, UploadsTheMipScaleOfTheDiffuseTextureItShows) {
  Files()["big.dds"] = Dds(0xFF808080, 256);
  Files()["mips.dds"] = Dds(0xFF00FF00, 64);
  CDspStdTexture mips("mips.dds", 0, 0, 26);
  CDspStdTexture big("big.dds", 0, 0, 26);
  struct Case {
    // The wrapped materials are owned outside the table and must outlive the loop.
    CDspMaterial* wrapped;
    bool ownLoaded;
    float scale;
  };
  // The MP members answer no texture by code, so show-mip loads the dffs texture itself.
  std::unique_ptr<CDspMaterial> mp =
      Make(CMaterialStreamWriter(0x6D64).AddTexture(kDspCodeDiffuse, "big.dds"));
  // Built around a texture that it does hand out by code, so show-mip uses that one and loads no
  // copy.
  CMtlTangentNormalLayered layered(&big, nullptr, nullptr);
  std::unique_ptr<CDspMaterial> bare = Make(CMaterialStreamWriter(0x6D64));
  for (const Case& c :
       {Case{mp.get(), true, 8.0f}, Case{&layered, false, 8.0f}, Case{bare.get(), false, 2.0f}}) {
    // Gives each case its own number in a failure message: 81, 80 and 20.
    SCOPED_TRACE(c.scale * 10 + c.ownLoaded);
    CMtlMaterialShowMip showMip(c.wrapped, &mips);
    EXPECT_EQ(showMip.GetOwnDiffuse() != nullptr, c.ownLoaded);
    // Null even where a diffuse texture is in use, so callers have to ask GetOwnDiffuse for the
    // loaded one.
    EXPECT_EQ(showMip.GetTexture(kDspCodeDiffuse), nullptr);
    EXPECT_EQ(showMip.GetTypeCode(), c.wrapped->GetTypeCode());
    EXPECT_EQ(showMip.Apply(nullptr, nullptr, nullptr), 0xC018021u);
    CMtlMaterialShowMipHandler* h = CMtlMaterialShowMipHandler::Current();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->GetName(), "Show Mip");
    // The shader's current row maps its constants to registers. It is read after Apply, once a
    // variant has been chosen.
    const float* scale = D3D9Rec::CurrentState()->vertexConstants[h->vertexShader->GetCurrentRow()[2]];
    EXPECT_EQ(scale[0], c.scale);
    EXPECT_EQ(scale[1], c.scale);
    EXPECT_EQ(scale[2], 0.0f);
    // In the pixel shader's row, entry 0 is the register of the texture size, entry 1 the diffuse
    // stage and entry 2 the mip stage.
    const int mipStage = h->pixelShader->GetCurrentRow()[2];
    EXPECT_EQ(rs->GetTexture(mipStage), &mips);
    EXPECT_EQ(Sampler(mipStage, D3DSAMP_ADDRESSU), DWORD(D3DTADDRESS_WRAP));
    EXPECT_EQ(Sampler(mipStage, D3DSAMP_MINFILTER), DWORD(D3DTEXF_ANISOTROPIC));
    // The size and the diffuse stage are checked just for the two materials with the 256-texel
    // texture; the bare one has neither to compare.
    if (c.scale == 8.0f) {
      const float* size = D3D9Rec::CurrentState()->pixelConstants[h->pixelShader->GetCurrentRow()[0]];
      EXPECT_EQ(size[0], 256.0f);
      EXPECT_EQ(size[1], 256.0f);
      EXPECT_EQ(rs->GetTexture(h->pixelShader->GetCurrentRow()[1]),
                c.ownLoaded ? showMip.GetOwnDiffuse() : &big);
    }
  }
}

TEST_F(ShowMipTest, OverridesStillApplyAndRestore) {
  std::unique_ptr<CDspMaterial> mp = Make(CMaterialStreamWriter(0x6D64));
  CMtlMaterialShowMip showMip(mp.get(), nullptr);
  CMtlMaterialModifierParams params;
  params.flags = CMtlMaterialModifierParams::kColorWriteMask;
  params.colorWriteMask = 0;
  // Has to come before Apply, which reads the flags to decide what to save and override.
  showMip.SetParams(params);
  // The mask goes from 14 to 0 in Apply and back to 14 in EndPasses, as with the plain modifier.
  rs->SetColorWriteMask(14);
  showMip.Apply(nullptr, nullptr, nullptr);
  EXPECT_EQ(rs->GetColorWriteMask(), 0u);
  showMip.EndPasses(1, false);
  EXPECT_EQ(rs->GetColorWriteMask(), 14u);
}

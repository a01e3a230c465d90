// Effect templates: what the library's announcements make, the file hand-over and its limits, sound
// preloading, and the render templates' states, shaders, constants and samplers on the recording device.
#include <memory>
#include <vector>

#include "engine/display/CDspTexture.h"
#include "engine/display/dx9/CDspRenderStateDX9.h"
#include "engine/display/dx9/CDspVertexStateDX9.h"
#include "engine/scene/CEftEffectElementRenderTemplate.h"
#include "engine/scene/CEftEffectTemplate.h"
#include "engine/scene/tests/EftFixture.h"
#include "engine/sound/testing/CSndMainRecording.h"

namespace {

GcxFake::ElementScript EftTemplateElement(GcxFake::Kind kind, int32_t blendMode) {
  GcxFake::ElementScript e;
  e.kind = kind;
  e.blendMode = blendMode;
  return e;
}

// Scripts one effect of three elements: an alpha-tested emitter, a sound and a blended trail.
// Sound elements make no render template, so render template 0 is the emitter and render template
// 1 is the trail, the third element.
class EftTemplateTest : public EftTest {
 protected:
  void SetUp() override {
    EftTest::SetUp();
    GcxFake::ElementScript opaque = EftTemplateElement(GcxFake::Kind::kEmitter, 0);
    opaque.alphaTest = true;
    opaque.textures = {"a.dds", "b.dds"};
    opaque.clamp = 1;
    GcxFake::ElementScript sound = EftTemplateElement(GcxFake::Kind::kSound, 1);
    sound.sounds = {{"Boom", 3}, {"hiss", 5}};
    GcxFake::ElementScript trail = EftTemplateElement(GcxFake::Kind::kTrail, 2);
    trail.textures = {"c.dds"};
    trail.filter = 3;
    GcxFake::CurrentScript().elements = {opaque, sound, trail};
  }
};

TEST_F(EftTemplateTest, AnnouncementsMakeMaterialsAndPreloadSounds) {
  // The recording is made before the load because the sounds are preloaded while the template
  // loads.
  CSndMainRecording sounds;
  MakeBridge();
  WriteFile("Fire.fx", 100);
  std::unique_ptr<CEftEffectTemplate> fire(bridge->LoadEffectTemplate("Fire.fx"));
  ASSERT_NE(fire, nullptr);
  EXPECT_EQ(fire->GetFileSize(), 100);
  EXPECT_EQ(GcxFake::CountLog("LoadFile"), 1u);
  // Render and sound templates are numbered separately: the sound stands between the two render
  // elements, yet the trail still gets render index 1 and the sound gets index 0.
  EXPECT_EQ(GcxFake::CountLog("OnRenderTemplate -> 0"), 1u);
  EXPECT_EQ(GcxFake::CountLog("OnRenderTemplate -> 1"), 1u);
  EXPECT_EQ(GcxFake::CountLog("OnSoundTemplate -> 0"), 1u);
  ASSERT_EQ(fire->GetRenderTemplates().size(), 2u);
  // The material's blend mode is not the display's: the trail, library mode 2, reads 3 here, while
  // Apply sets display mode 1 for it.
  const uint32_t blends[] = {0, 3};
  for (int i = 0; i < 2; ++i) {
    CEftEffectElementRenderTemplate* material = fire->GetRenderTemplate(i);
    EXPECT_EQ(material->GetTypeCode(), 0xFEFE);
    EXPECT_EQ(material->GetBlendMode(), blends[i]);
    EXPECT_EQ(material->GetStateFlags() & 0x3u, 0x2u);
    EXPECT_EQ(material->GetEffectTemplate(), fire.get());
  }
  EXPECT_EQ(fire->GetRenderTemplate(2), nullptr);
  EXPECT_EQ(fire->GetRenderTemplate(-1), nullptr);
  ASSERT_EQ(sounds.loads.size(), 2u);
  EXPECT_EQ(sounds.loads[0].name, "Boom");
  // One number in the script serves twice: Boom's 3 is both the buffer count and the channel
  // limit.
  EXPECT_EQ(sounds.loads[0].bufferCount, 3);
  EXPECT_EQ(sounds.loads[0].maxChannels, 3);
  EXPECT_TRUE(sounds.loads[0].is3D);
  EXPECT_EQ(sounds.loads[0].spare, 1);
  EXPECT_EQ(sounds.loads[1].name, "hiss");
  EXPECT_EQ(sounds.loads[1].maxChannels, 5);
}

TEST_F(EftTemplateTest, FilesAreDeliveredUpToTheCapacity) {
  MakeBridge();
  WriteFile("Small.fx", 100);
  WriteFile("Huge.fx", 300000);
  std::unique_ptr<CEftEffectTemplate> small(bridge->LoadEffectTemplate("Small.fx"));
  ASSERT_NE(small, nullptr);
  // The buffer is twice the capacity passed below, so byte 16 still reading 0 shows that nothing
  // was written past the 16 bytes allowed.
  std::vector<uint8_t> buffer(32, 0);
  // A missing file delivers 0 bytes and leaves the size of the last delivery, 100, in place; a
  // successful delivery replaces it.
  EXPECT_EQ(small->LoadFile("Missing.fx", buffer.data(), 32), 0);
  EXPECT_EQ(small->GetFileSize(), 100);
  EXPECT_EQ(small->LoadFile("Small.fx", buffer.data(), 16), 16);
  EXPECT_EQ(small->GetFileSize(), 16);
  EXPECT_EQ(buffer[15], 'x');
  EXPECT_EQ(buffer[16], 0);
  EXPECT_EQ(small->LoadFile("Small.fx", nullptr, 16), 0);

  // A file larger than the library's buffer is cut at its capacity.
  std::unique_ptr<CEftEffectTemplate> huge(bridge->LoadEffectTemplate("Huge.fx"));
  ASSERT_NE(huge, nullptr);
  // 0x40000 is 262144, so the last 37856 of the 300000 bytes are dropped. The size reported
  // afterwards is the delivered one, not the file's.
  EXPECT_EQ(GcxFake::Manager().lastLoadResult, 0x40000);
  EXPECT_FALSE(GcxFake::Manager().sawBufferOverrun);
  EXPECT_EQ(huge->GetFileSize(), 0x40000);
}

TEST_F(EftTemplateTest, ApplySetsTheLibrarySetup) {
  MakeBridge();
  WriteFile("Fire.fx", 10);
  std::unique_ptr<CEftEffectTemplate> fire(bridge->LoadEffectTemplate("Fire.fx"));
  ASSERT_NE(fire, nullptr);
  CDspRenderStateDX9* states = CDspRenderStateDX9::Get();
  CDspVertexStateDX9* vertexStates = CDspVertexStateDX9::Get();
  CEftEffectElementRenderTemplate* opaque = fire->GetRenderTemplate(0);
  CEftEffectElementRenderTemplate* trail = fire->GetRenderTemplate(1);
  // These point into the library's own templates. The shader and texture numbers in them are the
  // bridge's slots, which have to go through the bridge to become display shaders and textures.
  const GcxRenderSetup* setup = opaque->GetLibraryTemplate()->GetRenderSetup();
  const GcxRenderSetup* trailSetup = trail->GetLibraryTemplate()->GetRenderSetup();
  ASSERT_TRUE(display->BeginFrame());
  CDspView* plain = display->CreateScreenView(0, 1);
  CDspView* wireframe = display->CreateScreenView(CDspView::kWireframe, 1);
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(wireframe, nullptr);

  // Vertex records first, then pixel records, each {first register, count, floats}.
  const float vertexFloats[8] = {1, 2, 3, 4, 5, 6, 7, 8}, pixelFloats[4] = {9, 10, 11, 12};
  // The two integers split the records: the first 2 go to vertex constants and the next 1 to pixel
  // constants, 2 + 1 = 3 records in all.
  CEftElementMaterialData data(2, 3);
  data.GetIntegers()[0] = 2;
  data.GetIntegers()[1] = 1;
  data.records[0] = {30, 1, vertexFloats};
  data.records[1] = {31, 1, vertexFloats + 4};
  data.records[2] = {5, 1, pixelFloats};
  // A cull mode other than 0 is set beforehand, so that the 0 checked below can only come from
  // Apply.
  states->SetCullMode(2);
  Log().Clear();
  opaque->Apply(plain, nullptr, &data);
  EXPECT_EQ(states->GetDepthMode(), 2);
  EXPECT_EQ(states->GetColorWriteMask(), 15u);
  EXPECT_EQ(states->GetCullMode(), 0);
  EXPECT_EQ(states->GetPixelShader(), bridge->GetShader(setup->pixelShader));
  EXPECT_EQ(vertexStates->GetShader(), bridge->GetShader(setup->vertexShader));
  EXPECT_EQ(states->GetBlendMode(), 0);
  EXPECT_EQ(states->GetAlphaTestMode(), 1);
  EXPECT_FLOAT_EQ(states->GetAlphaReference(), setup->alphaReference);
  std::vector<DWORD> vertexRegisters, pixelRegisters;
  std::vector<std::pair<DWORD, DWORD>> address, filters;
  for (const D3D9Rec::Call& call : Log().calls) {
    if (call.op == D3D9Rec::Op::SetVertexShaderConstantF) vertexRegisters.push_back(call.args[0]);
    // Only register 5 is collected for pixel constants, so the count of 1 below says the record
    // was sent once. The vertex registers are all kept and merely searched for 30 and 31.
    if (call.op == D3D9Rec::Op::SetPixelShaderConstantF && call.args[0] == 5) {
      pixelRegisters.push_back(call.args[0]);
      ASSERT_GE(call.data.size(), 4u);
      EXPECT_EQ(call.data[0], 9.0f);
    }
    if (call.op == D3D9Rec::Op::SetSamplerState && call.args[1] == D3DSAMP_ADDRESSU)
      address.push_back({call.args[0], call.args[2]});
    if (call.op == D3D9Rec::Op::SetSamplerState && call.args[1] == D3DSAMP_MINFILTER)
      filters.push_back({call.args[0], call.args[2]});
  }
  EXPECT_NE(std::find(vertexRegisters.begin(), vertexRegisters.end(), 30u), vertexRegisters.end());
  EXPECT_NE(std::find(vertexRegisters.begin(), vertexRegisters.end(), 31u), vertexRegisters.end());
  EXPECT_EQ(pixelRegisters.size(), 1u);
  for (int stage = 0; stage < 2; ++stage)
    EXPECT_EQ(states->GetTexture(stage), bridge->GetTexture(setup->samplers[stage].texture));
  // Comparing whole lists also catches a repeated or extra call: both stages get their setting
  // once, stage 0 first.
  const std::vector<std::pair<DWORD, DWORD>> clamped = {{0, D3DTADDRESS_CLAMP}, {1, D3DTADDRESS_CLAMP}};
  EXPECT_EQ(address, clamped);
  const std::vector<std::pair<DWORD, DWORD>> linear = {{0, D3DTEXF_LINEAR}, {1, D3DTEXF_LINEAR}};
  EXPECT_EQ(filters, linear);

  // Without depth writes, wrapped and anisotropic; the blend map.
  Log().Clear();
  // Null material data is allowed: the states, the texture and the samplers come from the setup
  // alone.
  trail->Apply(plain, nullptr, nullptr);
  EXPECT_EQ(states->GetDepthMode(), 8);
  EXPECT_EQ(states->GetBlendMode(), 1);
  EXPECT_EQ(states->GetTexture(0), bridge->GetTexture(trailSetup->samplers[0].texture));
  bool wrapped = false, anisotropic = false;
  for (const D3D9Rec::Call& call : Log().calls) {
    if (call.op != D3D9Rec::Op::SetSamplerState || call.args[0] != 0) continue;
    if (call.args[1] == D3DSAMP_ADDRESSU && call.args[2] == D3DTADDRESS_WRAP) wrapped = true;
    if (call.args[1] == D3DSAMP_MINFILTER && call.args[2] == D3DTEXF_ANISOTROPIC) anisotropic = true;
  }
  EXPECT_TRUE(wrapped);
  EXPECT_TRUE(anisotropic);
  // The edits reach the library's live setup, so the following Apply calls must read it afresh and
  // not use a copy kept from the load.
  GcxRenderSetup& editable = const_cast<GcxRenderSetup&>(*trailSetup);
  // Indexed by library mode, holding the display mode: library mode 1 becomes 5, and modes 2 to 5
  // become one less.
  const int displayModes[] = {0, 5, 1, 2, 3, 4};
  for (int mode = 0; mode < 6; ++mode) {
    editable.blendMode = mode;
    trail->Apply(plain, nullptr, nullptr);
    EXPECT_EQ(states->GetBlendMode(), displayModes[mode]) << mode;
    EXPECT_EQ(CEftEffectElementRenderTemplate::MapBlendMode(mode), displayModes[mode]);
  }
  // View flag 0x8: no blending and no alpha test.
  trail->Apply(wireframe, nullptr, nullptr);
  EXPECT_EQ(states->GetBlendMode(), 0);
  EXPECT_EQ(states->GetAlphaTestMode(), 0);
  EXPECT_FLOAT_EQ(states->GetAlphaReference(), 0.5f);

  // A texture slot given back, or a shader that never assembled, is skipped.
  CDspTexture* other = bridge->GetTexture(setup->samplers[1].texture);
  states->SetTexture(0, other);
  bridge->ReleaseTexture(trailSetup->samplers[0].texture);
  const int boundVertexShader = vertexStates->GetShader();
  editable.vertexShader = -1;
  trail->Apply(plain, nullptr, nullptr);
  EXPECT_EQ(states->GetTexture(0), other);
  EXPECT_EQ(vertexStates->GetShader(), boundVertexShader);
  editable.samplerCount = 0;  // the fake gives back only what it still holds

  plain->Release();
  wireframe->Release();
}

}  // namespace

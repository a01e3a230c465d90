/*
 * Draws an unlit texture tinted by one colour and blended over the scene. The stream constructor
 * turns the stored choice into a render-state blend mode once, and Apply uses that mode for both
 * the pixel shader variant and the blend state, which have to agree. Shaders are shared through
 * the handler; the diffuse texture belongs to the material.
 */
#include "engine/display/mtl/CMtlTransparentDiffuseMonoColor.h"

#include "engine/display/CDspMaterialDescription.h"
#include "engine/display/CDspShaders.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/dx9/CDspRenderStateDX9.h"
#include "engine/display/mtl/MtlMaterialFunctions.h"

namespace {
CDspMaterialHandler* g_mtlTransparentMonoColorHandler = nullptr;
}  // namespace

CMtlTransparentDiffuseMonoColorHandler::CMtlTransparentDiffuseMonoColorHandler()
    : CDspMaterialHandler("Transparent Diffuse Mono Color"),
      vertexShader(new CShdVS_TransparentDiffuseMonoColor()),
      pixelShader(new CShdPS_TransparentDiffuseMonoColor()) {}

// Frees the shader pair that all materials of this type draw with.
CMtlTransparentDiffuseMonoColorHandler::~CMtlTransparentDiffuseMonoColorHandler() {
  delete vertexShader;
  delete pixelShader;
}

CMtlTransparentDiffuseMonoColorHandler* CMtlTransparentDiffuseMonoColorHandler::Current() {
  return static_cast<CMtlTransparentDiffuseMonoColorHandler*>(g_mtlTransparentMonoColorHandler);
}

CMtlTransparentDiffuseMonoColorHandler* CMtlTransparentDiffuseMonoColorHandler::Acquire() {
  return CDspMaterialHandler::Acquire<CMtlTransparentDiffuseMonoColorHandler>(
      g_mtlTransparentMonoColorHandler);
}

CMtlTransparentDiffuseMonoColor::CMtlTransparentDiffuseMonoColor(CBaseStreamIn& stream)
    : CDspMaterial(stream, 3) {
  m_diffuse = MtlLoadTexture(*this, kDspCodeDiffuse);
  FindColorParameter(kDspCodeConstant1, m_color);
  FindScalarParameter(kDspCodeConstant2, &m_alphaFactor);
  FindScalarParameter(kDspCodeConstant1, &m_normalFactor);
  const uint32_t choice = GetChoiceValues().empty() ? 0 : GetChoiceValues()[0];
  // Choice 1 gives 1, 2 gives 2, and everything else, including 0, an unknown 7 or an empty list,
  // gives 5 for alpha blending.
  m_blendKind = choice == 1 ? 1 : choice == 2 ? 2 : 5;
}

CMtlTransparentDiffuseMonoColor::~CMtlTransparentDiffuseMonoColor() { delete m_diffuse; }

void CMtlTransparentDiffuseMonoColor::DescribeFamily(CDspMaterialDescription& d) {
  d.name = "TransparentDiffuseMonoColor";
  // The same value is merged into the result of Apply, so the two must change together.
  d.vertexFormat = 0x20801;
  DspAddTextureEntry(d.textures, {"Diffuse(RGB)Alpha(A)", kDspCodeDiffuse});
  DspAddColorEntry(d, "Color (RGBA)", kDspCodeConstant1);
  DspAddScalarEntry(d, {"Normal Factor", kDspCodeConstant1, 0.0f, 0.0f, 0.0f});
  DspAddScalarEntry(d, {"Alpha Factor", kDspCodeConstant2, 0.0f, 0.0f, 0.0f});
  DspAddChoice(d, "Blend Mode");
  DspAddOption(d, "Alpha", 0);
  DspAddOption(d, "Add", 1);
  DspAddOption(d, "Add Smoothly", 2);
}

void CMtlTransparentDiffuseMonoColor::Describe(CDspMaterialDescription& description) const {
  DescribeFamily(description);
}

uint32_t CMtlTransparentDiffuseMonoColor::Apply(CDspView*, const CDspContext* context,
                                                const CDspMaterialDynamicData*) {
  CMtlTransparentDiffuseMonoColorHandler* h = CMtlTransparentDiffuseMonoColorHandler::Acquire();
  const uint32_t bits = h->vertexShader->Apply(context, nullptr, 0, 0);
  // Lights never reach it.
  h->pixelShader->Apply(m_blendKind == 1 ? 0x40 : 0, nullptr);
  // The fourth component is the separate alpha factor; the stored colour supplies only red, green
  // and blue.
  const float color[4] = {m_color[0], m_color[1], m_color[2], m_alphaFactor};
  MtlUploadPixel(*h->pixelShader, 0, color);
  MtlBindSampler(MtlColumn(*h->pixelShader, 1), m_diffuse, 0, 0);
  const float push[4] = {m_normalFactor, 0.0f, 0.0f, 0.0f};
  // Only x carries a value, the distance factor for the push along the normals. The default of 0
  // leaves the surface where it is.
  MtlUploadVertex(*h->vertexShader, 1, push);
  if (CDspRenderStateDX9* rs = CDspRenderStateDX9::Get()) {
    // The alpha test drops what is fully transparent. The "Add" variant writes alpha 0 for every pixel
    // (its fade is in the colour), so the test would drop all of it: it adds without the test.
    rs->SetBlendMode(m_blendKind, m_blendKind == 1 ? 0 : 1, 0.0f);
    // Mode 9 writes no depth, so the surface does not hide things drawn behind it later.
    rs->SetDepthMode(9);
  }
  h->vertexShader->Unbind();
  return bits | 0x20801;
}

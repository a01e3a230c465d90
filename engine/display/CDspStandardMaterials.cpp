// The display core's own material kinds and their handlers.
#include "engine/display/CDspStandardMaterials.h"

#include <cstring>

#include "engine/display/CDspContext.h"
#include "engine/display/CDspMaterialDescription.h"
#include "engine/display/CDspShaders.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/CDspView.h"
#include "engine/display/dx9/CDspRenderStateDX9.h"
#include "engine/display/dx9/CDspVertexStateDX9.h"

namespace DspStandardMaterialsDetail {

// Implements the built-in materials, each paired with a shared handler that owns one vertex and
// one pixel shader. A material reads its parameters from a stream or takes them from a
// constructor, and Describe reports its editable entries and vertex format. Apply acquires the
// handler, selects the shaders, uploads constants and samplers through the shader's current row,
// sets the render states and returns vertex format bits. The shader has to be selected before
// anything is uploaded, because the row supplies the register numbers. Some materials also change
// state back in EndPasses.
CDspMaterialHandler* g_standard = nullptr;
CDspMaterialHandler* g_singleColor = nullptr;
CDspMaterialHandler* g_monoColor = nullptr;
CDspMaterialHandler* g_vertexColor = nullptr;
CDspMaterialHandler* g_textured = nullptr;
CDspMaterialHandler* g_depthOnly = nullptr;
CDspMaterialHandler* g_heatHaze = nullptr;

// A texture named by the stream's dffs entry; null when there is none. Asks once whether it has
// transparent pixels.
CDspTexture* LoadDiffuse(const CDspMaterial& material, bool* transparent) {
  std::string name;
  uint32_t levelSkip = 0;
  // Without an entry the caller's transparent flag is not written, so it keeps the value it had
  // before the call.
  if (!material.FindTextureParameter(kDspCodeDiffuse, &name, &levelSkip)) return nullptr;
  auto* texture = new CDspStdTexture(name.c_str(), int(levelSkip), 0, 26);
  if (transparent) {
    // The flag is true only when the texture system exists, the handle is valid and the texture is
    // not opaque; a texture that failed to get a handle counts as not transparent.
    CDspTextures* textures = CDspTextures::Get();
    *transparent = textures && texture->GetHandle() >= 0 && !textures->IsOpaque(texture->GetHandle());
  }
  return texture;
}

// Gives the register or sampler number in a column of the selected row. -1 stands for no row, and
// the upload and bind helpers skip on any negative number, so callers need no check of their own.
int Column(const CDspGeneratedShader& shader, int column) {
  const int32_t* row = shader.GetCurrentRow();
  return row ? row[column] : -1;
}

void BindSampler(int stage, CDspTexture* texture, int filter, int address) {
  CDspRenderStateDX9* rs = CDspRenderStateDX9::Get();
  // A null texture is not a reason to skip: it is passed on so that the stage does not keep an
  // earlier one.
  if (!rs || stage < 0) return;
  rs->SetTexture(stage, texture);
  rs->SetFilter(stage, filter);
  rs->SetAddressMode(stage, address);
}

// Writes one four-float register, or nothing when the selected shader has no register in that
// column or no render state exists.
void UploadPixel(const CDspGeneratedShader& shader, int column, float x, float y, float z, float w) {
  const int reg = Column(shader, column);
  const float v[4] = {x, y, z, w};
  if (reg >= 0)
    if (CDspRenderStateDX9* rs = CDspRenderStateDX9::Get()) rs->SetPixelConstants(v, uint32_t(reg), 1);
}

void UploadVertex(const CDspGeneratedShader& shader, int column, float x, float y, float z, float w) {
  const int reg = Column(shader, column);
  const float v[4] = {x, y, z, w};
  if (reg >= 0)
    if (CDspVertexStateDX9* vs = CDspVertexStateDX9::Get()) vs->SetConstants(v, uint32_t(reg), 1);
}

}  // namespace DspStandardMaterialsDetail

using namespace DspStandardMaterialsDetail;

// Handlers.

#define DSP_DEFINE_HANDLER(Name, slot, label, Vertex, Pixel)                                         \
  Name::Name() : CDspMaterialHandler(label), vertexShader(new Vertex()), pixelShader(new Pixel()) {} \
  Name::~Name() {                                                                                    \
    delete vertexShader;                                                                             \
    delete pixelShader;                                                                              \
  }                                                                                                  \
  Name* Name::Current() { return static_cast<Name*>(slot); }                                         \
  Name* Name::Acquire() { return CDspMaterialHandler::Acquire<Name>(slot); }

// Each line defines a handler that creates its two shaders on construction and deletes them on
// destruction. Current only reads the slot and may return null, while Acquire goes through the
// base class with the same slot. The mono color and depth-only handlers share shader types and
// label but have separate slots, so their shader objects and selected rows are independent.
DSP_DEFINE_HANDLER(CDspStdMaterialHandler, g_standard, "standard", CShdVS_Standard, CShdPS_Standard)
DSP_DEFINE_HANDLER(CDspSingleColorMaterialHandler, g_singleColor, "single color", CShdVS_SingleColor,
                   CShdPS_SingleColor)
DSP_DEFINE_HANDLER(CDspMonoColorMaterialHandler, g_monoColor, "mono colored", CShdVS_MonoColor,
                   CShdPS_MonoColor)
DSP_DEFINE_HANDLER(CDspVertexColorMaterialHandler, g_vertexColor, "VertexColor", CShdVS_VertexColor,
                   CShdPS_VertexColor)
DSP_DEFINE_HANDLER(CDspTexturedMaterialHandler, g_textured, "textured", CShdVS_Textured, CShdPS_Textured)
DSP_DEFINE_HANDLER(CDspDepthOnlyMaterialHandler, g_depthOnly, "mono colored", CShdVS_MonoColor,
                   CShdPS_MonoColor)
DSP_DEFINE_HANDLER(CDspHeatHazeMaterialHandler, g_heatHaze, "heat haze", CShdVS_HeatHaze, CShdPS_Perturpation)
#undef DSP_DEFINE_HANDLER

// Standard.

CDspStdMaterial::CDspStdMaterial(CBaseStreamIn& stream) : CDspMaterial(stream, 0) {
  FindColorParameter(kDspCodeDiffuse, m_diffuse);
  FindColorParameter(kDspCodeSpecular, m_specular);
  // The same top bit is offered as "No Shadows" in Describe; the two have to stay equal.
  m_noShadow = (m_parameterFlags & 0x80000000u) != 0;
  m_texture = LoadDiffuse(*this, &m_transparent);
  // This must follow LoadDiffuse, which is what sets m_transparent.
  if (m_transparent) m_stateFlags |= kAlphaTested;
}

CDspStdMaterial::~CDspStdMaterial() {
  // A shared texture belongs to someone else and must outlive this material.
  if (!m_textureShared) delete m_texture;
}

CDspTexture* CDspStdMaterial::GetTexture(uint32_t code) const {
  return code == kDspCodeDiffuse ? m_texture : nullptr;
}

void CDspStdMaterial::Describe(CDspMaterialDescription& d) const {
  d.name = "Diffuse Texture";
  // Apply adds the same value to the bits it returns, so a change to the format has to be made in
  // both places.
  d.vertexFormat = 0x20801;
  DspAddTextureEntry(d.textures, {"Diffuse(RGB)", kDspCodeDiffuse});
  DspAddFlagEntry(d, {"No Shadows", 0x80000000u, false});
  d.help = "A simple lighted textured material.";
}

uint32_t CDspStdMaterial::Apply(CDspView*, const CDspContext* context, const CDspMaterialDynamicData*) {
  CDspStdMaterialHandler* h = CDspStdMaterialHandler::Acquire();
  // The shader's own bits are kept and later joined with the material's fixed format, so the
  // result covers the needs of both.
  const uint32_t bits = h->vertexShader->Apply(context, nullptr, 0, 0);
  h->pixelShader->Apply(0, context);
  // Without a texture the sampler is left empty rather than showing another material's texture.
  BindSampler(Column(*h->pixelShader, 2), m_texture, 0, 0);
  if (CDspRenderStateDX9* rs = CDspRenderStateDX9::Get()) {
    rs->SetBlendMode(0, m_transparent ? 1 : 0, 0.5f);
    rs->SetCullMode(2);
    rs->SetDepthMode(2);
  }
  h->pixelShader->Unbind();
  return bits | 0x20801;
}

// Single colour.

CDspSingleColorMaterial::CDspSingleColorMaterial(CBaseStreamIn& stream) : CDspMaterial(stream, 0) {
  FindColorParameter(kDspCodeDiffuse, m_diffuse);
  FindColorParameter(kDspCodeSpecular, m_specular);
  // Alpha is a separate scalar entry; Apply joins it with the diffuse colour in one register.
  FindScalarParameter(kDspCodeConstant1, &m_alpha);
}

void CDspSingleColorMaterial::Describe(CDspMaterialDescription& d) const {
  d.name = "Untextured";
  d.vertexFormat = 0x20801;
  DspAddColorEntry(d, "Diffuse", kDspCodeDiffuse);
  DspAddColorEntry(d, "Specular", kDspCodeSpecular);
  DspAddScalarEntry(d, {"Alpha", kDspCodeConstant1, 0, 0, 0});
  d.help = "A single-colored lighted material with specularity\nand global alpha transparency.";
}

uint32_t CDspSingleColorMaterial::Apply(CDspView*, const CDspContext* context,
                                        const CDspMaterialDynamicData*) {
  CDspSingleColorMaterialHandler* h = CDspSingleColorMaterialHandler::Acquire();
  const uint32_t bits = h->vertexShader->Apply(context, nullptr, 0, 0);
  h->pixelShader->Apply(0, context);
  // Column 3 takes the diffuse colour with alpha in w, and column 2 the specular colour with w at
  // 0. The pixel shader must already be applied, as these columns are read from its current row.
  UploadPixel(*h->pixelShader, 3, m_diffuse[0], m_diffuse[1], m_diffuse[2], m_alpha);
  UploadPixel(*h->pixelShader, 2, m_specular[0], m_specular[1], m_specular[2], 0);
  if (CDspRenderStateDX9* rs = CDspRenderStateDX9::Get()) {
    // An alpha of 0.5 selects blend setting 5, while 1.0 or more selects 0.
    rs->SetBlendMode(m_alpha < 1.0f ? 5 : 0, 0, 0.5f);
    rs->SetDepthMode(m_depthMode);
    rs->SetCullMode(2);
  }
  return bits | 0x20801;
}

// Mono colour.

CDspMonoColorMaterial::CDspMonoColorMaterial(CBaseStreamIn& stream) : CDspMaterial(stream, 0) {
  // Only the colour comes from the stream; alpha and depth mode keep their member defaults.
  FindColorParameter(kDspCodeDiffuse, m_color);
}

CDspMonoColorMaterial::CDspMonoColorMaterial(const float color[3], float alpha) : m_depthMode(8) {
  // Going through the setters keeps m_blendMode in step with the alpha from the start.
  SetColor(color);
  SetAlpha(alpha);
}

// Change alpha through here, since m_blendMode is derived from it: 0.5 gives 3 and 1.0 gives 0.
// Apply does not read m_blendMode but picks its own setting from m_alpha.
void CDspMonoColorMaterial::SetAlpha(float alpha) {
  m_alpha = alpha;
  m_blendMode = alpha < 1.0f ? 3 : 0;
}

void CDspMonoColorMaterial::SetColor(const float color[3]) {
  for (int i = 0; i < 3; ++i) m_color[i] = color[i];
}

void CDspMonoColorMaterial::Describe(CDspMaterialDescription& d) const {
  d.name = "Monocolor (unshaded)";
  d.vertexFormat = 0x1;
  DspAddColorEntry(d, "Color", kDspCodeDiffuse);
  d.help = "A mono colored non-lighted and non-textured material.";
}

uint32_t CDspMonoColorMaterial::Apply(CDspView*, const CDspContext*, const CDspMaterialDynamicData*) {
  CDspMonoColorMaterialHandler* h = CDspMonoColorMaterialHandler::Acquire();
  h->vertexShader->Select(0);
  // The colour travels as a vertex shader constant, so the vertex shader has to be selected first
  // and the pixel shader needs no upload here.
  UploadVertex(*h->vertexShader, 2, m_color[0], m_color[1], m_color[2], m_alpha);
  h->pixelShader->Apply(0, nullptr);
  if (CDspRenderStateDX9* rs = CDspRenderStateDX9::Get()) {
    rs->SetBlendMode(m_alpha < 1.0f ? 5 : 0, 0, 0.5f);
    // The cull mode is not set by this material, so whatever was in force before still applies.
    rs->SetDepthMode(m_depthMode);
  }
  return 0x1;
}

// Sets depth mode 3 whatever the mode was before Apply, because the earlier one is not saved.
// Without this the material's own mode would carry over to later draws that do not set one.
void CDspMonoColorMaterial::EndPasses(int, bool) {
  if (CDspRenderStateDX9* rs = CDspRenderStateDX9::Get()) rs->SetDepthMode(3);
}

// Vertex colour.

CDspVertexColorMaterial::CDspVertexColorMaterial(CBaseStreamIn& stream) : CDspMaterial(stream, 0) {}

CDspVertexColorMaterial::CDspVertexColorMaterial(int blendSetting) : m_blendSetting(blendSetting) {}

void CDspVertexColorMaterial::Describe(CDspMaterialDescription& d) const {
  d.name = "Vertex Colors (unshaded)";
  d.vertexFormat = 0x28001;
  d.help = "Vertex colored non-lighted and non-textured material.";
}

uint32_t CDspVertexColorMaterial::Apply(CDspView*, const CDspContext*, const CDspMaterialDynamicData*) {
  CDspVertexColorMaterialHandler* h = CDspVertexColorMaterialHandler::Acquire();
  h->vertexShader->Select(0);
  h->pixelShader->Apply(0, nullptr);
  if (CDspRenderStateDX9* rs = CDspRenderStateDX9::Get()) {
    rs->SetBlendMode(m_blendSetting, 0, 0.5f);
    // A negative depth or cull mode means "leave the current state alone", so these two can be
    // decided by whoever draws with the material.
    if (m_depthMode >= 0) rs->SetDepthMode(m_depthMode);
    if (m_cullMode >= 0) rs->SetCullMode(m_cullMode);
  }
  return 0x8001;
}

// Textured.

CDspTexturedMaterial::CDspTexturedMaterial(CBaseStreamIn& stream)
    : CDspMaterial(stream, 0), m_ownsTexture(true) {
  m_noShadow = (m_parameterFlags & 0x80000000u) != 0;
  // Passing null skips the transparency question; blending here comes from m_blendSetting alone.
  m_texture = LoadDiffuse(*this, nullptr);
}

// Wraps a texture supplied by the caller and does not set m_ownsTexture, unlike the stream
// constructor, which sets it because it creates the texture itself.
CDspTexturedMaterial::CDspTexturedMaterial(CDspTexture* texture, int depthMode, int blendSetting)
    : m_depthMode(depthMode), m_blendSetting(blendSetting), m_texture(texture) {}

CDspTexturedMaterial::~CDspTexturedMaterial() {
  // Deleting is tied to the flag, since a texture passed in by a caller may still be in use
  // elsewhere.
  if (m_ownsTexture) delete m_texture;
}

CDspTexture* CDspTexturedMaterial::GetTexture(uint32_t code) const {
  return code == kDspCodeDiffuse ? m_texture : nullptr;
}

void CDspTexturedMaterial::Describe(CDspMaterialDescription& d) const {
  d.name = "Diffuse Texture (unshaded)";
  d.vertexFormat = 0x20001;
  DspAddTextureEntry(d.textures, {"Diffuse(RGB)", kDspCodeDiffuse});
  DspAddFlagEntry(d, {"No Shadows", 0x80000000u, false});
  d.help = "A simple non-lighted textured material.";
}

uint32_t CDspTexturedMaterial::Apply(CDspView*, const CDspContext* context, const CDspMaterialDynamicData*) {
  CDspTexturedMaterialHandler* h = CDspTexturedMaterialHandler::Acquire();
  const uint32_t bits = h->vertexShader->Apply(context, nullptr, 0, 0);
  h->pixelShader->Apply(0, nullptr);
  if (CDspRenderStateDX9* rs = CDspRenderStateDX9::Get()) {
    rs->SetBlendMode(m_blendSetting, 0, 0.5f);
    rs->SetCullMode(2);
  }
  // The sampler number comes from column 0 of the pixel shader's row, so this has to come after
  // its Apply. A null texture empties the stage.
  BindSampler(Column(*h->pixelShader, 0), m_texture, 0, 0);
  if (CDspRenderStateDX9* rs = CDspRenderStateDX9::Get()) rs->SetDepthMode(m_depthMode);
  return bits | 0x20001;
}

// Depth only.

CDspDepthOnlyMaterial::CDspDepthOnlyMaterial(int depthMode, float depthBias, int cullMode, uint32_t blendMode)
    : CDspMaterial(blendMode), m_depthMode(depthMode), m_depthBias(depthBias), m_cullMode(cullMode) {}

void CDspDepthOnlyMaterial::Describe(CDspMaterialDescription& d) const {
  d.name = "Depth buffer only";
  d.vertexFormat = 0x1;
  d.help = "A material that only writes to the z buffer.";
}

uint32_t CDspDepthOnlyMaterial::Apply(CDspView*, const CDspContext* context, const CDspMaterialDynamicData*) {
  CDspDepthOnlyMaterialHandler* h = CDspDepthOnlyMaterialHandler::Acquire();
  uint32_t bits = 0x1;
  // Skinned meshes must be posed by the same bones as in their visible passes, or the depth
  // written would not match them. The palette variant adds its own vertex format bits; the plain
  // one needs only 0x1.
  if (context && context->GetSkinningPalette())
    bits |= h->vertexShader->SelectWithPalette(*context->GetSkinningPalette());
  else
    h->vertexShader->Select(0);
  h->pixelShader->Apply(0, nullptr);
  if (CDspRenderStateDX9* rs = CDspRenderStateDX9::Get()) {
    // The saved values live in the material, so every Apply needs its EndPasses before the next
    // Apply. A second Apply in between would save the mask 0 and the shifted bias as if they were
    // the originals.
    m_savedColorWriteMask = rs->GetColorWriteMask();
    m_savedDepthBias = rs->GetDepthBias();
    m_savedSlopeBias = rs->GetSlopeBias();
    // A zero mask blocks all colour output, leaving only depth to be written.
    rs->SetColorWriteMask(0);
    rs->SetDepthMode(m_depthMode);
    // The bias is added to the one in force instead of replacing it: with 0.25 set outside and 0.5
    // here, drawing uses 0.75 and EndPasses returns to 0.25.
    rs->SetDepthBias(m_savedDepthBias + m_depthBias);
    rs->SetSlopeBias(m_savedSlopeBias);
    rs->SetBlendMode(0, 0, 0.5f);
    rs->SetCullMode(m_cullMode);
  }
  return bits;
}

// Undoes the colour mask and both biases. Depth, blend and cull mode stay as Apply set them, so
// the next material has to set its own.
void CDspDepthOnlyMaterial::EndPasses(int, bool) {
  if (CDspRenderStateDX9* rs = CDspRenderStateDX9::Get()) {
    rs->SetColorWriteMask(m_savedColorWriteMask);
    rs->SetDepthBias(m_savedDepthBias);
    rs->SetSlopeBias(m_savedSlopeBias);
  }
}

// Heat haze.

CDspHeatHazeMaterial::CDspHeatHazeMaterial(CBaseStreamIn& stream) : CDspMaterial(stream, 2) {
  m_texture = LoadDiffuse(*this, nullptr);
  // Constants 1 and 2 are the U and V scaling, 3 and 4 the U and V scrolling, in the order
  // Describe lists them.
  FindScalarParameter(kDspCodeConstant1, &m_scaling[0]);
  FindScalarParameter(kDspCodeConstant2, &m_scaling[1]);
  FindScalarParameter(kDspCodeConstant3, &m_scrolling[0]);
  FindScalarParameter(kDspCodeConstant4, &m_scrolling[1]);
}

// The texture always comes from LoadDiffuse here, so no ownership flag is needed, and deleting
// null is harmless.
CDspHeatHazeMaterial::~CDspHeatHazeMaterial() { delete m_texture; }

CDspTexture* CDspHeatHazeMaterial::GetTexture(uint32_t code) const {
  return code == kDspCodeDiffuse ? m_texture : nullptr;
}

void CDspHeatHazeMaterial::Describe(CDspMaterialDescription& d) const {
  d.name = "Heat Haze";
  d.vertexFormat = 0x20801;
  DspAddTextureEntry(d.textures, {"Perturpation(RG)", kDspCodeDiffuse});
  DspAddScalarEntry(d, {"U Scaling", kDspCodeConstant1, 0, 10, 1});
  DspAddScalarEntry(d, {"V Scaling", kDspCodeConstant2, 0, 10, 1});
  DspAddScalarEntry(d, {"U Scrolling", kDspCodeConstant3, -10, 10, 1});
  DspAddScalarEntry(d, {"V Scrolling", kDspCodeConstant4, -10, 10, 1});
  d.help =
      "This material is used as post-render effect and refracts\nthe previously rendered framebuffer.\n"
      "The [Perturpartion] texture is interpreted as signed UV offsets [-1..1]\nand is only using the red "
      "(U) and "
      "green (V) channel.\n";
}

uint32_t CDspHeatHazeMaterial::Apply(CDspView* view, const CDspContext* context,
                                     const CDspMaterialDynamicData*) {
  CDspHeatHazeMaterialHandler* h = CDspHeatHazeMaterialHandler::Acquire();
  const uint32_t bits = h->vertexShader->Apply(context, nullptr, 0, 0);
  if (view) {
    // The camera position in the object's space.
    const CMatMatrix43& world = view->GetParameters().world;
    // Instead of inverting the matrix, the offset is projected on each row and divided by the
    // squared scale. This holds for perpendicular rows of equal length. With a uniform scale of 2
    // and an offset of (6, 0, 0), the first row (2, 0, 0) gives 12 and inv is 0.25, so the
    // object-space x is 3.
    const CMatVector3 d = view->GetParameters().camera.translation - world.translation;
    const CMatVector3* r = world.rotation.row;
    const float scale = r[0].x * r[0].x + r[0].y * r[0].y + r[0].z * r[0].z;
    // A collapsed matrix gives 0 and so a camera at the object's origin, not a division by zero.
    const float inv = scale != 0.0f ? 1.0f / scale : 0.0f;
    UploadVertex(*h->vertexShader, 1, (d.x * r[0].x + d.y * r[0].y + d.z * r[0].z) * inv,
                 (d.x * r[1].x + d.y * r[1].y + d.z * r[1].z) * inv,
                 (d.x * r[2].x + d.y * r[2].y + d.z * r[2].z) * inv, 0);
  }
  // The owner word carries the bits of a float, not an integer to convert: 0x3F000000 reads as
  // 0.5. Whoever fills the context for this material must store it that way. Without a context t
  // stays 0 and nothing scrolls.
  float t = 0.0f;
  if (context) {
    const uint32_t word = context->GetOwnerWord();
    std::memcpy(&t, &word, 4);
  }
  // One register holds the scaling in x and y and the scroll offset in z and w. A scrolling of 2
  // with t = 0.5 gives an offset of 1.
  UploadVertex(*h->vertexShader, 0, m_scaling[0], m_scaling[1], m_scrolling[0] * t, m_scrolling[1] * t);
  if (CDspRenderStateDX9* rs = CDspRenderStateDX9::Get()) {
    rs->SetBlendMode(0, 0, 0.5f);
    rs->SetDepthMode(8);
  }
  h->pixelShader->Apply(0, nullptr);
  // The view's copy texture is the picture being distorted and m_texture holds the offsets.
  // Without a view the first stage is bound to null, so no texture of an earlier material shows
  // through.
  BindSampler(Column(*h->pixelShader, 1), view ? view->GetCopyTexture() : nullptr, 1, 1);
  BindSampler(Column(*h->pixelShader, 2), m_texture, 0, 0);
  if (view) {
    const int* vp = view->GetViewport();
    // The viewport is stored as two corners, so the size is their difference. A viewport from (0,
    // 0) to (1280, 720) uploads 1/1280 and 1/720, the size of one pixel as a fraction of the
    // viewport; an empty one uploads 0.
    const float w = float(vp[2] - vp[0]), hgt = float(vp[3] - vp[1]);
    UploadPixel(*h->pixelShader, 0, w > 0 ? 1.0f / w : 0.0f, hgt > 0 ? 1.0f / hgt : 0.0f, 0, 0);
  }
  return bits | 0x20801;
}

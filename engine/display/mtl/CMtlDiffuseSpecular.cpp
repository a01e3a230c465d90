/*
 * Draws a lit surface from a diffuse and a specular map, with an optional overlay, environment
 * reflection and two-sided mode. The constructor turns the stream's parameters into textures, a
 * colour and flags, and Apply sends these to shaders kept by a handler that the family shares
 * through one global slot. Overlay and reflection together choose one of the four pixel shaders,
 * and that choice also decides which sampler columns are filled. Apply may change the cull mode,
 * so EndPasses has to follow it to set the mode back.
 */
#include "engine/display/mtl/CMtlDiffuseSpecular.h"

#include "engine/display/CDspContext.h"
#include "engine/display/CDspEnvironmentSet.h"
#include "engine/display/CDspMaterialDescription.h"
#include "engine/display/CDspShaders.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/dx9/CDspRenderStateDX9.h"
#include "engine/display/mtl/MtlMaterialFunctions.h"

namespace {
// The slot that Acquire and Current share; it is held as the base type, hence the cast in Current.
CDspMaterialHandler* g_mtlDiffuseSpecularHandler = nullptr;
// Columns of the pixel classes' register rows.
constexpr int kDiffuseSpecularMaterialColumn = 4;
constexpr int kDiffuseSpecularDiffuseColumn = 5;
constexpr int kDiffuseSpecularSpecularColumn = 6;
// The first optional sampler: the overlay if there is one, else the environment. With both, the
// environment moves on to column 8.
constexpr int kDiffuseSpecularExtraColumn = 7;
}  // namespace

// Makes all four pixel shader variants at once, so Apply only has to pick a pointer.
CMtlDiffuseSpecularHandler::CMtlDiffuseSpecularHandler()
    : CDspMaterialHandler("Diffuse Specular"),
      vertexShader(new CShdVS_DiffuseSpecular()),
      plain(new CShdPS_DiffuseSpecular()),
      overlay(new CShdPS_DiffuseSpecularOverlay()),
      reflection(new CShdPS_DiffuseSpecularReflection()),
      reflectionOverlay(new CShdPS_DiffuseSpecularReflectionOverlay()) {}

CMtlDiffuseSpecularHandler::~CMtlDiffuseSpecularHandler() {
  delete vertexShader;
  delete plain;
  delete overlay;
  delete reflection;
  delete reflectionOverlay;
}

// Returns the slot as it stands, so the result is null while no handler is held there.
CMtlDiffuseSpecularHandler* CMtlDiffuseSpecularHandler::Current() {
  return static_cast<CMtlDiffuseSpecularHandler*>(g_mtlDiffuseSpecularHandler);
}

CMtlDiffuseSpecularHandler* CMtlDiffuseSpecularHandler::Acquire() {
  return CDspMaterialHandler::Acquire<CMtlDiffuseSpecularHandler>(g_mtlDiffuseSpecularHandler);
}

// The flags are read first because they decide whether the overlay is loaded. The specular code is
// used for a texture, a colour and a scalar; each is looked up by its own kind, so they don't
// collide.
CMtlDiffuseSpecular::CMtlDiffuseSpecular(CBaseStreamIn& stream) : CMtlMaterialBase(stream, 0) {
  m_flags = GetParameterFlags();
  m_diffuse = MtlLoadTexture(*this, kDspCodeDiffuse);
  if (m_flags & kUseOverlay) m_overlay = MtlLoadTexture(*this, kDspCodeConstant1);
  m_specularMap = MtlLoadTexture(*this, kDspCodeSpecular);
  FindColorParameter(kDspCodeSpecular, m_specularColor);
  FindScalarParameter(kDspCodeSpecular, &m_reflectionStrength);
}

CMtlDiffuseSpecular::~CMtlDiffuseSpecular() {
  delete m_diffuse;
  delete m_overlay;
  delete m_specularMap;
}

// Sets cull mode 2 whether or not Apply switched culling for a two-sided surface; without it, mode
// 0 would carry over into later draws.
void CMtlDiffuseSpecular::EndPasses(int, bool) {
  if (CDspRenderStateDX9* rs = CDspRenderStateDX9::Get()) rs->SetCullMode(2);
}

// Needs no instance, so the family can be described without a material. The codes and flags listed
// must stay the same as those the constructor and Apply read.
void CMtlDiffuseSpecular::DescribeFamily(CDspMaterialDescription& d) {
  DescribeMaterialBase(d);
  d.name = "Diffuse Specular";
  DspAddColorEntry(d, "Specular", kDspCodeSpecular);
  DspAddTextureEntry(d.textures, {"Diffuse(RGB)Alpha(A)", kDspCodeDiffuse});
  DspAddTextureEntry(d.textures, {"Overlay(RGB)Alpha(A)", kDspCodeConstant1});
  DspAddTextureEntry(d.textures, {"Spec(R)Env(G)", kDspCodeSpecular});
  DspAddFlagEntry(d, {"Use overlay", kUseOverlay, false});
  DspAddFlagEntry(d, {"Two-Sided", kTwoSided, false});
  DspAddFlagEntry(d, {"Reflection", kReflection, false});
  DspAddScalarEntry(d, {"Reflection Strength", kDspCodeSpecular, 0.0f, 1.0f, 0.5f});
  d.vertexPacking = 9;
  d.vertexFormat = 0xC018021;
}

void CMtlDiffuseSpecular::Describe(CDspMaterialDescription& description) const {
  DescribeFamily(description);
}

uint32_t CMtlDiffuseSpecular::Apply(CDspView*, const CDspContext* context, const CDspMaterialDynamicData*) {
  CMtlDiffuseSpecularHandler* h = CMtlDiffuseSpecularHandler::Acquire();
  const uint32_t bits = h->vertexShader->Apply(context, nullptr, 0, 0);
  // The 16-bit coordinate sets come in -1..1.
  static const float kHalf[8] = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
  // The eight floats fill two registers of four, starting from column 2.
  MtlUploadVertex(*h->vertexShader, 2, kHalf, 2);

  const bool reflect = (m_flags & kReflection) != 0;
  // The overlay is judged by its pointer, reflection by its flag: flags 6 with a loaded overlay
  // give reflectionOverlay, flags 4 give reflection.
  CDspGeneratedPixelShader* ps =
      reflect ? (m_overlay ? h->reflectionOverlay : h->reflection) : (m_overlay ? h->overlay : h->plain);
  const bool twoSided = (m_flags & kTwoSided) != 0;
  ps->Apply(twoSided ? 0x40 : 0, context);

  // Stays null without a context, an environment set or a record. The reflecting shader is used
  // all the same, and its sampler is then bound with the black neutral.
  CDspTexture* environment = nullptr;
  if (reflect && context && context->GetEnvironmentSet())
    if (const CDspEnvironmentRecord* record = context->GetEnvironmentRecord()) environment = record->texture;

  MtlBindSampler(MtlColumn(*ps, kDiffuseSpecularDiffuseColumn), m_diffuse, 2, 1);
  if (m_overlay) MtlBindSampler(MtlColumn(*ps, kDiffuseSpecularExtraColumn), m_overlay, 2, 1);
  MtlBindSampler(MtlColumn(*ps, kDiffuseSpecularSpecularColumn), m_specularMap, 0, 1);
  if (reflect)
    MtlBindSampler(MtlColumn(*ps, kDiffuseSpecularExtraColumn + (m_overlay ? 1 : 0)), environment, 0, 1,
                   kMtlNeutralBlack);

  // The strength travels in the fourth component, so colour and strength take a single register.
  const float material[4] = {m_specularColor[0], m_specularColor[1], m_specularColor[2],
                             m_reflectionStrength};
  MtlUploadPixel(*ps, kDiffuseSpecularMaterialColumn, material);
  h->vertexShader->Unbind();
  if (CDspRenderStateDX9* rs = CDspRenderStateDX9::Get()) {
    // Only the two-sided case touches culling here; EndPasses puts mode 2 back.
    if (twoSided) rs->SetCullMode(0);
    rs->SetBlendMode(0, 0, 0.5f);
  }
  // The same format value as in DescribeFamily, joined with the bits the vertex shader asked for;
  // change both together.
  return bits | 0xC018021;
}

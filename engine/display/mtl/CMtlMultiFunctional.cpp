/*
 * Loads three textures and four colours from a material stream and draws with one shader pair held
 * by a shared handler. The constructor settles everything that depends on the stream, including
 * opacity and the light map state, so Apply just uploads colours, binds two of the textures and
 * sets the blend state. The position of a colour in m_colors links the constructor, Apply and
 * GetColor, and has to stay the same in all three.
 */
#include "engine/display/mtl/CMtlMultiFunctional.h"

#include "engine/display/CDspContext.h"
#include "engine/display/CDspMaterialDescription.h"
#include "engine/display/CDspShaders.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/dx9/CDspRenderStateDX9.h"
#include "engine/display/mtl/MtlMaterialFunctions.h"

namespace {

CDspMaterialHandler* g_multiFunctionalHandler = nullptr;

// Column numbers passed to the upload and bind helpers, counting up from 4, so the tint mask is 8.
// Inserting a name in the middle shifts all those after it.
enum MultiFunctionalColumn {
  kMultiFunctionalTints = 4,
  kMultiFunctionalSpecular,
  kMultiFunctionalSelfIllumination,
  kMultiFunctionalDiffuse,
  kMultiFunctionalTintMask,
};

}  // namespace

CMtlMultiFunctionalHandler::CMtlMultiFunctionalHandler()
    : CDspMaterialHandler("Vrell MultiFunctional"),
      vertexShader(new CShdVS_MultiFunctional()),
      pixelShader(new CShdPS_MultiFunctional()) {}

CMtlMultiFunctionalHandler::~CMtlMultiFunctionalHandler() {
  delete vertexShader;
  delete pixelShader;
}

CMtlMultiFunctionalHandler* CMtlMultiFunctionalHandler::Current() {
  return static_cast<CMtlMultiFunctionalHandler*>(g_multiFunctionalHandler);
}
CMtlMultiFunctionalHandler* CMtlMultiFunctionalHandler::Acquire() {
  return CDspMaterialHandler::Acquire<CMtlMultiFunctionalHandler>(g_multiFunctionalHandler);
}

CMtlMultiFunctional::CMtlMultiFunctional(CBaseStreamIn& stream) : CDspMaterial(stream, 0) {
  m_diffuse = MtlLoadTexture(*this, kDspCodeDiffuse);
  // Worked out once at load; Apply reads it to choose the alpha test.
  m_opaque = MtlIsOpaque(m_diffuse);
  // Textures and colours are looked up separately under the same codes: kDspCodeSpecular is the
  // tint mask as a texture but the specular colour as a colour.
  m_tintMask = MtlLoadTexture(*this, kDspCodeSpecular);
  m_animation = MtlLoadTexture(*this, kDspCodeConstant1);
  // This order fixes the indices: 0 specular, 1 dark tint, 2 bright tint, 3 self-illumination. The
  // two tints must stay next to each other because Apply uploads them in one call.
  const uint32_t codes[4] = {kDspCodeSpecular, kDspCodeConstant1, kDspCodeConstant2, kDspCodeDiffuse};
  for (int i = 0; i < 4; ++i) FindColorParameter(codes[i], m_colors[i]);
  // The state flag is cleared as well as set, so the stream's flag decides it whatever the base
  // constructor left there.
  if (GetParameterFlags() & kSupportsLightmap)
    SetStateFlags(GetStateFlags() | kLightMapState);
  else
    SetStateFlags(GetStateFlags() & ~kLightMapState);
}

CMtlMultiFunctional::~CMtlMultiFunctional() {
  // The material owns the three textures it loaded, and deleting a null one does nothing.
  delete m_diffuse;
  delete m_tintMask;
  delete m_animation;
}

bool CMtlMultiFunctional::NextPass(CDspView*, const CDspContext*, int) {
  CMtlMultiFunctionalHandler::Acquire();
  return false;
}

void CMtlMultiFunctional::EndPasses(int, bool hadExtraPasses) {
  // Without extra passes the depth mode is left alone.
  if (!hadExtraPasses) return;
  if (CDspRenderStateDX9* rs = CDspRenderStateDX9::Get()) rs->SetDepthMode(3);
}

void CMtlMultiFunctional::DescribeMultiFunctional(CDspMaterialDescription& d) {
  d.name = "MP+ MultiFunctional";
  DspAddColorEntry(d, "Specular", kDspCodeSpecular);
  // Self-illumination is stored under the diffuse code, matching the last entry of the
  // constructor's code list.
  DspAddColorEntry(d, "SelfIllumination", kDspCodeDiffuse);
  DspAddColorEntry(d, "Tint Dark", kDspCodeConstant1);
  DspAddColorEntry(d, "Tint Bright", kDspCodeConstant2);
  DspAddTextureEntry(d.textures, {"Diffuse(RGB)Mask(A)", kDspCodeDiffuse});
  DspAddTextureEntry(d.textures, {"Tint(R)SelfIllu(G)Spec(B)", kDspCodeSpecular});
  DspAddTextureEntry(d.textures, {"Animation(A)", kDspCodeConstant1});
  DspAddFlagEntry(d, {"Supports lightmap", kSupportsLightmap, true});
  DspAddFlagEntry(d, {"Use animated illumination", kAnimatedIllumination, false});
  d.help = "Multifunctional character/item shader.\n";
  d.vertexPacking = 0;
  d.vertexFormat = kVertexFormat;
  d.secondaryUVSet = 1;
  d.lightmapFlagBit = kSupportsLightmap;
}

void CMtlMultiFunctional::Describe(CDspMaterialDescription& description) const {
  DescribeMultiFunctional(description);
}

uint32_t CMtlMultiFunctional::Apply(CDspView*, const CDspContext* context, const CDspMaterialDynamicData*) {
  CMtlMultiFunctionalHandler* h = CMtlMultiFunctionalHandler::Acquire();
  CDspGeneratedVertexShader* vs = h->vertexShader;
  const uint32_t bits = vs->Apply(context, nullptr, 0, 0);
  CDspGeneratedPixelShader* ps = h->pixelShader;
  ps->Apply(0, context);
  MtlUploadPixel(*ps, kMultiFunctionalSpecular, m_colors[0]);
  MtlUploadPixel(*ps, kMultiFunctionalSelfIllumination, m_colors[3]);
  // The count of 2 sends m_colors[1] and m_colors[2], which lie one after the other in the array.
  MtlUploadPixel(*ps, kMultiFunctionalTints, m_colors[1], 2);
  // The animation map has no sampler.
  MtlBindSampler(MtlColumn(*ps, kMultiFunctionalDiffuse), m_diffuse, kMtlAnisotropic, kMtlClamp);
  MtlBindSampler(MtlColumn(*ps, kMultiFunctionalTintMask), m_tintMask, kMtlAnisotropic, kMtlClamp);
  // Blend mode stays 0 in both cases. A diffuse map that is not opaque gets alpha test mode 1 with
  // reference 0.5, an opaque one gets mode 0.
  if (CDspRenderStateDX9* rs = CDspRenderStateDX9::Get()) rs->SetBlendMode(0, m_opaque ? 0 : 1, 0.5f);
  vs->Unbind();
  // Describe reports the same format constant, so the two agree when it changes.
  return bits | kVertexFormat;
}

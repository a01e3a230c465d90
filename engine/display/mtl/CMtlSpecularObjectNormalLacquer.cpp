/*
 * Draws lacquered meshes in one base pass and as many added passes as the point and spot lights
 * need. Apply sets up pass 0 with shaders, paint colour, textures and render states; NextPass then
 * only applies the pixel shader with the next lights and switches blending and depth, uploading no
 * paint and binding no textures itself. Both take their lights from PassLights, which keeps the
 * split consistent. The shaders and the scratch texture belong to a shared handler reached through
 * Acquire.
 */
#include "engine/display/mtl/CMtlSpecularObjectNormalLacquer.h"

#include "engine/display/CDspContext.h"
#include "engine/display/CDspEnvironmentSet.h"
#include "engine/display/CDspMaterialDescription.h"
#include "engine/display/CDspMaterialDynamicData.h"
#include "engine/display/CDspShaders.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/CDspView.h"
#include "engine/display/dx9/CDspRenderStateDX9.h"
#include "engine/display/mtl/CMtlSpecularObjectNormalAO.h"
#include "engine/display/mtl/MtlMaterialFunctions.h"

namespace {

CDspMaterialHandler* g_specularLacquerHandler = nullptr;

constexpr int kLacquerTransform = 0;
enum LacquerPixelColumn {
  // Counts on from 3, so the specific map ends up at column 7; a new entry in the middle moves
  // every later column.
  kLacquerPaint = 3,
  kLacquerDiffuse,
  kLacquerReflection,
  kLacquerNormals,
  kLacquerSpecific
};

}  // namespace

CMtlSpecularObjectNormalLacquerHandler::CMtlSpecularObjectNormalLacquerHandler()
    : CDspMaterialHandler("Specular Object Normals Lacquer"),
      vertexShader(new CShdVS_SpecularObjectNormal()),
      pixelShader(new CShdPS_SpecularObjectNormalAOLacquer()),
      scratch(new CDspDynamicTexture(256, 256, 0)) {}

CMtlSpecularObjectNormalLacquerHandler::~CMtlSpecularObjectNormalLacquerHandler() {
  delete vertexShader;
  delete pixelShader;
  delete scratch;
}

CMtlSpecularObjectNormalLacquerHandler* CMtlSpecularObjectNormalLacquerHandler::Current() {
  return static_cast<CMtlSpecularObjectNormalLacquerHandler*>(g_specularLacquerHandler);
}
CMtlSpecularObjectNormalLacquerHandler* CMtlSpecularObjectNormalLacquerHandler::Acquire() {
  return CDspMaterialHandler::Acquire<CMtlSpecularObjectNormalLacquerHandler>(g_specularLacquerHandler);
}

CMtlSpecularObjectNormalLacquer::CMtlSpecularObjectNormalLacquer(CBaseStreamIn& stream)
    : CMtlMaterialBase(stream, 1) {
  m_diffuse = MtlLoadTexture(*this, kDspCodeDiffuse);
  m_normals = MtlLoadTexture(*this, kMtlCodeNormals);
  m_specific = MtlLoadTexture(*this, kDspCodeSpecular);
  FindColorParameter(kDspCodeConstant1, m_paint);
}

CMtlSpecularObjectNormalLacquer::~CMtlSpecularObjectNormalLacquer() {
  delete m_diffuse;
  delete m_normals;
  delete m_specific;
}

// The first pass lights with the directional light, the context colours and point or spot light 0; pass k
// adds lights 2k - 1 and 2k alone, so that each light is counted once however many passes there are.
CDspContext CMtlSpecularObjectNormalLacquer::PassLights(const CDspContext& context, int pass) {
  CDspContext lights(context);
  if (pass == 0)
    lights.KeepLights(0, 1, true);
  else
    lights.KeepLights(2 * pass - 1, 2, false);
  return lights;
}

bool CMtlSpecularObjectNormalLacquer::NextPass(CDspView*, const CDspContext* context, int pass) {
  CMtlSpecularObjectNormalLacquerHandler* h = CMtlSpecularObjectNormalLacquerHandler::Acquire();
  // A null context counts as no lights, so any pass from 1 on ends at the next test before the
  // context is dereferenced.
  const int lights = context ? context->GetLightCount() : 0;
  // With 3 lights pass 1 goes on, since 2 is not above 3, and takes lights 1 and 2; pass 2 stops
  // because 4 is. With 2 lights pass 1 still runs for light 1, and with 1 light or none it does
  // not.
  if (2 * pass > lights) return false;
  const CDspContext passLights = PassLights(*context, pass);
  // Tested before the render states change, so a pass that cannot get its shader leaves blending
  // and depth alone.
  if (!CMtlSpecularObjectNormalAO::ApplySpecularPixels(h->pixelShader, 0, &passLights)) return false;
  if (CDspRenderStateDX9* rs = CDspRenderStateDX9::Get()) {
    rs->SetBlendMode(1, 0, 0.5f);
    rs->SetDepthMode(7);
  }
  return true;
}

void CMtlSpecularObjectNormalLacquer::DescribeSpecularObjectNormalLacquer(CDspMaterialDescription& d) {
  CMtlSpecularObjectNormalAO::DescribeAlphaMode(d);
  DescribeMaterialBase(d);
  d.name = "SpecularObjectNormalsAOLacquer";
  d.vertexPacking = 2;
  d.vertexFormat = kVertexFormat;
  DspAddTextureEntry(d.textures, {"Diffuse(RGB)Alpha(A)", kDspCodeDiffuse});
  DspAddTextureEntry(d.textures, {"Normals(RGB)AO(A)", kMtlCodeNormals});
  DspAddTextureEntry(d.textures, {"Specific(RGBA)", kDspCodeSpecular});
  DspAddColorEntry(d, "Default Paint Color", kDspCodeConstant1);
  for (const char* line : {"[Normals](RGB) are in object space.\n",
                           "The alpha channel of the [Normals] determinates the ambient occlusion factor\n",
                           "where white means 100% and Black no ambient lighting.\n\n",
                           "The map [Specific] is shared into following components:\n",
                           "[Red]   mask for dynamic color painting [0: no paint .. 1: full paint]\n",
                           "[Green] amount of the environmental reflection [0:0% .. 1:100% reflection]\n",
                           "[Blue]   specular strength [0..1]\n",
                           "[Alpha]  specular exponent [0: large highlight .. 1: small highlight]\n"})
    d.help += line;
}

void CMtlSpecularObjectNormalLacquer::Describe(CDspMaterialDescription& description) const {
  DescribeSpecularObjectNormalLacquer(description);
}

uint32_t CMtlSpecularObjectNormalLacquer::Apply(CDspView* view, const CDspContext* context,
                                                const CDspMaterialDynamicData* data) {
  CMtlSpecularObjectNormalLacquerHandler* h = CMtlSpecularObjectNormalLacquerHandler::Acquire();
  const CMatVector4 eye = MtlEyePosition(view);
  CDspGeneratedVertexShader* vs = h->vertexShader;
  const uint32_t bits = vs->Apply(context, &eye, 0, 0);
  // Scale and offset of 0.5 turn a coordinate of -1 into 0 and leave 1 at 1. Unlike in the AO
  // material, the diffuse texture's own transform is not consulted here.
  MtlUploadVertexVector(*vs, kLacquerTransform, 0.5f, 0.5f, 0.5f, 0.5f);
  CDspGeneratedPixelShader* ps = h->pixelShader;
  if (context) {
    // Pass 0 must leave out lights 1 and up: passing the whole context would light them here and
    // again in NextPass.
    const CDspContext firstLights = PassLights(*context, 0);
    CMtlSpecularObjectNormalAO::ApplySpecularPixels(ps, 0, &firstLights);
  } else {
    CMtlSpecularObjectNormalAO::ApplySpecularPixels(ps, 0, nullptr);
  }
  // The record is asked for only when the context has an environment set; otherwise current is
  // null and the reflection sampler gets the black neutral below.
  const CDspEnvironmentRecord* current =
      context && context->GetEnvironmentSet() ? context->GetEnvironmentRecord() : nullptr;
  // A node's colour replaces the default paint.
  CMatVector4 paint(m_paint[0], m_paint[1], m_paint[2], 0.0f);
  // Data without vectors gives a default-constructed vector, not m_paint; only a null data pointer
  // keeps the material's own colour.
  if (data) paint = data->GetVectorCount() > 0 ? data->GetVectors()[0] : CMatVector4();
  MtlUploadPixel(*ps, kLacquerPaint, &paint.x);
  MtlBindSampler(MtlColumn(*ps, kLacquerDiffuse), m_diffuse, kMtlAnisotropic, kMtlClamp);
  MtlBindSampler(MtlColumn(*ps, kLacquerNormals), m_normals, kMtlLinear, kMtlClamp, kMtlNeutralFlatNormal);
  MtlBindSampler(MtlColumn(*ps, kLacquerSpecific), m_specific, kMtlLinear, kMtlClamp);
  MtlBindSampler(MtlColumn(*ps, kLacquerReflection), current ? current->texture : nullptr, kMtlLinear,
                 kMtlClamp, kMtlNeutralBlack);
  if (CDspRenderStateDX9* rs = CDspRenderStateDX9::Get()) {
    // NextPass sets blend mode 1 and depth mode 7, so the first pass of a following draw has to
    // set both again here.
    rs->SetCullMode(2);
    rs->SetDepthMode(3);
    rs->SetBlendMode(0, 0, 0.5f);
  }
  ps->Unbind();
  return bits | kVertexFormat;
}

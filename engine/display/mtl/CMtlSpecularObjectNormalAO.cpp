/*
 * Draws a lit opaque mesh whose normals come from an object-space map. The constructor loads two
 * textures the material owns, and Apply does the setup for a draw: it acquires the shared handler,
 * applies the vertex shader with the eye position, uploads the coordinate decoding, applies the
 * pixel shader and then binds the textures. The handler owns the two shaders and is reached
 * through one file-level pointer. The alpha-mode list and the pixel shader helper are static
 * because the lacquer and tangent-space materials call them too.
 */
#include "engine/display/mtl/CMtlSpecularObjectNormalAO.h"

#include "engine/display/CDspContext.h"
#include "engine/display/CDspMaterialDescription.h"
#include "engine/display/CDspShaders.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/CDspView.h"
#include "engine/display/dx9/CDspRenderStateDX9.h"
#include "engine/display/mtl/MtlMaterialFunctions.h"

namespace {

CDspMaterialHandler* g_specularObjectNormalAOHandler = nullptr;

constexpr int kSpecularAOTransform = 0;
constexpr int kSpecularAODiffuse = 3, kSpecularAONormals = 4;

}  // namespace

CMtlSpecularObjectNormalAOHandler::CMtlSpecularObjectNormalAOHandler()
    : CDspMaterialHandler("Specular Object Normals AO"),
      vertexShader(new CShdVS_SpecularObjectNormal()),
      pixelShader(new CShdPS_SpecularObjectNormalAO()) {}

CMtlSpecularObjectNormalAOHandler::~CMtlSpecularObjectNormalAOHandler() {
  delete vertexShader;
  delete pixelShader;
}

// Reads the pointer without creating a handler, so it gives null while none is set; Apply goes
// through Acquire instead.
CMtlSpecularObjectNormalAOHandler* CMtlSpecularObjectNormalAOHandler::Current() {
  return static_cast<CMtlSpecularObjectNormalAOHandler*>(g_specularObjectNormalAOHandler);
}
CMtlSpecularObjectNormalAOHandler* CMtlSpecularObjectNormalAOHandler::Acquire() {
  return CDspMaterialHandler::Acquire<CMtlSpecularObjectNormalAOHandler>(g_specularObjectNormalAOHandler);
}

CMtlSpecularObjectNormalAO::CMtlSpecularObjectNormalAO(CBaseStreamIn& stream) : CMtlMaterialBase(stream, 1) {
  m_diffuse = MtlLoadTexture(*this, kDspCodeDiffuse);
  m_normals = MtlLoadTexture(*this, kMtlCodeNormals);
}

CMtlSpecularObjectNormalAO::~CMtlSpecularObjectNormalAO() {
  delete m_diffuse;
  delete m_normals;
}

// The option values do not follow the list order: Blend is third in the list but has value 4, and
// Glow and Light after it have 2 and 3. Keep each value with its name when rows move.
void CMtlSpecularObjectNormalAO::DescribeAlphaMode(CDspMaterialDescription& d) {
  DspAddChoice(d, "Alpha Mode");
  DspAddOption(d, "None", 0);
  DspAddOption(d, "Mask", 1);
  DspAddOption(d, "Blend", 4);
  DspAddOption(d, "Glow", 2);
  DspAddOption(d, "Light", 3);
}

bool CMtlSpecularObjectNormalAO::ApplySpecularPixels(CDspGeneratedPixelShader* shader, uint32_t callerBits,
                                                     const CDspContext* context) {
  // With callerBits 0 this asks for 0x10, with 0x40 for 0x50. The result tells whether the shader
  // was applied; the lacquer material's extra pass stops on false.
  return shader->Apply(callerBits | 0x10, context);
}

void CMtlSpecularObjectNormalAO::DescribeSpecularObjectNormalAO(CDspMaterialDescription& d) {
  DescribeAlphaMode(d);
  DescribeMaterialBase(d);
  d.name = "SpecularObjectNormalsAO";
  d.vertexPacking = 2;
  d.vertexFormat = kVertexFormat;
  DspAddTextureEntry(d.textures, {"Diffuse(RGB)AO(A)", kDspCodeDiffuse});
  DspAddTextureEntry(d.textures, {"Normals(RGB)Spec(A)", kMtlCodeNormals});
  d.help = "[Normals](RGB) are in object space.\n";
  d.help += "The alpha channel of the [Normals] determinates the specular strength.";
  d.help += "The alpha channel of the [Diffuse] determinates the ambient occlusion factor where\n";
  d.help += "white means 100% and Black no ambient lighting.\n";
}

void CMtlSpecularObjectNormalAO::Describe(CDspMaterialDescription& description) const {
  DescribeSpecularObjectNormalAO(description);
}

uint32_t CMtlSpecularObjectNormalAO::Apply(CDspView* view, const CDspContext* context,
                                           const CDspMaterialDynamicData*) {
  CMtlSpecularObjectNormalAOHandler* h = CMtlSpecularObjectNormalAOHandler::Acquire();
  const CMatVector4 eye = MtlEyePosition(view);
  CDspGeneratedVertexShader* vs = h->vertexShader;
  const uint32_t bits = vs->Apply(context, &eye, 0, 0);
  // The diffuse texture's coordinate record decodes the 16-bit set; without one the plain decoding.
  const float* t = m_diffuse ? m_diffuse->GetTransform() : nullptr;
  // A record of {2, 1, 0, 0.25} uploads (1, 0.5, 0.5, 0.75), while {1, 1, 0, 0} uploads the same
  // four halves as the branch without a record.
  if (t)
    MtlUploadVertexVector(*vs, kSpecularAOTransform, t[0] * 0.5f, t[1] * 0.5f, t[2] + 0.5f, t[3] + 0.5f);
  else
    MtlUploadVertexVector(*vs, kSpecularAOTransform, 0.5f, 0.5f, 0.5f, 0.5f);
  CDspGeneratedPixelShader* ps = h->pixelShader;
  ApplySpecularPixels(ps, 0, context);
  MtlBindSampler(MtlColumn(*ps, kSpecularAODiffuse), m_diffuse, kMtlAnisotropic, kMtlClamp);
  MtlBindSampler(MtlColumn(*ps, kSpecularAONormals), m_normals, kMtlAnisotropic, kMtlClamp,
                 kMtlNeutralFlatNormal);
  if (CDspRenderStateDX9* rs = CDspRenderStateDX9::Get()) {
    rs->SetCullMode(2);
    rs->SetDepthMode(2);
  }
  vs->Unbind();
  return bits | kVertexFormat;
}

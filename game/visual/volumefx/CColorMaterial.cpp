/*
 * Fills a volume with slices of one colour. BeginDraw binds the shaders, uploads the colour with a
 * per-slice alpha and sets the slice states; EndDraw restores the states, so the two calls belong
 * in pairs.
 */
#include "game/visual/volumefx/CColorMaterial.h"

#include "engine/display/CDspShaders.h"
#include "engine/display/mtl/MtlMaterialFunctions.h"

namespace Visual::VolumeFX {

CColorMaterial::CColorMaterial(const CMaterialParameters& parameters)
    : CMaterial(parameters),
      m_pixelShader(new CShdPS_VolumeFXColorMaterialPS()),
      m_vertexShader(new CShdVS_VolumeFXColorMaterialVS()) {}

CColorMaterial::~CColorMaterial() {
  // Both shaders are created in the constructor and owned here.
  delete m_pixelShader;
  delete m_vertexShader;
}

CMaterialParameters CColorMaterial::Defaults() {
  CMaterialParameters p;
  p.scalars[kOpacity] = 0.1f;
  return p;
}

bool CColorMaterial::BeginDraw(CDspView&, const CDspContext* context, const CVolumeRecord&, float thickness,
                               uint32_t slices, const CMatVector3&) {
  m_vertexShader->Apply(context, nullptr, 0, 0);
  m_vertexShader->Unbind();
  {
    CDspPixelShaderSelect select(m_pixelShader, 0, context);
    const CMatVector3& c = m_parameters.vectors[kColor];
    // Column 0 of the pixel row: the colour register.
    MtlUploadPixelVector(*m_pixelShader, 0, c.x, c.y, c.z,
                         ColorSliceAlpha(m_parameters.scalars[kOpacity], thickness, slices));
  }
  SetSliceStates();
  return true;
}

void CColorMaterial::EndDraw() { RestoreStates(); }

void CColorMaterial::Describe(CMaterialDescription& d) const {
  d.name = "Single color";
  d.typeCode = kColorCode;
  d.vectors[kColor] = {"Color", CMaterialDescription::kColor};
  d.scalars[kOpacity] = "Opacity / meter";
}

}  // namespace Visual::VolumeFX

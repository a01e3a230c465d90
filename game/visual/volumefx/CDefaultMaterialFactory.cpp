/*
 * Creates volume materials from a type code. CreateMaterial picks the defaults for the code and
 * passes them to CreateMaterialFromParameters, which builds the object; both switches must treat a
 * code alike, or a material would get another type's parameters.
 */
#include "game/visual/volumefx/CDefaultMaterialFactory.h"

#include "game/visual/volumefx/CColorMaterial.h"
#include "game/visual/volumefx/CTexture2DMaterial.h"
#include "game/visual/volumefx/CVolumeFogMaterial.h"

namespace Visual::VolumeFX {

CDefaultMaterialFactory::CDefaultMaterialFactory()
    : m_types{CMaterial::kColorCode, CMaterial::kTexture2DCode, CMaterial::kFogCode} {}

CRef<CMaterial> CDefaultMaterialFactory::CreateMaterial(uint16_t typeCode) {
  switch (typeCode) {
    case CMaterial::kTexture2DCode:
      return CreateMaterialFromParameters(typeCode, CTexture2DMaterial::Defaults());
    case CMaterial::kFogCode:
      return CreateMaterialFromParameters(typeCode, CVolumeFogMaterial::Defaults());
    default:
      return CreateMaterialFromParameters(typeCode, CColorMaterial::Defaults());
  }
}

CRef<CMaterial> CDefaultMaterialFactory::CreateMaterialFromParameters(uint16_t typeCode,
                                                                      const CMaterialParameters& parameters) {
  switch (typeCode) {
    case CMaterial::kTexture2DCode:
      return CRef<CMaterial>::Adopt(new CTexture2DMaterial(parameters));
    case CMaterial::kFogCode:
      return CRef<CMaterial>::Adopt(new CVolumeFogMaterial(parameters));
    // Unknown codes also end here, as a single colour material, so callers get an object for any
    // code.
    default:
      return CRef<CMaterial>::Adopt(new CColorMaterial(parameters));
  }
}

}  // namespace Visual::VolumeFX

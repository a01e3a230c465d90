#include "engine/display/mtl/CMtlMaterialCallbacks.h"

#include <array>

#include "engine/display/mtl/CMtlGhostly.h"
#include "engine/display/mtl/CMtlMultiFunctional.h"
#include "engine/display/mtl/CMtlSpecularObjectNormalAO.h"
#include "engine/display/mtl/CMtlSpecularObjectNormalLacquer.h"
#include "engine/display/mtl/CMtlSpecularTangentNormalAO.h"
#include "engine/display/mtl/CMtlTranslucent.h"
#include "engine/display/mtl/CMtlTransparentNormalEnv.h"

template <class Family>
static CDspMaterial* MtlCreateFamily(CBaseStreamIn& stream) {
  return new Family(stream);
}

// Sorted by type code. Each family joins the table when it is built.
static constexpr std::array kMtlMaterialFamilies{
    CMtlMaterialFamily{CMtlGhostly::kTypeCode, &MtlCreateFamily<CMtlGhostly>, &CMtlGhostly::DescribeGhostly},
    CMtlMaterialFamily{CMtlMultiFunctional::kTypeCode, &MtlCreateFamily<CMtlMultiFunctional>,
                       &CMtlMultiFunctional::DescribeMultiFunctional},
    CMtlMaterialFamily{CMtlTransparentNormalEnv::kTypeCode, &MtlCreateFamily<CMtlTransparentNormalEnv>,
                       &CMtlTransparentNormalEnv::DescribeTransparentNormalEnv},
    CMtlMaterialFamily{CMtlSpecularObjectNormalAO::kTypeCode, &MtlCreateFamily<CMtlSpecularObjectNormalAO>,
                       &CMtlSpecularObjectNormalAO::DescribeSpecularObjectNormalAO},
    CMtlMaterialFamily{CMtlSpecularObjectNormalLacquer::kTypeCode, &MtlCreateFamily<CMtlSpecularObjectNormalLacquer>,
                       &CMtlSpecularObjectNormalLacquer::DescribeSpecularObjectNormalLacquer},
    CMtlMaterialFamily{CMtlTranslucent::kTypeCode, &MtlCreateFamily<CMtlTranslucent>,
                       &CMtlTranslucent::DescribeTranslucent},
    CMtlMaterialFamily{CMtlSpecularTangentNormalAO::kTypeCode, &MtlCreateFamily<CMtlSpecularTangentNormalAO>,
                       &CMtlSpecularTangentNormalAO::DescribeSpecularTangentNormalAO},
};

std::span<const CMtlMaterialFamily> CMtlMaterialCallbacks::GetFamilies() { return kMtlMaterialFamilies; }

const CMtlMaterialFamily* CMtlMaterialCallbacks::FindFamily(uint32_t typeCode) {
  const uint16_t code = uint16_t(typeCode & 0xFFFF);
  if (code == kWaterTypeCode) return nullptr;
  for (const CMtlMaterialFamily& family : GetFamilies())
    if (family.typeCode == code) return &family;
  return nullptr;
}

CDspMaterial* CMtlMaterialCallbacks::Create(uint32_t typeCode, CBaseStreamIn& stream) {
  const CMtlMaterialFamily* family = FindFamily(typeCode);
  return family ? family->create(stream) : nullptr;
}

bool CMtlMaterialCallbacks::ListMaterials(uint32_t typeCode, CDspMaterialDescription& description) {
  const CMtlMaterialFamily* family = FindFamily(typeCode);
  if (!family) return false;
  family->describe(description);
  return true;
}

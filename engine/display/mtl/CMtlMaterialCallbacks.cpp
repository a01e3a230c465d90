/*
 * Turns a type code into a row of a fixed table, then calls that row's function to build a
 * material or fill a description. The table is a constant made while compiling, so lookups share
 * no mutable state and need no set-up call. Create and ListMaterials both go through FindFamily,
 * so they accept exactly the same codes. A new family is added as one more row in the table, in
 * any position.
 */
#include "engine/display/mtl/CMtlMaterialCallbacks.h"

#include <algorithm>
#include <array>

#include "engine/display/mtl/CMtlDiffuseSpecular.h"
#include "engine/display/mtl/CMtlGhostly.h"
#include "engine/display/mtl/CMtlMPDiffuse.h"
#include "engine/display/mtl/CMtlMPDiffuseBlended.h"
#include "engine/display/mtl/CMtlMPDiffuseSpecular.h"
#include "engine/display/mtl/CMtlMPDiffuseSpecularAlpha.h"
#include "engine/display/mtl/CMtlMPDiffuseSpecularFade.h"
#include "engine/display/mtl/CMtlMPDiffuseUnshaded.h"
#include "engine/display/mtl/CMtlMPDiffuseUnshadedLayered.h"
#include "engine/display/mtl/CMtlMPDiffuseUnshadedLayeredBlended.h"
#include "engine/display/mtl/CMtlMPDiffuseUnshadedSpecularLayered.h"
#include "engine/display/mtl/CMtlMultiFunctional.h"
#include "engine/display/mtl/CMtlSkinLayered.h"
#include "engine/display/mtl/CMtlSpecularObjectNormalAO.h"
#include "engine/display/mtl/CMtlSpecularObjectNormalLacquer.h"
#include "engine/display/mtl/CMtlSpecularTangentNormalAO.h"
#include "engine/display/mtl/CMtlTangentNormalLayered.h"
#include "engine/display/mtl/CMtlTranslucent.h"
#include "engine/display/mtl/CMtlTransparentDiffuseMonoColor.h"
#include "engine/display/mtl/CMtlTransparentNormalEnv.h"

// Gives a constructor the plain function signature that a row's create pointer needs, since C++
// does not allow taking a constructor's address. The object comes from new and no pointer to it is
// kept here, so whoever receives it must see to its deletion.
template <class Family>
static CDspMaterial* MtlCreateFamily(CBaseStreamIn& stream) {
  return new Family(stream);
}

// A family's row from its class's code, stream constructor and description function.
template <class Family>
constexpr CMtlMaterialFamily CMtlFamilyRow() {
  // The family class must have static members with exactly these three names, or the row does not
  // compile. Classes whose description function has a name of its own are written out as full rows
  // below.
  return {Family::kTypeCode, &Family::CreateFromStream, &Family::DescribeFamily};
}

// Every family's row, sorted by type code when the program is built.
static constexpr auto kMtlMaterialFamilies = [] {
  // The array's length is deduced from the rows, so adding one needs no count to be changed.
  std::array rows{
      CMtlMaterialFamily{CMtlGhostly::kTypeCode, &MtlCreateFamily<CMtlGhostly>,
                         &CMtlGhostly::DescribeGhostly},
      CMtlMaterialFamily{CMtlMultiFunctional::kTypeCode, &MtlCreateFamily<CMtlMultiFunctional>,
                         &CMtlMultiFunctional::DescribeMultiFunctional},
      CMtlMaterialFamily{CMtlTransparentNormalEnv::kTypeCode, &MtlCreateFamily<CMtlTransparentNormalEnv>,
                         &CMtlTransparentNormalEnv::DescribeTransparentNormalEnv},
      CMtlMaterialFamily{CMtlSpecularObjectNormalAO::kTypeCode, &MtlCreateFamily<CMtlSpecularObjectNormalAO>,
                         &CMtlSpecularObjectNormalAO::DescribeSpecularObjectNormalAO},
      CMtlMaterialFamily{CMtlSpecularObjectNormalLacquer::kTypeCode,
                         &MtlCreateFamily<CMtlSpecularObjectNormalLacquer>,
                         &CMtlSpecularObjectNormalLacquer::DescribeSpecularObjectNormalLacquer},
      CMtlMaterialFamily{CMtlTranslucent::kTypeCode, &MtlCreateFamily<CMtlTranslucent>,
                         &CMtlTranslucent::DescribeTranslucent},
      CMtlMaterialFamily{CMtlSpecularTangentNormalAO::kTypeCode,
                         &MtlCreateFamily<CMtlSpecularTangentNormalAO>,
                         &CMtlSpecularTangentNormalAO::DescribeSpecularTangentNormalAO},
      CMtlFamilyRow<CMtlDiffuseSpecular>(),
      CMtlFamilyRow<CMtlMPDiffuseUnshadedLayeredBlended>(),
      CMtlFamilyRow<CMtlMPDiffuseSpecularAlpha>(),
      CMtlFamilyRow<CMtlMPDiffuseBlended>(),
      CMtlFamilyRow<CMtlMPDiffuse>(),
      CMtlFamilyRow<CMtlMPDiffuseSpecularFade>(),
      CMtlFamilyRow<CMtlMPDiffuseUnshadedLayered>(),
      CMtlFamilyRow<CMtlTangentNormalLayered>(),
      CMtlFamilyRow<CMtlMPDiffuseSpecular>(),
      CMtlFamilyRow<CMtlMPDiffuseUnshaded>(),
      CMtlFamilyRow<CMtlMPDiffuseUnshadedSpecularLayered>(),
      CMtlFamilyRow<CMtlSkinLayered>(),
      CMtlFamilyRow<CMtlTransparentDiffuseMonoColor>(),
  };
  // FindFamily scans from the front and does not rely on this order; it shows in what GetFamilies
  // returns. Type codes must be unique: of two rows with the same code the scan would return the
  // first, and std::sort does not promise which that is.
  std::sort(rows.begin(), rows.end(),
            [](const CMtlMaterialFamily& x, const CMtlMaterialFamily& y) { return x.typeCode < y.typeCode; });
  return rows;
}();

std::span<const CMtlMaterialFamily> CMtlMaterialCallbacks::GetFamilies() { return kMtlMaterialFamilies; }

const CMtlMaterialFamily* CMtlMaterialCallbacks::FindFamily(uint32_t typeCode) {
  // The high half is dropped, so 0x00016D6D finds the same row as 0x6D6D, that of
  // CMtlMultiFunctional.
  const uint16_t code = uint16_t(typeCode & 0xFFFF);
  // Tested ahead of the scan, so this code gets null whatever the table holds.
  if (code == kWaterTypeCode) return nullptr;
  for (const CMtlMaterialFamily& family : GetFamilies())
    if (family.typeCode == code) return &family;
  return nullptr;
}

CDspMaterial* CMtlMaterialCallbacks::Create(uint32_t typeCode, CBaseStreamIn& stream) {
  const CMtlMaterialFamily* family = FindFamily(typeCode);
  // For a code with no row the result is null and nothing has been read from the stream.
  return family ? family->create(stream) : nullptr;
}

bool CMtlMaterialCallbacks::ListMaterials(uint32_t typeCode, CDspMaterialDescription& description) {
  const CMtlMaterialFamily* family = FindFamily(typeCode);
  // On false the description is left as the caller passed it.
  if (!family) return false;
  family->describe(description);
  return true;
}

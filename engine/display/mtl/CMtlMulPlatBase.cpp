/*
 * Copies one parameter flag into the material's state flags, leaving the others set, and appends
 * the entry that describes it.
 */
#include "engine/display/mtl/CMtlMulPlatBase.h"

#include "engine/display/CDspMaterialDescription.h"

CMtlMulPlatBase::CMtlMulPlatBase(CBaseStreamIn& stream, uint32_t blendMode)
    : CDspMaterial(stream, blendMode) {
  if (GetParameterFlags() & kNoFogBit) SetStateFlags(GetStateFlags() | kNoFog);
}

void CMtlMulPlatBase::DescribeMulPlatBase(CDspMaterialDescription& description) {
  DspAddFlagEntry(description, {"No Fog", kNoFogBit, false});
}

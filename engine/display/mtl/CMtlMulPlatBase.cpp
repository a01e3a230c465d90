#include "engine/display/mtl/CMtlMulPlatBase.h"

#include "engine/display/CDspMaterialDescription.h"

CMtlMulPlatBase::CMtlMulPlatBase(CBaseStreamIn& stream) : CDspMaterial(stream, 0) {
  if (GetParameterFlags() & kNoFogBit) SetStateFlags(GetStateFlags() | kNoFog);
}

void CMtlMulPlatBase::DescribeMulPlatBase(CDspMaterialDescription& description) {
  DspAddFlagEntry(description, {"No Fog", kNoFogBit, false});
}

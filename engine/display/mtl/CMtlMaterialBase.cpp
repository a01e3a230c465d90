/*
 * Turns one choice value and one flag bit of a material stream into the layer mask and shadow
 * setting, and appends the entries that describe both.
 */
#include "engine/display/mtl/CMtlMaterialBase.h"

#include "engine/display/CDspMaterialDescription.h"

CMtlMaterialBase::CMtlMaterialBase(CBaseStreamIn& stream, uint32_t targetChoice) : CDspMaterial(stream, 0) {
  const auto& choices = GetChoiceValues();
  // An index past the end of the choice values yields 0, which the test below turns into layer 1.
  m_renderLayers = targetChoice < choices.size() ? choices[targetChoice] : 0;
  // A material always draws somewhere.
  if (m_renderLayers == 0) m_renderLayers = kLayerDefault;
  m_noShadow = (GetParameterFlags() & kNoShadowBit) != 0;
}

void CMtlMaterialBase::DescribeMaterialBase(CDspMaterialDescription& description) {
  DspAddChoice(description, "Target");
  // Option values are layer masks: 2 | 1 gives 3, background and default together.
  DspAddOption(description, "Background + Default", kLayerBackground | kLayerDefault);
  DspAddOption(description, "Interface", kLayerInterface);
  DspAddOption(description, "Foreground", kLayerForeground);
  DspAddOption(description, "Background", kLayerBackground);
  DspAddOption(description, "Default", kLayerDefault);
  DspAddFlagEntry(description, {"No Shadow", kNoShadowBit, false});
}

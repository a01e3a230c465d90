// Base of the CMtl families that draw in chosen render layers: the "Target" choice picks the layers,
// and the "No Shadow" flag (bit 31 of the parameter flags word) is kept for the shadow passes.
#pragma once

#include <cstdint>

#include "engine/display/CDspMaterial.h"

class CMtlMaterialBase : public CDspMaterial {
 public:
  // Render layers.
  static constexpr uint32_t kLayerDefault = 1;
  static constexpr uint32_t kLayerBackground = 2;
  static constexpr uint32_t kLayerForeground = 4;
  static constexpr uint32_t kLayerInterface = 8;
  static constexpr uint32_t kNoShadowBit = 0x80000000u;

  // targetChoice: the index of "Target" among the stream's choice values.
  CMtlMaterialBase(CBaseStreamIn& stream, uint32_t targetChoice);

  uint32_t GetRenderLayers() const override { return m_renderLayers; }
  bool HasNoShadow() const { return m_noShadow; }

  // Appends the "Target" choice and the "No Shadow" flag.
  static void DescribeMaterialBase(CDspMaterialDescription& description);

 private:
  uint32_t m_renderLayers = kLayerDefault;
  bool m_noShadow = false;
};

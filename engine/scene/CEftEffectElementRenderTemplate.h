// The material of one render element template of an effect: it applies the library's render setup
// (depth, blending, shaders, samplers) and the element's constants on the bridge's shaders and textures.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/display/CDspMaterial.h"
#include "engine/display/CDspMaterialDynamicData.h"
#include "glowcraft/Gcx.h"

class CEftEffectTemplate;

// One shader constant upload: count four-float registers from the first one.
struct CEftConstantRecord {
  int32_t firstRegister = 0;
  uint32_t registerCount = 0;
  const float* data = nullptr;
};

// The dynamic material data of a render element: the base's vectors and primitive count, its two
// integers holding the numbers of vertex and of pixel records, and the records, vertex ones first. The
// records carry a pointer, which the base's 12-byte records cannot hold on a 64-bit build.
class CEftElementMaterialData : public CDspMaterialDynamicData {
 public:
  CEftElementMaterialData(uint8_t vectorCount, uint32_t recordCount)
      : CDspMaterialDynamicData(vectorCount), records(recordCount) {}

  std::vector<CEftConstantRecord> records;
};

class CEftEffectElementRenderTemplate : public CDspMaterial {
 public:
  static constexpr uint16_t kTypeCode = 0xFEFE;

  CEftEffectElementRenderTemplate(GcxEffectRenderElementTemplate* libraryTemplate, CEftEffectTemplate* owner);
  ~CEftEffectElementRenderTemplate() override = default;

  uint16_t GetTypeCode() const override { return kTypeCode; }
  // data: the render element's CEftElementMaterialData, or null.
  uint32_t Apply(CDspView* view, const CDspContext* context, const CDspMaterialDynamicData* data) override;

  CEftEffectTemplate* GetEffectTemplate() const { return m_effectTemplate; }
  GcxEffectRenderElementTemplate* GetLibraryTemplate() const { return m_libraryTemplate; }
  // The display blend mode of a library blend mode.
  static int MapBlendMode(int32_t libraryMode);

 private:
  CEftEffectTemplate* m_effectTemplate;
  GcxEffectRenderElementTemplate* m_libraryTemplate;
};

// Wraps a material (not owned) and overrides render states and the render list; EndPasses puts back
// the states that were in force when Apply began.
#pragma once

#include <cstdint>

#include "engine/display/CDspMaterial.h"
#include "engine/display/mtl/CMtlMaterialModifierParams.h"

class CMtlMaterialModifier : public CDspMaterial {
 public:
  explicit CMtlMaterialModifier(CDspMaterial* wrapped);
  CMtlMaterialModifier(CDspMaterial* wrapped, const CMtlMaterialModifierParams& params);

  bool NextPass(CDspView* view, const CDspContext* context, int pass) override;
  void EndPasses(int viewPass, bool hadExtraPasses) override;
  uint32_t PassThrough(uint32_t value) override;
  uint16_t GetTypeCode() const override;
  uint32_t GetBlendMode() const override;
  uint32_t GetRenderLayers() const override;
  CDspTexture* GetTexture(uint32_t code) const override;
  void Describe(CDspMaterialDescription& description) const override;
  uint32_t Apply(CDspView* view, const CDspContext* context, const CDspMaterialDynamicData* data) override;

  CDspMaterial* GetWrapped() const { return m_wrapped; }
  const CMtlMaterialModifierParams& GetParams() const { return m_params; }
  void SetParams(const CMtlMaterialModifierParams& params) { m_params = params; }

 protected:
  // Takes the cache's states that EndPasses may restore.
  void SaveStates();
  // Sets the overridden groups through the cache.
  void ApplyOverrides();

  CDspMaterial* m_wrapped;
  CMtlMaterialModifierParams m_params;

 private:
  struct SavedStates {
    int depthMode = 0;
    uint32_t colorWriteMask = 0;
    int blendMode = 0;
    int alphaTest = 0;
    float alphaReference = 0.0f;
    float blendFactor = 1.0f;
    int cullMode = 0;
    float depthBias = 0.0f;
    float slopeDepthBias = 0.0f;
  };
  SavedStates m_saved;
};

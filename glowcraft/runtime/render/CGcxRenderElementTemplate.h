// What the templates of the drawn kinds share: the render setup the game applies for each of their
// elements, and the choice of pixel program from the three particle pixel families that every render
// template of the process shares by one use count.
#pragma once

#include <cstdint>
#include <string>

#include "glowcraft/Gcx.h"
#include "glowcraft/runtime/CGcxEffectElementTemplate.h"

namespace glowcraft {

class CShdPS_PtlAdd;
class CShdPS_PtlMultiply;
class CShdPS_PtlStandard;

class CGcxRenderElementTemplate : public CGcxEffectElementTemplate, public GcxEffectRenderElementTemplate {
 public:
  // Pixel feature bits of the particle pixel families.
  static constexpr uint32_t kPixelAnimated = 0x1;
  static constexpr uint32_t kPixelNormalMapping = 0x2;
  static constexpr uint32_t kPixelExtendedFog = 0x4;

  CGcxRenderElementTemplate(uint32_t typeCode, CGcxEffectTemplate* owner, const std::string& name);
  // The base's copy; the render setup starts afresh and the colour registers wait for a pixel program.
  CGcxRenderElementTemplate(uint32_t typeCode, const CGcxRenderElementTemplate& source,
                            CGcxEffectTemplate* owner);
  ~CGcxRenderElementTemplate() override;

  const GcxRenderSetup* GetRenderSetup() override { return &m_renderSetup; }
  int32_t Announce(GcxEffectTemplateResponder& responder) override {
    return responder.OnRenderTemplate(this);
  }
  // Fills a new element's streams, index buffer, primitive count and constant bindings.
  virtual void FillRenderData(GcxRenderData& data) = 0;

  // The pixel program of the family the blend mode names, for the pixel feature mask, with its sampler
  // registers and colour-modulation register; samplers are clamped unless wrap is set. The kinds fill the
  // samplers' textures.
  void SelectPixelShader(uint32_t mask, bool wrap);

  GcxRenderSetup& RenderSetup() { return m_renderSetup; }
  int32_t GetColorRegister() const { return m_colorRegister; }
  uint8_t GetColorRegisterCount() const { return m_colorRegisterCount; }

  // The shared families while any render template lives (null when the first had no manager).
  static CShdPS_PtlStandard* GetStandardFamily();
  static CShdPS_PtlMultiply* GetMultiplyFamily();
  static CShdPS_PtlAdd* GetAddFamily();
  static int GetFamilyUses();

 private:
  void AcquireFamilies();

  GcxRenderSetup m_renderSetup;
  int32_t m_colorRegister = 0;
  uint8_t m_colorRegisterCount = 0;
};

}  // namespace glowcraft

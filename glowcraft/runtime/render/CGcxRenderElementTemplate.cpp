/*
 * Shares three families of generated pixel shaders among the live render element templates and
 * picks one variant per template. Each constructor takes a use of the families and the destructor
 * gives it back; the first use builds them, the last frees them. SelectPixelShader goes from blend
 * mode to family, asks it for the mask's variant, and turns the register map into sampler bindings
 * and the colour register that CGcxEffectRenderElement copies when constructed.
 */
#include "glowcraft/runtime/render/CGcxRenderElementTemplate.h"

#include <memory>
#include <new>

#include "glowcraft/runtime/CGcxManager.h"
#include "glowcraft/shaders/CShdPS_PtlAdd.h"
#include "glowcraft/shaders/CShdPS_PtlMultiply.h"
#include "glowcraft/shaders/CShdPS_PtlStandard.h"
#include "glowcraft/shaders/GcxShaderRegisterMaps.h"

namespace glowcraft {

namespace {

struct GcxPixelFamilies {
  std::unique_ptr<CShdPS_PtlStandard> standard;
  std::unique_ptr<CShdPS_PtlMultiply> multiply;
  std::unique_ptr<CShdPS_PtlAdd> add;
  int uses = 0;
};

GcxPixelFamilies& PixelFamilies() {
  static GcxPixelFamilies families;
  return families;
}

// A register map slot no variant input stands behind.
bool IsUnusedSlot(int32_t slot) { return slot == 255 || slot < 0; }

}  // namespace

CGcxRenderElementTemplate::CGcxRenderElementTemplate(uint32_t typeCode, CGcxEffectTemplate* owner,
                                                     const std::string& name)
    : CGcxEffectElementTemplate(typeCode, owner, name) {
  AcquireFamilies();
}

// The copy takes a use of its own, since its destructor will give one back.
CGcxRenderElementTemplate::CGcxRenderElementTemplate(uint32_t typeCode,
                                                     const CGcxRenderElementTemplate& source,
                                                     CGcxEffectTemplate* owner)
    : CGcxEffectElementTemplate(typeCode, source, owner) {
  AcquireFamilies();
}

CGcxRenderElementTemplate::~CGcxRenderElementTemplate() {
  GcxPixelFamilies& families = PixelFamilies();
  if (families.uses > 0 && --families.uses == 0) {
    families.standard.reset();
    families.multiply.reset();
    families.add.reset();
  }
}

void CGcxRenderElementTemplate::AcquireFamilies() {
  GcxPixelFamilies& families = PixelFamilies();
  // The use counts even when there is no manager to build with, which keeps the destructor's
  // countdown balanced; SelectPixelShader copes with null families.
  if (families.uses++ > 0) return;
  CGcxManager* manager = GetManager();
  if (!manager) return;
  families.standard.reset(new (std::nothrow) CShdPS_PtlStandard(*manager));
  families.multiply.reset(new (std::nothrow) CShdPS_PtlMultiply(*manager));
  families.add.reset(new (std::nothrow) CShdPS_PtlAdd(*manager));
}

CShdPS_PtlStandard* CGcxRenderElementTemplate::GetStandardFamily() { return PixelFamilies().standard.get(); }
CShdPS_PtlMultiply* CGcxRenderElementTemplate::GetMultiplyFamily() { return PixelFamilies().multiply.get(); }
CShdPS_PtlAdd* CGcxRenderElementTemplate::GetAddFamily() { return PixelFamilies().add.get(); }
int CGcxRenderElementTemplate::GetFamilyUses() { return PixelFamilies().uses; }

void CGcxRenderElementTemplate::SelectPixelShader(uint32_t mask, bool wrap) {
  GcxPixelFamilies& families = PixelFamilies();
  const int32_t blend = m_renderSetup.blendMode;
  CGcxGeneratedPixelShader* family;
  uint8_t colorCount;
  // Modes 2 to 4 add, 5 multiplies, and any other value falls to the standard family, the only one
  // given two colour registers (scale and offset) instead of the scale alone.
  if (blend == 2 || blend == 3 || blend == 4) {
    family = families.add.get();
    colorCount = 1;
  } else if (blend == 5) {
    family = families.multiply.get();
    colorCount = 1;
  } else {
    family = families.standard.get();
    colorCount = 2;
  }
  m_renderSetup.pixelShader = family ? family->GetShader(mask) : -1;
  // Read after GetShader, so it is the map the family holds once the variant is chosen. Without a
  // family or a map, UnusedRegisterMap stands in.
  const int32_t* words = family && family->currentRegisterMap ? family->currentRegisterMap
                                                              : CGcxGeneratedShader::UnusedRegisterMap();
  const GcxPixelRegisterMap& map = *reinterpret_cast<const GcxPixelRegisterMap*>(words);
  // A slot of 255 is an input the chosen variant does not read: it is never bound.
  int32_t count = 0;
  // Packs the bindings without gaps: if textureSampler is 255 and secondFrameSampler is 1, the
  // latter lands in entry 0 and the count is 1.
  const auto add = [&](int32_t slot) {
    if (IsUnusedSlot(slot)) return;
    GcxSamplerBinding& sampler = m_renderSetup.samplerStorage[count++];
    sampler.samplerRegister = slot;
    sampler.filter = 1;
    sampler.clamp = wrap ? 0 : 1;
  };
  add(map.textureSampler);
  if (mask & kPixelAnimated) add(map.secondFrameSampler);
  if (mask & kPixelNormalMapping) add(map.normalTextureSampler);
  m_renderSetup.samplerCount = count;
  m_renderSetup.samplers = m_renderSetup.samplerStorage;
  // A count of 0 leaves the elements' colour binding with nothing to upload.
  if (IsUnusedSlot(map.colorModulation)) {
    m_colorRegister = 0;
    m_colorRegisterCount = 0;
  } else {
    m_colorRegister = map.colorModulation;
    m_colorRegisterCount = colorCount;
  }
}

}  // namespace glowcraft

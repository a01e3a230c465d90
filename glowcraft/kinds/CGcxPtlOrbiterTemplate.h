// Orbiters' templates: particles whose whole motion is a closed form of time that the orbiter vertex
// program computes from the orbit keys; the template reads its blocks and derives the flags, the program,
// the render setup and each new element's bindings. All orbiter templates share one vertex family.
#pragma once

#include <cstdint>
#include <string>

#include "glowcraft/kinds/GcxParticleKindShared.h"
#include "glowcraft/math/CMatVector4.h"
#include "glowcraft/runtime/GcxParameterBlocks.h"
#include "glowcraft/runtime/render/CGcxRenderElementTemplate.h"

namespace glowcraft {

class CBaseStreamIn;
class CGcxManager;
class CShdVS_Orbiter;

class CGcxPtlOrbiterTemplate : public CGcxRenderElementTemplate {
 public:
  static constexpr uint32_t kOrbiterCode = 0x6F726274;  // "orbt"

  struct Blocks {
    GcxEmitterBlock emitter;
    GcxMaterialBlock material;
    GcxCurvesBlock curves;
    GcxLightingBlock lighting;
    GcxOrbitBlock orbit;
  };

  CGcxPtlOrbiterTemplate(CGcxEffectTemplate* owner, const std::string& name, CBaseStreamIn& in, float scale);
  CGcxPtlOrbiterTemplate(CGcxEffectTemplate* owner, const std::string& name);
  CGcxPtlOrbiterTemplate(const CGcxPtlOrbiterTemplate& source, CGcxEffectTemplate* owner);
  ~CGcxPtlOrbiterTemplate() override;

  static CGcxEffectElementTemplate* Read(CGcxEffectTemplate* owner, const std::string& name,
                                         CBaseStreamIn& in, float scale);

  CGcxEffectElement* CreateElement(CGcxEffect* effect) override;
  CGcxEffectElementTemplate* Clone(CGcxEffectTemplate* owner) override;
  void Rebuild(bool full) override;
  void FillRenderData(GcxRenderData& data) override;

  void AcquireTextures();
  void ReleaseTextures();
  void UpdateTemplateFlags();
  void UpdateFrameVector();
  void UpdateShaderSetup();
  // The element's bindings in order, each with the first register of the element's block it reads.
  void ElementBindings(GcxElementBindingList& out) const;

  const Blocks& GetBlocks() const { return m_blocks; }
  uint32_t GetFeatureMask() const { return m_featureMask; }
  int32_t GetTextureHandle() const { return m_textures.texture; }
  int32_t GetNormalTextureHandle() const { return m_textures.normal; }
  const CMatVector4& GetFrameVector() const { return m_frameVector; }

  static CShdVS_Orbiter* GetOrbiterFamily();
  static int GetOrbiterShaderUses();

 private:
  void Finish();

  Blocks m_blocks;
  uint32_t m_featureMask = 0;
  GcxParticleTextures m_textures;
  CMatVector4 m_frameVector{0, 0, 0, 0};
};

}  // namespace glowcraft

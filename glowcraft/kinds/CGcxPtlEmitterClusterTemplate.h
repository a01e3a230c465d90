// Emitter clusters' templates: many small emitters scattered through a box or over a sphere, whose
// particles the cluster vertex program computes with the emitters' physics; the template reads its blocks
// and derives the flags, the program, the render setup and each new element's bindings. All cluster
// templates share one vertex family.
#pragma once

#include <cstdint>
#include <string>

#include "glowcraft/kinds/GcxParticleKindShared.h"
#include "glowcraft/math/CMatVector4.h"
#include "glowcraft/runtime/GcxParameterBlocks.h"
#include "glowcraft/runtime/render/CGcxRenderElementTemplate.h"

namespace glowcraft {

class CBaseStreamIn;
class CShdVS_EmitterCluster;

class CGcxPtlEmitterClusterTemplate : public CGcxRenderElementTemplate {
 public:
  static constexpr uint32_t kClusterCode = 0x70746563;  // "ptec"
  // The emitter registers the programs hold.
  static constexpr uint32_t kMaxEmitters = 100;

  struct Blocks {
    GcxEmitterBlock emitter;
    GcxMaterialBlock material;
    GcxCurvesBlock curves;
    GcxPhysicsBlock physics;
    GcxLightingBlock lighting;
    GcxClusterBlock cluster;
  };

  CGcxPtlEmitterClusterTemplate(CGcxEffectTemplate* owner, const std::string& name, CBaseStreamIn& in,
                                float scale);
  CGcxPtlEmitterClusterTemplate(CGcxEffectTemplate* owner, const std::string& name);
  CGcxPtlEmitterClusterTemplate(const CGcxPtlEmitterClusterTemplate& source, CGcxEffectTemplate* owner);
  ~CGcxPtlEmitterClusterTemplate() override;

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
  // The element's bindings in order, each with the first register of the element's block it reads; the
  // emitter array's binding is last, with the constant 255.
  void ElementBindings(GcxElementBindingList& out) const;

  const Blocks& GetBlocks() const { return m_blocks; }
  uint32_t GetEmitterCount() const { return m_blocks.cluster.clusterCount; }
  uint32_t GetFeatureMask() const { return m_featureMask; }
  const CMatVector4& GetFrameVector() const { return m_frameVector; }
  bool IsPlainBlend() const { return m_plainBlend; }

  static CShdVS_EmitterCluster* GetClusterFamily();
  static int GetClusterShaderUses();

 private:
  void Finish();

  Blocks m_blocks;
  uint32_t m_featureMask = 0;
  GcxParticleTextures m_textures;
  CMatVector4 m_frameVector{0, 0, 0, 0};
  bool m_plainBlend = false;
};

}  // namespace glowcraft

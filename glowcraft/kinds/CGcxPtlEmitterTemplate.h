// Particle emitters' templates: the blocks of an emitter record, read with the conversions of old record
// versions, and what follows from them for every element: the template flags, the vertex program and render
// setup, the seed table of the emitters the library simulates in the world, and the box estimate of those
// the vertex program moves. All emitter templates share one emitter vertex family by a use count.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "glowcraft/kinds/GcxParticleKindShared.h"
#include "glowcraft/math/CMatBox.h"
#include "glowcraft/math/CMatVector3.h"
#include "glowcraft/math/CMatVector4.h"
#include "glowcraft/runtime/GcxParameterBlocks.h"
#include "glowcraft/runtime/render/CGcxRenderElementTemplate.h"

namespace glowcraft {

class CBaseStreamIn;
class CGcxManager;
class CShdVS_Emitter;

struct GcxParticleSeed {
  float phase;
  float speed;
  CMatVector3 direction;
  CMatVector3 position;
};

// One seed per simulated particle, from the manager's random records.
struct GcxSeedTable {
  std::unique_ptr<GcxParticleSeed[]> seeds;
  uint32_t count = 0;
};

struct GcxEmitterBlocks {
  GcxEmitterBlock emitter;
  GcxMaterialBlock material;
  GcxCurvesBlock curves;
  GcxLightingBlock lighting;
  GcxPhysicsBlock physics;
};

// Where the particles of an emitter the vertex program moves can reach.
class GcxBoxEstimator {
 public:
  GcxBoxEstimator(const GcxEmitterBlocks& blocks);
  // The box for the gravity g and drag in the element's frame.
  CMatBox Compute(const CMatVector3& g, float drag) const;
  const CMatVector3& GetMargin() const { return m_margin; }

 private:
  const GcxEmitterBlocks& m_blocks;
  CMatVector3 m_margin;
};

class CGcxPtlEmitterTemplate : public CGcxRenderElementTemplate {
 public:
  static constexpr uint32_t kTemplateFlagGpu = 0x10;
  static constexpr int kLegacyPhysicsBytes = 164;

  CGcxPtlEmitterTemplate(CGcxEffectTemplate* owner, const std::string& name, CBaseStreamIn& in, float scale);
  CGcxPtlEmitterTemplate(CGcxEffectTemplate* owner, const std::string& name);
  CGcxPtlEmitterTemplate(const CGcxPtlEmitterTemplate& source, CGcxEffectTemplate* owner);
  ~CGcxPtlEmitterTemplate() override;

  // The reading constructor the kind table takes for "ptem".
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
  void SetDefaults();
  void BuildSeedTable(uint32_t count);
  CMatBox ComputeBox(const CMatVector3& gravity, float drag) const {
    return m_boxEstimator->Compute(gravity, drag);
  }

  // The per-element bindings in their order, those the variant has no register for left out.
  void ElementBindings(GcxElementBindingList& out) const;

  bool IsGpuMode() const { return HasFlag(kTemplateFlagGpu); }
  const GcxEmitterBlocks& Blocks() const { return m_blocks; }
  GcxEmitterBlocks& Blocks() { return m_blocks; }
  uint32_t GetFeatureMask() const { return m_featureMask; }
  int32_t GetTextureHandle() const { return m_textures.texture; }
  int32_t GetNormalTextureHandle() const { return m_textures.normal; }
  const CMatVector4& GetFrameVector() const { return m_frameVector; }
  const GcxSeedTable* GetSeedTable() const { return m_seedTable.get(); }
  const GcxBoxEstimator& GetBoxEstimator() const { return *m_boxEstimator; }

  // The shared emitter vertex family: made with the first user's manager, gone with the last user.
  static void AcquireEmitterShaders(CGcxManager* manager);
  static void ReleaseEmitterShaders();
  static CShdVS_Emitter* GetEmitterFamily();
  static int GetEmitterShaderUses();

 private:
  void Finish();

  GcxEmitterBlocks m_blocks;
  uint32_t m_featureMask = 0;
  GcxParticleTextures m_textures;
  CMatVector4 m_frameVector{0, 0, 0, 0};
  std::unique_ptr<GcxSeedTable> m_seedTable;
  std::unique_ptr<GcxBoxEstimator> m_boxEstimator;
};

}  // namespace glowcraft

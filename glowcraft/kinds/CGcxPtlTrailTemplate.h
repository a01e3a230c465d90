// Trails' templates: a ribbon through the points the game adds, each segment a cubic curve cut into ten
// steps by the shared strip ramp; colour, size and opacity follow the curves by node age. All trail
// templates share one vertex family.
#pragma once

#include <cstdint>
#include <string>

#include "glowcraft/math/CMatVector4.h"
#include "glowcraft/runtime/GcxParameterBlocks.h"
#include "glowcraft/runtime/render/CGcxRenderElementTemplate.h"

namespace glowcraft {

class CBaseStreamIn;
class CShdVS_Trail;

class CGcxPtlTrailTemplate : public CGcxRenderElementTemplate {
 public:
  static constexpr uint32_t kTrailCode = 0x7472616C;  // "tral"
  // The live nodes' registers end below the colour keys, and the ramp holds this many segments.
  static constexpr int32_t kMaxNodes = 50;
  static constexpr float kMinNodeLifetime = 0.0001f;
  static constexpr int32_t kSetupPrimitives = 980;

  struct Blocks {
    GcxCurvesBlock curves;
    GcxLightingBlock lighting;
    GcxTrailBlock trail;
  };

  CGcxPtlTrailTemplate(CGcxEffectTemplate* owner, const std::string& name, CBaseStreamIn& in, float scale);
  CGcxPtlTrailTemplate(CGcxEffectTemplate* owner, const std::string& name);
  CGcxPtlTrailTemplate(const CGcxPtlTrailTemplate& source, CGcxEffectTemplate* owner);
  ~CGcxPtlTrailTemplate() override;

  static CGcxEffectElementTemplate* Read(CGcxEffectTemplate* owner, const std::string& name,
                                         CBaseStreamIn& in, float scale);

  CGcxEffectElement* CreateElement(CGcxEffect* effect) override;
  CGcxEffectElementTemplate* Clone(CGcxEffectTemplate* owner) override;
  void Rebuild(bool full) override;
  void FillRenderData(GcxRenderData& data) override;

  void AcquireTextures();
  void ReleaseTextures();
  void UpdateTemplateFlags();
  void UpdateShaderSetup();

  const Blocks& GetBlocks() const { return m_blocks; }
  uint32_t GetFeatureMask() const { return m_featureMask; }
  int32_t GetTextureHandle() const { return m_textureHandle; }
  int32_t GetNormalTextureHandle() const { return m_normalTextureHandle; }
  bool IsPlainBlend() const { return m_plainBlend; }
  const CMatVector4* GetCurveBasis() const { return m_basis; }
  // The ring size of every element: the file's count within 1 to kMaxNodes.
  int32_t GetNodeCount() const { return m_blocks.trail.nodeCount; }

  static CShdVS_Trail* GetTrailFamily();
  static int GetTrailShaderUses();

 private:
  void Finish();

  Blocks m_blocks;
  uint32_t m_featureMask = 0;
  int32_t m_textureHandle = -1;
  int32_t m_normalTextureHandle = -1;
  bool m_plainBlend = false;
  // The cubic Hermite basis: h_k(t) = (t^3, t^2, t, 1) . register k.
  CMatVector4 m_basis[4] = {{2, -3, 0, 1}, {-2, 3, 0, 0}, {1, -2, 1, 0}, {1, -1, 0, 0}};
};

}  // namespace glowcraft

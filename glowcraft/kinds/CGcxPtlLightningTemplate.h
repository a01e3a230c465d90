// Lightning templates: a bolt of nodes laid out by a random walk at every strike, drawn as a ribbon of quads
// along the camera's x from a static vertex buffer of two vertices per node; the vertex program shapes it
// from two registers per node. All lightning templates share one vertex family.
#pragma once

#include <cstdint>
#include <string>

#include "glowcraft/math/CMatVector4.h"
#include "glowcraft/runtime/GcxParameterBlocks.h"
#include "glowcraft/runtime/render/CGcxRenderElementTemplate.h"

namespace glowcraft {

class CBaseStreamIn;
class CShdVS_Lightning;

// Position (w: how far along the bolt), then strip width, strip offset, 0 and life.
struct GcxBoltNode {
  CMatVector4 position;
  CMatVector4 parameters;
};
static_assert(sizeof(GcxBoltNode) == 32);

class CGcxPtlLightningTemplate : public CGcxRenderElementTemplate {
 public:
  static constexpr uint32_t kLightningCode = 0x6C68676E;  // "lhgn"
  static constexpr uint32_t kFeatureMask = 0x008;
  // The node registers end below the colour keys.
  static constexpr int kMaxNodes = 60;
  static constexpr float kMinStrikePeriod = 0.001f;

  CGcxPtlLightningTemplate(CGcxEffectTemplate* owner, const std::string& name, CBaseStreamIn& in,
                           float scale);
  CGcxPtlLightningTemplate(CGcxEffectTemplate* owner, const std::string& name);
  CGcxPtlLightningTemplate(const CGcxPtlLightningTemplate& source, CGcxEffectTemplate* owner);
  ~CGcxPtlLightningTemplate() override;

  static CGcxEffectElementTemplate* Read(CGcxEffectTemplate* owner, const std::string& name,
                                         CBaseStreamIn& in, float scale);

  CGcxEffectElement* CreateElement(CGcxEffect* effect) override;
  CGcxEffectElementTemplate* Clone(CGcxEffectTemplate* owner) override;
  void Rebuild(bool full) override;
  void FillRenderData(GcxRenderData& data) override;
  // Points the bindings after the template's at vectors 0, 1, 2 and 5 and at the node table.
  void UpdateRenderData(GcxRenderData& data, const CMatVector4* vectors, const GcxBoltNode* nodes,
                        uint8_t count) const;

  const GcxCurvesBlock& GetCurves() const { return m_curves; }
  const GcxLightningBlock& GetLightning() const { return m_lightning; }
  int32_t GetTextureHandle() const { return m_textureHandle; }
  int32_t GetVertexBuffer() const { return m_vertexBuffer; }

  static CShdVS_Lightning* GetLightningFamily();
  static int GetLightningShaderUses();

 private:
  void Finish();
  void AcquireTexture();
  void ReleaseTexture();
  void UpdateTemplateFlags();
  void UpdateShaderSetup();
  void CreateVertexBuffer();

  GcxCurvesBlock m_curves;
  GcxLightningBlock m_lightning;
  int32_t m_textureHandle = -1;
  int32_t m_vertexBuffer = -1;
};

}  // namespace glowcraft

// What a soldier will see once a queued stance change or turn has run: a flat translucent fan of sight
// rays from the eye the soldier will have, cast into the level when it is set.
#pragma once

#include <memory>

#include "code_shared/base/CMatVector3.h"
#include "engine/display/CDspStandardMaterials.h"
#include "game/game/tactical/CPlayerPreview.h"

class CDspStaticMesh;

namespace Game::BK {

// Where the soldier's eye will be and what it will see: from the soldier's perception parameters.
struct CSightPreviewRecord {
  CMatVector3 eye;
  float heading = 0.0f;  // radians about the vertical axis, 0 along +x
  float viewDistance = 0.0f;
  float halfViewAngle = 0.0f;  // degrees
};

class CPlayerSightPreview : public CPlayerPreview {
 public:
  static constexpr int kRays = 250;
  static constexpr uint32_t kVertexCount = kRays + 1;     // 251
  static constexpr uint32_t kIndexCount = 3 * kRays - 3;  // 747
  static constexpr float kColor[3] = {0.5f, 0.1f, 0.0f};
  static constexpr float kAlpha = 0.25f;

  CPlayerSightPreview();
  ~CPlayerSightPreview() override;

  // Casts the fan's rays now, on the calling thread, and replaces the mesh. When its buffers cannot be
  // made the preview has no mesh and draws nothing.
  void Set(const CSightPreviewRecord& record);
  using CPlayerPreview::Render;
  // The material picks the pass; a fan whose sphere lies outside the view is skipped.
  void Render(CDspView& view, const CDspContext* context) override;

  const CMatVector3& GetPosition() const { return m_position; }
  float GetHeading() const { return m_heading; }
  float GetViewAngle() const { return m_viewAngle; }  // radians, the full angle
  float GetRange() const { return m_range; }
  const CDspStaticMesh* GetMesh() const { return m_mesh.get(); }
  CDspMonoColorMaterial& GetMaterial() { return m_material; }

 private:
  CMatVector3 m_position;
  float m_heading = 0.0f;
  float m_viewAngle = 0.0f;
  float m_range = 0.0f;
  std::unique_ptr<CDspStaticMesh> m_mesh;
  CDspMonoColorMaterial m_material;
};

}  // namespace Game::BK

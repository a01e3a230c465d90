// Turns shadow volume records into darkened pixels: the volumes are counted in the stencil buffer with
// colour writes off, then a full-screen quad in the shadow colour darkens every pixel inside an ordinary
// volume and outside every mask volume of its batch. Volumes fade out over the view's fog range; volumes
// of about the same fade share one batch and one quad.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/scene/CScnShadowVolumeGenerator.h"

class CDspScreenQuad;
class CDspView;
class CShdPS_ShadowScreenQuad;
class CShdPS_ShadowVolume;
class CShdVS_ShadowScreenQuad;
class CShdVS_ShadowVolume;
class CShdVS_ShadowVolumeClipNear;

struct CScnShadowBatch {
  std::vector<CScnShadowVolumeRecord> records;
  float color[4] = {0, 0, 0, 0};
};

class CScnShadowVolumeRenderer {
 public:
  static constexpr uint32_t kStencilMiddle = 128;
  static constexpr float kBatchBand = 0.02f;

  CScnShadowVolumeRenderer();
  virtual ~CScnShadowVolumeRenderer();
  CScnShadowVolumeRenderer(const CScnShadowVolumeRenderer&) = delete;
  CScnShadowVolumeRenderer& operator=(const CScnShadowVolumeRenderer&) = delete;

  virtual void ApplyDarkenShaders(const CScnShadowVolumeRecord& record, const float color[4]);

  void SetShadowColor(const float color[4]);
  const float* GetShadowColor() const { return m_color; }
  void Render(CDspView& view, const std::vector<CScnShadowVolumeRecord>& volumes);
  void DrawBatch(CDspView& view, const CScnShadowBatch& batch, const float color[4]);
  // The batches Render would draw, in order (the main batch last), without drawing them.
  std::vector<CScnShadowBatch> MakeBatches(const CDspView& view,
                                           const std::vector<CScnShadowVolumeRecord>& volumes);

 private:
  void SelectVertexShader(CDspView& view, const CScnShadowVolumeRecord& record);
  void DrawVolume(CDspView& view, const CScnShadowVolumeRecord& record);

  float m_color[4] = {0.0f, 0.0f, 0.0f, 0.5f};
  CDspScreenQuad* m_quad;
  int m_volumeDeclaration = -1;
  CShdVS_ShadowVolume* m_volumeShader;
  CShdVS_ShadowVolumeClipNear* m_clipNearShader;
  CShdPS_ShadowVolume* m_volumePixelShader;
  CShdVS_ShadowScreenQuad* m_quadShader;
  CShdPS_ShadowScreenQuad* m_quadPixelShader;
  std::vector<CScnShadowBatch> m_batches;
  std::vector<CScnShadowVolumeRecord> m_maskRecords;
};

// The terrain renderer: the patch instances of the frame, drawn inside the world view's passes from their
// baked atlas textures with the final terrain shaders, their light maps, the lights near each patch and
// the fog volumes.
#pragma once

#include <memory>
#include <vector>

#include "engine/display/CDspLight.h"

class CDspContext;
class CDspStdTexture;
class CDspTexture;
class CDspView;
class CScnList;
class CShdPS_PGRFinal;
class CShdVS_PGRFinal;

namespace PatchGround {

class CBakeAtlas;
class CBuffer;
class CLightMapManager;
class CPatch;
class CPatchInstance;

class CRender {
 public:
  static constexpr float kFlatSlope = 0.01f;  // radians
  static constexpr uint32_t kMaxLights = 16;

  CRender(CBuffer* buffer, CBakeAtlas* atlas, float sampleSpacing, float heightRange);
  virtual ~CRender();
  CRender(const CRender&) = delete;
  CRender& operator=(const CRender&) = delete;

  // The frame's instances, in order, to draw next.
  void SetVisible(const std::vector<CPatchInstance*>& instances);
  // Draws the list and empties it.
  void Render(CDspView* view, CDspContext* context, const CLightMapManager* lightMaps, CScnList* list);
  // The lights of the list that reach the patch's box into the context: those not below the box's floor,
  // and below it only on a sloped patch whose steepest slope reaches up to the light.
  void SelectLights(CDspContext& context, CScnList& list, const CPatch& patch);
  const std::vector<CPatchInstance*>& GetList() const { return m_list; }
  CShdPS_PGRFinal& GetPixelShader() { return *m_pixelShader; }
  CShdVS_PGRFinal& GetVertexShader() { return *m_vertexShader; }
  // What a patch without an atlas rectangle shows as its normal page: straight up, no light scaling.
  CDspTexture* GetUpNormalTexture() const;

 private:
  CBakeAtlas* m_atlas;
  CBuffer* m_buffer;
  float m_sampleSpacing;
  float m_heightRange;
  std::unique_ptr<CShdPS_PGRFinal> m_pixelShader;
  std::unique_ptr<CShdVS_PGRFinal> m_vertexShader;
  std::vector<CPatchInstance*> m_list;
  std::vector<CDspSpotLight> m_lights;
  std::unique_ptr<CDspStdTexture> m_upNormal;
};

}  // namespace PatchGround

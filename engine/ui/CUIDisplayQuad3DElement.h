// A display element of textured quads placed in fractions of the target with a projective weight per
// corner, whose texture window can turn about a pivot (interference stripes, the satellite view).
#pragma once

#include <memory>
#include <vector>

#include "engine/ui/CUIDisplayElement.h"
#include "engine/ui/CUIRect.h"
#include "engine/ui/CUIVertexStream.h"

class CDspTexture;
class CShdVS_TextureQuad3D_Standard;
class CShdVS_TextureQuad3D_MonoColor;
class CShdPS_TextureQuad3D_Standard;
class CShdPS_TextureQuad3D_MonoColor;

struct CUIQuad3DBatch {
  CDspTexture* texture;
  uint32_t first;
  uint32_t count;
  uint8_t blend;
  uint8_t layer;
};

struct CUIFloatRect {
  float left = 0, top = 0, right = 0, bottom = 0;
};

class CUIDisplayQuad3DElement : public CUIDisplayElement {
 public:
  static constexpr uint32_t kVertices = 2000;  // 500 quads a frame

  explicit CUIDisplayQuad3DElement(CUIDisplay* display);
  ~CUIDisplayQuad3DElement() override;

  void RenderLayer(uint8_t layer, const CMatVector4& pixel, const CMatVector4& unit) override;
  uint8_t CollectLayers(bool used[256]) override;
  void UnlockBuffers() override;
  void ClearBatches() override;

  // corners: top-left, top-right, bottom-left, bottom-right, copied unchanged.
  virtual void AddQuad(CDspTexture* texture, const CUITextureVertex3D corners[4], uint8_t blend,
                       uint8_t layerOffset);
  // position: fractions of the target; texels: the texture window, turned by angle radians about pivot.
  virtual void AddScreenQuad(CDspTexture* texture, const CUIFloatRect& position, const CUIRect& texels,
                             uint32_t colour, uint8_t blend, uint8_t layerOffset, CUIPoint pivot,
                             float angle);

  const CUIVertexStream<CUITextureVertices3D>& GetStream() const { return m_stream; }
  const std::vector<CUIQuad3DBatch>& GetBatches() const { return m_batches; }

 private:
  CUIVertexStream<CUITextureVertices3D> m_stream{kVertices};
  std::unique_ptr<CShdVS_TextureQuad3D_Standard> m_vs;
  std::unique_ptr<CShdVS_TextureQuad3D_MonoColor> m_monoVS;
  std::unique_ptr<CShdPS_TextureQuad3D_Standard> m_ps;
  std::unique_ptr<CShdPS_TextureQuad3D_MonoColor> m_monoPS;
  std::vector<CUIQuad3DBatch> m_batches;
};

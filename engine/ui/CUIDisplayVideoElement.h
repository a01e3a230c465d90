// A display element of full-colour frame quads (video frames) in fractions of the target, with an optional
// second texture, colour factors and a blend mode per quad.
#pragma once

#include <memory>
#include <vector>

#include "engine/ui/CUIDisplayElement.h"
#include "engine/ui/CUIRect.h"
#include "engine/ui/CUIVertexStream.h"

class CDspTexture;
class CShdVS_RGBQuad;
class CShdPS_RGBQuad;

struct CUIVideoQuadBatch {
  CDspTexture* frame;    // A, null draws white
  CDspTexture* second;   // B, may be null
  CMatVector4 add;       // P
  CMatVector4 multiply;  // Q
  uint32_t blendMode;    // 0..7 of the render-state cache
  uint32_t first;
  uint32_t count;
  uint8_t layer;
};

class CUIDisplayVideoElement : public CUIDisplayElement {
 public:
  static constexpr uint32_t kVertices = 40;  // 10 quads a frame

  explicit CUIDisplayVideoElement(CUIDisplay* display);
  ~CUIDisplayVideoElement() override;

  void RenderLayer(uint8_t layer, const CMatVector4& pixel, const CMatVector4& unit) override;
  uint8_t CollectLayers(bool used[256]) override;
  void UnlockBuffers() override;
  void ClearBatches() override;

  // corners: top-left, top-right, bottom-left, bottom-right; offset added to x and y. Every call is a
  // batch of its own.
  void AddQuad(CDspTexture* frame, CDspTexture* second, const CUIVideoVertex corners[4],
               const CMatVector4& add, const CMatVector4& multiply, uint32_t blendMode, uint8_t layerOffset,
               CUIPoint offset = {});

  const CUIVertexStream<CUIVideoVertices>& GetStream() const { return m_stream; }
  const std::vector<CUIVideoQuadBatch>& GetBatches() const { return m_batches; }

 private:
  CUIVertexStream<CUIVideoVertices> m_stream{kVertices};
  std::unique_ptr<CShdVS_RGBQuad> m_vs;
  std::unique_ptr<CShdPS_RGBQuad> m_ps;
  std::vector<CUIVideoQuadBatch> m_batches;
};

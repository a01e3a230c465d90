// The planning previews' base: a world-view item that draws itself after the passes' lists, in the
// blended pass (or the overlay pass while the player pause is on), and in the pass behind translucent
// surfaces optionally as a stencil mark only. Owners fill a preview, set it visible and hand it to the
// world view.
#pragma once

#include <cstdint>

#include "game/game/CWorldViewItem.h"

class CDspContext;
class CDspGeneratedPixelShader;
class CDspIndices;
class CDspStdIndices;
class CDspTexture;
class CDspVertices;
class CDspView;

namespace Game::BK {

class CPlayerPreview : public Game::CWorldViewItem {
 public:
  static constexpr int kStencilPass = 4;
  static constexpr int kBlendedPass = 7;
  static constexpr int kOverlayPass = 8;
  // The stencil mark passes texels whose alpha is above 64 of 255.
  static constexpr uint32_t kMarkAlphaReference = 64;

  // cullMode: 0 none, 1 clockwise, 2 counter-clockwise.
  CPlayerPreview(bool overlay, bool stencilMark, int cullMode)
      : m_overlay(overlay), m_stencilMark(stencilMark), m_cullMode(cullMode) {}
  ~CPlayerPreview() override = default;
  CPlayerPreview(const CPlayerPreview&) = delete;
  CPlayerPreview& operator=(const CPlayerPreview&) = delete;

  void AddToRenderList(CScnList&, const Game::CWorldViewPass&) override {}
  void AddShadowCasters(CScnList&, const Game::CWorldViewPass&) override {}
  void Render(const Game::CWorldViewPass& pass) override;
  // The preview's own drawing; the view's current pass decides whether it draws.
  virtual void Render(CDspView& view, const CDspContext* context) = 0;

  // Whether the preview draws in the view's current pass, with the states for it set; false draws
  // nothing.
  bool BeginPass(CDspView& view);
  // Puts back what BeginPass changed that the pass relies on.
  void EndPass(CDspView& view);

  bool IsVisible() const { return m_visible; }
  void SetVisible(bool visible) { m_visible = visible; }
  bool IsOverlay() const { return m_overlay; }
  bool IsStencilMark() const { return m_stencilMark; }
  int GetCullMode() const { return m_cullMode; }

 protected:
  // Ribbons of vertex pairs: pair i and pair i + 1 make the triangles (2i, 2i + 1, 2i + 3) and
  // (2i, 2i + 3, 2i + 2). False when the buffer cannot be written or is too small.
  static bool WriteRibbonIndices(CDspStdIndices& indices, uint32_t segments);
  // The texture on the applied pixel shader's sampler with linear filters; clamp: clamped addressing,
  // else the stage's defaults (u clamped, v repeating).
  static void BindTexture(const CDspGeneratedPixelShader& shader, CDspTexture* texture, bool clamp);
  // The declaration of a vertex set's own format, -1 without a display.
  static int DeclarationOf(const CDspVertices& vertices);
  // The identity world transform, the declaration, the vertices on stream 0 and the indices (when given).
  static void BindGeometry(CDspView& view, int declaration, const CDspVertices& vertices,
                           const CDspIndices* indices);
  // The sampler of the applied pixel shader's current variant (its second column), 0 without one.
  static int SamplerOf(const CDspGeneratedPixelShader& shader);

  bool m_overlay;
  bool m_stencilMark;
  int m_cullMode;
  bool m_visible = false;

 private:
  bool m_marking = false;  // the current pass writes the stencil mark
};

}  // namespace Game::BK

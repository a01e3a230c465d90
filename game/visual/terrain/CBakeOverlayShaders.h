// The decal painting of the bake passes: the overlay shaders of the three modes (colour, normal, direct-
// light scale) and the constants, textures and samplers of one decal over a patch rectangle.
#pragma once

#include <cstdint>
#include <memory>

class CShdPS_BakeOverlayColor;
class CShdPS_BakeOverlayDirectLightScale;
class CShdPS_BakeOverlayNormal;
class CShdVS_BakeOverlayColor;
class CShdVS_BakeOverlayNormal;

namespace PatchGround {

struct CBakeOverlay;

class CBakeOverlayShaders {
 public:
  enum Mode { kColour = 0, kNormal = 1, kDirectLightScale = 2 };
  // The narrowest threshold width the register divides by: a width of 0 makes a step at the threshold.
  static constexpr float kMinThresholdWidth = 1.0f / 4096.0f;

  CBakeOverlayShaders();
  ~CBakeOverlayShaders();
  CBakeOverlayShaders(const CBakeOverlayShaders&) = delete;
  CBakeOverlayShaders& operator=(const CBakeOverlayShaders&) = delete;

  // Binds the mode's vertex shader (the normal one for mode 1, the colour one otherwise).
  void SetMode(int mode);
  int GetMode() const { return m_mode; }
  // Every constant, texture and sampler of the overlay in the current mode; rect: the patch's rectangle
  // (x, y, w, h) in page units; extentU, extentV: one over the patch's size in world units.
  void Apply(const CBakeOverlay& overlay, const float rect[4], float extentU, float extentV);

  // The registers Apply uploads.
  static void PositionRegister(const CBakeOverlay& overlay, const float rect[4], float extentU, float extentV,
                               float out[4]);
  static void ThresholdRegister(const CBakeOverlay& overlay, float out[4]);

 private:
  std::unique_ptr<CShdVS_BakeOverlayColor> m_colourVertex;
  std::unique_ptr<CShdVS_BakeOverlayNormal> m_normalVertex;
  std::unique_ptr<CShdPS_BakeOverlayColor> m_colourPixel;
  std::unique_ptr<CShdPS_BakeOverlayNormal> m_normalPixel;
  std::unique_ptr<CShdPS_BakeOverlayDirectLightScale> m_scalePixel;
  int m_mode = kColour;
};

}  // namespace PatchGround

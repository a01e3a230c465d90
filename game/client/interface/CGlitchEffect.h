// Makes a picture look like the image of a worn-out monitor: blocks of it jump about for a second or two,
// bars of light run up and down through it and a tiled monitor texture pulses over it.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/ui/CUIRect.h"

class CDspTexture;
class CUIDisplay;

namespace Client::Interface {

class CDesktop;

class CGlitchEffect {
 public:
  static constexpr uint32_t kBars = 5;

  struct SBlock {
    float life = 0.0f;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // relative to the area
    CUIRect source;
  };

  explicit CGlitchEffect(CDesktop* desktop) : m_desktop(desktop) {}

  // sourceArea: the picture's rectangle in its texture.
  void Update(float seconds, const CUIRect& sourceArea);
  void Draw(CDspTexture* picture, CUIDisplay& display, uint8_t layer);

  CUIRect m_area;
  float m_intensity = 1.0f;
  bool m_enabled = true;
  uint32_t m_barCount = 0;  // at most kBars are drawn

  float GetTime() const { return m_time; }
  const std::vector<SBlock>& GetBlocks() const { return m_blocks; }
  int GetTileSize() const { return m_tileSize; }

 private:
  void Quad(CDspTexture* texture, float x0, float y0, float x1, float y1, const CUIRect& texels,
            uint32_t colour, uint8_t layer);

  CDesktop* m_desktop;
  float m_time = 0.0f;
  std::vector<SBlock> m_blocks;
  int m_tileSize = -1;  // the monitor texture's width, taken once
};

}  // namespace Client::Interface

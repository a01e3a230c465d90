/*
 * Overlays a picture with short-lived blocks cut from it, moving light bars and a pulsing monitor
 * texture. Update advances the clock and ages or spawns blocks; Draw turns the clock and the block
 * list into rectangles, and Quad clips these to m_area and hands them to the desktop's quad
 * element. Blocks and bars go on the given layer, the monitor tiles on the one above. m_area has
 * to be set before either call, since both take their sizes from it.
 */
#include "game/client/interface/CGlitchEffect.h"

#include <algorithm>
#include <cmath>

#include "engine/display/CDspTexture.h"
#include "engine/ui/CUIDisplayQuad3DElement.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/interface/CUITemplatesLookup.h"
#include "game/game/tactical/CPresentationRandom.h"
#include "platform/win32/WinCrt.h"

namespace Client::Interface {

namespace {

// start is an offset in pixels, speed counts in fifths of a second, pulse is the angular rate of
// the brightness, and the three colour bytes are added to the text colour.
struct SBar {
  float start, speed, pulse, alphaScale, height;
  uint8_t red, green, blue;
};
const SBar kBarTable[CGlitchEffect::kBars] = {
    {315.5f, 17.75f, 2.5f, 77.0f, 5.0f, 20, 75, 70},   {117.1f, 7.05f, 4.0f, 22.0f, 12.0f, 0, 65, 80},
    {300.4f, 8.2f, 1.4f, 10.0f, 23.0f, 40, 85, 0},     {136.5f, 5.75f, 2.7f, 11.0f, 20.1f, 100, 100, 100},
    {4524.0f, -3.6f, 1.1f, 7.1f, 44.5f, 60, 100, 100},
};
constexpr uint32_t kBlockColour = 0x78FFFFFFu;  // white at 120
constexpr float kPi = 3.14159265f;

// Channels saturate at 255 instead of carrying into their neighbour: 0xF0 plus 75 gives 0xFF. The
// result is opaque; the caller puts its own alpha in.
uint32_t AddChannels(uint32_t colour, int red, int green, int blue) {
  auto add = [](uint32_t c, int shift, int amount) {
    return uint32_t(std::min<int>(255, int((c >> shift) & 0xFF) + amount)) << shift;
  };
  return 0xFF000000u | add(colour, 16, red) | add(colour, 8, green) | add(colour, 0, blue);
}

uint32_t RaiseAlpha(uint32_t colour, int amount) {
  const int alpha = std::clamp(int(colour >> 24) + amount, 0, 255);
  return (colour & 0x00FFFFFFu) | uint32_t(alpha) << 24;
}

}  // namespace

void CGlitchEffect::Update(float seconds, const CUIRect& sourceArea) {
  // The clock runs even while the effect is disabled, because the monitor tiles are still drawn
  // and pulse with it.
  m_time += seconds;
  if (!m_enabled) return;
  for (SBlock& block : m_blocks) block.life -= seconds;
  if (Game::BK::PresentationRand() % 6 != 1) return;
  // An expired block's slot is reused, so the list grows only when no block has run out.
  auto dead = std::find_if(m_blocks.begin(), m_blocks.end(), [](const SBlock& b) { return b.life < 0.0f; });
  SBlock& block = dead != m_blocks.end() ? *dead : m_blocks.emplace_back();
  // Draws of 0 to 99 give a life of 1.0 to 3.475 seconds.
  block.life = float(Game::BK::PresentationRand() % 100) * 0.01f * 2.5f + 1.0f;
  // The same fractions, 0 to 0.95, place the block in the area and pick its texels, so a block
  // shows a piece from roughly the same relative spot. The 8 by 6 texels are stretched over 12, 16
  // or 20 by 8 pixels, which makes the piece look displaced.
  const float fx = float(Game::BK::PresentationRand() % 20) * 0.05f,
              fy = float(Game::BK::PresentationRand() % 20) * 0.05f;
  const int width = m_area.right - m_area.left, height = m_area.bottom - m_area.top;
  block.x0 = float(width - 20) * fx;
  block.y0 = float(height - 20) * fy;
  block.x1 = block.x0 + 12.0f + 4.0f * float(Game::BK::PresentationRand() % 3);
  block.y1 = block.y0 + 8.0f;
  const int sx = int(float(sourceArea.right - sourceArea.left - 10) * fx);
  const int sy = int(float(sourceArea.bottom - sourceArea.top - 10) * fy);
  block.source = {int16_t(sx + 2), int16_t(sy - 2), int16_t(sx + 10), int16_t(sy + 4)};
}

void CGlitchEffect::Quad(CDspTexture* texture, float x0, float y0, float x1, float y1, const CUIRect& texels,
                         uint32_t colour, uint8_t layer) {
  // Clipped to the area, then placed on the screen in fractions of the desktop.
  const float width = float(m_area.right - m_area.left), height = float(m_area.bottom - m_area.top);
  // The texels are cut with the rectangle, so a clipped tile keeps its scale.
  const float cx0 = std::max(x0, 0.0f), cy0 = std::max(y0, 0.0f);
  const float cx1 = std::min(x1, width), cy1 = std::min(y1, height);
  // Drops what lies wholly outside the area, and keeps the divisions by x1 - x0 and y1 - y0 below
  // from meeting zero.
  if (cx1 <= cx0 || cy1 <= cy0 || x1 <= x0 || y1 <= y0) return;
  // Works for mirrored texels too. A 64 pixel tile cut at 40 has the fraction 0.625: texels 0 to
  // 64 end at 40, and mirrored ones from 64 to 0 end at 24.
  auto lerp = [](int16_t a, int16_t b, float f) { return int16_t(std::lround(float(a) + float(b - a) * f)); };
  const CUIRect cut{lerp(texels.left, texels.right, (cx0 - x0) / (x1 - x0)),
                    lerp(texels.top, texels.bottom, (cy0 - y0) / (y1 - y0)),
                    lerp(texels.left, texels.right, (cx1 - x0) / (x1 - x0)),
                    lerp(texels.top, texels.bottom, (cy1 - y0) / (y1 - y0))};
  x0 = cx0;
  y0 = cy0;
  x1 = cx1;
  y1 = cy1;
  const float dw = float(std::max(1, m_desktop->GetWidth())), dh = float(std::max(1, m_desktop->GetHeight()));
  const CUIFloatRect position{(m_area.left + x0) / dw, (m_area.top + y0) / dh, (m_area.left + x1) / dw,
                              (m_area.top + y1) / dh};
  m_desktop->GetQuadElement()->AddScreenQuad(texture, position, cut, colour, 1, layer, CUIPoint{0, 0}, 0.0f);
}

void CGlitchEffect::Draw(CDspTexture* picture, CUIDisplay&, uint8_t layer) {
  if (m_desktop == nullptr || m_desktop->GetQuadElement() == nullptr) return;
  const float width = float(m_area.right - m_area.left), height = float(m_area.bottom - m_area.top);
  for (const SBlock& block : m_blocks)
    if (block.life > 0.0f)
      Quad(picture, block.x0, block.y0, block.x1, block.y1, block.source, kBlockColour, layer);

  const CUITemplates* templates = m_desktop->GetTemplates();
  if (m_enabled && height > 0.0f) {
    CDspTexture* barTexture = m_desktop->FindTexture("wmap_monitor_bar");
    const uint32_t base = templates ? CUITemplatesLookup::GetTextColor(11, *templates).first : kMissingColour;
    for (uint32_t i = 0; i < std::min(m_barCount, kBars); ++i) {
      const SBar& bar = kBarTable[i];
      // The sine is mapped from -1..1 to 0..1 below, and the one pulse drives both the bar's alpha
      // and the sideways shift of the picture strip.
      const float pulse = std::sin(bar.pulse * m_time);
      const int alpha = int((pulse * 0.5f + 0.5f) * bar.alphaScale * m_intensity);
      // The bar wraps at the area's height. The first one moves 17.75 * 5 = 88.75 pixels a second;
      // a negative speed moves a bar upwards.
      const float y = std::fmod(bar.speed * m_time * 5.0f + bar.start, height);
      if (picture != nullptr) {
        const CDspTextureDescription& size = picture->GetDescription();
        // Under the bar a thin strip of the picture is redrawn 0 to 3 texels aside, taken from the
        // row that matches the bar's height in the area.
        const int dx = int((pulse * 0.5f + 0.5f) * 3.1f);
        const int v = int(y / height * float(size.height));
        Quad(picture, 0.0f, y, width, y + 2.5f,
             CUIRect{int16_t(dx), int16_t(v), int16_t(dx + size.width), int16_t(v + 2)}, 0xFFFFFFFFu, layer);
      }
      // At full intensity the first bar's alpha swings between 50 and 77 + 50 = 127.
      const uint32_t colour = (AddChannels(base, bar.red, bar.green, bar.blue) & 0x00FFFFFFu) |
                              uint32_t(std::clamp(alpha + 50, 0, 255)) << 24;
      CUIRect texels{0, 0, 1, 1};
      if (barTexture != nullptr)
        texels = {0, 0, int16_t(barTexture->GetDescription().width),
                  int16_t(barTexture->GetDescription().height)};
      Quad(barTexture, 0.0f, y, width, y + bar.height, texels, colour, layer);
    }
  }

  CDspTexture* monitor = m_desktop->FindTexture("wmap_monitor");
  if (monitor == nullptr) return;
  // Taken once and kept, even if the texture found later has another width. The cap of 4096 lets
  // the size fit the 16-bit texel coordinates.
  if (m_tileSize < 0) m_tileSize = int(std::min<uint32_t>(monitor->GetDescription().width, 4096));
  // A texture without width would never fill the area.
  if (m_tileSize <= 0 || width <= 0.0f || height <= 0.0f) return;
  const uint32_t tileBase =
      templates ? CUITemplatesLookup::GetTextColor(10, *templates).first : kMissingColour;
  const int16_t t = int16_t(m_tileSize);
  uint32_t counter = 0;
  int row = 0;
  for (int y = 0; y < int(height); y += m_tileSize, ++row) {
    for (int x = 0; x < int(width); x += m_tileSize, ++counter) {
      // Phases 0 and 2 lie a full turn apart and pulse together, while phase 1 is half a turn off
      // and brightens as they dim.
      const int phase = (x + y) % 3;
      // Rows add 0, 5, 10 and so on up to 25, then start again at the seventh row; the pulse adds
      // up to 20 more at full intensity.
      const int raise = (5 * row) % 30 + int((std::sin(float(phase) * kPi + m_time * 2.0f) * 0.5f + 0.5f) *
                                             20.0f * m_intensity);
      CUIRect texels{0, 0, t, t};
      // Swapped texel edges mirror the tile: across, both ways, then down. The counter runs on
      // from row to row, which varies the pattern unless a row holds a multiple of four tiles.
      switch (counter % 4) {
        case 1:
          texels = {t, 0, 0, t};
          break;
        case 2:
          texels = {t, t, 0, 0};
          break;
        case 3:
          texels = {0, t, t, 0};
          break;
        default:
          break;
      }
      Quad(monitor, float(x), float(y), float(x + m_tileSize), float(y + m_tileSize), texels,
           RaiseAlpha(tileBase, raise), uint8_t(layer + 1));
    }
  }
}

}  // namespace Client::Interface

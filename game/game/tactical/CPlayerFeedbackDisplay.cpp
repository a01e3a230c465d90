/*
 * Queues and draws what floats over one soldier's head. The setters and AddMessage only store
 * state, Update advances it and Draw turns it into images and text around one projected screen
 * point. Messages wait in reusable slots and are released one at a time by sequence number, while
 * timed events queue up and only the front one runs. Update takes two clocks: the label, the icon
 * pulse and the aim time follow the second, the rest follows the first. Once a hide delay has run
 * out, Draw shows nothing and the first clock's state stands still.
 */
#include "game/game/tactical/CPlayerFeedbackDisplay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/ui/CUIDesktop.h"
#include "engine/ui/CUIFontOutput.h"

namespace Game::BK {

namespace {

// Draw fades a message out from age 3.0, so its last half second must end exactly at this life.
constexpr float kMessageLife = 3.5f;
constexpr float kMessageSpacing = 0.65f;
constexpr float kIndicatorTime = 2.5f;
constexpr uint32_t kGrey = 0x808080u;
// Opaque magenta, so that a style lacking a text colour shows up on screen.
constexpr uint32_t kMissingColour = 0xFFFF00FFu;

// The message icons by flag, left to right.
constexpr struct {
  uint32_t flag;
  // Draw tests the flags in this order and moves 13 px on for each one set, so the order here is
  // the order on screen.
  int32_t image;
} kFlagIcons[] = {{16, 82}, {2, 84}, {8, 83}, {32, 85}, {64, 161}};
constexpr int32_t kStatusImages[5] = {381, 382, 430, 431, 429};
constexpr int32_t kEventImages[8] = {123, 433, 124, 125, 126, 177, 178, 179};

// Replaces the top byte instead of scaling it, and truncates: alpha 0.5 gives 127.
uint32_t WithAlpha(uint32_t rgb, float alpha) {
  const float a = std::clamp(alpha, 0.0f, 1.0f) * 255.0f;
  return (uint32_t(a) << 24) | (rgb & 0xFFFFFFu);
}

// The colour's own alpha scaled by the factor.
uint32_t ScaleAlpha(uint32_t argb, float factor) {
  // An alpha byte of 128 with factor 0.5 becomes 64, so a colour that is already translucent stays
  // so while it fades.
  const float a = float(argb >> 24) * std::clamp(factor, 0.0f, 1.0f);
  return (uint32_t(a) << 24) | (argb & 0xFFFFFFu);
}

CUITextColor StyleColour(const CUIStyle& style, int32_t state) {
  return style.HasTextColor(state) ? style.GetTextColor(state) : CUITextColor(kMissingColour);
}

CUITextColor Faded(CUITextColor c, float alpha) {
  c.first = ScaleAlpha(c.first, alpha);
  c.second = ScaleAlpha(c.second, alpha);
  return c;
}

int16_t Width(const CUIStyleImage& i) { return int16_t(i.source.right - i.source.left); }
int16_t Height(const CUIStyleImage& i) { return int16_t(i.source.bottom - i.source.top); }

// The image with its top-left corner at (x, y), in its own size.
void DrawAt(CUIDisplay& display, const CUIStyleImage& image, int x, int y, uint32_t colour) {
  // Destination and source have the same size, so the image is not stretched.
  const CUIRect dest{int16_t(x), int16_t(y), int16_t(x + Width(image)), int16_t(y + Height(image))};
  display.DrawImage(dest, image.texture, image.source, colour, 0, 0);
}

// Must run before text is measured or drawn, since line height and widths are read from the same
// output afterwards.
void PrepareOutput(CUIStyle& style, uint8_t layerOffset) {
  CUIFontOutput& out = style.GetOutput();
  out.SetFontSize(style.m_fontSize);
  out.SetLineHeight(style.m_lineHeight);
  out.m_layerOffset = layerOffset;
  out.m_effectMode = 2;
}

// Every line of the text centred between left and right, the first line's top at top.
void DrawCentredLines(CUIFontOutput& out, std::u16string_view text, int left, int right, int top) {
  const int lineHeight = out.GetLineHeight() > 0 ? out.GetLineHeight() : out.GetPixelSize();
  int y = top;
  while (true) {
    // Without a line break, end is npos and substr takes the whole rest. A trailing break
    // therefore yields one more, empty line.
    const size_t end = text.find(u'\n');
    const std::u16string_view line = text.substr(0, end);
    const int width = out.GetLineWidth(line);
    out.DrawTextWithEffect(int16_t(left + (right - left - width) / 2), int16_t(y), line);
    if (end == std::u16string_view::npos) break;
    text.remove_prefix(end + 1);
    y += lineHeight;
  }
}

}  // namespace

// Quest icons come first and apply to every side. State 3 gives icon 1, any other non-zero state
// gives none, and state 0 gives icon 2 only with the quest flag.
int32_t GetCharacterStatusIcon(const CCharacterStatusFacts& facts) {
  int32_t icon = 0;
  if (facts.hasQuest) {
    if (facts.questState != 0)
      icon = facts.questState == 3 ? 1 : 0;
    else
      icon = facts.questFlag ? 2 : 0;
  }
  // From here on only side 5 without a quest icon is left. The tests run in order of precedence,
  // so flag 0x100 hides both the resting and the trader icon.
  if (icon != 0 || facts.side != 5) return icon;
  if (facts.flags & 0x100u) return 3;
  if ((facts.flags & 0x200u) && !facts.hasActiveAIControl) return 5;
  return facts.hasTrades ? 4 : 0;
}

// Starts with six free slots; AddMessage adds more when all are taken.
CPlayerFeedbackDisplay::CPlayerFeedbackDisplay(bool ownSide, int32_t displayMode)
    : m_ownSide(ownSide), m_displayMode(displayMode), m_messages(6) {}

// Returns the one shared string by reference, so an assignment through it changes the text for
// every instance.
std::u16string& CPlayerFeedbackDisplay::SpecialText() {
  static std::u16string text = u"<FILL ME>";
  return text;
}

void CPlayerFeedbackDisplay::AddMessage(int32_t kind, int32_t value, uint32_t iconFlags) {
  auto slot = std::find_if(m_messages.begin(), m_messages.end(),
                           [](const CMessage& m) { return m.kind == kFreeSlot; });
  // Growing the vector instead of reusing a busy slot keeps messages that are still waiting or on
  // show.
  if (slot == m_messages.end()) slot = m_messages.insert(m_messages.end(), CMessage{});
  *slot = CMessage{kind, value, m_messageCounter, 0.0f, iconFlags};
  // True only for the first message ever added. Later on m_currentMessage is the sequence number
  // of the next message to release, and the negative delay lets the first one out at the next
  // Update.
  if (m_currentMessage < 0) {
    m_currentMessage = int32_t(m_messageCounter);
    m_messageDelay = -1.0f;
  }
  ++m_messageCounter;
}

// The alpha is left alone, so a label that replaces a visible one does not fade in again. Wrapping
// needs the font output and is left to Draw through the changed flag.
void CPlayerFeedbackDisplay::SetLabel(const std::u16string& text, float seconds) {
  m_label = text;
  m_labelTime = seconds;
  m_labelChanged = true;
}

void CPlayerFeedbackDisplay::PushEvent(int32_t kind, float duration) {
  if (m_displayMode != 0) return;
  m_events.push_back(CEvent{kind, 0.0f, duration});
}

void CPlayerFeedbackDisplay::ShowIndicator(int32_t indicator) {
  if (m_displayMode != 0) return;
  m_indicator = indicator;
  m_indicatorTime = kIndicatorTime;
}

// Looks at the front event only; one of the same kind further back stays queued. Setting time to
// duration makes the next Update with a positive step remove it.
void CPlayerFeedbackDisplay::EndEvent(int32_t kind) {
  if (m_displayMode != 0 || m_events.empty() || m_events.front().kind != kind) return;
  m_events.front().time = m_events.front().duration;
  ShowIndicator(1);
}

void CPlayerFeedbackDisplay::Update(float g, float f) {
  m_clock += f;
  if (!m_label.empty()) {
    m_labelTime -= f;
    // Fades in within 0.2 seconds and out within a third of a second; the text is dropped once it
    // is invisible.
    m_labelAlpha += m_labelTime > 0.0f ? 5.0f * f : -3.0f * f;
    m_labelAlpha = std::clamp(m_labelAlpha, 0.0f, 1.0f);
    if (m_labelAlpha < 0.0001f) m_label.clear();
  }
  // Seen for about 0.17 seconds after aiming ends, as it falls at half the speed it rises.
  if (m_ownSide) m_aimAlpha = std::clamp(m_aimAlpha + (m_aiming ? 12.0f * f : -6.0f * f), 0.0f, 1.0f);
  // Hiding is delayed: while the hide time is not yet negative, everything below still runs and
  // counts it down.
  if (m_hidden) {
    if (m_hideTime < 0.0f) return;
    m_hideTime -= g;
  }
  m_messageDelay -= g;
  if (m_barTime > 0.0f) m_barTime -= g;
  // The bar fades towards its remaining time, at most 3 a second, never below 0.
  const float step = 3.0f * g;
  // The target is the remaining time, not 1, so the alpha may pass 1 and Draw clamps it. With 4.8
  // seconds set and alpha 0, it climbs to about 3.6 after 1.2 seconds, then follows the time down,
  // so the visible fade fills the last second.
  if (m_barAlpha < m_barTime)
    m_barAlpha = std::min(m_barTime, m_barAlpha + step);
  else
    m_barAlpha = std::max(m_barTime, m_barAlpha - step);
  m_barAlpha = std::max(m_barAlpha, 0.0f);
  for (CMessage& m : m_messages) {
    if (m.kind == kFreeSlot) continue;
    // Messages on show age; of the waiting ones, only the one whose turn it is can be released.
    // Resetting the delay at once stops a second release in the same pass, whatever order the
    // slots are in.
    if (IsShown(m)) {
      m.age += g;
      if (m.age > kMessageLife) m.kind = kFreeSlot;
    } else if (m_currentMessage >= 0 && m.sequence == uint32_t(m_currentMessage) && m_messageDelay < 0.0f) {
      ++m_currentMessage;
      m_messageDelay = kMessageSpacing;
    }
  }
  if (!m_events.empty()) {
    CEvent& e = m_events.front();
    // Only the front event gains time, so the next one starts from 0 when it moves up.
    e.time += g;
    if (e.duration < e.time) m_events.pop_front();
  }
  // Indicator 2 means none, so the timer rests until ShowIndicator sets another value.
  if (m_indicator != 2) {
    m_indicatorTime -= g;
    if (m_indicatorTime < 0.0f) m_indicator = 2;
  }
}

// Kinds 0 and 1 are written as losses, the others as gains: kind 0 with 12 gives "- 12", kind 5
// with 30 gives "+ 30 XP".
std::u16string CPlayerFeedbackDisplay::MessageText(const CMessage& m) {
  if (m.kind == 4) return SpecialText();
  char text[32];
  std::snprintf(text, sizeof(text), "%c %d", m.kind <= 1 ? '-' : '+', m.value);
  std::u16string out(text, text + std::char_traits<char>::length(text));
  if (m.kind == 5) out += u" XP";
  return out;
}

uint32_t CPlayerFeedbackDisplay::BarColour(float value) {
  // Both limits belong to the upper band: exactly 0.25 is already the middle colour and exactly
  // 0.5 is green.
  if (value < 0.25f) return 0x802828u;
  if (value < 0.5f) return 0x805A28u;
  return 0x288028u;
}

void CPlayerFeedbackDisplay::Draw(const CFeedbackDrawTarget& target, bool alwaysShowBar) {
  if (!target.desktop) return;
  CUIDesktop& desktop = *target.desktop;
  if (m_hidden && m_hideTime < 0.0f) return;
  const CMatVector3 anchor(m_position.x, m_position.y + m_headHeight, m_position.z);
  const CUIPoint p = CUIDesktop::ProjectToScreen(target.viewProjection, anchor, desktop);
  // An anchor off the screen, or within its top 10 px, draws nothing at all.
  if (p.x < 0 || p.x > desktop.GetWidth() || p.y < 10 || p.y > desktop.GetHeight()) return;
  CUIDisplay& display = desktop.GetDisplay();
  display.SetLayer(0);
  // Gives null for a missing callback, an unknown id or an image without a texture, so each part
  // below can be left out on its own.
  auto image = [&](int32_t id) -> const CUIStyleImage* {
    const CUIStyleImage* i = target.image ? target.image(id) : nullptr;
    return i && i->texture ? i : nullptr;
  };

  // Status icon, or the world-map icon on its plate.
  if (m_statusIcon >= 1 && m_statusIcon <= 5) {
    if (const CUIStyleImage* i = image(kStatusImages[m_statusIcon - 1])) {
      // Swings between 0 and 80 about every 1.6 seconds. Red and green then run from 140 to 220
      // and blue from 50 to 90, a yellow pulse; mode 1 turns it blue.
      const float m = (std::sin(4.0f * m_clock) + 1.0f) * 0.5f * 80.0f;
      uint32_t rg = uint32_t(140.0f + m), b = uint32_t(50.0f + m / 2.0f);
      if (m_displayMode == 1) {
        rg = uint32_t(50.0f + m / 3.0f);
        b = uint32_t(180.0f + m / 3.0f);
      }
      DrawAt(display, *i, p.x - Width(*i) / 2, p.y - 4 - Height(*i),
             (220u << 24) | (rg << 16) | (rg << 8) | b);
    }
  } else if (m_worldMapIcon >= 0) {
    if (const CUIStyleImage* plate = image(434)) {
      const int top = p.y - 4 - Height(*plate);
      DrawAt(display, *plate, p.x - Width(*plate) / 2, top, 0xC8808080u);
      if (CDspTexture* icons = desktop.FindTexture("ui_icons_worldmap")) {
        // The icons are 20 px wide and side by side, so icon 3 starts at x = 60.
        const int16_t sx = int16_t((m_worldMapIcon % 26) * 20);
        const CUIRect source{sx, 212, int16_t(sx + 20), 232};
        const CUIRect dest{int16_t(p.x - 10), int16_t(top + 12), int16_t(p.x + 10), int16_t(top + 32)};
        display.DrawImage(dest, icons, source, 0xFF808080u, 0, 0);
      }
    }
  }

  // Messages float upwards and fade in and out.
  CUIStyle* style = desktop.GetStyleByName("PlayerFeedbackDisplay");
  for (const CMessage& m : m_messages) {
    if (!IsShown(m)) continue;
    // Half a second in and half a second out: ages 0.25 and 3.25 both give 0.5.
    const float alpha = m.age < 0.5f ? m.age * 2.0f : m.age > 3.0f ? (kMessageLife - m.age) * 2.0f : 1.0f;
    // Rises 25 px a second, so messages released 0.65 seconds apart stay about 16 px from each
    // other.
    const int y = int(float(p.y) - m.age * 25.0f - 10.0f);
    if (style) {
      static constexpr int32_t kStates[6] = {1, 2, 2, 4, 2, 0};
      const int32_t state = m.kind == 4 && m_displayMode == 2 ? 4 : kStates[std::clamp(m.kind, 0, 5)];
      PrepareOutput(*style, 5);
      CUIFontOutput& out = style->GetOutput();
      out.m_colours[0] = Faded(StyleColour(*style, state), alpha);
      out.m_effectColour = Faded(StyleColour(*style, 5), alpha);
      const int lineHeight = out.GetLineHeight() > 0 ? out.GetLineHeight() : out.GetPixelSize();
      // The text is centred in the 50 px left of the first icon, and vertically in a row 20 px
      // high.
      DrawCentredLines(out, MessageText(m), p.x - 40, p.x + 10, y + (20 - lineHeight) / 2);
    }
    int x = p.x + 10;
    for (const auto& icon : kFlagIcons) {
      if (!(m.iconFlags & icon.flag)) continue;
      if (const CUIStyleImage* i = image(icon.image))
        DrawAt(display, *i, x, y + 2, WithAlpha(0xFFFFFF, alpha));
      if (m.kind == 2 || m.kind == 3)
        if (const CUIStyleImage* over = image(118))
          DrawAt(display, *over, x, y + 2, WithAlpha(0xFFFFFF, alpha));
      // Moves on even when the image is missing, which keeps the other icons in place.
      x += 13;
    }
  }

  // The bar: grey background, fill cropped to the value.
  if (m_barAlpha > 0.0f || alwaysShowBar) {
    const float alpha = alwaysShowBar ? 1.0f : std::clamp(m_barAlpha, 0.0f, 1.0f);
    const CUIStyleImage* back = image(116);
    const CUIStyleImage* fill = image(117);
    const int left = p.x - (fill ? Width(*fill) / 2 : 0);
    if (back) DrawAt(display, *back, left, p.y, WithAlpha(kGrey, alpha));
    if (fill) {
      const float value = std::clamp(m_barValue, 0.0f, 1.0f);
      // Source and destination are cut to the same width, so the fill is cropped and not squeezed:
      // 40 px at value 0.5 draws the left 20.
      const int16_t w = int16_t(float(Width(*fill)) * value);
      if (w > 0) {
        CUIRect source = fill->source;
        source.right = int16_t(source.left + w);
        const CUIRect dest{int16_t(left), p.y, int16_t(left + w), int16_t(p.y + Height(*fill))};
        display.DrawImage(dest, fill->texture, source, WithAlpha(BarColour(m_barValue), alpha), 0, 0);
      }
    }
  }

  // The front event's progress: a ring of 32 cells and the event's icon.
  if (!m_events.empty()) {
    const CEvent& e = m_events.front();
    const float fade = e.time < 0.5f ? 2.0f * e.time : 1.0f;
    const float pulse = ((std::sin(2.0f * e.time) + 1.0f) * 0.5f * 0.3f + 0.7f) * fade;
    if (const CUIStyleImage* ring = image(119)) {
      const int w = Width(*ring), h = Height(*ring);
      const int left = p.x - w / 2, top = p.y;
      if (const CUIStyleImage* under = image(120))
        DrawAt(display, *under, left + (w - Width(*under)) / 2, top + (h - Height(*under)) / 2,
               WithAlpha(kGrey, fade));
      // An event without a duration counts as complete, which avoids a division by zero.
      const float ratio = e.duration > 0.0f ? e.time / e.duration : 1.0f;
      // The cells lie in rows of 8: a ratio of 0.5 gives cell 16, column 0 of row 2. A ratio of 1
      // would give 32, hence the clamp to 31.
      const int k = std::clamp(int(std::floor(ratio * 32.0f)), 0, 31);
      CUIRect cell = ring->source;
      // The left and top edges must be moved first, as right and bottom are computed from them.
      cell.left = int16_t(cell.left + (k % 8) * w);
      cell.right = int16_t(cell.left + w);
      cell.top = int16_t(cell.top + (k / 8) * h);
      cell.bottom = int16_t(cell.top + h);
      const CUIRect dest{int16_t(left), int16_t(top), int16_t(left + w), int16_t(top + h)};
      display.DrawImage(dest, ring->texture, cell, WithAlpha(0x328032u, pulse), 0, 0);
      if (const CUIStyleImage* icon = image(kEventImages[std::clamp(e.kind, 0, 7)]))
        DrawAt(display, *icon, left + (w - Width(*icon)) / 2, top + (h - Height(*icon)) / 2,
               WithAlpha(kGrey, pulse));
    }
  }

  // Success or failure indicator.
  if (m_indicator != 2) {
    const float alpha = m_indicatorTime < 0.5f ? m_indicatorTime * 2.0f : 1.0f;
    if (const CUIStyleImage* i = image(m_indicator == 0 ? 121 : 122)) {
      const int left = p.x - Width(*i) / 2;
      // With an event running, the ring's branch draws this backing, so it is added only when
      // there is none.
      if (m_events.empty())
        if (const CUIStyleImage* under = image(120))
          DrawAt(display, *under, p.x - Width(*under) / 2, p.y, WithAlpha(kGrey, alpha));
      DrawAt(display, *i, left, p.y, WithAlpha(m_indicator == 0 ? 0x468C46u : 0x8C4646u, alpha));
    }
  }

  // The label, wrapped once per change, its block ending 10 px above the anchor.
  if (!m_label.empty() && m_labelAlpha > 0.0f && style) {
    PrepareOutput(*style, 5);
    CUIFontOutput& out = style->GetOutput();
    // Wrapping depends on the font size, so it has to follow PrepareOutput.
    if (m_labelChanged) {
      m_wrapped.clear();
      WrapText(out, 200, m_label, m_wrapped);
      m_labelChanged = false;
    }
    out.m_colours[0] = Faded(StyleColour(*style, 1), m_labelAlpha);
    out.m_effectColour = Faded(StyleColour(*style, 5), m_labelAlpha);
    const int lineHeight = out.GetLineHeight() > 0 ? out.GetLineHeight() : out.GetPixelSize();
    const int lines = CountTextLines(m_wrapped);
    // Two lines of 12 px start 34 px above the anchor.
    DrawCentredLines(out, m_wrapped, p.x - 100, p.x + 100, p.y - 10 - lines * lineHeight);
  }

  // The own soldiers' aim time.
  if (m_ownSide && m_aimAlpha > 0.0f) {
    // SetAiming keeps the last seconds when aiming stops, so the fading text still shows the final
    // number.
    if (CUIStyle* small = desktop.GetStyleByName("PlayerFeedbackDisplaySmall")) {
      CUIFontOutput& out = small->GetOutput();
      out.SetFontSize(8);
      out.SetLineHeight(small->m_lineHeight);
      out.m_layerOffset = 7;
      out.m_colours[0] = Faded(StyleColour(*small, 1), m_aimAlpha);
      out.m_effectColour = Faded(StyleColour(*small, 5), m_aimAlpha);
      char text[32];
      const int n = std::snprintf(text, sizeof(text), "%1.2fs", std::fabs(m_aimSeconds));
      // Texts over 9 characters are left out; 99999.99s is the longest that still fits.
      if (n > 0 && n <= 9) {
        const int lineHeight = out.GetLineHeight() > 0 ? out.GetLineHeight() : out.GetPixelSize();
        const CUIRect box{int16_t(p.x - 100), p.y, int16_t(p.x + 100), int16_t(p.y + lineHeight)};
        out.DrawNarrowText(text, box, 2, 2);
      }
    }
  }
}

}  // namespace Game::BK

/*
 * Draws one map marker as a stack of pieces around its hit box: base icon, picture, optional
 * second icon, name and up to two counted badges. SetSquad or SetLocation copies what the marker
 * needs from a world object, PlaceAt then sets the box, and Draw works from these stored values
 * without going back to the world object. Reset returns the marker to the free state, in which
 * Draw does nothing. Text goes through the style's font output, whose settings are changed for the
 * moment and then put back.
 */
#include "game/client/interface/strategicmap/CStrategicMapObjectWindow.h"

#include "engine/ui/CUIDisplay.h"
#include "engine/ui/CUIFontOutput.h"
#include "engine/ui/CUITemplates.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/interface/CUITemplatesLookup.h"
#include "game/logic/data/CLocationDefinition.h"
#include "game/logic/strategic/CWorldObjectLocation.h"
#include "game/logic/strategic/CWorldObjectNPCSquad.h"
#include "game/logic/strategic/CWorldObjectSquad.h"

namespace Client::Interface {

namespace {

constexpr uint32_t kIdleColour = 0xFFA0A0A0u;
constexpr int32_t kLocationNames = 220;    // main texts
constexpr int32_t kForeignSquadTip = 108;  // help text
// Each function takes two consecutive pictures, plain then selected: function 3 gives 237 + 6 =
// 243 and 244 on a friendly side, 309 and 310 on a hostile one.
constexpr int32_t kOwnFunctionPicture = 237, kHostileFunctionPicture = 303;
constexpr int kBadgeSpacing = 35, kSmallBadgeSpacing = 27;

CUIStyle* MapObjectStyle(CDesktop* desktop) {
  return desktop ? desktop->GetStyleByName("MapObject") : nullptr;
}

// Must stay the exact opposite of IsFriendlySide in the object layer, or a marker's pictures and
// its help text disagree.
bool IsHostileSide(int32_t side) { return side != 0 && side != 1 && side != 5; }

int Width(const CUIRect& r) { return r.right - r.left; }
int Height(const CUIRect& r) { return r.bottom - r.top; }

}  // namespace

// Rows 0 to 4 follow EIcon; rows 5 to 11 are reached through SetSquad, which adds 4 to a squad
// state of 1 to 7.
const int32_t CStrategicMapObjectWindow::kIconImages[12][4] = {
    {221, 289, 287, 290}, {223, 224, 291, 292}, {225, 226, 293, 294}, {227, 228, 295, 296},
    {229, 230, 229, 296}, {235, 236, 301, 302}, {233, 234, 299, 300}, {231, 232, 297, 298},
    {235, 236, 301, 302}, {476, 477, 478, 479}, {237, 238, 303, 304}, {239, 240, 305, 306},
};

CStrategicMapObjectWindow::CStrategicMapObjectWindow(CDesktop* desktop, CUIPoint corner, uint8_t baseLayer,
                                                     int32_t index)
    : CUIWindowButtonElement(CUIRect{0, 0, 0, 0}, MapObjectStyle(desktop), kCommand),
      m_desktop(desktop),
      m_corner(corner),
      m_baseLayer(baseLayer),
      m_drawLayer(baseLayer) {
  m_parameter = index;
  m_imageColour = CUITextColor(kIdleColour);
  m_flags |= kUISecondaryEnabled;
  Reset();
}

// Id, label, badges and position keep their old values. Draw stops on a free window, and both
// setters overwrite the first three and the position before the window is used again.
void CStrategicMapObjectWindow::Reset() {
  m_state = kFree;
  m_kind = 5;
  m_icon = kNoIcon;
  m_secondIcon = kNoIcon;
  SetAlpha(1.0f, true);
}

void CStrategicMapObjectWindow::SetSquad(const Logic::BK::CWorldObjectSquad& squad) {
  m_state = kSquad;
  // Puts squads two draw layers above locations, which add 1 here.
  m_drawLayer = uint8_t(m_baseLayer + 3);
  m_small = false;
  m_kind = squad.kind;
  m_id = squad.id;
  m_hostile = IsHostileSide(squad.side) ? 1 : 0;
  m_position = squad.position;
  m_badges[0] = squad.GetMemberCount();
  // -1 leaves the badge out, while a count of 0 is still drawn, as for a location without a
  // garrison.
  m_badges[1] = -1;
  m_icon = kSquadIcon;
  m_picture = {};
  m_selectedPicture = {};
  if (m_desktop != nullptr) {
    m_picture.texture = m_desktop->GetSquadIcon(squad.index, !m_hostile, false, m_picture.source);
    m_selectedPicture.texture =
        m_desktop->GetSquadIcon(squad.index, !m_hostile, true, m_selectedPicture.source);
  }
  // State 3 gives icon 7 and state 0 none. A state of 8 would give 12, past the last table row,
  // and is dropped.
  m_secondIcon = squad.state != 0 ? 4 + squad.state : kNoIcon;
  if (m_secondIcon != kNoIcon && (m_secondIcon < 0 || m_secondIcon > 11)) m_secondIcon = kNoIcon;
  // The window may have shown a location before, and Draw prints whatever label is not empty.
  m_label.clear();
  if (m_desktop != nullptr)
    m_toolTip =
        squad.side != 0 ? m_desktop->GetText(1, kForeignSquadTip) : m_desktop->GetSquadName(squad.index);
}

void CStrategicMapObjectWindow::SetLocation(const Logic::BK::CWorldObjectLocation& location) {
  m_state = kLocation;
  m_drawLayer = uint8_t(m_baseLayer + 1);
  m_small = !location.definition.city;
  m_kind = location.kind;
  m_id = location.id;
  m_hostile = IsHostileSide(location.side) ? 1 : 0;
  m_position = location.position;
  m_badges[0] = location.garrison != nullptr ? location.garrison->GetMemberCount() : 0;
  m_badges[1] = location.GetMilitiaCount();
  m_icon = m_small ? kSmallLocation : kLargeLocation;
  m_picture = {};
  m_selectedPicture = {};
  if (m_desktop != nullptr && m_desktop->GetTemplates() != nullptr) {
    const int32_t base = m_hostile ? kHostileFunctionPicture : kOwnFunctionPicture;
    const int32_t f = location.definition.function;
    if (const CUIStyleImage* image = CUITemplatesLookup::GetImage(base + 2 * f, *m_desktop->GetTemplates()))
      m_picture = *image;
    if (const CUIStyleImage* image =
            CUITemplatesLookup::GetImage(base + 2 * f + 1, *m_desktop->GetTemplates()))
      m_selectedPicture = *image;
  }
  m_secondIcon = kNoIcon;
  m_label = m_desktop != nullptr ? m_desktop->GetText(0, kLocationNames + location.id) : std::u16string();
  m_toolTip = m_label;
}

// With the corner at 10, 20 and a small location mapped to 100, 50, the box runs from 98 to 122
// across and from 58 to 82 down. Draw takes its centre back from this box, so it has to be set
// before drawing.
void CStrategicMapObjectWindow::PlaceAt(CUIPoint at) {
  const int16_t e = m_small ? 12 : 16;
  m_left = int16_t(m_corner.x + at.x - e);
  m_right = int16_t(m_corner.x + at.x + e);
  m_top = int16_t(m_corner.y + at.y - e);
  m_bottom = int16_t(m_corner.y + at.y + e);
}

// kNoIcon (29) lies outside the table and ends at the range check as null. A hostile, selected
// marker reads column 2 + 1 = 3.
const CUIStyleImage* CStrategicMapObjectWindow::IconImage(int32_t icon) const {
  if (icon < 0 || icon > 11 || m_desktop == nullptr || m_desktop->GetTemplates() == nullptr) return nullptr;
  const int column = (m_hostile ? 2 : 0) + ((m_flags & kUIChecked) ? 1 : 0);
  return CUITemplatesLookup::GetImage(kIconImages[icon][column], *m_desktop->GetTemplates());
}

void CStrategicMapObjectWindow::Draw(CUIDisplay& display) {
  if (m_state == kFree) return;
  int16_t dx = 0, dy = 0;
  CUITextColor colour = m_imageColour;
  const bool disabled = (m_flags & kUIDisabled) != 0;
  if (disabled && m_style) colour = GetUIStyleTextColor(*m_style, 11);
  if (!disabled && m_style) {
    // Pressed and hover shifts add up when both flags are set; a disabled marker gets neither.
    if (m_flags & kUIPressed) {
      dx = int16_t(dx + m_style->m_pressedShift.x);
      dy = int16_t(dy + m_style->m_pressedShift.y);
    }
    if (m_flags & kUIHover) {
      colour = GetUIStyleTextColor(*m_style, 10);
      dx = int16_t(dx + m_style->m_hoverShift.x);
      dy = int16_t(dy + m_style->m_hoverShift.y);
    }
  }
  const int cx = (m_left + m_right) / 2 + dx, cy = (m_top + m_bottom) / 2 + dy;
  // Right and bottom are left and top plus the full size, so halving an odd width loses no pixel:
  // 33 wide runs from cx - 16 to cx + 17.
  auto centred = [&](const CUIStyleImage& image, CUIRect source, int shiftY, uint8_t layer) {
    if (image.texture == nullptr) return;
    const int w = Width(source), h = Height(source);
    const CUIRect dest{int16_t(cx - w / 2), int16_t(cy - h / 2 + shiftY), int16_t(cx - w / 2 + w),
                       int16_t(cy - h / 2 + h + shiftY)};
    display.DrawImageGradient(dest, image.texture, source, colour, 1, layer);
  };
  const uint8_t layer = uint8_t(m_drawLayer + 1);
  if (const CUIStyleImage* icon = IconImage(m_icon)) {
    CUIRect source = icon->source;
    // Source and target shrink together, so the image is cut by 8 pixels at the right and bottom,
    // not scaled.
    if (m_small) {
      source.right = int16_t(source.right - 8);
      source.bottom = int16_t(source.bottom - 8);
    }
    centred(*icon, source, 0, layer);
  }
  const CUIStyleImage& picture = (m_flags & kUIChecked) ? m_selectedPicture : m_picture;
  // With a second icon the picture moves 8 up and the icon 8 down, so that both fit around the
  // centre.
  centred(picture, picture.source, m_secondIcon != kNoIcon ? -8 : 0, layer);
  if (m_secondIcon != kNoIcon)
    if (const CUIStyleImage* second = IconImage(m_secondIcon)) centred(*second, second->source, 8, layer);

  if (!m_label.empty() && m_desktop != nullptr && m_style != nullptr &&
      m_desktop->GetTemplates() != nullptr) {
    CUIFontOutput& output = m_style->GetOutput();
    const CUITextColor text =
        CUITemplatesLookup::GetTextColor(m_hostile ? 19 : 17, *m_desktop->GetTemplates());
    // The output belongs to the style, so whatever else draws through it would inherit these
    // changes if they were not undone below.
    const CUITextColor saved[2] = {output.m_colours[0], output.m_colours[1]};
    const uint32_t savedEffect = output.m_effectMode;
    const CUITextColor savedEffectColour = output.m_effectColour;
    const uint8_t savedLayer = output.m_layerOffset;
    output.m_colours[0] = output.m_colours[1] = text;
    output.m_effectMode = 2;
    output.m_effectColour = CUITextColor(0xE6000000u);
    output.m_layerOffset = layer;
    const int lineHeight = output.GetLineHeight() > 0 ? output.GetLineHeight() : 14;
    const int lines = CountTextLines(m_label);
    // The last line ends 16 pixels below the box and further lines push the start upwards: with
    // the bottom at 82 and a line height of 14, one line starts at 84 and two at 70.
    const int boxBottom = m_bottom + dy + 16;
    const int width = output.GetLineWidth(m_label);
    output.DrawTextWithEffect(int16_t(cx - width / 2), int16_t(boxBottom - lines * lineHeight), m_label);
    output.m_colours[0] = saved[0];
    output.m_colours[1] = saved[1];
    output.m_effectMode = savedEffect;
    output.m_effectColour = savedEffectColour;
    output.m_layerOffset = savedLayer;
  }

  // Badges run leftwards from the top right corner. A badge of -1 is passed over before x moves,
  // so it leaves no gap.
  int x = m_right + dx - 8, y = m_top + dy - 8 - (m_small ? 3 : 0);
  for (int n = 0; n < 2; ++n) {
    if (m_badges[n] == -1) continue;
    const CUIStyleImage* badge = IconImage(n == 0 ? kFirstBadge : kSecondBadge);
    if (badge != nullptr && badge->texture != nullptr) {
      const int w = Width(badge->source), h = Height(badge->source);
      display.DrawImageGradient(CUIRect{int16_t(x), int16_t(y), int16_t(x + w), int16_t(y + h)},
                                badge->texture, badge->source, colour, 1, layer);
      if (m_style != nullptr) {
        // The longest int32_t text, -2147483648, has 11 characters, so 12 suffice; no terminator
        // is needed because the view carries the length.
        char16_t digits[12];
        const std::string narrow = std::to_string(m_badges[n]);
        size_t count = 0;
        for (char c : narrow) digits[count++] = char16_t(c);
        const std::u16string_view value(digits, count);
        CUIFontOutput& output = m_style->GetOutput();
        const CUITextColor saved = output.m_colours[0];
        output.m_colours[0] = GetUIStyleTextColor(*m_style, disabled ? 3 : 1);
        const uint8_t savedLayer = output.m_layerOffset;
        output.m_layerOffset = uint8_t(layer + 1);
        const int lineHeight = output.GetLineHeight() > 0 ? output.GetLineHeight() : 14;
        output.DrawTextWithEffect(int16_t(x + w / 2 - output.GetLineWidth(value) / 2),
                                  int16_t(y + h - 8 - lineHeight / 2), value);
        output.m_colours[0] = saved;
        output.m_layerOffset = savedLayer;
      }
    }
    x -= m_small ? kSmallBadgeSpacing : kBadgeSpacing;
  }
}

}  // namespace Client::Interface

/*
 * Holds a copy of an item stack with its description and paints them as a button: background,
 * icon, frame, condition bar, charge pips, count and price. SetItem and Clear change the contents
 * and the tooltip together, and SetHintFormat then wraps that tooltip, so it has to follow them.
 * Draw picks the colours for a dragged or unusable item and calls the smaller drawing methods,
 * which rely on its test that a description is present. The free functions for blending, counting
 * and icon fitting keep no state; the drag item uses the blending and the count as well.
 */
#include "game/client/interface/inventory/CPlayerInventorySlot.h"

#include <algorithm>
#include <cstdio>

#include "engine/ui/CUIDisplay.h"
#include "engine/ui/CUIFontOutput.h"
#include "engine/ui/CUIStyle.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/interface/CUITemplatesLookup.h"
#include "game/client/interface/inventory/CItemInfo.h"
#include "game/client/interface/inventory/CPlayerItemAccess.h"
#include "game/logic/data/CConfigDatabase.h"
#include "game/logic/data/CItemDescription.h"

namespace Client::Interface {

using Logic::BK::CItemDescription;
using Logic::BK::CItemStack;

namespace {

constexpr int32_t kImageFull = 70;     // condition from 0.85, and the charge pips
constexpr int32_t kImageWorn = 467;    // condition from 0.5
constexpr int32_t kImageDamaged = 71;  // condition below 0.5
constexpr int32_t kPriceText = 707;
constexpr size_t kHintLength = 512;
constexpr uint32_t kBlack = 0x000000u;

// Alpha is capped because callers add a boost to it; level is not, and above 255 it would spill
// into the neighbouring channels. Grey(40, 140) gives 0x8C282828.
uint32_t Grey(uint32_t level, uint32_t alpha) {
  return (alpha > 255 ? 255 : alpha) << 24 | level << 16 | level << 8 | level;
}

// Copies character by character without decoding, which is right for the ASCII digits and signs
// made here.
std::u16string Widen(const std::string& text) { return std::u16string(text.begin(), text.end()); }

}  // namespace

// Mixes the four channels, alpha included, one by one: weight 0 gives colour, 255 gives other. The
// division truncates, so white towards black at weight 80 gives 255 * 175 / 255 = 175 in each
// channel.
uint32_t BlendColor(uint32_t colour, uint32_t other, uint32_t weight) {
  if (weight > 255) weight = 255;
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const uint32_t a = (colour >> shift) & 0xFFu, b = (other >> shift) & 0xFFu;
    out |= ((a * (255 - weight) + b * weight) / 255) << shift;
  }
  return out;
}

// The value -1 means "not set" for either number. Count 12 with limit 30 gives "12/30", count 12
// alone "12", limit 30 alone "(30)", and neither gives an empty text, which DrawItemCount takes as
// nothing to draw.
std::u16string FormatItemCount(int32_t count, int32_t limit) {
  char text[100];
  if (count == -1 && limit == -1) return {};
  if (count == -1)
    std::snprintf(text, sizeof text, "(%d)", limit);
  else if (limit == -1)
    std::snprintf(text, sizeof text, "%d", count);
  else
    std::snprintf(text, sizeof text, "%d/%d", count, limit);
  return Widen(text);
}

void DrawItemCount(CUIStyle* style, int32_t count, int32_t limit, const CUIRect& rect, uint8_t layer) {
  const std::u16string text = FormatItemCount(count, limit);
  if (text.empty() || !style) return;
  CUIFontOutput& output = style->GetOutput();
  // Layer, size, line height and colour are state of the style's output and may be left over from
  // an earlier text, so they are set before drawing.
  output.m_layerOffset = layer;
  if (style->m_fontSize != output.GetPixelSize()) output.SetFontSize(style->m_fontSize);
  output.SetLineHeight(style->m_lineHeight);
  output.m_colours[0] = style->GetTextColor(kUIStateText);
  const CUIRect inner{rect.left, rect.top, int16_t(rect.right - 3), int16_t(rect.bottom - 6)};
  output.DrawText(2, text, inner, 1);
}

// Shrinks the icon to the slot less a margin of 2 on each side, keeping its proportions, and
// centres it; smaller icons are not enlarged. A 54 by 34 slot has room for 50 by 30. For a 100 by
// 40 source, 100 * 30 exceeds 40 * 50, so the width decides: 50 by 20, placed 2 from the left and
// 7 from the top.
CUIRect FitItemIcon(const CUIRect& slot, const CUIRect& source) {
  constexpr int32_t kInset = 2;
  const int32_t roomX = std::max(0, slot.right - slot.left - 2 * kInset);
  const int32_t roomY = std::max(0, slot.bottom - slot.top - 2 * kInset);
  // A rectangle turned inside out (data) counts as empty rather than as a huge or negative size.
  int32_t w = std::max(0, source.right - source.left), h = std::max(0, source.bottom - source.top);
  if (w == 0 || h == 0) {
    w = h = 0;
  } else if (w > roomX || h > roomY) {
    // The tighter side decides; 64-bit products, since sizes from data can be large.
    if (int64_t(w) * roomY > int64_t(h) * roomX) {
      h = int32_t(int64_t(h) * roomX / w);
      w = roomX;
    } else {
      w = int32_t(int64_t(w) * roomY / h);
      h = roomY;
    }
  }
  const int32_t left = slot.left + (slot.right - slot.left - w) / 2;
  const int32_t top = slot.top + (slot.bottom - slot.top - h) / 2;
  return {int16_t(left), int16_t(top), int16_t(left + w), int16_t(top + h)};
}

// The stack is copied but the description is kept as a pointer, so it must outlive its use here. A
// null description or an empty stack ends in Clear, so no half-filled slot arises.
void CPlayerInventorySlot::SetItem(const CItemStack& stack, const CItemDescription* description) {
  if (!description || stack.IsEmpty()) {
    Clear();
    return;
  }
  m_stack = stack;
  m_description = description;
  // Sets the layout DrawChargePips uses to keep its row away from the sides; weapons are left out
  // whatever their width.
  m_wide = description->GetKind() != Logic::BK::ITEM_KIND_WEAPON && m_right - m_left > 100;
  m_image = nullptr;
  if (m_desktop) {
    char name[64];
    std::snprintf(name, sizeof name, "ui_equipment_icons_%d", description->GetIconAtlas());
    m_image = m_desktop->FindTexture(name);
    m_toolTip = u"|c1|" + m_desktop->GetText(kTextEquipment, description->GetId()) + u"|c0|";
  }
  const Logic::BK::SItemRect& r = description->GetIconRect();
  m_imageSource = {r.x0, r.y0, r.x1, r.y1};
}

// Resets what belongs to the item. The dragging, usable and price settings belong to the slot's
// use and stay as they are.
void CPlayerInventorySlot::Clear() {
  m_stack = CItemStack{};
  m_description = nullptr;
  m_overlayImage = -1;
  m_countLimit = -1;
  m_wide = false;
  m_image = nullptr;
  m_toolTip = m_desktop ? m_desktop->GetText(kTextEquipment, 0) : std::u16string();
}

// The current tooltip is both the text filled in and the place of the result, so a second call
// would wrap the first one's outcome. With the tooltip "Knife", "Use %s (%s)" becomes "Use Knife
// (%s)". The result stops at kHintLength characters.
void CPlayerInventorySlot::SetHintFormat(const std::u16string& format) {
  // The help text is data: only its first "%s" (or "%ls") is filled, nothing else is interpreted.
  std::u16string out;
  bool substituted = false;
  for (size_t i = 0; i < format.size() && out.size() < kHintLength; ++i) {
    if (!substituted && format[i] == u'%') {
      // compare cuts its range at the end of the string, so a lone "%" in last position matches
      // neither form and is copied like any other character.
      const size_t length = format.compare(i, 2, u"%s") == 0 ? 2 : format.compare(i, 3, u"%ls") == 0 ? 3 : 0;
      if (length != 0) {
        out.append(m_toolTip.substr(0, kHintLength - out.size()));
        substituted = true;
        // The loop's own increment steps over the last character of the placeholder.
        i += length - 1;
        continue;
      }
    }
    out.push_back(format[i]);
  }
  m_toolTip = out;
}

// The item panel is optional. Without a description or a database there is nothing to show in it,
// so it is told to close instead of keeping the previous item.
void CPlayerInventorySlot::ShowToolTip(const std::u16string& text, int32_t command, int32_t parameter) {
  CUIWindowImageButton::ShowToolTip(text, command, parameter);
  if (!m_itemInfo) return;
  if (m_description && m_database)
    m_itemInfo->SetItem(*m_database, m_stack, false);
  else
    m_itemInfo->m_closing = true;
}

void CPlayerInventorySlot::DrawIcon(CUIDisplay& display, const CUITextColor& colour, const CUIRect& content) {
  if (!m_image) return;
  // A stretched icon fills the content and may lose its proportions. FitItemIcon answers an empty
  // source with an empty rectangle, which the next test drops.
  const CUIRect dest =
      (m_elementFlags & kUIElementStretchImage) ? content : FitItemIcon(content, m_imageSource);
  if (dest.right <= dest.left || dest.bottom <= dest.top) return;
  display.DrawImageGradient(dest, m_image, m_imageSource, colour, 1, UIElementLayer(m_layer, 1));
}

// A missing desktop, template set or image does not suppress the drawing: the same rectangle and
// colour go out without a texture.
void CPlayerInventorySlot::DrawTemplateImage(CUIDisplay& display, int32_t image, const CUIRect& rect,
                                             uint32_t colour, uint8_t layer) {
  const CUIStyleImage* found = m_desktop && m_desktop->GetTemplates()
                                   ? CUITemplatesLookup::GetImage(image, *m_desktop->GetTemplates())
                                   : nullptr;
  if (found)
    display.DrawImage(rect, found->texture, found->source, colour, 1, layer);
  else
    display.DrawImage(rect, nullptr, CUIRect{0, 0, 1, 1}, colour, 1, layer);
}

// Weapons measure their condition against their quality, clothing against 100; a maximum left at
// zero means no bar and also keeps the division below from running. With quality 80 and condition
// 40 the fraction is 0.5, which still picks kImageWorn.
void CPlayerInventorySlot::DrawConditionBar(CUIDisplay& display, uint8_t alphaBoost) {
  const CItemDescription& d = *m_description;
  float maximum = 0.0f;
  if (d.GetKind() == Logic::BK::ITEM_KIND_WEAPON && d.GetWeapon().quality >= 1)
    maximum = float(d.GetWeapon().quality);
  else if (d.GetKind() == Logic::BK::ITEM_KIND_CLOTHING)
    maximum = 100.0f;
  if (maximum <= 0.0f) return;
  float fraction = float(m_stack.condition) / maximum;
  fraction = fraction < 0.0f ? 0.0f : fraction > 1.0f ? 1.0f : fraction;
  const int32_t image = fraction >= 0.85f ? kImageFull : fraction >= 0.5f ? kImageWorn : kImageDamaged;
  const uint8_t layer = UIElementLayer(m_layer, 1);
  const int16_t left = int16_t(m_left + 2), top = int16_t(m_top + 2), bottom = int16_t(m_bottom - 2);
  DrawTemplateImage(display, image, CUIRect{left, top, int16_t(left + 3), bottom}, Grey(40, 40u + alphaBoost),
                    layer);
  // The dark track is drawn over the full height first, and the bright part rises over it from the
  // bottom. In a slot 64 high, half condition fills 30 of 60 pixels.
  const int16_t filled = int16_t(float(m_bottom - m_top - 4) * fraction);
  if (filled > 0)
    DrawTemplateImage(display, image, CUIRect{left, int16_t(bottom - filled), int16_t(left + 3), bottom},
                      Grey(200, 100u + alphaBoost), layer);
}

// A row along the bottom with one pip for each charge the description allows, bright up to the
// charges left and dark beyond. A negative charge in the stack means no row.
void CPlayerInventorySlot::DrawChargePips(CUIDisplay& display, uint8_t alphaBoost) {
  const CItemDescription& d = *m_description;
  const int32_t pips = d.GetItem().charges;
  if (d.GetKind() != Logic::BK::ITEM_KIND_ITEM || m_stack.charges < 0 || pips < 1) return;
  int32_t width = m_right - m_left, left = m_left;
  // Wide slots keep 30 pixels free on both sides.
  if (m_wide) {
    left += 30;
    width -= 60;
  }
  // The step includes a gap of one pixel: width 61 with 5 pips gives steps of 12 and pips 11 wide.
  // More pips than pixels would give step 0, and the row is left out.
  const int32_t step = (width - 1) / pips;
  if (step < 1) return;
  const uint8_t layer = UIElementLayer(m_layer, 1);
  for (int32_t n = 0; n < pips; ++n) {
    const int32_t x = left + n * step;
    const CUIRect pip{int16_t(x), int16_t(m_bottom - 5), int16_t(x + step - 1), int16_t(m_bottom - 2)};
    const uint32_t colour = n < m_stack.charges ? Grey(200, 100u + alphaBoost) : Grey(40, 40u + alphaBoost);
    DrawTemplateImage(display, kImageFull, pip, colour, layer);
  }
}

void CPlayerInventorySlot::DrawBoxes(CUIDisplay& display) {
  const CItemDescription& d = *m_description;
  const uint8_t layer = UIElementLayer(m_layer, 2);
  const CUIRect countBox{int16_t(m_right - 47), int16_t(m_bottom - 14), int16_t(m_right - 1),
                         int16_t(m_bottom - 1)};
  const CUITextColor downwards(1, 30u << 24 | kBlack, 140u << 24 | kBlack);
  // Stacking kinds show their count, weapons with a caliber their charges, except in a slot of
  // kind 0. What stays at -1 gets no box, unless a stacking kind has a limit to show.
  int32_t count = -1;
  if (IsStackableKind(d.GetKind()))
    count = m_stack.count;
  else if (d.GetKind() == Logic::BK::ITEM_KIND_WEAPON && d.GetWeapon().caliber != 0 && m_slotKind != 0)
    count = m_stack.charges;
  if (count != -1 || (IsStackableKind(d.GetKind()) && m_countLimit != -1)) {
    display.DrawImageGradient(countBox, nullptr, CUIRect{0, 0, 1, 1}, downwards, 1, layer);
    DrawItemCount(m_style, count, IsStackableKind(d.GetKind()) ? m_countLimit : -1, countBox,
                  UIElementLayer(m_layer, 3));
  }
  if (m_priceMode != PRICE_BUY && m_priceMode != PRICE_SELL) return;
  const CUIRect priceBox{m_left, int16_t(m_top + 2), int16_t(m_left + 46), int16_t(m_top + 15)};
  display.DrawImageGradient(priceBox, nullptr, CUIRect{0, 0, 1, 1}, CUITextColor(1, 140u << 24, 30u << 24), 1,
                            layer);
  if (!m_style || !m_database) return;
  // Buying and selling value the same stack by different functions, so the mode must be set to
  // match the side of the trade.
  const int32_t value = m_priceMode == PRICE_BUY ? Logic::BK::GetItemStackValue(m_stack, *m_database)
                                                 : Logic::BK::GetItemStackSellValue(*m_database, m_stack);
  std::u16string text = m_desktop ? m_desktop->GetText(kTextMain, kPriceText) : std::u16string();
  FormatThousands(value, text);
  CUIFontOutput& output = m_style->GetOutput();
  output.m_layerOffset = UIElementLayer(m_layer, 3);
  if (m_style->m_fontSize != output.GetPixelSize()) output.SetFontSize(m_style->m_fontSize);
  output.SetLineHeight(m_style->m_lineHeight);
  output.m_colours[0] = m_style->GetTextColor(kUIStateText);
  output.DrawText(1, text, priceBox, 0);
}

void CPlayerInventorySlot::Draw(CUIDisplay& display) {
  CUIPoint shift, growth;
  const CUIRect content = ContentRect(shift, growth);
  CUITextColor colour = StateImageColour(m_imageColour);
  // Dragging takes precedence over unusable. The colour is darkened and its alpha is masked out
  // before 90 is put in, as an OR onto the old alpha would mix the two: white becomes 0x5AAFAFAF.
  if (m_dragging) {
    for (uint32_t* c : {&colour.first, &colour.second})
      *c = (BlendColor(*c, kBlack, 80) & 0x00FFFFFFu) | 90u << 24;
  } else if (!m_usable) {
    // Halving green and blue while red stays gives a red cast: white becomes 0xFFFF7F7F.
    for (uint32_t* c : {&colour.first, &colour.second}) {
      const uint32_t green = ((*c >> 8) & 0xFFu) / 2, blue = (*c & 0xFFu) / 2;
      *c = (*c & 0xFFFF0000u) | green << 8 | blue;
    }
  }
  static constexpr int32_t kBackgrounds[4] = {0, 1, 2, 3};
  static constexpr int32_t kBorders[4] = {4, 5, 6, 7};
  // Used as an index into both tables, so it has to lie between 0 and 3.
  const int state = DrawState();
  CUIRect source;
  if (CDspTexture* background = m_style ? m_style->GetImage(kBackgrounds[state], source) : nullptr)
    display.DrawImageGradient(content, background, source, colour, 1, m_layer);
  DrawIcon(display, colour, content);
  const bool toggles = (m_elementFlags & kUIElementToggle) != 0;
  // A toggle slot shows its frame while checked; other slots show it unless their flags turn the
  // overlay off.
  const bool border = toggles ? (m_flags & kUIChecked) != 0 : (m_elementFlags & kUIElementNoOverlay) == 0;
  if (border) {
    if (CDspTexture* frame = m_style ? m_style->GetImage(kBorders[state], source) : nullptr)
      display.DrawImageGradient(content, frame, source, colour, 1, UIElementLayer(m_layer, 2));
  }
  // The bar, pip and box methods dereference m_description without a test of their own, so this
  // return must stay ahead of them.
  if (!m_description || IsDisabled()) return;
  // Without the boost the bar and pips of a dragged item fade along with its icon: alpha 100
  // instead of 200 for the bright parts, 40 instead of 140 for the dark ones.
  const uint8_t alphaBoost = m_dragging ? 0 : 100;
  DrawConditionBar(display, alphaBoost);
  DrawChargePips(display, alphaBoost);
  if (!m_dragging) DrawBoxes(display);
}

// Paints background and overlay alone and skips the item steps, so a stack set on this slot would
// not show.
void CPlayerInventorySlotRemove::Draw(CUIDisplay& display) {
  CUIPoint shift, growth;
  const CUIRect content = ContentRect(shift, growth);
  DrawBackground(display, content);
  DrawOverlay(display, content);
}

}  // namespace Client::Interface

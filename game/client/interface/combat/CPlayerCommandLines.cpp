/*
 * Shows each squad member's planned orders as a row of icons and lets the player link orders of
 * two soldiers by dragging. Refresh on the window drives everything: it builds the rows from the
 * soldiers' controls, lets each row read its link, and then arranges all rows so that linked
 * orders share a column. That order matters, since the columns depend on every row's link and the
 * links are matched against the orders just built. Drops change the command links directly, and
 * the rows pick that up at the next Refresh. All rows reach the links through the address of the
 * window's pointer.
 */
#include "game/client/interface/combat/CPlayerCommandLines.h"

#include <strings.h>
#include <algorithm>
#include <cmath>

#include "engine/display/CDspTexture.h"
#include "engine/ui/CUIDisplay.h"
#include "engine/ui/CUIStyle.h"
#include "engine/ui/CUITemplates.h"
#include "engine/ui/CUIWindowElement.h"
#include "engine/ui/CUIWindowImageButton.h"
#include "engine/ui/CUIWindowImageView.h"
#include "engine/ui/UIFormat.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/interface/CUITemplatesLookup.h"
#include "game/client/interface/combat/CPlayerCommandStack.h"
#include "game/client/interface/elements/CPortraitRenderer.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/tactical/CCommandLinks.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerControl.h"
#include "game/logic/tactical/CPlayerSelection.h"
#include "game/logic/tactical/CPlayerSquadManager.h"

namespace Client::Interface {

namespace {

// Both name lists follow the order of their class's EEntry, since the element table binds a name
// to its position in the list.
const char* const kLinesNames[CPlayerCommandLines::kEntries] = {"PCATL_Squad", "PCATL_RemoveAll",
                                                                "PCATL_Background"};
const char* const kLineNames[CPlayerCommandLine::kEntries] = {"PCATL_Name", "PCATL_Cancel",
                                                              "PCATL_RemoveAll"};
constexpr const char* kActionIcons = "ui_ingame_actions";
constexpr const char* kIconStyle = "ButtonCombatActionIcon";
constexpr int32_t kSelectedColour = 16, kUnselectedColour = 17, kFirstLinkColour = 21;
constexpr int32_t kHighlightImage = 175, kHoverImage = 167;
constexpr int32_t kPortraitHelp = 9;
constexpr size_t kToolTipLength = 512;
constexpr int16_t kPortraitInset = 16, kRowPortraitPixels = 168;
constexpr uint32_t kDisabledTint = 0x8C282828u;   // (40, 40, 40) at 140
constexpr uint32_t kOffTargetTint = 0xE68080FFu;  // (128, 128, 255) at 230
constexpr uint32_t kPulseGrey = 0xFF8C8C8Cu, kPulseBlack = 0xFF000000u;
constexpr int kDragDarkening = 80;
constexpr uint8_t kDragAlpha = 90;
// The infinity sign, drawn in place of a count for repeating orders.
constexpr char16_t kEndless = 0x221E;

bool SameElementName(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// Replaces the top byte and keeps the other three: 0xFF8C8C8C with alpha 90 becomes 0x5A8C8C8C.
uint32_t TintAlpha(uint32_t colour, uint32_t alpha) { return (colour & 0x00FFFFFFu) | (alpha << 24); }
uint32_t HalveAlpha(uint32_t colour) { return TintAlpha(colour, (colour >> 24) / 2); }

uint32_t TemplateColour(CDesktop* desktop, int32_t id, uint32_t fallback) {
  const CUITemplates* t = desktop ? desktop->GetTemplates() : nullptr;
  return t ? CUITemplatesLookup::GetTextColor(id, *t).first : fallback;
}

CDspTexture* ActionIcons(CDesktop* desktop) {
  if (desktop == nullptr) return nullptr;
  // The texture may be known with or without its extension, so the bare name is tried first and
  // the ".tga" name second.
  CDspTexture* t = desktop->FindTexture(kActionIcons);
  return t ? t : desktop->FindTexture(std::string(kActionIcons) + ".tga");
}

// Zero stands for an order repeated without end, not for none. The digits are plain ASCII, so
// widening them one by one is enough.
std::u16string CountText(int32_t repeat) {
  if (repeat == 0) return std::u16string(1, kEndless);
  const std::string digits = std::to_string(repeat);
  return std::u16string(digits.begin(), digits.end());
}

// Keeps the source's own size, so the icon is not scaled: a 24 pixel icon in a 32 pixel cell
// starts 4 pixels in. A source larger than the rectangle sticks out on both sides.
CUIRect Centred(const CUIRect& rect, const CUIRect& source) {
  const int w = source.right - source.left, h = source.bottom - source.top;
  const int left = rect.left + (rect.right - rect.left - w) / 2,
            top = rect.top + (rect.bottom - rect.top - h) / 2;
  return {int16_t(left), int16_t(top), int16_t(left + w), int16_t(top + h)};
}

// Decides whether two neighbouring orders share one icon with a count. Attacks must agree in both
// first and second, melee attacks in first alone; other types stay separate even when they are
// identical.
bool Merges(const Logic::BK::CPlayerCommand& a, const Logic::BK::CPlayerCommand& b) {
  if (a.type != b.type) return false;
  if (a.type == Logic::BK::CMD_ATTACK_PLAYER) return a.first == b.first && a.second == b.second;
  if (a.type == Logic::BK::CMD_MELEE_ATTACK) return a.first == b.first;
  return false;
}

}  // namespace

// --- The dragged order
// ----------------------------------------------------------------------------------------

CPlayerCommandLineDragDropItem::CPlayerCommandLineDragDropItem(CDesktop* desktop, CDspTexture* icons)
    : m_desktop(desktop), m_icons(icons) {
  m_kind = kCommandDragKind;
}

// Draws the order's icon centred on the drag position with a pulsing tint. An item that was never
// filled by OnDragStart still has -1 in its ids and draws nothing.
void CPlayerCommandLineDragDropItem::Draw(CUIDisplay& display) {
  if (m_soldier == -1 || m_commandId == -1 || m_icons == nullptr) return;
  uint32_t tint = m_overTarget ? m_tint : kOffTargetTint;
  // Two sine waves of different speed drive the pulse. The first weight swings between 0 and 255
  // to mix grey and black, the second between 50 and 100 to mix that result with the tint.
  const int w1 = int((0.5f + 0.5f * std::sin(6.25f * m_age)) * 255.0f);
  const int w2 = int((0.75f + 0.25f * std::sin(4.5f * m_age)) * 100.0f);
  tint = BlendColor(tint, BlendColor(kPulseGrey, kPulseBlack, w1), w2);
  const int16_t w = int16_t(m_source.right - m_source.left), h = int16_t(m_source.bottom - m_source.top);
  // The far edges are the near edges plus the full size, so an odd width loses no pixel to the
  // halving.
  const CUIRect dest{int16_t(m_position.x - w / 2), int16_t(m_position.y - h / 2),
                     int16_t(m_position.x - w / 2 + w), int16_t(m_position.y - h / 2 + h)};
  display.DrawImage(dest, m_icons, m_source, tint, 1, 0);
}

// --- The drag-and-drop container of an element
// ----------------------------------------------------------------

void CPlayerCommandLineDragDropContainer::Attach(CDesktop* desktop, Logic::BK::CCommandLinks** links,
                                                 CPlayerCommandLineElement* element,
                                                 CPlayerCommandLine* row) {
  m_desktop = desktop;
  m_links = links;
  m_element = element;
  m_row = row;
  // The base element gets a pointer to this container, which is itself a member of the element;
  // the row's destructor takes it back.
  element->SetDragDropContainer(this);
}

// This container belongs to the order dropped on, the item to the order dragged. The links pointer
// is read here, at the moment of the drop, so a change made by SetLinks during the drag is
// respected.
bool CPlayerCommandLineDragDropContainer::Drop(CUIDragDropItem* item, CUIDragDropContainer*) {
  auto* dragged = dynamic_cast<CPlayerCommandLineDragDropItem*>(item);
  Logic::BK::CCommandLinks* links = m_links ? *m_links : nullptr;
  if (dragged != nullptr && links != nullptr && m_soldier != -1) {
    // The same soldier on both ends means the order landed on its own row, which dissolves his
    // link whichever of his orders was hit.
    if (dragged->m_soldier == m_soldier) {
      links->Unlink(m_soldier);
    } else if (m_commandId != -1 && dragged->m_commandId != -1) {
      links->LinkPair(m_soldier, m_commandId, dragged->m_soldier, dragged->m_commandId);
    }
  }
  // The row is told of every drop, also of one that changed no link.
  if (m_row != nullptr) m_row->OnCommand(false, kDropCommand, 0);
  return true;
}

// The item is created without an order; OnDragStart copies in the ids and the icon cell.
CUIDragDropItem* CPlayerCommandLineDragDropContainer::CreateDragItem() {
  return new CPlayerCommandLineDragDropItem(m_desktop, m_element ? m_element->m_icons : nullptr);
}

// Refuses items of another type and elements that hold no order. The item gets copies of the ids,
// so it keeps naming the same order even if a rebuild refills this element during the drag.
bool CPlayerCommandLineDragDropContainer::OnDragStart(CUIDragDropItem* item) {
  auto* dragged = dynamic_cast<CPlayerCommandLineDragDropItem*>(item);
  if (dragged == nullptr || !CanDrag()) return false;
  dragged->m_soldier = m_soldier;
  dragged->m_commandId = m_commandId;
  if (m_element != nullptr) {
    dragged->m_source = m_element->m_iconSource;
    m_element->m_dragged = true;
  }
  return true;
}

void CPlayerCommandLineDragDropContainer::OnDragEnded() {
  if (m_element != nullptr) m_element->m_dragged = false;
}

// --- One order
// --------------------------------------------------------------------------------------------------

CPlayerCommandLineElement::CPlayerCommandLineElement(CDesktop* desktop, const CUIRect& rect, int32_t command,
                                                     int32_t index, CDspTexture* icons)
    : CUIWindowButtonElement(rect, desktop ? desktop->GetStyleByName(kIconStyle) : nullptr, command),
      m_desktop(desktop),
      m_icons(icons) {
  // The parameter is the element's index in its row, because all elements of a row share one
  // command number.
  m_parameter = index;
}

// Takes over type, icon and tool tip of an order. The count starts afresh at 1, or at 0 for the
// two endlessly repeated attacks, which also discards a count left by an earlier Build; Build then
// raises it for merged orders.
void CPlayerCommandLineElement::SetCommand(const Logic::BK::CPlayerCommand& order) {
  m_type = order.type;
  m_repeat =
      order.type == Logic::BK::CMD_ATTACK_REPEATED || order.type == Logic::BK::CMD_MELEE_ATTACK_REPEATED ? 0
                                                                                                         : 1;
  m_iconSource = CommandIconCell(order);
  const int32_t text = CommandTooltipText(order);
  m_toolTip = text >= 0 && m_desktop != nullptr ? m_desktop->GetText(kTextHelp, text) : std::u16string();
}

bool CPlayerCommandLineElement::Update(CUIControls& input, float seconds) {
  m_elapsed += seconds;
  return CUIWindowButtonElement::Update(input, seconds);
}

// Draws from back to front: hover image, link bar, icon, then the count. The layers m_layer to
// m_layer + 2 keep the first three apart. A disabled element, such as the running order, shows
// neither hover nor link bar.
void CPlayerCommandLineElement::Draw(CUIDisplay& display) {
  const bool enabled = !IsDisabled();
  uint32_t tint = kDisabledTint;
  if (enabled) {
    tint = TemplateColour(m_desktop, m_selected ? kSelectedColour : kUnselectedColour, 0xFFFFFFFFu);
    // The element stays in its place while its order is dragged, but darkened and mostly
    // transparent.
    if (m_dragged) tint = TintAlpha(BlendColor(tint, kPulseBlack, kDragDarkening), kDragAlpha);
  }
  const CUIRect rect = GetRect();
  const CUITemplates* templates = m_desktop ? m_desktop->GetTemplates() : nullptr;
  if (enabled && (m_flags & kUIHover) != 0 && templates != nullptr)
    if (const CUIStyleImage* hover = CUITemplatesLookup::GetImage(kHoverImage, *templates))
      display.DrawImage(rect, hover->texture, hover->source, tint, 1, m_layer);
  if (enabled && m_linked) {
    // The bar reaches 2 pixels above and below the element, so it shows around the 32 pixel cell.
    const CUIRect bar{rect.left, int16_t(rect.top - 2), rect.right, int16_t(rect.bottom + 2)};
    display.DrawImageGradient(bar, nullptr, CUIRect{0, 0, 1, 1}, m_linkTint, 1, uint8_t(m_layer + 1));
  }
  const CUIRect icon = Centred(rect, m_iconSource);
  if (m_icons != nullptr) display.DrawImage(icon, m_icons, m_iconSource, tint, 1, uint8_t(m_layer + 2));
  // A count of 1 is left out; 0 is drawn as the infinity sign.
  if (m_repeat != 1 && m_style != nullptr) {
    ApplyTextSettings(3);
    m_style->GetOutput().DrawText(2, CountText(m_repeat), icon, 1);
  }
}

// --- One row
// ----------------------------------------------------------------------------------------------------

CPlayerCommandLine::CPlayerCommandLine(const CUIRect& rect, CDesktop* desktop,
                                       Logic::BK::CCommandLinks** links, int row, int32_t command,
                                       CPortraitRenderer* portrait)
    : CUIWindow(rect.left, rect.top, rect.right, rect.bottom, 0),
      CUITemplatesVisitor(desktop),
      m_owner(desktop),
      m_links(links),
      m_row(row),
      m_portrait(portrait),
      m_table(kLineNames, kEntries) {
  // Finds the highest layer among the template's children, so that the order icons and the
  // highlight can be put above them. The scan has to come before the row adds its own elements,
  // which would otherwise be counted too.
  uint8_t highest = 0;
  const CUITemplates* templates = desktop ? desktop->GetTemplates() : nullptr;
  if (templates != nullptr) templates->Instantiate(kTemplate, *this, this, 0);
  for (CUIWindow* child : GetChildren())
    if (auto* e = dynamic_cast<CUIWindowElement*>(child)) highest = std::max(highest, e->m_layer);
  CDspTexture* icons = ActionIcons(desktop);
  for (int e = 0; e < kElements; ++e) {
    // Elements are 36 pixels apart and 32 wide, leaving a gap of 4. The last one, e = 7, starts at
    // 74 + 252 = 326 from the row's left edge.
    const int16_t x = int16_t(rect.left + kFirstX + kStep * e);
    auto* element = new CPlayerCommandLineElement(
        desktop,
        CUIRect{x, int16_t(rect.top + 2), int16_t(x + CPlayerCommandLineElement::kSize),
                int16_t(rect.top + 2 + CPlayerCommandLineElement::kSize)},
        command, e, icons);
    element->m_layer = uint8_t(highest + 1);
    element->m_container.Attach(desktop, links, element, this);
    // All elements exist from the start but hidden; Build shows as many as the orders need, so no
    // element is created or destroyed later.
    element->Show(false);
    AddChild(element);
    m_elements[size_t(e)] = element;
  }
  m_highlight = new CUIWindowImageView(CUIRect{rect.left, rect.top, int16_t(rect.left + 35), rect.bottom},
                                       desktop ? desktop->GetStyleByName("Small") : nullptr);
  m_highlight->m_layer = uint8_t(highest + 2);
  if (templates != nullptr) {
    if (const CUIStyleImage* image = CUITemplatesLookup::GetImage(kHighlightImage, *templates)) {
      m_highlight->m_image = image->texture;
      m_highlight->m_imageSource = image->source;
    }
    m_highlight->m_imageColour = CUITemplatesLookup::GetTextColor(kSelectedColour, *templates);
  }
  m_highlight->Show(false);
  AddChild(m_highlight);
  Show(false);
}

CPlayerCommandLine::~CPlayerCommandLine() {
  // The elements' containers are theirs; the pointers of a drag in progress go with the controls.
  for (CPlayerCommandLineElement* e : m_elements)
    if (e != nullptr) e->SetDragDropContainer(nullptr);
}

void CPlayerCommandLine::OnElementCreated(const std::string& name, CUIWindowElement* element) {
  m_table.BindByName(name, element);
}

void CPlayerCommandLine::OnButtonConfigured(const std::string& name, CUIWindowButtonElement* button) {
  // The row number travels as the button's parameter, which tells apart the same template button
  // in different rows.
  button->m_parameter = m_row;
  m_table.BindButtonByName(name, button);
}

CUIWindowElement* CPlayerCommandLine::CreateImageButton(const std::string& name, const CUIRect& rect,
                                                        CUIStyle* style, int32_t command) {
  // Every image button the template asks for is made here, but the portrait's alone is remembered,
  // since Build fills in its picture and tool tip. Without it in the template, m_portraitButton
  // stays null and is skipped.
  auto* button = new CUIWindowImageButton(rect, style, command);
  if (SameElementName(name, "PCATL_Portrait")) {
    m_portraitButton = button;
    button->m_elementFlags |= kUIElementStretchImage;
  }
  return button;
}

// Counts up to the first hidden element. This is the full number because Build fills the row from
// the left without gaps.
int CPlayerCommandLine::GetShownCount() const {
  int n = 0;
  while (n < kElements && m_elements[size_t(n)]->IsVisible()) ++n;
  return n;
}

void CPlayerCommandLine::SetSelected(bool selected) {
  m_isSelected = selected;
  m_highlight->Show(selected);
  for (CPlayerCommandLineElement* e : m_elements) e->m_selected = selected;
}

// Used for a row without a soldier. The containers are emptied as well as hidden, so that no stale
// ids remain to be dragged or linked, and the link values return to -1 to keep the row out of the
// column search.
void CPlayerCommandLine::Clear() {
  for (CPlayerCommandLineElement* e : m_elements) {
    e->Show(false);
    e->m_container.Empty();
  }
  if (m_portraitButton != nullptr) m_portraitButton->Show(false);
  m_table.ShowAll(false);
  m_highlight->Show(false);
  m_isSelected = false;
  m_linkedElement = -1;
  m_linkLine = -1;
  Show(false);
}

// Fills the row from the soldier's planned orders. It leaves the link marks alone, so UpdateLinks
// and then Arrange have to follow before the row is right again.
void CPlayerCommandLine::Build(const Logic::BK::CPlayerControl& control) {
  const Logic::BK::CPlayer& soldier = control.GetPlayer();
  const Logic::BK::CWorldCharacter& character = soldier.GetCharacter();
  Show(true);
  // Dying is the rules' unconscious.
  const bool out = (character.flags & (Logic::BK::CHARFLAG_DEAD | Logic::BK::CHARFLAG_DYING)) != 0;
  // A dead or dying soldier keeps his row and orders on view, but the row is disabled.
  SetEnabled(!out, false);
  m_table.ShowAll(true);
  for (CPlayerCommandLineElement* e : m_elements) {
    e->Show(false);
    e->m_container.Empty();
  }
  const std::u16string name(character.name.begin(), character.name.end());
  m_table.SetText(kName, name);
  if (m_portraitButton != nullptr) {
    m_portraitButton->Show(true);
    if (m_portrait != nullptr && m_portrait->GetTexture() != nullptr) {
      const int16_t w = kRowPortraitPixels, h = kRowPortraitPixels;
      m_portraitButton->m_image = m_portrait->GetTexture();
      // Cuts 16 pixels from each side of the 168 pixel portrait, leaving the middle 136 by 136.
      m_portraitButton->m_imageSource =
          CUIRect{kPortraitInset, kPortraitInset, int16_t(w - kPortraitInset), int16_t(h - kPortraitInset)};
    }
    if (m_owner != nullptr) {
      std::u16string tip = FormatWideText200(m_owner->GetText(kTextHelp, kPortraitHelp), name);
      if (tip.size() > kToolTipLength) tip.resize(kToolTipLength);
      m_portraitButton->m_toolTip = tip;
    }
  }
  const SPlannedOrders planned = CollectPlannedOrders(control);
  int used = 0;
  // The pointer stays valid through the loop, since it points into planned, which is local and not
  // changed.
  const Logic::BK::CPlayerCommand* shown = nullptr;  // the order the last element shows
  for (size_t k = 0; k < planned.orders.size(); ++k) {
    const Logic::BK::CPlayerCommand& order = planned.orders[k];
    // A guard order takes no element and does not touch shown, so equal attacks on either side of
    // it still merge.
    if (order.type == Logic::BK::CMD_GUARD) continue;
    // Nothing merges into the running order: it is already under way.
    const bool lastRunning = used == 1 && planned.running;
    if (shown != nullptr && !lastRunning && Merges(*shown, order)) {
      // The element keeps the id of the first order merged into it. Three equal attacks show as
      // one icon with 3; if the first is already running, it stands alone and the other two share
      // an icon with 2.
      ++m_elements[size_t(used - 1)]->m_repeat;
      continue;
    }
    // Orders beyond the eighth element are not shown. The check comes after merging, so a later
    // order can still raise the count of the last element.
    if (used == kElements) break;
    CPlayerCommandLineElement* e = m_elements[size_t(used)];
    e->SetCommand(order);
    e->Show(true);
    // The first element is disabled while its order is running, which gives it the grey tint.
    e->SetEnabled(!(used == 0 && planned.running), false);
    e->m_container.m_soldier = soldier.GetId();
    e->m_container.m_commandId = order.id;
    shown = &order;
    ++used;
  }
  CUIWindowElement* cancel = m_table.GetWindow(kCancel);
  if (cancel != nullptr)
    m_table.MoveTo(kCancel, CUIPoint{int16_t(m_left + kFirstX + kStep * used), int16_t(m_top + 5)});
  m_table.Show(kCancel, used > 0);
  m_table.Show(kRemoveAll, used > 0);
}

// Marks the element whose order is the soldier's linked one. A soldier can have a link line with
// no element marked, for instance when the linked order was merged into another or fell beyond the
// eighth; m_linkedElement then stays -1 while m_linkLine is set.
void CPlayerCommandLine::UpdateLinks(int32_t characterId, const Logic::BK::CCommandLinks* links) {
  const int32_t line = links ? links->GetLineOfPlayer(characterId) : -1;
  const int32_t command = links ? links->GetLinkedCommand(characterId) : -1;
  m_linkLine = line;
  m_linkedElement = -1;
  for (int n = 0; n < kElements; ++n) {
    CPlayerCommandLineElement* e = m_elements[size_t(n)];
    if (!e->IsVisible()) continue;
    const CPlayerCommandLineDragDropContainer& c = e->m_container;
    const bool linked = c.m_soldier != -1 && c.m_commandId != -1 && line != -1 && c.m_commandId == command;
    CUITextColor tint;
    if (const CUITemplates* t = m_owner ? m_owner->GetTemplates() : nullptr)
      tint = CUITemplatesLookup::GetTextColor(kFirstLinkColour + (linked ? line : 0), *t);
    // Both ends of the gradient lose half their alpha so that the bar stays translucent: 0xFF
    // becomes 0x7F.
    tint.first = HalveAlpha(tint.first);
    tint.second = HalveAlpha(tint.second);
    e->m_linkTint = tint;
    e->m_linked = linked;
    if (linked) m_linkedElement = n;
  }
}

// Lays the shown elements out again, moving the linked one right to the given column and the later
// ones after it. With element 1 linked and column 3, the offsets are 74, 182 and 218. Taking the
// maximum means an element is never pulled left over its predecessors.
void CPlayerCommandLine::Arrange(int column) {
  int16_t x = int16_t(m_left + kFirstX);
  const int16_t y = int16_t(m_top + 2);
  for (int n = 0; n < kElements; ++n) {
    CPlayerCommandLineElement* e = m_elements[size_t(n)];
    if (!e->IsVisible()) break;
    if (n == m_linkedElement) x = std::max(x, int16_t(m_left + kFirstX + kStep * column));
    e->SetRect(CUIRect{x, y, int16_t(x + CPlayerCommandLineElement::kSize),
                       int16_t(y + CPlayerCommandLineElement::kSize)});
    x = int16_t(x + kStep);
  }
  // The cancel button moves along, as the shift may have pushed the last order past where Build
  // put it.
  m_table.MoveTo(kCancel, CUIPoint{x, int16_t(m_top + 5)});
}

// --- The window
// -------------------------------------------------------------------------------------------------

CPlayerCommandLines::CPlayerCommandLines(CDesktop* desktop, const CUIRect& rect,
                                         Logic::BK::CCommandLinks* links, CPortraitRenderer* const* portraits)
    : CUIWindow(rect.left, rect.top, rect.right, rect.bottom, 0),
      CUITemplatesVisitor(desktop),
      m_owner(desktop),
      m_links(links),
      m_table(kLinesNames, kEntries) {
  if (const CUITemplates* templates = desktop ? desktop->GetTemplates() : nullptr)
    templates->Instantiate(kTemplate, *this, this, 0);
  for (int i = 0; i < kRows; ++i) {
    // Rows are 36 pixels high and begin 24 below the window's top, so the sixth covers 204 to 240.
    const CUIRect r{rect.left, int16_t(rect.top + 24 + 36 * i), int16_t(rect.left + 680),
                    int16_t(rect.top + 60 + 36 * i)};
    // Passing the address of m_links lets SetLinks reach every row and container at once. Each
    // row's elements send their own command, 403 for the first row to 408 for the last.
    m_rows[size_t(i)] = new CPlayerCommandLine(r, desktop, &m_links, i, kRowCommand + i,
                                               portraits != nullptr ? portraits[i] : nullptr);
    AddChild(m_rows[size_t(i)]);
  }
  // The background entry is stretched to the window's real size, whatever the template gave it.
  m_table.SetSize(kBackground, int16_t(rect.right - rect.left), int16_t(rect.bottom - rect.top));
}

CPlayerCommandLines::~CPlayerCommandLines() = default;

void CPlayerCommandLines::OnElementCreated(const std::string& name, CUIWindowElement* element) {
  m_table.BindByName(name, element);
}

// Brings all rows up to date. The orders are built again when asked for or when the squad changed,
// while links and positions are worked out on every call, so a new link shows without a rebuild.
void CPlayerCommandLines::Refresh(bool rebuild, Logic::BK::CPlayerSquad* squad,
                                  Logic::BK::CPlayerControl* current) {
  ++m_refreshes;
  if (squad != m_squad) {
    m_squad = squad;
    if (squad != nullptr && m_owner != nullptr) m_table.SetText(kSquad, m_owner->GetSquadName(squad->index));
    rebuild = true;
  }
  if (rebuild) ++m_rebuilds;
  const size_t count = squad ? squad->members.GetCount() : 0;
  for (int i = 0; i < kRows; ++i) {
    CPlayerCommandLine* row = m_rows[size_t(i)];
    // Rows past the squad's last member, and all rows without a squad, get null and are cleared.
    Logic::BK::CPlayerControl* control = size_t(i) < count ? squad->members.GetAt(size_t(i)) : nullptr;
    if (control == nullptr) {
      row->Clear();
      continue;
    }
    row->SetSelected(control == current);
    // A rebuild first, so that the links are read over the orders now shown.
    if (rebuild || !row->IsVisible()) row->Build(*control);
    row->UpdateLinks(control->GetPlayer().GetId(), m_links);
  }
  if (squad == nullptr) return;
  // For each of the three link lines, finds the rightmost place any row needs for its linked
  // order. This takes a pass of its own, as no row can be arranged before all have reported:
  // orders at 1 and 3 on one line both end up in column 3.
  int columns[3] = {0, 0, 0};
  for (CPlayerCommandLine* row : m_rows)
    if (row->IsVisible() && row->GetLinkLine() >= 0 && row->GetLinkLine() < 3)
      columns[row->GetLinkLine()] = std::max(columns[row->GetLinkLine()], row->GetLinkedElement());
  for (CPlayerCommandLine* row : m_rows)
    if (row->IsVisible())
      row->Arrange(row->GetLinkLine() >= 0 && row->GetLinkLine() < 3 ? columns[row->GetLinkLine()] : 0);
}

}  // namespace Client::Interface

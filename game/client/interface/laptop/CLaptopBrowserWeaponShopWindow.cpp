/*
 * Shows the shop's assortment one category and one page at a time, and changes the cart for the
 * chosen item. Rebuild derives m_entries and the cells from the world, m_category and m_page, so a
 * command that changes either of these calls it afterwards. Selecting stores an item id in
 * m_selected, on which the add and remove commands then act; without a selection they do nothing.
 * Cart changes skip the rebuild and go through UpdateAmount and ShowTotals, which touch just the
 * affected texts.
 */
#include "game/client/interface/laptop/CLaptopBrowserWeaponShopWindow.h"

#include <algorithm>

#include "engine/ui/CUIDisplay.h"
#include "engine/ui/CUIWindowImageButton.h"
#include "engine/ui/UIFormat.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/interface/inventory/CPlayerInventorySlot.h"
#include "game/logic/data/CConfigDatabase.h"
#include "game/logic/data/CItemDescription.h"
#include "game/logic/strategic/CItemStack.h"
#include "game/logic/strategic/CShopOrder.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldFinances.h"

namespace Client::Interface {

namespace {
// Same order as the enum of CLaptopWeaponShopItemWindow, since the values index m_table;
// kShopNames below pairs with the shop window's enum in the same way.
const char* const kCellNames[] = {"SITEM_Icon", "SITEM_Name", "SITEM_Price", "SITEM_Amount", "SITEM_BoxSize"};
const char* const kShopNames[] = {"SHOP_ItemPrice",   "SHOP_ItemAmount",          "SHOP_TotalAmount",
                                  "SHOP_TotalWeight", "SHOP_TotalDifferentItems", "SHOP_PageView"};
constexpr int32_t kShopTemplate = 104, kCellTemplate = 107;
constexpr int kCellLayer = 63;
constexpr int32_t kAmmunitionKind = 1;

// The cell's icon button: an item's icon stands in it as in every item slot, centred and shrunk to fit, so
// that a rifle's wide icon does not run over the cell's name and price.
class CShopIconButton : public CUIWindowImageButton {
 public:
  using CUIWindowImageButton::CUIWindowImageButton;
  void DrawImage(CUIDisplay& display, const CUITextColor& colour, CUIPoint growth, CUIPoint shift) override {
    if (!m_image) return;
    CUIRect dest = FitItemIcon(GetRect(), m_imageSource);
    // A fitted rectangle without width or height is dropped before growth could give it a size.
    if (dest.right <= dest.left || dest.bottom <= dest.top) return;
    // Growth pushes the edges outwards on both sides and shift moves the whole icon. An icon from
    // 10 to 50 with growth 2 and shift 1 is drawn from 9 to 53.
    dest = {int16_t(dest.left - growth.x + shift.x), int16_t(dest.top - growth.y + shift.y),
            int16_t(dest.right + growth.x + shift.x), int16_t(dest.bottom + growth.y + shift.y)};
    display.DrawImageGradient(dest, m_image, m_imageSource, colour, 1, UIElementLayer(m_layer, 1));
  }
};
}  // namespace

std::string FormatLaptopWeight(int64_t grams) {
  // Grams become kilograms with two decimals: 12500 gives "12.50 kg".
  return FormatText200("%3.2f", double(grams) / 1000.0) + " kg";
}

CLaptopWeaponShopItemWindow::CLaptopWeaponShopItemWindow(CDesktop* desktop, const CUIRect& rect)
    : CLaptopPage(desktop, rect, kPageFlags, kCellNames, 5) {
  Build(kCellTemplate, kCellLayer);
}

CUIWindowElement* CLaptopWeaponShopItemWindow::CreateImageButton(const std::string& name, const CUIRect& rect,
                                                                 CUIStyle* style, int32_t command) {
  // The name is matched here so that the icon alone gets the fitting button; the others keep the
  // base class's kind.
  if (name == "SITEM_Icon") return new CShopIconButton(rect, style, command);
  return CLaptopPage::CreateImageButton(name, rect, style, command);
}

void CLaptopWeaponShopItemWindow::OnButtonConfigured(const std::string& name,
                                                     CUIWindowButtonElement* button) {
  CLaptopPage::OnButtonConfigured(name, button);
  if (name == "SITEM_Icon") m_iconButton = button;
}

void CLaptopWeaponShopItemWindow::SetItem(const Logic::BK::CItemDescription& description, int32_t count) {
  m_itemId = description.GetId();
  // The button carries the item id and not the cell's index, so the select command can look the
  // item up without knowing the page. It has to be set again whenever the cell takes another item.
  if (m_iconButton != nullptr) m_iconButton->m_parameter = m_itemId;
  m_table.ShowAll(true);
  m_table.SetText(kName, Text(kTextEquipment, m_itemId));
  // The box size is written for ammunition and blanked for other kinds, because the cell may have
  // shown ammunition before.
  if (description.GetKind() == kAmmunitionKind)
    m_table.SetTextInt(kBoxSize, description.GetStackSize());
  else
    m_table.SetText(kBoxSize, u"");
  if (m_gameDesktop != nullptr) {
    const Logic::BK::SItemRect& r = description.GetIconRect();
    if (CDspTexture* icons = m_gameDesktop->FindTexture(
            FormatText200("ui_equipment_icons_%d", int(description.GetIconAtlas()))))
      m_table.SetImage(kIcon, icons, CUIRect{r.x0, r.y0, r.x1, r.y1});
  }
  SetAmount(count);
  Logic::BK::CWorld* world = GetLaptopWorld(m_gameDesktop);
  if (world != nullptr) {
    Logic::BK::CItemStack stack;
    // The price is that of what one cell stands for: a full stack of ammunition, or a single piece
    // of another kind. kCommandSelect builds its stack by the same rule, so both prices agree.
    Logic::BK::InitItemStack(stack, description,
                             description.GetKind() == kAmmunitionKind ? description.GetStackSize() : 1);
    m_table.SetTextNumber(kPrice, Logic::BK::GetItemStackValue(stack, world->GetConfig()));
  }
}

void CLaptopWeaponShopItemWindow::SetAmount(int32_t count) {
  if (count < 1)
    m_table.SetText(kAmount, u"-");
  else
    m_table.SetTextInt(kAmount, count);
}

CLaptopBrowserWeaponShopWindow::CLaptopBrowserWeaponShopWindow(CDesktop* desktop, const CUIRect& rect)
    : CLaptopBrowserURLWindow(desktop, rect, 0, kShopNames, 6), m_itemInfo(desktop) {
  Build(kShopTemplate, kHostLayer);
  for (int i = 0; i < kCells; ++i) {
    // Cells run down the columns, six to a column. Cell 7 has c = 1 and r = 1 and gets the
    // rectangle (-15, -146, 233, -96).
    const int c = i / kRows, r = i % kRows;
    m_cells[i] = new CLaptopWeaponShopItemWindow(
        desktop, AtCentre(-271 + 256 * c, -200 + 54 * r, -23 + 256 * c, -150 + 54 * r));
    AddChild(m_cells[i]);
    m_cells[i]->Show(false);
  }
}

void CLaptopBrowserWeaponShopWindow::OnElementCreated(const std::string& name, CUIWindowElement* element) {
  CLaptopBrowserURLWindow::OnElementCreated(name, element);
  m_itemInfo.GetElements().BindByName(name, element);
}

void CLaptopBrowserWeaponShopWindow::OnButtonConfigured(const std::string& name,
                                                        CUIWindowButtonElement* button) {
  CLaptopBrowserURLWindow::OnButtonConfigured(name, button);
  m_itemInfo.GetElements().BindButtonByName(name, button);
}

Logic::BK::CShopOrder* CLaptopBrowserWeaponShopWindow::Cart() const {
  Logic::BK::CWorld* world = World();
  return world != nullptr ? world->GetFinances().GetCart(0) : nullptr;
}

void CLaptopBrowserWeaponShopWindow::OnShow(bool shown) {
  CLaptopBrowserURLWindow::OnShow(shown);
  if (!shown) return;
  // Each show starts afresh on the first page of category 0 with nothing selected. These fields
  // must be reset before Rebuild, which reads the page and category.
  m_page = 0;
  m_category = 0;
  m_selected = -1;
  m_itemInfo.GetElements().ShowAll(false);
  m_table.SetTextNumber(kItemPrice, 0);
  m_table.SetTextInt(kItemAmount, 0);
  Rebuild();
  ShowTotals();
}

void CLaptopBrowserWeaponShopWindow::Rebuild() {
  for (CLaptopWeaponShopItemWindow* cell : m_cells) cell->Show(false);
  m_entries.clear();
  Logic::BK::CWorld* world = World();
  const Logic::BK::CShopOrder* cart = Cart();
  if (world != nullptr) {
    for (int16_t id : world->GetFinances().GetAssortment()) {
      const Logic::BK::CItemDescription* description = world->GetConfig().FindItemDescription(id);
      // The category number is compared directly with the item's kind, so category 1 lists the
      // ammunition. Ids without a description are passed over.
      if (description == nullptr || description->GetKind() != m_category) continue;
      SEntry entry;
      entry.itemId = id;
      entry.count = int16_t(cart != nullptr ? cart->GetItemCount(id) : 0);
      entry.price = description->GetValue();
      entry.description = description;
      m_entries.push_back(entry);
    }
  }
  // The stable sort keeps items of equal value in the order of the assortment, so they do not
  // change places between rebuilds of the same assortment.
  std::stable_sort(m_entries.begin(), m_entries.end(),
                   [](const SEntry& a, const SEntry& b) { return a.price < b.price; });
  // Page 2 starts at entry 36. Cells beyond the last entry stay hidden from the loop at the top.
  for (size_t i = size_t(m_page) * kCells, cell = 0; i < m_entries.size() && cell < size_t(kCells);
       ++i, ++cell) {
    m_cells[cell]->SetItem(*m_entries[i].description, m_entries[i].count);
    m_cells[cell]->Show(true);
  }
  const int64_t n = int64_t(m_entries.size());
  // Rounds the page count up: 37 entries give (37 + 17) / 18 = 3 pages. An empty category still
  // reads "1 / 1".
  const std::string view = FormatText200("%d / %d", m_page + 1, int(n == 0 ? 1 : (n + kCells - 1) / kCells));
  m_table.SetTextNarrow(kPageView, view);
}

void CLaptopBrowserWeaponShopWindow::ShowTotals() {
  const Logic::BK::CShopOrder* cart = Cart();
  m_table.SetTextNumber(kTotalAmount, cart != nullptr ? cart->GetPrice() : 0);
  m_table.SetTextNarrow(kTotalWeight, FormatLaptopWeight(cart != nullptr ? cart->GetWeight() : 0));
  m_table.SetTextInt(kTotalDifferentItems, cart != nullptr ? cart->GetItemTotal() : 0);
}

void CLaptopBrowserWeaponShopWindow::UpdateAmount(int16_t itemId, int32_t count) {
  // The item may be on another page or in another category, and then no cell matches and just the
  // amount of the selected item changes. Hidden cells are skipped because they keep their old item
  // id.
  for (CLaptopWeaponShopItemWindow* cell : m_cells)
    if (cell->IsVisible() && cell->GetItemId() == itemId) cell->SetAmount(count);
  m_table.SetTextInt(kItemAmount, count);
}

bool CLaptopBrowserWeaponShopWindow::OnCommand(bool secondary, int32_t command, int32_t parameter) {
  Logic::BK::CWorld* world = World();
  Logic::BK::CShopOrder* cart = Cart();
  // Looked up anew for each command from the stored id; it is null without a world, a selection or
  // a description.
  const Logic::BK::CItemDescription* selected =
      world != nullptr && m_selected != -1 ? world->GetConfig().FindItemDescription(m_selected) : nullptr;
  switch (command) {
    case kCommandAdd:
    case kCommandRemove: {
      if (cart == nullptr || selected == nullptr) return true;
      int32_t count = 0;
      if (command == kCommandAdd) {
        count = cart->AddItem(*selected);
      } else {
        cart->RemoveItem(m_selected);
        // A cart whose state is not 0 after the removal counts as holding none of the item. The
        // cell then shows "-" while the selected item's amount shows 0.
        count = cart->state != 0 ? 0 : cart->GetItemCount(m_selected);
      }
      UpdateAmount(m_selected, count);
      ShowTotals();
      return true;
    }
    case kCommandPrevious:
      if (m_page >= 1) {
        --m_page;
        Rebuild();
      }
      return true;
    case kCommandNext:
      // Moves on only if the next page has at least one entry: with 36 entries page 0 may advance,
      // as 18 < 36, but page 1 may not, as 36 < 36 fails.
      if (int64_t(m_page + 1) * kCells < int64_t(m_entries.size())) {
        ++m_page;
        Rebuild();
      }
      return true;
    case kCommandSelect: {
      const Logic::BK::CItemDescription* description =
          world != nullptr ? world->GetConfig().FindItemDescription(parameter) : nullptr;
      // An unknown id leaves the previous selection and its information in place.
      if (description == nullptr) return true;
      Logic::BK::CItemStack stack;
      Logic::BK::InitItemStack(stack, *description,
                               description->GetKind() == kAmmunitionKind ? description->GetStackSize() : 1);
      m_itemInfo.SetItem(world->GetConfig(), stack, true);
      UpdateAmount(description->GetId(), cart != nullptr ? cart->GetItemCount(description->GetId()) : 0);
      m_table.SetTextNumber(kItemPrice, Logic::BK::GetItemStackValue(stack, world->GetConfig()));
      m_selected = description->GetId();
      return true;
    }
    case kCommandCategory:
      // A number outside 0 to 4 keeps the current category, but the list still returns to its
      // first page.
      if (parameter >= 0 && parameter < kCategories) m_category = parameter;
      m_page = 0;
      Rebuild();
      return true;
    default:
      return CLaptopBrowserURLWindow::OnCommand(secondary, command, parameter);
  }
}

}  // namespace Client::Interface

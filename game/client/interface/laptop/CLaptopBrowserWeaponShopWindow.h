// The weapon shop's catalogue: the shop's items of one category, 18 to a page sorted by price, the item
// information of the chosen one and the cart's totals.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/client/interface/inventory/CItemInfo.h"
#include "game/client/interface/laptop/CLaptopBrowserURLWindow.h"

namespace Logic::BK {
class CItemDescription;
class CShopOrder;
}  // namespace Logic::BK

namespace Client::Interface {

// One catalogue cell: icon, name, price, the count in the cart and the box size of ammunition.
class CLaptopWeaponShopItemWindow : public CLaptopPage {
 public:
  enum { kIcon, kName, kPrice, kAmount, kBoxSize };

  CLaptopWeaponShopItemWindow(CDesktop* desktop, const CUIRect& rect);
  CUIWindowElement* CreateImageButton(const std::string& name, const CUIRect& rect, CUIStyle* style,
                                      int32_t command) override;
  void OnButtonConfigured(const std::string& name, CUIWindowButtonElement* button) override;
  // Fills the cell's texts and icon but does not show the cell itself; the shop window does that
  // after the call.
  void SetItem(const Logic::BK::CItemDescription& description, int32_t count);
  // Changes the count alone, so a cart change need not fill the cell again. A count below 1 is
  // shown as "-".
  void SetAmount(int32_t count);

  int16_t GetItemId() const { return m_itemId; }

 private:
  // Null until OnButtonConfigured meets the icon button, hence the test in SetItem.
  CUIWindowButtonElement* m_iconButton = nullptr;
  int16_t m_itemId = -1;
};

class CLaptopBrowserWeaponShopWindow : public CLaptopBrowserURLWindow {
 public:
  // kRows is the number of cells in a column, so 18 cells make three columns.
  static constexpr int kCells = 18, kRows = 6, kCategories = 5;
  enum { kItemPrice, kItemAmount, kTotalAmount, kTotalWeight, kTotalDifferentItems, kPageView };
  // The values run on from 2002 to 2007, so inserting or moving a name changes the commands after
  // it.
  enum : int32_t {
    kCommandAdd = 2002,
    kCommandRemove,
    kCommandPrevious,
    kCommandNext,
    kCommandSelect,
    kCommandCategory
  };

  struct SEntry {
    int16_t itemId = -1;
    // The cart's count at the last Rebuild; adding or removing updates the shown texts and not
    // this field.
    int16_t count = 0;
    int32_t price = 0;
    const Logic::BK::CItemDescription* description = nullptr;
  };

  CLaptopBrowserWeaponShopWindow(CDesktop* desktop, const CUIRect& rect);

  void OnElementCreated(const std::string& name, CUIWindowElement* element) override;
  void OnButtonConfigured(const std::string& name, CUIWindowButtonElement* button) override;
  void OnShow(bool shown) override;
  bool OnCommand(bool secondary, int32_t command, int32_t parameter) override;
  // Discards m_entries and builds them again, so references into GetEntries do not survive it.
  void Rebuild();
  void ShowTotals();
  void UpdateAmount(int16_t itemId, int32_t count);

  int32_t GetPage() const { return m_page; }
  int32_t GetCategory() const { return m_category; }
  int16_t GetSelected() const { return m_selected; }
  const std::vector<SEntry>& GetEntries() const { return m_entries; }
  CLaptopWeaponShopItemWindow* GetCell(int i) const { return i >= 0 && i < kCells ? m_cells[i] : nullptr; }
  CItemInfo& GetItemInfo() { return m_itemInfo; }

 private:
  // Null without a world; callers test the result and treat a missing cart as empty.
  Logic::BK::CShopOrder* Cart() const;

  CItemInfo m_itemInfo;
  // Counts from 0, while the page text shows it plus one.
  int32_t m_page = 0;
  int32_t m_category = 0;
  // An item id, with -1 for none. It survives changes of page and category and is cleared when the
  // window is shown again.
  int16_t m_selected = -1;
  std::vector<SEntry> m_entries;
  CLaptopWeaponShopItemWindow* m_cells[kCells] = {};
};

// "%3.2f kg" of grams.
std::string FormatLaptopWeight(int64_t grams);

}  // namespace Client::Interface

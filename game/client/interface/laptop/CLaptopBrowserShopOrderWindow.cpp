/*
 * Shows a shop's cart as an order form and carries out its commands. The form owns a fixed set of
 * row windows, created once and then only filled, shown or hidden. FillRows and ShowTotals each
 * read the cart from the world's finances again, so every command that changes the cart calls the
 * ones it affects afterwards. Without a world or cart the form shows no rows and zero sums.
 */
#include "game/client/interface/laptop/CLaptopBrowserShopOrderWindow.h"

#include "game/client/interface/CDesktop.h"
#include "game/client/interface/laptop/CLaptopBrowserWeaponShopWindow.h"
#include "game/logic/strategic/CShopOrder.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldFinances.h"

namespace Client::Interface {

namespace {
// The order must match the enum of the row window, as its values are used as indices into this
// table; the same holds for kFormNames and the form's enum.
const char* const kRowNames[] = {"SOITEM_Name", "SOITEM_Price", "SOITEM_Amount", "SOITEM_TotalPrice",
                                 "SOITEM_TotalWeight"};
const char* const kFormNames[] = {"SOFORM_SubTotal", "SOFORM_Shipping", "SOFORM_Total",
                                  "SOFORM_Warning",  "SOFORM_Standard", "SOFORM_Express"};
constexpr int32_t kFormTemplate = 105, kRowTemplate = 137;
constexpr int kRowLayer = 63;
}  // namespace

CLaptopShopOrderItemWindow::CLaptopShopOrderItemWindow(CDesktop* desktop, const CUIRect& rect)
    : CLaptopPage(desktop, rect, kPageFlags, kRowNames, 5) {
  Build(kRowTemplate, kRowLayer);
}

CLaptopBrowserShopOrderWindow::CLaptopBrowserShopOrderWindow(CDesktop* desktop, const CUIRect& rect)
    : CLaptopBrowserURLWindow(desktop, rect, 0, kFormNames, 6) {
  Build(kFormTemplate, kHostLayer);
  for (int i = 0; i < kRows; ++i) {
    // Each row is 24 high and starts where the one before ends: row 0 spans -128 to -104, row 18
    // spans 304 to 328.
    m_rows[i] = new CLaptopShopOrderItemWindow(desktop, AtCentre(-276, -128 + 24 * i, 208, -104 + 24 * i));
    AddChild(m_rows[i]);
    m_rows[i]->Show(false);
  }
}

Logic::BK::CShopOrder* CLaptopBrowserShopOrderWindow::Cart() const {
  Logic::BK::CWorld* world = World();
  return world != nullptr ? world->GetFinances().GetCart(m_shop) : nullptr;
}

void CLaptopBrowserShopOrderWindow::OnShow(bool shown) {
  CLaptopBrowserURLWindow::OnShow(shown);
  if (!shown) return;
  FillRows();
  ShowTotals();
  // A message from an earlier sending is hidden whenever the form is shown again.
  m_table.Show(kWarning, false);
}

void CLaptopBrowserShopOrderWindow::FillRows() {
  const Logic::BK::CShopOrder* cart = Cart();
  int row = 0;
  if (cart != nullptr) {
    for (const Logic::BK::SShopOrderLine& line : cart->GetLines()) {
      // Lines beyond the 19 rows are not shown, though the totals come from the whole cart.
      if (row == kRows) break;
      CElementTable& table = m_rows[row]->GetTable();
      table.SetText(CLaptopShopOrderItemWindow::kName, Text(kTextEquipment, line.itemId));
      table.SetTextNumber(CLaptopShopOrderItemWindow::kPrice, line.unitPrice);
      table.SetTextInt(CLaptopShopOrderItemWindow::kAmount, line.count);
      table.SetTextNumber(CLaptopShopOrderItemWindow::kTotalPrice, line.unitPrice * line.count);
      // The count is widened before the multiplication, so the weight is worked out in 64 bits.
      table.SetTextNarrow(CLaptopShopOrderItemWindow::kTotalWeight,
                          FormatLaptopWeight(int64_t(line.count) * line.unitWeight));
      m_rows[row++]->Show(true);
    }
  }
  // Goes on from the first unused row, so rows left from a longer cart disappear.
  for (; row < kRows; ++row) m_rows[row]->Show(false);
}

void CLaptopBrowserShopOrderWindow::ShowTotals() {
  const Logic::BK::CShopOrder* cart = Cart();
  const int32_t subtotal = cart != nullptr ? cart->GetPrice() : 0;
  const int32_t shipping = cart != nullptr ? cart->GetShipping() : 0;
  m_table.SetTextNumber(kSubTotal, subtotal);
  m_table.SetTextNumber(kShipping, shipping);
  m_table.SetTextNumber(kTotal, subtotal + shipping);
  // Exactly one of the two choices is selected; without a cart it is standard.
  const bool express = cart != nullptr && cart->IsExpress();
  m_table.SetSelected(kStandard, !express);
  m_table.SetSelected(kExpress, express);
}

void CLaptopBrowserShopOrderWindow::SetWarning(int32_t text, int32_t colour) {
  m_table.SetText(kWarning, Text(kTextMain, text));
  // A colour that is not found leaves the warning in the colour it had.
  if (const CUITextColor* found = FindLaptopColour(m_gameDesktop, colour))
    m_table.SetTextColor(kWarning, 1, *found);
}

bool CLaptopBrowserShopOrderWindow::OnCommand(bool secondary, int32_t command, int32_t parameter) {
  Logic::BK::CWorld* world = World();
  Logic::BK::CShopOrder* cart = Cart();
  switch (command) {
    case kCommandSend:
      m_table.Show(kWarning, true);
      // A refused order changes only the warning and leaves rows and totals as they were. The
      // command still counts as handled.
      if (world == nullptr || !world->GetFinances().PlaceOrder(m_shop)) {
        SetWarning(kRefusedText, kRefusedColour);
        return true;
      }
      SetWarning(kSentText, kSentColour);
      FillRows();
      ShowTotals();
      return true;
    case kCommandClear:
      // Only a cart in state 0 is emptied. The first line is looked up anew on each turn, because
      // removing an item changes the list.
      if (cart != nullptr)
        while (!cart->GetLines().empty() && cart->state == 0)
          cart->RemoveItem(cart->GetLines().front().itemId);
      FillRows();
      ShowTotals();
      return true;
    case kCommandDelivery:
      // Parameter 0 means express, any other value standard. Only the totals need refreshing, as
      // the lines stay the same.
      if (cart != nullptr) cart->SetExpress(parameter == 0);
      ShowTotals();
      return true;
    default:
      return CLaptopBrowserURLWindow::OnCommand(secondary, command, parameter);
  }
}

}  // namespace Client::Interface

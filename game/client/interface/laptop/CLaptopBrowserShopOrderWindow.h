// The weapon shop's order form: the cart's lines, subtotal, shipping and total, the choice of standard
// or express delivery and the sending of the order.
#pragma once

#include <cstdint>

#include "game/client/interface/laptop/CLaptopBrowserURLWindow.h"

namespace Logic::BK {
class CShopOrder;
}

namespace Client::Interface {

// One line of the order.
class CLaptopShopOrderItemWindow : public CLaptopPage {
 public:
  enum { kName, kPrice, kAmount, kTotalPrice, kTotalWeight };
  CLaptopShopOrderItemWindow(CDesktop* desktop, const CUIRect& rect);
};

class CLaptopBrowserShopOrderWindow : public CLaptopBrowserURLWindow {
 public:
  static constexpr int kRows = 19;
  enum { kSubTotal, kShipping, kTotal, kWarning, kStandard, kExpress };
  static constexpr int32_t kCommandSend = 2008, kCommandClear = 2009, kCommandDelivery = 2010;
  static constexpr int32_t kSentText = 1116, kRefusedText = 1117, kSentColour = 26, kRefusedColour = 27;

  CLaptopBrowserShopOrderWindow(CDesktop* desktop, const CUIRect& rect);
  void OnShow(bool shown) override;
  bool OnCommand(bool secondary, int32_t command, int32_t parameter) override;
  void FillRows();
  void ShowTotals();

  CLaptopShopOrderItemWindow* GetRow(int i) const { return i >= 0 && i < kRows ? m_rows[i] : nullptr; }

 private:
  Logic::BK::CShopOrder* Cart() const;
  void SetWarning(int32_t text, int32_t colour);

  int32_t m_shop = 0;
  CLaptopShopOrderItemWindow* m_rows[kRows] = {};
};

}  // namespace Client::Interface

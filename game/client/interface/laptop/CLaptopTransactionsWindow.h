// The laptop's financial record: the campaign's money transactions 19 to a page, opening on the newest.
#pragma once

#include <cstdint>

#include "game/client/interface/laptop/LaptopPage.h"

namespace Logic::BK {
struct STransaction;
}

namespace Client::Interface {

// One row: date, what it was, credit or debit and the balance after it.
class CLaptopTransactionsItemWindow : public CLaptopPage {
 public:
  enum { kDate, kItem, kCredit, kCreditTitle, kDebit, kDebitTitle, kBalance };
  static constexpr int32_t kCreditColour = 26, kDebitColour = 27;

  CLaptopTransactionsItemWindow(CDesktop* desktop, const CUIRect& rect);
  void SetTransaction(const Logic::BK::STransaction& record);
};

class CLaptopTransactionsWindow : public CLaptopPage {
 public:
  static constexpr int kRows = 19;
  static constexpr int32_t kCommandPrevious = 3009, kCommandNext = 3010;
  enum { kPreviousPage, kNextPage, kPageView };

  CLaptopTransactionsWindow(CDesktop* desktop, const CUIRect& rect);
  void OnShow(bool shown) override;
  bool OnCommand(bool secondary, int32_t command, int32_t parameter) override;
  void FillPage();

  int32_t GetPage() const { return m_page; }
  int32_t GetPageCount() const { return m_pages; }
  CLaptopTransactionsItemWindow* GetRow(int i) const { return i >= 0 && i < kRows ? m_rows[i] : nullptr; }

 private:
  int32_t m_page = 0;
  int32_t m_pages = 1;
  CLaptopTransactionsItemWindow* m_rows[kRows] = {};
};

}  // namespace Client::Interface

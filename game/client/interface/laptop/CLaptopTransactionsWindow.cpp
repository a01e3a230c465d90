/*
 * Pages through the campaign's money records in 19 reusable rows. OnShow counts the pages and
 * opens the last one, the page commands move m_page within that count, and FillPage copies the
 * matching records into the rows and updates the page label and buttons. Records keep their stored
 * order, so going back a page leads to older ones.
 */
#include "game/client/interface/laptop/CLaptopTransactionsWindow.h"

#include "code_shared/base/CBaseString.h"
#include "engine/ui/UIFormat.h"
#include "game/client/interface/CDesktop.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldFinances.h"

namespace Client::Interface {

namespace {
const char* const kPageNames[] = {"FINANCIAL_PreviousPage", "FINANCIAL_NextPage", "FINANCIAL_PageView"};
const char* const kItemNames[] = {"TRITEM_Date",         "TRITEM_Item",  "TRITEM_Credit",
                                  "TRITEM_Credit_Title", "TRITEM_Debit", "TRITEM_Debit_Title",
                                  "TRITEM_Balance"};
constexpr int32_t kTransactionsPageTemplate = 134, kItemTemplate = 136;
constexpr int32_t kDateText = 509, kItemText = 1164;

std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }
}  // namespace

CLaptopTransactionsItemWindow::CLaptopTransactionsItemWindow(CDesktop* desktop, const CUIRect& rect)
    : CLaptopPage(desktop, rect, kPageFlags, kItemNames, 7) {
  Build(kItemTemplate);
  // A colour that cannot be found leaves the template's own colour in place.
  if (const CUITextColor* debit = FindLaptopColour(desktop, kDebitColour)) {
    m_table.SetTextColor(kDebit, 1, *debit);
    m_table.SetTextColor(kDebitTitle, 1, *debit);
  }
  if (const CUITextColor* credit = FindLaptopColour(desktop, kCreditColour)) {
    m_table.SetTextColor(kCredit, 1, *credit);
    m_table.SetTextColor(kCreditTitle, 1, *credit);
  }
}

void CLaptopTransactionsItemWindow::SetTransaction(const Logic::BK::STransaction& record) {
  // The key is a time in seconds, split into day, hour and minute. For example, 200000 gives day 2
  // and 07:33, with the remaining 20 seconds dropped.
  m_table.SetText(kDate, Text(kTextMain, kDateText) +
                             Wide(FormatText200(" %d %2.2d:%2.2d", int(record.key / 86400),
                                                int(record.key / 3600 % 24), int(record.key / 60 % 60))));
  std::u16string argument;
  NarrowToWide(record.text, argument);
  m_table.SetText(kItem, FormatWideText200(Text(kTextMain, kItemText + record.type), argument));
  // An amount of zero counts as a debit. Both pairs are switched below because the row is reused
  // and may last have shown the other kind.
  const bool debit = record.amount < 1;
  m_table.SetTextNumber(debit ? kDebit : kCredit, record.amount);
  m_table.Show(kDebit, debit);
  m_table.Show(kDebitTitle, debit);
  m_table.Show(kCredit, !debit);
  m_table.Show(kCreditTitle, !debit);
  m_table.SetTextNumber(kBalance, record.balance);
}

CLaptopTransactionsWindow::CLaptopTransactionsWindow(CDesktop* desktop, const CUIRect& rect)
    : CLaptopPage(desktop, rect, kPageFlags, kPageNames, 3) {
  Build(kTransactionsPageTemplate);
  for (int i = 0; i < kRows; ++i) {
    // The pitch equals the row height of 26, so the rows touch: row 0 ends at -199, where row 1
    // begins.
    m_rows[i] = new CLaptopTransactionsItemWindow(desktop, AtCentre(-280, -225 + 26 * i, 480, -199 + 26 * i));
    AddChild(m_rows[i]);
    m_rows[i]->Show(false);
  }
}

void CLaptopTransactionsWindow::OnShow(bool shown) {
  CLaptopPage::OnShow(shown);
  if (!shown) return;
  for (CLaptopTransactionsItemWindow* row : m_rows) row->Show(false);
  const Logic::BK::CWorld* world = World();
  const int64_t n = world != nullptr ? int64_t(world->GetFinances().GetTransactions().size()) : 0;
  // Rounds up, with one page for an empty record. For 40 transactions this is (40 + 18) / 19 = 3,
  // so the laptop opens on page index 2, which holds just records 38 and 39.
  m_pages = int32_t(n == 0 ? 1 : (n + kRows - 1) / kRows);
  // The newest records first.
  m_page = m_pages - 1;
  FillPage();
}

bool CLaptopTransactionsWindow::OnCommand(bool secondary, int32_t command, int32_t parameter) {
  if (command == kCommandPrevious || command == kCommandNext) {
    // At the first or last page the number stays put, yet the command still counts as handled and
    // the page is refilled.
    if (command == kCommandPrevious && m_page >= 1) --m_page;
    if (command == kCommandNext && m_page + 1 < m_pages) ++m_page;
    FillPage();
    return true;
  }
  return CLaptopPage::OnCommand(secondary, command, parameter);
}

void CLaptopTransactionsWindow::FillPage() {
  const Logic::BK::CWorld* world = World();
  int row = 0;
  if (world != nullptr) {
    const auto& records = world->GetFinances().GetTransactions();
    // The bound is the current size of the record list, so a short last page stops early and the
    // loop below hides the rows left over.
    for (size_t i = size_t(m_page) * kRows; i < records.size() && row < kRows; ++i) {
      m_rows[row]->SetTransaction(records[i]);
      m_rows[row++]->Show(true);
    }
  }
  for (; row < kRows; ++row) m_rows[row]->Show(false);
  m_table.SetTextIntPair(kPageView, m_page + 1, m_pages);
  // The buttons follow the same limits that OnCommand checks, so a disabled button matches a move
  // that would do nothing.
  m_table.SetEnabled(kPreviousPage, m_page >= 1);
  m_table.SetEnabled(kNextPage, m_page + 1 < m_pages);
}

}  // namespace Client::Interface

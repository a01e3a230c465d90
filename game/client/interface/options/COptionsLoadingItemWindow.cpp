/*
 * Fills the same slot window again and again as the list is paged, either from a savegame entry or
 * as the slot for a new one. Both fillers set the visibility of all elements first, because the
 * slot may have shown the other kind before. The savegame number is kept in m_number and in the
 * clickable area's parameter, so a click reports the number that the list compares with its
 * selection.
 */
#include "game/client/interface/options/COptionsLoadingItemWindow.h"

#include "engine/ui/CUIWindowButtonElement.h"
#include "engine/ui/UIFormat.h"
#include "game/logic/strategic/CSavegames.h"

namespace Client::Interface {

namespace {
// The order matches the enum in the header, whose values index m_table; a name added here needs
// its enumerator at the same place.
const char* const kLoadItemNames[] = {"LOADITEM_MouseOver",   "LOADITEM_Frame",      "LOADITEM_Selection",
                                      "LOADITEM_Date",        "LOADITEM_Day",        "LOADITEM_Balance",
                                      "LOADITEM_Income",      "LOADITEM_MercsHired", "LOADITEM_MercsDead",
                                      "LOADITEM_Progress",    "LOADITEM_Type",       "DLC_Title",
                                      "DLC_Title_Background", "DLC_Background"};
constexpr int32_t kDateText = 38, kManualText = 34, kQuickText = 32, kAutomaticText = 33, kNewSlotText = 42;
constexpr size_t kDateLimit = 1024;
}  // namespace

COptionsLoadingItemWindow::COptionsLoadingItemWindow(CDesktop* desktop, const CUIRect& rect)
    : COptionsSubWindow(desktop, rect, 0, kLoadItemNames, kElements) {
  Build(kTemplate, kLayer);
}

void COptionsLoadingItemWindow::SetEntry(const Logic::BK::SSavegameEntry& e, int language) {
  // This also shows the selection mark, so the caller has to call SetSelected afterwards.
  m_table.ShowAll(true);
  const CBaseDate& date = e.time.date;
  // For 24 March, language 0 gives 3, 24 and the others give 24, 3, followed by year, hour and
  // minute.
  const int32_t values[5] = {language == 0 ? date.month : date.day, language == 0 ? date.day : date.month,
                             date.year, e.time.hour, e.time.minute};
  m_table.SetText(kDate, FormatWideIntegers(MainText(kDateText), values, 5, kDateLimit));
  m_table.SetTextInt(kDay, int32_t(e.campaignDay));
  m_table.SetTextInt(kMercsHired, e.mercenaries);
  m_table.SetTextInt(kMercsDead, e.lostMercenaries);
  m_table.SetTextInt(kProgress, e.control, "%");
  m_table.SetTextNumber(kBalance, e.money);
  m_table.SetTextNumber(kIncome, e.dailyIncome);
  m_table.SetText(kType, MainText(e.slotKey == 0   ? kManualText
                                  : e.slotKey == 1 ? kQuickText
                                                   : kAutomaticText));
  m_number = e.number;
  if (CUIWindowButtonElement* area = m_table.GetButton(kMouseOver)) area->m_parameter = e.number;
  // A contentId of -1 marks a savegame without a package, and its three package elements are
  // hidden.
  const bool package = e.contentId != -1;
  m_table.Show(kPackageTitle, package);
  m_table.Show(kPackageBackground, package);
  m_table.Show(kPackageTitleBackground, package);
  // Other packages keep the template's title.
  if (e.contentId == 5) m_table.SetText(kPackageTitle, MainText(1389));
  if (e.contentId == 6) m_table.SetText(kPackageTitle, MainText(1391));
}

void COptionsLoadingItemWindow::SetNewSlot() {
  m_table.ShowAll(false);
  m_table.Show(kMouseOver, true);
  m_table.Show(kFrame, true);
  m_table.Show(kType, true);
  m_table.SetText(kType, MainText(kNewSlotText));
  m_number = kNewSlot;
  if (CUIWindowButtonElement* area = m_table.GetButton(kMouseOver)) area->m_parameter = kNewSlot;
}

}  // namespace Client::Interface

/*
 * Shows the player's quests in pages of 17 rows, with the chosen quest's details and an optional
 * report popup. ShowPage collects and sorts the quests afresh, fills the rows and clears the
 * selection. A row's button sends its quest id to SelectQuest, which keeps it in m_selected for
 * the later report command. While a report is open the log is disabled, and the close command
 * enables it again.
 */
#include "game/client/interface/laptop/CLaptopQuestLogWindow.h"

#include <algorithm>

#include "engine/ui/CUIWindowButtonElement.h"
#include "game/client/interface/CDesktop.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldQuestManager.h"

namespace Client::Interface {

namespace {
const char* const kRowNames[] = {"QUEST_Name", "QUEST_Status", "QUEST_DaysLeft"};
const char* const kReportNames[] = {"REPORT_Popup_Title"};
const char* const kLogNames[] = {"QUEST_SelName",       "QUEST_SelDesc",       "QUEST_SelReportTitle",
                                 "QUEST_SelReportView", "QUEST_SelReportText", "QUEST_SelReportButton",
                                 "QUEST_PrevPage",      "QUEST_NextPage",      "QUEST_PageView"};
constexpr int32_t kLogTemplate = 59, kRowTemplate = 144, kReportTemplate = 145;
constexpr int32_t kReportTemplates[] = {110, 118, 119, 120, 121, 122, 123};
}  // namespace

// The report id is an index into the table: 0 gives template 110, 3 gives 120 and 6 gives 123,
// while -1 or 7 gives -1.
int32_t CLaptopQuestLogWindow::GetReportTemplate(int32_t reportId) {
  return reportId >= 0 && reportId < int32_t(std::size(kReportTemplates)) ? kReportTemplates[reportId] : -1;
}

// The result is added to the quest id to find its description, while the bare id is its name.
// Quest 5 uses text 1006 while running, 2007 once its task is fulfilled, 3008 when failed and 4009
// when completed.
int32_t CLaptopQuestLogWindow::GetDescriptionOffset(int32_t state, bool done) {
  using namespace Logic::BK;
  // A running quest whose task is fulfilled, also one locked again after it, reads as done.
  if ((state == QUEST_ACTIVE || state == QUEST_LOCKED) && done) return 2002;
  if (state == QUEST_COMPLETED) return 4004;
  if (state == QUEST_FAILED) return 3003;
  return 1001;
}

CLaptopQuestHeaderWindow::CLaptopQuestHeaderWindow(CDesktop* desktop, const CUIRect& rect)
    : CLaptopPage(desktop, rect, kPageFlags, kRowNames, 3) {
  Build(kRowTemplate);
}

void CLaptopQuestHeaderWindow::OnButtonConfigured(const std::string& name, CUIWindowButtonElement* button) {
  CLaptopPage::OnButtonConfigured(name, button);
  // The row's last button carries the quest.
  m_button = button;
}

void CLaptopQuestHeaderWindow::SetQuest(const Logic::BK::SQuestState& quest) {
  using namespace Logic::BK;
  const int32_t id = quest.definition->id;
  m_table.SetText(kName, Text(kTextQuests, id));
  switch (quest.state) {
    case QUEST_ACTIVE:
      m_table.SetText(kStatus, Text(kTextMain, quest.met ? kDoneText : kActiveText));
      // A limit below 1 means the quest has no deadline, so a dash stands in for the days.
      if (quest.definition->timeLimit < 1)
        m_table.SetText(kDaysLeft, u"-");
      else
        m_table.SetTextInt(kDaysLeft, quest.daysLeft);
      break;
    case QUEST_COMPLETED:
    case QUEST_FAILED:
      m_table.SetText(kStatus,
                      Text(kTextMain, quest.state == QUEST_COMPLETED ? kCompletedText : kFailedText));
      m_table.SetText(kDaysLeft, u"-");
      break;
    // CollectQuests filters out available and locked quests, so the log's own rows do not normally
    // get here.
    default:
      m_table.SetText(kStatus, u"<locked>");
      break;
  }
  if (m_button != nullptr) m_button->m_parameter = id;
}

CLaptopQuestReportWindow::CLaptopQuestReportWindow(CDesktop* desktop, const CUIRect& rect)
    : CLaptopPage(desktop, rect, kUITopmost, kReportNames, 1) {
  Build(kReportTemplate);
  m_host = new CLaptopBrowserURLWindow(desktop, rect, CLaptopBrowserURLWindow::kReportLayer);
  AddChild(m_host);
  m_host->Show(false);
}

void CLaptopQuestReportWindow::OnShow(bool shown) {
  CLaptopPage::OnShow(shown);
  // Showing the popup hides the page host, so a report from an earlier opening does not reappear.
  // Whoever shows the popup has to show the host afterwards.
  if (shown) m_host->Show(false);
}

bool CLaptopQuestReportWindow::OnCommand(bool secondary, int32_t command, int32_t parameter) {
  // A link inside the report replaces the page in the same host. The popup and its title stay as
  // they are.
  if (command == kCommandLink) {
    m_host->LoadPage(parameter);
    m_host->Show(true);
    return true;
  }
  return CLaptopPage::OnCommand(secondary, command, parameter);
}

// The title is text 10000 plus the report id, so report 3 uses text 10003. Show(true) must come
// before the host is shown, because OnShow hides the host.
void CLaptopQuestReportWindow::ShowReport(int32_t reportId, int32_t templateId) {
  m_table.SetText(0, Text(kTextQuests, reportId + CLaptopQuestLogWindow::kReportTexts));
  Show(true);
  SetEnabled(true, true);
  m_host->LoadPage(templateId);
  m_host->Show(true);
}

CLaptopQuestLogWindow::CLaptopQuestLogWindow(CDesktop* desktop, const CUIRect& rect)
    : CLaptopPage(desktop, rect, kPageFlags, kLogNames, 9) {
  Build(kLogTemplate);
  for (int i = 0; i < kRows; ++i) {
    m_rows[i] = new CLaptopQuestHeaderWindow(desktop, AtCentre(-275, -268 + 25 * i, 485, -244 + 25 * i));
    AddChild(m_rows[i]);
    m_rows[i]->Show(false);
  }
  // The popup is the log's rectangle moved down by 35 with its right edge pulled in by 120. The
  // casts are needed because int16_t arithmetic yields int, which braces refuse to narrow.
  m_report = new CLaptopQuestReportWindow(
      desktop,
      CUIRect{rect.left, int16_t(rect.top + 35), int16_t(rect.right - 120), int16_t(rect.bottom + 35)});
  AddChild(m_report);
  m_report->Show(false);
}

void CLaptopQuestLogWindow::OnShow(bool shown) {
  CLaptopPage::OnShow(shown);
  if (!shown) return;
  SetEnabled(true, true);
  m_report->Show(false);
  ShowPage(0);
}

// Sorts by the numeric value of the state, and the stable sort keeps the world's order among
// quests of equal state. The pointers refer to the world's own records, so use them at once and do
// not store them.
std::vector<const Logic::BK::SQuestState*> CLaptopQuestLogWindow::CollectQuests() const {
  std::vector<const Logic::BK::SQuestState*> listed;
  if (Logic::BK::CWorld* world = World())
    for (const Logic::BK::SQuestState& quest : world->GetQuests().GetStates())
      if (quest.state != Logic::BK::QUEST_AVAILABLE && quest.state != Logic::BK::QUEST_LOCKED)
        listed.push_back(&quest);
  std::stable_sort(
      listed.begin(), listed.end(),
      [](const Logic::BK::SQuestState* a, const Logic::BK::SQuestState* b) { return a->state < b->state; });
  return listed;
}

void CLaptopQuestLogWindow::ShowPage(int32_t page) {
  // The selected quest may not be on the new page, so its details are cleared first.
  SelectQuest(-1);
  const std::vector<const Logic::BK::SQuestState*> listed = CollectQuests();
  const int64_t n = int64_t(listed.size());
  m_page = page;
  m_pages = int32_t(n == 0 ? 1 : (n + kRows - 1) / kRows);
  m_table.SetTextNarrow(kPageView, std::to_string(m_page + 1) + "/" + std::to_string(m_pages));
  int row = 0;
  // With 40 quests there are 3 pages, and page 2 starts at index 34, fills 6 rows and leaves 11
  // hidden. A page outside the range fills no row.
  for (int64_t i = int64_t(page) * kRows; i >= 0 && i < n && row < kRows; ++i) {
    m_rows[row]->SetQuest(*listed[size_t(i)]);
    m_rows[row++]->Show(true);
  }
  for (; row < kRows; ++row) m_rows[row]->Show(false);
}

void CLaptopQuestLogWindow::SelectQuest(int32_t questId) {
  m_selected = questId;
  // Relies on the detail elements being adjacent in the enum, from kSelName to kSelReportButton,
  // and on the enum matching the order of kLogNames.
  for (uint32_t k = kSelName; k <= kSelReportButton; ++k) m_table.Show(k, questId != -1);
  if (questId == -1) return;
  Logic::BK::CWorld* world = World();
  const Logic::BK::SQuestState* quest = world != nullptr ? world->GetQuests().FindQuest(questId) : nullptr;
  // A reportFile of -1 marks a quest without a report, whose view, text and button are hidden
  // again after the loop above showed them.
  const bool report = quest != nullptr && quest->definition->reportFile != -1;
  if (!report) {
    m_table.Show(kSelReportView, false);
    m_table.Show(kSelReportText, false);
    m_table.Show(kSelReportButton, false);
  }
  m_table.SetText(kSelName, Text(kTextQuests, questId));
  if (quest == nullptr) return;
  m_table.SetText(kSelDesc, Text(kTextQuests, questId + GetDescriptionOffset(quest->state, quest->met)));
  if (report)
    m_table.SetText(kSelReportText, Text(kTextQuests, quest->definition->reportFile + kReportTexts));
}

bool CLaptopQuestLogWindow::OnCommand(bool, int32_t command, int32_t parameter) {
  switch (command) {
    case kCommandCloseReport:
      SetEnabled(true, true);
      m_report->Show(false);
      break;
    case kCommandSelect:
      SelectQuest(parameter);
      break;
    case kCommandPrevious:
      // This test and the one for the next page keep m_page between 0 and m_pages - 1. At either
      // end the command does nothing, so the selection stays too.
      if (m_page >= 1) ShowPage(m_page - 1);
      break;
    case kCommandNext:
      if (m_page < m_pages - 1) ShowPage(m_page + 1);
      break;
    case kCommandReport: {
      Logic::BK::CWorld* world = World();
      const Logic::BK::SQuestState* quest =
          world != nullptr && m_selected != -1 ? world->GetQuests().FindQuest(m_selected) : nullptr;
      const int32_t reportId = quest != nullptr ? quest->definition->reportFile : -1;
      const int32_t templateId = GetReportTemplate(reportId);
      // Leaves before the log is disabled. Otherwise a missing report would lock the log with no
      // popup to close. A quest that is not found or has no report also ends here, through id -1.
      if (templateId == -1) break;
      SetEnabled(false, true);
      m_report->ShowReport(reportId, templateId);
      break;
    }
    default:
      break;
  }
  // The log keeps every command.
  return true;
}

}  // namespace Client::Interface

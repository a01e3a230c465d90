// The laptop's quest files: the player's quests 17 to a page with status and days left, the chosen quest's
// description by its state, and the report popup of quests that have one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/client/interface/laptop/CLaptopBrowserURLWindow.h"

namespace Logic::BK {
struct SQuestState;
}

namespace Client::Interface {

// One row: name, status and days left; its button chooses the quest.
class CLaptopQuestHeaderWindow : public CLaptopPage {
 public:
  enum { kName, kStatus, kDaysLeft };
  static constexpr int32_t kActiveText = 559, kCompletedText = 560, kFailedText = 561, kDoneText = 562;

  CLaptopQuestHeaderWindow(CDesktop* desktop, const CUIRect& rect);
  void OnButtonConfigured(const std::string& name, CUIWindowButtonElement* button) override;
  void SetQuest(const Logic::BK::SQuestState& quest);

  CUIWindowButtonElement* GetButton() const { return m_button; }

 private:
  CUIWindowButtonElement* m_button = nullptr;
};

// A quest's report: its title over a template page.
class CLaptopQuestReportWindow : public CLaptopPage {
 public:
  static constexpr int32_t kCommandLink = 3011;

  CLaptopQuestReportWindow(CDesktop* desktop, const CUIRect& rect);
  void OnShow(bool shown) override;
  bool OnCommand(bool secondary, int32_t command, int32_t parameter) override;
  void ShowReport(int32_t reportId, int32_t templateId);

  CLaptopBrowserURLWindow* GetHost() const { return m_host; }

 private:
  CLaptopBrowserURLWindow* m_host;
};

class CLaptopQuestLogWindow : public CLaptopPage {
 public:
  static constexpr int kRows = 17;
  enum {
    kSelName,
    kSelDesc,
    kSelReportTitle,
    kSelReportView,
    kSelReportText,
    kSelReportButton,
    kPrevPage,
    kNextPage,
    kPageView
  };
  enum : int32_t {
    kCommandCloseReport = 3008,
    kCommandSelect = 3012,
    kCommandPrevious = 3013,
    kCommandNext = 3014,
    kCommandReport = 3015
  };
  static constexpr int32_t kReportTexts = 10000;

  // The template of a report id; -1 for one the table does not hold.
  static int32_t GetReportTemplate(int32_t reportId);
  // The offset of the description text for a quest's state and done flag.
  static int32_t GetDescriptionOffset(int32_t state, bool done);

  CLaptopQuestLogWindow(CDesktop* desktop, const CUIRect& rect);
  void OnShow(bool shown) override;
  bool OnCommand(bool secondary, int32_t command, int32_t parameter) override;
  void ShowPage(int32_t page);
  void SelectQuest(int32_t questId);
  // The quests the log lists, in its order.
  std::vector<const Logic::BK::SQuestState*> CollectQuests() const;

  int32_t GetPage() const { return m_page; }
  int32_t GetPageCount() const { return m_pages; }
  int32_t GetSelected() const { return m_selected; }
  CLaptopQuestHeaderWindow* GetRow(int i) const { return i >= 0 && i < kRows ? m_rows[i] : nullptr; }
  CLaptopQuestReportWindow* GetReport() const { return m_report; }

 private:
  CLaptopQuestHeaderWindow* m_rows[kRows] = {};
  int32_t m_page = 0;
  int32_t m_pages = 1;
  CLaptopQuestReportWindow* m_report;
  int32_t m_selected = -1;
};

}  // namespace Client::Interface

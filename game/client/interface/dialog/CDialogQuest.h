// Talking to a quest giver: the pages of an offered quest with their two answers, then taking or declining
// it; or reporting on a running quest, which hands it in when its conditions are met.
#pragma once

#include "game/client/interface/dialog/CDialog.h"

namespace Logic::BK {
struct SQuestState;
}

namespace Client::Interface {

class CDialogQuest : public CDialog {
 public:
  enum ESubState : int32_t { kOffer = 0, kReportMet, kReportNotMet, kReportElsewhere };
  static constexpr float kStepSeconds = 0.2f;
  static constexpr int32_t kMaxPages = 8;

  using CDialog::CDialog;

  bool OnAnswer(int32_t answer) override;
  void Start() override;
  void Update(float seconds) override;
  // After Begin: the quest and the character id of the soldier who talks.
  void BeginWith(Logic::BK::SQuestState& quest, int32_t soldierId);
  void Step(int32_t step);

  int32_t GetStage() const { return m_stage; }
  int32_t GetSubState() const { return m_subState; }
  int32_t GetPage() const { return m_page; }
  int32_t GetPageCount() const { return m_pageCount; }
  int32_t GetQuestId() const { return m_questId; }

 private:
  const std::u16string& QuestText(int32_t base) const;
  void PlayQuestLine(int32_t page);
  Logic::BK::CWorldCharacter* FindSoldierCharacter() const;

  int32_t m_stage = 0;
  int32_t m_subState = kOffer;
  int32_t m_page = 0;
  int32_t m_soldierId = -1;
  int32_t m_questId = -1;
  int32_t m_pageCount = 1;
};

}  // namespace Client::Interface

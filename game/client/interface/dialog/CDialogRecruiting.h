// Talking to a character who would join the squad: he asks, the player answers yes or no, and on yes the
// rules take him into the squad of the soldier who talked to him.
#pragma once

#include <string>

#include "game/client/interface/dialog/CDialog.h"

namespace Client::Interface {

class CDialogRecruiting : public CDialog {
 public:
  enum EStage : int32_t { kOpening = 0, kAsking, kRefused, kAccepted };
  static constexpr float kStepSeconds = 0.4f;

  using CDialog::CDialog;

  bool OnAnswer(int32_t answer) override;
  void Start() override;
  void Update(float seconds) override;
  // After Begin: the soldier who talks.
  void BeginWith(const std::string& soldierName);
  void Step(int32_t stage);

  int32_t GetStage() const { return m_stage; }
  const std::string& GetSoldierName() const { return m_soldierName; }

 private:
  int32_t m_stage = kOpening;
  int32_t m_textNumber = 0;
  std::string m_soldierName;
};

}  // namespace Client::Interface

// Hiring a mercenary by telephone: the call rings, connects, the mercenary greets and waits for the
// player's offer (with three remarks while he is kept waiting), refuses or accepts, and the call ends.
#pragma once

#include "game/client/interface/dialog/CDialog.h"

namespace Client::Interface {

class CDialogHiring : public CDialog {
 public:
  enum EStage : int32_t { kRinging = 0, kConnecting, kTalking, kEnded };
  enum ESubState : int32_t { kOffer = 0, kSecondRemark, kConfirm, kDone };
  static constexpr float kStageSeconds = 2.5f;
  static constexpr float kIdleSeconds = 11.0f;
  static constexpr float kClosingDelay = 2.5f;

  using CDialog::CDialog;

  bool OnAnswer(int32_t answer) override;
  void Start() override;
  void Update(float seconds) override;

  void SetStage(int32_t stage);

  int32_t GetStage() const { return m_stage; }
  int32_t GetSubState() const { return m_subState; }
  int32_t GetIdleCount() const { return m_idleCount; }
  float GetIdleTimer() const { return m_idleTimer; }
  float GetCountdown() const { return m_countdown; }
  bool IsHired() const { return m_hired; }
  // True once the player's offer was refused or the world turned the hire down.
  bool WasRefused() const { return m_refused; }

 private:
  // kind: 0 hated, 1 disliked, 2 liked; the index (0 or 1) of the first of the two names of that kind whose
  // character serves the player on the world map, -1 for none.
  int32_t FindRelation(int32_t kind) const;
  void Refuse(float lineSeconds);
  void Hire();
  void StartCountdown(float lineSeconds);

  int32_t m_stage = kRinging;
  int32_t m_subState = kOffer;
  int32_t m_idleCount = 0;
  float m_idleTimer = 0.0f;
  float m_countdown = -1.0f;
  bool m_hired = false;
  bool m_refused = false;
};

}  // namespace Client::Interface

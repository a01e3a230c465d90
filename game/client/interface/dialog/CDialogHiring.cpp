/*
 * Runs a hiring call as a small state machine. The stage leads from ringing through connecting and
 * talking to the end, and while talking a sub-state tracks how far the negotiation has come.
 * Update drives everything that depends on time: the stage changes, the remarks to a silent player
 * and the countdown that ends the call after a closing line. OnAnswer drives the negotiation, and
 * Hire and Refuse both finish it by starting that countdown.
 */
#include "game/client/interface/dialog/CDialogHiring.h"

#include <algorithm>

#include "engine/ui/UIFormat.h"
#include "game/client/interface/CDesktop.h"
#include "game/game/tactical/CAudio.h"
#include "game/logic/data/CCharacterDefinition.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/CWorldFinances.h"
#include "game/logic/strategic/CWorldTroopManager.h"

namespace Client::Interface {

namespace {

constexpr int32_t kStatusText = 1200;  // + stage
constexpr int32_t kHireText = 1195, kHangUpText = 1196, kEndText = 1197, kContinueText = 1198;
constexpr int32_t kArrivalAtStartText = 1452, kArrivalText = 1451;
// The call ended without a contract.
constexpr int32_t kNotHiredText = 2150;
constexpr int32_t kArrivalAtStartHours = 12, kArrivalDayHours = 36;
constexpr size_t kArrivalLength = 512;
constexpr int32_t kCallHangUpSound = 10;

// Keys for CDialog::PlayLine; a key without a row in its table would play nothing and return 0.
// The lines for a hated, disliked or liked comrade are the ones played with a variant.
enum : int32_t {
  kGreeting = 21,
  kControlTooLow = 31,
  kTooManyLost = 32,
  kNoMoney = 24,
  kIdleFirst = 25,
  kIdleSecond = 26,
  kIdleThird = 27,
  kHired = 28,
  kHatedLine = 30,
  kDislikedLine = 33,
  kLikedLine = 34,
};
constexpr int32_t kCallLighting = 2;
constexpr int32_t kImpatientIdle = 2;

}  // namespace

void CDialogHiring::Start() {
  // Any negative value means that no countdown is running.
  m_countdown = -1.0f;
  m_stage = kRinging;
  m_subState = kOffer;
  m_idleCount = 0;
  m_idleTimer = 0.0f;
  m_hired = false;
  m_refused = false;
  m_livePortrait = true;
  SetPortraitIdle(0);
  SetPortraitLighting(kCallLighting);
  SetStage(kRinging);
}

void CDialogHiring::SetStage(int32_t stage) {
  m_stage = stage;
  ClearAnswers();
  // The text id is derived from the stage number, so renumbering the stages would change which
  // status text appears.
  m_texts[kStatus] = MainText(kStatusText + stage);
  switch (stage) {
    case kRinging:
      m_shown[kStatus] = true;
      break;
    case kConnecting:
      // Asks for the voice one stage before the greeting plays it; the result is not used here.
      if (Game::BK::CAudio* audio = GetSources().audio; audio != nullptr && m_voice >= 0)
        audio->GetVoice(m_voice);
      break;
    case kTalking:
      m_connected = true;
      m_answers[0] = MainText(kHireText);
      m_answers[1] = MainText(kHangUpText);
      PlayLine(kGreeting);
      m_shown[kStatus] = false;
      m_shown[kName] = m_shown[kSpoken] = true;
      break;
    case kEnded: {
      m_shown[kStatus] = true;
      m_shown[kName] = m_shown[kSpoken] = false;
      Logic::BK::CWorld* world = GetWorld();
      if (m_hired && world != nullptr) {
        const bool atStart = world->IsOpeningPhase();
        // Outside the opening phase the hour of the day is taken off 36, which puts the arrival at
        // noon of the next day: at hour 15 it is 21 hours, at hour 0 it is 36.
        const int32_t hours =
            atStart ? kArrivalAtStartHours : kArrivalDayHours - int32_t(world->seconds / 3600 % 24);
        m_texts[kSpoken] = FormatWideChecked(
            MainText(atStart ? kArrivalAtStartText : kArrivalText),
            {SUIFormatArgument::Text(WideName(m_name)), SUIFormatArgument::Integer(hours)}, kArrivalLength);
        m_shown[kSpoken] = true;
      } else if (m_refused) {
        // The player learns that no contract came about, not that his man is on the way.
        m_texts[kSpoken] = FormatWideChecked(MainText(kNotHiredText),
                                             {SUIFormatArgument::Text(WideName(m_name))}, kArrivalLength);
        m_shown[kSpoken] = true;
      }
      m_connected = false;
      m_answers[1] = MainText(kEndText);
      // Makes the next OnAnswer return false, which closes the dialogue.
      m_idleCount = 3;
      StopVoice();
      if (CDesktop* desktop = GetDesktop()) desktop->PlaySound(kCallHangUpSound);
      break;
    }
    default:
      break;
  }
}

void CDialogHiring::Update(float seconds) {
  if (m_stage == kRinging || m_stage == kConnecting) {
    if (m_lineTimer > kStageSeconds) {
      m_lineTimer = 0.0f;
      // Counts on the stages being numbered in sequence. The timer is reset first so that the new
      // stage gets its full time.
      SetStage(m_stage + 1);
    }
  } else if (m_stage == kTalking && m_subState != kDone) {
    // Once the sub-state is kDone the idle remarks stop and only the countdown below can end the
    // call from here.
    m_idleTimer += seconds;
    if (m_idleTimer > kIdleSeconds) {
      m_idleTimer = 0.0f;
      ++m_idleCount;
      float length = 0.0f;
      switch (m_idleCount) {
        case 1:
          length = PlayLine(kIdleFirst);
          break;
        case 2:
          SetPortraitIdle(kImpatientIdle);
          length = PlayLine(kIdleSecond);
          break;
        case 3:
          length = PlayLine(kIdleThird);
          // After the third remark OnAnswer returns false at once, so no choices are offered any
          // more. One more idle period ends the call.
          ClearAnswers();
          break;
        default:
          SetStage(kEnded);
          break;
      }
      // A long remark is heard out before the next one.
      if (m_idleCount <= 3 && length > kIdleSeconds)
        m_idleTimer = kIdleSeconds - length - (m_idleCount == 3 ? 1.0f : 0.0f);
    }
  }
  if (m_countdown >= 0.0f) {
    m_countdown -= seconds;
    if (m_countdown < 0.0f) {
      m_countdown = -1.0f;
      SetStage(kEnded);
    }
  }
}

// Returns which of the two names listed for this kind serves the player on side 0, the first match
// winning, or -1 for none. The callers use that index as the recording variant, so a match on the
// second name plays variant 1.
int32_t CDialogHiring::FindRelation(int32_t kind) const {
  Logic::BK::CWorld* world = GetWorld();
  if (world == nullptr || m_character == nullptr || kind < 0 || kind > 2) return -1;
  for (int32_t n = 0; n < 2; ++n) {
    const std::string& name = m_character->GetDefinition().relations[kind][n];
    if (name.empty() || !world->GetTroops().HasPlayerObject(name)) continue;
    const Logic::BK::CWorldCharacter* other = world->FindCharacter(name);
    if (other != nullptr && other->GetSide() == 0) return n;
  }
  return -1;
}

void CDialogHiring::StartCountdown(float lineSeconds) {
  // PlayLine returns -1 when nothing could be played; the clamp keeps the closing delay whole in
  // that case.
  m_countdown = std::max(lineSeconds, 0.0f) + kClosingDelay;
}

void CDialogHiring::Refuse(float lineSeconds) {
  m_answers[1] = MainText(kHangUpText);
  // Stops the idle remarks in Update while the refusal is heard. m_refused later selects the text
  // shown at the end.
  m_subState = kDone;
  m_refused = true;
  StartCountdown(lineSeconds);
}

void CDialogHiring::Hire() {
  Logic::BK::CWorld* world = GetWorld();
  bool accepted = false;
  if (world != nullptr && m_character != nullptr) {
    // A mercenary who serves already, or one dead or out of reach, signs no second contract.
    const bool free = (m_character->flags & Logic::BK::CHARFLAG_DEAD) == 0 &&
                      !world->GetTroops().HasPlayerObject(m_character->name);
    const int32_t fee = m_character->GetDefinition().values[Logic::BK::CHARVAL_HIRING_FEE];
    // The world is asked only for a free character, and its answer decides. Any failure, not just
    // a lack of money, is spoken as kNoMoney below.
    accepted = free && world->HireMercenary(fee, *m_character);
  }
  if (accepted) {
    StartCountdown(PlayLine(kHired));
    if (CDesktop* desktop = GetDesktop()) desktop->StopSound(kCallHangUpSound);
  } else {
    StartCountdown(PlayLine(kNoMoney));
    m_refused = true;
  }
  // Only a contract the world took makes the arrival text.
  m_hired = accepted;
  m_answers[1] = MainText(kHangUpText);
  m_subState = kDone;
}

bool CDialogHiring::OnAnswer(int32_t answer) {
  // Reached after the third idle remark or once the call has ended.
  if (m_idleCount >= 3) return false;
  m_idleTimer = 0.0f;
  m_idleCount = 0;
  ClearAnswers();
  switch (m_subState) {
    case kOffer:
      if (answer == 0) {
        Logic::BK::CWorld* world = GetWorld();
        const Logic::BK::CCharacterDefinition* definition =
            m_character ? &m_character->GetDefinition() : nullptr;
        const int32_t fee = definition ? definition->values[Logic::BK::CHARVAL_HIRING_FEE] : 0;
        const int32_t lostLimit = definition ? definition->values[Logic::BK::CHARVAL_HIRING_DEATH_RATE] : 0;
        const int32_t shareLimit = definition ? definition->values[Logic::BK::CHARVAL_HIRING_REPUTATION] : 0;
        // Money equal to the fee is enough. A missing world is treated like missing money.
        if (world == nullptr || world->GetFinances().GetMoney() < fee) {
          Refuse(PlayLine(kNoMoney));
          break;
        }
        // The order of the checks matters: a hated comrade always refuses, while a liked or
        // disliked one leads to a remark and then to Hire, bypassing the two limits below.
        const int32_t hated = FindRelation(0), disliked = FindRelation(1), liked = FindRelation(2);
        if (hated >= 0) {
          Refuse(PlayLine(kHatedLine, hated));
        } else if (liked >= 0) {
          PlayLine(kLikedLine, liked);
          m_answers[1] = MainText(kContinueText);
          // With both a liked and a disliked comrade present, the second remark follows on the
          // next answer, before the contract.
          m_subState = disliked >= 0 ? kSecondRemark : kConfirm;
        } else if (disliked >= 0) {
          PlayLine(kDislikedLine, disliked);
          m_answers[1] = MainText(kContinueText);
          m_subState = kConfirm;
        } else if (lostLimit > 0 && world->CountLostMercenaries() > lostLimit) {
          Refuse(PlayLine(kTooManyLost));
        } else if (shareLimit > 0 && world->GetControlPercentage() < shareLimit) {
          Refuse(PlayLine(kControlTooLow));
        } else {
          Hire();
        }
      } else {
        SetStage(kEnded);
      }
      break;
    case kSecondRemark:
      // Looked up again because the earlier result was not kept.
      if (const int32_t disliked = FindRelation(1); disliked >= 0) {
        PlayLine(kDislikedLine, disliked);
        m_answers[1] = MainText(kContinueText);
      }
      m_subState = kConfirm;
      break;
    case kConfirm:
      // The answer's number is not examined here; any answer goes on to the contract.
      Hire();
      break;
    default:
      SetStage(kEnded);
      break;
  }
  return true;
}

}  // namespace Client::Interface

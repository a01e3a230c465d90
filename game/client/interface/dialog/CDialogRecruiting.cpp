/*
 * Leads a recruiting talk from the opening line through the question to a yes or no and a closing
 * answer. BeginWith needs the character set by Begin, speaks the opening and waits; Update then
 * offers the answers, and OnAnswer picks the branch. The character joins only when the closing
 * answer of the accepted stage is given, not at the yes itself.
 */
#include "game/client/interface/dialog/CDialogRecruiting.h"

#include "game/game/tactical/CAudio.h"
#include "game/logic/data/CCharacterDefinition.h"
#include "game/logic/strategic/CSystem.h"
#include "game/logic/strategic/CWorldCharacter.h"

namespace Client::Interface {

namespace {

// Character texts, numbered from the character's text number.
constexpr int32_t kOpeningText = 2028, kYesText = 2832, kNoText = 2631, kRefusedText = 2229,
                  kRecruitAcceptedText = 2430;
constexpr int32_t kRecruitCloseText = 551;
enum : int32_t { kAcceptLine = 35, kRefuseLine = 36, kOpeningLine = 37 };
constexpr uint32_t kRecruitLighting = 3;

}  // namespace

void CDialogRecruiting::Start() {
  m_stage = kOpening;
  m_livePortrait = false;
  SetPortraitIdle(0);
  SetPortraitLighting(kRecruitLighting);
}

void CDialogRecruiting::BeginWith(const std::string& soldierName) {
  m_stage = kOpening;
  m_soldierName = soldierName;
  // Each text id is a base plus this number: with 3 the opening is 2031, the yes 2835 and the
  // refusal 2232. Without a character the number is 0.
  m_textNumber = m_character ? m_character->GetDefinition().values[Logic::BK::CHARVAL_TEXT_INDEX] : 0;
  m_connected = true;
  m_shown[kSpoken] = true;
  if (Game::BK::CAudio* audio = GetSources().audio; audio != nullptr && m_voice >= 0)
    audio->GetVoice(m_voice);
  PlayLine(kOpeningLine, 0);
  m_texts[kSpoken] = CharacterText(kOpeningText + m_textNumber);
}

void CDialogRecruiting::Step(int32_t stage) {
  ClearAnswers();
  switch (stage) {
    case kAsking:
      m_answers[0] = CharacterText(kYesText + m_textNumber);
      m_answers[1] = CharacterText(kNoText + m_textNumber);
      // The same words as in BeginWith, so the opening stays readable while the answers appear.
      m_texts[kSpoken] = CharacterText(kOpeningText + m_textNumber);
      break;
    case kRefused:
      m_answers[1] = MainText(kRecruitCloseText);
      PlayLine(kRefuseLine);
      m_texts[kSpoken] = CharacterText(kRefusedText + m_textNumber);
      break;
    case kAccepted:
      m_answers[1] = MainText(kRecruitCloseText);
      PlayLine(kAcceptLine);
      m_texts[kSpoken] = CharacterText(kRecruitAcceptedText + m_textNumber);
      break;
    default:
      break;
  }
  m_stage = stage;
}

void CDialogRecruiting::Update(float) {
  // Runs once, as Step leaves kOpening; the short wait keeps the answers hidden at first.
  if (m_stage == kOpening && m_lineTimer > kStepSeconds) {
    m_lineTimer = 0.0f;
    Step(kAsking);
  }
}

bool CDialogRecruiting::OnAnswer(int32_t answer) {
  switch (m_stage) {
    case kAsking:
      // Any answer other than 0 counts as a no.
      Step(answer == 0 ? kAccepted : kRefused);
      return true;
    case kRefused:
      return false;
    case kAccepted:
      // Without rules or a character the talk still closes, but nobody is recruited.
      if (Logic::BK::CSystem* rules = GetSources().rules; rules != nullptr && m_character != nullptr)
        rules->RecruitInLevel(*m_character, m_soldierName);
      return false;
    default:
      // During the opening an answer is ignored and the talk stays open.
      return true;
  }
}

}  // namespace Client::Interface

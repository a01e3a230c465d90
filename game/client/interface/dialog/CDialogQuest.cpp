/*
 * Runs a quest talk as a small state machine: BeginWith picks the sub-state from the quest's
 * state, and Step fills the texts and answers of a stage. Update leaves stage 0 by the line timer;
 * after that OnAnswer drives the talk, turning pages, moving to the closing stages 2 or 3, or
 * returning false to end it. The world's quest is changed only when the closing answer of stage 2
 * is given, so until then an accepted offer or a finished report has no effect on it.
 */
#include "game/client/interface/dialog/CDialogQuest.h"

#include <algorithm>

#include "game/client/interface/CDesktop.h"
#include "game/client/interface/elements/CPortraitRenderer.h"
#include "game/game/tactical/CAudio.h"
#include "game/logic/data/CQuestDefinition.h"
#include "game/logic/strategic/CSystem.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/CWorldQuestManager.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CSystemLevelInstance.h"

namespace Client::Interface {

namespace {

// Quest texts, numbered from the quest id; a page's texts 3003 apart.
constexpr int32_t kPageText = 11124, kFirstAnswer = 12125, kSecondAnswer = 13126, kPageStep = 3003;
constexpr int32_t kAcceptedText = 36149, kDeclinedText = 37150, kMetText = 35148, kNothingText = 38151,
                  kNotMetText = 41154, kReportAnswer = 39152, kCompletedText = 40153;
constexpr int32_t kQuestCloseText = 551;
// Portrait talk number for each page. PlayQuestLine checks the range because kMaxPages allows an
// eighth page, which has no entry here and leaves the portrait as it is.
constexpr int32_t kPageTalk[] = {6, 8, 7, 9, 7, 6, 9};
constexpr uint32_t kQuestLighting = 3;

}  // namespace

// Returns a reference, so the empty fallback is static and stays valid after the call when there
// is no desktop.
const std::u16string& CDialogQuest::QuestText(int32_t base) const {
  static const std::u16string kNone;
  return GetDesktop() ? GetDesktop()->GetText(kTextQuests, base + m_questId) : kNone;
}

void CDialogQuest::Start() {
  m_stage = 0;
  m_subState = kOffer;
  m_livePortrait = false;
  SetPortraitIdle(0);
  SetPortraitLighting(kQuestLighting);
}

// A level's combat is searched first; the world is the fallback both outside a level and when the
// combat has no player of that id. Null when neither knows him.
Logic::BK::CWorldCharacter* CDialogQuest::FindSoldierCharacter() const {
  Logic::BK::CSystem* rules = GetSources().rules;
  Logic::BK::CSystemLevelInstance* instance = rules ? rules->GetLevelInstance() : nullptr;
  if (Logic::BK::CPlayer* soldier = instance ? instance->GetCombat().GetPlayer(m_soldierId) : nullptr)
    return &soldier->GetCharacter();
  // Outside a level the soldier is the world's character of that id.
  Logic::BK::CWorld* world = GetWorld();
  return world ? world->FindCharacterById(m_soldierId) : nullptr;
}

void CDialogQuest::PlayQuestLine(int32_t page) {
  Game::BK::CAudio* audio = GetSources().audio;
  Game::BK::CAudioVoice* voice = audio && m_voice >= 0 ? audio->FindVoice(m_voice) : nullptr;
  // Without a voice the length stays -1, and the portrait is still told to talk.
  const float seconds = voice ? voice->PlayQuestLine(m_questId, 0, page) : -1.0f;
  if (page >= 0 && page < int32_t(std::size(kPageTalk))) SetPortraitTalk(kPageTalk[page], seconds);
}

// Keeps only the quest's id, not the reference; OnAnswer looks the quest up again before it
// changes anything.
void CDialogQuest::BeginWith(Logic::BK::SQuestState& quest, int32_t soldierId) {
  m_stage = 0;
  m_subState = kOffer;
  m_page = 0;
  m_soldierId = soldierId;
  m_questId = quest.definition ? quest.definition->id : -1;
  // The third number of a quest's header counts its pages.
  m_pageCount = std::clamp(quest.definition ? quest.definition->headerValue : 1, 1, kMaxPages);
  // The lines of all pages are loaded here, before PlayQuestLine asks for the first one.
  if (Game::BK::CAudio* audio = GetSources().audio; audio != nullptr && m_voice >= 0) {
    audio->GetVoice(m_voice);
    if (Game::BK::CAudioVoice* voice = audio->FindVoice(m_voice))
      voice->LoadQuestLines(m_questId, m_pageCount);
  }
  // An available quest is an offer and shows no text until Update takes the first step. A quest in
  // another state is treated as a report and speaks at once.
  if (quest.state == Logic::BK::QUEST_AVAILABLE) {
    m_texts[kSpoken].clear();
  } else {
    const Logic::BK::CQuestDefinition* definition = quest.definition;
    // An empty destination means that whoever is spoken to takes the report; otherwise his name
    // has to match.
    const bool atGiver =
        definition && (definition->destinationNpc.empty() || definition->destinationNpc == m_name);
    if (atGiver) {
      Logic::BK::CWorld* world = GetWorld();
      Logic::BK::CWorldCharacter* soldier = FindSoldierCharacter();
      // With no world or no soldier to check, the conditions count as met.
      const bool met = world == nullptr || soldier == nullptr ||
                       world->GetQuests().AreConditionsMetByCharacter(m_questId, *soldier);
      m_subState = met ? kReportMet : kReportNotMet;
      m_texts[kSpoken] = QuestText(met ? kMetText : kNotMetText);
    } else {
      m_subState = kReportElsewhere;
      m_texts[kSpoken] = QuestText(kNothingText);
    }
    PlayQuestLine(0);
  }
  m_connected = true;
  m_shown[kSpoken] = true;
}

void CDialogQuest::Update(float) {
  // Fires once, because Step moves the stage away from 0. The window advances m_lineTimer before
  // each call.
  if (m_stage == 0 && m_lineTimer > kStepSeconds) {
    m_lineTimer = 0.0f;
    Step(1);
  }
}

// Answers are cleared first, since a stage may set only one and the other would keep the words of
// the stage before.
void CDialogQuest::Step(int32_t step) {
  ClearAnswers();
  switch (m_subState) {
    case kOffer:
      if (step == 1) {
        // Quest 5 on page 2 reads text 11124 + 2 * 3003 + 5 = 17135. Pages stop at index 7 because
        // index 8 would begin at 35148, which is kMetText.
        const int32_t offset = kPageStep * m_page;
        m_texts[kSpoken] = QuestText(kPageText + offset);
        m_answers[0] = QuestText(kFirstAnswer + offset);
        m_answers[1] = QuestText(kSecondAnswer + offset);
        PlayQuestLine(m_page);
      } else if (step == 2) {
        m_texts[kSpoken] = QuestText(kAcceptedText);
        m_answers[1] = MainText(kQuestCloseText);
      } else if (step == 3) {
        m_texts[kSpoken] = QuestText(kDeclinedText);
        m_answers[1] = MainText(kQuestCloseText);
      }
      break;
    case kReportMet:
      if (step == 1) {
        m_answers[1] = QuestText(kReportAnswer);
      } else if (step == 2) {
        m_texts[kSpoken] = QuestText(kCompletedText);
        m_answers[1] = MainText(kQuestCloseText);
      }
      break;
    default:
      // Nothing to hand in: one answer closes.
      m_answers[1] = MainText(kQuestCloseText);
      // Goes straight to the closing stage whatever step was asked for. Returning here skips the
      // assignment below, which would leave stage 1, where OnAnswer keeps a kReportNotMet talk
      // open.
      m_stage = 2;
      return;
  }
  m_stage = step;
}

bool CDialogQuest::OnAnswer(int32_t answer) {
  Logic::BK::CWorld* world = GetWorld();
  Logic::BK::SQuestState* quest = world ? world->GetQuests().FindQuest(m_questId) : nullptr;
  if (m_stage == 2) {
    // The offer was already accepted on its last page; the quest becomes active with this closing
    // answer.
    if (m_subState == kOffer && quest != nullptr) {
      quest->state = Logic::BK::QUEST_ACTIVE;
      world->GetQuests().MarkChanged(*quest);
    } else if (m_subState == kReportMet && world != nullptr) {
      world->GetQuests().CompleteQuest(m_questId, FindSoldierCharacter());
    }
    return false;
  }
  // A declined offer closes without touching the quest, so it keeps its state.
  if (m_stage == 3) return false;
  switch (m_subState) {
    case kOffer:
      if (answer == 1) {
        Step(3);
      } else if (++m_page >= m_pageCount) {
        Step(2);
      } else {
        Step(1);
      }
      return true;
    case kReportMet:
      Step(2);
      return true;
    case kReportElsewhere:
      return false;
    default:
      return true;
  }
}

}  // namespace Client::Interface

/*
 * Holds the ending chain as free functions over step numbers, and the screen that presents one
 * step. GetFirstEndingStep chooses the entry point, ReadEndingFacts samples the world, and
 * GetNextEndingStep walks on from there; the remaining functions map a step to its video, picture
 * and text. The screen shows either a video or a picture in the same rectangle, and its setters
 * keep the two from appearing together.
 */
#include "game/client/interface/gameover/CGameOverScreen.h"

#include "engine/ui/CUIWindowElement.h"
#include "game/client/interface/CVideo.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/CWorldQuestManager.h"

namespace Client::Interface {

namespace {
const char* const kGameOverNames[] = {"GO_Picture", "GO_Text", "GO_Next", "GO_Frame"};
// Indexed by step, each row giving the outro number and the text id. Rows must stay in step order,
// since the functions below use literal step numbers.
const SEndingStep kEndingTable[kEndingSteps] = {
    {5, 1331},  {0, 1332},  {3, 1333},  {4, 1334},  {2, 1335},  {1, 1336},  {6, 1337},
    {-1, 1409}, {-1, 1406}, {-1, 1407}, {-1, 1408}, {-1, 1424}, {-1, 1421}, {-1, 1422},
    {-1, 1423}, {-1, 1454}, {0, 1455},  {0, 1456},  {1, 1457},  {2, 1458},  {4, 1337}};
constexpr int kFirstAoStep = 15;
}  // namespace

SEndingStep GetEndingStep(int step) {
  return step >= 0 && step < kEndingSteps ? kEndingTable[step] : SEndingStep{-1, -1};
}

std::string GetEndingVideo(int step) {
  const SEndingStep row = GetEndingStep(step);
  if (row.outro < 0) return {};
  // Outro numbers restart in the second campaign, so the prefix tells them apart: step 1 gives
  // "outro_0" and step 16 gives "outro_ao_0".
  return std::string(step >= kFirstAoStep ? "outro_ao_" : "outro_") + std::to_string(row.outro);
}

bool GetEndingPicture(int step, std::string& texture, bool& upperHalf) {
  if (step >= 7 && step <= 14) {
    // Four steps share each texture: 7 to 10 give 1 (4/4 up to 7/4) and 11 to 14 give 2 (8/4 up to
    // 11/4). Only the first step of each group uses the upper half.
    texture = "ui_ending_gfx_dlc" + std::to_string((step - 6 + 3) / 4);
    upperHalf = step == 7 || step == 11;
    return true;
  }
  if (step == kFirstAoStep) {
    texture = "ui_ending_gfx_3";
    upperHalf = true;
    return true;
  }
  return false;
}

int GetFirstEndingStep(bool mainQuestsCompleted, bool ao, const Logic::BK::SContentPair* content) {
  const int won = mainQuestsCompleted ? 1 : 0;
  // The package is tested before the second campaign flag, so package 5 or 6 decides the step even
  // when ao is set.
  if (content && content->contentId == 6) return won ? 12 : 11;
  if (content && content->contentId == 5) return won ? 8 : 7;
  // Without those packages this gives 0 or 1 in the first campaign and 15 or 16 in the second, the
  // higher number for a win.
  return won + (ao ? kFirstAoStep : 0);
}

SEndingFacts ReadEndingFacts(Logic::BK::CWorld* world) {
  SEndingFacts facts;
  if (!world) return facts;
  const Logic::BK::CWorldCharacter* orvald = world->FindCharacter("Orvald");
  // A character or quest that is not found leaves its fact false, as does a null world.
  facts.orvaldDead = orvald && (orvald->flags & Logic::BK::CHARFLAG_DEAD);
  Logic::BK::CWorldQuestManager& quests = world->GetQuests();
  const Logic::BK::SQuestState* quest28 = quests.FindQuest(28);
  facts.quest28Active = quest28 && quest28->state == Logic::BK::QUEST_ACTIVE;
  const Logic::BK::SQuestState* quest517 = quests.FindQuest(517);
  facts.quest517Completed = quest517 && quest517->state == Logic::BK::QUEST_COMPLETED;
  return facts;
}

// A won first campaign runs 1, then 2 or 3, then 4 or 5, then 6 and the menu. A won second
// campaign runs 16, 17, then 18 or 19, then 20. Steps 0, 4, 5, 7, 10, 11 and 14 fall to the
// default and close with 6.
int GetNextEndingStep(int step, const SEndingFacts& facts) {
  switch (step) {
    case 1:
      return facts.orvaldDead ? 3 : 2;
    case 2:
    case 3:
      return facts.quest28Active ? 4 : 5;
    case 8:
    case 9:
    case 12:
    case 13:
      return step + 1;
    case 15:
    case 18:
    case 19:
      return 20;
    case 16:
      return 17;
    case 17:
      return facts.quest517Completed ? 19 : 18;
    case 6:
    case 20:
    case kEndingNone:
      return kEndingBackToMenu;
    default:
      return 6;
  }
}

CGameOverScreen::CGameOverScreen(CDesktop* desktop, const CUIRect& rect, CUIDisplayVideoElement* video)
    : COptionsSubWindow(desktop, rect, 2, kGameOverNames, 4), m_videoElement(video) {
  Build(kTemplate, kLayer);
}

bool CGameOverScreen::Update(CUIControls& input, float seconds) {
  const bool handled = COptionsSubWindow::Update(input, seconds);
  // Drawn on every update into the rectangle of the picture element, which is hidden while a video
  // is set.
  if (m_video && m_videoElement) m_video->Draw(m_videoElement, m_table.GetRect(kPicture));
  return handled;
}

void CGameOverScreen::SetVideo(CVideo* video) {
  m_video = video;
  m_table.Show(kPicture, false);
}

void CGameOverScreen::SetPicture(CDspTexture* texture, const CUIRect& source) {
  m_table.Show(kPicture, false);
  if (!texture) return;
  // Reached only with a texture, so SetPicture(nullptr) after SetVideo keeps the video.
  m_video = nullptr;
  m_table.SetImage(kPicture, texture, source);
  m_table.Show(kPicture, true);
}

void CGameOverScreen::SetText(const std::u16string& text) {
  m_table.SetText(kText, text);
  m_table.Show(kFrame, !text.empty());
}

}  // namespace Client::Interface

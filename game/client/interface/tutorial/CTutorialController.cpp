/*
 * Drives the tutorial's text and result windows by polling the tutorial script. Update counts down
 * separate timers for the opening narration, the step text and the result report, then compares
 * the script's current step with m_shownStep. A change of step starts a wait, and the new text and
 * its narration follow when that wait runs out. The windows run their own fades and hide
 * themselves at the end. Start resets the timers and the shown step for a new run.
 */
#include "game/client/interface/tutorial/CTutorialController.h"

#include "game/client/interface/CDesktop.h"
#include "game/client/interface/tutorial/CTutorialWindows.h"
#include "game/game/tactical/CAudioTutorial.h"
#include "game/game/tactical/CSystem.h"
#include "game/game/tactical/CTutorialScript.h"
#include "game/logic/strategic/CSystem.h"

namespace Client::Interface {

namespace {

const char* const kMainNames[] = {"TUTORIAL_Title", "TUTORIAL_Text"};
const char* const kResultNames[] = {"TUTORIAL_Title", "TUTORIAL_Text", "TUTORIAL_Success", "TUTORIAL_Fail"};
constexpr float kTutorialFadeExponent = 4.0f, kTutorialFadeIn = 0.3f, kTutorialFadeOut = 0.4f;
// Both step waits must stay above kOldTextFadeSeconds, because the old text fades as the countdown
// crosses that mark: about 1 s into a 3.5 s wait, 0.5 s into a 3 s wait.
constexpr float kNextStepSeconds = 3.5f, kOldTextFadeSeconds = 2.5f, kBackStepSeconds = 3.0f;
constexpr float kSuccessSeconds = 4.0f, kFailureSeconds = 4.5f;
constexpr int32_t kSuccessSound = 21, kFailureSound = 20;
constexpr int kStepSet = 0, kSuccessSet = 1, kFailureSet = 2;

struct SNarration {
  int step, recording;
};
// A step without an entry is silent: step 22 gives recording 7, step 23 gives -1. Recording 0 is
// absent because Start plays it as the opening.
const SNarration kNarrations[] = {{0, 1},  {7, 2},  {9, 3},   {14, 4},  {22, 7},  {27, 5}, {30, 6},
                                  {34, 8}, {39, 9}, {46, 10}, {50, 11}, {52, 12}, {57, 13}};

}  // namespace

CTutorialMainWindow::CTutorialMainWindow(CDesktop* desktop, const CUIRect& rect, int32_t templateId,
                                         const char* const* names, uint32_t count)
    : CUIWindow(rect.left, rect.top, rect.right, rect.bottom, kUIInputTransparent),
      CUITemplatesVisitor(desktop),
      m_owner(desktop),
      m_elements(names, count) {
  m_fade.type = 0;
  m_fade.exponent = 0.0f;
  if (desktop != nullptr && desktop->GetTemplates() != nullptr)
    desktop->GetTemplates()->Instantiate(templateId, *this, this, 30);
}

CTutorialMainWindow::~CTutorialMainWindow() = default;

void CTutorialMainWindow::OnElementCreated(const std::string& name, CUIWindowElement* element) {
  m_elements.BindByName(name, element);
}

bool CTutorialMainWindow::Update(CUIControls& input, float seconds) {
  // Children get input once the window is fully shown, not during a fade. A false result means the
  // fade has ended in hiding, so the window is hidden for real and ShowStep can fade it in again.
  if (m_fade.Update(this, seconds))
    return m_fade.state == CUIFade::kShown ? CUIWindow::Update(input, seconds) : false;
  if (IsVisible()) Show(false);
  return false;
}

void CTutorialMainWindow::FadeIn() {
  m_fade.StartFadeIn(kTutorialFadeExponent, kTutorialFadeIn);
  // Alpha drops to zero before Show so that the window does not flash up opaque ahead of its fade.
  SetAlpha(0.0f, true);
  Show(true);
}

void CTutorialMainWindow::FadeOut() { m_fade.StartFadeOut(kTutorialFadeExponent, kTutorialFadeOut); }

void CTutorialMainWindow::ShowStep(int step) {
  // A window still on screen keeps its alpha and just changes text; step 7 reads help text 702.
  if (!IsVisible()) FadeIn();
  m_elements.SetText(1, m_owner->GetText(kTextHelp, 695 + step));
}

CTutorialResultWindow::CTutorialResultWindow(CDesktop* desktop, const CUIRect& rect)
    : CTutorialMainWindow(desktop, rect, 173, kResultNames, 4) {}

void CTutorialResultWindow::ShowResult(int step, bool success) {
  // Unlike ShowStep, this restarts the fade even if an earlier report is still up. Step 7 then
  // reads text 1104 on success or 903 on failure.
  FadeIn();
  m_elements.SetText(1, m_owner->GetText(kTextHelp, (success ? 1097 : 896) + step));
  m_elements.Show(2, success);
  m_elements.Show(3, !success);
}

CTutorialController::CTutorialController(CDesktop* desktop, const CUIRect& rect, Game::BK::CSystem* game)
    : m_game(game), m_desktop(desktop) {
  m_main = new CTutorialMainWindow(desktop, rect, 172, kMainNames, 2);
  m_result = new CTutorialResultWindow(desktop, rect);
  for (CUIWindow* window : {static_cast<CUIWindow*>(m_main), static_cast<CUIWindow*>(m_result)}) {
    window->Show(false);
    if (desktop != nullptr) desktop->AddChild(window);
  }
}

int CTutorialController::NarrationOf(int step) {
  for (const SNarration& n : kNarrations)
    if (n.step == step) return n.recording;
  return -1;
}

void CTutorialController::PlayNarration(int recording, int set) {
  if (m_game == nullptr) return;
  Game::BK::CAudioTutorial& audio = m_game->GetAudio().GetTutorial();
  if (audio.GetSet(set) != nullptr) audio.Play(recording, set);
}

float CTutorialController::Start() {
  m_stepTimer = -1.0f;
  // With -1, step 0 already counts as a step forward, and Update reports no success for it.
  m_shownStep = -1;
  m_resultTimer = -1.0f;
  m_introTimer = -1.0f;
  if (m_game != nullptr && m_game->GetAudio().GetTutorial().GetSet(kStepSet) != nullptr)
    m_introTimer = m_game->GetAudio().GetTutorial().Play(0, kStepSet);
  m_main->Show(false);
  m_result->Show(false);
  return m_introTimer;
}

void CTutorialController::HideWindows() {
  m_main->Show(false);
  m_result->Show(false);
  if (m_game != nullptr) m_game->GetAudio().GetTutorial().StopAll();
}

void CTutorialController::Update(float seconds) {
  Logic::BK::CSystem* rules = m_game ? m_game->GetRules() : nullptr;
  if (rules == nullptr || !rules->IsTutorial()) {
    HideWindows();
    return;
  }
  // Returning before the countdowns freezes them while an overlay is open.
  if (m_desktop != nullptr && m_desktop->GetOverlay() != nullptr) return;
  bool busy = false;
  if (m_introTimer > 0.0f) {
    m_introTimer -= seconds;
    busy = true;
  }
  if (m_stepTimer > 0.0f) {
    const float old = m_stepTimer;
    m_stepTimer -= seconds;
    busy = true;
    if (old > kOldTextFadeSeconds && m_stepTimer < kOldTextFadeSeconds) {
      m_main->FadeOut();
    } else if (m_stepTimer < 0.0f) {
      m_main->ShowStep(m_shownStep);
      const int recording = NarrationOf(m_shownStep);
      if (recording >= 0) PlayNarration(recording, kStepSet);
    }
  }
  // This timer does not set busy, so steps are still followed while a report is on screen.
  if (m_resultTimer > 0.0f) {
    m_resultTimer -= seconds;
    if (m_resultTimer < 0.0f) m_result->FadeOut();
  }
  Game::BK::CTutorialScript* tutorial = m_game->GetTutorial();
  if (tutorial == nullptr || tutorial->IsFinished()) {
    m_main->FadeOut();
    m_result->FadeOut();
    return;
  }
  if (busy) return;
  const int current = tutorial->GetCurrentStep();
  // A jump over several steps reports just the one last taken up: from 3 to 5, step 3 is reported
  // and 5 is shown next.
  if (m_shownStep < current) {
    m_mayReportFailure = true;
    m_stepTimer = kNextStepSeconds;
    if (m_shownStep >= 0) {
      m_result->ShowResult(m_shownStep, true);
      m_resultTimer = kSuccessSeconds;
      if (m_desktop != nullptr) m_desktop->PlaySound(kSuccessSound);
      PlayNarration(-1, kSuccessSet);
    }
    m_shownStep = current;
    return;
  }
  // State 0 can last many frames, so the flag allows one report until a step forward sets it
  // again. There is no return here, so a step back is handled in the same frame.
  if (m_mayReportFailure && tutorial->GetState() == 0) {
    m_mayReportFailure = false;
    m_result->ShowResult(tutorial->GetFailedStep(), false);
    m_resultTimer = kFailureSeconds;
    if (m_desktop != nullptr) m_desktop->PlaySound(kFailureSound);
    PlayNarration(-1, kFailureSet);
  }
  if (current < m_shownStep) {
    m_shownStep = current;
    m_stepTimer = kBackStepSeconds;
  }
}

}  // namespace Client::Interface

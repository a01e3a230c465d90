/*
 * Draws the loading picture from inside the load's progress calls. Prepare comes first and sets
 * title, picture and tip; each OnProgress then renders one interface frame and runs a device frame
 * for the view. The view's End is given this object as post-render step, and OnFinishPostRender
 * flushes the interface drawing there. OnProgress also pumps messages, ticks the timer and updates
 * the audio between the steps.
 */
#include "game/client/interface/mainmenu/CLevelLoadingScreen.h"

#include "code_shared/base/CBaseTimer.h"
#include "engine/display/CDspMain.h"
#include "engine/display/CDspView.h"
#include "game/client/CFadeQuad.h"
#include "game/client/CGameApplication.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/interface/CUITemplatesLookup.h"
#include "game/game/tactical/CAudio.h"
#include "game/game/tactical/CPresentationRandom.h"
#include "platform/win32/WinCrt.h"

namespace Client::Interface {

namespace {

const char* const kLoadingNames[] = {"LS_Location", "LS_Tip", "LS_Picture", "LS_Ring", "LS_Debug"};
constexpr int32_t kLoadingTemplate = 154;
const int32_t kPictures[] = {385, 403, 404, 405};
constexpr int32_t kFirstTip = 326;
constexpr float kRingStep = 1.0f / 30.0f;
constexpr int16_t kCell = 48;

}  // namespace

CLevelLoadingScreen::CLevelLoadingScreen(CDspView* view, CFadeQuad* fadeQuad, CDesktop* desktop,
                                         Game::BK::CAudio* audio)
    : CUIWindow(desktop ? desktop->GetRect().left : 0, desktop ? desktop->GetRect().top : 0,
                desktop ? desktop->GetRect().right : 0, desktop ? desktop->GetRect().bottom : 0, 0),
      CUITemplatesVisitor(desktop),
      m_owner(desktop),
      m_fadeQuad(fadeQuad),
      m_view(view),
      m_audio(audio),
      m_elements(kLoadingNames, 5) {
  if (desktop != nullptr && desktop->GetTemplates() != nullptr)
    desktop->GetTemplates()->Instantiate(kLoadingTemplate, *this, this, 0);
  // The debug line is never shown; a template without it is fine.
  m_elements.Show(4, false);
}

CLevelLoadingScreen::~CLevelLoadingScreen() = default;

void CLevelLoadingScreen::OnElementCreated(const std::string& name, CUIWindowElement* element) {
  m_elements.BindByName(name, element);
}

// Frame 10000 lies in column 10000 % 8 = 0 and row 1250 % 4 = 2, which gives left 48, top 96,
// right 0 and bottom 144.
CUIRect CLevelLoadingScreen::RingCell(int32_t frame) {
  const int16_t column = int16_t(frame % 8), row = int16_t(frame / 8 % 4);
  return {int16_t((column + 1) * kCell), int16_t(row * kCell), int16_t(column * kCell),
          int16_t(row * kCell + kCell)};
}

void CLevelLoadingScreen::Prepare(const std::u16string& title) {
  // The screen outlives its loads: each one starts from an empty progress.
  Reset();
  m_steps.Clear();
  m_title = title;
  m_elements.SetText(0, title);
  const int32_t picture = kPictures[Game::BK::PresentationRand() % 4];
  if (const CUITemplates* templates = m_owner ? m_owner->GetTemplates() : nullptr) {
    // Without an image for the number, the element and m_pictureId keep what the previous load
    // gave them.
    if (const CUIStyleImage* image = CUITemplatesLookup::GetImage(picture, *templates)) {
      m_elements.SetImage(2, image->texture, image->source);
      m_pictureId = picture;
    }
  }
  // Tips are consecutive help texts: index 0 is text 326 and index 35 is text 361.
  if (m_owner != nullptr) m_elements.SetText(1, m_owner->GetText(kTextHelp, kFirstTip + m_hintIndex));
  ++m_hintIndex;
  // After index 35 the tips start over. The unsigned comparison also brings a negative index,
  // which SetHintIndex accepts, back to 0.
  if (uint32_t(m_hintIndex) >= uint32_t(kTips)) m_hintIndex = 0;
}

void CLevelLoadingScreen::OnProgress() {
  // Observed before the desktop check, so the step watch follows the load even when there is
  // nothing to draw on.
  m_steps.Observe(*this);
  if (m_owner == nullptr) return;
  CUIDisplay& display = m_owner->GetDisplay();
  display.BeginFrame();
  CGameApplication::PumpMessagesDuringLoad();
  CBaseTimer* timer = CBaseTimer::Instance();
  timer->Tick();
  const float dt = timer->GetDeltaTime();
  m_ringTimer -= dt;
  if (m_audio != nullptr) m_audio->Update(dt, CMatVector3(0.0f, 0.0f, 0.0f));
  // The ring moves by at most one frame a call: after a step of half a second it still goes down
  // by one, and the wait starts again at 1/30 second. Below 0 it returns to kRingStart.
  if (m_ringTimer < 0.0f) {
    --m_ringFrame;
    m_ringTimer = kRingStep;
    if (m_ringFrame < 0) m_ringFrame = kRingStart;
  }
  m_elements.SetEntry3ImageRect(RingCell(m_ringFrame));
  Render(display, 0);
  if (m_fadeQuad != nullptr) m_fadeQuad->Update(dt);
  display.EndDrawing();
  // Counts interface frames drawn, including those the device does not take below.
  ++m_frames;
  CDspMain* device = CDspMain::Get();
  if (device == nullptr || m_view == nullptr || !device->BeginFrame()) return;
  // View and device are paired separately: End runs only after a successful Begin, while EndFrame
  // must follow the device's BeginFrame either way.
  if (m_view->Begin(1, true, true)) {
    m_view->Clear(0, 0x00000000u);
    m_view->End(this, true);
  }
  device->EndFrame();
}

void CLevelLoadingScreen::OnFinishPostRender(float width, float height) {
  if (m_owner != nullptr) m_owner->GetDisplay().Flush(width, height);
  // Drawn after the flush so that the fade covers the interface.
  if (m_fadeQuad != nullptr) m_fadeQuad->Draw(m_view);
}

}  // namespace Client::Interface

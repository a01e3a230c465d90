/*
 * Shows the start-up videos in a blocking loop with its own frames. Each pass updates input, pumps
 * window messages, moves on when the current video has stopped, and draws. Drawing takes two
 * steps: the loop queues the video on the desktop's display, then the view is ended with this
 * object as its post render, whose callback renders the desktop.
 */
#include "game/client/CIntroScreen.h"

#include <algorithm>

#include "code_shared/base/CBaseTimer.h"
#include "engine/display/CDspMain.h"
#include "engine/display/CDspView.h"
#include "engine/input/CCntrlMain.h"
#include "game/client/CGameApplication.h"

namespace Client {

const char* const CIntroScreen::kVideoNames[kVideoCount] = {
    "esrb", "tonwerk_intro", "halvera_intro", "tessmark_intro", "amd", "bkzul_logo_ao", "story_intro_ao"};
// Seconds a video must have run before Escape may stop it, indexed like kVideoNames.
const float CIntroScreen::kMinimumPlayTimes[kVideoCount] = {3.0f, 2.0f, 2.0f, 4.0f, 1.5f, 0.0f, 0.0f};

namespace {

// The edges are 16-bit, so sizes are capped at 32767; without a display the rectangle is empty.
CUIRect BackBufferRect() {
  int width = 0, height = 0;
  if (CDspMain::Get() != nullptr) CDspMain::Get()->GetBackBufferSize(&width, &height);
  return {0, 0, int16_t(std::clamp(width, 0, 32767)), int16_t(std::clamp(height, 0, 32767))};
}

}  // namespace

// The intro draws one video quad and nothing else: the smallest display.
CIntroScreen::CIntroScreen(const std::string& dataPath)
    : m_desktop(BackBufferRect(), 1, 1, 1, 1), m_videoElement(&m_desktop.GetDisplay()) {
  if (CDspMain::Get() != nullptr) m_view = CDspMain::Get()->CreateScreenView(32, 1);
  for (int i = 0; i < kVideoCount; ++i) {
    m_videos[i] = std::make_unique<Interface::CVideo>(dataPath);
    m_stopTimes[i] = -1.0f;
  }
}

CIntroScreen::~CIntroScreen() {
  if (m_view != nullptr) m_view->Release();
}

void CIntroScreen::OnFinishPostRender(float width, float height) {
  // Negative sizes become 0 first, because converting a negative float to an unsigned integer is
  // undefined.
  m_desktop.RenderAll(uint32_t(std::max(width, 0.0f)), uint32_t(std::max(height, 0.0f)));
}

void CIntroScreen::Play() {
  CBaseTimer* timer = CBaseTimer::Instance();
  m_current = 1;  // the first video of the list is never shown
  m_videos[m_current]->Play(kVideoNames[m_current]);
  float played = 0.0f;
  double previous = timer->GetTime();
  while (m_current < kVideoCount) {
    const double now = timer->GetTime();
    const float pass = static_cast<float>(now - previous);
    previous = now;
    ++m_passes;
    CCntrlMain* input = CCntrlMain::Get();
    if (input != nullptr) input->Update();
    CGameApplication::PumpWaitingMessages();
    // The comparison is strict, so even a minimum of 0 needs some time to have passed.
    if (input != nullptr && input->m_keys[kCntrlKeyEscape] == 1 && played > kMinimumPlayTimes[m_current]) {
      m_videos[m_current]->Stop();
    }
    // Reached by a video that ended by itself and by one Escape has just stopped.
    if (!m_videos[m_current]->IsPlaying()) {
      m_stopTimes[m_current] = played;
      ++m_current;
      played = 0.0f;
      if (m_current < kVideoCount) m_videos[m_current]->Play(kVideoNames[m_current]);
    }
    // The index is tested again because the step above may have moved it past the last video.
    if (m_current < kVideoCount) {
      played += pass;
      m_desktop.GetDisplay().BeginFrame();
      m_videos[m_current]->Draw(&m_videoElement, m_desktop.GetRect());
    }
    CDspMain* display = CDspMain::Get();
    if (display != nullptr && m_view != nullptr && display->BeginFrame()) {
      if (m_view->Begin(1, true, true)) {
        m_view->Clear(0, 0x00000000u);
        m_view->End(this, true);
      }
      display->EndFrame();
    }
  }
}

}  // namespace Client

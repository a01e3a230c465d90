/*
 * Draws one complete frame for every progress notification, and keeps window messages, network and
 * audio going while a load runs. A notification first updates those services, then queues the
 * picture, dots and label on the desktop's display, and finally opens the main view. Ending that
 * view with this object as its post render leads to the flush of the queue, with the fade quad
 * drawn last so that it covers everything.
 */
#include "game/client/CLoadingScreen.h"

#include <algorithm>
#include <cstdio>

#include "code_shared/base/CBaseTimer.h"
#include "engine/display/CDspMain.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/CDspView.h"
#include "engine/ui/CUIFontOutput.h"
#include "game/client/CFadeQuad.h"
#include "game/client/CGameApplication.h"
#include "game/client/CNetwork.h"
#include "game/client/interface/CDesktop.h"
#include "game/game/tactical/CSystem.h"
#include "platform/win32/WinMessageBox.h"

namespace Client {

namespace {

constexpr uint32_t kLabelColour = 0xFFFDE5A7u;  // red 253, green 229, blue 167

}  // namespace

CLoadingScreen::CLoadingScreen(CDspView* mainView, CFadeQuad* fadeQuad, Interface::CDesktop* desktop,
                               Game::BK::CAudio* audio, Client::CNetwork* network)
    : m_network(network), m_view(mainView), m_fadeQuad(fadeQuad), m_desktop(desktop), m_audio(audio) {
  if (m_desktop != nullptr) {
    CUIFont* font = m_desktop->GetFont("universe");
    m_labelFont = std::make_unique<CUIFontOutput>(font, 44, &m_desktop->GetDisplay(), 0);
    m_dotFont = std::make_unique<CUIFontOutput>(font, 14, &m_desktop->GetDisplay(), 0);
    m_labelFont->m_colours[0].first = kLabelColour;
  }
}

CLoadingScreen::~CLoadingScreen() = default;

void CLoadingScreen::SetPicture(const std::string& name) {
  // Stages may ask for the same picture repeatedly; only a change of name loads a texture.
  if (name == m_picture) return;
  char texture[256];
  std::snprintf(texture, sizeof texture, "loading_%s", name.c_str());
  m_texture = texture;
  // The old texture is released before the new one is created, so the two are not held at the same
  // time.
  m_pictureTexture.reset();
  m_pictureTexture = std::make_unique<CDspStdTexture>(texture, 0, 0, 26);
  ++m_textureLoads;
  m_picture = name;
}

void CLoadingScreen::BeginStage(float weight, const std::string& label) {
  BeginStep(weight, label);
  Win32::OutputDebugStringA(("Loading: " + label + "\n").c_str());
}

// One dot for each full fiftieth, rounded down: 0.5 gives 25 dots, 0.99 gives 49 and 1.0 gives 50.
int CLoadingScreen::DotCount(float total) { return static_cast<int>(total * 50.0f); }

void CLoadingScreen::OnProgress() {
  // Step listeners are told before the frame is drawn.
  m_steps.Observe(*this);
  CUIDisplay& display = m_desktop->GetDisplay();
  display.BeginFrame();
  CBaseTimer* timer = CBaseTimer::Instance();
  // The tick must come before the delta is read; network, audio and fade all advance by this same
  // delta.
  timer->Tick();
  const float delta = timer->GetDeltaTime();
  if (m_network != nullptr) m_network->Update(delta);
  CGameApplication::PumpWaitingMessages();
  if (m_audio != nullptr) m_audio->Update(delta, CMatVector3{});

  if (m_pictureTexture) {
    const CDspTextureDescription& size = m_pictureTexture->GetDescription();
    const CUIRect source{0, 0, int16_t(std::min<uint32_t>(size.width, 32767)),
                         int16_t(std::min<uint32_t>(size.height, 32767))};
    display.DrawImage(CUIRect{0, 0, 1920, 1080}, m_pictureTexture.get(), source, 0xFF808080u, 0, 0);
  }

  // Both fonts are created together, so this test covers the label font too.
  if (m_dotFont) {
    const int width = m_desktop->GetWidth(), height = m_desktop->GetHeight();
    const int dots = DotCount(GetTotal());
    for (int i = 0; i < dots; ++i) {
      // The row grows leftwards from the right edge, 5 units a dot: at width 1920 the first dot
      // starts at 1910 and the fiftieth at 1665.
      const int16_t x = int16_t(width - (5 * i + 10));
      m_dotFont->DrawText(1, u".", CUIRect{x, int16_t(height - 38), int16_t(x + 10), int16_t(height - 8)}, 0);
    }
    m_labelFont->DrawText(1, m_desktop->GetText(Interface::kTextMain, 2),
                          CUIRect{80, int16_t(height - 66), int16_t(width), int16_t(height - 36)}, 0);
  }

  if (m_fadeQuad != nullptr) m_fadeQuad->Update(delta);

  CDspMain* device = CDspMain::Get();
  if (device != nullptr && m_view != nullptr && device->BeginFrame()) {
    if (m_view->Begin(1, true, true)) {
      m_view->Clear(0, 0x00000000u);
      m_view->End(this, true);
    }
    // Pairs with the device's BeginFrame, even when the view could not begin.
    device->EndFrame();
  }
  ++m_frames;
}

void CLoadingScreen::OnFinishPostRender(float width, float height) {
  m_desktop->GetDisplay().EndDrawing();
  m_desktop->GetDisplay().Flush(width, height);
  if (m_fadeQuad != nullptr) m_fadeQuad->Draw(m_view);
}

}  // namespace Client

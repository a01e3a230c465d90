/*
 * Runs the life of a modal screen: Open starts the fade-in and shows the window, Update drives the
 * fade, and Close only starts the fade-out. The window is hidden later, by the Update that finds
 * the fade finished. m_pausesGame must keep its value from Open to Close, or the pause taken is
 * not released.
 */
#include "game/client/interface/COverlayWindow.h"

#include "engine/ui/CUIStyle.h"
#include "engine/ui/CUIWindowImageView.h"
#include "game/client/interface/CDesktop.h"
#include "game/game/tactical/CSystem.h"

namespace Client::Interface {

namespace {

constexpr float kOverlayFadeExponent = 4.0f;
constexpr float kOverlayFadeIn = 0.3f;
constexpr float kOverlayFadeOut = 0.4f;
constexpr int32_t kCloseSound = 11;
constexpr uint8_t kBackgroundLayer = 60;

}  // namespace

COverlayWindow::COverlayWindow(CDesktop* desktop, const CUIRect& rect, Game::BK::CSystem* game)
    : CUIWindow(rect.left, rect.top, rect.right, rect.bottom, kUITopmost), m_desktop(desktop), m_game(game) {
  m_fade.exponent = 0.0f;
  CUIStyle* style = desktop ? desktop->GetStyleByName("Background_Overlapping_Inactive") : nullptr;
  m_background = new CUIWindowImageView(rect, style);
  m_background->m_layer = kBackgroundLayer;
  if (style != nullptr) m_background->m_image = style->GetImage(0, m_background->m_imageSource);
  AddChild(m_background);
}

COverlayWindow::~COverlayWindow() = default;

void COverlayWindow::ReleasePause() {
  // The player's own pause stays as it was.
  if (m_game != nullptr) m_game->SetOverlayPause(false);
}

bool COverlayWindow::Open() {
  m_fade.StartFadeIn(kOverlayFadeExponent, kOverlayFadeIn);
  // Starts transparent, so the overlay does not flash up before the first fade step.
  SetAlpha(0.0f, true);
  if (m_pausesGame && m_game != nullptr) m_game->SetOverlayPause(true);
  return Show(true);
}

// Does not ask MayClose or HasOpenDialog; a caller that has to respect them asks first. The game
// resumes at once, while the overlay is still fading.
void COverlayWindow::Close() {
  m_fade.StartFadeOut(kOverlayFadeExponent, kOverlayFadeOut);
  if (m_desktop != nullptr) m_desktop->PlaySound(kCloseSound);
  OnClose();
  if (m_pausesGame) ReleasePause();
}

bool COverlayWindow::Update(CUIControls& input, float seconds) {
  if (m_fade.Update(this, seconds)) {
    // While it fades the overlay takes all input of its parent and gives none to its children.
    if (m_fade.state != CUIFade::kShown) return true;
    return CUIWindow::Update(input, seconds);
  }
  // The fade is over or was never started; an overlay already hidden has nothing left to do.
  if (!IsVisible()) return false;
  Show(false);
  if (m_pausesGame) ReleasePause();
  return false;
}

}  // namespace Client::Interface

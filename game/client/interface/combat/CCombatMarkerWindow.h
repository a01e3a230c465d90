// The markers along the screen's border that point toward the characters out of view: up to 70 arrow
// buttons, faded with the distance, with the character's interaction icon; a click sends the camera to the
// character (command 125 with the marker's index).
#pragma once

#include <array>
#include <cstdint>

#include "code_shared/base/CMatVector3.h"
#include "engine/ui/CUIWindow.h"
#include "engine/ui/CUIWindowButtonElement.h"

namespace Game::BK {
class CCameraController;
class CCombat;
class CPlayer;
class CPlayerControlMouse;
class CSystem;
}  // namespace Game::BK

namespace Client::Interface {

class CDesktop;

class CCombatMarkerItemWindow : public CUIWindowButtonElement {
 public:
  static constexpr int32_t kCommand = 125;
  static constexpr float kNoIcon = -1.0f;

  CCombatMarkerItemWindow(CDesktop* desktop, const CUIRect& rect, int32_t index);
  ~CCombatMarkerItemWindow() override;

  void Draw(CUIDisplay& display) override;
  // inSquad: the current squad holds the character; icon: a template image id or -1.
  void SetCharacter(bool inSquad, const Game::BK::CPlayer& soldier, int32_t icon);

  float m_angle = 0.0f;
  CMatVector3 m_position;
  int32_t m_icon = -1;
  float m_iconTime = kNoIcon;

 private:
  CDesktop* m_desktop;
  CUITextColor m_colour;
};

class CCombatMarkerWindow : public CUIWindow {
 public:
  static constexpr int kMarkers = 70;
  static constexpr float kRange = 1500.0f;  // ground distance from the camera point at which markers end
  static constexpr int kInset = 16, kGrowth = 40;

  CCombatMarkerWindow(CDesktop* desktop, const CUIRect& rect);
  ~CCombatMarkerWindow() override;

  // Places the markers for the characters off screen, every frame while no overlay is open.
  void Update(Game::BK::CSystem* game);
  // From the presentation's soldiers, the camera's target point and the mouse control's squad.
  void Update(const Game::BK::CCombat* presentation, const Game::BK::CCameraController* camera,
              const Game::BK::CPlayerControlMouse* mouse);
  using CUIWindow::Update;
  void SetRect(const CUIRect& rect) {
    m_left = rect.left;
    m_top = rect.top;
    m_right = rect.right;
    m_bottom = rect.bottom;
  }
  // Marker n's character position; false for an n outside 0..69.
  bool GetMarkerPosition(int n, CMatVector3& out) const;
  void SetMarkerPosition(int n, const CMatVector3& position);
  CCombatMarkerItemWindow* GetMarker(int n) const {
    return n >= 0 && n < kMarkers ? m_items[size_t(n)] : nullptr;
  }
  int GetUsedCount() const { return m_used; }

 private:
  CDesktop* m_desktop;
  std::array<CCombatMarkerItemWindow*, kMarkers> m_items{};  // children
  int m_used = 0;
};

}  // namespace Client::Interface

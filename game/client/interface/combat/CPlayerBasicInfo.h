// A soldier's health and energy bars and his six status icons, as the quickbar and the character screen
// show them.
#pragma once

#include <cstdint>
#include <string>

#include "engine/ui/CUIRect.h"

class CUIStyle;
class CUIWindowElement;

namespace Logic::BK {
class CWorldCharacter;
}

namespace Client::Interface {

class CBarButton;
class CDesktop;

class CPlayerBasicInfo {
 public:
  enum EStatus : int { kBleeding = 0, kWounded, kDying, kStunned, kSkillpoints, kOverload, kStatusIcons };
  static const char* const kStatusNames[kStatusIcons];
  // The bars' range: a value above it shows a full bar.
  static constexpr int32_t kBarRange = 100;

  explicit CPlayerBasicInfo(CDesktop* desktop) : m_basicDesktop(desktop) {}

  // The window becomes the status icon of that name (without case); false for other names.
  bool BindStatusIcon(const std::string& name, CUIWindowElement* window);
  // A bar for "BPI_HP_Bar" or "BPI_EP_Bar", null for other names.
  CBarButton* CreateBar(const std::string& name, const CUIRect& rect, CUIStyle* style, int32_t command);
  // bar 0 health, 1 energy.
  void SetBar(int bar, int32_t current, int32_t marker, int32_t maximum);
  void Update(const Logic::BK::CWorldCharacter& character);

  CBarButton* GetBar(int bar) const { return bar == 0 ? m_health : bar == 1 ? m_energy : nullptr; }
  CUIWindowElement* GetStatusIcon(int n) const { return n >= 0 && n < kStatusIcons ? m_status[n] : nullptr; }

 protected:
  CDesktop* m_basicDesktop;
  CBarButton* m_health = nullptr;
  CBarButton* m_energy = nullptr;
  CUIWindowElement* m_status[kStatusIcons] = {};
};

// Rounds halves up.
int32_t RoundToInt(float value);

}  // namespace Client::Interface

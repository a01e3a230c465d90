/*
 * Shows a character's condition as two bars and a row of status icons. The owning screen first
 * offers its named windows to BindStatusIcon and CreateBar, which remember those they recognise;
 * Update then fills them from the character. Whatever was not bound is skipped, so a screen may
 * have just some of them.
 */
#include "game/client/interface/combat/CPlayerBasicInfo.h"

#include <strings.h>
#include <algorithm>
#include <cmath>

#include "engine/ui/CUIWindowElement.h"
#include "game/client/interface/elements/CBarButton.h"
#include "game/logic/strategic/CWorldCharacter.h"

namespace Client::Interface {

namespace {

// Indices into the character's values that supply the full lengths of the health and energy bars.
constexpr int32_t kStrength = 2, kAgility = 0;

}  // namespace

// The order must match the conditions listed in Update.
const char* const CPlayerBasicInfo::kStatusNames[kStatusIcons] = {
    "BPI_StatusBleeding", "BPI_StatusWounded", "BPI_StatusDying",
    "BPI_StatusStunned",  "BPI_Skillpoints",   "BPI_Overload",
};

int32_t RoundToInt(float value) {
  // Halves round upward: 2.5 gives 3 and -2.5 gives -2. Clamping in double comes before the cast,
  // since converting a value outside the int32_t range is undefined.
  const double rounded = std::floor(double(value) + 0.5);
  return int32_t(std::clamp(rounded, -2147483648.0, 2147483647.0));
}

bool CPlayerBasicInfo::BindStatusIcon(const std::string& name, CUIWindowElement* window) {
  for (int n = 0; n < kStatusIcons; ++n) {
    if (strcasecmp(name.c_str(), kStatusNames[n]) != 0) continue;
    m_status[n] = window;
    return true;
  }
  return false;
}

CBarButton* CPlayerBasicInfo::CreateBar(const std::string& name, const CUIRect& rect, CUIStyle* style,
                                        int32_t command) {
  CBarButton** bar = strcasecmp(name.c_str(), "BPI_HP_Bar") == 0   ? &m_health
                     : strcasecmp(name.c_str(), "BPI_EP_Bar") == 0 ? &m_energy
                                                                   : nullptr;
  // Null tells the caller that the name belongs to neither bar.
  if (bar == nullptr) return nullptr;
  *bar = new CBarButton(style, m_basicDesktop, rect, command);
  return *bar;
}

void CPlayerBasicInfo::SetBar(int bar, int32_t current, int32_t marker, int32_t maximum) {
  CBarButton* button = GetBar(bar);
  if (button == nullptr) return;
  button->SetRange(kBarRange);
  // Clamped before the bar sees them: its tooltip then names what the bar shows.
  const auto clamp = [](int32_t v) { return std::clamp(v, 0, kBarRange); };
  // The bar takes the maximum before the marker, the reverse of this method's parameters.
  button->SetValues(clamp(current), clamp(maximum), clamp(marker));
}

void CPlayerBasicInfo::Update(const Logic::BK::CWorldCharacter& c) {
  const int32_t maximumHealth = c.values[kStrength];
  // The marker shows how far health can reach with the damage taken off: a maximum of 80 and
  // damage of 12.4 put it at 68, and it never drops below 0.
  SetBar(0, RoundToInt(c.health), std::max(0, maximumHealth - RoundToInt(c.healthDamage)), maximumHealth);
  SetBar(1, RoundToInt(c.stamina), c.GetConditionMaximum(1), c.values[kAgility]);
  const bool dead = (c.flags & Logic::BK::CHARFLAG_DEAD) != 0;
  // Death hides all the icons, whatever other conditions are still set.
  const bool shown[kStatusIcons] = {
      !dead && c.bleeding != 0,
      !dead && (c.flags & Logic::BK::CHARFLAG_INJURED) != 0,
      !dead && (c.flags & Logic::BK::CHARFLAG_DYING) != 0,
      !dead && c.stunTimer > 0.0f,
      !dead && c.experience.freePoints > 0,
      !dead && (c.flags & Logic::BK::CHARFLAG_OVERLOADED) != 0,
  };
  for (int n = 0; n < kStatusIcons; ++n)
    if (m_status[n] != nullptr) m_status[n]->Show(shown[n]);
}

}  // namespace Client::Interface

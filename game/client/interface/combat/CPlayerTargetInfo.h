// The panel beside the pointer that tells what a click on the target would meet: a soldier or vehicle,
// a combat item, or the item in hand. The combat screen picks the form and the place every frame.
#pragma once

#include "engine/ui/CUIWindow.h"

namespace Client::Interface {

class CDesktop;

class CPlayerTargetInfo : public CUIWindow {
 public:
  enum EForm : int { kNone = 0, kPlayer, kVehicle, kCombatItem, kHandItem };

  CPlayerTargetInfo(CDesktop* desktop, const CUIRect& rect);

  // Fills the form for the target and moves the panel to the screen point.
  void Fill(int form, int32_t targetId, const CUIPoint& point);
  int GetForm() const { return m_form; }
  int32_t GetTargetId() const { return m_targetId; }

 private:
  CDesktop* m_desktop;
  int m_form = kNone;
  int32_t m_targetId = -1;
};

}  // namespace Client::Interface

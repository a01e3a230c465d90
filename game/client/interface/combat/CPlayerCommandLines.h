// The planning mode's command lines along the bottom: one line of orders per squad member. The combat
// screen shows and refreshes them while planning with the action bar on.
#pragma once

#include "engine/ui/CUIWindow.h"

namespace Logic::BK {
class CCommandLinks;
class CPlayerControl;
struct CPlayerSquad;
}  // namespace Logic::BK

namespace Client::Interface {

class CDesktop;

class CPlayerCommandLines : public CUIWindow {
 public:
  // links: the level's command links, may be null.
  CPlayerCommandLines(CDesktop* desktop, const CUIRect& rect, Logic::BK::CCommandLinks* links);

  void SetLinks(Logic::BK::CCommandLinks* links) { m_links = links; }
  void Refresh(bool rebuild, Logic::BK::CPlayerSquad* squad, Logic::BK::CPlayerControl* current);
  int GetRefreshes() const { return m_refreshes; }
  int GetRebuilds() const { return m_rebuilds; }

 private:
  CDesktop* m_desktop;
  Logic::BK::CCommandLinks* m_links;
  int m_refreshes = 0;
  int m_rebuilds = 0;
};

}  // namespace Client::Interface

// The planning mode's stack of the current soldier's orders beside the pointer. The combat screen shows it
// while planning, marks it for rebuilding when the orders change and hands it each frame's preview list;
// the stack itself draws nothing yet.
#pragma once

#include <vector>

#include "engine/ui/CUIWindow.h"

namespace Game {
class CWorldViewItem;
}
namespace Game::BK {
class CSystem;
}
namespace Logic::BK {
class CPlayerPose;
struct CPlayerSquad;
}  // namespace Logic::BK

namespace Client::Interface {

class CDesktop;

class CPlayerCommandStack : public CUIWindow {
 public:
  CPlayerCommandStack(CDesktop* desktop, const CUIRect& rect);

  void MarkForRebuild() { m_rebuild = true; }
  bool IsMarkedForRebuild() const { return m_rebuild; }
  int GetRebuilds() const { return m_rebuilds; }
  // One frame while planning; answers the pose the orders leave the soldier in (given in pose).
  Logic::BK::CPlayerPose& Update(float totalSeconds, Logic::BK::CPlayerSquad* squad, Game::BK::CSystem* game,
                                 bool previewClick, std::vector<Game::CWorldViewItem*>& previews,
                                 Logic::BK::CPlayerPose& pose);
  using CUIWindow::Update;

 private:
  CDesktop* m_desktop;
  bool m_rebuild = false;
  int m_rebuilds = 0;
};

}  // namespace Client::Interface

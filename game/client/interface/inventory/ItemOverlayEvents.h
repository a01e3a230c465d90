// The soldiers' events that open an item overlay in a level: a container opened (looting), another
// soldier's inventory asked for (exchange), and someone addressed who is militia (equipment) or a trader
// (trade).
#pragma once

namespace Logic::BK {
class CCombat;
class CPlayer;
struct CCharacterEvent;
}  // namespace Logic::BK

namespace Client::Interface {

class CDesktop;

// True when the event opened an overlay. Nothing opens while another overlay is open.
bool OpenItemOverlayForEvent(CDesktop& desktop, Logic::BK::CCombat& level, Logic::BK::CPlayer& soldier,
                             const Logic::BK::CCharacterEvent& event);

}  // namespace Client::Interface

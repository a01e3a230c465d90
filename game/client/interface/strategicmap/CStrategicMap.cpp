/*
 * Wraps the strategic map window as a screen module and passes showing, offscreen drawing,
 * messages and centring on to it. It also records messages, closed overlays and the last centre
 * for its getters. When the character screen closes, it goes through the mercenaries and adjusts
 * those whose equipment changed.
 */
#include "game/client/interface/strategicmap/CStrategicMap.h"

#include "game/client/interface/CDesktop.h"
#include "game/client/interface/CGlobal.h"
#include "game/client/interface/combat/CEventLog.h"
#include "game/client/interface/inventory/CPlayerCharacter.h"
#include "game/client/interface/strategicmap/CStrategicMapRules.h"
#include "game/client/interface/strategicmap/CStrategicMapSatellite.h"
#include "game/client/interface/strategicmap/CStrategicMapSquadMemberItem.h"
#include "game/client/interface/strategicmap/CStrategicMapSquadWindow.h"
#include "game/client/interface/strategicmap/CStrategicMapWindow.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/CWorldObjectPlayer.h"
#include "game/logic/strategic/CWorldTroopManager.h"

namespace Client::Interface {

namespace {
constexpr int kCharacterScreenClosed = 4;
}

CStrategicMap::CStrategicMap(CDesktop* desktop, const CUIRect& rect, Game::BK::CSystem* game)
    : CModule(desktop, rect, game), m_window(nullptr) {
  m_window = new CStrategicMapWindow(desktop, rect, game);
  AddChild(m_window);
}

CStrategicMap::~CStrategicMap() = default;

void CStrategicMap::OnShow(bool shown) {
  CModule::OnShow(shown);
  m_window->Show(shown);
}

void CStrategicMap::RenderOffscreen(float seconds) {
  // Portraits and satellite view are drawn here, ahead of the frame that shows them.
  m_window->GetSquadWindow()->RenderPortraits(seconds);
  m_window->GetSatellite()->RenderOffscreen();
}

void CStrategicMap::Invalidate() {
  CModule::Invalidate();
  // The squad rows are invalidated one by one in addition to the module itself.
  for (int i = 0; i < CStrategicMapSquadWindow::kRows; ++i)
    m_window->GetSquadWindow()->GetRow(i)->Invalidate();
}

void CStrategicMap::OnOverlayClosed(int overlay) {
  m_closedOverlays.push_back(overlay);
  // The overlay's number doubles as the event number, so closing overlay 4 triggers the equipment
  // check.
  OnGameEvent(overlay);
}

void CStrategicMap::OnGameEvent(int event) {
  if (event != kCharacterScreenClosed || m_desktop == nullptr) return;
  const CPlayerCharacter* screen = m_desktop->GetCharacterOverlay();
  Logic::BK::CWorld* world = GetStrategicWorld(m_desktop);
  if (screen == nullptr || world == nullptr) return;
  // The loop below works on a copy of the pointers, so it doesn't depend on the troop list staying
  // unchanged meanwhile. The mercenaries still belong to the troop manager.
  std::vector<Logic::BK::CWorldObjectPlayer*> mercenaries;
  for (const auto& mercenary : world->GetTroops().GetMercenaries()) mercenaries.push_back(mercenary.get());
  for (Logic::BK::CWorldObjectPlayer* mercenary : mercenaries) {
    Logic::BK::CWorldCharacter& character = mercenary->character;
    const int32_t id = character.playerId;
    // The change flags are looked up by player id. A new weapon or attachment resets the fire
    // mode, and changed ammunition reloads independently of that, so one mercenary can get both.
    if (screen->HasChangeFlag(id, CPlayerCharacter::kChangedWeapon) ||
        screen->HasChangeFlag(id, CPlayerCharacter::kChangedAttachment))
      character.fireMode = 0;
    if (screen->HasChangeFlag(id, CPlayerCharacter::kChangedAmmunition)) character.inventory.ReloadWeapon();
  }
}

void CStrategicMap::ShowMessage(int kind, const std::u16string& text) {
  // Kept here for GetMessages as well as added to the visible log.
  m_messages.push_back({kind, text, 0});
  m_window->GetEventLog()->AddEntry(CStrategicMapWindow::GetMessageIcon(kind), text, 0);
}

void CStrategicMap::CenterOn(const CMatVector2& position) {
  m_centre = position;
  // Counts every request, even one for the position already centred.
  ++m_centrings;
  m_window->CenterOn(position);
}

CStrategicMapSatellite* CStrategicMap::GetSatellite() const { return m_window->GetSatellite(); }
CEventLog* CStrategicMap::GetEventLog() const { return m_window->GetEventLog(); }
CGlobal* CStrategicMap::GetStatus() const { return m_window->GetStatus(); }
CFinancePanel& CStrategicMap::GetFinances() { return m_window->GetFinances(); }

}  // namespace Client::Interface

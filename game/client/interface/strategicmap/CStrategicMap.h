// The strategic map screen (module 0): the frame the desktop switches to, holding the strategic map
// window; it draws the squad panel's portraits before the frame and re-arms the mercenaries whose
// equipment the character screen changed.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/CMatVector2.h"
#include "game/client/interface/combat/CCombatHUD.h"
#include "game/client/interface/strategicmap/CFinancePanel.h"

namespace Client::Interface {

class CStrategicMapSatellite;
class CStrategicMapWindow;

class CStrategicMap : public CModule {
 public:
  CStrategicMap(CDesktop* desktop, const CUIRect& rect, Game::BK::CSystem* game);
  ~CStrategicMap() override;

  void OnShow(bool shown) override;
  void RenderOffscreen(float seconds) override;
  void Invalidate() override;
  void OnOverlayClosed(int overlay) override;
  // Event 4 (the character screen closed): weapons changed reset the fire mode, ammunition changed reloads.
  void OnGameEvent(int event);

  // A line of the event log (the transitions' save messages).
  void ShowMessage(int kind, const std::u16string& text);
  void CenterOn(const CMatVector2& position);

  CStrategicMapWindow* GetWindow() const { return m_window; }
  CStrategicMapSatellite* GetSatellite() const;
  const std::vector<SScreenMessage>& GetMessages() const { return m_messages; }
  const CMatVector2& GetCentre() const { return m_centre; }
  int GetCentrings() const { return m_centrings; }
  const std::vector<int>& GetClosedOverlays() const { return m_closedOverlays; }
  CEventLog* GetEventLog() const;
  CGlobal* GetStatus() const;
  CFinancePanel& GetFinances();

 private:
  std::vector<SScreenMessage> m_messages;
  CMatVector2 m_centre;
  int m_centrings = 0;
  std::vector<int> m_closedOverlays;
  CStrategicMapWindow* m_window;  // child
};

}  // namespace Client::Interface

// The strategic map screen (module 0) as the desktop and the client system drive it: messages into its
// event log, centring on a map position, its status and finance panels. Its drawing comes with the
// strategic screens.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/CMatVector2.h"
#include "game/client/interface/combat/CCombatHUD.h"
#include "game/client/interface/strategicmap/CFinancePanel.h"

namespace Client::Interface {

class CStrategicMapSatellite;

class CStrategicMap : public CModule {
 public:
  CStrategicMap(CDesktop* desktop, const CUIRect& rect, Game::BK::CSystem* game);
  ~CStrategicMap() override;

  void RenderOffscreen(float seconds) override;
  void OnOverlayClosed(int overlay) override { m_closedOverlays.push_back(overlay); }
  bool Update(CUIControls& input, float seconds) override;

  void ShowMessage(int kind, const std::u16string& text);
  void CenterOn(const CMatVector2& position);

  const std::vector<SScreenMessage>& GetMessages() const { return m_messages; }
  const CMatVector2& GetCentre() const { return m_centre; }
  int GetCentrings() const { return m_centrings; }
  const std::vector<int>& GetClosedOverlays() const { return m_closedOverlays; }
  CEventLog* GetEventLog() const { return m_eventLog; }
  CGlobal* GetStatus() const { return m_status; }
  CFinancePanel& GetFinances() { return m_finances; }
  CStrategicMapSatellite* GetSatellite() const { return m_satellite; }

 private:
  std::vector<SScreenMessage> m_messages;
  CMatVector2 m_centre;
  int m_centrings = 0;
  std::vector<int> m_closedOverlays;
  CEventLog* m_eventLog;  // children
  CGlobal* m_status;
  CFinancePanel m_finances;
  // The world map, set up anew for each world the rules run.
  CStrategicMapSatellite* m_satellite;  // child
  const void* m_mapWorld = nullptr;
};

}  // namespace Client::Interface

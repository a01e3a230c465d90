// The window tree of the strategic map: the map view with the time and route controls above it, the
// status panel and money display, the squad list, and the panels of the location, own squad or troop
// selected on the map; it scrolls and selects from the keyboard and turns the world's events into log
// lines, sounds and narrator messages.
#pragma once

#include <cstdint>
#include <string>

#include "code_shared/base/CMatVector2.h"
#include "game/client/interface/options/COptionsSubWindow.h"
#include "game/client/interface/strategicmap/CFinancePanel.h"

namespace Logic::BK {
class CWorld;
class CWorldObject;
}  // namespace Logic::BK

namespace Game::BK {
class CSystem;
}

namespace Client::Interface {

class CEventLog;
class CGlobal;
class CStrategicMapLocationWindow;
class CStrategicMapSatellite;
class CStrategicMapSquadListWindow;
class CStrategicMapSquadWindow;
class CStrategicMapTroopWindow;

class CStrategicMapWindow : public COptionsSubWindow {
 public:
  static constexpr int32_t kTemplate = 13;
  enum {
    kTimeProgression,
    kTimePause,
    kTimeNormal,
    kTimeFaster,
    kTimeFastest,
    kPathDirect,
    kPathFast,
    kElementCount
  };
  enum ECommand : int32_t {
    kInventoryCommand = 129,
    kSlowerCommand = 2205,
    kFasterCommand = 2206,
    kPauseCommand = 2207,
    kNormalCommand = 2208,
    kFastCommand = 2209,
    kFastestCommand = 2210,
    kDirectRouteCommand = 2211,
    kFastRouteCommand = 2212,
    kClearCommand = 2213,
    kClearCommand2 = 2214,
    kTravelCommand = 2217,
    kSelectSquadCommand = 2218,
    kFitCommand = 2221,
    kRemoveWaypointCommand = 2226,
    kConsumedCommand = 2402,
    kConsumedCommand2 = 2604,
  };

  CStrategicMapWindow(CDesktop* desktop, const CUIRect& rect, Game::BK::CSystem* game);
  ~CStrategicMapWindow() override;

  void OnElementCreated(const std::string& name, CUIWindowElement* element) override;
  void OnShow(bool shown) override;
  bool Update(CUIControls& input, float seconds) override;
  bool OnCommand(bool secondary, int32_t command, int32_t parameter) override;

  // Every frame while a world exists: the money display and the status panel.
  void UpdateStatus();
  // A line of main text 150 + message with the argument, and the message's icon.
  void AddLogMessage(int32_t message, const std::u16string& argument);
  // The line as it is, without an icon.
  void AddLogText(const std::u16string& text, int32_t colourKind);
  void CenterOn(const CMatVector2& point);
  // The view around the active squads (all when squad is negative); nothing without one.
  void FitToSquads(int32_t squad);

  // What is selected: the map view's selection, or an own squad picked by key or from the list.
  Logic::BK::CWorldObject* GetSelected() const { return m_selectedObject; }
  void SelectWorldObject(Logic::BK::CWorldObject* object);
  void ClearSelection();
  // Direct (0) or fast (1): the travel orders' route mode.
  int32_t GetRouteMode() const;
  float GetZoom() const;
  const CMatVector2& GetCentre() const;
  CStrategicMapSatellite* GetSatellite() const { return m_satellite; }

  CFinancePanel& GetFinances() { return m_money; }
  CGlobal* GetStatus() const { return m_status; }
  CEventLog* GetEventLog() const { return m_eventLog; }
  CStrategicMapLocationWindow* GetLocationWindow() const { return m_location; }
  CStrategicMapSquadListWindow* GetSquadList() const { return m_squadList; }
  CStrategicMapSquadWindow* GetSquadWindow() const { return m_squadPanel; }
  CStrategicMapTroopWindow* GetTroopWindow() const { return m_troop; }

  // The icon of a log message: -1 for none.
  static int32_t GetMessageIcon(int32_t message);
  // The narrator's message for a world event kind: -1 for none.
  static int32_t GetNarratorMessage(int32_t kind);
  // The side of the square map for the world map variant.
  static float GetMapSide(int32_t variant) { return variant == 1 ? 1503.0f : 2880.0f; }

 private:
  Logic::BK::CWorld* GetWorld() const;
  void ApplyWorldMapView(const Logic::BK::CWorld& world);
  void RefreshTimeButtons();
  void RefreshPathButtons();
  // An own squad with members: selected in the map view, where it has its object there, and here.
  void SelectOwnSquad(Logic::BK::CWorld& world, int32_t number);
  // Follows a selection made in the map view with the mouse.
  void FollowView();
  void HidePanels();
  void HandleKeys(CUIControls& input, Logic::BK::CWorld& world, float seconds);
  void FollowSelection(Logic::BK::CWorld& world);
  void ReadWorldEvents(Logic::BK::CWorld& world);
  void OpenInventory(Logic::BK::CWorld& world);
  void PlayNarrator(int32_t message);

  Game::BK::CSystem* m_game;
  CStrategicMapSatellite* m_satellite = nullptr;  // children
  CGlobal* m_status = nullptr;
  CStrategicMapLocationWindow* m_location = nullptr;
  CStrategicMapSquadWindow* m_squadPanel = nullptr;
  CStrategicMapSquadListWindow* m_squadList = nullptr;
  CStrategicMapTroopWindow* m_troop = nullptr;
  CEventLog* m_eventLog = nullptr;
  CFinancePanel m_money;
  float m_frameTime = 0.0f;
  Logic::BK::CWorldObject* m_remembered = nullptr;

  Logic::BK::CWorldObject* m_selectedObject = nullptr;
  Logic::BK::CWorldObject* m_viewSelected = nullptr;  // the map view's, as last seen
};

}  // namespace Client::Interface

// The combat screen (module 1) as far as the desktop and the level transitions drive it: night, the level
// map picture and bounds, its event log and status panel. Its controls come with the tactical screens.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "game/client/interface/CModule.h"

namespace Client::Interface {

class CEventLog;
class CGlobal;
class CPortraitRenderer;

struct SLevelBounds {
  float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
};

struct SScreenMessage {
  int kind = 0;
  std::u16string text;
  int value = 0;
};

class CCombatHUD : public CModule {
 public:
  CCombatHUD(CDesktop* desktop, const CUIRect& rect, Game::BK::CSystem* game);
  ~CCombatHUD() override;

  static constexpr int kPortraits = 6;
  static constexpr uint32_t kPortraitSize = 168;

  // The portraits of the squad's faces.
  void RenderOffscreen(float seconds) override;
  void OnOverlayClosed(int overlay) override { m_closedOverlays.push_back(overlay); }
  bool Update(CUIControls& input, float seconds) override;
  // At a level start: the portraits show the first six of the player's soldiers in the level.
  void SetPortraits();
  int GetPortraitCount() const { return m_portraitCount; }
  CPortraitRenderer* GetPortrait(int n) const { return n >= 0 && n < kPortraits ? m_portraits[n].get() : nullptr; }
  int GetPortraitRenders() const { return m_portraitRenders; }

  void SetNight(bool night) { m_night = night; }
  void LoadLevelMap(const std::string& picture, const SLevelBounds& bounds) {
    m_mapPicture = picture;
    m_bounds = bounds;
  }
  // Also rebuilds the minimap's projection.
  void SetLevelBounds(const SLevelBounds& bounds) {
    m_bounds = bounds;
    ++m_projections;
  }
  // Also into the event log.
  void ShowMessage(int kind, const std::u16string& text, int value);

  bool IsNight() const { return m_night; }
  const std::string& GetMapPicture() const { return m_mapPicture; }
  const SLevelBounds& GetBounds() const { return m_bounds; }
  const std::vector<SScreenMessage>& GetMessages() const { return m_messages; }
  int GetProjections() const { return m_projections; }
  const std::vector<int>& GetClosedOverlays() const { return m_closedOverlays; }
  CEventLog* GetEventLog() const { return m_eventLog; }
  CGlobal* GetStatus() const { return m_status; }

 private:
  bool m_night = false;
  std::string m_mapPicture;
  SLevelBounds m_bounds;
  int m_projections = 0;
  std::vector<SScreenMessage> m_messages;
  std::vector<int> m_closedOverlays;
  CEventLog* m_eventLog;  // children
  CGlobal* m_status;
  // Made with the display; none without one.
  std::unique_ptr<CPortraitRenderer> m_portraits[kPortraits];
  int m_portraitCount = 0;
  int m_portraitRenders = 0;
};

}  // namespace Client::Interface

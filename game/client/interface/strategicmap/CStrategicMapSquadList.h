// The list of the player's squads at the left edge of the strategic map: one row per squad with members,
// with its name, letter, size, place and order; a click on a row selects the squad on the map.
#pragma once

#include <cstdint>
#include <vector>

#include "game/client/interface/options/COptionsSubWindow.h"

namespace Logic::BK {
class CWorldObjectPlayerSquad;
}

namespace Client::Interface {

class CStrategicMapSquadListItemWindow : public COptionsSubWindow {
 public:
  static constexpr int32_t kTemplate = 164;
  enum { kName, kSelectButton, kCount, kLocation, kOrderIcon, kLetter, kElementCount };

  CStrategicMapSquadListItemWindow(CDesktop* desktop, const CUIRect& rect);
  void SetSquad(const Logic::BK::CWorldObjectPlayerSquad& squad, bool highlighted);
  bool IsHighlighted() const { return m_highlighted; }
  // The list's order icon of a state, highlighted or not: -1 for none.
  static int32_t GetOrderImage(int32_t state, bool highlighted);

 private:
  bool m_highlighted = false;
};

class CStrategicMapSquadListWindow : public COptionsSubWindow {
 public:
  static constexpr int32_t kTemplate = 163;
  static constexpr int32_t kSelectCommand = 2228, kSelectSquadCommand = 2218;
  static constexpr int16_t kRowHeight = 44;
  enum { kBackground, kBackgroundFrame, kElementCount };

  CStrategicMapSquadListWindow(CDesktop* desktop, const CUIRect& rect);

  bool Update(CUIControls& input, float seconds) override;
  bool OnCommand(bool secondary, int32_t command, int32_t parameter) override;

  void SetHighlight(const Logic::BK::CWorldObjectPlayerSquad* squad) { m_highlighted = squad; }
  const Logic::BK::CWorldObjectPlayerSquad* GetHighlight() const { return m_highlighted; }
  const std::vector<CStrategicMapSquadListItemWindow*>& GetRows() const { return m_rows; }
  // Rebuilds the rows from the world's squads (what Update does before the windows' update).
  void Rebuild();

 private:
  std::vector<CStrategicMapSquadListItemWindow*> m_rows;  // children, grown and never shrunk
  const Logic::BK::CWorldObjectPlayerSquad* m_highlighted = nullptr;
};

}  // namespace Client::Interface

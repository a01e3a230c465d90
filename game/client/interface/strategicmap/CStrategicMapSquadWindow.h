// The strategic map's panel of one of the player's squads: its state, terrain, speed and camouflage, one
// row per mercenary; it stops the squad, splits selected mercenaries off, opens a mercenary's inventory
// and enters the sector under the squad.
#pragma once

#include <cstdint>

#include "engine/ui/CUIStyle.h"
#include "game/client/interface/options/COptionsSubWindow.h"

namespace Logic::BK {
class CWorldObjectPlayerSquad;
}

namespace Client::Interface {

class CStrategicMapSquadMemberItem;

class CStrategicMapSquadWindow : public COptionsSubWindow {
 public:
  static constexpr int32_t kTemplate = 158;
  static constexpr int kRows = 6;
  static constexpr int16_t kRowHeight = 40;
  enum ECommand : int32_t {
    kConsumedCommand = 106,
    kStopCommand = 2219,
    kConsumedCommand2 = 2220,
    kFitCommand = 2221,
    kConsumedCommand3 = 2222,
    kSplitCommand = 2223,
    kSelectCommand = 2224,
    kInventoryCommand = 2225,
    kEnterCommand = 2227,
  };
  enum {
    kCount,
    kName,
    kCamouflage,
    kCamouflageIcon,
    kSymbol,
    kSpeed,
    kTerrain,
    kOccupation,
    kLocation,
    kButtonLeave,
    kButtonStop,
    kOrderIcon,
    kBackgroundImage,
    kBackgroundFrame,
    kMercFrame,
    kStatusSlow,
    kStatusResting,
    kButtonEnter,
    kElementCount
  };

  CStrategicMapSquadWindow(CDesktop* desktop, const CUIRect& rect);

  // Deselects every row.
  void SetSquad(Logic::BK::CWorldObjectPlayerSquad* squad);
  Logic::BK::CWorldObjectPlayerSquad* GetSquad() const { return m_squad; }
  bool Update(CUIControls& input, float seconds) override;
  bool OnCommand(bool secondary, int32_t command, int32_t parameter) override;
  void RenderPortraits(float seconds);
  CStrategicMapSquadMemberItem* GetRow(int i) const { return i >= 0 && i < kRows ? m_rows[i] : nullptr; }

  // The panel's order icon of a state: -1 for none.
  static int32_t GetOrderImage(int32_t state);
  // The speed shown in km/h: terrain kinds without a cost of their own move as on kind 1.
  static float GetShownSpeed(float speed, int32_t terrain);
  // The camouflage image (0..3) for the hour and terrain kind; -1 leaves the icon as it is.
  static int32_t GetCamouflageImage(uint32_t hour, int32_t terrain);
  // The terrain kind under the squad: 0 without a navigation point, 7 for a polygon without an area.
  static int32_t GetTerrainKind(const Logic::BK::CWorldObjectPlayerSquad& squad);

 private:
  void Layout();
  void Split();
  void EnterSector();
  bool ShiftHeld() const;

  CStrategicMapSquadMemberItem* m_rows[kRows] = {};  // children
  CUIStyleImage m_camouflage[4];
  Logic::BK::CWorldObjectPlayerSquad* m_squad = nullptr;
};

}  // namespace Client::Interface

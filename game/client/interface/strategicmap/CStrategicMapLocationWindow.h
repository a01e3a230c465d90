// The strategic map's panel of one location: name, owner, loyalty, income, militia, picture, kind and
// function, its defenders by level and, for the player's own locations, the training buttons.
#pragma once

#include <cstdint>

#include "game/client/interface/options/COptionsSubWindow.h"

namespace Logic::BK {
class CWorld;
class CWorldObjectLocation;
}  // namespace Logic::BK

namespace Client::Interface {

class CStrategicMapLocationWindow : public COptionsSubWindow {
 public:
  static constexpr int32_t kTemplate = 61;
  static constexpr int32_t kSpreadCommand = 2605, kFocusCommand = 2606, kTrainCommand = 2607;
  static constexpr int32_t kTrainCosts[4] = {500, 1000, 2000, 4000};
  enum {
    kName,
    kFaction,
    kLoyalty,
    kIncome,
    kMilitia,
    kDef1,
    kIcon = kDef1 + 5,
    kFunction,
    kPicture,
    kDesc,
    kButtonSpread,
    kButtonFocus,
    kButtonTrain1,
    kElementCount = kButtonTrain1 + 4
  };

  CStrategicMapLocationWindow(CDesktop* desktop, const CUIRect& rect);

  // The location shown; the caller calls Refresh after setting one.
  void SetLocation(Logic::BK::CWorldObjectLocation* location) { m_location = location; }
  Logic::BK::CWorldObjectLocation* GetLocation() const { return m_location; }
  // The parts that do not change while the location is shown.
  void Refresh();

  bool Update(CUIControls& input, float seconds) override;
  void OnShow(bool shown) override;
  bool OnCommand(bool secondary, int32_t command, int32_t parameter) override;

  // "-" without any; " n x name k" below ten, "n x name k" from ten on.
  static std::u16string FormatLevelCount(int32_t count, const std::u16string& name, int32_t level);

 private:
  Logic::BK::CWorld* GetWorld() const;
  void RefreshDynamic(Logic::BK::CWorld& world);

  Logic::BK::CWorldObjectLocation* m_location = nullptr;
};

}  // namespace Client::Interface

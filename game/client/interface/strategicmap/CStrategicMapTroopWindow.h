// The strategic map's panel of a computer-controlled troop: its name and symbol, what it is doing, its
// strength and its soldiers by experience level.
#pragma once

#include <cstdint>

#include "game/client/interface/options/COptionsSubWindow.h"

namespace Logic::BK {
class CWorldObjectNPCSquad;
}

namespace Client::Interface {

class CStrategicMapTroopWindow : public COptionsSubWindow {
 public:
  static constexpr int32_t kTemplate = 177;
  enum { kName, kOccupation, kAtt1, kSymbol = kAtt1 + 5, kOrderIcon, kCount, kElementCount };

  CStrategicMapTroopWindow(CDesktop* desktop, const CUIRect& rect);

  void SetTroop(Logic::BK::CWorldObjectNPCSquad* troop);
  Logic::BK::CWorldObjectNPCSquad* GetTroop() const { return m_troop; }
  bool Update(CUIControls& input, float seconds) override;

  // The order icon of an order state: -1 for none.
  static int32_t GetOrderImage(int32_t state);

 private:
  Logic::BK::CWorldObjectNPCSquad* m_troop = nullptr;
};

}  // namespace Client::Interface

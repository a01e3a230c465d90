// A trader of the campaign: the stock it sells, its money, and the restocking by the clock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/logic/data/CCharacterDefinition.h"
#include "game/logic/strategic/CFileObject.h"

namespace Logic::BK {

class CWorldTrader : public CFileObject {
 public:
  explicit CWorldTrader(const std::string& name);

  bool Load(CBaseStreamIn& in, uint16_t version) override;
  bool Save(CBaseStreamOut& out) override;

  void SetStock(const std::vector<STradeItem>& stock);
  void RestockHour(const std::vector<STradeItem>& stock, uint32_t clock);
  void RestockDay(const std::vector<STradeItem>& stock);

  std::string name;
  int32_t money = 0;
  bool open = false;  // closed traders are not restocked
  uint32_t hourlyRestocks = 0;
  uint32_t dailyRestocks = 0;
  std::vector<STradeItem> stock;
};

}  // namespace Logic::BK

// A trader of the campaign: the stock it sells (a container of kind 3), its money, and the restocking by
// the clock. Traders start locked; only unlocked ones are restocked and earn.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/logic/data/CCharacterDefinition.h"
#include "game/logic/strategic/CContainer.h"
#include "game/logic/strategic/CFileObject.h"

class CBaseRandom;

namespace Logic::BK {

class CConfigDatabase;

class CWorldTrader : public CFileObject {
 public:
  static constexpr int32_t kStockKind = 3;

  CWorldTrader(const std::string& name, CBaseRandom& random, const CConfigDatabase* database);
  // Reads the trader's record from the stream; loaded tells whether it read in full.
  CWorldTrader(const CConfigDatabase* database, CBaseRandom& random, CBaseStreamIn& in,
               bool* loaded = nullptr);

  bool Load(CBaseStreamIn& in, uint16_t version) override;
  bool Save(CBaseStreamOut& out) override;

  // At creation: count stacks of one piece for every described trade item.
  void FillStock(const std::vector<STradeItem>& items);
  // Once per game hour (now in game seconds): the items on a schedule, below their maximum.
  void RestockHourly(const std::vector<STradeItem>& items, uint32_t now);
  // At midnight: a missing stack returns by chance, the likelier the more are missing.
  void RestockDaily(const std::vector<STradeItem>& items);

  CContainer& GetStock() { return m_stock; }
  const CContainer& GetStock() const { return m_stock; }

  std::string name;
  uint8_t locked = 1;
  int32_t money = 0;

 private:
  void AddPiece(int16_t itemId);

  const CConfigDatabase* m_database;
  CBaseRandom& m_random;
  CContainer m_stock;
};

}  // namespace Logic::BK

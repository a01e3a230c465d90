// The player's money and the book of what came in and went out. The world asks it every game second to
// follow the clock, and books daily income, hiring fees and shop payments through it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/logic/strategic/CFileObject.h"
#include "game/logic/strategic/CGameOptions.h"
#include "game/logic/strategic/CItemStack.h"

namespace Logic::BK {

class CWorldEventLog;

struct STransaction {
  int32_t type = 0;  // 3 daily income, 4 hiring fee
  uint32_t date = 0;
  int32_t amount = 0;
  int32_t balance = 0;
  std::string text;
};

class CWorldFinances : public CFileObject {
 public:
  explicit CWorldFinances(const SMoneyOption& money);

  bool Load(CBaseStreamIn& in, uint16_t version) override;
  bool Save(CBaseStreamOut& out) override;

  // Follows the clock: the date of the transactions booked from now on.
  void Update(uint32_t clock, CWorldEventLog* eventLog);
  void BookTransaction(int32_t type, int32_t amount, int32_t balance, const std::string& text);

  uint32_t GetDate() const { return m_date; }
  const std::vector<STransaction>& GetTransactions() const { return m_transactions; }

  int32_t money = 0;
  // Item stacks waiting to be delivered to the player (content bonus items); not saved yet.
  std::vector<CItemStack> deliveredItems;
  float incomeFactor = 1.0f;

 private:
  uint32_t m_date = 0;
  std::vector<STransaction> m_transactions;
};

}  // namespace Logic::BK

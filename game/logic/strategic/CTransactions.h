// The book of money transactions the laptop lists: every booking of the finances, oldest first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/logic/strategic/CFileObject.h"

namespace Logic::BK {

// Types the rules book: 0, 1, 2 shop payments (by shop), 3 daily income, 4 hiring fee, 11 militia training,
// 16 quest reward, 17 money looted, 18 trade.
struct STransaction {
  int32_t type = 0;
  uint32_t key = 0;  // game seconds when booked
  int32_t amount = 0;
  int32_t balance = 0;  // money after the booking
  std::string text;
  bool operator==(const STransaction&) const = default;
};

class CTransactions : public CFileObject {
 public:
  static constexpr int32_t kTypeLooted = 17;

  CTransactions() : CFileObject(kTagTransactions, GetFileObjectVersion(kTagTransactions)) {}

  bool Load(CBaseStreamIn& in, uint16_t version) override;
  bool Save(CBaseStreamOut& out) override;

  // Lootings of one second make one transaction: a type-17 booking with the key of an earlier one adds to
  // it and takes over its balance.
  void Add(uint32_t key, int32_t type, int32_t amount, int32_t balance, const std::string& text);

  const std::vector<STransaction>& GetAll() const { return m_transactions; }

 private:
  std::vector<STransaction> m_transactions;
};

}  // namespace Logic::BK

// The player's purse: the money, the book of transactions, the three online shops with their carts, the
// orders on their way, the delivered goods waiting for pick-up and what the shops offer. Every change of
// money goes through Book. The clock calls Update every game second.
#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "game/logic/strategic/CFileObject.h"
#include "game/logic/strategic/CGameOptions.h"
#include "game/logic/strategic/CItemStack.h"
#include "game/logic/strategic/CShopOrder.h"
#include "game/logic/strategic/CTransactions.h"

class CBaseRandom;

namespace Logic::BK {

class CConfigDatabase;
class CContainer;
class CNetwork;
class CWorldCommunication;
class CWorldEventLog;

class CWorldFinances : public CFileObject {
 public:
  static constexpr int32_t kShopCount = 3;
  static constexpr int32_t kMailOrderPlaced = 41;
  static constexpr int32_t kMailDelivered = 38;
  static constexpr int32_t kMailAssortment = 42;
  static constexpr int32_t kEventDelivery = 9;
  static constexpr size_t kAssortmentReserve = 300;
  static constexpr size_t kMaxDelivered = 10000;  // the keys of the container they are picked up into

  struct SShop {
    uint32_t lineLimit;
    int32_t paymentType;
  };
  static constexpr SShop kShops[kShopCount] = {{19, 2}, {19, 0}, {10, 1}};

  // The mail service, the generator and the network may be null (a purse that only books).
  CWorldFinances(const CConfigDatabase* config, CWorldCommunication* mail, const SMoneyOption& money,
                 CBaseRandom* random, CNetwork* network);

  // Every count is checked against the bytes left. The carts are not stored: after a load they are empty.
  bool Load(CBaseStreamIn& in, uint16_t version) override;
  bool Save(CBaseStreamOut& out) override;

  // A payment the money cannot cover is refused (false, nothing changes); income is always taken.
  bool Book(int32_t amount, int32_t type, const std::string& text);
  bool BookWithText(int32_t type, const std::u16string& text, int32_t amount);
  // Pays the shop's cart and sends it on its way; false for an empty cart or one the money cannot cover.
  bool PlaceOrder(int32_t shop);
  // Every game second: deliveries, and every third day a new assortment.
  void Update(uint32_t now, CWorldEventLog* eventLog);
  void RefreshAssortment();
  // Moves the delivered stacks into the container; a stack the container refuses stays delivered.
  void TakeDeliveredGoods(CContainer& container);

  // Null outside 0..2.
  CShopOrder* GetCart(int32_t shop);
  const std::list<std::unique_ptr<CShopOrder>>& GetPendingOrders() const { return m_pending; }
  const std::vector<int16_t>& GetAssortment() const { return m_assortment; }
  uint32_t GetLastTime() const { return m_lastTime; }
  const std::vector<STransaction>& GetTransactions() const { return m_transactions.GetAll(); }
  int32_t GetMoney() const { return money; }

  int32_t money = 0;
  // Stacks waiting for pick-up in the harbour's container: shop deliveries and content bonus items.
  std::vector<CItemStack> deliveredItems;
  float incomeFactor = 1.0f;

 private:
  std::unique_ptr<CShopOrder> MakeCart(int32_t shop) const;

  const CConfigDatabase* m_config;
  CWorldCommunication* m_mail;
  CBaseRandom* m_random;
  CNetwork* m_network;
  uint32_t m_lastTime = 0;
  CTransactions m_transactions;
  std::array<std::unique_ptr<CShopOrder>, kShopCount> m_carts;
  std::list<std::unique_ptr<CShopOrder>> m_pending;
  std::vector<int16_t> m_assortment;
};

}  // namespace Logic::BK

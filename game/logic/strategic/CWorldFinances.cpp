/*
 * Runs the purse and the shops. A cart filled by the caller is paid through Book in PlaceOrder,
 * moves to the pending orders and is replaced by an empty one; Update delivers it when its time
 * has come, and TakeDeliveredGoods moves the goods into a container. Payments and orders are dated
 * with the time of the last Update, so that has to run regularly for the dates to be right. Update
 * also renews the assortment on certain days.
 */
#include "game/logic/strategic/CWorldFinances.h"

#include <algorithm>

#include "code_shared/base/CBaseRandom.h"
#include "code_shared/base/CMatMath.h"
#include "game/logic/CNetwork.h"
#include "game/logic/data/CConfigDatabase.h"
#include "game/logic/strategic/CContainer.h"
#include "game/logic/strategic/CWorldCommunication.h"
#include "game/logic/strategic/CWorldEventLog.h"

namespace Logic::BK {

namespace {

// A pending order's line limit, then its tag and version.
constexpr uint64_t kFinancesOrderMinBytes = 10;
// Bytes reckoned per stored stack when Load checks a count against what is left in the stream.
constexpr uint64_t kFinancesStackBytes = 8;
constexpr uint32_t kFinancesDay = 86400;

const std::u16string kFinancesMailText = u"none";

}  // namespace

CWorldFinances::CWorldFinances(const CConfigDatabase* config, CWorldCommunication* mail,
                               const SMoneyOption& option, CBaseRandom* random, CNetwork* network)
    : CFileObject(kTagWorldFinances, GetFileObjectVersion(kTagWorldFinances)),
      money(option.startingMoney),
      incomeFactor(option.incomeFactor),
      m_config(config),
      m_mail(mail),
      m_random(random),
      m_network(network) {
  // MakeCart and RefreshAssortment use the configuration and the random source, so they may only
  // run once those members are set.
  for (int32_t shop = 0; shop < kShopCount; ++shop) m_carts[size_t(shop)] = MakeCart(shop);
  m_assortment.reserve(kAssortmentReserve);
  RefreshAssortment();
}

std::unique_ptr<CShopOrder> CWorldFinances::MakeCart(int32_t shop) const {
  return std::make_unique<CShopOrder>(m_config, kShops[shop].lineLimit);
}

// Gives null for an unknown shop, which PlaceOrder relies on before it indexes the shop table.
CShopOrder* CWorldFinances::GetCart(int32_t shop) {
  return shop >= 0 && shop < kShopCount ? m_carts[size_t(shop)].get() : nullptr;
}

// Changes the money and records the transaction, or refuses and changes nothing. Only a charge can
// be refused: 500 with -600 would leave -100 and fails, while a purse at -300 still accepts +100
// and goes to -200.
bool CWorldFinances::Book(int32_t amount, int32_t type, const std::string& text) {
  // A damaged savegame may hold any sum: the purse stays at the ends of its range.
  const int64_t sum = int64_t(money) + amount;
  if (sum < 0 && amount <= 0) return false;
  money = SaturateToInt<int32_t>(sum);
  if (m_network) {
    if (type >= 0 && type < kShopCount && amount < 0) {
      // Negated in 64 bits, because the lowest 32-bit value has no positive counterpart.
      m_network->AddStatInt(NETSTAT_MONEYSPENTSHOP, SaturateToInt<int32_t>(-int64_t(amount)));
    }
    if (type == CTransactions::kTypeLooted) m_network->AddStatInt(NETSTAT_MONEYLOOTED, amount);
  }
  m_transactions.Add(m_lastTime, type, amount, money, text);
  return true;
}

bool CWorldFinances::BookWithText(int32_t type, const std::u16string& text, int32_t amount) {
  std::string narrow;
  narrow.reserve(text.size());
  // Works per UTF-16 unit: an accented letter becomes one question mark, a character stored as a
  // surrogate pair becomes two.
  for (char16_t c : text) narrow.push_back(c < 0x80 ? char(c) : '?');
  return Book(amount, type, narrow);
}

bool CWorldFinances::PlaceOrder(int32_t shop) {
  CShopOrder* cart = GetCart(shop);
  if (!cart || cart->GetLines().empty()) return false;
  const int64_t total = int64_t(cart->GetPrice()) + cart->GetShipping();
  // Payment comes before any change to the cart, so a refused order leaves it as it was. A price
  // of 1200 with shipping 150 books -1350, and the mail shows 1350.
  if (!Book(SaturateToInt<int32_t>(-total), kShops[shop].paymentType, std::string())) return false;
  cart->deliveryTime =
      m_lastTime + (cart->IsExpress() ? CShopOrder::kExpressSeconds : CShopOrder::kStandardSeconds);
  cart->state = 1;
  if (m_mail) m_mail->AddMail(kMailOrderPlaced, m_lastTime, kFinancesMailText, SaturateToInt<int32_t>(total));
  m_pending.push_back(std::move(m_carts[size_t(shop)]));
  // The move above left this slot null; it must be refilled, or GetCart would answer null for a
  // valid shop.
  m_carts[size_t(shop)] = MakeCart(shop);
  return true;
}

void CWorldFinances::Update(uint32_t now, CWorldEventLog* eventLog) {
  for (auto it = m_pending.begin(); it != m_pending.end();) {
    CShopOrder& order = **it;
    // An order due exactly now is delivered; orders in other states stay in the list.
    if (order.state != 1 || order.deliveryTime > now) {
      ++it;
      continue;
    }
    if (eventLog) eventLog->Post(-1, kEventDelivery);
    const int32_t total = SaturateToInt<int32_t>(int64_t(order.GetPrice()) + order.GetShipping());
    if (m_mail) m_mail->AddMail(kMailDelivered, now, kFinancesMailText, total);
    for (const SShopOrderLine& line : order.GetLines()) {
      const CItemDescription* description = m_config ? m_config->FindItemDescription(line.itemId) : nullptr;
      // An item the configuration doesn't know is skipped, and the rest of the order still
      // arrives.
      if (!description) continue;
      CItemStack stack;
      InitItemStack(stack, *description, 1);
      // A count from a savegame may be anything: the goods waiting are held to what one container can take
      // in keys, more could never be picked up.
      const size_t room = deliveredItems.size() < kMaxDelivered ? kMaxDelivered - deliveredItems.size() : 0;
      // Adds one stack of a single piece per ordered unit. With room for 10, a line of 25 adds 10
      // and the other 15 are lost; a negative count adds none.
      deliveredItems.insert(deliveredItems.end(), std::min(size_t(std::max(line.count, 0)), room), stack);
    }
    it = m_pending.erase(it);
  }
  // Compares with the previous update's time, so m_lastTime may only be overwritten at the end.
  if (now / kFinancesDay != m_lastTime / kFinancesDay) {
    const uint32_t day = now / kFinancesDay;
    // Holds on days 1, 4, 7 and so on. The change on day 1 is made without a mail; from day 4 on
    // it is announced.
    if (day % 3 == 1) {
      RefreshAssortment();
      if (day >= 3 && m_mail) m_mail->AddMail(kMailAssortment, now, kFinancesMailText, 1);
    }
  }
  m_lastTime = now;
}

void CWorldFinances::RefreshAssortment() {
  m_assortment.clear();
  if (!m_config) return;
  for (const auto& [id, description] : m_config->GetItems()) {
    if (!description->IsDeliverable() || description->GetValue() < 0) continue;
    const int32_t kind = description->GetKind();
    const bool always =
        kind == ITEM_KIND_AMMUNITION || kind == ITEM_KIND_ITEM || kind == ITEM_KIND_WEAPON_ATTACHMENT;
    // The listed kinds are always on offer and use up no random number. The others need a draw
    // above 0.6 and are left out when there is no random source.
    if (always || (m_random && m_random->NextUnit() > 0.6)) m_assortment.push_back(int16_t(id));
  }
}

void CWorldFinances::TakeDeliveredGoods(CContainer& container) {
  std::vector<CItemStack> refused;
  for (const CItemStack& stack : deliveredItems) {
    // Stacks the container refuses stay in their order and can be offered to another container
    // later.
    if (!container.AddStack(stack, true)) refused.push_back(stack);
  }
  deliveredItems = std::move(refused);
}

// Fills the members as it reads, so after a false result the object may be partly overwritten and
// should not be used further.
bool CWorldFinances::Load(CBaseStreamIn& in, uint16_t) {
  in >> m_lastTime >> money;
  if (in.HasFailed() || !ReadObject(in, m_transactions)) return false;
  uint32_t count = 0;
  in >> count;
  if (!in.CanHold(count, kFinancesOrderMinBytes)) {
    in.MarkFailed();
    return false;
  }
  m_pending.clear();
  for (uint32_t i = 0; i < count; ++i) {
    // The order's constructor needs the line limit, so it is stored in front of the order itself.
    uint32_t lineLimit = 0;
    in >> lineLimit;
    auto order = std::make_unique<CShopOrder>(m_config, lineLimit);
    if (in.HasFailed() || !ReadObject(in, *order) || in.HasFailed()) return false;
    m_pending.push_back(std::move(order));
  }
  count = 0;
  in >> count;
  // Checked before the assign below, so a damaged count can't ask for an enormous allocation.
  if (!in.CanHold(count, kFinancesStackBytes)) {
    in.MarkFailed();
    return false;
  }
  deliveredItems.assign(count, CItemStack{});
  for (CItemStack& stack : deliveredItems) {
    if (!ReadItemStack(stack, in)) return false;
  }
  count = 0;
  in >> count;
  if (!in.CanHold(count, 2)) {
    in.MarkFailed();
    return false;
  }
  m_assortment.assign(count, 0);
  for (int16_t& id : m_assortment) in >> id;
  // Carts are not stored: goods not yet ordered are gone after loading, and each shop starts with
  // an empty cart.
  for (int32_t shop = 0; shop < kShopCount; ++shop) m_carts[size_t(shop)] = MakeCart(shop);
  return !in.HasFailed();
}

// The sequence of fields and counts has to match Load exactly, since nothing in between marks
// where a list begins.
bool CWorldFinances::Save(CBaseStreamOut& out) {
  out << m_lastTime << money;
  WriteObject(out, m_transactions);
  out << static_cast<uint32_t>(m_pending.size());
  for (const auto& order : m_pending) {
    out << order->GetLineLimit();
    WriteObject(out, *order);
  }
  out << static_cast<uint32_t>(deliveredItems.size());
  for (const CItemStack& stack : deliveredItems) WriteItemStack(out, stack);
  out << static_cast<uint32_t>(m_assortment.size());
  for (int16_t id : m_assortment) out << id;
  return true;
}

}  // namespace Logic::BK

/*
 * Keeps money bookings in order and carries them through save files as a count followed by the
 * records. Loading fills a separate list that replaces the current one after a clean read, so a
 * failed load leaves the old bookings in place.
 */
#include "game/logic/strategic/CTransactions.h"

#include "code_shared/base/CMatMath.h"

namespace Logic::BK {

namespace {

// type, key, amount, balance and the text's length.
constexpr uint64_t kTransactionMinBytes = 20;

}  // namespace

void CTransactions::Add(uint32_t key, int32_t type, int32_t amount, int32_t balance,
                        const std::string& text) {
  if (type == kTypeLooted) {
    for (STransaction& t : m_transactions) {
      if (t.type != kTypeLooted || t.key != key) continue;
      // Summed in 64 bits and clamped, so large lootings cannot wrap the amount.
      t.amount = SaturateToInt<int32_t>(int64_t(t.amount) + amount);
      t.balance = balance;
      return;
    }
  }
  m_transactions.push_back({type, key, amount, balance, text});
}

bool CTransactions::Load(CBaseStreamIn& in, uint16_t) {
  uint32_t count = 0;
  in >> count;
  // The count is checked before the reserve, or a damaged one could demand a huge allocation.
  if (!in.CanHold(count, kTransactionMinBytes)) {
    in.MarkFailed();
    return false;
  }
  std::vector<STransaction> read;
  read.reserve(count);
  for (uint32_t i = 0; i < count && !in.HasFailed(); ++i) {
    STransaction t;
    in >> t.type >> t.key >> t.amount >> t.balance >> t.text;
    read.push_back(std::move(t));
  }
  if (in.HasFailed()) return false;
  m_transactions = std::move(read);
  return true;
}

bool CTransactions::Save(CBaseStreamOut& out) {
  out << static_cast<uint32_t>(m_transactions.size());
  for (const STransaction& t : m_transactions) out << t.type << t.key << t.amount << t.balance << t.text;
  return true;
}

}  // namespace Logic::BK

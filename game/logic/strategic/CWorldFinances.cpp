#include "game/logic/strategic/CWorldFinances.h"

namespace Logic::BK {

CWorldFinances::CWorldFinances(const SMoneyOption& option)
    : CFileObject(kTagWorldFinances, GetFileObjectVersion(kTagWorldFinances)),
      money(option.startingMoney),
      incomeFactor(option.incomeFactor) {}

bool CWorldFinances::Load(CBaseStreamIn& in, uint16_t) {
  in >> money >> m_date;
  return !in.HasFailed();
}

bool CWorldFinances::Save(CBaseStreamOut& out) {
  out << money << m_date;
  return true;
}

void CWorldFinances::Update(uint32_t clock, CWorldEventLog*) { m_date = clock; }

void CWorldFinances::BookTransaction(int32_t type, int32_t amount, int32_t balance, const std::string& text) {
  m_transactions.push_back({type, m_date, amount, balance, text});
}

}  // namespace Logic::BK

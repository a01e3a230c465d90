#include "game/logic/strategic/CWorldTrader.h"

namespace Logic::BK {

CWorldTrader::CWorldTrader(const std::string& name)
    : CFileObject(kTagWorldTrader, GetFileObjectVersion(kTagWorldTrader)), name(name) {}

bool CWorldTrader::Load(CBaseStreamIn& in, uint16_t) {
  in >> name >> money >> open;
  return !in.HasFailed();
}

bool CWorldTrader::Save(CBaseStreamOut& out) {
  out << name << money << open;
  return true;
}

void CWorldTrader::SetStock(const std::vector<STradeItem>& items) { stock = items; }

void CWorldTrader::RestockHour(const std::vector<STradeItem>&, uint32_t) { ++hourlyRestocks; }

void CWorldTrader::RestockDay(const std::vector<STradeItem>&) { ++dailyRestocks; }

}  // namespace Logic::BK

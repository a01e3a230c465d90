#include "game/logic/strategic/CWorldAI.h"

#include "game/logic/strategic/CWorldObjectLocation.h"

namespace Logic::BK {

CWorldAI::CWorldAI(int32_t mode, CBaseRandom& random, CWorldMap& worldMap, CWorldTroopManager& troops)
    : CFileObject(kTagWorldAI, GetFileObjectVersion(kTagWorldAI)),
      m_mode(mode),
      m_random(random),
      m_worldMap(worldMap),
      m_troops(troops) {}

bool CWorldAI::Load(CBaseStreamIn& in, uint16_t) {
  in >> minutesUpdated >> daysUpdated;
  return !in.HasFailed();
}

bool CWorldAI::Save(CBaseStreamOut& out) {
  out << minutesUpdated << daysUpdated;
  return true;
}

void CWorldAI::UpdateMinute() { ++minutesUpdated; }

void CWorldAI::UpdateDay() { ++daysUpdated; }

}  // namespace Logic::BK

namespace Logic::BK {

void CWorldAI::CounterAttack(const CWorldObjectLocation& location) { counterAttacks.push_back(location.id); }

}  // namespace Logic::BK

#include "game/game/tactical/CStrategicFogOfWar.h"

namespace Game::BK {

CStrategicFogOfWar::CStrategicFogOfWar() = default;
CStrategicFogOfWar::~CStrategicFogOfWar() = default;

void CStrategicFogOfWar::Update(const std::vector<CRevealCircle>&, float) {}

}  // namespace Game::BK

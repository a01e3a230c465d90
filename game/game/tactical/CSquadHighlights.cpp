#include "game/game/tactical/CSquadHighlights.h"

#include "game/game/tactical/CPlayer.h"

namespace Game::BK {

CSquadHighlights::CSquadHighlights(Logic::BK::CSystem* rules) : m_rules(rules) {}
CSquadHighlights::~CSquadHighlights() = default;

void CSquadHighlights::Update(const std::map<int32_t, std::unique_ptr<CPlayer>>&,
                              const std::map<int32_t, Logic::BK::CPlayer*>&, int32_t, bool) {}

}  // namespace Game::BK

#include "game/logic/ai/CPlayerPerception.h"

#include "code_shared/base/CBaseRandom.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CPlayer.h"

namespace Logic::BK {

CPlayerPerception::CPlayerPerception(bool alternative, CCombat& level, CPlayer& soldier)
    : m_alternative(alternative),
      m_randomFactor(level.GetRandom() ? static_cast<float>(level.GetRandom()->NextU32() * (1.0 / 4294967296.0))
                                       : 0.0f),
      m_rangeFactor(soldier.GetSide() == 0 ? 10.0f : 1.0f),
      m_knowledge(soldier.GetSide(), soldier.GetId(), &level) {}

}  // namespace Logic::BK

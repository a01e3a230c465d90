#include "game/logic/tactical/CPlayerActionTriggerRemote.h"

#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerListener.h"

namespace Logic::BK {

CPlayerActionTriggerRemote::CPlayerActionTriggerRemote(CCombat& level, CPlayer& player)
    : CPlayerAction(level, player, 1.0f, ACTION_TRIGGER_REMOTE) {}

int32_t CPlayerActionTriggerRemote::Update(float, CCharacterEventQueue&, const CListeners& listeners) { return UpdateTimed(listeners); }

void CPlayerActionTriggerRemote::Notify(CPlayerListener&) {}

}  // namespace Logic::BK

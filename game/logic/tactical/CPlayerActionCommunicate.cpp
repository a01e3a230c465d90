/*
 * Lets a soldier walk up to another, turn to him and make his own position known. Start queues the
 * approach and the turn as pre-steps; Update then does the exchange in a single pass, posting the
 * event and writing the speaker into the other's knowledge.
 */
#include "game/logic/tactical/CPlayerActionCommunicate.h"

#include "game/logic/ai/CPlayerPerception.h"
#include "game/logic/strategic/CCharacterEventQueue.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CKnowledge.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerActionIntercept.h"
#include "game/logic/tactical/CPlayerActionRotateTo.h"
#include "game/logic/tactical/CPlayerListener.h"

namespace Logic::BK {

CPlayerActionCommunicate::CPlayerActionCommunicate(CCombat& level, CPlayer& player, int32_t target)
    : CPlayerAction(level, player, 3.0f, ACTION_COMMUNICATE), m_target(target) {}

int32_t CPlayerActionCommunicate::Start(CCharacterEventQueue&) {
  if (!m_level.GetPlayer(m_target)) return ACTION_FAILED;
  PushPreStep(new CPlayerActionIntercept(m_level, m_player, m_target, 0, 10.0f));
  PushPreStep(new CPlayerActionRotateTo(m_level, m_player, m_target));
  return ACTION_RUNNING;
}

int32_t CPlayerActionCommunicate::Update(float, CCharacterEventQueue& queue, const CListeners&) {
  // Looked up again because the target may have left the level while the soldier was walking.
  CPlayer* other = m_level.GetPlayer(m_target);
  if (!other) return ACTION_FAILED;
  PostEvent(queue, CHAREVENT_COMMUNICATE, m_target);
  // A target without perception still gets the event, but has no knowledge to update.
  if (CPlayerPerception* perception = other->GetPerception())
    perception->GetKnowledge().UpdatePlayer(CKnowledgePlayer(-1, m_player, {100.0f, PERCEIVED_SEEN}));
  return ACTION_FINISHED;
}

void CPlayerActionCommunicate::Notify(CPlayerListener&) {}

}  // namespace Logic::BK

/*
 * Makes a soldier stand up and shout, then spreads word of it once to those within earshot. Update
 * posts the event, keeps the noise going and counts down to Call, which updates the hearers'
 * knowledge and collects the allied ones in m_reached. Only then is the shared command built from
 * that list and given to the controller, if there is one.
 */
#include "game/logic/tactical/CPlayerActionCallHelp.h"

#include "game/logic/ai/CAIArmyController.h"
#include "game/logic/ai/CPlayerPerception.h"
#include "game/logic/strategic/CCharacterEventQueue.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CKnowledge.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerActionTakeStance.h"
#include "game/logic/tactical/CPlayerListener.h"

namespace Logic::BK {

namespace {

constexpr int32_t kCallHelpNoiseKind = 6;

}  // namespace

CPlayerActionCallHelp::CPlayerActionCallHelp(CCombat& level, CPlayer& player, const CMatVector3& callPosition,
                                             int32_t alarmValue, CAIArmyController* controller)
    : CPlayerAction(level, player, 2.33f, ACTION_CALL_HELP),
      m_callPosition(callPosition),
      m_alarmValue(alarmValue),
      m_controller(controller) {}

int32_t CPlayerActionCallHelp::Start(CCharacterEventQueue&) {
  PushPreStep(new CPlayerActionTakeStance(m_level, m_player, STANCE_UPRIGHT));
  return ACTION_RUNNING;
}

int32_t CPlayerActionCallHelp::Update(float dt, CCharacterEventQueue& queue, const CListeners& listeners) {
  // Holds on the first update, before the listeners are told, so the event is not posted again on
  // later ones.
  if (!m_notified) {
    const CMatVector3& at = m_player.GetGroundPosition();
    const float position[3] = {at.x, at.y, at.z};
    CCharacterEvent e;
    InitCharacterEvent(e, CHAREVENT_CALL_HELP, position, 0.2f);
    queue.Post(e);
  }
  NotifyListeners(listeners);
  AddNoise(m_player, kCallHelpNoiseKind, 1.0f);
  // The call waits on real time, not on the caller's action speed.
  m_delay -= dt;
  // With updates of 0.5 s the delay goes 0.7, 0.2, -0.3, so the third one makes the call.
  if (m_delay < 0.0f) Call();
  if (!m_done) return ACTION_RUNNING;
  // Covers an action that is done before the delay has run out; after an earlier call m_called
  // turns this into a no-op.
  Call();
  return ACTION_FINISHED;
}

void CPlayerActionCallHelp::Call() {
  if (m_called) return;
  m_called = 1;
  const CMatVector3& from = m_player.GetPosition();
  const int32_t side = m_player.GetSide();
  std::vector<CPlayer*> heard;
  m_level.QueryPlayersInRadius(from, kCallRadius, heard, m_player.GetId(), CPlayerFilter(), 0);
  const CKnowledgePlayer caller(-1, m_player, {100.0f, PERCEIVED_SEEN});
  for (CPlayer* p : heard) {
    // A soldier exactly 200 away still hears the call.
    if (p == &m_player || CMatVector3::Distance(p->GetPosition(), from) > kCallRadius) continue;
    // Hearers of any side learn where the caller is, enemies included; only the list below is
    // limited to allies.
    if (CPlayerPerception* perception = p->GetPerception()) perception->GetKnowledge().UpdatePlayer(caller);
    const int32_t other = p->GetSide();
    // Sides 0 and 1 count as allies of each other: a caller of side 0 reaches both, a caller of
    // side 2 only its own.
    if (other == side || (side == 0 && other == 1) || (side == 1 && other == 0))
      m_reached.push_back(p->GetId());
  }
  if (!m_controller) return;
  m_controller->DistributeSharedCommand(MakeSharedCommand());
}

CSharedCommand CPlayerActionCallHelp::MakeSharedCommand() const {
  CSharedCommand request;
  request.callerId = m_player.GetId();
  request.kind = m_alarmValue;
  request.callerPosition = m_player.GetGroundPosition();
  request.targetPosition = m_callPosition;
  // Holds allies only, and is empty until Call has filled it.
  request.heard = m_reached;
  return request;
}

void CPlayerActionCallHelp::Notify(CPlayerListener& listener) { listener.OnCallHelp(); }

}  // namespace Logic::BK

// Each soldier's one control: its current command and the queue of pending ones. Orders reach a soldier
// only through it; once per step the control pops the next command when the soldier is free and executes
// it, which makes the matching action the soldier's current action. In planning mode commands are
// appended; otherwise a new command replaces what the soldier was doing.
#pragma once

#include <cstdint>
#include <deque>

#include "code_shared/base/CMatVector3.h"
#include "game/logic/strategic/CFileObject.h"
#include "game/logic/tactical/CPlayerCommand.h"

namespace Logic::BK {

class CCombat;
class CPlayer;
class CPlayerPose;

class CPlayerControl : public CFileObject {
 public:
  static constexpr int32_t kPlanningLimit = 8;

  CPlayerControl(CPlayer& player, CCombat& level, int32_t kind);
  ~CPlayerControl() override = default;
  CPlayerControl(const CPlayerControl&) = delete;
  CPlayerControl& operator=(const CPlayerControl&) = delete;

  // A cut record, a queue longer than the bytes left or a bad command fails and leaves the control as
  // it was; only a complete record re-creates the current command's action.
  bool Load(CBaseStreamIn& in, uint16_t version) override;
  bool Save(CBaseStreamOut& out) override;
  virtual void Update(float dt, CCombat& level);
  virtual void ExecuteCommand(CPlayerCommand command);

  void QueueCommand(CPlayerCommand command);
  void ClearQueue();
  void CancelCurrent();
  bool RemoveLastQueued();
  bool HasCommandOfType(int32_t type, bool queueOnly) const;
  CPlayerCommand* FindQueuedCommand(int32_t id);
  bool CanExecuteQueuedCommand(int32_t id) const;
  void ToggleGuard();

  void QueueGoto(const CMatVector3& point);
  void QueueChangeArmament();
  void QueueChangeOutfit();
  void QueueAttackPosition(const CMatVector3& point);
  void QueueAttackPlayer(int32_t target, int32_t bodyPart);
  void QueueAttackRepeated(int32_t target, int32_t bodyPart);
  void QueueReload();
  void QueueWait(float seconds);
  void QueueThrowGrenade(const CMatVector3& target, const CMatVector3& throwerPosition, float value);
  void QueueMeleeAttack(int32_t targetKind, int32_t targetId, bool repeat);
  void QueuePlantExplosives(int32_t b, int32_t a);
  void QueueTriggerRemote();
  void QueueHeal(int32_t id) { QueueWithFirst(CMD_HEAL, id); }
  void QueueRepair(int32_t id) { QueueWithFirst(CMD_REPAIR, id); }
  void QueueDisarm(int32_t id) { QueueWithFirst(CMD_DISARM, id); }
  void QueueAccessContainer(int32_t id) { QueueWithFirst(CMD_ACCESS_CONTAINER, id); }
  void QueueTrade(int32_t id) { QueueWithFirst(CMD_TRADE, id); }
  void QueueCommunicate(int32_t id) { QueueWithFirst(CMD_COMMUNICATE, id); }
  void QueueAccessLadder(int32_t id) { QueueWithFirst(CMD_ACCESS_LADDER, id); }
  void QueueUseActivator(int32_t id) { QueueWithFirst(CMD_USE_ACTIVATOR, id); }
  void QueueHandleDoor(int32_t operation, int32_t door);
  void QueueStanceUp();
  void QueueStanceDown();
  void QueueTakeStance(int32_t stance) { QueueWithFirst(CMD_TAKE_STANCE, stance); }
  void QueueSetFireMode(int32_t mode) { QueueWithFirst(CMD_SET_FIRE_MODE, mode); }

  CPlayer& GetPlayer() const { return m_player; }
  CCombat& GetLevel() const { return m_level; }
  bool IsPlanning() const { return m_planning != 0; }
  void SetPlanning(bool on) { m_planning = on ? 1 : 0; }
  const CPlayerCommand& GetCurrent() const { return m_current; }
  // The soldier's pose now, moved through the current command and every queued one, front to back.
  CPlayerPose& PredictPose(CPlayerPose& pose) const;
  const std::deque<CPlayerCommand>& GetQueue() const { return m_queue; }
  std::deque<CPlayerCommand>& GetQueue() { return m_queue; }
  uint32_t GetCounter() const { return m_counter; }
  int32_t GetKind() const { return m_kind; }
  int32_t GetSquadIndex() const { return m_squadIndex; }
  void SetSquadIndex(int32_t index) { m_squadIndex = index; }
  int32_t GetFormationSlot() const { return m_formationSlot; }
  void SetFormationSlot(int32_t slot) { m_formationSlot = slot; }
  // A newer order waits for the running action to accept its cancel.
  bool IsActionSuperseded() const { return m_superseded != 0; }
  bool HasLeft() const { return m_leftFlag != 0; }
  void SetLeft(bool on) { m_leftFlag = on ? 1 : 0; }

 protected:
  void QueueWithFirst(int32_t type, int32_t value);
  void QueueAttack(CPlayerCommand command);
  void ApproachLadder(const CPlayerCommand& command);
  bool IsSoldierOutOfAction() const;
  // Cancels the running action for a newer order; a protected step refuses, and the cancel is then retried
  // on each update until it goes through. The current command is cleared only once it has.
  void SupersedeAction();

  CPlayer& m_player;
  CCombat& m_level;
  uint8_t m_planning = 0;
  CPlayerCommand m_current;
  std::deque<CPlayerCommand> m_queue;
  uint32_t m_counter = 0;
  int32_t m_squadIndex = -1;
  int32_t m_formationSlot = -1;
  int32_t m_kind;
  uint8_t m_leftFlag = 0;
  uint8_t m_superseded = 0;
};

class CPlayerControlLocal : public CPlayerControl {
 public:
  CPlayerControlLocal(CCombat& level, CPlayer& player) : CPlayerControl(player, level, 0) {}

  void Update(float dt, CCombat& level) override;
  void ExecuteCommand(CPlayerCommand command) override;

  bool IsMakingWay() const { return m_makeWay != 0; }

 private:
  uint8_t m_makeWay = 0;
};

}  // namespace Logic::BK

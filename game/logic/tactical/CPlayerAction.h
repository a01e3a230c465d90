// Everything a soldier does over time is an action: a timed part with a one-time start, pre-steps that
// run before it and post-steps after it (each a full action), an experience reward paid on success, a
// once-only notification of the presentation and the interruption of a running step by a hit. Actions
// come from the small-object pool and are owned by the soldier or by the action whose step they are.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "code_shared/base/CBaseSmallObject.h"

namespace Logic::BK {

class CCharacterEventQueue;
class CCombat;
class CCombatItem;
class CItemDescription;
class CWorldCharacter;
struct CCombatItemAccessPoint;
class CPlayer;
class CPlayerListener;

enum EActionResult : int32_t { ACTION_FAILED = 0, ACTION_RUNNING = 1, ACTION_FINISHED = 2 };

enum EPlayerActionType : int32_t {
  ACTION_GOTO = 0,
  ACTION_CLIMB = 1,
  ACTION_ACCESS_LADDER = 2,
  ACTION_ACCESS_CONTAINER = 3,
  ACTION_ROTATE_TO = 4,
  ACTION_AIM = 5,
  ACTION_ATTACK = 6,
  ACTION_JAMMING = 7,
  ACTION_RELOAD = 8,
  ACTION_CALL_HELP = 9,
  ACTION_COMMUNICATE = 10,
  ACTION_TRADE = 11,
  ACTION_CHANGE_STANCE = 12,
  ACTION_HEAL = 13,
  ACTION_REPAIR = 14,
  ACTION_DISARM = 15,
  ACTION_PLANT_MINE = 16,
  ACTION_PLANT_EXPLOSIVES = 17,
  ACTION_TRIGGER_REMOTE = 18,
  ACTION_THROW_GRENADE = 19,
  ACTION_HANDLE_DOOR = 20,
  ACTION_CHANGE_ARMAMENT = 21,
  ACTION_CHANGE_OUTFIT = 22,
  ACTION_GUARD = 23,
  ACTION_DYING_FALL_FORWARD = 24,
  ACTION_DYING_FALL_LADDER = 25,
  ACTION_WAIT = 26,
  ACTION_BEG = 27,
  ACTION_SET_FIRE_MODE = 28,
  ACTION_STAGGER = 29,
  ACTION_USE_ACTIVATOR = 30,
  ACTION_NONE = 31,  // what the character's update is told when there is no action
};

class CPlayerAction : public CBaseSmallObject {
 public:
  using CListeners = std::vector<CPlayerListener*>;

  CPlayerAction(CCombat& level, CPlayer& player, float duration, int32_t type);
  ~CPlayerAction() override;
  CPlayerAction(const CPlayerAction&) = delete;
  CPlayerAction& operator=(const CPlayerAction&) = delete;

  virtual int32_t GetTargetObjectId() { return 0; }
  virtual int32_t GetTargetId() { return -1; }
  // Cancels and deletes every queued step, then pushes the elapsed time just past the duration.
  virtual void Cancel(CCharacterEventQueue& queue);
  virtual bool HandleEvent(int32_t) { return false; }
  virtual int32_t GetInterruptProtection() { return 0; }
  virtual int32_t GetReservedValue() { return 0; }
  virtual int32_t Start(CCharacterEventQueue&) { return ACTION_RUNNING; }
  virtual int32_t Update(float dt, CCharacterEventQueue& queue, const CListeners& listeners) = 0;
  virtual void Reset(CCharacterEventQueue& queue);
  virtual void Rewind(float dt);
  virtual void Notify(CPlayerListener& listener) = 0;

  // One rules step of the action tree.
  int32_t Tick(float dt, CCharacterEventQueue& queue, const CListeners& listeners);
  CPlayerAction* GetCurrentLeaf();
  CPlayerAction* GetTimedLeaf();
  void NotifyListeners(const CListeners& listeners);
  // What a hit does to this (leaf) step, by its type.
  void InterruptByHit(CCharacterEventQueue& queue, uint32_t damage);
  void PushPreStep(CPlayerAction* step) { m_preSteps.push_back(step); }
  void PushPostStep(CPlayerAction* step) { m_postSteps.push_back(step); }

  int32_t GetType() const { return m_type; }
  float GetDuration() const { return m_duration; }
  float GetElapsed() const { return m_elapsed; }
  bool IsDone() const { return m_done != 0; }
  bool IsNotStarted() const { return m_notStarted != 0; }
  bool IsNotified() const { return m_notified != 0; }
  int32_t GetReward() const { return m_reward; }
  void SetReward(int32_t reward) { m_reward = reward; }
  bool HasPostSteps() const { return !m_postSteps.empty(); }
  const std::deque<CPlayerAction*>& GetPreSteps() const { return m_preSteps; }
  CPlayer& GetPlayer() const { return m_player; }

 protected:
  // The update of the plainly timed kinds: notify once, finished when the time is up.
  int32_t UpdateTimed(const CListeners& listeners);
  // A character event to the soldier, 0.2 s later; the second form carries the soldier's position.
  void PostEvent(CCharacterEventQueue& queue, int32_t type, int32_t value = -1) const;
  void PostEventAtPosition(CCharacterEventQueue& queue, int32_t type, int32_t value = -1,
                           int32_t second = -1) const;
  // Of the item's access points the one with the shortest path from the soldier; false when none is
  // reachable.
  bool FindNearestAccessPoint(CCombatItem& item, CCombatItemAccessPoint& out) const;
  // The walk to an item's access point: Goto, the turn to its facing point when that lies off the point, and
  // a crouch (restored afterwards) when the facing point is less than 8 above it. False when unreachable.
  bool QueueItemApproach(CCombatItem& item);
  // The walk to another soldier for work done beside him (treatment, repair), and the stance and empty hands
  // restored after it.
  void QueueCloseWork(int32_t target);
  // In place at that soldier: held by him, turned to him with the tool out and crouched; the work's time
  // starts afresh.
  void SettleAtTarget(CPlayer& target);
  static void DeleteSteps(std::deque<CPlayerAction*>& steps, CCharacterEventQueue* queue);
  // The item in the character's hands when it is of the item type and the chance of that kind (an
  // EDerivedValue, against the item's own requirement) truncates above 0; else null. The chance alone would
  // let any other item pass, as the chances give a wrong item the bare difficulty margin.
  static const CItemDescription* UsableEquippedItem(const CWorldCharacter& character, int32_t itemType,
                                                    int32_t chance);

  CCombat& m_level;
  CPlayer& m_player;
  int32_t m_type;
  float m_duration;
  float m_elapsed = 0.0f;
  uint8_t m_done = 0;
  uint8_t m_notStarted = 1;
  uint8_t m_notified = 0;
  int32_t m_reward = 0;
  std::deque<CPlayerAction*> m_preSteps;
  std::deque<CPlayerAction*> m_postSteps;
};

// 0.7 + 0.003 x effective Agility of the soldier's character.
float GetActionSpeed(const CPlayer& player);

}  // namespace Logic::BK

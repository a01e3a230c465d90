// One order to a soldier: a small value record with a type and a few arguments, queued on the soldier's
// control and turned into an action when it comes to be executed. Stored in savegames inside its control.
#pragma once

#include <cstdint>

#include "code_shared/base/CMatVector3.h"
#include "game/logic/strategic/CFileObject.h"

namespace Logic::BK {

enum EPlayerCommandType : int32_t {
  CMD_STANCE_UP = 0,
  CMD_STANCE_DOWN = 1,
  CMD_TAKE_STANCE = 2,
  CMD_GUARD = 3,
  CMD_CHANGE_ARMAMENT = 4,
  CMD_CHANGE_OUTFIT = 5,
  CMD_CALL_HELP = 6,
  CMD_GOTO = 7,
  CMD_INTERCEPT = 8,
  CMD_HEAL = 9,
  CMD_REPAIR = 10,
  CMD_DISARM = 11,
  CMD_ACCESS_CONTAINER = 12,
  CMD_TRADE = 13,
  CMD_COMMUNICATE = 14,
  CMD_HANDLE_DOOR = 15,
  CMD_ACCESS_LADDER = 16,
  CMD_ROTATE_TO = 17,
  CMD_ATTACK_POSITION = 18,
  CMD_ATTACK_PLAYER = 19,
  CMD_ATTACK_REPEATED = 20,
  CMD_RELOAD = 21,
  CMD_THROW_GRENADE = 22,
  CMD_MELEE_ATTACK = 23,
  CMD_PLANT_EXPLOSIVES = 24,
  CMD_TRIGGER_REMOTE = 25,
  CMD_PLANT_MINE = 26,
  CMD_MELEE_ATTACK_REPEATED = 27,
  CMD_WAIT = 28,
  CMD_BEG = 29,
  CMD_SET_FIRE_MODE = 30,
  CMD_USE_ACTIVATOR = 31,
  CMD_NONE = 32,
};

class CCombat;
class CPlayerPose;

class CPlayerCommand : public CFileObject {
 public:
  static constexpr uint32_t kBodyBytes = 67;

  // The empty command: id 0, type 32.
  CPlayerCommand();
  CPlayerCommand(const CPlayerCommand&) = default;
  CPlayerCommand& operator=(const CPlayerCommand&) = default;

  bool Load(CBaseStreamIn& in, uint16_t version) override;
  bool Save(CBaseStreamOut& out) override;

  // Each builder sets id -1 and the fields it names; the others stay as they are.
  void InitWithType(int32_t commandId, int32_t commandType);
  void InitGoto(const CMatVector3& destination, int32_t moveMode);
  void InitIntercept(int32_t target, float tolerance);
  void InitRotateTo(const CMatVector3& pointToFace, const CMatVector3& ownPosition);
  void InitTakeStance(int32_t stance);
  void InitChangeArmament() { Init(CMD_CHANGE_ARMAMENT); }
  void InitChangeOutfit() { Init(CMD_CHANGE_OUTFIT); }
  void InitReload() { Init(CMD_RELOAD); }
  void InitMeleeAttack(int32_t target, int32_t targetKind);
  void InitMeleeAttackRepeated(int32_t target, int32_t targetKind);
  void InitAttackPosition(const CMatVector3& point);
  void InitAttackPlayer(int32_t target, int32_t bodyPart);
  void InitAttackRepeated(int32_t target, int32_t bodyPart);
  void InitThrowGrenade(const CMatVector3& throwerPosition, const CMatVector3& target, float value);
  void InitPlantExplosives(int32_t a, int32_t b);
  void InitPlantMine(const CMatVector3& point);
  void InitHeal(int32_t patient);
  void InitHandleDoor(int32_t door, int32_t operation);
  void InitCallHelp(const CMatVector3& position, int32_t alarmValue);
  void InitWait(float duration);
  void InitBeg(float duration);
  // A command of a type that takes only `first` (the type tables of the control's builders).
  void InitWithFirst(int32_t commandType, int32_t value);
  void SetPoint(int index, const CMatVector3& point);

  float GetValue0() const;
  // Changes the pose to where and how the command will leave its soldier (the pose's id); true when the
  // position or aim was set from the command. A gone target soldier or item leaves the pose unchanged.
  bool ApplyToPose(const CCombat& level, CPlayerPose& pose) const;
  void SetValue0(float value);

  int32_t id = 0;
  int32_t type = CMD_NONE;
  uint8_t flags[2] = {0, 0};
  int32_t first = 0;
  int32_t second = 0;
  int32_t third = 0;
  int32_t fourth = 0;
  uint32_t value0 = 0;  // raw bits of a float argument
  uint32_t value1 = 0;
  CMatVector3 point0;
  CMatVector3 point1;
  CMatVector3 point2;
  uint8_t linked = 0;  // not saved

 private:
  void Init(int32_t commandType) {
    id = -1;
    type = commandType;
  }
};

}  // namespace Logic::BK

/*
 * Fills, stores and restores the order record. The builders put unlike arguments into the same few
 * fields, so what first, second, value0 and the points mean depends on the type, and the code that
 * executes a command must read them the way its builder wrote them. Save and Load must list the
 * fields in the same order.
 */
#include "game/logic/tactical/CPlayerCommand.h"

#include <cstring>

namespace Logic::BK {

CPlayerCommand::CPlayerCommand() : CFileObject(kTagPlayerCommand, GetFileObjectVersion(kTagPlayerCommand)) {}

// Copies the bits without converting them, so 1.5 is held as 0x3FC00000 and a save returns exactly
// the same float.
float CPlayerCommand::GetValue0() const {
  float f;
  std::memcpy(&f, &value0, 4);
  return f;
}

void CPlayerCommand::SetValue0(float value) { std::memcpy(&value0, &value, 4); }

// Takes the id from the caller instead of setting -1, and touches no argument: a reused record
// keeps its old ones.
void CPlayerCommand::InitWithType(int32_t commandId, int32_t commandType) {
  id = commandId;
  type = commandType;
}

void CPlayerCommand::InitGoto(const CMatVector3& destination, int32_t moveMode) {
  Init(CMD_GOTO);
  point0 = destination;
  first = moveMode;
  // Becomes the last argument of the goto action; a caller may overwrite it afterwards, as the
  // ladder approach does with 2.0.
  SetValue0(1.5f);
}

void CPlayerCommand::InitIntercept(int32_t target, float tolerance) {
  Init(CMD_INTERCEPT);
  first = target;
  // Cleared because execution passes second on to the intercept action, and a reused record could
  // still hold an old value.
  second = 0;
  SetValue0(tolerance);
}

void CPlayerCommand::InitRotateTo(const CMatVector3& pointToFace, const CMatVector3& ownPosition) {
  Init(CMD_ROTATE_TO);
  point0 = pointToFace;
  point1 = ownPosition;
}

void CPlayerCommand::InitTakeStance(int32_t stance) { InitWithFirst(CMD_TAKE_STANCE, stance); }

void CPlayerCommand::InitMeleeAttack(int32_t target, int32_t targetKind) {
  Init(CMD_MELEE_ATTACK);
  first = target;
  second = targetKind;
}

void CPlayerCommand::InitMeleeAttackRepeated(int32_t target, int32_t targetKind) {
  Init(CMD_MELEE_ATTACK_REPEATED);
  first = target;
  second = targetKind;
}

void CPlayerCommand::InitAttackPosition(const CMatVector3& point) {
  Init(CMD_ATTACK_POSITION);
  point0 = point;
}

void CPlayerCommand::InitAttackPlayer(int32_t target, int32_t bodyPart) {
  Init(CMD_ATTACK_PLAYER);
  first = target;
  second = bodyPart;
}

void CPlayerCommand::InitAttackRepeated(int32_t target, int32_t bodyPart) {
  Init(CMD_ATTACK_REPEATED);
  first = target;
  second = bodyPart;
}

void CPlayerCommand::InitThrowGrenade(const CMatVector3& throwerPosition, const CMatVector3& target,
                                      float value) {
  Init(CMD_THROW_GRENADE);
  point0 = throwerPosition;
  point1 = target;
  SetValue0(value);
}

void CPlayerCommand::InitPlantExplosives(int32_t a, int32_t b) {
  Init(CMD_PLANT_EXPLOSIVES);
  first = a;
  second = b;
}

void CPlayerCommand::InitPlantMine(const CMatVector3& point) {
  Init(CMD_PLANT_MINE);
  point0 = point;
}

void CPlayerCommand::InitHeal(int32_t patient) { InitWithFirst(CMD_HEAL, patient); }

void CPlayerCommand::InitHandleDoor(int32_t door, int32_t operation) {
  Init(CMD_HANDLE_DOOR);
  first = door;
  second = operation;
}

void CPlayerCommand::InitCallHelp(const CMatVector3& position, int32_t alarmValue) {
  Init(CMD_CALL_HELP);
  point0 = position;
  first = alarmValue;
}

void CPlayerCommand::InitWait(float duration) {
  Init(CMD_WAIT);
  SetValue0(duration);
}

void CPlayerCommand::InitBeg(float duration) {
  Init(CMD_BEG);
  SetValue0(duration);
}

void CPlayerCommand::InitWithFirst(int32_t commandType, int32_t value) {
  Init(commandType);
  first = value;
}

// An index other than 0, 1 or 2 changes nothing.
void CPlayerCommand::SetPoint(int index, const CMatVector3& point) {
  if (index == 0) point0 = point;
  if (index == 1) point1 = point;
  if (index == 2) point2 = point;
}

// Writes 4 + 1 + 36 + 16 + 2 + 8 = 67 bytes, which kBodyBytes must match. The type takes one byte,
// so only values from 0 to 255 come back unchanged.
bool CPlayerCommand::Save(CBaseStreamOut& out) {
  out << uint32_t(id) << uint8_t(type);
  for (const CMatVector3* p : {&point0, &point1, &point2}) out << p->x << p->y << p->z;
  out << uint32_t(first) << uint32_t(second) << uint32_t(third) << uint32_t(fourth);
  out << flags[0] << flags[1] << value0 << value1;
  return true;
}

bool CPlayerCommand::Load(CBaseStreamIn& in, uint16_t) {
  uint32_t rid = 0, a = 0, b = 0, c = 0, d = 0, v0 = 0, v1 = 0;
  uint8_t t = 0, f0 = 0, f1 = 0;
  float p[9];
  in >> rid >> t;
  for (float& v : p) in >> v;
  in >> a >> b >> c >> d >> f0 >> f1 >> v0 >> v1;
  // All fields are read into locals first, so a stream that ends early leaves the command as it
  // was.
  if (in.HasFailed()) return false;
  id = static_cast<int32_t>(rid);
  type = t;
  point0.Set(p[0], p[1], p[2]);
  point1.Set(p[3], p[4], p[5]);
  point2.Set(p[6], p[7], p[8]);
  first = static_cast<int32_t>(a);
  second = static_cast<int32_t>(b);
  third = static_cast<int32_t>(c);
  fourth = static_cast<int32_t>(d);
  flags[0] = f0;
  flags[1] = f1;
  value0 = v0;
  value1 = v1;
  return true;
}

}  // namespace Logic::BK

/*
 * Turns experience points into levels and levels into free points, which are then spent in two
 * steps. GainExperience raises the level and hands out free points, RaiseValue and RaiseSkill move
 * them one at a time into pending, and CommitPendingValues adds pending to the character's values.
 * Until that commit the character itself is unchanged.
 */
#include "game/logic/strategic/CWorldCharacterExperience.h"

#include <algorithm>

#include "code_shared/base/CMatMath.h"
#include "game/logic/strategic/CWorldCharacter.h"

namespace Logic::BK {

namespace {

// Entry 0 is padding, so that a level indexes the table directly.
constexpr int32_t kLevelPoints[CWorldCharacterExperience::kMaxLevel + 1] = {
    0, 0, 500, 1300, 2500, 4300, 7000, 10000, 13500, 18000, 23000};

bool ReadU32(CBaseStreamIn& in, int32_t& value) {
  uint32_t v = 0;
  if (!in.Read(&v, sizeof(v))) return false;
  if (in.GetSwap()) ByteSwap(&v, sizeof(v));
  value = int32_t(v);
  return true;
}

}  // namespace

// The class declares level before points, so level is already clamped when it indexes the table;
// start level 4 gives 2500 points.
CWorldCharacterExperience::CWorldCharacterExperience(int32_t startLevel)
    : CFileObject(kTagCharacterExperience, GetFileObjectVersion(kTagCharacterExperience)),
      level(std::clamp(startLevel, 1, kMaxLevel)),
      points(kLevelPoints[level]) {}

int32_t CWorldCharacterExperience::GetLevelPoints(int32_t lvl) {
  if (lvl < 1 || lvl > kMaxLevel) return 0;
  return kLevelPoints[lvl];
}

bool CWorldCharacterExperience::Save(CBaseStreamOut& out) {
  out << uint32_t(level) << uint32_t(points) << uint32_t(freePoints);
  for (int i = 0; i < 5; ++i) out << uint32_t(pending[i]) << uint32_t(reservedAttributes[i]);
  for (int i = 0; i < 5; ++i) out << uint32_t(pending[5 + i]) << uint32_t(reservedSkills[i]);
  return true;
}

bool CWorldCharacterExperience::Load(CBaseStreamIn& in, uint16_t /*version*/) {
  // All 23 words are read before a member changes, so a short stream leaves the object as it was.
  int32_t v[23];
  for (int32_t& x : v) {
    if (!ReadU32(in, x)) return false;
  }
  level = v[0];
  points = v[1];
  freePoints = v[2];
  for (int i = 0; i < 5; ++i) {
    pending[i] = v[3 + 2 * i];
    reservedAttributes[i] = v[4 + 2 * i];
    pending[5 + i] = v[13 + 2 * i];
    reservedSkills[i] = v[14 + 2 * i];
  }
  return true;
}

bool GainExperience(CWorldCharacterExperience& e, int32_t amount) {
  if (amount <= 0) return false;
  if (e.points >= kLevelPoints[CWorldCharacterExperience::kMaxLevel]) return false;
  e.points = int32_t(std::min<int64_t>(int64_t(e.points) + amount, INT32_MAX));
  bool levelled = false;
  // One award can cross several levels: 1400 points gained from 0 at level 1 lead to level 3 and
  // 14 free points.
  while (e.level < CWorldCharacterExperience::kMaxLevel && e.level >= 1 &&
         e.points >= kLevelPoints[e.level + 1]) {
    ++e.level;
    e.freePoints += CWorldCharacterExperience::kPointsPerLevel;
    levelled = true;
  }
  return levelled;
}

int32_t ScaleExperienceAward(int32_t wisdom, int32_t amount) {
  return RoundToInt((float(wisdom) * 0.01f + 1.0f) * (float(amount) * 0.5f));
}

bool RaiseValue(int32_t index, const CWorldCharacter& character, CWorldCharacterExperience& e) {
  if (index < 0 || index > 4) return false;
  // Pending points count towards the limit: 98 with 1 pending may still rise to 100, but no
  // further.
  if (int64_t(character.GetEffectiveValue(index)) + e.pending[index] >= 100 || e.freePoints <= 0)
    return false;
  ++e.pending[index];
  --e.freePoints;
  return true;
}

bool RaiseSkill(int32_t index, const CWorldCharacter& character, CWorldCharacterExperience& e) {
  if (index < 5 || index > 9) return false;
  if (int64_t(character.values[index]) + e.pending[index] >= 100 || e.freePoints <= 0) return false;
  ++e.pending[index];
  --e.freePoints;
  return true;
}

void CommitPendingValues(CWorldCharacter& character, CWorldCharacterExperience& e) {
  for (int i = 0; i < 10; ++i) {
    // Clearing pending makes a second commit add nothing.
    character.values[i] = int32_t(uint32_t(character.values[i]) + uint32_t(e.pending[i]));
    e.pending[i] = 0;
  }
}

}  // namespace Logic::BK

// A character's level, experience points and the points the player may still spend on attributes and
// skills, with the increments spent but not yet committed.
#pragma once

#include <cstdint>

#include "game/logic/strategic/CFileObject.h"

namespace Logic::BK {

class CWorldCharacter;

class CWorldCharacterExperience : public CFileObject {
 public:
  static constexpr int32_t kMaxLevel = 10;
  static constexpr int32_t kPointsPerLevel = 7;

  // A level outside 1..10 is taken as the nearest of them.
  explicit CWorldCharacterExperience(int32_t level);

  bool Load(CBaseStreamIn& in, uint16_t version) override;
  bool Save(CBaseStreamOut& out) override;

  // Experience points needed for a level (1..10); 0 outside.
  static int32_t GetLevelPoints(int32_t level);

  int32_t level;
  int32_t points;
  int32_t freePoints = 0;
  int32_t pending[10] = {};
  int32_t reservedAttributes[5] = {};
  int32_t reservedSkills[5] = {};
};

// Adds the points; true when at least one level was gained. Refused (false, no change) for an amount of 0
// or less and once the points of level 10 are reached.
bool GainExperience(CWorldCharacterExperience& experience, int32_t amount);
// The points a soldier's award of a is worth: round((Wisdom x 0.01 + 1) x (a x 0.5)).
int32_t ScaleExperienceAward(int32_t wisdom, int32_t amount);
// Spends a free point on attribute 0..4; false when none is left or the value would reach 100.
bool RaiseValue(int32_t index, const CWorldCharacter& character, CWorldCharacterExperience& experience);
// The same for skill 5..9 (the character screen's rule; skills carry no penalty).
bool RaiseSkill(int32_t index, const CWorldCharacter& character, CWorldCharacterExperience& experience);
void CommitPendingValues(CWorldCharacter& character, CWorldCharacterExperience& experience);

}  // namespace Logic::BK

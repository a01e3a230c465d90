// The static definition of one location as a "Location" block of the locations text gives it: the header
// fields and everything its body sets (areas, owner, kind of place, income, slots, defenders, the
// counter-attack, the conquest achievement and the texts and picture of the location screen).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Logic::BK {

enum ELocationFunction : int32_t {
  LOCFN_NONE = -1,  // a Function word the table does not know
  LOCFN_AIRPORT = 0,
  LOCFN_HOUSING = 1,
  LOCFN_BARRACKS = 2,
  LOCFN_SHOP = 3,
  LOCFN_INDUSTRY = 4,
  LOCFN_OASIS = 5,
  LOCFN_BAR = 6,
  LOCFN_ROADBLOCK = 7,
  LOCFN_JUNKYARD = 8,
  LOCFN_PRISON = 9,
  LOCFN_HOSPITAL = 10,
  LOCFN_FARM = 11,
  LOCFN_SAM = 12,
  LOCFN_MINE = 13,
  LOCFN_HIDEOUT = 14,
  LOCFN_CAVE = 15,
  LOCFN_LABORATORY = 16,
  LOCFN_GAS_STATION = 17,
  LOCFN_HARBOR = 18,
  LOCFN_ANY = 19,  // counts every function in the queries
};

struct SLocationRect {
  float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
  bool Contains(float x, float y) const { return x0 <= x && x < x1 && y0 <= y && y < y1; }
  bool operator==(const SLocationRect&) const = default;
};

struct SLocationCounterAttack {
  float x = 0.0f, y = 0.0f;
  std::array<int32_t, 5> counts{};  // soldiers of rank 1 to 5
  bool operator==(const SLocationCounterAttack&) const = default;
};

struct CLocationDefinition {
  static constexpr int32_t kNoAchievement = 84;

  std::string name;
  int32_t id = 0;
  int32_t sectorId = 0;
  std::vector<SLocationRect> areas;
  int32_t side = 2;  // the owner at the start
  bool city = false;
  bool playerBase = false;
  bool enemyBase = false;
  int32_t function = LOCFN_HOUSING;
  int32_t income = 0;  // a day, before loyalty and the difficulty's factor
  int32_t militiaSlots = 0;
  int32_t defenderSlots = 0;
  std::array<int32_t, 5> defenders{};  // garrison soldiers of rank 1 to 5
  std::optional<SLocationCounterAttack> counterAttack;
  int32_t conquestAchievement = kNoAchievement;
  int16_t descriptionTextId = -1;
  int16_t pictureId = -1;
  std::array<int16_t, 4> pictureRect{};  // x0, y0, x1, y1; read only with a picture id
};

// Reads the body of a location block into the definition. A word the table does not know is ignored, a
// line starting with '/' is passed over, and a body that no longer starts a word ends the reading.
void ReadLocationBody(CLocationDefinition& definition, const std::string& body);

}  // namespace Logic::BK

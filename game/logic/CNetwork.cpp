/*
 * Turns a statistic id into its registered name by indexing a fixed table, with null for an id
 * outside it.
 */
#include "game/logic/CNetwork.h"

#include <iterator>

namespace Logic::BK {

const char* GetNetworkStatName(int32_t statId) {
  // The position in the table is the id. MERCSHIRED_1 to MERCSHIRED_3 fill ids 18 to 20, which
  // have no enumerator, so MONEYLOOTED lands on 21.
  static const char* const kNames[] = {
      "ENEMIESKILLED",
      "MELEEATTACKS",
      "GRENADESTHROWN",
      "SMOKEGRENADESTHROWN",
      "STUNGRENADESTHROWN",
      "FRAGGRENADESTHROWN",
      "TEARGASGRENADESTHROWN",
      "MELEEKILLS",
      "GRENADEKILLS",
      "BULLETSFIRED",
      "WALLSBLASTED",
      "MINESPLANTED",
      "MINESDEFUSED",
      "MINEKILLS",
      "HEALTHRESTORED",
      "REVIVES",
      "DURABILITYRESTORED",
      "MERCSHIRED_0",
      "MERCSHIRED_1",
      "MERCSHIRED_2",
      "MERCSHIRED_3",
      "MONEYLOOTED",
      "LOCKPICKS",
      "CROWBAROPENS",
      "MILITIARECRUITED",
      "EXPLOSIVESPLANTED",
      "MONEYSPENTSHOP",
      "MELEEKILLS_DLC05",
      "LEVELUPS",
      "DAMAGETAKEN",
      "DAILYINCOME",
      "DAYSOFSERVICE",
  };
  // Checks the count only; two swapped names would still compile.
  static_assert(std::size(kNames) == NETSTAT_NONE, "one name for every statistic id");
  if (statId < 0 || statId >= NETSTAT_NONE) return nullptr;
  return kNames[statId];
}

}  // namespace Logic::BK

// The rules' only way to the online services: achievements, platform statistics and downloadable content.
// The network client implements it; the rules root hands it to every part of the world that reports.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Logic::BK {

struct SContentPair {
  int32_t contentId = 0;
  int32_t group = 0;
};

// Platform statistic ids, in the order the network client registers them.
enum ENetworkStat : int32_t {
  NETSTAT_ENEMIESKILLED = 0,
  NETSTAT_MELEEATTACKS = 1,
  NETSTAT_GRENADESTHROWN = 2,
  NETSTAT_SMOKEGRENADESTHROWN = 3,
  NETSTAT_STUNGRENADESTHROWN = 4,
  NETSTAT_FRAGGRENADESTHROWN = 5,
  NETSTAT_TEARGASGRENADESTHROWN = 6,
  NETSTAT_MELEEKILLS = 7,
  NETSTAT_GRENADEKILLS = 8,
  NETSTAT_BULLETSFIRED = 9,
  NETSTAT_WALLSBLASTED = 10,
  NETSTAT_MINESPLANTED = 11,
  NETSTAT_MINESDEFUSED = 12,
  NETSTAT_MINEKILLS = 13,
  NETSTAT_HEALTHRESTORED = 14,
  NETSTAT_REVIVES = 15,
  NETSTAT_DURABILITYRESTORED = 16,
  NETSTAT_MERCSHIRED_0 = 17,
  NETSTAT_MONEYLOOTED = 21,
  NETSTAT_LOCKPICKS = 22,
  NETSTAT_CROWBAROPENS = 23,
  NETSTAT_MILITIARECRUITED = 24,
  NETSTAT_EXPLOSIVESPLANTED = 25,
  NETSTAT_MONEYSPENTSHOP = 26,
  NETSTAT_MELEEKILLS_DLC05 = 27,
  NETSTAT_LEVELUPS = 28,
  NETSTAT_DAMAGETAKEN = 29,
  NETSTAT_DAILYINCOME = 30,
  NETSTAT_DAYSOFSERVICE = 31,
  NETSTAT_NONE = 32,
};

// The registered name of a statistic id ("ENEMIESKILLED" ...), or null outside 0..31.
const char* GetNetworkStatName(int32_t statId);

class CNetwork {
 public:
  virtual void UnlockAchievement(int32_t achievementId) = 0;
  virtual bool IsContentAvailable(int32_t contentId) = 0;
  // Returns only once the content's archives are mounted.
  virtual void MountContent(const SContentPair& content) = 0;
  virtual void UnmountContent(const SContentPair& content) = 0;
  // Whether the content's start can go on: the files (its start's configuration) looked up with the
  // content mounted. Empty when they are all there, else the player's message naming the first missing.
  virtual std::string RefuseContentStart(const SContentPair& content, const std::vector<std::string>& files) {
    (void)content;
    (void)files;
    return {};
  }
  virtual void SetStatFloat(int32_t statId, float value) = 0;
  virtual void SetStatInt(int32_t statId, int32_t value) = 0;
  virtual void AddStatInt(int32_t statId, int32_t delta) = 0;
  virtual float GetStatFloat(int32_t statId) = 0;
  virtual int32_t GetStatInt(int32_t statId) = 0;
  virtual void StoreStats() = 0;
  virtual bool AreStatsDisabled() = 0;
  virtual void SetStatsDisabled(bool disabled) = 0;
  virtual ~CNetwork() = default;
};

}  // namespace Logic::BK

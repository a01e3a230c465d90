// What the running game writes to the checkpoint log besides the lines its screens write themselves: it
// looks at the rules once a frame and tells what changed, in the words the scenario driver prints them
// ("hired NAME money M", "t 3.5 order NAME Goto queue 1", "t 9.0 killed NAME side 1", "level entered
// NAME soldiers N", "t 31.4 won soldiers 3", "t 40.2 loot taken from NAME stacks 2 left 1", ...). Level lines
// carry the seconds since the level was entered. Loot is told both from a fallen enemy's own inventory and
// from the pile his drop made on the ground, named after him.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>

namespace Logic::BK {
class CSystem;
}

namespace Client {

class CCheckpointWatch {
 public:
  // The rules as they stand after a frame of the given seconds (none: no game).
  void Update(Logic::BK::CSystem* rules, float seconds);
  // The player's pause in a level: a line when it starts and when it ends.
  void WatchPause(bool paused);
  // The level's clock as the level lines give it.
  float GetLevelClock() const { return m_clock; }

  // "day D hh:mm" of the world clock; one decimal of a number.
  static std::string Clock(uint32_t seconds);
  static std::string Number(float value);

 private:
  void WatchWorld(Logic::BK::CSystem& rules);
  void WatchLevel(Logic::BK::CSystem& rules);
  std::string At() const { return "t " + Number(m_clock) + " "; }

  const void* m_world = nullptr;
  const void* m_level = nullptr;
  float m_clock = 0.0f;
  bool m_paused = false;
  bool m_won = false;  // the level's hostile soldiers have all fallen
  size_t m_battles = 0;
  std::set<int32_t> m_roster;                              // the hired mercenaries' character ids
  std::map<int32_t, const void*> m_targets;                // each player squad's travel target
  std::map<int32_t, uint32_t> m_counters;                  // each player soldier's order counter
  std::map<int32_t, int32_t> m_started;                    // each player soldier's running order's id
  std::map<int32_t, std::pair<float, uint32_t>> m_health;  // each character's health and fallen flags
  std::map<int32_t, int32_t> m_carried;                    // each fallen enemy's stacks left to loot
  struct SPile {
    int32_t stacks = 0;
    std::string owner;  // the fallen soldier who dropped it, empty when none lay there
  };
  std::map<int32_t, SPile> m_piles;  // each pile on the ground by its item id
  std::set<int32_t> m_explosions;
  std::set<std::map<int32_t, int32_t>> m_links;
};

}  // namespace Client

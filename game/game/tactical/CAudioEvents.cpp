/*
 * Plays positioned one-shot sounds chosen by event number. The constructor loads the recordings of
 * each table row and sets their distances from the row's radius. Play then compares the position
 * with the listener last stored through SetListenerPosition, draws a recording and starts it
 * there. Until a listener is set, distances count from the world origin.
 */
#include "game/game/tactical/CAudioEvents.h"

#include "engine/sound/CSndMain.h"

namespace Game::BK {
namespace {

// The count also chooses the file name form: a single recording has no number added, several are
// numbered from 01.
struct CSoundEventRow {
  const char* name;
  int count;
  float radius;
};

// The row index is the event number callers pass to Play, so moving or inserting a row changes
// what existing numbers mean.
const CSoundEventRow kSoundEventRows[CAudioEvents::kEventCount] = {
    {"door_open_jail_sliding", 1, 375.0f},
    {"door_close_jail_sliding", 1, 375.0f},
    {"door_open_metal", 1, 375.0f},
    {"door_open_standard", 1, 375.0f},
    {"door_open_standard_kick", 1, 375.0f},
    {"door_big_open", 1, 375.0f},
    {"door_close_metal", 1, 375.0f},
    {"door_close_standard", 2, 375.0f},
    {"door_big_close", 1, 375.0f},
    {"door_locked", 1, 300.0f},
    {"door_crowbar_start", 1, 300.0f},
    {"door_crowbar_success", 1, 300.0f},
    {"door_crowbar_fail", 1, 300.0f},
    {"door_picklock_start", 1, 300.0f},
    {"door_picklock_success", 1, 300.0f},
    {"door_picklock_fail", 1, 300.0f},
    {"door_key", 1, 300.0f},
    {"door_key_fail", 1, 300.0f},
    {"defuse", 1, 300.0f},
    {"defuse_success", 1, 300.0f},
    {"defuse_fail", 1, 300.0f},
    {"player_repair_start", 1, 300.0f},
    {"player_repair_success", 1, 300.0f},
    {"player_repair_fail", 1, 300.0f},
    {"player_heal_start", 1, 300.0f},
    {"player_heal_success", 1, 300.0f},
    {"player_heal_fail", 1, 300.0f},
    {"player_weapon_store", 1, 300.0f},
    {"player_weapon_pull", 1, 300.0f},
    {"gun_jammed_01", 1, 300.0f},
    {"mine_plant", 1, 300.0f},
    {"mine_pickup", 1, 300.0f},
    {"explosive_plant", 1, 300.0f},
    {"explosive_plant_alarm", 1, 300.0f},
    {"grenade_throwing", 1, 300.0f},
    {"loot_start", 1, 300.0f},
    {"reload_weapon_standard", 1, 300.0f},
    {"player_ladder_step", 2, 150.0f},
    {"player_ladder_fall", 1, 300.0f},
    {"player_dying_falling_on_ground", 1, 300.0f},
    {"player_cloth_change", 1, 300.0f},
    {"player_weapon_change", 1, 300.0f},
    {"player_melee_weapon_change", 1, 300.0f},
    {"impact_melee", 3, 300.0f},
};

}  // namespace

CAudioEvents::CAudioEvents() {
  CSndMain* main = CSndMain::Get();
  for (int event = 0; event < kEventCount; ++event) {
    const CSoundEventRow& row = kSoundEventRows[event];
    auto list = std::make_unique<CSoundList>();
    for (int n = 1; n <= row.count; ++n) {
      // door_key with count 1 becomes door_key.wav; door_close_standard with count 2 becomes
      // door_close_standard_01.wav and door_close_standard_02.wav.
      const std::string name = row.count == 1 ? FormatRecordingName("%s.wav", row.name)
                                              : FormatRecordingName("%s_%2.2d.wav", row.name, n);
      std::string path;
      if (!FindSoundFile(name, main, &path)) continue;
      if (CSndSound* sound = AddRecording(path, *list, true, kSoundGroupEvents)) {
        // A radius of 300 gives a minimum distance of 180 and a maximum of 450, so Play's limit at
        // 300 lies inside the fall-off range.
        sound->m_minDistance = 0.6f * row.radius;
        sound->m_maxDistance = 1.5f * row.radius;
        sound->ApplyDistances();
      }
    }
    // An event without a single loaded recording keeps a null slot, which Play reports as false.
    if (!list->entries.empty()) m_events[size_t(event)] = std::move(list);
  }
}

CAudioEvents::~CAudioEvents() { StopAll(); }

float CAudioEvents::GetRadius(int event) {
  return event >= 0 && event < kEventCount ? kSoundEventRows[event].radius : 0.0f;
}

const CSoundList* CAudioEvents::GetSounds(int event) const {
  return event >= 0 && event < kEventCount ? m_events[size_t(event)].get() : nullptr;
}

bool CAudioEvents::Play(int event, const CMatVector3& position) {
  const CSoundList* list = GetSounds(event);
  if (list == nullptr) return false;
  // The limit itself is outside: at exactly 300 units a radius of 300 stays silent. The negated
  // comparison also turns away a distance that is not a number.
  if (!(CMatVector3::Distance(m_listener, position) < GetRadius(event))) return false;
  // One draw is made per call. If that recording is still playing, the event is dropped even when
  // another of its recordings is free.
  CSndSound* sound = PickSound(-1, list);
  if (sound == nullptr) return false;
  sound->SetPosition(position);
  PlayRecording(sound);
  return true;
}

// The lists stay loaded, so events can play again right after.
void CAudioEvents::StopAll() {
  for (const CSoundListPtr& list : m_events) {
    if (!list) continue;
    for (auto& entry : list->entries)
      if (entry.first->IsPlaying()) entry.first->Stop(0);
  }
}

}  // namespace Game::BK

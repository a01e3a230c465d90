/*
 * Loads the narrator's messages and plays them through a fading helper that the tutorial narration
 * shares. Start moves a current recording that still plays to the fade list and takes the new one
 * as current; Update then lowers the fading ones until they stop. The helper holds plain pointers
 * into sound lists owned by others, so it must be stopped before those lists go.
 */
#include "game/game/tactical/CAudioNarrator.h"

#include <algorithm>

#include "engine/sound/CSndSound.h"

namespace Game::BK {
namespace {

const CRecordingKind kNarratorMessages[CAudioNarrator::kMessageCount] = {
    {"map_reinforcements_arrived", 1},
    {"map_shoporder_arrived", 1},
    {"map_squad_exhausted", 2},
    {"map_squad_movement_complete", 1},
    {"map_squad_under_attack", 1},
    {"map_squad_wounded", 1},
    {"map_warning_enemy_attacks_location", 1},
    {"map_warning_enemy_near_location", 1},
    {"map_warning_enemy_spotted", 1},
    {"map_warning_money_low", 1},
    {"map_warning_no_airport", 1},
};

}  // namespace

float CAudioFadingLines::Start(CSndSound* sound, bool keepFading) {
  if (m_current != nullptr && m_current->IsPlaying()) m_fading.push_back(m_current);
  m_current = sound;
  // A recording that was faded before still carries its lowered volume, so it is reset before
  // playing.
  sound->SetVolume(1.0f);
  const float seconds = PlayRecording(sound);
  // If it stayed in the list, the next Update would lower the new recording as well.
  if (!keepFading) m_fading.erase(std::remove(m_fading.begin(), m_fading.end(), sound), m_fading.end());
  return seconds;
}

void CAudioFadingLines::Update(float seconds) {
  // Clearing an ended recording lets the narrator accept the same one again, since Play refuses
  // whatever is current.
  if (m_current != nullptr && !m_current->IsPlaying()) m_current = nullptr;
  for (size_t i = 0; i < m_fading.size();) {
    CSndSound* sound = m_fading[i];
    // At 0.1 seconds per call a full volume goes 1.0, 0.6, 0.2 and is stopped on the third call.
    // The erase moves the next entry to this index, so i stays.
    const float volume = sound->m_volume - kFadePerSecond * seconds;
    if (volume < 0.0f) {
      sound->Stop(0);
      m_fading.erase(m_fading.begin() + std::ptrdiff_t(i));
      continue;
    }
    sound->m_volume = std::clamp(volume, 0.0f, 1.0f);
    sound->ApplyVolume();
    ++i;
  }
}

void CAudioFadingLines::StopAll() {
  if (m_current != nullptr && m_current->IsPlaying()) m_current->Stop(0);
  m_current = nullptr;
  for (CSndSound* sound : m_fading)
    if (sound->IsPlaying()) sound->Stop(0);
  m_fading.clear();
}

CAudioNarrator::CAudioNarrator(const std::string& voicesRoot) {
  for (int message = 0; message < kMessageCount; ++message) {
    std::vector<std::string> paths;
    // The root is joined without a separator and must bring its own. map_squad_exhausted gives
    // files ending in _01 and _02.
    for (int n = 1; n <= kNarratorMessages[message].count; ++n)
      paths.push_back(FormatRecordingName("%snarrator/%s_%2.2d.wav", voicesRoot.c_str(),
                                          kNarratorMessages[message].name, n));
    m_messages[size_t(message)] = LoadSoundList(paths, false, kSoundGroupVoices);
  }
}

CAudioNarrator::~CAudioNarrator() { m_lines.StopAll(); }

const CSoundList* CAudioNarrator::GetMessages(int message) const {
  return message >= 0 && message < kMessageCount ? m_messages[size_t(message)].get() : nullptr;
}

float CAudioNarrator::Play(int message) {
  CSndSound* sound = PickSound(-1, GetMessages(message));
  if (sound == nullptr || sound == m_lines.GetCurrent()) return -1.0f;
  return m_lines.Start(sound, false);
}

void CAudioNarrator::Update(float seconds) { m_lines.Update(seconds); }

}  // namespace Game::BK

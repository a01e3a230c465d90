/*
 * Loads the shouts of one character id and plays them one at a time from a given position. Shout
 * turns down a request while the current recording still plays, so a running shout is not cut off
 * by a new one. Stop and Update both clear the current pointer, which refers to a sound owned by
 * the lists.
 */
#include "game/game/tactical/CAudioShouting.h"

#include "engine/sound/CSndSound.h"

namespace Game::BK {
namespace {

// The row index is the kind passed to Shout.
const CRecordingKind kShoutKinds[CAudioShouting::kShoutKindCount] = {
    {"backup", 3},        {"critical_on_enemy", 3}, {"critical_condition", 3}, {"hear_enemy", 3},
    {"hit_by_enemy", 5},  {"is_dying", 3},          {"prevent_alert", 3},      {"spot_enemy", 9},
    {"throw_grenade", 3}, {"recruited", 5},
};

}  // namespace

CAudioShouting::CAudioShouting(const std::string& voicesRoot, int id) : m_root(voicesRoot), m_id(id) {
  for (int kind = 0; kind < kShoutKindCount; ++kind) {
    std::vector<std::string> paths;
    // Id 205 with kind 7 asks for npc_205_spot_enemy_01.wav to npc_205_spot_enemy_09.wav.
    for (int n = 1; n <= kShoutKinds[kind].count; ++n)
      paths.push_back(
          FormatRecordingName("%snpc/npc_%3.3d_%s_%2.2d.wav", m_root.c_str(), id, kShoutKinds[kind].name, n));
    m_shouts[size_t(kind)] = LoadSoundList(paths, true, kSoundGroupVoices);
    if (!m_shouts[size_t(kind)]) continue;
    for (auto& entry : m_shouts[size_t(kind)]->entries) {
      entry.first->m_minDistance = kMinDistance;
      entry.first->m_maxDistance = kMaxDistance;
      entry.first->ApplyDistances();
    }
  }
}

CAudioShouting::~CAudioShouting() { Stop(); }

const CSoundList* CAudioShouting::GetShouts(int kind) const {
  return kind >= 0 && kind < kShoutKindCount ? m_shouts[size_t(kind)].get() : nullptr;
}

float CAudioShouting::Shout(int kind, const CMatVector3& position) {
  // Asks the sound itself, so a shout that has ended does not block a new one even before Update
  // has run.
  if (m_current != nullptr && m_current->IsPlaying()) return -1.0f;
  CSndSound* sound = PickSound(-1, GetShouts(kind));
  if (sound == nullptr) return -1.0f;
  m_current = sound;
  sound->SetPosition(position);
  return PlayRecording(sound);
}

void CAudioShouting::Stop() {
  if (m_current != nullptr && m_current->IsPlaying()) m_current->Stop(0);
  m_current = nullptr;
}

void CAudioShouting::Update() {
  if (m_current != nullptr && !m_current->IsPlaying()) m_current = nullptr;
}

}  // namespace Game::BK

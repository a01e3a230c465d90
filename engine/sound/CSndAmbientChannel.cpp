/*
 * Plays one ambient channel in one of two ways, settled by its template: a playlist over streams
 * made in the constructor, or single sounds with random pauses between them. Update starts
 * whatever is not yet running; Stop drops it, and a later Update can start it afresh. Choices,
 * delays and places come from the shared generator, so the order and number of draws here decide
 * what comes after them.
 */
#include "engine/sound/CSndAmbientChannel.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "engine/sound/CSndAmbientChannelTemplate.h"
#include "engine/sound/CSndMain.h"

namespace {

// The sound volume's group.
constexpr int kAmbientGroup = 2;

// Gives up one reference, deleting the sound when DropRef says so, and nulls the caller's own
// pointer, so a second call does nothing.
void AmbientDropSound(CSndSound*& sound) {
  if (sound != nullptr && sound->DropRef()) delete sound;
  sound = nullptr;
}

void AmbientDropPlaylist(CSndPlaylist*& playlist) {
  if (playlist != nullptr && playlist->DropRef()) delete playlist;
  playlist = nullptr;
}

}  // namespace

CSndAmbientChannel::CSndAmbientChannel(const CSndAmbientChannelTemplate* channelTemplate,
                                       CSndAmbientRandom& random)
    : m_template(channelTemplate), m_random(random) {
  const std::vector<CSndAmbientEntry>& entries = m_template->GetEntries();
  // A channel without candidates never plays and draws nothing.
  if (entries.empty()) return;
  const int mode = m_template->GetSelectionMode();
  // Drawn once, for both kinds of channel, so the choice stays the same for the channel's life: a
  // draw of 2345 gives 345, which among 4 entries is entry 1.
  if (mode == CSndAmbientChannelTemplate::kSelectFixed) m_counter = m_random.Next() % 1000;
  if (!m_template->IsContinuous()) return;
  CSndMain* sound = CSndMain::Get();
  if (sound == nullptr) return;
  auto make = [sound](const CSndAmbientEntry& entry) -> CSndStream* {
    if (entry.data.empty()) return nullptr;
    return sound->CreateStreamFromMemory(entry.data.data(), unsigned(entry.data.size()), false);
  };
  if (mode == CSndAmbientChannelTemplate::kSelectFixed) {
    if (const CSndAmbientEntry* entry = m_template->SelectEntry(m_counter, m_random))
      if (CSndStream* stream = make(*entry)) m_streams.push_back(stream);
    return;
  }
  // In the two random modes each stream gets a draw as its sort key: draws 900, 20 and 500 put the
  // second entry first, then the third, then the first. Weights have no say here. In other modes
  // the keys are all 0 and the stable sort keeps the template's order.
  std::vector<std::pair<int, CSndStream*>> drawn;
  for (const CSndAmbientEntry& entry : entries) {
    CSndStream* stream = make(entry);
    if (stream == nullptr) continue;
    const bool shuffled = mode == CSndAmbientChannelTemplate::kSelectWeighted ||
                          mode == CSndAmbientChannelTemplate::kSelectRandom;
    drawn.emplace_back(shuffled ? m_random.Next() : 0, stream);
  }
  std::stable_sort(drawn.begin(), drawn.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [draw, stream] : drawn) m_streams.push_back(stream);
}

CSndAmbientChannel::~CSndAmbientChannel() {
  // The playlist was made from m_streams, so it is dropped before they are released.
  Stop();
  for (CSndStream* stream : m_streams) ReleaseSoundStream(stream);
}

void CSndAmbientChannel::Update(const CMatVector3& centre, float seconds, float radius, float scale) {
  if (m_template->IsContinuous())
    UpdateContinuous(centre, radius, scale);
  else
    UpdateOneShot(centre, seconds, radius, scale);
}

void CSndAmbientChannel::UpdateContinuous(const CMatVector3& centre, float radius, float scale) {
  // A playlist that exists is left alone, so its place is picked once per start. If creation
  // fails, the next call tries again.
  if (m_playlist != nullptr || m_streams.empty()) return;
  CSndMain* sound = CSndMain::Get();
  if (sound == nullptr) return;
  m_playlist = sound->CreatePlaylist(m_streams, true);
  if (m_playlist == nullptr) return;
  m_playlist->m_group = kAmbientGroup;
  m_playlist->SetGroup();
  m_playlist->SetPosition(m_template->PickPosition(centre, radius, m_random));
  m_playlist->SetVolume(m_template->GetVolume());
  m_playlist->m_minDistance = m_template->GetMinDistance() * scale;
  m_playlist->m_maxDistance = m_template->GetMaxDistance() * scale;
  m_playlist->SetDistances();
  m_playlist->Play(true);
}

void CSndAmbientChannel::UpdateOneShot(const CMatVector3& centre, float seconds, float radius, float scale) {
  if (m_sound != nullptr && m_sound->IsPlaying()) return;
  // Time counts only while nothing plays. The countdown begins at 0, so the first call with
  // seconds above 0 already gets past the check below.
  m_countdown -= seconds;
  if (!(m_countdown < 0.0f)) return;
  const float minDelay = m_template->GetMinDelay();
  // Delays of 2 and 6 with a fraction of 0.25 give 3 seconds. What the old countdown ran below 0
  // is not carried over.
  m_countdown = minDelay + (m_template->GetMaxDelay() - minDelay) * m_random.Fraction();
  const CMatVector3 position = m_template->PickPosition(centre, radius, m_random);
  const int mode = m_template->GetSelectionMode();
  // A fixed channel replays the sound it has until Stop; the other modes choose anew each time.
  // When no entry is chosen, the previous sound stays and is played again.
  if (m_sound == nullptr || mode != CSndAmbientChannelTemplate::kSelectFixed) {
    const CSndAmbientEntry* entry = m_template->SelectEntry(m_counter, m_random);
    if (entry != nullptr && entry->soundTemplate != nullptr) {
      AmbientDropSound(m_sound);
      m_sound = entry->soundTemplate->CreateSound();
    }
    // Wraps to 0 because adding to INT_MAX would overflow.
    if (mode == CSndAmbientChannelTemplate::kSelectSequential)
      m_counter = m_counter == INT_MAX ? 0 : m_counter + 1;
  }
  if (m_sound == nullptr) return;
  m_sound->SetGroup(kAmbientGroup);
  m_sound->SetPosition(position);
  m_sound->SetVolume(m_template->GetVolume());
  m_sound->m_minDistance = m_template->GetMinDistance() * scale;
  m_sound->m_maxDistance = m_template->GetMaxDistance() * scale;
  m_sound->ApplyDistances();
  m_sound->Play(false, true, 0);
}

void CSndAmbientChannel::Stop() {
  if (m_sound != nullptr) {
    m_sound->Stop(0);
    AmbientDropSound(m_sound);
  }
  if (m_playlist != nullptr) {
    m_playlist->Stop();
    AmbientDropPlaylist(m_playlist);
  }
}

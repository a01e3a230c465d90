/*
 * Owns the audio parts of the game and passes each request to the one concerned. Characters get
 * their object through GetVoice, which must come before PlayVoice or FindShouting can find
 * anything for that id. Update drives the parts once per frame and hands the camera position to
 * the events.
 */
#include "game/game/tactical/CAudio.h"

namespace Game::BK {

CAudio::CAudio(const std::string& voicesRoot, const std::string& musicRoot)
    : m_voicesRoot(voicesRoot),
      m_musicRoot(musicRoot),
      m_music(std::make_unique<CMusic>(musicRoot)),
      m_events(std::make_unique<CAudioEvents>()),
      m_tutorial(std::make_unique<CAudioTutorial>(voicesRoot)),
      m_narrator(std::make_unique<CAudioNarrator>(voicesRoot)) {}

// Left to the members themselves, destruction would run in reverse order of declaration, narrator
// first and voices last.
CAudio::~CAudio() {
  m_voices.clear();
  m_shouting.clear();
  m_events.reset();
  // Fades out and blocks for a moment.
  m_music.reset();
  m_narrator.reset();
  m_tutorial.reset();
}

void CAudio::GetVoice(int id) {
  // Id 199 gets lines, id 200 shouts. An existing object is kept, so pointers handed out earlier
  // stay valid.
  if (id >= kFirstShoutingId) {
    if (m_shouting.count(id) == 0) m_shouting[id] = std::make_unique<CAudioShouting>(m_voicesRoot, id);
  } else if (m_voices.count(id) == 0) {
    m_voices[id] = std::make_unique<CAudioVoice>(m_voicesRoot, id);
  }
}

CAudioVoice* CAudio::FindVoice(int id) const {
  auto it = m_voices.find(id);
  return it == m_voices.end() ? nullptr : it->second.get();
}

CAudioShouting* CAudio::FindShouting(int id) const {
  auto it = m_shouting.find(id);
  return it == m_shouting.end() ? nullptr : it->second.get();
}

float CAudio::PlayVoice(int id, int kind, int pick) {
  CAudioVoice* voice = FindVoice(id);
  return voice != nullptr ? voice->PlayLine(kind, pick) : -1.0f;
}

void CAudio::StopVoice(int id) {
  if (CAudioVoice* voice = FindVoice(id)) voice->Stop();
}

// Music, narrator and tutorial play on, and the loaded voices stay for later use.
void CAudio::StopAll() {
  m_events->StopAll();
  for (auto& [id, voice] : m_voices) voice->Stop();
  for (auto& [id, shouting] : m_shouting) shouting->Stop();
}

void CAudio::Update(float seconds, const CMatVector3& listener) {
  for (auto& [id, voice] : m_voices) voice->Update();
  for (auto& [id, shouting] : m_shouting) shouting->Update();
  m_music->Update(seconds);
  m_tutorial->Update(seconds);
  m_narrator->Update(seconds);
  // An event played earlier in the frame is measured from the previous listener position.
  m_events->SetListenerPosition(listener);
}

}  // namespace Game::BK

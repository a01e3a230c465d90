/*
 * Sounds, streams and playlists enter their owner's public lists as raw pointers when constructed
 * and take themselves out when destroyed, so the lists hold the live objects in creation order.
 * Loading a template notes the call, while playing and stopping change only counters and flags.
 * The owner has to outlive what it lists, because the destructors reach back into it.
 */
#include "engine/sound/testing/CSndMainRecording.h"

#include <algorithm>

CSndSound* CSndSoundTemplateRecording::CreateSound() { return new CSndSoundRecording(this, m_owner); }

float CSndSoundTemplateRecording::GetLength() { return m_owner->soundLength; }

void CSndSoundTemplateRecording::Release() { m_owner->RemoveTemplate(this); }

CSndSoundRecording::CSndSoundRecording(CSndSoundTemplateRecording* soundTemplate, CSndMainRecording* owner)
    : CSndSound(soundTemplate), m_owner(owner) {
  m_owner->sounds.push_back(this);
}

CSndSoundRecording::~CSndSoundRecording() {
  auto& sounds = m_owner->sounds;
  sounds.erase(std::remove(sounds.begin(), sounds.end(), this), sounds.end());
}

bool CSndSoundRecording::Play(bool loop, bool linear, uint64_t) {
  // Counts calls even while the sound already plays, so a test can tell a retrigger from a sound
  // left running.
  ++plays;
  linearRolloff = linear;
  m_playing = true;
  m_looping = loop;
  return true;
}

void CSndSoundRecording::Stop(uint64_t) {
  ++stops;
  m_playing = false;
}

CSndMainRecording::~CSndMainRecording() { DeleteAllTemplates(); }

bool CSndMainRecording::LoadSoundTemplates(const std::string& name, int bufferCount, int maxChannels,
                                           bool is3D, int spare) {
  // Noted before the lookup, so repeated loads of a name show up here although one template serves
  // them all, with the is3D of the first load.
  loads.push_back({name, bufferCount, maxChannels, is3D, spare});
  if (!FindTemplate(name)) AddTemplate(LowerName(name), new CSndSoundTemplateRecording(this, name, is3D));
  return true;
}

CSndStreamRecording::CSndStreamRecording(CSndMainRecording* owner, const std::string& name)
    : m_owner(owner), m_name(name) {
  m_owner->streams.push_back(this);
}

CSndStreamRecording::~CSndStreamRecording() {
  auto& streams = m_owner->streams;
  streams.erase(std::remove(streams.begin(), streams.end(), this), streams.end());
}

CSndPlaylistRecording::CSndPlaylistRecording(CSndMainRecording* owner,
                                             const std::vector<CSndStream*>& streams)
    : m_owner(owner) {
  // A null stream keeps an empty name, so the indices in names match those in streams.
  for (CSndStream* stream : streams)
    names.push_back(stream != nullptr ? static_cast<CSndStreamRecording*>(stream)->GetName() : std::string());
  m_owner->playlists.push_back(this);
}

CSndPlaylistRecording::~CSndPlaylistRecording() {
  auto& playlists = m_owner->playlists;
  playlists.erase(std::remove(playlists.begin(), playlists.end(), this), playlists.end());
}

CSndStream* CSndMainRecording::CreateStreamFromFile(const std::string& name) {
  // Compares the name exactly as given, with no lower-casing.
  if (std::find(missingStreams.begin(), missingStreams.end(), name) != missingStreams.end()) return nullptr;
  return new CSndStreamRecording(this, name);
}

CSndPlaylist* CSndMainRecording::CreatePlaylist(const std::vector<CSndStream*>& streams, bool) {
  return new CSndPlaylistRecording(this, streams);
}

/*
 * Plays single streams, and joins several into a playlist that runs on one channel. The playlist
 * makes each stream's FMOD sound a sub-sound of a parent it creates, and a sentence of indices
 * sets the playing order. Both kinds register as the channel's owner; on END they merely forget
 * the channel, and the next Play starts a new one. The playlist holds references to its streams,
 * whose sounds must be detached from the parent before it is released. Teardown first checks that
 * the back-end still exists, since the FMOD objects go with it.
 */
#include "engine/sound/fmodex/CSndStreamFMODEx.h"

#include "engine/sound/fmodex/CSndMainFMODEx.h"
#include "engine/sound/fmodex/CSndSoundFMODEx.h"

namespace {

// Streams share one group: the music.
constexpr int kStreamGroup = 3;

}  // namespace

// ---- streams --------------------------------------------------------------------------------------------

CSndStreamFMODEx::CSndStreamFMODEx(CSndMainFMODEx* owner, FMOD::Sound* sound)
    : m_owner(owner), m_system(owner->GetSystem()), m_sound(sound) {}

CSndStreamFMODEx::~CSndStreamFMODEx() {
  // A stream let go after its back-end has gone has nothing left to release: the mixer took its sound.
  if (CSndMain::Get() != m_owner) return;
  if (m_channel != nullptr) {
    // Clearing the user data first keeps the END raised by stop from calling into an object under
    // destruction.
    m_channel->setUserData(nullptr);
    m_channel->stop();
    m_channel = nullptr;
  }
  if (m_sound != nullptr) m_sound->release();
}

// A stream that still has its channel starts over on it; otherwise a new one is started paused, so
// that loop mode and volume are set before anything is heard.
bool CSndStreamFMODEx::Play(bool loop) {
  m_loop = loop;
  if (m_channel != nullptr) {
    m_channel->setPosition(0, FMOD_TIMEUNIT_MS);
    m_channel->setPaused(true);
  } else if (m_sound != nullptr &&
             m_system->playSound(FMOD_CHANNEL_FREE, m_sound, true, &m_channel) == FMOD_OK &&
             m_channel != nullptr) {
    m_channel->setChannelGroup(m_owner->GetChannelGroup(kStreamGroup));
    m_channel->setUserData(static_cast<CSndChannelOwner*>(this));
    m_channel->setCallback(SndChannelCallback);
  } else {
    // Every later call takes a null channel to mean not playing, so a failed start must leave it
    // null.
    m_channel = nullptr;
  }
  if (m_channel == nullptr) return false;
  m_channel->setMode(loop ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF);
  m_channel->setVolume(m_volume);
  m_channel->setPaused(false);
  return true;
}

void CSndStreamFMODEx::Stop() {
  if (m_channel == nullptr) return;
  FMOD::Channel* channel = m_channel;
  // Unlike a sound, a stream has no slot to give back, so the pointer can go before stop; the END
  // then finds nothing left to do.
  m_channel = nullptr;
  channel->stop();
}

bool CSndStreamFMODEx::IsPlaying() {
  if (m_channel == nullptr) return false;
  bool playing = false;
  m_channel->isPlaying(&playing);
  return playing;
}

// The volume is kept even without a channel, and Play applies it.
void CSndStreamFMODEx::SetVolume(float volume) {
  m_volume = volume;
  if (m_channel != nullptr) m_channel->setVolume(volume);
}

float CSndStreamFMODEx::GetPosition(bool buffered) {
  if (m_channel == nullptr) return 0.0f;
  unsigned position = 0;
  float frequency = 0.0f;
  m_channel->getPosition(&position, FMOD_TIMEUNIT_PCM | (buffered ? FMOD_TIMEUNIT_BUFFERED : 0u));
  m_channel->getFrequency(&frequency);
  // This also covers a failed frequency query, which leaves the value at 0, and avoids the
  // division.
  if (!(frequency > 0.0f)) return 0.0f;
  return float(position) / frequency;
}

float CSndStreamFMODEx::GetLength() {
  if (m_sound == nullptr) return 0.0f;
  unsigned ms = 0;
  m_sound->getLength(&ms, FMOD_TIMEUNIT_MS);
  return float(ms) * 0.001f;
}

// ---- playlists ------------------------------------------------------------------------------------------

namespace {

// A null stream, a stream of another class and one that failed to open all give null, so callers
// need a single test.
FMOD::Sound* StreamSound(CSndStream* stream) {
  auto* fmodStream = dynamic_cast<CSndStreamFMODEx*>(stream);
  return fmodStream != nullptr ? fmodStream->GetSound() : nullptr;
}

}  // namespace

// Streams are filtered twice, first for having a sound and then for sharing entry 0's format.
// Later indices refer to the kept list: of streams at 44100, 22050 and 44100 Hz the second is
// dropped, and the third becomes entry 1. If the parent cannot be created the entries stay
// referenced until Clear, but Play returns false.
CSndPlaylistFMODEx::CSndPlaylistFMODEx(const std::vector<CSndStream*>& streams, CSndMainFMODEx* owner,
                                       FMOD::System* system, bool is3D)
    : m_system(system), m_owner(owner), m_is3D(is3D) {
  // Entries without a sound have no format to compare: they are left out before entry 0's is read.
  for (CSndStream* stream : streams)
    if (StreamSound(stream) != nullptr) m_entries.push_back(stream);
  if (m_entries.empty() || m_system == nullptr) {
    // No references have been taken yet, so the list can simply be emptied.
    m_entries.clear();
    return;
  }
  int bits = 0;
  StreamSound(m_entries[0])->getFormat(nullptr, &m_format, &m_channels, &bits);
  StreamSound(m_entries[0])->getDefaults(&m_frequency, nullptr, nullptr, nullptr);
  std::vector<CSndStream*> kept;
  // The first stream passes without a comparison, as it supplied the format that Matches tests
  // against.
  for (CSndStream* stream : m_entries)
    if (kept.empty() || Matches(stream)) kept.push_back(stream);
  m_entries.swap(kept);
  // Taken before the parent is created, so that Clear finds one reference per entry even after the
  // early return below.
  for (CSndStream* stream : m_entries) stream->AddRef();

  FMOD_CREATESOUNDEXINFO info{};
  info.cbsize = sizeof(info);
  info.numchannels = m_channels;
  info.format = m_format;
  info.defaultfrequency = int(m_frequency);
  // The number of sub-sounds is fixed here, which is why SetEntry can replace an entry but not add
  // one.
  info.numsubsounds = int(m_entries.size());
  const FMOD_MODE mode = FMOD_OPENUSER | FMOD_SOFTWARE | FMOD_LOOP_NORMAL | (is3D ? FMOD_3D : FMOD_2D);
  if (m_system->createStream(nullptr, mode, &info, &m_parent) != FMOD_OK) {
    m_parent = nullptr;
    return;
  }
  for (size_t i = 0; i < m_entries.size(); ++i) {
    m_order.push_back(int(i));
    m_parent->setSubSound(int(i), StreamSound(m_entries[i]));
  }
  m_parent->setSubSoundSentence(m_order.data(), int(m_order.size()));
  // The channel is started paused, so the first Play normally finds it and only has to rewind and
  // release it.
  if (m_system->playSound(FMOD_CHANNEL_FREE, m_parent, true, &m_channel) == FMOD_OK && m_channel != nullptr) {
    m_channel->setChannelGroup(m_owner->GetChannelGroup(m_group));
    m_channel->setUserData(static_cast<CSndChannelOwner*>(this));
    // With the notification installed here too, a channel that ends before the first Play is forgotten.
    m_channel->setCallback(SndChannelCallback);
  } else {
    m_channel = nullptr;
  }
}

CSndPlaylistFMODEx::~CSndPlaylistFMODEx() { Clear(); }

// Reads the members set from entry 0, so it is valid only after the constructor has filled them.
// The rates are compared exactly: 44100 and 44101 Hz do not match.
bool CSndPlaylistFMODEx::Matches(CSndStream* stream) const {
  FMOD::Sound* sound = StreamSound(stream);
  if (sound == nullptr) return false;
  FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_NONE;
  int channels = 0, bits = 0;
  float frequency = 0.0f;
  sound->getFormat(nullptr, &format, &channels, &bits);
  sound->getDefaults(&frequency, nullptr, nullptr, nullptr);
  return format == m_format && channels == m_channels && frequency == m_frequency;
}

bool CSndPlaylistFMODEx::Play(bool loop) {
  if (m_parent == nullptr) return false;
  m_loop = loop;
  if (m_channel != nullptr) {
    m_channel->setPosition(0, FMOD_TIMEUNIT_MS);
    m_channel->setPaused(true);
  } else if (m_system->playSound(FMOD_CHANNEL_FREE, m_parent, true, &m_channel) == FMOD_OK &&
             m_channel != nullptr) {
    m_channel->setChannelGroup(m_owner->GetChannelGroup(m_group));
    m_channel->setUserData(static_cast<CSndChannelOwner*>(this));
    m_channel->setCallback(SndChannelCallback);
  } else {
    m_channel = nullptr;
  }
  if (m_channel == nullptr) return false;
  m_channel->setMode(FMOD_3D_LINEARROLLOFF | (loop ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF));
  m_channel->setVolume(m_volume);
  m_channel->setPaused(false);
  if (m_is3D) {
    const FMOD_VECTOR position{m_position.x, m_position.y, m_position.z};
    m_channel->set3DAttributes(&position, nullptr);
    m_channel->set3DMinMaxDistance(m_minDistance, m_maxDistance);
    // Doppler is switched off, so movement does not bend the playlist's pitch.
    m_channel->set3DDopplerLevel(0.0f);
  }
  return true;
}

// The parent and entries are kept, so a later Play can start a new channel.
void CSndPlaylistFMODEx::Stop() {
  if (m_channel == nullptr) return;
  FMOD::Channel* channel = m_channel;
  m_channel = nullptr;
  channel->setUserData(nullptr);
  channel->stop();
}

// Pauses in either case and keeps the channel. Without toStart the position stays where it was,
// but Play goes back to 0 by itself.
void CSndPlaylistFMODEx::Rewind(bool toStart) {
  if (m_channel == nullptr) return;
  m_channel->setPaused(true);
  if (toStart) m_channel->setPosition(0, FMOD_TIMEUNIT_MS);
}

// The result is -1 both without a channel and when the query fails, so check it before using it as
// an index.
int CSndPlaylistFMODEx::GetCurrentEntry(bool buffered) {
  if (m_channel == nullptr) return -1;
  unsigned entry = 0;
  if (m_channel->getPosition(
          &entry, FMOD_TIMEUNIT_SENTENCE_SUBSOUND | (buffered ? FMOD_TIMEUNIT_BUFFERED : 0u)) != FMOD_OK)
    return -1;
  return int(entry);
}

// Shared by both position getters, which differ only in the unit they ask for. No channel gives -1
// here, where a stream's GetPosition gives 0; 2500 ms give 2.5.
float CSndPlaylistFMODEx::ChannelTime(FMOD_TIMEUNIT unit, bool buffered) {
  if (m_channel == nullptr) return -1.0f;
  unsigned ms = 0;
  if (m_channel->getPosition(&ms, unit | (buffered ? FMOD_TIMEUNIT_BUFFERED : 0u)) != FMOD_OK) return -1.0f;
  return float(ms) * 0.001f;
}

float CSndPlaylistFMODEx::GetPosition(bool buffered) { return ChannelTime(FMOD_TIMEUNIT_MS, buffered); }

float CSndPlaylistFMODEx::GetEntryPosition(bool buffered) {
  return ChannelTime(FMOD_TIMEUNIT_SENTENCE_MS, buffered);
}

// The values are sub-sound indices and must lie below the entry count. They may repeat or leave
// entries out: {1, 0, 1} plays entry 1 twice.
bool CSndPlaylistFMODEx::SetOrder(const std::vector<int>& order) {
  if (m_parent == nullptr) return false;
  m_order = order;
  m_parent->setSubSoundSentence(m_order.data(), int(m_order.size()));
  return true;
}

bool CSndPlaylistFMODEx::SetEntry(unsigned index, CSndStream* stream) {
  if (index >= m_entries.size()) return false;
  // The parent plays every entry at entry 0's format: a stream of another one would play wrongly.
  if (stream != nullptr && !Matches(stream)) return false;
  // The new reference is taken before the old one is dropped, so setting the stream already in
  // this slot cannot destroy it in between.
  if (stream != nullptr) stream->AddRef();
  ReleaseSoundStream(m_entries[index]);
  m_entries[index] = stream;
  if (m_parent != nullptr) m_parent->setSubSound(int(index), StreamSound(stream));
  return true;
}

CSndStream* CSndPlaylistFMODEx::GetEntry(unsigned index) {
  return index < m_entries.size() ? m_entries[index] : nullptr;
}

void CSndPlaylistFMODEx::SetVolume(float volume) {
  m_volume = volume;
  if (m_channel != nullptr) m_channel->setVolume(volume);
}

// Works in a fixed order: stop the channel, detach the sub-sounds, release the parent, drop the
// references. Afterwards there is no parent, so Play and SetOrder return false. A second call,
// such as the destructor's, finds nothing left to do.
void CSndPlaylistFMODEx::Clear() {
  if (CSndMain::Get() != m_owner) {
    // The back-end has gone and the mixer with it: only the references are dropped.
    m_channel = nullptr;
    m_parent = nullptr;
  }
  Stop();
  if (m_parent != nullptr) {
    // Releasing a parent also frees its sub-sounds, but these belong to the streams, so they are
    // detached first.
    for (size_t i = 0; i < m_entries.size(); ++i) m_parent->setSubSound(int(i), nullptr);
    m_parent->release();
    m_parent = nullptr;
  }
  for (CSndStream* stream : m_entries) ReleaseSoundStream(stream);
  m_entries.clear();
}

// For a 2D list or without a channel nothing is sent; Play passes the stored position of a 3D list
// on.
void CSndPlaylistFMODEx::SetPosition3D() {
  if (m_channel == nullptr || !m_is3D) return;
  const FMOD_VECTOR position{m_position.x, m_position.y, m_position.z};
  m_channel->set3DAttributes(&position, nullptr);
}

void CSndPlaylistFMODEx::SetDistances() {
  if (m_channel != nullptr && m_is3D) m_channel->set3DMinMaxDistance(m_minDistance, m_maxDistance);
}

void CSndPlaylistFMODEx::SetGroup() {
  if (m_channel != nullptr) m_channel->setChannelGroup(m_owner->GetChannelGroup(m_group));
}

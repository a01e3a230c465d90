// The DirectSound stand-in: buffers are byte blocks with status, play flag, frequency, volume and 3D
// parameters; playing one plays its bytes as a sound on a channel of the mixer stand-in, so they are heard
// (or observed) through its faces.
#include "platform/dsound/DSound.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dsound/DSoundStandIn.h"
#include "platform/fmod/Fmod.h"

namespace {

struct Globals {
  std::vector<std::string> log;
  bool createFails = false;
  bool newLost = false;
  // Restores still to fail: a positive count runs down by one per attempt, a negative one fails
  // every attempt, and zero lets them succeed.
  int restoreFailures = 0;
  bool fails3D = false;
};
Globals& G() {
  static Globals globals;
  return globals;
}
void Log(const std::string& line) {
  // Lines past the cap are dropped, not rotated, so the log keeps the earliest calls until it is
  // cleared.
  if (G().log.size() < 100000) G().log.push_back(line);
}

class DirectSound;
class Buffer3D;
// The one live device, not owned here: its constructor sets this and its destructor clears it.
// While it is set, DirectSoundCreate8 refuses another.
DirectSound* g_device = nullptr;

// Reference counting shared by the stand-in's objects.
template <class Base>
class Counted : public Base {
 public:
  DWORD AddRef() override { return ++m_refs; }
  DWORD Release() override {
    // The count is copied out first because m_refs is gone once the object deletes itself. Objects
    // start at 1, the reference their creator holds.
    const DWORD left = --m_refs;
    if (left == 0) delete this;
    return left;
  }

 protected:
  DWORD m_refs = 1;
};

class SecondaryBuffer;
std::vector<SecondaryBuffer*>& Secondaries() {
  static std::vector<SecondaryBuffer*> all;
  return all;
}

constexpr uint16_t kFloat = 3;
constexpr uint16_t kExtensible = 0xFFFE;

class SecondaryBuffer : public Counted<IDirectSoundBuffer> {
 public:
  // Expects a non-null format, which CreateSoundBuffer has checked. The bytes start as zeros, and
  // only the plain header of the format is kept.
  SecondaryBuffer(FMOD::System* mixer, const DSBUFFERDESC& description)
      : m_mixer(mixer), m_flags(description.dwFlags), m_bytes(description.dwBufferBytes, 0) {
    std::memcpy(&m_format, description.lpwfxFormat, sizeof(WAVEFORMATEX));
    // An extensible format plays as its subformat (PCM or float), whose tag leads the subformat identifier.
    if (m_format.wFormatTag == kExtensible && m_format.cbSize >= 22) {
      // The extension starts with 2 bytes of sample information and a 4-byte channel mask, so the
      // subformat begins at byte 6. Its first two bytes are the tag, low byte first: 03 00 gives
      // 3, float.
      const uint8_t* extension =
          reinterpret_cast<const uint8_t*>(description.lpwfxFormat) + sizeof(WAVEFORMATEX);
      m_format.wFormatTag = uint16_t(extension[6] | (extension[7] << 8));
    }
    m_frequency = m_format.nSamplesPerSec;
    m_lost = G().newLost;
    m_3d.dwSize = 64;
    m_3d.flMinDistance = 1.0f;
    m_3d.flMaxDistance = 1e9f;
    Secondaries().push_back(this);
  }
  // The channel goes before the sound it plays, and loses its link to this object so that a late
  // end callback cannot reach a deleted buffer.
  ~SecondaryBuffer() override {
    StopChannel();
    if (m_sound != nullptr) m_sound->release();
    auto& all = Secondaries();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
  }

  HRESULT QueryInterface(DSInterface id, void** out) override;
  HRESULT GetStatus(DWORD* status) override {
    if (status == nullptr) return DSERR_INVALIDPARAM;
    *status = (m_lost ? DSBSTATUS_BUFFERLOST : 0) | (Playing() ? DSBSTATUS_PLAYING : 0) |
              (Playing() && m_looping ? DSBSTATUS_LOOPING : 0);
    return DS_OK;
  }
  // Hands out a pointer straight into m_bytes, which is never resized, and always as one piece: a
  // range running past the end is refused rather than wrapped, so the second part is null and
  // empty.
  HRESULT Lock(DWORD offset, DWORD bytes, void** first, DWORD* firstBytes, void** second, DWORD* secondBytes,
               DWORD) override {
    if (first == nullptr || firstBytes == nullptr) return DSERR_INVALIDPARAM;
    if (m_lost) return DSERR_BUFFERLOST;
    // Written as a subtraction so that offset + bytes cannot overflow: with 100 bytes and offset
    // 60, 40 are left and a request for 50 fails.
    if (offset > m_bytes.size() || bytes > m_bytes.size() - offset) return DSERR_INVALIDPARAM;
    *first = m_bytes.data() + offset;
    *firstBytes = bytes;
    if (second != nullptr) *second = nullptr;
    if (secondBytes != nullptr) *secondBytes = 0;
    return DS_OK;
  }
  // The arguments are ignored, so even an unlock with nothing written stops play. The next Play()
  // builds a new sound from m_bytes and starts at m_position, which is not changed here.
  HRESULT Unlock(void*, DWORD, void*, DWORD) override {
    // New bytes: the sound made of the old ones is given up.
    StopChannel();
    if (m_sound != nullptr) m_sound->release();
    m_sound = nullptr;
    return DS_OK;
  }
  HRESULT Restore() override {
    // Counted before the outcome is known, so failed attempts show in State() too.
    ++m_restores;
    if (G().restoreFailures != 0) {
      if (G().restoreFailures > 0) --G().restoreFailures;
      return DSERR_BUFFERLOST;
    }
    m_lost = false;
    return DS_OK;
  }
  HRESULT Play(DWORD, DWORD, DWORD flags) override {
    if (m_lost) return DSERR_BUFFERLOST;
    m_looping = (flags & DSBPLAY_LOOPING) != 0;
    if (Playing()) return DS_OK;
    if (m_sound == nullptr) MakeSound();
    if (m_sound == nullptr || m_mixer == nullptr) return DS_OK;  // bytes the mixer cannot play end at once
    FMOD::Channel* channel = nullptr;
    // Started paused, so that the callback, loop mode, position and volume are all in place before
    // the first sample is heard.
    if (m_mixer->playSound(FMOD_CHANNEL_FREE, m_sound, true, &channel) != FMOD_OK || channel == nullptr)
      return DS_OK;
    // Stored before the callback is set, since ChannelEnded() acts only when its channel matches
    // m_channel.
    m_channel = channel;
    channel->setUserData(this);
    channel->setCallback(&ChannelEnded);
    channel->setMode(m_looping ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF);
    // Positions are kept in bytes but the mixer counts frames: byte 8 of 4-byte frames is frame 2.
    if (m_format.nBlockAlign > 0) channel->setPosition(m_position / m_format.nBlockAlign, FMOD_TIMEUNIT_PCM);
    Apply();
    channel->setPaused(false);
    return DS_OK;
  }
  HRESULT Stop() override {
    if (m_channel != nullptr) {
      // The play position stays where the buffer was stopped.
      unsigned frames = 0;
      // Must be read before StopChannel() forgets the channel. Frames become bytes again, capped
      // at the buffer's size.
      m_channel->getPosition(&frames, FMOD_TIMEUNIT_PCM);
      m_position = std::min<DWORD>(DWORD(frames) * m_format.nBlockAlign, DWORD(m_bytes.size()));
    }
    StopChannel();
    return DS_OK;
  }
  HRESULT SetCurrentPosition(DWORD position) override {
    if (position > m_bytes.size()) return DSERR_INVALIDPARAM;
    // Kept even when nothing plays, as the place where the next Play() starts.
    m_position = position;
    if (m_channel != nullptr && m_format.nBlockAlign > 0)
      m_channel->setPosition(position / m_format.nBlockAlign, FMOD_TIMEUNIT_PCM);
    return DS_OK;
  }
  HRESULT SetFrequency(DWORD frequency) override {
    if (!(m_flags & DSBCAPS_CTRLFREQUENCY)) return DSERR_GENERIC;
    if (frequency != 0 && (frequency < 100 || frequency > 200000)) return DSERR_INVALIDPARAM;
    // Zero asks for the format's own rate again; other values must lie between 100 and 200000.
    m_frequency = frequency == 0 ? m_format.nSamplesPerSec : frequency;
    Apply();
    return DS_OK;
  }
  HRESULT SetVolume(LONG volume) override {
    if (!(m_flags & DSBCAPS_CTRLVOLUME)) return DSERR_GENERIC;
    if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
    m_volume = volume;
    Apply();
    return DS_OK;
  }
  HRESULT SetFormat(const WAVEFORMATEX*) override { return DSERR_INVALIDPARAM; }

  HRESULT Set3D(const DS3DBUFFER* parameters) {
    if (parameters == nullptr || parameters->dwSize != 64) return DSERR_INVALIDPARAM;
    // Fails before anything is stored, so the earlier parameters stay in force.
    if (G().fails3D) return DSERR_GENERIC;
    m_3d = *parameters;
    // From now on Apply() passes the 3D values on; until the first successful call the channel
    // keeps the mixer's own.
    m_has3D = true;
    Apply();
    return DS_OK;
  }

  DSoundStandIn::BufferState State() const {
    DSoundStandIn::BufferState state;
    state.volume = m_volume;
    state.frequency = m_frequency;
    state.flags = m_flags;
    state.bytes = DWORD(m_bytes.size());
    state.playing = Playing();
    // The flag of the last Play(), reported even when the buffer is silent, whereas GetStatus()
    // shows looping only during play.
    state.looping = m_looping;
    state.x = m_3d.vPosition.x;
    state.y = m_3d.vPosition.y;
    state.z = m_3d.vPosition.z;
    state.minDistance = m_3d.flMinDistance;
    state.maxDistance = m_3d.flMaxDistance;
    state.restores = m_restores;
    return state;
  }
  const std::vector<uint8_t>& Data() const { return m_bytes; }
  // Losing a buffer stops it but leaves its bytes alone; clearing the loss does not start it
  // again.
  void SetLost(bool lost) {
    m_lost = lost;
    if (lost) StopChannel();
  }
  // Called by the dying device while the mixer still exists, because the sound must be released
  // before the mixer is. With m_mixer null, later calls to Play() still answer DS_OK but make no
  // sound.
  void Detach() {
    StopChannel();
    if (m_sound != nullptr) m_sound->release();
    m_sound = nullptr;
    m_mixer = nullptr;
  }

 private:
  // A buffer plays until its channel ends.
  bool Playing() const { return m_channel != nullptr; }

  // Runs when the mixer reports that a channel ended by itself, and rewinds so that the next
  // Play() starts at the beginning. Channels given up through StopChannel() carry null user data
  // and are ignored.
  static FMOD_RESULT ChannelEnded(FMOD::Channel* channel, FMOD_CHANNEL_CALLBACKTYPE type, void*, void*) {
    if (type != FMOD_CHANNEL_CALLBACKTYPE_END) return FMOD_OK;
    void* user = nullptr;
    channel->getUserData(&user);
    auto* buffer = static_cast<SecondaryBuffer*>(user);
    if (buffer != nullptr && buffer->m_channel == channel) {
      buffer->m_channel = nullptr;
      buffer->m_position = 0;
    }
    return FMOD_OK;
  }

  void StopChannel() {
    FMOD::Channel* channel = m_channel;
    // The link is cut on both sides before the stop, since stopping a channel can itself raise the
    // end callback, which would then reset to 0 the position Stop() has just saved.
    m_channel = nullptr;
    if (channel != nullptr) {
      channel->setUserData(nullptr);
      channel->stop();
    }
  }

  // The bytes as a WAVE image the mixer decodes: PCM or float samples, as the mixer takes them.
  void MakeSound() {
    if (m_mixer == nullptr || (m_format.wFormatTag != WAVE_FORMAT_PCM && m_format.wFormatTag != kFloat) ||
        m_bytes.empty())
      return;
    // The header takes 44 bytes: 12 for RIFF and WAVE, 24 for the format chunk and 8 for the data
    // chunk's head. The RIFF size leaves out its own first 8 bytes, so 1000 sample bytes give
    // 1036.
    std::vector<uint8_t> image(44 + m_bytes.size());
    auto put32 = [&image](size_t at, uint32_t v) {
      // WAVE fields are stored low byte first whatever the machine: 0x12345678 becomes 78 56 34
      // 12.
      for (int i = 0; i < 4; ++i) image[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    auto put16 = [&image](size_t at, uint16_t v) {
      image[at] = uint8_t(v);
      image[at + 1] = uint8_t(v >> 8);
    };
    std::memcpy(image.data(), "RIFF", 4);
    put32(4, uint32_t(36 + m_bytes.size()));
    std::memcpy(image.data() + 8, "WAVEfmt ", 8);
    put32(16, 16);
    // The tag already resolved by the constructor, so an extensible format fits the plain 16-byte
    // format chunk.
    put16(20, m_format.wFormatTag);
    put16(22, m_format.nChannels);
    put32(24, m_format.nSamplesPerSec);
    put32(28, m_format.nAvgBytesPerSec);
    put16(32, m_format.nBlockAlign);
    put16(34, m_format.wBitsPerSample);
    std::memcpy(image.data() + 36, "data", 4);
    put32(40, uint32_t(m_bytes.size()));
    std::memcpy(image.data() + 44, m_bytes.data(), m_bytes.size());
    FMOD_CREATESOUNDEXINFO info{};
    info.cbsize = sizeof(info);
    // An image in memory has no file size to ask for, so the mixer must be told its length.
    info.length = unsigned(image.size());
    const FMOD_MODE mode = FMOD_OPENMEMORY | FMOD_SOFTWARE | ((m_flags & DSBCAPS_CTRL3D) ? FMOD_3D : FMOD_2D);
    // A refused image leaves m_sound null, which Play() takes as a sound that ends at once.
    if (m_mixer->createSound(reinterpret_cast<const char*>(image.data()), mode, &info, &m_sound) != FMOD_OK)
      m_sound = nullptr;
  }

  // Volume in hundredths of a decibel: amplitude 10^(volume / 2000). 3D: inverse distance beyond the
  // minimum distance, as the device attenuates.
  void Apply() {
    // Without a channel the settings just stay in the members; Play() calls this again once it has
    // one.
    if (m_channel == nullptr) return;
    // A volume of -2000 gives 10^-1 = 0.1 and 0 gives 1. The minimum is made exactly 0, as the
    // formula alone would leave a faint sound.
    m_channel->setVolume(m_volume <= DSBVOLUME_MIN ? 0.0f : std::pow(10.0f, float(m_volume) / 2000.0f));
    m_channel->setFrequency(float(m_frequency));
    if ((m_flags & DSBCAPS_CTRL3D) && m_has3D) {
      const FMOD_VECTOR position{m_3d.vPosition.x, m_3d.vPosition.y, m_3d.vPosition.z};
      m_channel->set3DAttributes(&position, nullptr);
      // Non-finite or negative distances become usable ones, and the maximum never falls below the
      // minimum: 5 and 2 are passed on as 5 and 5. State() still shows the values as they were
      // given.
      const float minDistance = std::isfinite(m_3d.flMinDistance) ? std::max(m_3d.flMinDistance, 0.0f) : 0.0f;
      const float maxDistance =
          std::isfinite(m_3d.flMaxDistance) ? std::max(m_3d.flMaxDistance, minDistance) : minDistance;
      m_channel->set3DMinMaxDistance(minDistance, maxDistance);
    }
  }

  // Borrowed from the device, and null once the device has gone.
  FMOD::System* m_mixer;
  DWORD m_flags;
  std::vector<uint8_t> m_bytes;
  WAVEFORMATEX m_format{};
  DWORD m_frequency = 0;
  LONG m_volume = 0;
  // In bytes. It does not follow the channel during play; Stop(), SetCurrentPosition() and the end
  // callback update it.
  DWORD m_position = 0;
  bool m_lost = false;
  bool m_looping = false;
  bool m_has3D = false;
  DS3DBUFFER m_3d{};
  DWORD m_restores = 0;
  FMOD::Sound* m_sound = nullptr;
  // Set exactly while the buffer counts as playing.
  FMOD::Channel* m_channel = nullptr;
};

// A separately counted 3D view of a secondary buffer. It holds a reference, so the buffer lives at
// least as long as the view, even after the caller has released the buffer itself.
class Buffer3D : public Counted<IDirectSound3DBuffer> {
 public:
  explicit Buffer3D(SecondaryBuffer* buffer) : m_buffer(buffer) { m_buffer->AddRef(); }
  ~Buffer3D() override { m_buffer->Release(); }
  HRESULT QueryInterface(DSInterface, void**) override { return DSERR_NOINTERFACE; }
  HRESULT SetAllParameters(const DS3DBUFFER* parameters, DWORD) override {
    return m_buffer->Set3D(parameters);
  }

 private:
  SecondaryBuffer* m_buffer;
};

// Defined down here because it needs the complete Buffer3D. The view starts with a count of 1,
// which belongs to the caller.
HRESULT SecondaryBuffer::QueryInterface(DSInterface id, void** out) {
  if (out == nullptr) return DSERR_INVALIDPARAM;
  *out = nullptr;
  if (id != IID_IDirectSound3DBuffer || !(m_flags & DSBCAPS_CTRL3D)) return DSERR_NOINTERFACE;
  *out = static_cast<IDirectSound3DBuffer*>(new Buffer3D(this));
  return DS_OK;
}

// Keeps the listener's record, starting at the origin, facing +z with +y up. Each query on a
// primary buffer makes a new one with these defaults.
class Listener : public Counted<IDirectSound3DListener> {
 public:
  explicit Listener(FMOD::System* mixer) : m_mixer(mixer) {
    m_record.dwSize = 64;
    m_record.vOrientFront = {0, 0, 1};
    m_record.vOrientTop = {0, 1, 0};
    m_record.flDistanceFactor = 1.0f;
    m_record.flRolloffFactor = 1.0f;
    m_record.flDopplerFactor = 1.0f;
  }
  HRESULT QueryInterface(DSInterface, void**) override { return DSERR_NOINTERFACE; }
  HRESULT GetAllParameters(DS3DLISTENER* listener) override {
    if (listener == nullptr || listener->dwSize != 64) return DSERR_INVALIDPARAM;
    *listener = m_record;
    return DS_OK;
  }
  // Takes effect at once, as the flag that could defer it is ignored. The mixer gets the recorded
  // orientation along with the position, and no velocity.
  HRESULT SetPosition(float x, float y, float z, DWORD) override {
    m_record.vPosition = {x, y, z};
    if (m_mixer != nullptr) {
      const FMOD_VECTOR position{x, y, z};
      const FMOD_VECTOR forward{m_record.vOrientFront.x, m_record.vOrientFront.y, m_record.vOrientFront.z};
      const FMOD_VECTOR up{m_record.vOrientTop.x, m_record.vOrientTop.y, m_record.vOrientTop.z};
      m_mixer->set3DListenerAttributes(0, &position, nullptr, &forward, &up);
    }
    return DS_OK;
  }
  // Nothing is held back to commit, so this only gives the mixer its regular update.
  HRESULT CommitDeferredSettings() override {
    DSoundStandIn::Pump();
    return DS_OK;
  }
  void Detach() { m_mixer = nullptr; }

 private:
  FMOD::System* m_mixer;
  DS3DLISTENER m_record{};
};

// Holds no samples: it gives access to the listener and accepts play, stop and volume calls
// without effect. Calls that need bytes or a position are refused.
class PrimaryBuffer : public Counted<IDirectSoundBuffer> {
 public:
  PrimaryBuffer(FMOD::System* mixer, DWORD flags) : m_mixer(mixer), m_flags(flags) {}
  HRESULT QueryInterface(DSInterface id, void** out) override {
    if (out == nullptr) return DSERR_INVALIDPARAM;
    *out = nullptr;
    if (id != IID_IDirectSound3DListener || !(m_flags & DSBCAPS_CTRL3D)) return DSERR_NOINTERFACE;
    *out = static_cast<IDirectSound3DListener*>(new Listener(m_mixer));
    return DS_OK;
  }
  HRESULT GetStatus(DWORD* status) override {
    if (status) *status = 0;
    return DS_OK;
  }
  HRESULT Lock(DWORD, DWORD, void**, DWORD*, void**, DWORD*, DWORD) override { return DSERR_INVALIDPARAM; }
  HRESULT Unlock(void*, DWORD, void*, DWORD) override { return DSERR_INVALIDPARAM; }
  HRESULT Restore() override { return DS_OK; }
  HRESULT Play(DWORD, DWORD, DWORD) override { return DS_OK; }
  HRESULT Stop() override { return DS_OK; }
  HRESULT SetCurrentPosition(DWORD) override { return DSERR_INVALIDPARAM; }
  HRESULT SetFrequency(DWORD) override { return DSERR_INVALIDPARAM; }
  HRESULT SetVolume(LONG) override { return DS_OK; }
  HRESULT SetFormat(const WAVEFORMATEX* f) override {
    if (f == nullptr) return DSERR_INVALIDPARAM;
    // The format is only logged; the mixer's output does not change.
    Log("SetFormat tag=" + std::to_string(f->wFormatTag) + " channels=" + std::to_string(f->nChannels) +
        " rate=" + std::to_string(f->nSamplesPerSec) + " bytes=" + std::to_string(f->nAvgBytesPerSec) +
        " align=" + std::to_string(f->nBlockAlign) + " bits=" + std::to_string(f->wBitsPerSample));
    return DS_OK;
  }

 private:
  FMOD::System* m_mixer;
  DWORD m_flags;
};

class DirectSound : public Counted<IDirectSound8> {
 public:
  DirectSound() {
    g_device = this;
    // The device's mixing is the mixer stand-in's, on the face it was set to.
    if (FMOD_System_Create(&m_mixer) != FMOD_OK || m_mixer->init(64, 0, nullptr) != FMOD_OK) {
      // The mixer exists here if only init failed, and must be released. A null m_mixer then makes
      // Started() answer false.
      if (m_mixer != nullptr) m_mixer->release();
      m_mixer = nullptr;
    }
  }
  ~DirectSound() override {
    if (g_device == this) g_device = nullptr;
    // Buffers the caller still holds stop and keep their bytes, silent.
    for (SecondaryBuffer* buffer : Secondaries()) buffer->Detach();
    if (m_mixer != nullptr) {
      m_mixer->close();
      m_mixer->release();
    }
  }
  bool Started() const { return m_mixer != nullptr; }
  HRESULT QueryInterface(DSInterface, void**) override { return DSERR_NOINTERFACE; }
  HRESULT SetCooperativeLevel(void*, DWORD level) override {
    Log("SetCooperativeLevel " + std::to_string(level));
    m_level = level;
    return DS_OK;
  }
  HRESULT CreateSoundBuffer(const DSBUFFERDESC* d, IDirectSoundBuffer** out, void*) override {
    if (d == nullptr || out == nullptr) return DSERR_INVALIDPARAM;
    *out = nullptr;
    std::string line = "CreateSoundBuffer size=" + std::to_string(d->dwSize) +
                       " flags=" + std::to_string(d->dwFlags) + " bytes=" + std::to_string(d->dwBufferBytes);
    if (d->lpwfxFormat != nullptr)
      line += " tag=" + std::to_string(d->lpwfxFormat->wFormatTag) +
              " channels=" + std::to_string(d->lpwfxFormat->nChannels) +
              " rate=" + std::to_string(d->lpwfxFormat->nSamplesPerSec) +
              " bits=" + std::to_string(d->lpwfxFormat->wBitsPerSample);
    // Logged before the checks that follow, so refused requests appear in the log as well.
    Log(line);
    if (d->dwSize != 36) return DSERR_INVALIDPARAM;
    if (d->dwFlags & DSBCAPS_PRIMARYBUFFER) {
      if (d->dwBufferBytes != 0 || d->lpwfxFormat != nullptr) return DSERR_INVALIDPARAM;
      // The level starts at 0, so a primary buffer needs an earlier SetCooperativeLevel() call
      // with at least DSSCL_PRIORITY.
      if (m_level < DSSCL_PRIORITY) return DSERR_PRIOLEVELNEEDED;
      *out = new PrimaryBuffer(m_mixer, d->dwFlags);
      return DS_OK;
    }
    const WAVEFORMATEX* f = d->lpwfxFormat;
    if (f == nullptr || d->dwBufferBytes < DSBSIZE_MIN || d->dwBufferBytes > DSBSIZE_MAX ||
        f->nChannels == 0 || f->nSamplesPerSec == 0 || f->nBlockAlign == 0 || f->nAvgBytesPerSec == 0)
      return DSERR_INVALIDPARAM;
    // A 3D buffer holds one channel.
    if ((d->dwFlags & DSBCAPS_CTRL3D) && f->nChannels != 1) return DSERR_INVALIDPARAM;
    *out = new SecondaryBuffer(m_mixer, *d);
    return DS_OK;
  }
  void Pump() {
    // FMOD delivers channel callbacks from its update, so without regular pumping a buffer that
    // ran out can still count as playing.
    if (m_mixer != nullptr) m_mixer->update();
  }

 private:
  FMOD::System* m_mixer = nullptr;
  DWORD m_level = 0;
};

}  // namespace

HRESULT DirectSoundCreate8(const void*, IDirectSound8** out, void*) {
  if (out == nullptr) return DSERR_INVALIDPARAM;
  *out = nullptr;
  if (G().createFails || g_device != nullptr) return DSERR_NODRIVER;
  auto* device = new DirectSound();
  if (!device->Started()) {
    // Drops the only reference; the destructor then clears g_device, so a later attempt is not
    // refused because of this one.
    device->Release();
    return DSERR_NODRIVER;
  }
  *out = device;
  return DS_OK;
}

namespace DSoundStandIn {

const std::vector<std::string>& CallLog() { return G().log; }
void ClearCallLog() { G().log.clear(); }
void SetCreateFails(bool fails) { G().createFails = fails; }
void SetNewBuffersLost(bool lost) { G().newLost = lost; }
void SetLost(IDirectSoundBuffer* buffer, bool lost) {
  // The pointer is only compared with the live buffers, never followed, so a primary or already
  // released buffer is simply ignored. State() and Bytes() look theirs up the same way and answer
  // defaults or an empty block.
  for (SecondaryBuffer* b : Secondaries())
    if (b == buffer) b->SetLost(lost);
}
void SetRestoreFailures(int count) { G().restoreFailures = count; }
void Set3DFails(bool fails) { G().fails3D = fails; }
std::vector<IDirectSoundBuffer*> Buffers() {
  // A snapshot without added references: its pointers last only as long as their holders keep the
  // buffers.
  return std::vector<IDirectSoundBuffer*>(Secondaries().begin(), Secondaries().end());
}
BufferState State(IDirectSoundBuffer* buffer) {
  for (SecondaryBuffer* b : Secondaries())
    if (b == buffer) return b->State();
  return BufferState();
}
std::vector<uint8_t> Bytes(IDirectSoundBuffer* buffer) {
  for (SecondaryBuffer* b : Secondaries())
    if (b == buffer) return b->Data();
  return {};
}
void Pump() {
  if (g_device != nullptr) g_device->Pump();
}

}  // namespace DSoundStandIn

/*
 * Supplies the two outputs behind the Output interface: one that merely keeps time and one that
 * plays voices through OpenAL. In both, FramesWanted compares a running clock with the frames
 * already mixed and returns the shortfall. The OpenAL output gives the voice at index i the slot
 * at index i; Play updates each listed slot, restarting it when its source, generation or 3D state
 * changes. Buffers of plain sounds are cached by the source's address, so Forget must be called
 * before a source is destroyed. Open has to succeed before the other OpenAL calls are used.
 */
#include "platform/fmod/FmodOutput.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "platform/fmod/FmodStandIn.h"
#include "platform/win32/WinKernel.h"

namespace FmodStandIn {
namespace {

// Kept inside a function so that it exists on first use, whatever the order of static
// initialisation. An empty function selects the platform clock.
std::function<uint64_t()>& HeadlessClock() {
  static std::function<uint64_t()> clock;
  return clock;
}

// The headless face: the mixer keeps pace with the platform clock (or the clock set for it) and its
// output goes nowhere.
class HeadlessOutput : public Output {
 public:
  // Notes the starting point of both clocks. A clock installed after this call is measured from
  // frame 0, as m_startFrame was not taken from it.
  bool Open(int rate) override {
    m_rate = rate;
    m_start = Win32::QueryPerformanceCounter();
    if (HeadlessClock()) m_startFrame = HeadlessClock()();
    return true;
  }
  uint64_t FramesWanted(uint64_t mixed) override {
    if (const std::function<uint64_t()>& clock = HeadlessClock()) {
      const uint64_t now = clock();
      // A clock that went back mixes nothing until it passes the start again.
      const uint64_t reached = now > m_startFrame ? now - m_startFrame : 0;
      // Returns zero when mixing is ahead of the clock; the unsigned subtraction would otherwise
      // wrap to a huge count.
      return reached > mixed ? reached - mixed : 0;
    }
    const int64_t frequency = Win32::QueryPerformanceFrequency();
    const int64_t elapsed = Win32::QueryPerformanceCounter() - m_start;
    if (frequency <= 0 || elapsed <= 0) return 0;
    // The product needs more than 64 bits on long runs: at 10^9 ticks a second and 48000 Hz it
    // would overflow after about 53 hours. Half a second gives 24000 frames, so with 23000 mixed
    // the answer is 1000.
    const uint64_t now = uint64_t((__int128)elapsed * m_rate / frequency);
    return now > mixed ? now - mixed : 0;
  }
  void Submit(const float*, uint32_t) override {}
  void* Handle() override { return this; }

 private:
  int m_rate = 48000;
  int64_t m_start = 0;
  uint64_t m_startFrame = 0;
};

// The loopback output that last opened successfully, not owned here. Its destructor clears the
// pointer, unless another output has taken its place.
Output* g_loopback = nullptr;

// OpenAL: a source per channel. Plain sounds play from a buffer each (mono for 3D, so OpenAL places it;
// 2D as stereo on direct channels, so it plays unpanned like the mixer's); streams and sentences play
// from a short queue of buffers refilled from the decoder as they are used. Roll-off is OpenAL's own per
// source (linear or inverse, clamped); Doppler comes folded into the pitch. The clock is the played
// sample offset of a silent looping source.
class OpenALOutput : public Output {
 public:
  explicit OpenALOutput(bool loopback) : m_loopback(loopback) {}
  // Copes with an Open that stopped partway, so each handle is tested. Sources go before buffers,
  // because OpenAL will not delete a buffer still attached to a source, and the context goes
  // before the device.
  ~OpenALOutput() override {
    if (g_loopback == this) g_loopback = nullptr;
    if (m_context != nullptr) {
      alcMakeContextCurrent(m_context);
      for (Slot& slot : m_slots) {
        // A slot gets its queue buffers after its source, so a slot without a source has nothing
        // to free.
        if (slot.source == 0) continue;
        alSourceStop(slot.source);
        alSourcei(slot.source, AL_BUFFER, 0);
        alDeleteSources(1, &slot.source);
        if (!slot.queue.empty()) alDeleteBuffers(ALsizei(slot.queue.size()), slot.queue.data());
      }
      for (auto& entry : m_static) alDeleteBuffers(1, &entry.second);
      if (m_clockSource != 0) {
        alSourceStop(m_clockSource);
        alSourcei(m_clockSource, AL_BUFFER, 0);
        alDeleteSources(1, &m_clockSource);
      }
      if (m_clockBuffer != 0) alDeleteBuffers(1, &m_clockBuffer);
      // The context must stop being current before it can be destroyed.
      alcMakeContextCurrent(nullptr);
      alcDestroyContext(m_context);
    }
    if (m_device != nullptr) alcCloseDevice(m_device);
  }

  // On failure, whatever was already created is left for the destructor to release.
  bool Open(int rate) override {
    m_rate = rate;
    if (m_loopback) {
      // The entry points fetched below belong to this extension, and both are needed before a
      // loopback device can be opened.
      if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return false;
      auto openLoopback = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
          alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
      m_render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
      if (openLoopback == nullptr || m_render == nullptr) return false;
      m_device = openLoopback(nullptr);
      if (m_device == nullptr) return false;
      // Rendering is fixed to stereo float, so the buffer passed to Render needs two floats per
      // frame.
      const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                                   ALC_STEREO_SOFT,
                                   ALC_FORMAT_TYPE_SOFT,
                                   ALC_FLOAT_SOFT,
                                   ALC_FREQUENCY,
                                   rate,
                                   ALC_MONO_SOURCES,
                                   128,
                                   ALC_STEREO_SOURCES,
                                   128,
                                   0};
      m_context = alcCreateContext(m_device, attributes);
    } else {
      m_device = alcOpenDevice(nullptr);
      if (m_device == nullptr) return false;
      const ALCint attributes[] = {ALC_FREQUENCY, rate, ALC_MONO_SOURCES, 128, ALC_STEREO_SOURCES, 128, 0};
      m_context = alcCreateContext(m_device, attributes);
    }
    if (m_context == nullptr || !alcMakeContextCurrent(m_context)) return false;
    // Discards an earlier error, so the check at the end of the set-up speaks for the calls made
    // from here on.
    alGetError();
    m_direct = alIsExtensionPresent("AL_SOFT_direct_channels");
    m_sourceModels = alIsExtensionPresent("AL_EXT_source_distance_model");
    // Lets sources carry their own distance model, which Update sets. Without the extension, the
    // linear model chosen on the next line applies to them all.
    if (m_sourceModels) alEnable(AL_SOURCE_DISTANCE_MODEL);
    alDistanceModel(AL_LINEAR_DISTANCE_CLAMPED);
    // Switches off OpenAL's own Doppler; the voices' pitch already includes it, and it would be
    // applied twice.
    alDopplerFactor(0.0f);
    // The clock: a silent looping buffer whose played offset tells how far the device has got.
    const std::vector<int16_t> silence(kClockFrames, 0);
    alGenBuffers(1, &m_clockBuffer);
    alBufferData(m_clockBuffer, AL_FORMAT_MONO16, silence.data(), ALsizei(silence.size() * 2), rate);
    alGenSources(1, &m_clockSource);
    alSourcei(m_clockSource, AL_BUFFER, ALint(m_clockBuffer));
    alSourcei(m_clockSource, AL_LOOPING, AL_TRUE);
    alSourcei(m_clockSource, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcePlay(m_clockSource);
    if (alGetError() != AL_NO_ERROR) return false;
    // Published only after the whole set-up has worked, so CurrentLoopback does not hand out a
    // half-opened output.
    if (m_loopback) g_loopback = this;
    return true;
  }

  // Adds up the clock source's progress since the last call. It has to run at least once per pass
  // of the silent buffer, four seconds at 48 kHz, as a full pass between two calls would go
  // uncounted.
  uint64_t FramesWanted(uint64_t mixed) override {
    alcMakeContextCurrent(m_context);
    ALint offset = 0;
    alGetSourcei(m_clockSource, AL_SAMPLE_OFFSET, &offset);
    const uint64_t now = uint64_t(std::clamp<ALint>(offset, 0, ALint(kClockFrames) - 1));
    // Adding the buffer length before the subtraction handles the wrap: from offset 191000 to 500
    // gives (500 + 192000 - 191000) % 192000 = 1500 frames.
    m_played += (now + kClockFrames - m_lastOffset) % kClockFrames;
    m_lastOffset = now;
    return m_played > mixed ? m_played - mixed : 0;
  }

  // The mixed samples are dropped because the sound comes from the voices handed to Play.
  void Submit(const float*, uint32_t) override {}
  bool PlaysVoices() const override { return true; }

  // A voice should keep its index from call to call, as moving it to another slot restarts it. A
  // silent channel must still be listed with a null source, which is what makes Update halt its
  // slot.
  void Play(const std::vector<Voice>& voices, const Listener& listener) override {
    alcMakeContextCurrent(m_context);
    // OpenAL is right-handed with -z forward: z turns over.
    alListener3f(AL_POSITION, listener.position[0], listener.position[1], -listener.position[2]);
    const ALfloat orientation[6] = {listener.forward[0], listener.forward[1], -listener.forward[2],
                                    listener.up[0],      listener.up[1],      -listener.up[2]};
    alListenerfv(AL_ORIENTATION, orientation);
    if (m_slots.size() < voices.size()) m_slots.resize(voices.size());
    for (size_t i = 0; i < voices.size(); ++i) Update(m_slots[i], voices[i]);
  }

  // Slots are halted first, since a buffer cannot be deleted while a source uses it. Clearing the
  // address from slots and cache also keeps a later source at the same address from being taken
  // for this one.
  void Forget(const VoiceSource* source) override {
    alcMakeContextCurrent(m_context);
    for (Slot& slot : m_slots)
      if (slot.playing == source) Halt(slot);
    // One sound may have been cached both as stereo and as mono, if it was played in 2D and in 3D.
    for (bool mono : {false, true}) {
      auto it = m_static.find({source, mono});
      if (it == m_static.end()) continue;
      alDeleteBuffers(1, &it->second);
      m_static.erase(it);
    }
  }

  void* Handle() override { return m_device; }

  // Works just for a loopback output, as m_render stays null on a real device.
  bool Render(uint32_t frames, float* out) {
    if (m_render == nullptr) return false;
    alcMakeContextCurrent(m_context);
    m_render(m_device, out, ALCsizei(frames));
    return true;
  }

 private:
  // One OpenAL source and what it is playing. The source and queue buffers are created when first
  // needed and then reused from sound to sound.
  struct Slot {
    ALuint source = 0;
    // Compared by address with the voice's source to notice a change; null when halted.
    const VoiceSource* playing = nullptr;
    uint32_t generation = 0;
    bool mono = false;
    bool queued = false;
    std::vector<ALuint> queue;  // the buffers of a queued source
    // The members of queue that are not queued on the source at the moment, and so may be
    // refilled.
    std::vector<ALuint> free;
    uint64_t feed = 0;     // the next source frame to queue
    bool drained = false;  // a sound that does not loop has been queued to its end
  };

  static constexpr uint32_t kClockFrames = 48000 * 4;
  // Three buffers of 4096 frames hold 12288, about 256 ms at 48 kHz and normal pitch. Play has to
  // come round within that time or the queue runs dry.
  static constexpr uint32_t kQueueFrames = 4096;
  static constexpr int kQueueBuffers = 3;

  void Halt(Slot& slot) {
    if (slot.source == 0) return;
    alSourceRewind(slot.source);           // stopped, and back to the initial state a new sound starts from
    alSourcei(slot.source, AL_BUFFER, 0);  // also empties a queue
    // With the source detached none of its buffers is in use, so the whole set is free again.
    slot.free = slot.queue;
    slot.playing = nullptr;
  }

  // Frames of the source as the slot plays them: mono for 3D, else stereo.
  uint32_t Convert(const VoiceSource& source, bool mono, uint64_t frame, uint32_t frames,
                   std::vector<int16_t>* out) {
    const int channels = source.Channels();
    m_scratch.resize(size_t(frames) * size_t(channels));
    // The source may deliver fewer frames than asked, so the output is sized by what arrived and
    // that count is returned.
    const uint32_t got = source.Read(frame, m_scratch.data(), frames);
    out->resize(size_t(got) * (mono ? 1 : 2));
    for (uint32_t f = 0; f < got; ++f) {
      const int left = m_scratch[size_t(f) * size_t(channels)];
      // A mono source is repeated on the right, so the stereo form holds the same signal on both
      // sides.
      const int right = channels > 1 ? m_scratch[size_t(f) * size_t(channels) + 1] : left;
      // Averaging, unlike plain adding, keeps the result within 16 bits: 1000 and 500 give 750.
      if (mono) {
        (*out)[f] = int16_t((left + right) / 2);
      } else {
        (*out)[2 * f] = int16_t(left);
        (*out)[2 * f + 1] = int16_t(right);
      }
    }
    return got;
  }

  // Converts a plain sound on its first use and reuses the buffer for later plays, also across
  // slots. It stays until Forget or the destructor removes it.
  ALuint StaticBuffer(const VoiceSource& source, bool mono) {
    auto it = m_static.find({&source, mono});
    if (it != m_static.end()) return it->second;
    std::vector<int16_t> samples;
    Convert(source, mono, 0, uint32_t(std::min<uint64_t>(source.Frames(), 0xFFFFFFFFu / 4)), &samples);
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    alBufferData(buffer, mono ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, samples.data(),
                 ALsizei(samples.size() * 2), source.Rate());
    m_static[{&source, mono}] = buffer;
    return buffer;
  }

  // Queues the slot's free buffers from its feed position on.
  void Feed(Slot& slot, const VoiceSource& source, bool loop) {
    std::vector<int16_t> samples;
    const uint64_t length = source.Frames();
    // An empty sound is kept out here, as the wrap below divides by the length.
    while (!slot.free.empty() && !slot.drained && length > 0) {
      if (slot.feed >= length) {
        if (!loop) {
          slot.drained = true;
          break;
        }
        slot.feed %= length;
      }
      // A block stops at the end of the sound, so a loop resumes exactly at frame 0. A length of
      // 10000 is queued as 4096, 4096 and 1808 frames, then starts over.
      const uint32_t want = uint32_t(std::min<uint64_t>(kQueueFrames, length - slot.feed));
      const uint32_t got = Convert(source, slot.mono, slot.feed, want, &samples);
      // A source that yields nothing is taken as finished even when looping, as the loop would
      // otherwise spin without using up a free buffer.
      if (got == 0) {
        slot.drained = true;
        break;
      }
      const ALuint buffer = slot.free.back();
      slot.free.pop_back();
      alBufferData(buffer, slot.mono ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, samples.data(),
                   ALsizei(samples.size() * 2), source.Rate());
      alSourceQueueBuffers(slot.source, 1, &buffer);
      slot.feed += got;
    }
  }

  // Prepares the slot for a new sound but does not set it playing; Update does that once gain,
  // pitch and position are in place. It halts first because OpenAL does not let the buffer of a
  // playing source be changed.
  void Start(Slot& slot, const Voice& voice) {
    Halt(slot);
    const VoiceSource& source = *voice.source;
    slot.playing = voice.source;
    slot.generation = voice.generation;
    slot.mono = voice.is3D;
    // A source without samples in memory is a stream or a sentence and has to go through the
    // queue.
    slot.queued = source.Samples() == nullptr;
    slot.drained = false;
    const uint64_t length = source.Frames();
    // Clamps the start to a real frame: for a length of 1000, a position of -5 becomes 0 and 1500
    // becomes 999.
    const uint64_t at =
        length > 0 ? std::min<uint64_t>(uint64_t(std::max(voice.position, 0.0)), length - 1) : 0;
    alSourcei(slot.source, AL_SOURCE_RELATIVE, voice.is3D ? AL_FALSE : AL_TRUE);
    // A 2D sound sits at the listener itself; this clears the place left by an earlier 3D sound in
    // the slot.
    if (!voice.is3D) alSource3f(slot.source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    if (m_direct) alSourcei(slot.source, AL_DIRECT_CHANNELS_SOFT, voice.is3D ? AL_FALSE : AL_TRUE);
    if (slot.queued) {
      if (slot.queue.empty()) {
        slot.queue.resize(kQueueBuffers);
        alGenBuffers(kQueueBuffers, slot.queue.data());
      }
      slot.free = slot.queue;
      slot.feed = at;
      // Looping on the source would repeat just the queued buffers, so Feed does the looping by
      // wrapping its position.
      alSourcei(slot.source, AL_LOOPING, AL_FALSE);
      Feed(slot, source, voice.loop);
    } else {
      alSourcei(slot.source, AL_BUFFER, ALint(StaticBuffer(source, slot.mono)));
      // The offset refers to the attached buffer, so the buffer must be set first. It takes effect
      // when the source is played.
      alSourcei(slot.source, AL_SAMPLE_OFFSET, ALint(at));
    }
  }

  // Brings one slot in line with its voice on each Play call: halt or restart if needed, refill
  // the queue, set the parameters, then play or pause.
  void Update(Slot& slot, const Voice& voice) {
    if (voice.source == nullptr || voice.source->Frames() == 0 || voice.source->Rate() <= 0) {
      Halt(slot);
      return;
    }
    if (slot.source == 0) {
      alGenSources(1, &slot.source);
      if (slot.source == 0) return;
    }
    // The generation catches a replay or a set position on the same source, which the address
    // alone would not show.
    if (slot.playing != voice.source || slot.generation != voice.generation || slot.mono != voice.is3D)
      Start(slot, voice);
    const ALuint s = slot.source;
    if (slot.queued) {
      // Takes back the buffers that have been played before Feed looks for free ones; without
      // this, the queue would not be refilled.
      ALint processed = 0;
      alGetSourcei(s, AL_BUFFERS_PROCESSED, &processed);
      for (; processed > 0; --processed) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(s, 1, &buffer);
        slot.free.push_back(buffer);
      }
      Feed(slot, *voice.source, voice.loop);
    } else {
      alSourcei(s, AL_LOOPING, voice.loop ? AL_TRUE : AL_FALSE);
    }
    alSourcef(s, AL_GAIN, std::clamp(voice.gain, 0.0f, 1.0f));
    // OpenAL rejects a pitch of zero or less, so the lower limit keeps such a voice at a crawl.
    alSourcef(s, AL_PITCH, std::clamp(voice.pitch, 0.001f, 100.0f));
    if (voice.is3D) {
      alSource3f(s, AL_POSITION, voice.x, voice.y, -voice.z);
      const float minDistance = std::max(voice.minDistance, 0.0f);
      alSourcef(s, AL_REFERENCE_DISTANCE, minDistance);
      // The maximum is kept from falling below the minimum, so the clamped range cannot turn
      // inside out.
      alSourcef(s, AL_MAX_DISTANCE, std::max(voice.maxDistance, minDistance));
      // A factor of 1 makes the linear model reach silence at the maximum distance: with a minimum
      // of 10 and a maximum of 110, a distance of 60 gives 1 - 50 / 100 = 0.5.
      alSourcef(s, AL_ROLLOFF_FACTOR, voice.linear ? 1.0f : voice.rolloff);
      if (m_sourceModels)
        alSourcei(s, AL_DISTANCE_MODEL,
                  voice.linear ? AL_LINEAR_DISTANCE_CLAMPED : AL_INVERSE_DISTANCE_CLAMPED);
    }
    ALint state = 0;
    alGetSourcei(s, AL_SOURCE_STATE, &state);
    // Pausing, unlike stopping, keeps the place in the sound, so an audible voice carries on from
    // there.
    if (!voice.audible) {
      if (state == AL_PLAYING) alSourcePause(s);
    } else if (state != AL_PLAYING) {
      ALint queued = 0;
      alGetSourcei(s, AL_BUFFERS_QUEUED, &queued);
      // A queue that ran dry before it was refilled starts again; a static sound that ended stays ended.
      if (slot.queued ? queued > 0 : state != AL_STOPPED) alSourcePlay(s);
    }
  }

  bool m_loopback;
  int m_rate = 48000;
  ALCdevice* m_device = nullptr;
  ALCcontext* m_context = nullptr;
  LPALCRENDERSAMPLESSOFT m_render = nullptr;
  bool m_direct = false;
  bool m_sourceModels = false;
  ALuint m_clockSource = 0;
  ALuint m_clockBuffer = 0;
  // The clock source's offset at the previous FramesWanted call, below kClockFrames.
  uint64_t m_lastOffset = 0;
  uint64_t m_played = 0;
  std::vector<Slot> m_slots;
  // Buffers of plain sounds, keyed by the source's address and whether they were mixed down to
  // mono.
  std::map<std::pair<const VoiceSource*, bool>, ALuint> m_static;
  // Holds the source's own samples during Convert, kept as a member to reuse its memory.
  std::vector<int16_t> m_scratch;
};

}  // namespace

// An empty function goes back to the platform clock. The clock should be set before the output is
// opened, so that Open can note its starting frame.
void SetHeadlessClock(std::function<uint64_t()> frames) { HeadlessClock() = std::move(frames); }

std::unique_ptr<Output> CreateHeadlessOutput() { return std::make_unique<HeadlessOutput>(); }
std::unique_ptr<Output> CreateOpenALOutput(bool loopback) { return std::make_unique<OpenALOutput>(loopback); }
// Null while no loopback output is open. The caller does not own the result.
Output* CurrentLoopback() { return g_loopback; }
// The cast is unchecked, so the output must come from CreateOpenALOutput. The result is false if
// it was not opened as a loopback.
bool RenderOpenALLoopback(Output* output, uint32_t frames, float* out) {
  return static_cast<OpenALOutput*>(output)->Render(frames, out);
}

}  // namespace FmodStandIn

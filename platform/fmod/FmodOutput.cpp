#include "platform/fmod/FmodOutput.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/win32/WinKernel.h"

namespace FmodStandIn {
namespace {

// The headless face: the mixer keeps pace with the platform clock and its output goes nowhere.
class HeadlessOutput : public Output {
 public:
  bool Open(int rate) override {
    m_rate = rate;
    m_start = Win32::QueryPerformanceCounter();
    return true;
  }
  uint64_t FramesWanted(uint64_t mixed) override {
    const int64_t frequency = Win32::QueryPerformanceFrequency();
    const int64_t elapsed = Win32::QueryPerformanceCounter() - m_start;
    if (frequency <= 0 || elapsed <= 0) return 0;
    const uint64_t now = uint64_t((__int128)elapsed * m_rate / frequency);
    return now > mixed ? now - mixed : 0;
  }
  void Submit(const float*, uint32_t) override {}
  void* Handle() override { return this; }

 private:
  int m_rate = 48000;
  int64_t m_start = 0;
};

Output* g_loopback = nullptr;

// OpenAL: the mixed stereo is queued on one source that plays it unchanged (direct channels); the mixer
// runs a fixed number of buffers ahead of the position the device has played.
class OpenALOutput : public Output {
 public:
  explicit OpenALOutput(bool loopback) : m_loopback(loopback) {}
  ~OpenALOutput() override {
    if (g_loopback == this) g_loopback = nullptr;
    if (m_context != nullptr) {
      alcMakeContextCurrent(m_context);
      if (m_source != 0) {
        alSourceStop(m_source);
        alSourcei(m_source, AL_BUFFER, 0);
        alDeleteSources(1, &m_source);
      }
      if (!m_buffers.empty()) alDeleteBuffers(ALsizei(m_buffers.size()), m_buffers.data());
      alcMakeContextCurrent(nullptr);
      alcDestroyContext(m_context);
    }
    if (m_device != nullptr) alcCloseDevice(m_device);
  }

  bool Open(int rate) override {
    m_rate = rate;
    if (m_loopback) {
      if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return false;
      auto openLoopback =
          reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
      m_render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
      if (openLoopback == nullptr || m_render == nullptr) return false;
      m_device = openLoopback(nullptr);
      if (m_device == nullptr) return false;
      const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                                   ALC_FREQUENCY, rate, 0};
      m_context = alcCreateContext(m_device, attributes);
    } else {
      m_device = alcOpenDevice(nullptr);
      if (m_device == nullptr) return false;
      const ALCint attributes[] = {ALC_FREQUENCY, rate, 0};
      m_context = alcCreateContext(m_device, attributes);
    }
    if (m_context == nullptr || !alcMakeContextCurrent(m_context)) return false;
    alGetError();
    alGenSources(1, &m_source);
    m_buffers.resize(kBuffers);
    alGenBuffers(kBuffers, m_buffers.data());
    if (alIsExtensionPresent("AL_SOFT_direct_channels")) alSourcei(m_source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
    alSourcei(m_source, AL_SOURCE_RELATIVE, AL_TRUE);
    m_free = m_buffers;
    if (alGetError() != AL_NO_ERROR) return false;
    if (m_loopback) g_loopback = this;
    return true;
  }

  uint64_t FramesWanted(uint64_t mixed) override {
    alcMakeContextCurrent(m_context);
    ALint processed = 0;
    alGetSourcei(m_source, AL_BUFFERS_PROCESSED, &processed);
    while (processed-- > 0) {
      ALuint buffer = 0;
      alSourceUnqueueBuffers(m_source, 1, &buffer);
      m_free.push_back(buffer);
      m_played += kFrames;
    }
    // Whole buffers only: the mixer fills what the device has given back.
    const uint64_t target = m_played + uint64_t(kBuffers) * kFrames;
    (void)mixed;
    return target > m_submitted ? std::min<uint64_t>(target - m_submitted, m_free.size() * uint64_t(kFrames)) : 0;
  }

  void Submit(const float* samples, uint32_t frames) override {
    for (uint32_t i = 0; i < frames; ++i) {
      for (int c = 0; c < 2; ++c)
        m_pending.push_back(int16_t(std::lrint(std::clamp(samples[2 * i + c], -1.0f, 1.0f) * 32767.0f)));
    }
    m_submitted += frames;
    while (m_pending.size() >= size_t(kFrames) * 2 && !m_free.empty()) {
      const ALuint buffer = m_free.back();
      m_free.pop_back();
      alBufferData(buffer, AL_FORMAT_STEREO16, m_pending.data(), ALsizei(kFrames * 4), m_rate);
      alSourceQueueBuffers(m_source, 1, &buffer);
      m_pending.erase(m_pending.begin(), m_pending.begin() + kFrames * 2);
    }
    ALint state = 0;
    alGetSourcei(m_source, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING) alSourcePlay(m_source);
  }

  void* Handle() override { return m_device; }

  bool Render(uint32_t frames, float* out) {
    if (m_render == nullptr) return false;
    alcMakeContextCurrent(m_context);
    m_render(m_device, out, ALCsizei(frames));
    return true;
  }

 private:
  static constexpr int kBuffers = 4;
  static constexpr uint32_t kFrames = 1024;
  bool m_loopback;
  int m_rate = 48000;
  ALCdevice* m_device = nullptr;
  ALCcontext* m_context = nullptr;
  LPALCRENDERSAMPLESSOFT m_render = nullptr;
  ALuint m_source = 0;
  std::vector<ALuint> m_buffers;
  std::vector<ALuint> m_free;
  std::vector<int16_t> m_pending;
  uint64_t m_played = 0;
  uint64_t m_submitted = 0;
};

}  // namespace

std::unique_ptr<Output> CreateHeadlessOutput() { return std::make_unique<HeadlessOutput>(); }
std::unique_ptr<Output> CreateOpenALOutput(bool loopback) { return std::make_unique<OpenALOutput>(loopback); }
Output* CurrentLoopback() { return g_loopback; }
bool RenderOpenALLoopback(Output* output, uint32_t frames, float* out) {
  return static_cast<OpenALOutput*>(output)->Render(frames, out);
}

}  // namespace FmodStandIn

// The mixer stand-in: channels, groups, sounds with sub-sounds and sentences, the mixer clock, delays,
// 3D roll-off and pan, and the END notification. The output goes to the face chosen at init.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/fmod/Fmod.h"
#include "platform/fmod/FmodDecode.h"
#include "platform/fmod/FmodOutput.h"
#include "platform/fmod/FmodStandIn.h"
#include "platform/fmod/FmodStream.h"

namespace FMOD {

struct SoundData : FmodStandIn::VoiceSource {
  std::string name;
  FMOD_MODE mode = 0;
  FmodDecode::Pcm pcm;  // no samples: a sound that plays nothing (a stream keeps only its format here)
  // A stream is decoded as it plays from its file bytes (a copy, unless the caller keeps them).
  std::vector<uint8_t> encoded;
  std::unique_ptr<FmodDecode::Stream> stream;
  bool user = false;
  FMOD_SOUND_FORMAT userFormat = FMOD_SOUND_FORMAT_NONE;
  std::vector<Sound*> subsounds;
  bool ownsSubsounds = false;
  Sound* bank = nullptr;  // the bank a sub-sound belongs to
  std::vector<int> sentence;

  uint64_t Length() const { return stream ? stream->Frames() : pcm.Frames(); }
  // One frame of a plain sound or a stream; null past its end.
  const int16_t* FrameAt(uint64_t frame) const {
    if (stream) return stream->Frame(frame);
    return frame < pcm.Frames() ? pcm.samples.data() + size_t(frame) * size_t(pcm.channels) : nullptr;
  }

  int Rate() const override { return pcm.rate; }
  int Channels() const override { return pcm.channels; }
  uint64_t Frames() const override;
  const int16_t* Samples() const override {
    return user || stream || pcm.samples.empty() ? nullptr : pcm.samples.data();
  }
  uint32_t Read(uint64_t frame, int16_t* out, uint32_t frames) const override;
};

namespace {

struct Globals {
  FmodStandIn::Face face = FmodStandIn::Face::kHeadless;
  bool loopback = false;
  bool initFails = false;
  bool keepGroups = false;
  std::vector<std::string> log;
  std::vector<float> lastOutput;
  std::map<std::string, std::vector<float>> groupOutput;
  std::string capturePath;
  std::function<void(const float*, uint32_t)> tap;
};

Globals& G() {
  static Globals globals;
  return globals;
}

void Log(const std::string& line) {
  auto& log = G().log;
  if (log.size() < 100000) log.push_back(line);
}

std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof(text), "0x%08x", value);
  return text;
}

// The 16-bit stereo WAVE file that a headless run can be heard from.
class CaptureFile {
 public:
  explicit CaptureFile(const std::string& path, int rate) : m_rate(rate) {
    m_file = std::fopen(path.c_str(), "wb");
    if (m_file != nullptr) WriteHeader();
  }
  ~CaptureFile() {
    if (m_file == nullptr) return;
    std::fseek(m_file, 0, SEEK_SET);
    WriteHeader();
    std::fclose(m_file);
  }
  void Append(const float* samples, uint32_t frames) {
    if (m_file == nullptr || m_bytes > 0x7FF00000u) return;
    std::vector<int16_t> pcm(size_t(frames) * 2);
    for (size_t i = 0; i < pcm.size(); ++i)
      pcm[i] = int16_t(std::lrint(std::clamp(samples[i], -1.0f, 1.0f) * 32767.0f));
    std::fwrite(pcm.data(), 2, pcm.size(), m_file);
    m_bytes += uint32_t(pcm.size() * 2);
  }

 private:
  void WriteHeader() {
    auto put32 = [this](uint32_t v) { std::fwrite(&v, 4, 1, m_file); };
    auto put16 = [this](uint16_t v) { std::fwrite(&v, 2, 1, m_file); };
    std::fwrite("RIFF", 1, 4, m_file);
    put32(36 + m_bytes);
    std::fwrite("WAVEfmt ", 1, 8, m_file);
    put32(16);
    put16(1);
    put16(2);
    put32(uint32_t(m_rate));
    put32(uint32_t(m_rate) * 4);
    put16(4);
    put16(16);
    std::fwrite("data", 1, 4, m_file);
    put32(m_bytes);
  }
  std::FILE* m_file = nullptr;
  int m_rate;
  uint32_t m_bytes = 0;
};

struct Vec {
  float x, y, z;
};
Vec ToVec(const FMOD_VECTOR& v) { return {v.x, v.y, v.z}; }
float Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec Cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

}  // namespace

class SystemImpl : public System {
 public:
  SystemImpl() = default;
  ~SystemImpl();

  FMOD_RESULT Init(int maxChannels, FMOD_INITFLAGS flags);
  FMOD_RESULT CreateSound(const char* nameOrData, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo,
                          Sound** sound, bool stream);
  FMOD_RESULT PlaySound(Sound* sound, bool paused, Channel** channel);
  FMOD_RESULT Update();
  void ReleaseSound(Sound* sound);
  void StopChannel(Channel* channel);
  void ReleaseGroup(ChannelGroup* group);

  uint64_t clock = 0;
  bool initialised = false;
  FMOD_FILE_OPENCALLBACK open = nullptr;
  FMOD_FILE_CLOSECALLBACK close = nullptr;
  FMOD_FILE_READCALLBACK read = nullptr;
  FMOD_FILE_SEEKCALLBACK seek = nullptr;
  Vec listenerPos{0, 0, 0};
  Vec listenerVelocity{0, 0, 0};
  Vec listenerForward{0, 0, 1};
  Vec listenerUp{0, 1, 0};
  float dopplerScale = 1.0f, distanceFactor = 1.0f, rolloffScale = 1.0f;
  std::unique_ptr<Channel[]> channels;
  int channelCount = 0;
  std::set<Sound*> sounds;
  std::vector<ChannelGroup*> groups;
  ChannelGroup* master = nullptr;
  std::unique_ptr<FmodStandIn::Output> output;
  std::unique_ptr<CaptureFile> capture;
  std::vector<FmodStandIn::Voice> voices;
  float limiterGain = 1.0f;

 private:
  bool ReadFile(const char* name, std::vector<uint8_t>* bytes);
  uint64_t TotalFrames(const SoundData& data) const;
  void Mix(float* out, uint32_t frames, std::vector<Channel*>* ended);
  void Limit(float* out, uint32_t frames);
  void MixChannel(Channel& c, float* out, float* groupOut, uint32_t frames, std::vector<Channel*>* ended);
  struct Span;
  // What of the next `frames` output samples a channel plays, and how fast; false when it plays none of
  // them (the channel is then put in `ended` if it ends here).
  bool SpanOf(const Channel& c, uint32_t frames, Span* span, std::vector<Channel*>* ended) const;
  float Doppler(const Channel& c) const;
  float Gain(const Channel& c) const;
  bool Is3D(const Channel& c) const;
  // Moves a channel on by `frames` output samples without mixing (the output plays it).
  void AdvanceChannel(Channel& c, uint32_t frames, std::vector<Channel*>* ended);
  void PlayVoices();
  void EndChannel(Channel* channel);
  bool m_keepGroups = false;
};

namespace {
SystemImpl* g_current = nullptr;
SystemImpl* Impl(System* system) { return static_cast<SystemImpl*>(system); }
}  // namespace

// ---- channel groups -------------------------------------------------------------------------------------

ChannelGroup::ChannelGroup(SystemImpl* system, const char* name) : m_system(system) {
  std::snprintf(m_name, sizeof(m_name), "%s", name != nullptr ? name : "");
}
const char* ChannelGroup::name() const { return m_name; }
FMOD_RESULT ChannelGroup::setVolume(float v) {
  volume = std::isfinite(v) ? std::max(v, 0.0f) : 0.0f;
  Log(std::string("ChannelGroup::setVolume ") + m_name + " " + std::to_string(volume).substr(0, 4));
  return FMOD_OK;
}
FMOD_RESULT ChannelGroup::getVolume(float* v) {
  if (v) *v = volume;
  return FMOD_OK;
}
FMOD_RESULT ChannelGroup::setPitch(float p) {
  pitch = std::isfinite(p) ? std::max(p, 0.0f) : 0.0f;
  return FMOD_OK;
}
FMOD_RESULT ChannelGroup::setMute(bool m) {
  mute = m;
  return FMOD_OK;
}
FMOD_RESULT ChannelGroup::getMute(bool* m) {
  if (m) *m = mute;
  return FMOD_OK;
}
FMOD_RESULT ChannelGroup::release() {
  m_system->ReleaseGroup(this);
  return FMOD_OK;
}

void SystemImpl::ReleaseGroup(ChannelGroup* group) {
  if (group == master) return;
  auto it = std::find(groups.begin(), groups.end(), group);
  if (it == groups.end()) return;
  groups.erase(it);
  for (int i = 0; i < channelCount; ++i)
    if (channels[i].m_group == group) channels[i].m_group = master;
  delete group;
}

// ---- sounds ---------------------------------------------------------------------------------------------

Sound::~Sound() { delete m_data; }

FMOD_RESULT Sound::release() {
  if (m_data->bank != nullptr) return FMOD_ERR_INVALID_PARAM;  // belongs to its bank
  m_system->ReleaseSound(this);
  return FMOD_OK;
}
FMOD_RESULT Sound::getNumSubSounds(int* count) {
  if (count) *count = int(m_data->subsounds.size());
  return FMOD_OK;
}
FMOD_RESULT Sound::getSubSound(int index, Sound** subsound) {
  if (index < 0 || size_t(index) >= m_data->subsounds.size() || subsound == nullptr)
    return FMOD_ERR_INVALID_PARAM;
  *subsound = m_data->subsounds[size_t(index)];
  return *subsound != nullptr ? FMOD_OK : FMOD_ERR_INVALID_PARAM;
}
FMOD_RESULT Sound::getName(char* name, int namelen) {
  if (name == nullptr || namelen <= 0) return FMOD_ERR_INVALID_PARAM;
  std::snprintf(name, size_t(namelen), "%s", m_data->name.c_str());
  return FMOD_OK;
}
FMOD_RESULT Sound::getLength(unsigned int* length, FMOD_TIMEUNIT unit) {
  if (length == nullptr) return FMOD_ERR_INVALID_PARAM;
  const uint64_t frames = m_data->Length();
  const int rate = m_data->pcm.rate;
  if (unit == FMOD_TIMEUNIT_PCM)
    *length = unsigned(frames);
  else if (unit == FMOD_TIMEUNIT_MS)
    *length = rate > 0 ? unsigned(frames * 1000u / uint64_t(rate)) : 0u;
  else
    return FMOD_ERR_INVALID_PARAM;
  return FMOD_OK;
}
FMOD_RESULT Sound::getDefaults(float* frequency, float* volume, float* pan, int* priority) {
  if (frequency) *frequency = float(m_data->pcm.rate);
  if (volume) *volume = 1.0f;
  if (pan) *pan = 0.0f;
  if (priority) *priority = 128;
  return FMOD_OK;
}
FMOD_RESULT Sound::getFormat(FMOD_SOUND_TYPE* type, FMOD_SOUND_FORMAT* format, int* channels, int* bits) {
  const auto& pcm = m_data->pcm;
  if (type) *type = m_data->user ? FMOD_SOUND_TYPE_USER : pcm.type;
  if (format)
    *format = m_data->user     ? m_data->userFormat
              : pcm.bits == 8  ? FMOD_SOUND_FORMAT_PCM8
              : pcm.bits == 16 ? FMOD_SOUND_FORMAT_PCM16
                               : FMOD_SOUND_FORMAT_NONE;
  if (channels) *channels = pcm.channels;
  if (bits) *bits = pcm.bits;
  return FMOD_OK;
}
FMOD_RESULT Sound::setSubSound(int index, Sound* subsound) {
  if (!m_data->user || index < 0 || size_t(index) >= m_data->subsounds.size()) return FMOD_ERR_INVALID_PARAM;
  if (subsound != nullptr && m_system->sounds.count(subsound) == 0) return FMOD_ERR_INVALID_HANDLE;
  m_data->subsounds[size_t(index)] = subsound;
  return FMOD_OK;
}
FMOD_RESULT Sound::setSubSoundSentence(const int* list, int count) {
  if (!m_data->user || count < 0 || (count > 0 && list == nullptr)) return FMOD_ERR_INVALID_PARAM;
  for (int i = 0; i < count; ++i)
    if (list[i] < 0 || size_t(list[i]) >= m_data->subsounds.size()) return FMOD_ERR_INVALID_PARAM;
  m_data->sentence.assign(list, list + count);
  return FMOD_OK;
}

void SystemImpl::ReleaseSound(Sound* sound) {
  if (sounds.count(sound) == 0) return;
  if (output) {
    output->Forget(sound->m_data);
    for (Sound* sub : sound->m_data->subsounds)
      if (sub != nullptr && sound->m_data->ownsSubsounds) output->Forget(sub->m_data);
  }
  for (int i = 0; i < channelCount; ++i)
    if (channels[i].m_active && channels[i].m_sound == sound) StopChannel(&channels[i]);
  // No user sound keeps pointing at it.
  for (Sound* other : sounds) {
    if (!other->m_data->user) continue;
    for (Sound*& entry : other->m_data->subsounds)
      if (entry == sound) entry = nullptr;
  }
  sounds.erase(sound);
  if (sound->m_data->ownsSubsounds) {
    for (Sound* sub : sound->m_data->subsounds) {
      if (sub == nullptr) continue;
      for (int i = 0; i < channelCount; ++i)
        if (channels[i].m_active && channels[i].m_sound == sub) StopChannel(&channels[i]);
      sounds.erase(sub);
      delete sub;
    }
  }
  delete sound;
}

// ---- channels -------------------------------------------------------------------------------------------

#define FMOD_LIVE_CHANNEL() \
  if (!Live()) return FMOD_ERR_INVALID_HANDLE

FMOD_RESULT Channel::setCallback(FMOD_CHANNEL_CALLBACK callback) {
  FMOD_LIVE_CHANNEL();
  m_callback = callback;
  return FMOD_OK;
}
FMOD_RESULT Channel::setUserData(void* userdata) {
  FMOD_LIVE_CHANNEL();
  m_userData = userdata;
  return FMOD_OK;
}
FMOD_RESULT Channel::getUserData(void** userdata) {
  FMOD_LIVE_CHANNEL();
  if (userdata) *userdata = m_userData;
  return FMOD_OK;
}
FMOD_RESULT Channel::setChannelGroup(ChannelGroup* group) {
  FMOD_LIVE_CHANNEL();
  m_group = group != nullptr ? group : m_system->master;
  return FMOD_OK;
}
FMOD_RESULT Channel::setPaused(bool paused) {
  FMOD_LIVE_CHANNEL();
  m_paused = paused;
  return FMOD_OK;
}
FMOD_RESULT Channel::getPaused(bool* paused) {
  FMOD_LIVE_CHANNEL();
  if (paused) *paused = m_paused;
  return FMOD_OK;
}
FMOD_RESULT Channel::setPosition(unsigned int position, FMOD_TIMEUNIT unit) {
  FMOD_LIVE_CHANNEL();
  const int rate = m_sound->m_data->pcm.rate;
  if (unit == FMOD_TIMEUNIT_PCM)
    m_position = double(position);
  else if (unit == FMOD_TIMEUNIT_MS)
    m_position = double(uint64_t(position) * uint64_t(rate) / 1000u);
  else
    return FMOD_ERR_INVALID_PARAM;
  ++m_generation;
  return FMOD_OK;
}
FMOD_RESULT Channel::getPosition(unsigned int* position, FMOD_TIMEUNIT unit) {
  FMOD_LIVE_CHANNEL();
  if (position == nullptr) return FMOD_ERR_INVALID_PARAM;
  const SoundData& data = *m_sound->m_data;
  const uint64_t rate = uint64_t(std::max(data.pcm.rate, 1));
  const uint64_t frame = uint64_t(m_position);
  unit &= ~FMOD_TIMEUNIT_BUFFERED;  // nothing is mixed ahead of the position
  if (unit == FMOD_TIMEUNIT_PCM) {
    *position = unsigned(frame);
  } else if (unit == FMOD_TIMEUNIT_MS) {
    *position = unsigned(frame * 1000u / rate);
  } else if (unit == FMOD_TIMEUNIT_SENTENCE_SUBSOUND || unit == FMOD_TIMEUNIT_SENTENCE_MS) {
    if (!data.user || data.sentence.empty()) return FMOD_ERR_INVALID_PARAM;
    uint64_t start = 0;
    int entry = data.sentence.back();
    uint64_t within = 0;
    for (int index : data.sentence) {
      const Sound* sub = data.subsounds[size_t(index)];
      const uint64_t length = sub != nullptr ? sub->m_data->Length() : 0;
      if (frame < start + length) {
        entry = index;
        within = frame - start;
        break;
      }
      start += length;
    }
    *position = unit == FMOD_TIMEUNIT_SENTENCE_SUBSOUND ? unsigned(entry) : unsigned(within * 1000u / rate);
  } else {
    return FMOD_ERR_INVALID_PARAM;
  }
  return FMOD_OK;
}
FMOD_RESULT Channel::setMode(FMOD_MODE mode) {
  FMOD_LIVE_CHANNEL();
  m_mode = mode;
  return FMOD_OK;
}
FMOD_RESULT Channel::setVolume(float volume) {
  FMOD_LIVE_CHANNEL();
  m_volume = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
  return FMOD_OK;
}
FMOD_RESULT Channel::setFrequency(float frequency) {
  FMOD_LIVE_CHANNEL();
  m_frequency = std::isfinite(frequency) ? std::clamp(frequency, 0.0f, 1.0e6f) : 0.0f;
  return FMOD_OK;
}
FMOD_RESULT Channel::getFrequency(float* frequency) {
  FMOD_LIVE_CHANNEL();
  if (frequency) *frequency = m_frequency;
  return FMOD_OK;
}
FMOD_RESULT Channel::setDelay(FMOD_DELAYTYPE type, unsigned int hi, unsigned int lo) {
  FMOD_LIVE_CHANNEL();
  const uint64_t clock = (uint64_t(hi) << 32) + lo;
  if (type == FMOD_DELAYTYPE_DSPCLOCK_START)
    m_startClock = clock;
  else
    m_endClock = clock;
  return FMOD_OK;
}
FMOD_RESULT Channel::getDelay(FMOD_DELAYTYPE type, unsigned int* hi, unsigned int* lo) {
  FMOD_LIVE_CHANNEL();
  const uint64_t clock = type == FMOD_DELAYTYPE_DSPCLOCK_START ? m_startClock : m_endClock;
  if (hi) *hi = unsigned(clock >> 32);
  if (lo) *lo = unsigned(clock & 0xFFFFFFFFu);
  return FMOD_OK;
}
FMOD_RESULT Channel::set3DAttributes(const FMOD_VECTOR* position, const FMOD_VECTOR* velocity) {
  FMOD_LIVE_CHANNEL();
  if (position) m_position3D = *position;
  if (velocity) m_velocity3D = *velocity;
  return FMOD_OK;
}
FMOD_RESULT Channel::set3DMinMaxDistance(float minDistance, float maxDistance) {
  FMOD_LIVE_CHANNEL();
  if (!(minDistance >= 0.0f) || !(maxDistance >= minDistance)) return FMOD_ERR_INVALID_PARAM;
  m_minDistance = minDistance;
  m_maxDistance = maxDistance;
  return FMOD_OK;
}
FMOD_RESULT Channel::set3DDopplerLevel(float level) {
  FMOD_LIVE_CHANNEL();
  m_doppler = level;
  return FMOD_OK;
}
FMOD_RESULT Channel::isPlaying(bool* playing) {
  if (playing) *playing = m_active;
  return m_active ? FMOD_OK : FMOD_ERR_INVALID_HANDLE;
}
FMOD_RESULT Channel::stop() {
  FMOD_LIVE_CHANNEL();
  m_system->StopChannel(this);
  return FMOD_OK;
}

void SystemImpl::EndChannel(Channel* channel) {
  // The END notification reads the user data, so the channel stays live until it returns.
  if (channel->m_callback != nullptr) {
    FMOD_CHANNEL_CALLBACK callback = channel->m_callback;
    channel->m_callback = nullptr;
    callback(channel, FMOD_CHANNEL_CALLBACKTYPE_END, nullptr, nullptr);
  }
  channel->m_active = false;
  channel->m_userData = nullptr;
  channel->m_sound = nullptr;
}

void SystemImpl::StopChannel(Channel* channel) {
  if (!channel->m_active) return;
  EndChannel(channel);
}

// ---- system ---------------------------------------------------------------------------------------------

SystemImpl::~SystemImpl() {
  if (g_current == this) g_current = nullptr;
  output.reset();  // its sources first: they read the sounds
  for (int i = 0; i < channelCount; ++i) {
    channels[i].m_callback = nullptr;
    channels[i].m_active = false;
  }
  std::vector<Sound*> remaining(sounds.begin(), sounds.end());
  for (Sound* sound : remaining) {
    if (sounds.count(sound) && sound->m_data->bank == nullptr) ReleaseSound(sound);
  }
  for (Sound* sound : sounds) delete sound;
  for (ChannelGroup* group : groups) delete group;
  delete master;
}

FMOD_RESULT SystemImpl::Init(int maxChannels, FMOD_INITFLAGS flags) {
  Log("init " + std::to_string(maxChannels) + " " + std::to_string(flags));
  if (initialised || maxChannels <= 0 || maxChannels > 4093) return FMOD_ERR_INVALID_PARAM;
  if (G().initFails) return FMOD_ERR_OUTPUT_INIT;
  output = G().face == FmodStandIn::Face::kOpenAL ? FmodStandIn::CreateOpenALOutput(G().loopback)
                                                  : FmodStandIn::CreateHeadlessOutput();
  if (!output || !output->Open(FmodStandIn::kOutputRate)) {
    output.reset();
    return FMOD_ERR_OUTPUT_INIT;
  }
  channels.reset(new Channel[size_t(maxChannels)]);
  channelCount = maxChannels;
  for (int i = 0; i < channelCount; ++i) channels[i].m_system = this;
  master = new ChannelGroup(this, "master");
  initialised = true;
  g_current = this;
  G().lastOutput.clear();
  G().groupOutput.clear();
  if (!G().capturePath.empty())
    capture = std::make_unique<CaptureFile>(G().capturePath, FmodStandIn::kOutputRate);
  return FMOD_OK;
}

bool SystemImpl::ReadFile(const char* name, std::vector<uint8_t>* bytes) {
  if (open == nullptr || read == nullptr || close == nullptr) return false;
  unsigned int size = 0;
  void* handle = nullptr;
  void* user = nullptr;
  if (open(name, 0, &size, &handle, &user) != FMOD_OK) return false;
  // Larger files are no sound this mixer holds in memory.
  constexpr unsigned int kMaxFile = 64u << 20;
  bool ok = size <= kMaxFile;
  if (ok) {
    bytes->resize(size);
    unsigned int got = 0;
    const FMOD_RESULT result = size > 0 ? read(handle, bytes->data(), size, &got, user) : FMOD_OK;
    ok = (result == FMOD_OK || result == FMOD_ERR_FILE_EOF) && got == size;
  }
  close(handle, user);
  return ok;
}

FMOD_RESULT SystemImpl::CreateSound(const char* nameOrData, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo,
                                    Sound** out, bool stream) {
  if (out == nullptr) return FMOD_ERR_INVALID_PARAM;
  *out = nullptr;
  std::string line = std::string(stream ? "createStream" : "createSound") + " mode=" + Hex(mode);
  if (stream) mode |= FMOD_CREATESTREAM;
  if (exinfo != nullptr && exinfo->cbsize != int(sizeof(FMOD_CREATESOUNDEXINFO)))
    return FMOD_ERR_INVALID_PARAM;
  if (exinfo)
    line += " cbsize=" + std::to_string(exinfo->cbsize) + " length=" + std::to_string(exinfo->length);
  auto data = std::make_unique<SoundData>();
  data->mode = mode;
  if (mode & FMOD_OPENUSER) {
    if (exinfo == nullptr || exinfo->numchannels < 1 || exinfo->numchannels > 2 ||
        exinfo->defaultfrequency <= 0 || exinfo->numsubsounds < 0 || exinfo->numsubsounds > 4096 ||
        (exinfo->format != FMOD_SOUND_FORMAT_PCM8 && exinfo->format != FMOD_SOUND_FORMAT_PCM16)) {
      Log(line + " failed");
      return FMOD_ERR_INVALID_PARAM;
    }
    line += " channels=" + std::to_string(exinfo->numchannels) + " format=" + std::to_string(exinfo->format) +
            " frequency=" + std::to_string(exinfo->defaultfrequency) +
            " subsounds=" + std::to_string(exinfo->numsubsounds);
    data->user = true;
    data->userFormat = exinfo->format;
    data->pcm.type = FMOD_SOUND_TYPE_USER;
    data->pcm.channels = exinfo->numchannels;
    data->pcm.rate = exinfo->defaultfrequency;
    data->pcm.bits = exinfo->format == FMOD_SOUND_FORMAT_PCM8 ? 8 : 16;
    data->subsounds.assign(size_t(exinfo->numsubsounds), nullptr);
  } else {
    std::vector<uint8_t> owned;
    const uint8_t* bytes = nullptr;
    size_t size = 0;
    if (mode & (FMOD_OPENMEMORY | FMOD_OPENMEMORY_POINT)) {
      if (nameOrData == nullptr || exinfo == nullptr) {
        Log(line + " failed");
        return FMOD_ERR_INVALID_PARAM;
      }
      bytes = reinterpret_cast<const uint8_t*>(nameOrData);
      size = exinfo->length;
    } else {
      if (nameOrData == nullptr) return FMOD_ERR_INVALID_PARAM;
      line += std::string(" name=") + nameOrData;
      data->name = nameOrData;
      if (!ReadFile(nameOrData, &owned)) {
        Log(line + " notfound");
        return FMOD_ERR_FILE_NOTFOUND;
      }
      bytes = owned.data();
      size = owned.size();
    }
    if (FmodDecode::IsBank(bytes, size)) {
      std::vector<FmodDecode::BankEntry> entries;
      if (!FmodDecode::DecodeBank(bytes, size, &entries)) {
        Log(line + " badformat");
        return FMOD_ERR_FORMAT;
      }
      for (auto& entry : entries) {
        Sound* sub = new Sound();
        sub->m_system = this;
        sub->m_data = new SoundData();
        sub->m_data->name = entry.name;
        sub->m_data->mode = mode;
        sub->m_data->pcm = std::move(entry.pcm);
        data->subsounds.push_back(sub);
      }
      data->ownsSubsounds = true;
    } else if (stream) {
      if (!(mode & FMOD_OPENMEMORY_POINT)) {
        data->encoded = owned.empty() ? std::vector<uint8_t>(bytes, bytes + size) : std::move(owned);
        bytes = data->encoded.data();
      }
      data->stream = FmodDecode::Stream::Open(bytes, size, &data->pcm);
      if (!data->stream) {
        Log(line + " badformat");
        return FMOD_ERR_FORMAT;
      }
    } else if (!FmodDecode::Decode(bytes, size, &data->pcm)) {
      Log(line + " badformat");
      return FMOD_ERR_FORMAT;
    }
  }
  Log(line);
  Sound* sound = new Sound();
  sound->m_system = this;
  sound->m_data = data.release();
  for (Sound* sub : sound->m_data->subsounds) {
    if (sub != nullptr && sound->m_data->ownsSubsounds) {
      sub->m_data->bank = sound;
      sounds.insert(sub);
    }
  }
  sounds.insert(sound);
  *out = sound;
  return FMOD_OK;
}

FMOD_RESULT SystemImpl::PlaySound(Sound* sound, bool paused, Channel** out) {
  if (out) *out = nullptr;
  if (!initialised || sound == nullptr || sounds.count(sound) == 0) return FMOD_ERR_INVALID_PARAM;
  for (int i = 0; i < channelCount; ++i) {
    Channel& c = channels[i];
    if (c.m_active) continue;
    const SoundData& data = *sound->m_data;
    c.m_active = true;
    c.m_sound = sound;
    c.m_group = master;
    c.m_callback = nullptr;
    c.m_userData = nullptr;
    c.m_paused = paused;
    c.m_mode = data.mode;
    c.m_position = 0.0;
    c.m_volume = 1.0f;
    c.m_frequency = float(data.pcm.rate);
    c.m_startClock = 0;
    c.m_endClock = 0;
    c.m_position3D = {0, 0, 0};
    c.m_velocity3D = {0, 0, 0};
    ++c.m_generation;
    c.m_minDistance = 1.0f;
    c.m_maxDistance = 10000.0f;
    c.m_doppler = 1.0f;
    if (out) *out = &c;
    return FMOD_OK;
  }
  return FMOD_ERR_CHANNEL_ALLOC;
}

uint64_t SystemImpl::TotalFrames(const SoundData& data) const { return data.Frames(); }

uint64_t SoundData::Frames() const {
  if (!user) return Length();
  uint64_t total = 0;
  for (int index : sentence) {
    const Sound* sub = subsounds[size_t(index)];
    if (sub != nullptr) total += sub->Data()->Length();
  }
  return total;
}

uint32_t SoundData::Read(uint64_t frame, int16_t* out, uint32_t frames) const {
  const size_t width = size_t(std::max(pcm.channels, 1));
  if (!user) {
    if (stream) return stream->Read(frame, out, frames);
    const uint64_t length = pcm.Frames();
    if (frame >= length) return 0;
    const uint32_t count = uint32_t(std::min<uint64_t>(frames, length - frame));
    std::memcpy(out, pcm.samples.data() + size_t(frame) * width, size_t(count) * width * 2);
    return count;
  }
  // A sentence: its entries back to back; an entry of another channel count plays silence.
  uint64_t start = 0;
  uint32_t done = 0;
  for (int index : sentence) {
    if (done == frames) break;
    const Sound* sub = subsounds[size_t(index)];
    const SoundData* entry = sub != nullptr ? sub->Data() : nullptr;
    const uint64_t length = entry != nullptr ? entry->Length() : 0;
    const uint64_t at = frame + done;
    if (at < start + length) {
      const uint32_t want = uint32_t(std::min<uint64_t>(frames - done, start + length - at));
      const uint32_t got =
          entry->pcm.channels == pcm.channels ? entry->Read(at - start, out + done * width, want) : 0;
      std::fill(out + (done + got) * width, out + (done + want) * width, int16_t(0));
      done += want;
    }
    start += length;
  }
  return done;
}

namespace {

// One frame of a sound as (left, right); a sentence is resolved to its entry.
struct FrameReader {
  const SoundData* data;
  // Sentence lookup, cached for consecutive reads.
  size_t entry = 0;
  uint64_t entryStart = 0;

  void Read(uint64_t frame, float* left, float* right) {
    const SoundData* sound = data;
    if (data->user) {
      const auto& sentence = data->sentence;
      if (frame < entryStart) {
        entry = 0;
        entryStart = 0;
      }
      sound = nullptr;
      while (entry < sentence.size()) {
        const Sound* sub = data->subsounds[size_t(sentence[entry])];
        const uint64_t length = sub != nullptr ? sub->Data()->Length() : 0;
        if (frame < entryStart + length) {
          sound = sub->Data();
          frame -= entryStart;
          break;
        }
        entryStart += length;
        ++entry;
      }
      if (sound == nullptr) {
        *left = *right = 0.0f;
        return;
      }
    }
    const uint32_t channels = uint32_t(sound->pcm.channels);
    const int16_t* s = channels > 0 ? sound->FrameAt(frame) : nullptr;
    if (s == nullptr) {
      *left = *right = 0.0f;
      return;
    }
    *left = float(s[0]) * (1.0f / 32768.0f);
    *right = channels > 1 ? float(s[1]) * (1.0f / 32768.0f) : *left;
  }
};

}  // namespace

namespace {

struct PlainBlock {
  const int16_t* samples;
  uint64_t frames;
  bool loop;
  float left, right;  // gains, with the sample scale folded in
  float* out;
  float* groupOut;
};

// Mixes output samples begin..limit of a plain sound; true when a sound that does not loop has ended.
template <bool kStereo, bool kDownmix>
inline void MixPlainFrame(const PlainBlock& b, uint32_t i, uint64_t at, uint64_t next) {
  constexpr uint64_t kChannels = kStereo ? 2 : 1;
  const uint64_t index = at >> 32;
  const float frac = float(int32_t(uint32_t(at) >> 8)) * (1.0f / 16777216.0f);
  const int16_t* s0 = b.samples + index * kChannels;
  const int16_t* s1 = b.samples + next * kChannels;
  float l = float(s0[0]) + float(s1[0] - s0[0]) * frac;
  float r = kStereo ? float(s0[1]) + float(s1[1] - s0[1]) * frac : l;
  if (kDownmix) l = r = 0.5f * (l + r);
  b.out[2 * i] += l * b.left;
  b.out[2 * i + 1] += r * b.right;
  if (b.groupOut != nullptr) {
    b.groupOut[2 * i] += l * b.left;
    b.groupOut[2 * i + 1] += r * b.right;
  }
}

// Mixes output samples begin..limit of a plain sound; true when a sound that does not loop has ended.
template <bool kStereo, bool kDownmix>
bool MixPlain(const PlainBlock& b, uint32_t begin, uint32_t limit, uint64_t step, uint64_t* position) {
  const uint64_t end = b.frames << 32;
  // Below this position the next frame is always the following one.
  const uint64_t inner = (b.frames - 1) << 32;
  uint64_t at = *position;
  uint32_t i = begin;
  while (i < limit) {
    // A position at or past the end (a step of more than one frame, or a position set there) wraps
    // or ends before a frame is read.
    if (at >= end) {
      if (!b.loop) {
        *position = end;
        return true;
      }
      at %= end;
    }
    if (at < inner) {
      const uint64_t run = std::min<uint64_t>((inner - at + step - 1) / step, limit - i);
      for (uint64_t k = 0; k < run; ++k, ++i, at += step)
        MixPlainFrame<kStereo, kDownmix>(b, i, at, (at >> 32) + 1);
    } else {
      const uint64_t index = at >> 32;
      MixPlainFrame<kStereo, kDownmix>(b, i, at, index + 1 < b.frames ? index + 1 : (b.loop ? 0 : index));
      ++i;
      at += step;
    }
  }
  // The sound ended with the block's last sample: the end belongs to this block.
  if (at >= end) {
    if (!b.loop) {
      *position = end;
      return true;
    }
    at %= end;
  }
  *position = at;
  return false;
}

}  // namespace

struct SystemImpl::Span {
  uint64_t total;
  bool loop;
  double step;  // source frames per output sample
  uint32_t begin, limit;
  bool endsByDelay;
};

bool SystemImpl::Is3D(const Channel& c) const {
  const SoundData& data = *c.m_sound->m_data;
  return (c.m_mode & FMOD_3D) != 0 || ((data.mode & FMOD_3D) != 0 && (c.m_mode & FMOD_2D) == 0);
}

float SystemImpl::Gain(const Channel& c) const {
  const ChannelGroup* group = c.m_group != nullptr ? c.m_group : master;
  float gain = c.m_volume * (group->mute ? 0.0f : group->volume);
  if (group != master) gain *= master->mute ? 0.0f : master->volume;
  return gain;
}

// The pitch factor of the motion of listener and channel along the line between them, scaled by the
// channel's Doppler level and the system's Doppler scale (sound travels 340 units a second times the
// distance factor).
float SystemImpl::Doppler(const Channel& c) const {
  const float level = c.m_doppler * dopplerScale;
  if (!(level > 0.0f) || !std::isfinite(level) || !Is3D(c)) return 1.0f;
  const float speed =
      340.0f * (distanceFactor > 0.0f && std::isfinite(distanceFactor) ? distanceFactor : 1.0f);
  const Vec toListener{listenerPos.x - c.m_position3D.x, listenerPos.y - c.m_position3D.y,
                       listenerPos.z - c.m_position3D.z};
  const float distance = std::sqrt(Dot(toListener, toListener));
  if (!(distance > 1e-6f) || !std::isfinite(distance)) return 1.0f;
  const float limit = speed / level;
  const float listenerSpeed = std::min(Dot(toListener, listenerVelocity) / distance, limit);
  const float sourceSpeed = std::min(Dot(toListener, ToVec(c.m_velocity3D)) / distance, limit);
  const float denominator = speed - level * sourceSpeed;
  if (!std::isfinite(listenerSpeed) || !std::isfinite(sourceSpeed)) return 1.0f;
  if (!(denominator > speed * 0.1f)) return 10.0f;
  return std::clamp((speed - level * listenerSpeed) / denominator, 0.0f, 10.0f);
}

bool SystemImpl::SpanOf(const Channel& c, uint32_t frames, Span* span, std::vector<Channel*>* ended) const {
  const SoundData& data = *c.m_sound->m_data;
  const ChannelGroup* group = c.m_group != nullptr ? c.m_group : master;
  span->total = TotalFrames(data);
  span->loop = (c.m_mode & FMOD_LOOP_NORMAL) != 0;
  span->step =
      double(c.m_frequency) * double(group->pitch) * double(Doppler(c)) / double(FmodStandIn::kOutputRate);
  // The part of this block the channel plays: from its start delay to its end delay.
  span->begin = 0;
  span->limit = frames;
  if (c.m_startClock > clock) span->begin = uint32_t(std::min<uint64_t>(frames, c.m_startClock - clock));
  span->endsByDelay = false;
  if (c.m_endClock != 0 && c.m_endClock < clock + frames) {
    span->limit = c.m_endClock > clock ? uint32_t(c.m_endClock - clock) : 0;
    span->endsByDelay = true;
  }
  if (span->total == 0 && !span->loop && span->begin < frames) {
    ended->push_back(const_cast<Channel*>(&c));
    return false;
  }
  if (span->total == 0 || !(span->step > 0.0) || span->begin >= span->limit) {
    if (span->endsByDelay) ended->push_back(const_cast<Channel*>(&c));
    return false;
  }
  return true;
}

void SystemImpl::AdvanceChannel(Channel& c, uint32_t frames, std::vector<Channel*>* ended) {
  Span span;
  if (!SpanOf(c, frames, &span, ended)) return;
  const double length = double(span.total);
  double position = c.m_position + span.step * double(span.limit - span.begin);
  if (position >= length) {
    if (!span.loop) {
      c.m_position = length;
      ended->push_back(&c);
      return;
    }
    position = std::fmod(position, length);
  }
  c.m_position = position;
  if (span.endsByDelay) ended->push_back(&c);
}

void SystemImpl::MixChannel(Channel& c, float* out, float* groupOut, uint32_t frames,
                            std::vector<Channel*>* ended) {
  Span span;
  if (!SpanOf(c, frames, &span, ended)) return;
  const SoundData& data = *c.m_sound->m_data;
  const uint64_t total = span.total;
  const bool loop = span.loop;
  const double step = span.step;
  const uint32_t begin = span.begin, limit = span.limit;
  const bool endsByDelay = span.endsByDelay;
  const float gain = Gain(c);
  float gainLeft = gain, gainRight = gain;
  const bool is3D = Is3D(c);
  if (is3D) {
    const Vec rel{c.m_position3D.x - listenerPos.x, c.m_position3D.y - listenerPos.y,
                  c.m_position3D.z - listenerPos.z};
    const float distance = std::sqrt(Dot(rel, rel));
    const float minD = c.m_minDistance, maxD = c.m_maxDistance;
    float attenuation = 1.0f;
    if (c.m_mode & FMOD_3D_LINEARROLLOFF) {
      if (distance >= maxD)
        attenuation = 0.0f;
      else if (distance > minD)
        attenuation = (maxD - distance) / (maxD - minD);
    } else if (distance > minD && minD > 0.0f) {
      const float d = std::min(distance, maxD);
      attenuation = minD / (minD + rolloffScale * (d - minD));
    }
    float pan = 0.0f;
    if (distance > 1e-6f) {
      Vec right = Cross(listenerUp, listenerForward);
      const float length = std::sqrt(Dot(right, right));
      if (length > 1e-6f) pan = std::clamp(Dot(rel, right) / (distance * length), -1.0f, 1.0f);
    }
    gainLeft = gain * attenuation * std::min(1.0f, 1.0f - pan);
    gainRight = gain * attenuation * std::min(1.0f, 1.0f + pan);
  }
  const double length = double(total);
  double position = c.m_position;
  if (!data.user && !data.stream) {
    // A plain sound: its samples are read directly, the position in 32.32 fixed point.
    PlainBlock block{data.pcm.samples.data(), total, loop,    gainLeft / 32768.0f,
                     gainRight / 32768.0f,    out,   groupOut};
    uint64_t fixed = uint64_t(position * 4294967296.0);
    const uint64_t fixedStep = uint64_t(step * 4294967296.0);
    bool finished;
    if (data.pcm.channels > 1)
      finished = is3D ? MixPlain<true, true>(block, begin, limit, fixedStep, &fixed)
                      : MixPlain<true, false>(block, begin, limit, fixedStep, &fixed);
    else
      finished = MixPlain<false, false>(block, begin, limit, fixedStep, &fixed);
    position = double(fixed) / 4294967296.0;
    if (finished) {
      c.m_position = length;
      ended->push_back(&c);
      return;
    }
  } else {
    FrameReader reader{&data};
    for (uint32_t i = begin; i < limit; ++i) {
      const uint64_t index = uint64_t(position);
      const float frac = float(position - double(index));
      float l0, r0;
      reader.Read(index, &l0, &r0);
      float left = l0, right = r0;
      if (frac > 0.0f) {
        float l1, r1;
        const uint64_t next = index + 1 < total ? index + 1 : (loop ? 0 : index);
        reader.Read(next, &l1, &r1);
        left += (l1 - l0) * frac;
        right += (r1 - r0) * frac;
      }
      if (is3D) left = right = 0.5f * (left + right);
      out[2 * i] += left * gainLeft;
      out[2 * i + 1] += right * gainRight;
      if (groupOut != nullptr) {
        groupOut[2 * i] += left * gainLeft;
        groupOut[2 * i + 1] += right * gainRight;
      }
      position += step;
      if (position >= length) {
        if (!loop) {
          c.m_position = length;
          ended->push_back(&c);
          return;
        }
        position = std::fmod(position, length);
      }
    }
  }
  c.m_position = position;
  if (endsByDelay) ended->push_back(&c);
}

// The master limiter: sounds are made to full scale, so a shot over a blast would square off. The gain
// drops at once to what keeps the louder side at the ceiling and comes back over about 80 ms.
void SystemImpl::Limit(float* out, uint32_t frames) {
  constexpr float kCeiling = 0.97f;
  static const float kRelease = 1.0f - std::exp(-1.0f / (0.08f * float(FmodStandIn::kOutputRate)));
  float gain = limiterGain;
  for (uint32_t i = 0; i < frames; ++i) {
    float& l = out[2 * i];
    float& r = out[2 * i + 1];
    const float peak = std::max(std::fabs(l), std::fabs(r));
    gain += (1.0f - gain) * kRelease;
    if (peak * gain > kCeiling) gain = kCeiling / peak;
    l *= gain;
    r *= gain;
  }
  limiterGain = std::isfinite(gain) ? gain : 1.0f;
}

void SystemImpl::Mix(float* out, uint32_t frames, std::vector<Channel*>* ended) {
  std::fill(out, out + size_t(frames) * 2, 0.0f);
  const bool keep = m_keepGroups;
  for (int i = 0; i < channelCount; ++i) {
    Channel& c = channels[i];
    if (!c.m_active || c.m_paused) continue;
    float* groupOut = nullptr;
    if (keep) {
      auto& buffer = G().groupOutput[c.m_group != nullptr ? c.m_group->name() : "master"];
      groupOut = buffer.data() + (buffer.size() - size_t(frames) * 2);
    }
    MixChannel(c, out, groupOut, frames, ended);
  }
}

void SystemImpl::PlayVoices() {
  voices.assign(size_t(channelCount), FmodStandIn::Voice());
  for (int i = 0; i < channelCount; ++i) {
    const Channel& c = channels[i];
    if (!c.m_active) continue;
    const SoundData* data = c.m_sound->m_data;
    const ChannelGroup* group = c.m_group != nullptr ? c.m_group : master;
    FmodStandIn::Voice& v = voices[size_t(i)];
    v.source = data;
    v.generation = c.m_generation;
    v.pitch = data->pcm.rate > 0 ? c.m_frequency * group->pitch * Doppler(c) / float(data->pcm.rate) : 0.0f;
    v.audible = !c.m_paused && c.m_startClock <= clock && v.pitch > 0.0f && std::isfinite(v.pitch);
    v.loop = (c.m_mode & FMOD_LOOP_NORMAL) != 0;
    v.is3D = Is3D(c);
    v.linear = (c.m_mode & FMOD_3D_LINEARROLLOFF) != 0;
    v.position = c.m_position;
    v.gain = Gain(c);
    v.x = c.m_position3D.x;
    v.y = c.m_position3D.y;
    v.z = c.m_position3D.z;
    v.minDistance = c.m_minDistance;
    v.maxDistance = c.m_maxDistance;
    v.rolloff = rolloffScale;
  }
  FmodStandIn::Listener listener;
  const Vec* from[3] = {&listenerPos, &listenerForward, &listenerUp};
  float* to[3] = {listener.position, listener.forward, listener.up};
  for (int k = 0; k < 3; ++k) {
    to[k][0] = from[k]->x;
    to[k][1] = from[k]->y;
    to[k][2] = from[k]->z;
  }
  output->Play(voices, listener);
}

FMOD_RESULT SystemImpl::Update() {
  if (!initialised) return FMOD_ERR_UNINITIALIZED;
  uint64_t wanted = output->FramesWanted(clock);
  if (output->PlaysVoices()) {
    // The output plays the channels; the mixer keeps their positions, delays and ends on the clock.
    G().lastOutput.clear();
    std::vector<Channel*> ended;
    while (wanted > 0) {
      const uint32_t frames = uint32_t(std::min<uint64_t>(wanted, 1024));
      ended.clear();
      for (int i = 0; i < channelCount; ++i)
        if (channels[i].m_active && !channels[i].m_paused) AdvanceChannel(channels[i], frames, &ended);
      clock += frames;
      wanted -= frames;
      for (Channel* channel : ended) StopChannel(channel);
    }
    PlayVoices();
    return FMOD_OK;
  }
  // The last update's output that tests read is at most ten seconds long.
  constexpr uint64_t kKeep = uint64_t(FmodStandIn::kOutputRate) * 10;
  auto& last = G().lastOutput;
  last.clear();
  for (auto& entry : G().groupOutput) entry.second.clear();
  constexpr uint32_t kChunk = 1024;
  float buffer[kChunk * 2];
  std::vector<Channel*> ended;
  while (wanted > 0) {
    const uint32_t frames = uint32_t(std::min<uint64_t>(wanted, kChunk));
    const bool keepThis = wanted <= kKeep;
    m_keepGroups = keepThis && G().keepGroups;
    if (m_keepGroups) {
      G().groupOutput["master"];
      for (ChannelGroup* group : groups) G().groupOutput[group->name()];
      for (auto& entry : G().groupOutput) entry.second.resize(entry.second.size() + size_t(frames) * 2, 0.0f);
    }
    ended.clear();
    Mix(buffer, frames, &ended);
    Limit(buffer, frames);
    output->Submit(buffer, frames);
    if (capture) capture->Append(buffer, frames);
    if (G().tap) G().tap(buffer, frames);
    if (keepThis) last.insert(last.end(), buffer, buffer + frames * 2);
    clock += frames;
    wanted -= frames;
    for (Channel* channel : ended) StopChannel(channel);
  }
  return FMOD_OK;
}

// ---- the public face of the system ------------------------------------------------------------------

FMOD_RESULT System::setFileSystem(FMOD_FILE_OPENCALLBACK o, FMOD_FILE_CLOSECALLBACK c,
                                  FMOD_FILE_READCALLBACK r, FMOD_FILE_SEEKCALLBACK s, int blockalign) {
  Log("setFileSystem " + std::string(o ? "hooks" : "none") + " " + std::to_string(blockalign));
  SystemImpl* impl = Impl(this);
  impl->open = o;
  impl->close = c;
  impl->read = r;
  impl->seek = s;
  return FMOD_OK;
}
FMOD_RESULT System::init(int maxchannels, FMOD_INITFLAGS flags, void* extradriverdata) {
  if (extradriverdata != nullptr) Log("init extradriverdata");
  return Impl(this)->Init(maxchannels, flags);
}
FMOD_RESULT System::setStreamBufferSize(unsigned int size, FMOD_TIMEUNIT unit) {
  Log("setStreamBufferSize " + std::to_string(size) + " " + std::to_string(unit));
  return FMOD_OK;
}
FMOD_RESULT System::createChannelGroup(const char* name, ChannelGroup** group) {
  if (group == nullptr) return FMOD_ERR_INVALID_PARAM;
  Log(std::string("createChannelGroup ") + (name ? name : ""));
  SystemImpl* impl = Impl(this);
  if (!impl->initialised) return FMOD_ERR_UNINITIALIZED;
  *group = new ChannelGroup(impl, name);
  impl->groups.push_back(*group);
  return FMOD_OK;
}
FMOD_RESULT System::update() { return Impl(this)->Update(); }
FMOD_RESULT System::getDSPClock(unsigned int* hi, unsigned int* lo) {
  const uint64_t clock = Impl(this)->clock;
  if (hi) *hi = unsigned(clock >> 32);
  if (lo) *lo = unsigned(clock & 0xFFFFFFFFu);
  return FMOD_OK;
}
FMOD_RESULT System::getSoftwareFormat(int* samplerate, FMOD_SOUND_FORMAT* format, int* numoutputchannels) {
  if (samplerate) *samplerate = FmodStandIn::kOutputRate;
  if (format) *format = FMOD_SOUND_FORMAT_PCM16;
  if (numoutputchannels) *numoutputchannels = 2;
  return FMOD_OK;
}
FMOD_RESULT System::set3DListenerAttributes(int listener, const FMOD_VECTOR* pos, const FMOD_VECTOR* vel,
                                            const FMOD_VECTOR* forward, const FMOD_VECTOR* up) {
  if (listener != 0) return FMOD_ERR_INVALID_PARAM;
  SystemImpl* impl = Impl(this);
  if (pos) impl->listenerPos = ToVec(*pos);
  if (vel) impl->listenerVelocity = ToVec(*vel);
  if (forward) impl->listenerForward = ToVec(*forward);
  if (up) impl->listenerUp = ToVec(*up);
  return FMOD_OK;
}
FMOD_RESULT System::set3DSettings(float doppler, float distance, float rolloff) {
  SystemImpl* impl = Impl(this);
  impl->dopplerScale = doppler;
  impl->distanceFactor = distance;
  impl->rolloffScale = std::isfinite(rolloff) ? std::max(rolloff, 0.0f) : 1.0f;
  return FMOD_OK;
}
FMOD_RESULT System::getOutputHandle(void** handle) {
  if (handle) *handle = Impl(this)->output ? Impl(this)->output->Handle() : nullptr;
  return FMOD_OK;
}
FMOD_RESULT System::createSound(const char* nameOrData, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo,
                                Sound** sound) {
  return Impl(this)->CreateSound(nameOrData, mode, exinfo, sound, false);
}
FMOD_RESULT System::createStream(const char* nameOrData, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo,
                                 Sound** sound) {
  return Impl(this)->CreateSound(nameOrData, mode, exinfo, sound, true);
}
FMOD_RESULT System::playSound(FMOD_CHANNELINDEX channelid, Sound* sound, bool paused, Channel** channel) {
  if (channelid != FMOD_CHANNEL_FREE) return FMOD_ERR_INVALID_PARAM;
  return Impl(this)->PlaySound(sound, paused, channel);
}
FMOD_RESULT System::close() {
  SystemImpl* impl = Impl(this);
  for (int i = 0; i < impl->channelCount; ++i) impl->StopChannel(&impl->channels[i]);
  impl->capture.reset();
  return FMOD_OK;
}
FMOD_RESULT System::release() {
  delete Impl(this);
  return FMOD_OK;
}

}  // namespace FMOD

FMOD_RESULT FMOD_System_Create(FMOD::System** system) {
  if (system == nullptr) return FMOD_ERR_INVALID_PARAM;
  *system = new FMOD::SystemImpl();
  return FMOD_OK;
}

namespace FmodStandIn {

void SetFace(Face face) { FMOD::G().face = face; }
Face GetFace() { return FMOD::G().face; }
void SetOpenALLoopback(bool loopback) { FMOD::G().loopback = loopback; }
void SetInitFails(bool fails) { FMOD::G().initFails = fails; }
const std::vector<std::string>& CallLog() { return FMOD::G().log; }
void ClearCallLog() { FMOD::G().log.clear(); }
const std::vector<float>& LastOutput() { return FMOD::G().lastOutput; }
void SetKeepGroupOutput(bool keep) {
  FMOD::G().keepGroups = keep;
  if (!keep) FMOD::G().groupOutput.clear();
}
const std::vector<float>& LastGroupOutput(const std::string& groupName) {
  static const std::vector<float> kNone;
  auto& groups = FMOD::G().groupOutput;
  auto it = groups.find(groupName);
  return it != groups.end() ? it->second : kNone;
}
void SetCapturePath(const std::string& path) { FMOD::G().capturePath = path; }
void SetOutputTap(std::function<void(const float*, uint32_t)> tap) { FMOD::G().tap = std::move(tap); }
bool RenderLoopback(uint32_t frames, std::vector<float>* out) {
  Output* output = CurrentLoopback();
  if (output == nullptr || out == nullptr) return false;
  out->assign(size_t(frames) * 2, 0.0f);
  return RenderOpenALLoopback(output, frames, out->data());
}

}  // namespace FmodStandIn

/*
 * Plays loaded sounds on FMOD channels while holding each template to its channel limit. A
 * template owns or borrows one FMOD sound and counts the channels playing it; a sound instance
 * takes a channel from its template, sets it up while paused and then lets it run. The slot comes
 * back when FMOD reports END: the callback finds the owner through the channel's user data, and
 * the sound tells its template. Each counted channel must therefore be given back exactly once, so
 * the order of clearing pointers, user data and stopping matters throughout.
 */
#include "engine/sound/fmodex/CSndSoundFMODEx.h"

#include <algorithm>
#include <vector>

#include "code_shared/fs/CFsFileInput.h"
#include "engine/sound/fmodex/CSndMainFMODEx.h"
#include "platform/win32/WinWave.h"

FMOD_RESULT SndChannelCallback(FMOD::Channel* channel, FMOD_CHANNEL_CALLBACKTYPE type, void*, void*) {
  if (type != FMOD_CHANNEL_CALLBACKTYPE_END || channel == nullptr) return FMOD_OK;
  void* data = nullptr;
  if (channel->getUserData(&data) != FMOD_OK || data == nullptr) return FMOD_OK;
  // The user data must have been stored as a CSndChannelOwner pointer, because with several bases
  // that address can differ from the object's own.
  auto* owner = static_cast<CSndChannelOwner*>(data);
  // A sound may still own channels it stopped at a later clock: it is told which one ended.
  if (auto* sound = dynamic_cast<CSndSoundFMODEx*>(owner))
    sound->OnChannelEndOf(channel);
  else
    owner->OnChannelEnd();
  return FMOD_OK;
}

// ---- templates ------------------------------------------------------------------------------------------

CSndSoundTemplateFMODEx::CSndSoundTemplateFMODEx(CSndMainFMODEx* owner, FMOD::Sound* subSound,
                                                 int maxChannels, bool is3D, int spare)
    : CSndSoundTemplate(is3D),
      m_owner(owner),
      m_sound(subSound),
      m_maxChannels(maxChannels),
      m_subSound(true),
      m_spare(spare) {
  (void)m_spare;
  ReadSoundInfo();
}

CSndSoundTemplateFMODEx::CSndSoundTemplateFMODEx(CSndMainFMODEx* owner, const std::string& path,
                                                 int maxChannels, bool is3D)
    : CSndSoundTemplate(is3D), m_owner(owner), m_path(path), m_maxChannels(maxChannels), m_subSound(false) {
  // Larger files are not taken into memory: the template then has no sound.
  constexpr uint32_t kMaxTemplateFile = 64u << 20;
  CFsFileInput file(path, 0);
  // The size is checked before the buffer is allocated, so an oversized file costs no memory.
  if (file.IsOpen() && file.GetWindowSize() <= kMaxTemplateFile && owner->IsStarted()) {
    std::vector<char> bytes(file.GetWindowSize());
    // An empty file skips the read and goes on to createSound with length 0, so a refusal is
    // reported like that of a damaged file.
    if (bytes.empty() || file.Read(bytes.data(), uint32_t(bytes.size()))) {
      FMOD_CREATESOUNDEXINFO info{};
      info.cbsize = sizeof(info);
      info.length = uint32_t(bytes.size());
      // With FMOD_OPENMEMORY FMOD keeps its own copy of the data, so the local buffer may go when
      // the constructor ends.
      const FMOD_MODE mode = FMOD_LOWMEM | FMOD_ACCURATETIME | FMOD_OPENMEMORY | FMOD_CREATECOMPRESSEDSAMPLE |
                             FMOD_SOFTWARE | (is3D ? FMOD_3D : FMOD_2D);
      if (owner->GetSystem()->createSound(bytes.data(), mode, &info, &m_sound) != FMOD_OK) {
        m_sound = nullptr;
        CSndMainFMODEx::ReportRefused(path, bytes.data(), bytes.size());
      }
    }
  } else if (file.IsOpen() && owner->IsStarted()) {
    Win32::Wave::ReportRefused(path, "it is larger than " + std::to_string(kMaxTemplateFile >> 20) + " MiB");
  }
  ReadSoundInfo();
}

CSndSoundTemplateFMODEx::~CSndSoundTemplateFMODEx() {
  if (m_sound != nullptr && !m_subSound) m_sound->release();
}

// Both constructors end here, with or without a sound. Without one the length is 0 but the sample
// rate is 1, so it is never zero in that case. A length of 1500 ms becomes 1.5 seconds.
void CSndSoundTemplateFMODEx::ReadSoundInfo() {
  if (m_sound == nullptr) {
    m_length = 0.0f;
    m_sampleRate = 1;
    m_frequency = 0.0f;
    return;
  }
  unsigned ms = 0;
  m_sound->getLength(&ms, FMOD_TIMEUNIT_MS);
  m_length = float(ms) * 0.001f;
  m_sound->getDefaults(&m_frequency, nullptr, nullptr, nullptr);
  m_sampleRate = int(m_frequency);
}

CSndSound* CSndSoundTemplateFMODEx::CreateSound() { return new CSndSoundFMODEx(this); }

void CSndSoundTemplateFMODEx::Release() { m_owner->RemoveTemplate(this); }

unsigned CSndSoundTemplateFMODEx::GetLengthPCM() {
  unsigned length = 0;
  if (m_sound != nullptr) m_sound->getLength(&length, FMOD_TIMEUNIT_PCM);
  return length;
}

// The slot is counted only once playSound has succeeded, so a failure leaves nothing to give back.
// With a limit of 2, a third call returns null until one of the first two channels has ended.
FMOD::Channel* CSndSoundTemplateFMODEx::AllocateChannel() {
  if (m_sound == nullptr || m_playing >= m_maxChannels) return nullptr;
  FMOD::Channel* channel = nullptr;
  if (m_owner->GetSystem()->playSound(FMOD_CHANNEL_FREE, m_sound, true, &channel) != FMOD_OK ||
      channel == nullptr)
    return nullptr;
  // This group is provisional: CSndSoundFMODEx::Play moves the channel to the sound's own group.
  channel->setChannelGroup(m_owner->GetChannelGroup(Is3D() ? 1 : 0));
  ++m_playing;
  return channel;
}

// ---- sounds ---------------------------------------------------------------------------------------------

CSndSoundFMODEx::CSndSoundFMODEx(CSndSoundTemplateFMODEx* soundTemplate) : CSndSound(soundTemplate) {}

CSndSoundFMODEx::~CSndSoundFMODEx() {
  // The END of these channels must not reach this object any more: the count is given back here.
  std::vector<FMOD::Channel*> channels = m_stopping;
  if (m_channel != nullptr) channels.push_back(m_channel);
  m_stopping.clear();
  m_channel = nullptr;
  for (FMOD::Channel* channel : channels) {
    // With the user data gone the callback returns early, so the release below is the only one for
    // this channel. The template must still be alive here.
    channel->setUserData(nullptr);
    channel->stop();
    Template()->OnChannelReleased();
  }
}

void CSndSoundFMODEx::OnChannelEnd() {
  if (m_channel == nullptr) return;
  Template()->OnChannelReleased();
  m_channel = nullptr;
}

// A channel that is neither current nor in m_stopping is ignored, so no slot is given back for it.
void CSndSoundFMODEx::OnChannelEndOf(FMOD::Channel* channel) {
  if (channel == m_channel) {
    OnChannelEnd();
    return;
  }
  auto it = std::find(m_stopping.begin(), m_stopping.end(), channel);
  if (it == m_stopping.end()) return;
  m_stopping.erase(it);
  Template()->OnChannelReleased();
}

// A sound that still has its channel rewinds it and uses no second slot. Otherwise a new one is
// needed, and at the template's limit the result is false. Channels waiting in m_stopping are not
// reused, so one sound can hold several slots.
bool CSndSoundFMODEx::Play(bool loop, bool linearRolloff, uint64_t startClock) {
  m_loop = loop;
  if (m_channel != nullptr) {
    m_channel->setPosition(0, FMOD_TIMEUNIT_MS);
    m_channel->setPaused(true);
  } else {
    m_channel = Template()->AllocateChannel();
    if (m_channel != nullptr) {
      // The owner is set before the callback: an END that found no user data would be ignored and
      // the slot would stay taken.
      m_channel->setUserData(static_cast<CSndChannelOwner*>(this));
      m_channel->setCallback(SndChannelCallback);
    }
  }
  if (m_channel == nullptr) return false;
  CSndMainFMODEx* owner = Template()->GetOwner();
  m_channel->setChannelGroup(owner->GetChannelGroup(m_group));
  FMOD_MODE mode = loop ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF;
  if (linearRolloff) mode |= FMOD_3D_LINEARROLLOFF;
  m_channel->setMode(mode);
  // The Apply methods do nothing without a channel, so values changed in the meantime reach FMOD
  // here.
  m_channel->setVolume(m_volume);
  m_channel->setFrequency(Template()->GetFrequency() * m_pitch);
  // FMOD takes the 64-bit clock as two halves: 0x100000005 is passed as 1 and 5.
  if (startClock != 0)
    m_channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, unsigned(startClock >> 32),
                        unsigned(startClock & 0xFFFFFFFFu));
  if (m_template->Is3D()) {
    const FMOD_VECTOR position{m_position.x, m_position.y, m_position.z};
    m_channel->set3DAttributes(&position, nullptr);
    m_channel->set3DMinMaxDistance(m_minDistance, m_maxDistance);
    m_channel->set3DDopplerLevel(m_dopplerLevel);
  }
  // Unpausing comes last so that the first sample is already heard with all settings in place.
  m_channel->setPaused(false);
  return true;
}

void CSndSoundFMODEx::Stop(uint64_t clock) {
  if (m_channel == nullptr) return;
  FMOD::Channel* channel = m_channel;
  if (clock == 0) {
    // The END arrives inside stop and gives the template's slot back.
    channel->stop();
    // Cleared only after stop, because OnChannelEndOf compares the ended channel with m_channel;
    // cleared earlier, the slot would not be given back.
    m_channel = nullptr;
    return;
  }
  channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_END, unsigned(clock >> 32), unsigned(clock & 0xFFFFFFFFu));
  // From here IsPlaying is false and the Apply methods no longer reach this channel, though it can
  // sound until the clock.
  m_stopping.push_back(channel);
  m_channel = nullptr;
}

bool CSndSoundFMODEx::IsPlaying() {
  if (m_channel == nullptr) return false;
  bool playing = false;
  m_channel->isPlaying(&playing);
  return playing;
}

// The position in samples is divided by the channel's current frequency, pitch included: 44100
// samples at 88200 Hz give 0.5 seconds.
float CSndSoundFMODEx::GetPlayPosition() {
  if (m_channel == nullptr) return 0.0f;
  unsigned position = 0;
  float frequency = 0.0f;
  m_channel->getPosition(&position, FMOD_TIMEUNIT_PCM | FMOD_TIMEUNIT_BUFFERED);
  m_channel->getFrequency(&frequency);
  // A channel at pitch 0 does not move.
  if (!(frequency > 0.0f)) return 0.0f;
  return float(position) / frequency;
}

uint64_t CSndSoundFMODEx::GetStartClock() {
  if (m_channel == nullptr) return 0;
  unsigned hi = 0, lo = 0;
  m_channel->getDelay(FMOD_DELAYTYPE_DSPCLOCK_START, &hi, &lo);
  return (uint64_t(hi) << 32) + lo;
}

// Converts the sound's samples into output clock ticks: 11025 samples at 22050 Hz with a 48000 Hz
// output end 24000 ticks after the start. One pass is counted, even for a looping sound. The
// product is formed in 64 bits before the division, which keeps precision.
uint64_t CSndSoundFMODEx::GetEndClock() {
  if (m_channel == nullptr) return 0;
  const uint64_t start = GetStartClock();
  float frequency = 0.0f;
  m_channel->getFrequency(&frequency);
  // A frequency below 1 would truncate to a zero divisor, so the start clock is returned instead.
  const uint64_t divisor = frequency >= 1.0f ? uint64_t(frequency) : 0;
  if (divisor == 0) return start;
  const uint64_t rate = uint64_t(Template()->GetOwner()->GetOutputRate());
  return start + (uint64_t(Template()->GetLengthPCM()) * rate) / divisor;
}

void CSndSoundFMODEx::ApplyVolume() {
  if (m_channel != nullptr) m_channel->setVolume(m_volume);
}
void CSndSoundFMODEx::ApplyPitch() {
  if (m_channel != nullptr) m_channel->setFrequency(Template()->GetFrequency() * m_pitch);
}
void CSndSoundFMODEx::ApplyDoppler(float level) {
  if (m_channel != nullptr) m_channel->set3DDopplerLevel(level);
}
void CSndSoundFMODEx::ApplyDistances() {
  if (m_channel != nullptr) m_channel->set3DMinMaxDistance(m_minDistance, m_maxDistance);
}
void CSndSoundFMODEx::ApplyPosition() {
  if (m_channel == nullptr) return;
  const FMOD_VECTOR position{m_position.x, m_position.y, m_position.z};
  m_channel->set3DAttributes(&position, nullptr);
}
void CSndSoundFMODEx::ApplyGroup() {
  if (m_channel != nullptr) m_channel->setChannelGroup(Template()->GetOwner()->GetChannelGroup(m_group));
}

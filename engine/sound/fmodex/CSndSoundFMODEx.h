// Templates and sound instances of the mixer back-end, and the one channel-end notification shared by
// sounds, streams and playlists.
#pragma once

#include <string>
#include <vector>

#include "code_shared/base/CBaseSmallObject.h"
#include "engine/sound/CSndSound.h"
#include "platform/fmod/Fmod.h"

class CSndMainFMODEx;

// Installed on every channel a sound, stream or playlist starts; the channel's user data is its owner.
FMOD_RESULT SndChannelCallback(FMOD::Channel* channel, FMOD_CHANNEL_CALLBACKTYPE type, void* data1,
                               void* data2);

class CSndSoundTemplateFMODEx : public CSndSoundTemplate {
 public:
  // A bank sub-sound template: the sound belongs to the bank.
  CSndSoundTemplateFMODEx(CSndMainFMODEx* owner, FMOD::Sound* subSound, int maxChannels, bool is3D,
                          int spare);
  // A file template: the whole file (at most 64 MiB) is read and decoded; without success it has no sound.
  CSndSoundTemplateFMODEx(CSndMainFMODEx* owner, const std::string& path, int maxChannels, bool is3D);
  ~CSndSoundTemplateFMODEx() override;

  CSndSound* CreateSound() override;
  int GetSampleRate() override { return m_sampleRate; }
  float GetLength() override { return m_length; }
  void Release() override;
  unsigned GetLengthPCM();
  float GetFrequency() const { return m_frequency; }

  // A paused channel in the template's group, counted against the limit; null at the limit or without a
  // sound.
  FMOD::Channel* AllocateChannel();
  // A channel of this template has ended.
  void OnChannelReleased() {
    if (m_playing > 0) --m_playing;
  }

  CSndMainFMODEx* GetOwner() const { return m_owner; }
  FMOD::Sound* GetSound() const { return m_sound; }
  int GetPlayingCount() const { return m_playing; }
  int GetMaxChannels() const { return m_maxChannels; }
  const std::string& GetPath() const { return m_path; }
  bool IsSubSound() const { return m_subSound; }

 private:
  void ReadSoundInfo();

  CSndMainFMODEx* m_owner;
  FMOD::Sound* m_sound = nullptr;
  std::string m_path;
  int m_maxChannels;
  int m_playing = 0;
  int m_sampleRate = 1;
  float m_frequency = 0.0f;
  float m_length = 0.0f;
  bool m_subSound;
  int m_spare = 0;
};

class CSndSoundFMODEx : public CSndSound, public CBaseSmallObjectBase {
 public:
  explicit CSndSoundFMODEx(CSndSoundTemplateFMODEx* soundTemplate);
  ~CSndSoundFMODEx() override;

  void OnChannelEnd() override;
  // The END of one of this sound's channels: the playing one or one stopped at a later clock.
  void OnChannelEndOf(FMOD::Channel* channel);
  bool Play(bool loop, bool linearRolloff, uint64_t startClock) override;
  // Clock 0 ends the channel now; a later clock ends it then. Either way it counts against the
  // template's limit until it has ended.
  void Stop(uint64_t clock) override;
  bool IsPlaying() override;
  bool IsLooping() override { return m_loop; }
  float GetPlayPosition() override;
  uint64_t GetEndClock() override;
  uint64_t GetStartClock() override;
  void ApplyVolume() override;
  void ApplyPitch() override;
  void ApplyDoppler(float level) override;
  void ApplyDistances() override;
  void ApplyPosition() override;
  void ApplyGroup() override;

  FMOD::Channel* GetChannel() const { return m_channel; }

 private:
  CSndSoundTemplateFMODEx* Template() const { return static_cast<CSndSoundTemplateFMODEx*>(m_template); }
  FMOD::Channel* m_channel = nullptr;
  // Channels stopped at a later clock, still counted until their END.
  std::vector<FMOD::Channel*> m_stopping;
  bool m_loop = false;
};

// Streams and playlists of the mixer back-end: a playlist plays its streams back to back on one channel
// as the sentence of a user-created parent sound.
#pragma once

#include <vector>

#include "code_shared/base/CBaseSmallObject.h"
#include "engine/sound/CSndSound.h"
#include "platform/fmod/Fmod.h"

class CSndMainFMODEx;

class CSndStreamFMODEx : public CSndStream, public CSndChannelOwner {
 public:
  // sound: the opened stream, or null when it could not be opened (the stream then never plays).
  CSndStreamFMODEx(CSndMainFMODEx* owner, FMOD::Sound* sound);
  ~CSndStreamFMODEx() override;

  bool Play(bool loop) override;
  void Stop() override;
  bool IsPlaying() override;
  void SetVolume(float volume) override;
  float GetVolume() override { return m_volume; }
  float GetPosition(bool buffered) override;
  float GetLength() override;
  void OnChannelEnd() override { m_channel = nullptr; }

  FMOD::Sound* GetSound() const { return m_sound; }

 private:
  CSndMainFMODEx* m_owner;
  FMOD::System* m_system;
  FMOD::Sound* m_sound;
  FMOD::Channel* m_channel = nullptr;
  bool m_loop = false;
  float m_volume = 1.0f;
};

class CSndPlaylistFMODEx : public CSndPlaylist, public CBaseSmallObjectBase {
 public:
  CSndPlaylistFMODEx(const std::vector<CSndStream*>& streams, CSndMainFMODEx* owner, FMOD::System* system,
                     bool is3D);
  ~CSndPlaylistFMODEx() override;

  void OnChannelEnd() override { m_channel = nullptr; }
  int GetCurrentEntry(bool buffered) override;
  // False past the entries or for a stream of another format, channel count or rate than the list's.
  bool SetEntry(unsigned index, CSndStream* stream) override;
  bool SetOrder(const std::vector<int>& order) override;
  void GetOrder(std::vector<int>& out) override { out = m_order; }
  float GetPosition(bool buffered) override;
  float GetEntryPosition(bool buffered) override;
  // Null at or past the entry count.
  CSndStream* GetEntry(unsigned index) override;
  unsigned GetEntryCount() override { return static_cast<unsigned>(m_entries.size()); }
  bool Play(bool loop) override;
  void Stop() override;
  void Rewind(bool toStart) override;
  void SetVolume(float volume) override;
  float GetVolume() override { return m_volume; }
  void Clear() override;
  void SetPosition3D() override;
  void SetGroup() override;
  void SetDistances() override;

  FMOD::Sound* GetParent() const { return m_parent; }
  FMOD::Channel* GetChannel() const { return m_channel; }

 private:
  bool Matches(CSndStream* stream) const;
  float ChannelTime(FMOD_TIMEUNIT unit, bool buffered);

  FMOD::System* m_system;
  CSndMainFMODEx* m_owner;
  FMOD::Sound* m_parent = nullptr;
  FMOD::Channel* m_channel = nullptr;
  bool m_loop = false;
  bool m_is3D;
  float m_volume = 1.0f;
  std::vector<CSndStream*> m_entries;
  std::vector<int> m_order;
  // The format every entry shares: entry 0's.
  FMOD_SOUND_FORMAT m_format = FMOD_SOUND_FORMAT_NONE;
  int m_channels = 0;
  float m_frequency = 0.0f;
};

// The silent sound back-end: accepts every call and keeps the bookkeeping callers can observe
// (templates with their references, sounds, streams, playlists) without touching a device or a file.
#pragma once

#include "engine/sound/CSndMain.h"

class CSndMainNull;

// Carries no sound data, only the 3D flag, the channel limit and the way back to its back-end.
class CSndSoundTemplateNull : public CSndSoundTemplate {
 public:
  CSndSoundTemplateNull(CSndMainNull* owner, bool is3D, int maxChannels)
      : CSndSoundTemplate(is3D), m_owner(owner), m_maxChannels(maxChannels) {}
  CSndSound* CreateSound() override;
  int GetSampleRate() override { return 0; }
  float GetLength() override { return m_length; }
  // Leaves the table, so a template deleted by its last holder is not deleted again by the back-end.
  void Release() override;

  CSndMainNull* GetOwner() const { return m_owner; }
  int GetMaxChannels() const { return m_maxChannels; }

 private:
  // Not owned. The back-end deletes the templates still in its table when it is destroyed, so it
  // outlives those.
  CSndMainNull* m_owner;
  // Recorded but not enforced: each CreateSound call makes another sound.
  int m_maxChannels;
  float m_length = 0.0f;
};

class CSndSoundNull : public CSndSound {
 public:
  explicit CSndSoundNull(CSndSoundTemplateNull* soundTemplate) : CSndSound(soundTemplate) {}
  void OnChannelEnd() override {}
  bool Play(bool loop, bool linearRolloff, uint64_t startClock) override;
  void Stop(uint64_t) override {}
  // True from construction on, even after Stop or when Play returned false because of muting, so
  // it says nothing about the sound's progress.
  bool IsPlaying() override { return true; }
};

// Answers with fixed values. A position of 0 in a length of 1 lets a caller work out progress as 0
// / 1 without dividing by zero.
class CSndStreamNull : public CSndStream {
 public:
  explicit CSndStreamNull(CSndMainNull* owner) : m_owner(owner) {}
  bool Play(bool) override { return true; }
  void Stop() override {}
  bool IsPlaying() override { return true; }
  void SetVolume(float) override {}
  float GetVolume() override { return 1.0f; }
  float GetPosition(bool) override { return 0.0f; }
  float GetLength() override { return 1.0f; }

 private:
  CSndMainNull* m_owner;
};

// Keeps real entries and a real order, so callers read back what they set, while playback itself
// is only acknowledged.
class CSndPlaylistNull : public CSndPlaylist {
 public:
  CSndPlaylistNull(CSndMainNull* owner, const std::vector<CSndStream*>& streams);
  ~CSndPlaylistNull() override;
  void OnChannelEnd() override {}
  int GetCurrentEntry(bool) override { return 0; }
  bool SetEntry(unsigned index, CSndStream* stream) override;
  bool SetOrder(const std::vector<int>& order) override;
  void GetOrder(std::vector<int>& out) override { out = m_order; }
  float GetPosition(bool) override { return 0.0f; }
  float GetEntryPosition(bool) override { return 0.0f; }
  // The pointer is lent without a new reference; a caller that keeps it must add one. Null also
  // stands for an entry that was set to null.
  CSndStream* GetEntry(unsigned index) override {
    return index < m_entries.size() ? m_entries[index] : nullptr;
  }
  unsigned GetEntryCount() override { return static_cast<unsigned>(m_entries.size()); }
  bool Play(bool) override { return true; }
  float GetVolume() override { return 1.0f; }
  void Clear() override;

 private:
  CSndMainNull* m_owner;
  std::vector<CSndStream*> m_entries;
  // Starts as 0, 1, 2 and so on, one index for each entry. SetOrder stores its list as given.
  std::vector<int> m_order;
};

class CSndMainNull : public CSndMain {
 public:
  CSndMainNull() = default;
  ~CSndMainNull() override;

  void Update() override {}
  void PreloadSound(const std::string&) override {}
  bool LoadSoundTemplates(const std::string& name, int bufferCount, int maxChannels, bool is3D,
                          int spare) override;
  // Each name gives a new stream, whether or not such a file exists, and its one reference belongs
  // to the caller.
  CSndStream* CreateStreamFromFile(const std::string&) override { return new CSndStreamNull(this); }
  CSndPlaylist* CreatePlaylist(const std::vector<CSndStream*>& streams, bool is3D) override;
  // The transform is still stored, because GetListener is what the ambient scene measures
  // distances from. No velocity is derived, as there is no mixer to take it.
  void SetListener(const CMatMatrix43& transform, float) override { m_listener = transform; }
  void Set3DSettings(float, float, float) override {}
  void* GetOutputHandle() override { return nullptr; }
};

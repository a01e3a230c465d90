// The sound back-end the game runs with: the mixer system, its eight channel groups, templates from
// preloaded banks or from files read through the game's file system, streams and playlists.
#pragma once

#include <string>
#include <vector>

#include "engine/sound/CSndMain.h"
#include "platform/fmod/Fmod.h"

class CSndSoundGroupFMODEx : public CSndSoundGroup {
 public:
  explicit CSndSoundGroupFMODEx(FMOD::ChannelGroup* group) : m_group(group) {}
  ~CSndSoundGroupFMODEx() override;
  void SetPitch(float pitch) override;
  void SetVolume(float volume) override;
  void SetMuted(bool muted) override;
  FMOD::ChannelGroup* GetChannelGroup() const { return m_group; }

 private:
  FMOD::ChannelGroup* m_group;
};

class CSndMainFMODEx : public CSndMain {
 public:
  static constexpr int kGroupCount = 8;

  CSndMainFMODEx();
  ~CSndMainFMODEx() override;

  // False when the mixer did not start; the factory then uses the silent back-end.
  bool IsStarted() const { return m_started; }

  void Update() override;
  uint64_t GetDSPClock() override;
  float GetOutputRate() override;
  void PreloadSound(const std::string& name) override;
  bool LoadSoundTemplates(const std::string& name, int bufferCount, int maxChannels, bool is3D,
                          int spare) override;
  CSndStream* CreateStreamFromMemory(const void* data, unsigned size, bool copy) override;
  CSndStream* CreateStreamFromFile(const std::string& name) override;
  CSndPlaylist* CreatePlaylist(const std::vector<CSndStream*>& streams, bool is3D) override;
  void SetListener(const CMatMatrix43& transform, float frameSeconds) override;
  void Set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale) override;
  void SetMuted(bool muted) override;
  // Null group for an index past the last group.
  CSndSoundGroup* GetGroup(unsigned index) override;
  void* GetOutputHandle() override;

  FMOD::System* GetSystem() const { return m_system; }
  // Says once in the log why the mixer refused the file at path, whose bytes are given when at hand.
  static void ReportRefused(const std::string& path, const void* bytes, size_t size);
  // The channel group of a group index; null past the last group.
  FMOD::ChannelGroup* GetChannelGroup(int index) const;

 private:
  FMOD::System* m_system = nullptr;
  std::vector<FMOD::Sound*> m_banks;
  CSndSoundGroupFMODEx* m_groups[kGroupCount] = {};
  bool m_started = false;
};

// The file hooks through which the mixer opens files by name: loose files and mounted archives.
FMOD_RESULT FmodFileOpen(const char* name, int unicode, unsigned int* filesize, void** handle,
                         void** userdata);
FMOD_RESULT FmodFileClose(void* handle, void* userdata);
FMOD_RESULT FmodFileRead(void* handle, void* buffer, unsigned int sizebytes, unsigned int* bytesread,
                         void* userdata);
FMOD_RESULT FmodFileSeek(void* handle, unsigned int pos, void* userdata);

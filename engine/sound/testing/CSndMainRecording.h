// A sound back-end for tests of code above the sound interface: it keeps what every template load and
// every sound was asked (playing, looping, volume, pitch, position, distances) without a device or a file.
// Its sounds keep playing until they are stopped or a test ends them.
#pragma once

#include <string>
#include <vector>

#include "engine/sound/CSndMain.h"

class CSndMainRecording;

class CSndSoundTemplateRecording : public CSndSoundTemplate {
 public:
  CSndSoundTemplateRecording(CSndMainRecording* owner, const std::string& name, bool is3D)
      : CSndSoundTemplate(is3D), m_owner(owner), m_name(name) {}
  CSndSound* CreateSound() override;
  float GetLength() override;
  void Release() override;
  const std::string& GetName() const { return m_name; }

 private:
  CSndMainRecording* m_owner;
  std::string m_name;
};

class CSndSoundRecording : public CSndSound {
 public:
  CSndSoundRecording(CSndSoundTemplateRecording* soundTemplate, CSndMainRecording* owner);
  ~CSndSoundRecording() override;
  void OnChannelEnd() override { m_playing = false; }
  bool Play(bool loop, bool linearRolloff, uint64_t startClock) override;
  void Stop(uint64_t clock) override;
  bool IsPlaying() override { return m_playing; }
  bool IsLooping() override { return m_playing && m_looping; }
  void ApplyPitch() override { ++pitchApplied; }
  void ApplyDistances() override { ++distancesApplied; }
  void ApplyPosition() override { ++positionApplied; }

  const std::string& GetName() const {
    return static_cast<CSndSoundTemplateRecording*>(m_template)->GetName();
  }
  int plays = 0;
  int stops = 0;
  bool linearRolloff = false;  // as the last Play asked
  int pitchApplied = 0;
  int distancesApplied = 0;
  int positionApplied = 0;

 private:
  CSndMainRecording* m_owner;
  bool m_playing = false;
  bool m_looping = false;
};

// A stream that remembers whether it plays and its volume.
class CSndStreamRecording : public CSndStream {
 public:
  CSndStreamRecording(CSndMainRecording* owner, const std::string& name);
  ~CSndStreamRecording() override;
  bool Play(bool) override {
    m_playing = true;
    return true;
  }
  void Stop() override { m_playing = false; }
  bool IsPlaying() override { return m_playing; }
  void SetVolume(float volume) override { m_volume = volume; }
  float GetVolume() override { return m_volume; }
  float GetPosition(bool) override { return 0.0f; }
  float GetLength() override { return 0.0f; }
  const std::string& GetName() const { return m_name; }

 private:
  CSndMainRecording* m_owner;
  std::string m_name;
  bool m_playing = false;
  float m_volume = 1.0f;
};

// A playlist over recorded streams: it keeps their names, its plays, stops and every volume it was given.
class CSndPlaylistRecording : public CSndPlaylist {
 public:
  CSndPlaylistRecording(CSndMainRecording* owner, const std::vector<CSndStream*>& streams);
  ~CSndPlaylistRecording() override;
  void OnChannelEnd() override { m_playing = false; }
  bool Play(bool loop) override {
    ++plays;
    looping = loop;
    m_playing = true;
    return true;
  }
  void Stop() override {
    ++stops;
    m_playing = false;
  }
  void SetVolume(float volume) override {
    m_volume = volume;
    volumes.push_back(volume);
  }
  float GetVolume() override { return m_volume; }
  unsigned GetEntryCount() override { return unsigned(names.size()); }
  bool IsPlaying() const { return m_playing; }

  std::vector<std::string> names;
  int plays = 0;
  int stops = 0;
  bool looping = false;
  std::vector<float> volumes;

 private:
  CSndMainRecording* m_owner;
  bool m_playing = false;
  float m_volume = 1.0f;
};

// A group that keeps what it was set to.
class CSndSoundGroupRecording : public CSndSoundGroup {
 public:
  void SetPitch(float value) override { pitch = value; }
  void SetVolume(float value) override {
    volume = value;
    ++volumeSets;
  }
  void SetMuted(bool value) override { muted = value; }
  float pitch = 1.0f;
  float volume = 1.0f;
  bool muted = false;
  int volumeSets = 0;
};

class CSndMainRecording : public CSndMain {
 public:
  static constexpr unsigned kGroups = 8;

  struct TemplateLoad {
    std::string name;
    int bufferCount;
    int maxChannels;
    bool is3D;
    int spare;
  };

  CSndMainRecording() = default;
  ~CSndMainRecording() override;
  void Update() override {}
  // Every name is known; each call is kept.
  bool LoadSoundTemplates(const std::string& name, int bufferCount, int maxChannels, bool is3D,
                          int spare) override;
  void SetListener(const CMatMatrix43& transform, float) override {
    m_listener = transform;
    ++listenerSets;
  }
  int listenerSets = 0;
  void Set3DSettings(float, float, float) override {}
  void* GetOutputHandle() override { return nullptr; }
  // Every name not in missingStreams gives a stream.
  CSndStream* CreateStreamFromFile(const std::string& name) override;
  CSndPlaylist* CreatePlaylist(const std::vector<CSndStream*>& streams, bool is3D) override;
  CSndSoundGroup* GetGroup(unsigned index) override {
    return index < kGroups ? &groups[index] : CSndMain::GetGroup(index);
  }

  CSndSoundGroupRecording groups[kGroups];

  std::vector<TemplateLoad> loads;
  // The live sounds in creation order.
  std::vector<CSndSoundRecording*> sounds;
  // Seconds every template reports as its length.
  float soundLength = 0.0f;
  std::vector<std::string> missingStreams;
  // The live streams and playlists in creation order.
  std::vector<CSndStreamRecording*> streams;
  std::vector<CSndPlaylistRecording*> playlists;
};

// The DirectSound sound back-end: uncompressed WAVE templates, each with a pool of buffers up to its
// channel limit, handed out as voices with serial numbers so that a buffer taken over by a newer sound is
// no longer reached through the old one. No streams, playlists, groups, banks or mixer clock.
#pragma once

#include <memory>
#include <vector>

#include "engine/sound/CSndMain.h"
#include "engine/sound/dx8/CSndWaveFile.h"
#include "platform/dsound/DSound.h"

class CSndMainDX8;

// A buffer of the pool, by slot index and the serial it was handed out with.
struct SSndVoiceDX8 {
  int slot = 0;
  int serial = -1;
};

class CSndSoundTemplateDX8 : public CSndSoundTemplate {
 public:
  CSndSoundTemplateDX8(CSndMainDX8* owner, const std::string& path, int bufferCount, int maxChannels,
                       bool is3D);
  ~CSndSoundTemplateDX8() override;
  CSndSound* CreateSound() override;
  int GetSampleRate() override;
  float GetLength() override { return m_length; }
  void Release() override;

  bool CreateBuffer();
  bool FillBuffer(IDirectSoundBuffer* buffer);
  // True when the buffer was lost and has been restored (the caller refills it). A buffer that stays
  // lost after the tries gives false, and buffer_lost is set.
  bool RestoreBuffer(IDirectSoundBuffer* buffer, bool* stillLost = nullptr);
  int FindFreeBuffer();
  bool AllocateVoice(SSndVoiceDX8* voice);
  void StopVoice(const SSndVoiceDX8& voice);
  void StopAll();
  IDirectSoundBuffer* GetBuffer(const SSndVoiceDX8& voice) const;
  IDirectSound3DBuffer* Get3DBuffer(const SSndVoiceDX8& voice) const;

  CSndMainDX8* GetOwner() const { return m_owner; }
  DWORD GetFlags() const { return m_flags; }
  size_t GetSlotCount() const { return m_slots.size(); }
  const CSndWaveFile& GetWave() const { return m_wave; }

  // Restores are tried this often, this many milliseconds apart, before a lost buffer counts as silent.
  static constexpr int kRestoreTries = 10;
  static constexpr int kRestoreWaitMs = 10;

 private:
  struct Slot {
    IDirectSoundBuffer* buffer;
    IDirectSound3DBuffer* buffer3D;
    int serial;
  };
  CSndMainDX8* m_owner;
  CSndWaveFile m_wave;
  bool m_haveWave = false;
  uint32_t m_dataSize = 0;
  DWORD m_flags;
  int m_maxChannels;
  std::vector<Slot> m_slots;
  int m_nextSerial = 0;
  std::vector<uint8_t> m_format;  // the description's format record
  DSBUFFERDESC m_description{};
  float m_length = 1.0f;
};

class CSndSoundDX8 : public CSndSound {
 public:
  explicit CSndSoundDX8(CSndSoundTemplateDX8* soundTemplate);
  ~CSndSoundDX8() override;
  bool Play(bool loop, bool linearRolloff, uint64_t startClock) override;
  void Stop(uint64_t clock) override;
  bool IsPlaying() override;
  void ApplyVolume() override;
  void ApplyPitch() override;
  void ApplyDistances() override;
  void ApplyPosition() override;
  void OnChannelEnd() override {}

  const DS3DBUFFER& Get3DRecord() const { return m_3d; }
  const SSndVoiceDX8& GetVoice() const { return m_voice; }
  // Hundredths of a decibel for a volume: (1 - v) x -4000, and silence for 0.
  static LONG VolumeToBuffer(float volume);

 private:
  CSndSoundTemplateDX8* Template() const { return static_cast<CSndSoundTemplateDX8*>(m_template); }
  SSndVoiceDX8 m_voice;
  DS3DBUFFER m_3d{};
};

class CSndMainDX8 : public CSndMain {
 public:
  explicit CSndMainDX8(void* window);
  ~CSndMainDX8() override;
  // False when DirectSound could not be created; the factory then takes the silent back-end.
  bool IsStarted() const { return m_device != nullptr; }

  void Update() override;
  void PreloadSound(const std::string&) override {}
  bool LoadSoundTemplates(const std::string& name, int bufferCount, int maxChannels, bool is3D,
                          int spare) override;
  CSndSoundTemplate* GetSoundTemplate(const std::string& name, bool is3D, int spare,
                                      int maxChannels) override;
  CSndSound* CreateSound(const std::string& name, bool is3D, int spare, int maxChannels) override;
  void SetListener(const CMatMatrix43& transform, float frameSeconds) override;
  void Set3DSettings(float, float, float) override {}
  void SetMuted(bool muted) override;
  void* GetOutputHandle() override { return m_device; }

  IDirectSound8* GetDevice() const { return m_device; }
  const DS3DLISTENER& GetListenerRecord() const { return m_listenerRecord; }

 private:
  IDirectSound8* m_device = nullptr;
  IDirectSound3DListener* m_listener = nullptr;
  DS3DLISTENER m_listenerRecord{};
};

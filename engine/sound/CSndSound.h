// The playable objects a sound back-end hands out: templates, sound instances, streams and playlists,
// with the state every back-end shares. Back-ends derive their own kinds from these.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "code_shared/base/CMatVector3.h"

class CSndMain;
class CSndSound;

// Told when the mixer channel of its object ends.
class CSndChannelOwner {
 public:
  virtual void OnChannelEnd() = 0;
  virtual ~CSndChannelOwner() = default;
};

// Intrusive count shared by the sound objects; an object is created with one reference.
class CSndCounted {
 public:
  void AddRef() { m_refs.fetch_add(1, std::memory_order_relaxed); }
  // Drops one reference; true when it was the last (the caller then deletes or releases the object).
  bool DropRef() { return m_refs.fetch_sub(1, std::memory_order_acq_rel) == 1; }
  int32_t GetRefCount() const { return m_refs.load(std::memory_order_relaxed); }

 private:
  std::atomic<int32_t> m_refs{1};
};

class CSndSoundTemplate : public CSndCounted {
 public:
  explicit CSndSoundTemplate(bool is3D) : m_is3D(is3D) {}
  virtual CSndSound* CreateSound() = 0;
  virtual int GetSampleRate() { return 0; }
  virtual float GetLength() { return 0.0f; }
  virtual ~CSndSoundTemplate() = default;
  // Removes the template from its back-end's table.
  virtual void Release() = 0;

  bool Is3D() const { return m_is3D; }

 private:
  bool m_is3D;
};

// Drops the holder's reference on a template; at zero the template leaves its table and is deleted.
void ReleaseSoundTemplate(CSndSoundTemplate* soundTemplate);

class CSndSound : public CSndChannelOwner, public CSndCounted {
 public:
  explicit CSndSound(CSndSoundTemplate* soundTemplate);
  ~CSndSound() override = default;

  // startClock: mixer clock at which to start, 0 for now.
  virtual bool Play(bool loop, bool linearRolloff, uint64_t startClock) = 0;
  virtual void Stop(uint64_t clock) = 0;
  virtual bool IsPlaying() = 0;
  virtual bool IsLooping() { return false; }
  virtual float GetPlayPosition() { return 0.0f; }
  virtual float GetLength() { return m_template->GetLength(); }
  virtual uint64_t GetEndClock() { return 0; }
  virtual uint64_t GetStartClock() { return 0; }
  virtual void SetGroup(int index) {
    m_group = index;
    ApplyGroup();
  }
  virtual void ApplyVolume() {}
  virtual void ApplyPitch() {}
  virtual void ApplyDoppler(float /*level*/) {}
  virtual void ApplyDistances() {}
  virtual void ApplyPosition() {}
  virtual void Reserved() {}
  virtual void ApplyGroup() {}

  void SetPosition(const CMatVector3& position) {
    m_position = position;
    ApplyPosition();
  }
  void SetVolume(float volume);

  float m_volume = 1.0f;
  float m_pitch = 1.0f;
  float m_dopplerLevel = 0.0f;
  float m_minDistance = 1.0f;
  float m_maxDistance = 10.0f;
  CMatVector3 m_position{};
  int m_group;
  CSndSoundTemplate* m_template;
};

class CSndStream : public CSndCounted {
 public:
  virtual ~CSndStream() = default;
  virtual bool Play(bool loop) = 0;
  virtual void Stop() = 0;
  virtual bool IsPlaying() = 0;
  virtual void SetVolume(float volume) = 0;
  virtual float GetVolume() = 0;
  virtual float GetPosition(bool buffered) = 0;
  virtual float GetLength() = 0;
  virtual void Reserved0() {}
  virtual void Reserved1() {}
};

// Drops one reference on a stream and deletes it at zero. Null is allowed.
void ReleaseSoundStream(CSndStream* stream);

class CSndPlaylist : public CSndChannelOwner, public CSndCounted {
 public:
  ~CSndPlaylist() override = default;
  virtual int GetCurrentEntry(bool /*buffered*/) { return -1; }
  virtual bool SetEntry(unsigned /*index*/, CSndStream* /*stream*/) { return false; }
  virtual bool SetOrder(const std::vector<int>& /*order*/) { return true; }
  virtual void GetOrder(std::vector<int>& out) { out.clear(); }
  virtual float GetPosition(bool /*buffered*/) { return -1.0f; }
  virtual float GetEntryPosition(bool /*buffered*/) { return -1.0f; }
  virtual CSndStream* GetEntry(unsigned /*index*/) { return nullptr; }
  virtual CSndStream* GetEntryAt(unsigned index) { return GetEntry(index); }
  virtual unsigned GetEntryCount() { return 0; }
  virtual bool Play(bool /*loop*/) { return false; }
  virtual void Stop() {}
  virtual void Rewind(bool /*toStart*/) {}
  virtual void SetVolume(float /*volume*/) {}
  virtual float GetVolume() { return 0.0f; }
  virtual void Clear() {}
  virtual void SetPosition3D() {}
  virtual void SetGroup() {}
  virtual void SetDistances() {}

  void SetPosition(const CMatVector3& position) {
    m_position = position;
    SetPosition3D();
  }

  CMatVector3 m_position{};
  int m_group = 3;
  float m_minDistance = 1.0f;
  float m_maxDistance = 10.0f;
};

// One keyframed animation clip: per animated bone a translation track and a rotation track of cubic keys
// on a normalised time axis (0 at the start, 1 at the end), the clip's length in seconds and its wrap
// mode. Tracks name bones by the checksum of the bone's name, so one clip plays on every skeleton that has
// bones of those names. Shared read-only by every instance that plays it.
#pragma once

#include <cstdint>
#include <string>

#include "code_shared/base/CBaseAlignedArray.h"

class CBaseStreamIn;

class CAniAnimation {
 public:
  enum : uint32_t { kClamped = 0, kLooping = 1 };
  enum : uint32_t { kTranslation = 0, kRotation = 1 };

  struct Track {
    uint32_t firstKey;
    uint32_t keyCount;
    uint32_t channel;
    uint32_t boneChecksum;
  };
  static_assert(sizeof(Track) == 16);
  struct alignas(16) Key {
    float value[4];
    float tangent[4];  // derivative of the value by normalised time
  };
  static_assert(sizeof(Key) == 32);

  CAniAnimation() = default;
  // Opens the file through the file system (a missing file takes its fatal path) and reads it.
  explicit CAniAnimation(const std::string& fileName);

  // Reads a whole clip file into this empty clip. A clip whose counts do not fit the data, whose tracks
  // reach past the keys or have none, whose key times run backwards within a track, or whose channel or
  // mode is unknown loads empty and answers false.
  bool Read(CBaseStreamIn& in);

  float GetClipDuration() const { return m_length; }
  uint32_t GetMode() const { return m_mode; }
  uint32_t GetTrackCount() const { return m_trackCount; }
  const Track& GetTrack(uint32_t track) const { return m_tracks[track]; }
  const float* GetKeyTimes() const { return m_keyTimes.GetData(); }
  const Key* GetKeys() const { return m_keyValues.GetData(); }
  uint32_t GetKeyCount() const { return uint32_t(m_keyTimes.GetCount()); }

  // The index, relative to the track's first key, of the last key at or before time; -1 before the first
  // key. hint is the key found for this track last time: up to three keys forward of it are looked at
  // before a binary search.
  int32_t FindKey(uint32_t track, float time, uint32_t hint) const;

 private:
  void Clear();

  uint32_t m_mode = kClamped;
  uint32_t m_trackCount = 0;
  float m_length = 0.0f;
  CBaseAlignedArray<Track> m_tracks;
  CBaseAlignedArray<float> m_keyTimes;
  CBaseAlignedArray<Key> m_keyValues;
};

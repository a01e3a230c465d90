/*
 * Loads an animation clip from a stream and finds the key that applies at a given time. Read fills
 * the tracks, key times and key records and checks them before it publishes the track count.
 * FindKey does no checks of its own and relies on those made there.
 */
#include "engine/scene/CAniAnimation.h"

#include "code_shared/base/CBaseStream.h"
#include "code_shared/fs/CFsFileInput.h"

namespace {

template <typename T>
bool AniClipReadScalar(CBaseStreamIn& in, T& v) {
  static_assert(sizeof(T) == 4);
  if (!in.Read(&v, 4)) return false;
  if (in.GetSwap()) ByteSwap(&v, 4);
  return true;
}

// Asks the stream whether it can hold the block before making room, so a corrupt count cannot
// cause a huge allocation. A count of zero succeeds without reading.
template <typename T>
bool AniClipReadBlock(CBaseStreamIn& in, CBaseAlignedArray<T>& out, uint32_t count) {
  if (!in.CanHold(count, sizeof(T))) return false;
  out.SetCount(count);
  return count == 0 || in.Read(out.GetData(), count * uint32_t(sizeof(T)));
}

}  // namespace

CAniAnimation::CAniAnimation(const std::string& fileName) {
  CFsFileInput file(fileName, 0);
  if (file.IsOpen()) Read(file);
}

void CAniAnimation::Clear() {
  m_mode = kClamped;
  m_trackCount = 0;
  m_length = 0.0f;
  m_tracks.Free();
  m_keyTimes.Free();
  m_keyValues.Free();
}

bool CAniAnimation::Read(CBaseStreamIn& in) {
  Clear();
  uint32_t tracks = 0, keys = 0;
  // A key takes 36 bytes: its time and its record.
  bool ok = AniClipReadScalar(in, tracks) && AniClipReadBlock(in, m_tracks, tracks) &&
            AniClipReadScalar(in, keys) && in.CanHold(keys, 36) && AniClipReadBlock(in, m_keyTimes, keys) &&
            AniClipReadBlock(in, m_keyValues, keys) && AniClipReadScalar(in, m_length) &&
            AniClipReadScalar(in, m_mode);
  ok = ok && (m_mode == kClamped || m_mode == kLooping);
  for (uint32_t t = 0; ok && t < tracks; ++t) {
    const Track& track = m_tracks[t];
    // The range is tested by subtraction because a sum could wrap: with 10 keys, firstKey 8 and
    // keyCount 0xFFFFFFFF would add up to 7 and pass.
    ok = track.keyCount >= 1 && track.firstKey <= keys && track.keyCount <= keys - track.firstKey &&
         track.channel <= kRotation;
    // Times must not decrease, or the search in FindKey would fail; equal times are allowed.
    for (uint32_t k = 1; ok && k < track.keyCount; ++k)
      ok = m_keyTimes[track.firstKey + k - 1] <= m_keyTimes[track.firstKey + k];
  }
  if (!ok) {
    Clear();
    return false;
  }
  m_trackCount = tracks;
  return true;
}

// Returns the index within the track of the last key at or before time, or -1 if time lies before
// the first key.
int32_t CAniAnimation::FindKey(uint32_t track, float time, uint32_t hint) const {
  const Track& tr = m_tracks[track];
  const float* t = m_keyTimes.GetData() + tr.firstKey;
  const uint32_t n = tr.keyCount;
  // Playback mostly moves forward a little, so the hinted key and the next two are tried first.
  // With times 0, 1, 2, 3, hint 0 and time 2.5 give key 2.
  if (hint < n && t[hint] <= time) {
    if (hint + 1 >= n || time < t[hint + 1]) return int32_t(hint);
    if (hint + 2 >= n || time < t[hint + 2]) return int32_t(hint + 1);
    if (hint + 3 >= n || time < t[hint + 3]) return int32_t(hint + 2);
  }
  uint32_t low = 0, high = n;
  while (low < high) {
    const uint32_t mid = (low + high) / 2;
    const bool below = time < t[mid];
    // When mid + 1 equals high there is nothing to compare: high is either the end or a key
    // already known to be later than time.
    const bool above = mid + 1 < high && time >= t[mid + 1];
    if (!below && !above) return int32_t(mid);
    if (below)
      high = mid;
    else
      low = mid + 1;
  }
  return -1;
}

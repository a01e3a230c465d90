// One channel of an ambient sound template: its candidate sounds with their weights, how one is chosen
// and where around the sphere it plays, and whether it is an endless playlist or one-shots after delays.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "code_shared/base/CMatVector3.h"

// The ambient scenes' draws: a generator of the C runtime's kind (0 to 32767), one per scene, so that
// nothing else that draws in the process changes what a level sounds like.
class CSndAmbientRandom {
 public:
  explicit CSndAmbientRandom(uint32_t seed = 1) : m_state(seed) {}
  void Seed(uint32_t seed) { m_state = seed; }
  int Next() {
    m_state = m_state * 214013u + 2531011u;
    return int((m_state >> 16) & 0x7FFFu);
  }
  // (n mod 10000) x 0.0001 for a fresh draw n.
  float Fraction() { return float(Next() % 10000) * 0.0001f; }

 private:
  uint32_t m_state;
};

class CBaseStreamIn;
class CSndSoundTemplate;

// A candidate sound: a template (one-shot channels) or the whole file in memory (continuous channels).
struct CSndAmbientEntry {
  std::string name;
  float weight = 0.0f;
  CSndSoundTemplate* soundTemplate = nullptr;  // one reference held
  std::vector<uint8_t> data;
};

class CSndAmbientChannelTemplate {
 public:
  static constexpr uint32_t kFlagOneChannel = 1;  // each candidate sound allows one channel, else 6
  static constexpr uint32_t kFlagContinuous = 2;  // computed while reading
  // Bytes of the smallest record, and of the smallest entry, as the stream holds them.
  static constexpr uint64_t kMinRecordBytes = 28;
  static constexpr uint64_t kMinEntryBytes = 8;
  enum { kSelectWeighted = 0, kSelectRandom = 1, kSelectSequential = 2, kSelectFixed = 3 };
  enum { kSpreadFlat = 1, kSpreadAll = 2 };

  CSndAmbientChannelTemplate() = default;
  ~CSndAmbientChannelTemplate();
  CSndAmbientChannelTemplate(const CSndAmbientChannelTemplate&) = delete;
  CSndAmbientChannelTemplate& operator=(const CSndAmbientChannelTemplate&) = delete;

  // Reads one record and loads its entries through the sound main. False when the record is dropped: the
  // stream failed (cut, or an entry count that cannot fit) or a volume, distance or delay is not finite;
  // a dropped record is still read whole while the stream holds it.
  bool Read(CBaseStreamIn& in);

  // The entry chosen by the selection mode (counter: the channel's sequence counter), or null.
  const CSndAmbientEntry* SelectEntry(int counter, CSndAmbientRandom& random) const;
  // centre displaced by the spread (instance radius minus the unscaled maximum distance) along the axes
  // of the spread mode, each by its own draw.
  CMatVector3 PickPosition(const CMatVector3& centre, float instanceRadius, CSndAmbientRandom& random) const;

  bool IsContinuous() const { return (m_flags & kFlagContinuous) != 0; }
  uint32_t GetFlags() const { return m_flags; }
  float GetVolume() const { return m_volume; }
  float GetMinDistance() const { return m_minDistance; }
  float GetMaxDistance() const { return m_maxDistance; }
  float GetMinDelay() const { return m_minDelay; }
  float GetMaxDelay() const { return m_maxDelay; }
  int GetSelectionMode() const { return m_selectionMode; }
  int GetSpreadMode() const { return m_spreadMode; }
  float GetTotalWeight() const { return m_totalWeight; }
  const std::vector<CSndAmbientEntry>& GetEntries() const { return m_entries; }

 private:
  void LoadEntries(std::vector<CSndAmbientEntry>& read);

  uint32_t m_flags = 0;
  float m_volume = 1.0f;
  float m_minDistance = 0.0f;
  float m_maxDistance = 0.0f;
  float m_minDelay = 0.0f;
  float m_maxDelay = 0.0f;
  int m_selectionMode = 0;
  int m_spreadMode = 0;
  std::vector<CSndAmbientEntry> m_entries;
  float m_totalWeight = 0.0f;
};

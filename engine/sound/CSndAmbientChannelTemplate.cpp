/*
 * Turns a channel's record into settings and loaded candidates, then answers which candidate to
 * play and where. Read settles continuous or one-shot first, because LoadEntries takes whole files
 * into memory for the one and sound templates for the other. SelectEntry and PickPosition are
 * const and advance only the caller's generator, so channels can share a template.
 */
#include "engine/sound/CSndAmbientChannelTemplate.h"

#include <cmath>

#include "code_shared/base/CBaseStream.h"
#include "code_shared/fs/CFsFileInput.h"
#include "engine/sound/CSndMain.h"

namespace {

// Both delays at most this count as none.
constexpr float kAmbientNoDelay = 0.00001f;
// A continuous entry's file is taken into memory whole; larger ones are left out.
constexpr uint64_t kAmbientMaxFileBytes = 64u << 20;

// On failure data is left empty if it came in empty, also after a read that breaks off. The size
// limit also keeps the casts below from cutting the size.
bool AmbientReadFile(const std::string& name, std::vector<uint8_t>& data) {
  std::string path;
  if (!FindSoundFile(name, CSndMain::Get(), &path)) return false;
  CFsFileInput file(path, 0);
  if (!file.IsOpen()) return false;
  const uint64_t size = file.Remaining();
  if (size == 0 || size > kAmbientMaxFileBytes) return false;
  data.resize(size_t(size));
  if (file.Read(data.data(), uint32_t(size))) return true;
  data.clear();
  return false;
}

}  // namespace

CSndAmbientChannelTemplate::~CSndAmbientChannelTemplate() {
  for (CSndAmbientEntry& entry : m_entries) ReleaseSoundTemplate(entry.soundTemplate);
}

bool CSndAmbientChannelTemplate::Read(CBaseStreamIn& in) {
  uint8_t skipped = 0, selection = 0, spread = 0, count = 0;
  in >> skipped >> m_flags >> m_volume >> m_minDistance >> m_maxDistance >> m_minDelay >> m_maxDelay >>
      selection >> spread >> count;
  if (in.HasFailed()) return false;
  m_selectionMode = selection;
  m_spreadMode = spread;
  if (m_minDelay <= kAmbientNoDelay && m_maxDelay <= kAmbientNoDelay) m_flags |= kFlagContinuous;
  // Checked before the vector is sized, so a count the stream cannot back allocates nothing.
  if (!in.CanHold(count, kMinEntryBytes)) {
    in.MarkFailed();
    return false;
  }
  std::vector<CSndAmbientEntry> read(count);
  for (CSndAmbientEntry& entry : read) {
    in >> entry.weight >> entry.name;
    if (in.HasFailed()) return false;
    // A weight that cannot take part in the sum takes no share.
    if (!(entry.weight >= 0.0f) || !std::isfinite(entry.weight)) entry.weight = 0.0f;
  }
  // Takes the flag away again, even if the record itself carried it, when either delay is real or
  // fewer than two entries are listed. The count is of entries listed, not of those that load
  // later.
  if (m_maxDelay > kAmbientNoDelay || m_minDelay > kAmbientNoDelay || read.size() < 2)
    m_flags &= ~kFlagContinuous;
  // Comes after the entries, so the stream already stands past the record, and before LoadEntries,
  // so a dropped record loads no sounds.
  for (float value : {m_volume, m_minDistance, m_maxDistance, m_minDelay, m_maxDelay})
    if (!std::isfinite(value)) return false;
  LoadEntries(read);
  return true;
}

void CSndAmbientChannelTemplate::LoadEntries(std::vector<CSndAmbientEntry>& read) {
  CSndMain* sound = CSndMain::Get();
  const int maxChannels = (m_flags & kFlagOneChannel) != 0 ? 1 : 6;
  for (CSndAmbientEntry& entry : read) {
    if (IsContinuous()) {
      if (!AmbientReadFile(entry.name, entry.data)) continue;
    } else {
      entry.soundTemplate =
          sound != nullptr ? sound->GetSoundTemplate(entry.name, true, 1, maxChannels) : nullptr;
      if (entry.soundTemplate == nullptr) continue;
    }
    // Only entries that loaded reach this point, so the total matches the weights SelectEntry
    // walks through.
    m_totalWeight += entry.weight;
    m_entries.push_back(std::move(entry));
  }
}

const CSndAmbientEntry* CSndAmbientChannelTemplate::SelectEntry(int counter,
                                                                CSndAmbientRandom& random) const {
  if (m_entries.empty()) return nullptr;
  const size_t count = m_entries.size();
  switch (m_selectionMode) {
    case kSelectWeighted: {
      // Weights 1 and 3 share the range 0 to 4 as [0, 1) and [1, 4); a fraction of 0.5 gives r =
      // 2, the second entry. A weight of 0 has an empty share and is never chosen, and if all are
      // 0 the result is null.
      const float r = m_totalWeight * random.Fraction();
      float s = 0.0f;
      for (const CSndAmbientEntry& entry : m_entries) {
        if (s <= r && r < s + entry.weight) return &entry;
        s += entry.weight;
      }
      return nullptr;
    }
    case kSelectRandom:
      return &m_entries[size_t(random.Next()) % count];
    case kSelectSequential:
    case kSelectFixed:
      // The counter never goes below 0 (a draw mod 1000, or counted up from 0 and kept in range).
      return &m_entries[size_t(counter < 0 ? 0 : counter) % count];
    default:
      return nullptr;
  }
}

CMatVector3 CSndAmbientChannelTemplate::PickPosition(const CMatVector3& centre, float instanceRadius,
                                                     CSndAmbientRandom& random) const {
  // Radius 50 and maximum distance 20 give a spread of 30; a fraction of 0.25 then moves an axis
  // by +15. A spread mode other than these two returns the centre and uses no draw.
  const float spread = instanceRadius - m_maxDistance;
  CMatVector3 p = centre;
  if (m_spreadMode == kSpreadAll) {
    p.y += (1.0f - 2.0f * random.Fraction()) * spread;
    p.x += (1.0f - 2.0f * random.Fraction()) * spread;
    p.z += (1.0f - 2.0f * random.Fraction()) * spread;
  } else if (m_spreadMode == kSpreadFlat) {
    p.x += (1.0f - 2.0f * random.Fraction()) * spread;
    p.z += (1.0f - 2.0f * random.Fraction()) * spread;
  }
  return p;
}

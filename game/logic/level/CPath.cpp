/*
 * Reads one route of a level: its key and kind, then its points and named numbers. Fields that
 * older sections lack are filled in, so later code sees one form. Both counts are checked against
 * the remaining data before either loop runs.
 */
#include "game/logic/level/CPath.h"

#include <algorithm>

#include "code_shared/base/CBaseStream.h"

namespace Logic {

namespace {

// Folds ASCII capitals only: "Patrol_2" matches, "patro" is too short.
bool StartsWithPatrol(const std::string& text) {
  static const char kPatrol[] = "patrol";
  if (text.size() < 6) return false;
  for (size_t i = 0; i < 6; ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kPatrol[i]) return false;
  }
  return true;
}

}  // namespace

CMatVector3 CPath::ReadPoint(CBaseStreamIn& stream) {
  CMatVector3 p(0, 0, 0);
  stream >> p.x >> p.y >> p.z;
  return p;
}

bool CPath::Read(CBaseStreamIn& stream, uint32_t sectionVersion) {
  // Only the low byte counts: 0x105 is read as version 5.
  const uint32_t v = sectionVersion & 0xFF;
  stream >> m_first >> m_second >> m_key;
  if (v >= 5) {
    stream >> m_type >> m_subtype >> m_category;
  } else {
    m_type = 2;
    m_subtype = 0;
    m_category = 0;
  }
  if (v >= 4) stream >> m_kindName;
  if (v < 5) {
    // Version 4 tells patrols by name alone; the name is cleared once the category holds that
    // fact.
    if (StartsWithPatrol(m_kindName)) {
      m_category = 0;
      m_kindName.clear();
    } else {
      m_category = 1;
    }
  }
  uint32_t pointCount = 0, valueCount = 0;
  stream >> pointCount >> valueCount;
  if (stream.HasFailed()) return false;
  // Each point is 12 bytes and each named value at least 8 (an empty name and its number).
  const uint64_t remaining = stream.Remaining();
  // Dividing avoids overflow. With 100 bytes left, 5 points take 60 and leave room for 5 values.
  if (pointCount > remaining / 12 || valueCount > (remaining - uint64_t(pointCount) * 12) / 8) {
    stream.MarkFailed();
    return false;
  }
  // Streams that cannot tell their size are not trusted with a large reservation up front.
  m_points.reserve(m_points.size() + std::min<uint32_t>(pointCount, 4096));
  for (uint32_t i = 0; i < pointCount && !stream.HasFailed(); ++i) m_points.push_back(ReadPoint(stream));
  for (uint32_t i = 0; i < valueCount && !stream.HasFailed(); ++i) {
    std::string name;
    uint32_t number = 0;
    stream >> name >> number;
    // A repeated name keeps its last number.
    if (!stream.HasFailed()) m_values[name] = number;
  }
  return !stream.HasFailed();
}

}  // namespace Logic

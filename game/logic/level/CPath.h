// A route drawn by the level designer: points in order, a category, a kind name and named numbers.
// A plain value: the level's path manager copies it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "code_shared/base/CMatVector3.h"

class CBaseStreamIn;

namespace Logic {

class CPath {
 public:
  CPath() = default;
  // Reads one record of a logic section of that version (only its low 8 bits count).
  CPath(CBaseStreamIn& stream, uint32_t sectionVersion) { Read(stream, sectionVersion); }
  CPath(const CPath&) = default;
  CPath& operator=(const CPath&) = default;
  virtual ~CPath() = default;

  virtual CMatVector3 ReadPoint(CBaseStreamIn& stream);

  // False, with the stream marked failed, when the record is cut short or a count claims more entries
  // than the data holds.
  bool Read(CBaseStreamIn& stream, uint32_t sectionVersion);

  uint32_t m_first = 0;
  uint16_t m_type = 0xFFFF;
  uint16_t m_subtype = 0xFFFF;
  uint16_t m_category = 0xFFFF;
  uint32_t m_second = 0;
  std::string m_key;
  std::string m_kindName;
  std::vector<CMatVector3> m_points;
  std::map<std::string, uint32_t> m_values;
};

}  // namespace Logic

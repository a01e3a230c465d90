/*
 * Reads a template's common record from a stream and gives each distinct part name a small index.
 * The record counts as complete only when the constructor reaches its end; each early return
 * leaves the flag false, with the parts read so far.
 */
#include "game/visual/CTemplate.h"

#include "code_shared/base/CBaseStream.h"

namespace Visual {

namespace {

// The least a part entry takes: an empty name, the mode and the name count.
constexpr uint64_t kMinPartBytes = 4 + 1 + 1;

}  // namespace

CTemplate::CTemplate(CTemplateListener* listener, int32_t kindValue, CBaseStreamIn& in)
    : m_listener(listener), m_kindValue(kindValue) {
  uint8_t ignored = 0, partCount = 0;
  in >> ignored >> m_flagByte >> m_name >> partCount;
  // Rejects counts the stream cannot hold: 10 parts need at least 60 bytes.
  if (in.HasFailed() || partCount * kMinPartBytes > in.Remaining()) return;
  for (uint32_t p = 0; p < partCount; ++p) {
    std::string partName;
    uint8_t mode = 0, nameCount = 0;
    in >> partName >> mode;
    if (in.HasFailed()) return;
    const int16_t index = IndexOfName(partName);
    CTemplatePart& part = m_parts[index];
    // A repeated name gets the same index, so the later entry replaces the earlier one.
    part = CTemplatePart{mode, uint16_t(index), {}};
    in >> nameCount;
    if (in.HasFailed() || nameCount * uint64_t(4) > in.Remaining()) return;
    part.assetNames.resize(nameCount);
    for (std::string& name : part.assetNames) in >> name;
    if (in.HasFailed()) return;
  }
  m_complete = true;
}

int16_t CTemplate::IndexOfName(const std::string& name) {
  auto it = m_partIndexByName.find(name);
  if (it != m_partIndexByName.end() && it->second != -1) return it->second;
  const int16_t index = int16_t(m_partNameCount++);
  m_partIndexByName[name] = index;
  return index;
}

uint16_t CTemplate::FindPartIndex(const std::string& name) const {
  auto it = m_partIndexByName.find(name);
  return it == m_partIndexByName.end() ? kNoPart : uint16_t(it->second);
}

}  // namespace Visual

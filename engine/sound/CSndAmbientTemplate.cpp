/*
 * Reads a template record: the fixed fields, an id only when the flag byte announces one, then up
 * to 255 channels.
 */
#include "engine/sound/CSndAmbientTemplate.h"

#include <cmath>

#include "code_shared/base/CBaseStream.h"

bool CSndAmbientTemplate::Read(CBaseStreamIn& in) {
  uint8_t hasId = 0, count = 0;
  in >> hasId >> m_radius >> m_name;
  if (hasId != 0) in >> m_id;
  in >> count;
  if (in.HasFailed()) return false;
  // Checked before any channel is allocated, so a false count costs no memory.
  if (!in.CanHold(count, CSndAmbientChannelTemplate::kMinRecordBytes)) {
    in.MarkFailed();
    return false;
  }
  for (uint8_t i = 0; i < count; ++i) {
    auto channel = std::make_unique<CSndAmbientChannelTemplate>();
    const bool kept = channel->Read(in);
    if (in.HasFailed()) return false;
    if (kept) m_channels.push_back(std::move(channel));
  }
  return std::isfinite(m_radius);
}

// A named ambient sound as the level's placed sounds refer to it: its bounding radius, its id and its
// channels.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/sound/CSndAmbientChannelTemplate.h"

class CBaseStreamIn;

class CSndAmbientTemplate {
 public:
  // Bytes of the smallest record as the stream holds it.
  static constexpr uint64_t kMinRecordBytes = 10;

  CSndAmbientTemplate() = default;
  CSndAmbientTemplate(const CSndAmbientTemplate&) = delete;
  CSndAmbientTemplate& operator=(const CSndAmbientTemplate&) = delete;

  // Reads one record with its channels. False when the record is dropped: the stream failed, or the
  // radius is not finite (the record is then still read whole). Channels with values that are not finite
  // are left out.
  bool Read(CBaseStreamIn& in);

  const std::string& GetName() const { return m_name; }
  float GetRadius() const { return m_radius; }
  // 0xFFFFFFFF when the record has none.
  uint32_t GetId() const { return m_id; }
  const std::vector<std::unique_ptr<CSndAmbientChannelTemplate>>& GetChannels() const { return m_channels; }

 private:
  std::string m_name;
  float m_radius = 0.0f;
  uint32_t m_id = 0xFFFFFFFFu;
  std::vector<std::unique_ptr<CSndAmbientChannelTemplate>> m_channels;
};

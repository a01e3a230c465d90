/*
 * Loads the three default textures and then a stream's table of layer textures, which are looked
 * up by index. The object owns what it loads, so returned pointers last as long as it does. The
 * valid flag is set only after the whole table has been read.
 */
#include "game/visual/terrain/CTextureManager.h"

#include "code_shared/base/CBaseProgress.h"
#include "code_shared/base/CBaseStream.h"
#include "engine/display/CDspTexture.h"
#include "game/visual/terrain/CGroundMaterials.h"

namespace PatchGround {

CTextureManager::CTextureManager(CBaseStreamIn& in, const std::string& colourName,
                                 const std::string& normalName, const std::string& maskName,
                                 CBaseProgress& progress) {
  m_defaults[kColour] = LoadTerrainTexture(colourName);
  m_defaults[kNormal] = LoadTerrainTexture(normalName);
  m_defaults[kMask] = LoadTerrainTexture(maskName);
  uint16_t count = 0;
  in >> count;
  // Every entry holds at least its present flag.
  if (in.HasFailed() || count > in.Remaining()) return;
  m_entries.reserve(count);
  int countdown = 0;
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t present = 0;
    in >> present;
    // An absent entry keeps its slot, with the placeholder name and no texture, so that later
    // indices still match.
    Entry entry;
    if (present != 0) {
      in >> entry.name;
      if (in.HasFailed()) return;
      entry.texture = LoadTerrainTexture(entry.name);
    }
    if (in.HasFailed()) return;
    m_entries.push_back(std::move(entry));
    // Asks for a redraw at entries 0, 7, 14 and so on.
    const bool redraw = countdown <= 0;
    if (--countdown < 0) countdown = 6;
    // Dividing by count + 1 keeps the sum below 1: three entries add up to 0.75.
    progress.Advance(1.0f / float(count + 1), redraw);
  }
  m_valid = true;
}

CTextureManager::~CTextureManager() = default;

std::string CTextureManager::GetTextureName(uint32_t index) const {
  // Only the low 16 bits count: 0xFFFF becomes -1 and gives an empty name.
  const int16_t i = int16_t(uint16_t(index));
  if (i < 0 || size_t(i) >= m_entries.size()) return std::string();
  return m_entries[size_t(i)].name;
}

CDspStdTexture* CTextureManager::GetDefault(int channel) const {
  return channel >= 0 && channel < 3 ? m_defaults[channel].get() : nullptr;
}

// The channel matters only for the fallback; an entry's own texture is returned whatever the
// channel.
CDspStdTexture* CTextureManager::GetLayerTexture(int channel, int32_t index) const {
  if (index >= 0 && size_t(index) < m_entries.size() && m_entries[size_t(index)].texture)
    return m_entries[size_t(index)].texture.get();
  return GetDefault(channel);
}

}  // namespace PatchGround

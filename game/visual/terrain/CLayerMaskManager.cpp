/*
 * Reads the embedded mask textures, then the records that place each patch in one of them. The
 * section becomes valid only when both lists are complete; an early return leaves what was read so
 * far but not the valid mark. GetLayerMask joins the two lists by the record's texture index.
 */
#include "game/visual/terrain/CLayerMaskManager.h"

#include <cstring>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseProgress.h"
#include "code_shared/base/CBaseStream.h"
#include "engine/display/CDspTexture.h"

namespace PatchGround {

CLayerMaskManager::CLayerMaskManager(CBaseStreamIn& in, CBaseProgress& progress) {
  uint16_t textures = 0;
  in >> textures;
  if (in.HasFailed() || uint64_t(textures) * 4 > in.Remaining()) return;
  m_textures.reserve(textures);
  // One share per texture and one for the records: three textures give steps of 0.25.
  const float step = 1.0f / float(textures + 1);
  int countdown = 0;
  std::vector<uint8_t> image;
  for (uint32_t i = 0; i < textures; ++i) {
    uint32_t size = 0;
    in >> size;
    if (in.HasFailed() || size > in.Remaining()) return;
    // The bytes are taken whole first: the display may refuse the image without reading it.
    image.resize(size);
    if (size > 0 && !in.Read(image.data(), size)) return;
    CBaseMemoryStreamIn bytes(image.data(), size, false, false);
    m_textures.push_back(std::make_unique<CDspStdTexture>(bytes, 0u, 0, 26, false, size));
    const bool redraw = countdown <= 0;
    // The countdown runs 0, 3, 2, 1, 0, so textures 0, 4, 8 and so on ask for a redraw.
    if (--countdown < 0) countdown = 3;
    progress.Advance(step, redraw);
  }
  uint16_t records = 0;
  in >> records;
  // A record takes 22 bytes: a 2-byte index, four floats and two 2-byte values.
  if (in.HasFailed() || uint64_t(records) * 22 > in.Remaining()) return;
  m_records.resize(records);
  for (CLayerMaskRecord& r : m_records) {
    in >> r.textureIndex >> r.rect[0] >> r.rect[1] >> r.rect[2] >> r.rect[3] >> r.reserved1 >> r.reserved2;
  }
  if (in.HasFailed()) return;
  progress.Advance(step, true);
  m_valid = true;
}

CLayerMaskManager::~CLayerMaskManager() = default;

CDspStdTexture* CLayerMaskManager::GetLayerMask(uint32_t record, float rect[4]) const {
  if (record >= m_records.size()) return nullptr;
  const CLayerMaskRecord& r = m_records[record];
  // Copied before the texture index is checked, so rect may be filled even when the answer is
  // null.
  if (rect != nullptr) std::memcpy(rect, r.rect, sizeof(r.rect));
  if (r.textureIndex < 0 || size_t(r.textureIndex) >= m_textures.size()) return nullptr;
  return m_textures[size_t(r.textureIndex)].get();
}

}  // namespace PatchGround

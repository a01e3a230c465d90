/*
 * Reads light-map records of several format versions into one layout and hands them out by index.
 * Fields that an old version lacks are copied from page A, so callers need not know the version.
 */
#include "game/visual/terrain/CLightMapManager.h"

#include <cstring>

#include "code_shared/base/CBaseStream.h"

namespace PatchGround {

CLightMapManager::CLightMapManager(CBaseStreamIn& in, CBaseProgress&) {
  uint8_t version = 0, sets = 1;
  in >> version;
  if (version >= 4) in >> sets;
  if (in.HasFailed()) return;
  for (uint32_t s = 0; s < sets; ++s) {
    uint32_t count = 0;
    in >> count;
    // Every record holds at least its present byte.
    if (in.HasFailed() || count > in.Remaining()) return;
    std::vector<CLightMapRecord> records;
    // Later sets are still parsed, into a vector that is thrown away, because the stream has to
    // move past them.
    std::vector<CLightMapRecord>& out = s == 0 ? m_records : records;
    out.resize(count);
    for (CLightMapRecord& r : out) {
      uint8_t present = 0;
      in >> present;
      // An absent record is this one byte; it keeps its defaults, images -1 and zero rectangles.
      if (present == 0) continue;
      in >> r.imageA;
      // Version 2 has one image but two rectangles; version 1 has one of each.
      if (version > 2)
        in >> r.imageB;
      else
        r.imageB = r.imageA;
      for (float& v : r.rectA) in >> v;
      if (version > 1)
        for (float& v : r.rectB) in >> v;
      else
        std::memcpy(r.rectB, r.rectA, sizeof(r.rectA));
      if (in.HasFailed()) return;
      m_hasLightMaps = 1;
    }
    if (in.HasFailed()) return;
  }
  m_valid = true;
}

void CLightMapManager::GetRecord(uint32_t set, uint32_t index, int32_t& imageA, int32_t& imageB,
                                 float rectA[4], float rectB[4]) const {
  if (set != 0 || index >= m_records.size()) {
    imageA = imageB = -1;
    return;
  }
  const CLightMapRecord& r = m_records[index];
  imageA = r.imageA;
  imageB = r.imageB;
  std::memcpy(rectA, r.rectA, sizeof(r.rectA));
  std::memcpy(rectB, r.rectB, sizeof(r.rectB));
}

}  // namespace PatchGround

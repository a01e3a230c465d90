// The light-map records of a level's terrain: per patch, the two light-map pages (direct and added light)
// and where the patch lies in each.
#pragma once

#include <cstdint>
#include <vector>

class CBaseProgress;
class CBaseStreamIn;

namespace PatchGround {

struct CLightMapRecord {
  float rectA[4] = {0, 0, 0, 0};  // u scale, v scale, u offset, v offset in page A
  float rectB[4] = {0, 0, 0, 0};
  int32_t imageA = -1;  // light-map page ids; -1 none
  int32_t imageB = -1;
};

class CLightMapManager {
 public:
  // Reads the section (versions 1 to 4); only the first set is kept. Check IsValid.
  CLightMapManager(CBaseStreamIn& in, CBaseProgress& progress);
  virtual ~CLightMapManager() = default;

  bool IsValid() const { return m_valid; }
  bool HasLightMaps() const { return m_hasLightMaps != 0; }
  // Set 0 only. An index at or above the count gives images -1 and leaves the rectangles as they are.
  void GetRecord(uint32_t set, uint32_t index, int32_t& imageA, int32_t& imageB, float rectA[4],
                 float rectB[4]) const;
  size_t GetRecordCount() const { return m_records.size(); }

 private:
  std::vector<CLightMapRecord> m_records;
  uint8_t m_hasLightMaps = 0;
  bool m_valid = false;
};

}  // namespace PatchGround

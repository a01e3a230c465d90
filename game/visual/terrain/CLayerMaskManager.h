// The layer masks of a level's terrain: the mask textures, embedded in the level, and per patch where it
// lies inside one of them. The bake reads them to choose, texel by texel, which layer shows.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class CBaseProgress;
class CBaseStreamIn;
class CDspStdTexture;

namespace PatchGround {

struct CLayerMaskRecord {
  uint16_t reserved1 = 0, reserved2 = 0;
  int16_t textureIndex = 0;
  float rect[4] = {0, 0, 0, 0};  // width, height, offset u, offset v in the mask texture
};

class CLayerMaskManager {
 public:
  // Reads the section; check IsValid.
  CLayerMaskManager(CBaseStreamIn& in, CBaseProgress& progress);
  virtual ~CLayerMaskManager();
  CLayerMaskManager(const CLayerMaskManager&) = delete;
  CLayerMaskManager& operator=(const CLayerMaskManager&) = delete;

  bool IsValid() const { return m_valid; }
  // Copies the record's rectangle into rect and answers its texture; null (the bake then shows layer 0)
  // when the record or its texture index is out of range.
  CDspStdTexture* GetLayerMask(uint32_t record, float rect[4]) const;
  size_t GetTextureCount() const { return m_textures.size(); }
  size_t GetRecordCount() const { return m_records.size(); }

 private:
  std::vector<std::unique_ptr<CDspStdTexture>> m_textures;
  std::vector<CLayerMaskRecord> m_records;
  bool m_valid = false;
};

}  // namespace PatchGround

// The ground materials of a game configuration: what terrain decals and the game's ground effects paint
// and leave on the ground, read from the configuration's ".deg" file. Textures are shared by name.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CBaseStreamIn;
class CDspStdTexture;

namespace PatchGround {

struct CGroundMaterial {
  uint32_t kind = 0;  // overlay kind of its decals: 0 colour, 1 direct-light scale, others unpainted
  std::string name;
  CDspStdTexture* colourTexture = nullptr;  // shared, owned by the table
  CDspStdTexture* normalTexture = nullptr;
  int32_t sourceX = 0, sourceY = 0, sourceWidth = 0,
          sourceHeight = 0;     // picture inside the colour texture, pixels
  float width = 0, length = 0;  // default size on the ground, world units
  uint8_t useNormal = 0;
  uint16_t index = 0;  // position in the table: the handle dynamic decals use
};

class CGroundMaterials {
 public:
  // The index field is 16 bits wide: the table holds no more records.
  static constexpr size_t kMaxRecords = 65536;

  CGroundMaterials() = default;
  ~CGroundMaterials();
  CGroundMaterials(const CGroundMaterials&) = delete;
  CGroundMaterials& operator=(const CGroundMaterials&) = delete;

  // Appends the records of a ".deg" stream. False when the count does not fit the bytes left or the
  // table's limit (nothing is added then) or a record is cut short (the records before it stay).
  bool Read(CBaseStreamIn& in);
  // The shared texture of the name, loaded on first use; a name that would leave the data folder gets
  // the display's placeholder.
  CDspStdTexture* GetTexture(const std::string& name);
  // Exact, case-sensitive; null when absent.
  const CGroundMaterial* FindByName(const std::string& name) const;
  const CGroundMaterial* GetByIndex(uint32_t index) const;
  size_t GetCount() const { return m_records.size(); }
  size_t GetTextureCount() const { return m_textures.size(); }

 private:
  std::map<std::string, std::unique_ptr<CDspStdTexture>> m_textures;
  std::vector<std::unique_ptr<CGroundMaterial>> m_records;
};

// A texture by a name that came from data: names that would leave the data folder load nothing and get
// the placeholder. Format code 26, as every terrain texture.
std::unique_ptr<CDspStdTexture> LoadTerrainTexture(const std::string& name);

}  // namespace PatchGround

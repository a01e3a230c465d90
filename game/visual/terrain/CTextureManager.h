// The layer textures a level's terrain patterns name by index, with the three default textures that
// stand in for absent entries and for indices that name none.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CBaseProgress;
class CBaseStreamIn;
class CDspStdTexture;

namespace PatchGround {

class CTextureManager {
 public:
  enum Channel { kColour = 0, kNormal = 1, kMask = 2 };

  // Loads the defaults by name, then reads the texture table. Check IsValid: false when the stream ends
  // early or its count does not fit the bytes left.
  CTextureManager(CBaseStreamIn& in, const std::string& colourName, const std::string& normalName,
                  const std::string& maskName, CBaseProgress& progress);
  virtual ~CTextureManager();
  CTextureManager(const CTextureManager&) = delete;
  CTextureManager& operator=(const CTextureManager&) = delete;

  bool IsValid() const { return m_valid; }
  // "" when index, taken as signed 16 bits, is negative or not below the count.
  std::string GetTextureName(uint32_t index) const;
  // The entry's texture, else the channel's default.
  CDspStdTexture* GetLayerTexture(int channel, int32_t index) const;
  size_t GetCount() const { return m_entries.size(); }
  CDspStdTexture* GetDefault(int channel) const;

 private:
  struct Entry {
    std::string name = "<unused>";
    std::unique_ptr<CDspStdTexture> texture;
  };
  std::vector<Entry> m_entries;
  std::unique_ptr<CDspStdTexture> m_defaults[3];
  bool m_valid = false;
};

}  // namespace PatchGround

// The patterns of a level's terrain: per layer, which textures it shows, how they are scaled, turned and
// shifted over the ground, and the surface value of the physics material under it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CBaseStreamIn;
class CPskMain;

namespace PatchGround {

struct CPattern {
  int16_t colourIndex = -1;
  int16_t normalIndex = -1;
  int16_t maskIndex = -1;
  float angle = 0;               // radians
  float scaleU = 0, scaleV = 0;  // repeats per grid cell
  float offsetU = 0, offsetV = 0;
  std::string physicsMaterial;
  uint32_t surfaceValue = 0;

  // False when the stream ends early or a value is not finite. physics resolves the surface value (of the
  // named material, else of "ground"); without it the value stays 0.
  bool Read(CBaseStreamIn& in, uint8_t version, CPskMain* physics);
};

class CPatternManager {
 public:
  // Reads the pattern table; check IsValid.
  CPatternManager(CBaseStreamIn& in, CPskMain* physics);
  virtual ~CPatternManager() = default;
  // None when index has bit 15 set or is not below the count.
  virtual const CPattern* GetPattern(uint32_t index) const;

  bool IsValid() const { return m_valid; }
  size_t GetCount() const { return m_patterns.size(); }
  uint8_t GetVersion() const { return m_version; }

 private:
  std::vector<CPattern> m_patterns;
  uint8_t m_version = 2;
  bool m_valid = false;
};

}  // namespace PatchGround

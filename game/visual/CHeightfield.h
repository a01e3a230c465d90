// A coarse regular grid of ground heights over the level's x-z plane, for placing the camera.
#pragma once

#include <cstdint>
#include <vector>

class CBaseStreamIn;

namespace Visual {

class CHeightfield {
 public:
  // Reads the heightfield part of the visual section. A count beyond the bytes left reads no samples.
  explicit CHeightfield(CBaseStreamIn& in);
  virtual ~CHeightfield() = default;

  // The bilinear height at world (x, z), indices clamped to the grid. 0 for an empty grid or one whose
  // sample count is not columns x rows (a single sample covers everything).
  float GetHeight(float x, float z) const;

  std::vector<float> heights;
  uint32_t columns = 0;
  uint32_t rows = 0;
  float origin[2] = {0, 0};
  float extent[2] = {0, 0};
  float samplesPerUnit[2] = {0, 0};
};

}  // namespace Visual

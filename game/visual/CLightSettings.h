// The environment of one day/night variant: colours, vectors and cube-texture names that the world view
// turns into its sun, ambient colours, fog and environment cubes.
#pragma once

#include <cstdint>
#include <string>

#include "code_shared/base/CMatColor.h"
#include "code_shared/base/CMatVector3.h"

class CBaseStreamIn;

namespace Visual {

struct CLightSettings {
  uint32_t flags = 1;  // bit 0 the sun, bit 1 distance fog
  CMatColor colors[7] = {{0.5f, 0.5f, 0.7f}, {0.2f, 0.3f, 0.15f}, {1.0f, 1.0f, 1.0f}, {0.5f, 0.6f, 0.8f},
                         {1.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 1.0f},  {1.0f, 0.0f, 1.0f}};
  CMatVector3 vectors[7] = {{0.8164966f, -0.4082483f, 0.4082483f},
                            {250.0f, 2000.0f, 0.0f},
                            {-200.0f, 200.0f, 0.0f},
                            {0.0f, -100.0f, 0.0f},
                            {0.0f, 0.0f, 0.0f},
                            {0.0f, 0.0f, 0.0f},
                            {0.0f, 0.0f, 0.0f}};
  std::string names[5];

  // Colours, vectors, names, flags; false (nothing changed) when the record is cut.
  bool Read(CBaseStreamIn& in);
};

}  // namespace Visual

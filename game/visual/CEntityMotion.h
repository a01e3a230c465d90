// A rotation (Euler angles, radians) and a move on top of an entity's placement, with a seventh value the
// actions carry along.
#pragma once

namespace Visual {

struct CEntityMotion {
  float rotation[3] = {0.0f, 0.0f, 0.0f};
  float move[3] = {0.0f, 0.0f, 0.0f};
  float extra = 0.0f;
};

}  // namespace Visual

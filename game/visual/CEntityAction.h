// Something an entity does over time to its offset from its placement; the entity runs the front one of
// its queue each frame.
#pragma once

#include "code_shared/base/CBaseSmallObject.h"
#include "game/visual/CEntityMotion.h"

namespace Visual {

class CEntityAction : public CBaseSmallObject {
 public:
  ~CEntityAction() override = default;
  // seconds: frame time; offset in and out. False once finished.
  virtual bool Update(float seconds, CEntityMotion& offset) = 0;
};

}  // namespace Visual

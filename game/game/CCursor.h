// The cursor operations the presentation chooses the mouse cursor with; the client implements them.
#pragma once

namespace Game::BK {

class CCursor {
 public:
  virtual ~CCursor() = default;
  // Chooses a shape by index; answers the cursor resource id of that shape.
  virtual int SetShape(int index) = 0;
  virtual void SetLocked(bool locked) = 0;
  virtual void SetHidden(bool hidden) = 0;
};

}  // namespace Game::BK

// The second base of a soldier: what perception may change on it without knowing the soldier class.
#pragma once

namespace Logic::BK {

class IPlayer {
 public:
  virtual void SetPerceptionRangeFactor(float value) = 0;
  virtual ~IPlayer() = default;
};

}  // namespace Logic::BK

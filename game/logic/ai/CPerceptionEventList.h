// The level's pending perception events (noises, calls). Their handling comes with the perception
// rules; the level steps the list after it refreshed its has-enemies flag.
#pragma once

namespace Logic::BK {

class CCombat;

class CPerceptionEventList {
 public:
  void Update(CCombat&, float) {}
};

}  // namespace Logic::BK

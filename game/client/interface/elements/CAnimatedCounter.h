// A number that runs toward its target a tenth of the way each step (at least one), as the money shows.
#pragma once

#include <cstdint>

namespace Client::Interface {

struct CAnimatedCounter {
  void Step();

  bool jump = false;
  int32_t shown = 0;
  int32_t target = 0;
};

}  // namespace Client::Interface

// One vertex program family per process for a kind, with a use count: the first holder constructs it with
// its manager, the last release destroys it.
#pragma once

#include <memory>
#include <new>

namespace glowcraft {

class CGcxManager;

template <typename Family>
class GcxSharedVertexFamily {
 public:
  static void Acquire(CGcxManager* manager) {
    State& s = Get();
    if (s.uses == 0 && manager) s.family.reset(new (std::nothrow) Family(*manager));
    ++s.uses;
  }
  static void Release() {
    State& s = Get();
    if (s.uses < 2) {
      s.family.reset();
      s.uses = 0;
    } else {
      --s.uses;
    }
  }
  static Family* Current() { return Get().family.get(); }
  static int Uses() { return Get().uses; }

 private:
  struct State {
    std::unique_ptr<Family> family;
    int uses = 0;
  };
  static State& Get() {
    static State shared;
    return shared;
  }
};

}  // namespace glowcraft

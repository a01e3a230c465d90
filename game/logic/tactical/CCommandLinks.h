// The lines of linked commands of several soldiers that must start in the same step. Linking, the
// release and the dissolving of lines come with the link rules; the army steps it each running step.
#pragma once

namespace Logic::BK {

class CCombat;

class CCommandLinks {
 public:
  void Update(CCombat*) {}
  void Clear() {}
};

}  // namespace Logic::BK

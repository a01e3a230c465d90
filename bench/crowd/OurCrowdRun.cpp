// Our crowd library on the side-by-side scene.
#include "CrowdBenchScene.h"
#include "engine/physics/navigation/crowd/CNavCrowd.h"

namespace {

struct COurCrowdBenchTraits {
  using Crowd = Navigation::Crowd::dtCrowd;
  using Params = Navigation::Crowd::dtCrowdAgentParams;
  using Preset = Navigation::Crowd::dtObstacleAvoidanceParams;
  static Crowd* Alloc() { return Navigation::Crowd::dtAllocCrowd(); }
  static void Free(Crowd* crowd) { Navigation::Crowd::dtFreeCrowd(crowd); }
  // Movement type 0 keeps Detour's default filters, as the packaged crowd's filter 0.
  static void UseDefaultFilter(Params& params) { params.movementType = 0; }
};

}  // namespace

std::unique_ptr<CCrowdBenchRun> MakeOurCrowdBenchRun(const CCrowdBenchScene& scene) {
  return std::make_unique<CCrowdBenchRunOf<COurCrowdBenchTraits>>(scene);
}

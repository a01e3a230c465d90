// The packaged crowd (recastnavigation's DetourCrowd) on the side-by-side scene. Only this benchmark
// links it; bench/CMakeLists.txt fails the configure if any other target does.
#include "CrowdBenchScene.h"
#include "DetourCrowd.h"

namespace {

struct CPackagedCrowdBenchTraits {
  using Crowd = ::dtCrowd;
  using Params = ::dtCrowdAgentParams;
  using Preset = ::dtObstacleAvoidanceParams;
  static Crowd* Alloc() { return ::dtAllocCrowd(); }
  static void Free(Crowd* crowd) { ::dtFreeCrowd(crowd); }
  static void UseDefaultFilter(Params& params) { params.queryFilterType = 0; }
};

}  // namespace

std::unique_ptr<CCrowdBenchRun> MakePackagedCrowdBenchRun(const CCrowdBenchScene& scene) {
  return std::make_unique<CCrowdBenchRunOf<CPackagedCrowdBenchTraits>>(scene);
}

// Feeds arbitrary text to the physics description script reader, then builds a ragdoll from what it read
// and lets it fall for a step.
#include <string>
#include <vector>

#include "cmake/FuzzTarget.h"
#include "engine/physics/CPskRagdoll.h"
#include "engine/physics/CPskRagdollLayout.h"
#include "engine/physics/nx/CPskMainNX.h"

namespace {

// A fresh back end now and then, so tables that only grow stay small.
CPskMainNX* FuzzScriptMain() {
  static CPskMainNX* main = nullptr;
  static int uses = 0;
  if (main && ++uses % 256 == 0) {
    main->Release();
    main = nullptr;
  }
  if (!main) main = new CPskMainNX(CMatVector3(0, -92, 0), "eng");
  return main;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CPskMainNX* main = FuzzScriptMain();
  const std::string text(reinterpret_cast<const char*>(data), size);
  CPskRagdollLayout layout(*main, text);
  for (const auto& [name, index] : layout.GetBodyNames())
    if (index < 0 || size_t(index) >= layout.GetBodies().size()) __builtin_trap();
  {
    CPskRagdoll ragdoll(layout, CMatMatrix43(CMatMatrix33(), CMatVector3(0, 10, 0)));
    main->Simulate(1.0f / 60.0f);
    ragdoll.AreBodiesSleeping(int(ragdoll.GetBodies().size()));
  }
  return 0;
}

void EfFuzzSeeds(std::vector<std::string>& seeds) {
  seeds.push_back(R"(material("flesh") { restitution 0.2 staticFriction 0.5 0.5 dynamicFriction 0.4 -1 }
actor("Torso", 0 10 0, 0 90 0) { box("flesh", 0 0 0, 0.2 0.3 0.1) { Rotate 0 0 45 } mass 10 lineardamping 0.1 }
actor("Head", 0 10.5 0) { sphere("flesh", 0 0 0, 0.1) capsule("flesh", 0 0 0, 0.05, 0.1) massposition 0 0.1 0 }
joint("neck", spherical, "torso", "head") { anchor 0 10.4 0 axis 0 1 0 setswing 0.25 1 0 settwist -0.1 1 0 0.1 1 0 }
joint("hinge", revolute, "torso", "head") { anchor 0 10.4 0 axis 1 0 0 angularlimits -45 45 setprojection 1 }
)");
  seeds.push_back(
      "actor(\"a\", 0 0 0) { kinematic freezeAxis 1 userdata 3 density 2 }\njoint(\"j\", prismatic, \"a\", "
      "\"a\") {}");
}

// Feeds arbitrary bytes to the two ragdoll binding readers, one stream after the other (the first byte
// picks the byte order), then drives a small ragdoll and skeleton with whatever they accept.
#include <memory>
#include <string>
#include <vector>

#include "cmake/FuzzTarget.h"
#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "engine/physics/CPskRagdoll.h"
#include "engine/physics/CPskRagdollBoneMap.h"
#include "engine/physics/CPskRagdollLayout.h"
#include "engine/physics/nx/CPskMainNX.h"
#include "engine/scene/CAniSkeleton.h"
#include "engine/scene/CAniSkeletonPose.h"
#include "tools/ragdollbinding/CFmtRagdollBindingWriter.h"

namespace {

struct FuzzBindingWorld {
  FuzzBindingWorld()
      : main(new CPskMainNX(CMatVector3(0, -92, 0), "eng")),
        layout(*main, R"(material("m") {}
actor("a", 0 0 0) { box("m", 0 0 0, 0.1 0.1 0.1) mass 1 }
actor("b", 0.5 0 0) { box("m", 0 0 0, 0.1 0.1 0.1) mass 1 }
joint("j", spherical, "a", "b") { anchor 0.25 0 0 }
joint("k", prismatic, "a", "b") {})"),
        skeleton({-1, 0, 1}),
        pose(skeleton) {}
  // Members are initialised in this order: layout needs main, and pose needs skeleton, so they
  // must not be rearranged.
  CPskMainNX* main;
  CPskRagdollLayout layout;
  CAniSkeleton skeleton;
  CAniSkeletonPose pose;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Built once and shared by the inputs that follow, since creating a physics back end for each
  // would be slow.
  static FuzzBindingWorld* world = new FuzzBindingWorld;
  if (size == 0) return 0;
  // Bit 0 of the first byte picks the byte order and bit 1 becomes the last argument of Init
  // below; the streams start at the second byte.
  CBaseMemoryStreamIn in(data + 1, uint32_t(size - 1), false, (data[0] & 1) != 0);
  // Both readers take from the same stream, so the bone map has to be read before the skeleton
  // layout.
  CPskRagdollBoneMap map(in);
  CPskRagdollAniSkeletonLayout binding(in);
  CPskRagdollBlend blend;
  const bool built =
      blend.Init(&world->pose, world->layout, binding, map, CMatMatrix43(), 0.1f, (data[0] & 2) != 0);
  // Init must succeed exactly when both readers accepted their data; a mismatch either way is
  // reported as a crash.
  if (built != (map.IsValid() && binding.IsValid())) __builtin_trap();
  if (!built) return 0;
  for (int i = 0; i < 3; ++i) {
    world->main->Simulate(1.0f / 60.0f);
    // The last argument runs false, true, false over the three steps, so both settings are used
    // before Activate.
    blend.Update(CMatMatrix43(), 1.0f / 60.0f, true, (i & 1) != 0);
  }
  blend.Activate();
  blend.Update(CMatMatrix43(), 1.0f / 60.0f, true, true);
  blend.Deactivate();
  return 0;
}

void EfFuzzSeeds(std::vector<std::string>& seeds) {
  CFmtRagdollBinding b;
  b.bones.resize(3);
  b.bones[0].items = {{1, 0, 1, 0}};
  b.bones[1].items = {{1, 1, 0.5f, 0}, {1, 0, 0.5f, 0}};
  b.bodies.resize(2);
  b.bodies[0].version = 1;
  b.bodies[0].items = {{1, 0, {0, 0}, 0}, {1, 1, {0, 0}, 0}};
  b.bodies[1].items = {{2, 2, {0, 0}, 1}};
  for (int key : {0, 1, 2, 5}) {
    CFmtBomBind bind;
    bind.key = key;
    bind.pairs = {{1, key, 1}};
    b.binds.push_back(bind);
  }
  // The four values cover both bits of the first byte. Bit 0 also picks the order the binding is
  // written in, so that reader and writer agree.
  for (uint8_t flags : {0, 1, 2, 3}) {
    const std::vector<uint8_t> bytes = CFmtRagdollBindingWriter::Write(b, (flags & 1) != 0);
    std::string seed(1, char(flags));
    seed.append(bytes.begin(), bytes.end());
    seeds.push_back(seed);
  }
}

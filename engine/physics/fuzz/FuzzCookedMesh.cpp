// Feeds arbitrary bytes to the cooked-mesh reader, then uses whatever mesh it accepts.
#include <vector>

#include "cmake/FuzzTarget.h"
#include "engine/physics/nx/CPskMemoryReadBufferNX.h"
#include "engine/physics/nx/CPskTriangleMeshNX.h"
#include "platform/physx/NxPhysics.h"
#include "tools/cookedmesh/CFmtCookedMeshWriter.h"

namespace {

// Created on the first call and kept for the whole process, so the inputs share one SDK.
NxPhysicsSDK* Sdk() {
  static NxPhysicsSDK* sdk = [] {
    NxSDKCreateError error;
    return NxCreatePhysicsSDK(NX_PHYSICS_SDK_VERSION, nullptr, nullptr, NxPhysicsSDKDesc{}, &error, "fuzz");
  }();
  return sdk;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  NxPhysicsSDK* sdk = Sdk();
  CPskMemoryReadBufferNX in(data, uint32_t(size));
  CPskTriangleMeshNX mesh(sdk, sdk->createTriangleMesh(in));
  std::vector<int32_t> indices;
  std::vector<CMatVector3> vertices;
  mesh.GetIndices(indices);
  mesh.GetVertices(vertices);
  // An accepted mesh must not name a vertex it does not have: with 4 vertices, index 4 already
  // traps.
  for (int32_t i : indices)
    if (i < 0 || size_t(i) >= vertices.size()) __builtin_trap();
  // Runs one past the last page on purpose, so the fallback box for a page at the count is
  // exercised too.
  for (uint32_t p = 0; p <= mesh.GetPageCount(); ++p) mesh.GetPageBounds(p);
  return 0;
}

void EfFuzzSeeds(std::vector<std::string>& seeds) {
  // One seed per index width, each a square of two triangles; only the 16-bit one carries
  // materials, which covers both forms.
  for (bool index16 : {false, true}) {
    CFmtCookedMesh m;
    m.vertices = {0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 1};
    m.indices = {0, 1, 2, 2, 1, 3};
    if (index16) m.materials = {1, 2};
    m.index16 = index16;
    m.trianglesPerPage = 1;
    const std::vector<uint8_t> bytes = CFmtCookedMeshWriter::Write(m);
    seeds.emplace_back(bytes.begin(), bytes.end());
  }
}

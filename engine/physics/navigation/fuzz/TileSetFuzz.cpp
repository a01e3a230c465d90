// Feeds arbitrary bytes to the navigation block reader, plain and byte-swapped, and runs every query the
// AI makes and a few crowd updates on whatever is accepted: a damaged level must not hang the game.
#include <cstring>
#include <memory>

#include "cmake/FuzzTarget.h"
#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "engine/physics/navigation/CNavMeshRECAST.h"
#include "engine/physics/navigation/CNavMoveEntities.h"
#include "platform/win32/WinCrt.h"
#include "tools/navbuild/CNavBuild.h"

namespace {

// The queries over the seed's floor (0..40 x 0..40), from its middle and from inside each tile.
void TileSetFuzzQueries(Navigation::CNavMeshRECAST& mesh) {
  const CMatVector3 centres[] = {{20, 0, 20}, {10, 0, 10}, {30, 0, 30}, {5, 0, 35}};
  Win32::srand(1);
  for (const CMatVector3& c : centres) {
    CMatVector3 p = c;
    uint32_t ref = 0;
    mesh.FindNearestPoint(p, ref, 0, CMatVector3(50, 50, 50));
    mesh.QueryPolygons(c, 100, 0, false);
    float fraction = 0;
    mesh.Raycast(c, CMatVector3(40 - c.x, 0, 40 - c.z), fraction, 0, 8);
    mesh.Raycast(c, CMatVector3(c.x + 1.697f, 0, c.z - 1.697f), fraction, 0, 8);
    std::vector<Navigation::CNavPathPoint> path = {
        Navigation::CNavPathPoint(c, 0), Navigation::CNavPathPoint(CMatVector3(40 - c.z, 0, c.x), 0)};
    mesh.FindPathBetween(path, 0);
    float distance = 0;
    CMatVector3 hit, normal;
    mesh.GetDistanceToWall(c, distance, hit, normal, 30, 0);
    for (int i = 0; i < 4; ++i) {
      CMatVector3 out;
      mesh.GetRandomPointAround(out, c, 30, 0);
    }
    std::vector<Navigation::CNavPoint> points;
    mesh.CollectSamplePoints(c, 30, 0, 5, points);
  }
  std::unique_ptr<Navigation::CNavMoveEntities> crowd(mesh.CreateMoveEntities());
  Navigation::CNavMoveEntity* agents[2] = {crowd->AddEntity(0, centres[1]), crowd->AddEntity(0, centres[2])};
  for (int i = 0; i < 2; ++i) {
    if (!agents[i]) continue;
    CMatVector3 target = centres[2 - i];
    agents[i]->RequestMoveTarget(target);
  }
  for (int step = 0; step < 5; ++step) crowd->Update(0.1f);
  for (Navigation::CNavMoveEntity* a : agents)
    if (a) a->Release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Navigation::CNavMeshRECAST mesh("fuzz");
  if (size > 1u << 20) return 0;
  // Big-endian data starts with the zero high byte of its version.
  const bool swap = size > 0 && data[0] == 0;
  CBaseMemoryStreamIn in(data, static_cast<uint32_t>(size), false, swap);
  if (mesh.Load(in, "", 0)) TileSetFuzzQueries(mesh);
  return 0;
}

void EfFuzzSeeds(std::vector<std::string>& seeds) {
  for (bool big : {false, true}) {
    CNavBuild build;
    CNavBuildBox floor;
    floor.min[0] = 0, floor.min[1] = -1, floor.min[2] = 0;
    floor.max[0] = 40, floor.max[1] = 0, floor.max[2] = 40;
    build.AddBox(floor);
    CNavBuildSettings settings;
    settings.tileCells = 20;
    const std::vector<uint8_t> bytes = build.BuildNavigationFile(settings, big);
    seeds.emplace_back(bytes.begin(), bytes.end());
    if (big && bytes.size() > 556) {
      // Vertex 1 of tile 1 with z = -0: a collapsed polygon whose ray walk once never ended.
      std::string flipped(bytes.begin(), bytes.end());
      flipped[556] = static_cast<char>(0x80);
      seeds.push_back(flipped);
    }
  }
}

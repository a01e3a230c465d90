// Fuzz target of the patch terrain: the bytes hold a ".deg" file and a level's terrain section, read
// through the terrain main on the recording display and the physics back end. What they feed then runs:
// frames from four cameras, heights across every border sample, a decal query and the bake's overlays,
// a dynamic decal, and a sphere dropped onto the height fields for ten steps. Each input gets a time budget.
#include <chrono>
#include <memory>
#include <vector>

#include "cmake/FuzzTarget.h"
#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CMatMatrix43.h"
#include "engine/display/CDspMeshGrids.h"
#include "engine/display/CDspView.h"
#include "engine/display/dx9/CDspMainDX9.h"
#include "engine/physics/CPskActor.h"
#include "engine/physics/CPskActorLayout.h"
#include "engine/physics/nx/CPskMainNX.h"
#include "game/visual/terrain/CBakeAtlas.h"
#include "game/visual/terrain/CBakeRecord.h"
#include "game/visual/terrain/CDecalManager.h"
#include "game/visual/terrain/CDynamicDecalList.h"
#include "game/visual/terrain/CMain.h"
#include "game/visual/terrain/CPatchInstance.h"
#include "game/visual/terrain/CWorld.h"
#include "game/visual/terrain/tests/TerrainCamera.h"
#include "platform/d3d9/recording/D3D9Recording.h"
#include "tools/visualwriter/CFmtTerrainWriter.h"

namespace {

// Keeps one display, screen view and physics main for the life of the process and runs inputs
// against them, while the terrain main is made anew for each input. The seed function writes the
// layout that the entry point takes apart: a variant byte, a two-byte length with the low byte
// first, the ground materials, then the terrain section. Later stages use what earlier ones left
// behind, such as the visible list of the last camera. A failed load, a centre that is not finite
// or a passed deadline ends an input early.
struct TerrainFuzzWorld {
  CDspView* view = nullptr;
  CPskMainNX* physics = nullptr;
  std::unique_ptr<CDspMeshGrids> grids;
  TerrainFuzzWorld() {
    D3D9Rec::ResetScript();
    D3D9Rec::CurrentScript().logEnabled = false;
    // A failed start leaves view and physics null, which the entry point tests before it uses
    // either.
    if (!CDspMain::Create(nullptr, nullptr, false) || !CDspMain::Get()->Initialize(CDspDisplaySettings()))
      return;
    view = CDspMain::Get()->CreateScreenView(0, 0xFFFFFFFF);
    physics = new CPskMainNX(CMatVector3(0, -9.81f, 0), "eng");
    grids = std::make_unique<CDspMeshGrids>(4096, 8);
  }
  CDspViewFrustum Camera(const CMatVector3& eye, const CMatVector3& target) {
    return TerrainCameraFrustum(*view, eye, target, 3000.0f);
  }
};

}  // namespace

void EfFuzzSeeds(std::vector<std::string>& seeds) {
  const std::vector<uint8_t> deg = CFmtTerrainWriter::WriteGroundMaterials(
      {{0, "blood", "b", "b_n", 0, 0, 8, 8, 2, 2, 1}, {1, "scorch", "s", "s_n", 0, 0, 8, 8, 3, 3, 0}});
  CFmtTerrainWorld w;
  w.patterns.patterns.resize(2);
  w.textures.names = {"grass", ""};
  w.masks.records.resize(2);
  w.lightMaps.sets = {{CFmtTerrainLightMaps::Record{}, CFmtTerrainLightMaps::Record{}}};
  for (uint32_t i = 0; i < 2; ++i) {
    CFmtTerrainPatch p;
    p.id = i + 1;
    p.columns = 4;
    p.rows = 3;
    p.origin[0] = 20.0f * float(i);
    // A patch of 4 by 3 cells has (4 + 1) * (3 + 1) = 20 height samples but only 4 * 3 = 12 cell
    // layers.
    p.heights.resize(20);
    for (size_t k = 0; k < p.heights.size(); ++k) p.heights[k] = int16_t(k * 13);
    p.cellLayers.assign(12, uint8_t(i));
    // Ids are 1 and 2, so 2 - i makes each patch name the other as its neighbour.
    p.neighbours = {2 - i};
    p.links.assign(14, {0, 1, 255, 0});
    p.FitBox();
    w.patches.push_back(p);
  }
  w.decals.materials = {{1, "m", "m_n"}};
  w.decals.templates.push_back({});
  w.decals.templates[0].material = 1;
  w.decals.decals = {{}, {}};
  // Mask 2 is the bit of variant 1. The seed's first byte selects variant 0, which drops this
  // decal; changing that one byte to 1 brings it in.
  w.decals.decals[1].variantMask = 2;
  const std::vector<uint8_t> section = CFmtTerrainWriter::WriteWorld(w);
  std::string seed(1, char(0));
  seed += char(deg.size() & 0xFF);
  seed += char(deg.size() >> 8);
  seed.append(deg.begin(), deg.end());
  seed.append(section.begin(), section.end());
  seeds.push_back(seed);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TerrainFuzzWorld world;
  // The header takes three bytes, so a shorter input would be read past its end and size - 3 would
  // wrap around.
  if (!world.view || !world.physics || size < 3) return 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  const uint8_t variant = data[0] % 4;
  // The stored length is cut to the bytes that are there: bytes 0x10 and 0x01 ask for 272, but an
  // input of 103 bytes gives 100 and leaves the terrain section empty.
  const size_t degSize = std::min<size_t>(size - 3, size_t(data[1]) | size_t(data[2]) << 8);
  PatchGround::CMain main(world.grids.get(), "c", "n", "m", 1, 5.0f, 819.175f,
                          PatchGround::CBakeSettings(1, 25), world.physics);
  CBaseMemoryStreamIn deg(data + 3, uint32_t(degSize), false, false);
  // The result is ignored on purpose of coverage: a damaged table keeps its whole records, and the
  // terrain section is read either way.
  main.LoadGroundMaterials(deg);
  CBaseMemoryStreamIn in(data + 3 + degSize, uint32_t(size - 3 - degSize), false, false);
  if (!main.LoadFromLevel(in, nullptr, variant)) return 0;
  PatchGround::CWorld& terrain = *main.GetWorld();
  const CMatBox bounds = terrain.GetBounds();
  const CMatVector3 centre = bounds.GetCenter();
  // The centre goes into the cameras, the dynamic decal and the ball's pose, so it has to be
  // finite from here on.
  if (!std::isfinite(centre.x) || !std::isfinite(centre.y) || !std::isfinite(centre.z)) return 0;
  for (const CMatVector3& eye :
       {CMatVector3(centre.x, centre.y + 200, centre.z - 150), CMatVector3(bounds.min.x - 50, 30, centre.z),
        CMatVector3(centre.x, centre.y + 2000, centre.z + 1),
        CMatVector3(bounds.max.x + 900, 5, bounds.max.z + 900)}) {
    main.PrepareFrame(world.Camera(eye, centre), 255);
    // Stands in for the bake by handing out atlas rectangles. Instances that leave the view of a
    // later camera then still hold one, which is what puts them on the hidden list.
    for (PatchGround::CPatchInstance* instance : main.GetVisible())
      if (instance->GetAtlasHandle() < 0) instance->SetAtlasHandle(main.GetAtlas().Allocate(64, 64));
    if (std::chrono::steady_clock::now() > deadline) return 0;
  }
  int64_t sum = 0;
  for (const PatchGround::CPatch* p : terrain.GetPatches()) {
    const int C = p->GetColumns(), R = p->GetRows();
    // Walks the border samples and one ring outside them. With 4 columns and 3 rows that is 7 * 6
    // = 42 positions less the 3 * 2 inner ones, so 36 reads.
    for (int r = -1; r <= R + 1; ++r)
      for (int c = -1; c <= C + 1; ++c)
        if (r <= 0 || r >= R || c <= 0 || c >= C) sum += p->GetHeight(c, r);
    if (std::chrono::steady_clock::now() > deadline) return 0;
  }
  std::vector<PatchGround::CDecal*> found;
  if (terrain.GetDecals()) terrain.GetDecals()->Query(bounds, found);
  // The low bit of the height sum picks ground material 0 or 1, which also gives the reads above a
  // use. If the table lacks that material, Add returns 0 and the later Remove does nothing.
  const uint32_t decal = terrain.GetDynamicDecals().Add(uint32_t(sum & 1), centre.x, centre.z, 0.5f, 1, 1,
                                                        -1e6f, 1e6f, 1, 0, 0, 0, 0, true);
  if (!main.GetVisible().empty()) {
    PatchGround::CBakeRecord record(main.GetVisible()[0], terrain.GetPatterns(), 5.0f, terrain.GetTextures(),
                                    1.0f / 256, 1.0f / 256);
    if (terrain.GetDecals()) record.CollectDecals(*terrain.GetDecals(), variant);
    record.CollectDynamicDecals(terrain.GetDynamicDecals());
  }
  // Removal waits until the bake record has collected the dynamic decals; earlier, the record
  // would not see this one.
  terrain.GetDynamicDecals().Remove(decal);
  // A ball dropped over the middle.
  CPskActorLayout* layout = world.physics->CreateActorLayout("ball", false, false, 10);
  CMatMatrix43 pose;
  pose.SetIdentityTransform();
  layout->AddSphere(main.GetPhysicsMaterial(), 1.0f, pose);
  layout->SetDensity(1.0f);
  // The ball's centre starts 5 above the top of the bounds, capped at 1e6 for very tall boxes.
  pose.translation = CMatVector3(centre.x, std::min(bounds.max.y + 5.0f, 1e6f), centre.z);
  CPskActor* ball = world.physics->CreateActor(layout, pose);
  for (int step = 0; step < 10 && std::chrono::steady_clock::now() < deadline; ++step)
    world.physics->Simulate(1.0f / 60.0f);
  // The physics main is shared between inputs, so the ball and its layout must be released here or
  // they would pile up in it.
  if (ball) ball->Release();
  layout->Release();
  main.ReleaseWorld();
  return 0;
}

// What the terrain's tests share: the recording display, the physics back end, a terrain main over them,
// fixtures written by the tools' terrain writer, a recording progress and cameras.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseProgress.h"
#include "code_shared/base/CMatMatrix43.h"
#include "engine/display/CDspMeshGrids.h"
#include "engine/display/CDspView.h"
#include "engine/display/tests/DisplayFixture.h"
#include "engine/physics/nx/CPskMainNX.h"
#include "game/visual/terrain/CMain.h"
#include "game/visual/terrain/CWorld.h"
#include "game/visual/terrain/tests/TerrainCamera.h"
#include "tools/visualwriter/CFmtTerrainWriter.h"

// Every notification: the label, the step's progress and its weight.
class TerrainProgress : public CBaseProgress {
 public:
  struct Event {
    std::string label;
    float current, weight;
  };
  void OnProgress() override { events.push_back({GetLabel(), GetCurrent(), GetWeight()}); }
  size_t Count(const std::string& label) const {
    size_t n = 0;
    for (const Event& e : events) n += e.label == label;
    return n;
  }
  std::vector<Event> events;
};

class TerrainTest : public DisplayTest {
 public:
  // A patch of columns x rows cells at (x, z) whose sample (c, r) is height(c, r), with its box fitted.
  static CFmtTerrainPatch Patch(uint32_t id, uint8_t columns, uint8_t rows, float x, float z,
                                int16_t (*height)(int, int) = nullptr, float y = 0.0f);

 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    ASSERT_TRUE(MakeDisplay());
    physics = new CPskMainNX(CMatVector3(0, -9.81f, 0), "eng");
    ASSERT_TRUE(physics->IsInitialized());
    grids = std::make_unique<CDspMeshGrids>(4096, 8);
  }
  void TearDown() override {
    if (view) view->Release();
    main.reset();
    grids.reset();
    if (physics) physics->Release();
    DisplayTest::TearDown();
  }

  // The terrain main as the visual system makes it, with pages atlas pages.
  PatchGround::CMain& Main(int32_t pages = 2) {
    main = std::make_unique<PatchGround::CMain>(grids.get(), "terrain_test_color", "terrain_test_normal",
                                                "terrain_test_mask", 1, 5.0f, 819.175f,
                                                PatchGround::CBakeSettings(pages, 25), physics);
    return *main;
  }
  bool Load(const std::vector<uint8_t>& bytes, uint8_t variant = 0) {
    if (!main) Main();
    CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
    const bool ok = main->LoadFromLevel(in, &progress, variant);
    consumed = in.Tell();
    return ok;
  }
  bool Load(const CFmtTerrainWorld& world, uint8_t variant = 0) {
    return Load(CFmtTerrainWriter::WriteWorld(world), variant);
  }
  PatchGround::CWorld& World() { return *main->GetWorld(); }

  // Patterns and textures enough for patches that name pattern 0.
  static CFmtTerrainWorld OneLayerWorld() {
    CFmtTerrainWorld w;
    w.patterns.patterns.push_back(CFmtTerrainPattern{});
    return w;
  }

  // A perspective camera at eye looking at target.
  CDspViewFrustum Camera(const CMatVector3& eye, const CMatVector3& target, float farDistance = 2000.0f);

  CPskMainNX* physics = nullptr;
  std::unique_ptr<CDspMeshGrids> grids;
  std::unique_ptr<PatchGround::CMain> main;
  TerrainProgress progress;
  CDspView* view = nullptr;
  uint32_t consumed = 0;
};

inline CFmtTerrainPatch TerrainTest::Patch(uint32_t id, uint8_t columns, uint8_t rows, float x, float z,
                                           int16_t (*height)(int, int), float y) {
  CFmtTerrainPatch p;
  p.id = id;
  p.columns = columns;
  p.rows = rows;
  p.origin[0] = x;
  p.origin[1] = y;
  p.origin[2] = z;
  for (int r = 0; r <= rows; ++r)
    for (int c = 0; c <= columns; ++c) p.heights.push_back(height ? height(c, r) : int16_t(0));
  p.cellLayers.assign(size_t(columns) * rows, 0);
  p.links.assign(2 * size_t(columns) + 2 * size_t(rows), {255, 0, 255, 0});
  p.FitBox();
  p.boxMin[1] += y;
  p.boxMax[1] += y;
  return p;
}

inline CDspViewFrustum TerrainTest::Camera(const CMatVector3& eye, const CMatVector3& target,
                                           float farDistance) {
  if (view == nullptr) view = display->CreateScreenView(0, 0xFFFFFFFF);
  return TerrainCameraFrustum(*view, eye, target, farDistance);
}

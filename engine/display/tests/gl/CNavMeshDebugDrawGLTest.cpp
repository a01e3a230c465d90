// The nav mesh's debug view on the GL face: a test level seen from above tints its polygons.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "DetourNavMesh.h"
#include "engine/display/CDspView.h"
#include "engine/display/tests/gl/DisplayGLHarness.h"
#include "engine/physics/navigation/CNavMeshRecastDebugDraw.h"
#include "engine/physics/navigation/tests/NavTestLevel.h"

// The test level seen from above: a floor pixel is the black clear under two blends at Detour's polygon alpha
// (64), first its area's colour, then the highlight's black over every polygon its flags pick.
TEST(NavDebugDrawGLTest, NavMeshFromAboveTintsItsPolygons) {
  if (!DisplayServer::Ensure() || !D3D9GL::Available()) {
    if (std::getenv("CI")) FAIL() << "The GL face cannot start (no Xvfb and no EGL display) under CI";
    GTEST_SKIP() << "No X server (Xvfb) and no EGL display: the GL face cannot be tested here";
  }
  CDspMainDX9* display = StartDisplayOnGLFace(96, 64);
  ASSERT_NE(display, nullptr);
  ASSERT_TRUE(display->BeginFrame());
  auto mesh = NavTest::LoadLevel(NavTest::TestLevel());
  ASSERT_TRUE(mesh);
  CDspView* view = display->CreateScreenView(0, 1);
  ASSERT_TRUE(view->Begin(1, true, true));
  view->Clear(3, 0xFF000000);
  // Looking straight down at the floor's middle from 300 above (z of the picture runs along -z).
  CMatMatrix43 camera;
  camera.SetLookAt(CMatVector3(100, 0, 50), CMatVector3(100, 300, 50), CMatVector3(0, 0, 1));
  view->SetCamera(camera, 1.2f);
  mesh->DebugDraw(*view);
  EXPECT_TRUE(SaveTestPicture(view));
  const std::vector<uint32_t> pixels = ReadBackBufferPixels(display);
  view->End(nullptr, true);
  ASSERT_EQ(pixels.size(), size_t(96 * 64));

  // Every ground polygon of the level has one area and flags the default highlight (all flags) picks.
  const dtNavMesh* detour = mesh->GetDetourMesh();
  ASSERT_NE(detour, nullptr);
  std::set<unsigned> areas;
  for (int t = 0; t < detour->getMaxTiles(); ++t) {
    const dtMeshTile* tile = detour->getTile(t);
    if (!tile || !tile->header) continue;
    for (int p = 0; p < tile->header->polyCount; ++p) {
      const dtPoly& poly = tile->polys[p];
      if (poly.getType() != DT_POLYTYPE_GROUND) continue;
      areas.insert(poly.getArea());
      EXPECT_NE(poly.flags & mesh->GetDebugDrawer()->GetHighlightFlags(), 0);
    }
  }
  ASSERT_EQ(areas.size(), 1u);
  const unsigned detourColour = mesh->GetDebugDrawer()->areaToCol(*areas.begin());  // red in the low byte
  const float alpha = 64.0f / 255.0f;
  uint32_t expected = 0;
  for (int shift : {0, 8, 16}) {
    const float tinted = float((detourColour >> shift) & 255) * alpha;  // over black
    const float highlighted = tinted * (1.0f - alpha);                  // black over it
    expected = (expected << 8) | uint32_t(highlighted + 0.5f);
  }
  // Floor pixels away from the polygons' edges and the wall.
  for (const auto& at : {std::pair<int, int>{30, 32}, {20, 44}, {70, 36}})
    EXPECT_TRUE(PixelNear(pixels, 96, at.first, at.second, expected, 2));
  view->Release();
  mesh.reset();
  StopDisplayOnGLFace();
}

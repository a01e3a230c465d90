// The nav mesh's debug view on the GL face: a test level seen from above tints its polygons.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/display/CDspView.h"
#include "engine/display/tests/gl/DisplayGLHarness.h"
#include "engine/physics/navigation/tests/NavTestLevel.h"

// The test level seen from above tints the floor's polygons over the black clear.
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
  // The middle of the picture is floor: no longer the clear colour.
  EXPECT_NE(pixels[32 * 96 + 30] & 0xFFFFFF, 0u);
  view->Release();
  mesh.reset();
  StopDisplayOnGLFace();
}

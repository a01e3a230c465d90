// The aiming ribbon and the sight fan on the recording device: the ribbon's vertices, side vector and the
// registers and draw of each frame; the fan's rays cast into a box room, its buffers and its frustum test.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/display/CDspIndices.h"
#include "engine/display/CDspStaticMesh.h"
#include "engine/display/CDspVertices.h"
#include "engine/display/CDspView.h"
#include "engine/display/tests/DisplayFixture.h"
#include "game/game/tactical/CPlayerAimingPreview.h"
#include "game/game/tactical/CPlayerSightPreview.h"
#include "game/game/tests/SightConesRoom.h"

namespace {

using Game::BK::CPlayerAimingPreview;
using Game::BK::CPlayerSightPreview;

// Opens a frame and a screen view for each test, so that Render can be called directly and its
// draws read from the recording device.
class PreviewsOnTheDevice : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    ASSERT_TRUE(MakeDisplay());
    ASSERT_TRUE(display->BeginFrame());
    view = display->CreateScreenView(0, 1);
    ASSERT_TRUE(view->Begin(1, true, true));
    LookAt(CMatVector3(0, 10, 0));
  }
  void TearDown() override {
    // TearDown also runs when an assertion in SetUp has failed, and then the view may not exist.
    if (view) {
      view->End(nullptr, true);
      view->Release();
    }
    DisplayTest::TearDown();
  }
  void LookAt(const CMatVector3& target) {
    CMatMatrix43 camera;
    // The two points are always 150 apart in height and 150 in z, so the viewing direction is the
    // same for every target and only the place changes.
    camera.SetLookAt(target, target + CMatVector3(0, 150, -150), CMatVector3(0, 1, 0));
    view->SetCamera(camera, 1.0f);
  }
  // Reads the device's present state, not the state kept with a draw, so it must be called before
  // anything else writes the registers.
  const float* Register(int index) const { return D3D9Rec::CurrentState()->vertexConstants[index]; }
  static void ExpectRegister(const float* r, const CMatVector4& v, const char* what) {
    EXPECT_FLOAT_EQ(r[0], v.x) << what;
    EXPECT_FLOAT_EQ(r[1], v.y) << what;
    EXPECT_FLOAT_EQ(r[2], v.z) << what;
    EXPECT_FLOAT_EQ(r[3], v.w) << what;
  }

  CDspView* view = nullptr;
};

TEST_F(PreviewsOnTheDevice, AimingRibbonSideVectorAndRegisters) {
  CPlayerAimingPreview aim(0.4f);
  EXPECT_TRUE(aim.IsOverlay());
  EXPECT_TRUE(aim.IsStencilMark());
  EXPECT_EQ(aim.GetCullMode(), 0);
  EXPECT_FALSE(aim.IsVisible());
  // The unit ribbon, written once.
  CDspSimpleVertices& vertices = const_cast<CDspSimpleVertices&>(aim.GetVertices());
  // The cast is there only because locking needs a non-const object; the test reads the data and
  // changes nothing.
  ASSERT_EQ(vertices.GetCount(), 6u);
  void* data = nullptr;
  ASSERT_TRUE(vertices.Lock(&data));
  // Two triangles of three corners, 18 floats in all. x is -1 or 1 for the side and z is 0 or 1
  // along the length; the real ends and the side vector come from registers. The comparison is by
  // bytes, so even -0 in place of 0 would fail.
  const float expected[18] = {-1, 0, 1, 1, 0, 1, -1, 0, 0, 1, 0, 1, 1, 0, 0, -1, 0, 0};
  EXPECT_EQ(std::memcmp(data, expected, sizeof expected), 0);
  vertices.Unlock();
  ExpectRegister(&aim.GetColor(0).x, CMatVector4(0.4f, 0.9f, 0.4f, 0.6f), "colour 0");
  ExpectRegister(&aim.GetColor(1).x, CMatVector4(0.6f, 1.0f, 0.6f, 1.0f), "colour 1");

  struct Case {
    const char* what;
    CMatVector3 start, end;
    CMatVector3 side;
  };
  // The expected side is 0.4 * (-dz, 0, dx) over the horizontal length. For the rising case dz is
  // 20 and the horizontal length 20, which gives -0.4; dividing by the full length of 22.36 would
  // give only -0.358. The last two cases have no horizontal direction, so the side has to be zero.
  const Case cases[] = {
      {"along +x", CMatVector3(0, 5, 0), CMatVector3(30, 5, 0), CMatVector3(0, 0, 0.4f)},
      {"along +z, rising: still half the width across", CMatVector3(0, 5, 0), CMatVector3(0, 15, 20), CMatVector3(-0.4f, 0, 0)},
      {"the same point", CMatVector3(3, 4, 5), CMatVector3(3, 4, 5), CMatVector3(0, 0, 0)},
      {"straight up", CMatVector3(3, 4, 5), CMatVector3(3, 40, 5), CMatVector3(0, 0, 0)},
  };
  for (const Case& c : cases) {
    aim.SetEnds(c.start, c.end);
    EXPECT_NEAR(aim.GetSide().x, c.side.x, 1e-6f) << c.what;
    EXPECT_NEAR(aim.GetSide().y, c.side.y, 1e-6f) << c.what;
    EXPECT_NEAR(aim.GetSide().z, c.side.z, 1e-6f) << c.what;
    EXPECT_EQ(aim.GetSide().w, 0.0f) << c.what;
  }

  aim.SetEnds(CMatVector3(0, 5, 0), CMatVector3(30, 5, 0));
  aim.SetColor(0, CMatVector3(1, 0, 0), 0.7450980f);
  aim.SetColor(1, CMatVector3(0, 0, 1), 0.5f);
  // The register checks for c13 and c14 below also show that this call changed neither colour.
  aim.SetColor(2, CMatVector3(0, 1, 0), 1.0f);  // no third colour
  // Invisible, or visible outside the overlay pass: nothing. Visible in pass 8: one plain draw.
  view->SetPass(8, true);
  // Cleared so that the log holds nothing but what the following Render calls draw.
  Log().Clear();
  aim.Render(*view, nullptr);
  EXPECT_TRUE(Log().draws.empty());
  aim.SetVisible(true);
  view->SetPass(7, true);
  aim.Render(*view, nullptr);
  EXPECT_TRUE(Log().draws.empty());
  view->SetPass(8, true);
  aim.Render(*view, nullptr);
  ASSERT_EQ(Log().draws.size(), 1u);
  const D3D9Rec::DrawRecord& d = Log().draws[0];
  EXPECT_FALSE(d.indexed);
  EXPECT_EQ(d.type, D3DPT_TRIANGLELIST);
  // Six vertices without indices make two triangles, and the stride of 12 is three floats.
  EXPECT_EQ(d.primitiveCount, 2u);
  EXPECT_EQ(d.streams[0].stride, 12u);
  EXPECT_EQ(d.renderStates[D3DRS_CULLMODE], DWORD(D3DCULL_NONE));
  EXPECT_EQ(d.renderStates[D3DRS_ZWRITEENABLE], DWORD(0));
  ExpectRegister(Register(11), CMatVector4(0, 5, 0, 1), "start at c11");
  ExpectRegister(Register(12), CMatVector4(30, 5, 0, 1), "end at c12");
  ExpectRegister(Register(13), CMatVector4(1, 0, 0, 0.7450980f), "colour 0 at c13");
  ExpectRegister(Register(14), CMatVector4(0, 0, 1, 0.5f), "colour 1 at c14");
  ExpectRegister(Register(15), CMatVector4(0, 0, 0.4f, 0), "side at c15");
  // The cull mode goes back to counter-clockwise for what draws next.
  EXPECT_EQ(D3D9Rec::CurrentState()->renderStates[D3DRS_CULLMODE], DWORD(D3DCULL_CCW));
}

TEST_F(PreviewsOnTheDevice, SightFanCastsItsRaysIntoTheRoomAndSkipsWhatTheViewCannotSee) {
  GameTest::CSightRoom room;
  CPlayerSightPreview sight;
  EXPECT_TRUE(sight.IsOverlay());
  EXPECT_EQ(sight.GetCullMode(), 2);
  EXPECT_FLOAT_EQ(sight.GetMaterial().GetAlpha(), 0.25f);
  EXPECT_EQ(sight.GetMesh(), nullptr);
  view->SetPass(8, true);
  // No mesh exists before the first Set, so Render has to cope with its absence.
  Log().Clear();
  sight.Render(*view, nullptr);
  EXPECT_TRUE(Log().draws.empty()) << "nothing set yet";

  // From the room's middle along +x, 60 degrees wide: the middle rays stop at the pillar (x 48), the rest
  // at the walls.
  const CMatVector3 eye(0, 10, 0);
  // The last value is half the opening angle in degrees, while GetViewAngle gives the whole in
  // radians: 2 * 30 degrees = 1.0471976. The range of 500 is well beyond the walls at 100, so it
  // is the room that ends the rays.
  sight.Set({eye, 0.0f, 500.0f, 30.0f});
  EXPECT_NEAR(sight.GetViewAngle(), 1.0471976f, 1e-6f);
  EXPECT_FLOAT_EQ(sight.GetRange(), 500.0f);
  const CDspStaticMesh* mesh = sight.GetMesh();
  ASSERT_NE(mesh, nullptr);
  CDspVertices* vertices = mesh->GetVertices(0);
  CDspIndices* indices = mesh->GetIndices();
  // The eye and 250 ray ends make 251 vertices; neighbouring ends span 249 triangles, or 747
  // indices.
  ASSERT_EQ(vertices->GetCount(), 251u);
  ASSERT_EQ(indices->GetCount(), 747u);
  void* vd = nullptr;
  void* id = nullptr;
  ASSERT_TRUE(vertices->Lock(&vd));
  ASSERT_TRUE(indices->Lock(&id));
  const auto* v = static_cast<const float*>(vd);
  const auto* ix = static_cast<const uint16_t*>(id);
  EXPECT_EQ(CMatVector3(v[0], v[1], v[2]), eye);
  for (int i = 1; i <= 250; ++i) {
    const CMatVector3 p(v[i * 3], v[i * 3 + 1], v[i * 3 + 2]);
    EXPECT_NEAR(p.y, 10.0f, 1e-3f) << i;
    EXPECT_LE(p.x, 100.0f + 1e-3f) << i;
    EXPECT_LE(std::abs(p.z), 100.0f + 1e-3f) << i;
    // Every ray within the opening angle about +x.
    EXPECT_LE(std::abs(std::atan2(p.z, p.x)), 0.5236f) << i;
  }
  EXPECT_NEAR(v[125 * 3], 48.0f, 1e-3f) << "the pillar";
  // Even a ray at the edge of the fan, 30 degrees off, meets x = 100 at a z of about 57.7, before
  // it could reach a side wall.
  EXPECT_NEAR(v[1 * 3], 100.0f, 1e-3f) << "the far wall";
  for (int t = 0; t < 249; ++t) {
    EXPECT_EQ(ix[t * 3], 0u);
    // The higher vertex comes first, which fixes the winding. The first triangle is 0, 2, 1 and
    // the last 0, 250, 249, so the final vertex is used and none beyond it.
    EXPECT_EQ(ix[t * 3 + 1], uint16_t(t + 2));
    EXPECT_EQ(ix[t * 3 + 2], uint16_t(t + 1));
  }
  vertices->Unlock();
  indices->Unlock();

  // Drawn once through its material while the view sees the fan; not when the camera looks far away.
  Log().Clear();
  sight.Render(*view, nullptr);
  ASSERT_EQ(Log().draws.size(), 1u);
  EXPECT_EQ(Log().draws[0].primitiveCount, 249u);
  // The fan itself is unchanged; only the camera moves, so an empty log can come from nothing but
  // the visibility test.
  LookAt(CMatVector3(5000, 10, 5000));
  Log().Clear();
  sight.Render(*view, nullptr);
  EXPECT_TRUE(Log().draws.empty());

  // A range of 0: every end point at the eye.
  sight.Set({eye, 1.0f, 0.0f, 45.0f});
  ASSERT_NE(sight.GetMesh(), nullptr);
  // The mesh and its vertices are fetched again after Set instead of using the earlier pointers.
  vertices = sight.GetMesh()->GetVertices(0);
  ASSERT_TRUE(vertices->Lock(&vd));
  v = static_cast<const float*>(vd);
  // The comparison is exact, without a tolerance: a direction times 0 adds nothing to the eye,
  // whatever the heading. The loop starts at 0 to take in the eye vertex itself.
  for (int i = 0; i <= 250; ++i) EXPECT_EQ(CMatVector3(v[i * 3], v[i * 3 + 1], v[i * 3 + 2]), eye) << i;
  vertices->Unlock();
}

}  // namespace

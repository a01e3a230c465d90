// The planning previews on the recording device: in which passes they draw and with what states, the
// path's markers, and the constants and draws of the throw arc, the facing arrow and the aiming ribbon, and
// the sight fan cast into a box room.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "code_shared/base/CMatMatrix22.h"
#include "code_shared/base/CMatMatrix43.h"
#include "engine/display/CDspIndices.h"
#include "engine/display/CDspStaticMesh.h"
#include "engine/display/CDspVertices.h"
#include "engine/display/CDspView.h"
#include "engine/display/tests/DisplayFixture.h"
#include "game/game/tactical/CPlayerAimingPreview.h"
#include "game/game/tactical/CPlayerArrowPreview.h"
#include "game/game/tactical/CPlayerCurvePreview.h"
#include "game/game/tactical/CPlayerPathPreview.h"
#include "game/game/tactical/CPlayerSightPreview.h"
#include "game/game/tests/SightConesRoom.h"
#include "game/logic/tactical/CPathPreviewPoints.h"

namespace {

using Game::BK::CPlayerAimingPreview;
using Game::BK::CPlayerArrowPreview;
using Game::BK::CPlayerCurvePreview;
using Game::BK::CPlayerPathPreview;
using Game::BK::CPlayerPreview;
using Game::BK::CPlayerSightPreview;

// Renders the planning previews on a recording Direct3D 9 device and compares the draw records,
// shader constants and buffer contents with values worked out in the tests. The fixture keeps a
// frame and a screen view with a camera open for the whole test. DrawIn selects a pass, empties
// the log and renders, so its result covers that one call. The register helpers read the device
// state left by the latest draw, so constants are checked after drawing. Geometry is read back by
// locking the buffers a preview has built or bound.
class PreviewsTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    ASSERT_TRUE(MakeDisplay());
    ASSERT_TRUE(display->BeginFrame());
    view = display->CreateScreenView(0, 1);
    ASSERT_TRUE(view->Begin(1, true, true));
    CMatMatrix43 camera;
    // The target comes first and the camera's own place second: 100 up and 100 back, looking at
    // the origin.
    camera.SetLookAt(CMatVector3(0, 0, 0), CMatVector3(0, 100, -100), CMatVector3(0, 1, 0));
    view->SetCamera(camera, 1.0f);
  }
  void TearDown() override {
    // The view is still null when an assertion in SetUp stopped before creating it. Otherwise it
    // has to be ended and released before the base class takes the display down.
    if (view) {
      view->End(nullptr, true);
      view->Release();
    }
    DisplayTest::TearDown();
  }
  // The draws of the preview in the pass.
  std::vector<D3D9Rec::DrawRecord> DrawIn(CPlayerPreview& preview, int pass) {
    view->SetPass(pass, true);
    // Cleared after the pass is set, so that whatever SetPass itself logs is not counted as the
    // preview's. The draws are returned as a copy, which the next Clear leaves alone.
    Log().Clear();
    preview.Render(*view, nullptr);
    return Log().draws;
  }
  // Points into the device's live state, not a snapshot: a later draw that writes the register
  // changes what is read here.
  const float* VertexRegister(int r) const { return D3D9Rec::CurrentState()->vertexConstants[r]; }
  static void ExpectRegister(const float* r, const CMatVector4& v, const char* what) {
    EXPECT_FLOAT_EQ(r[0], v.x) << what;
    EXPECT_FLOAT_EQ(r[1], v.y) << what;
    EXPECT_FLOAT_EQ(r[2], v.z) << what;
    EXPECT_FLOAT_EQ(r[3], v.w) << what;
  }
  // From above and behind the target, 150 up and 150 back.
  void LookAt(const CMatVector3& target) {
    CMatMatrix43 camera;
    camera.SetLookAt(target, target + CMatVector3(0, 150, -150), CMatVector3(0, 1, 0));
    view->SetCamera(camera, 1.0f);
  }
  const float* PixelRegister(int r) const { return D3D9Rec::CurrentState()->pixelConstants[r]; }
  // Points 7 apart along x, each turned 0.3 radians further than the last and carrying its own
  // index, which shifts its pulse. The end lies apart from them, so even a path of no points has
  // an end marker to draw.
  static Logic::BK::CPathPreviewPoints Path(int count) {
    Logic::BK::CPathPreviewPoints path;
    for (int i = 0; i < count; ++i)
      path.points.push_back({CMatVector3(float(i) * 7.0f, 1.0f, 2.0f), 0.3f * float(i), i});
    path.end = CMatVector3(500, 3, 4);
    return path;
  }

  CDspView* view = nullptr;
};

TEST_F(PreviewsTest, PassesAndStatesFollowTheOverlayAndStencilMarkFlags) {
  CPlayerPathPreview path;  // overlay, stencil mark, counter-clockwise culling
  // Built before it is made visible, so the empty result below comes from visibility and not from
  // missing geometry.
  path.Build(Path(3));
  CPlayerCurvePreview curve(false);  // blended pass, no mark, no culling
  curve.SetPoints({CMatVector3(0, 0, 0), CMatVector3(10, 5, 0), CMatVector3(20, 0, 0)});
  EXPECT_TRUE(DrawIn(path, 8).empty()) << "invisible";
  path.SetVisible(true);
  curve.SetVisible(true);
  struct Row {
    CPlayerPreview* preview;
    int pass;
    bool draws;
  };
  // The overlay draws in pass 8 and the blended preview in pass 7. Both also draw in pass 4, but
  // only the path switches to the stencil mark's states there.
  const Row rows[] = {{&path, 1, false}, {&path, 7, false},  {&path, 8, true},  {&path, 4, true},
                      {&curve, 7, true}, {&curve, 8, false}, {&curve, 4, true}, {&curve, 5, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << (r.preview == &path ? "path" : "curve") << " pass " << r.pass);
    const std::vector<D3D9Rec::DrawRecord> draws = DrawIn(*r.preview, r.pass);
    ASSERT_EQ(draws.size(), r.draws ? 1u : 0u);
    if (!r.draws) continue;
    // The record keeps the states as they were at the draw, while CurrentState shows what was left
    // behind afterwards. Comparing the two tells a state that was set from one that was put back.
    const DWORD* rs = draws[0].renderStates;
    // In each pass where they draw, the previews are tested against the depth buffer but leave it
    // unwritten.
    EXPECT_EQ(rs[D3DRS_ZWRITEENABLE], 0u);
    EXPECT_EQ(rs[D3DRS_ZFUNC], DWORD(D3DCMP_LESSEQUAL));
    EXPECT_EQ(rs[D3DRS_CULLMODE], DWORD(r.preview == &path ? D3DCULL_CCW : D3DCULL_NONE));
    if (r.pass != 4) {
      EXPECT_EQ(rs[D3DRS_ALPHABLENDENABLE], 1u);
      EXPECT_EQ(rs[D3DRS_SRCBLEND], DWORD(D3DBLEND_SRCALPHA));
      EXPECT_EQ(rs[D3DRS_DESTBLEND], DWORD(D3DBLEND_INVSRCALPHA));
      EXPECT_EQ(rs[D3DRS_BLENDOP], DWORD(D3DBLENDOP_ADD));
      EXPECT_EQ(rs[D3DRS_ALPHATESTENABLE], 0u);
    } else if (r.preview == &path) {
      // The stencil mark: alpha-tested above 64, stencil replaced with reference 0 always, no colour.
      EXPECT_EQ(rs[D3DRS_ALPHABLENDENABLE], 0u);
      EXPECT_EQ(rs[D3DRS_ALPHATESTENABLE], 1u);
      EXPECT_EQ(rs[D3DRS_ALPHAFUNC], DWORD(D3DCMP_GREATER));
      EXPECT_EQ(rs[D3DRS_ALPHAREF], 64u);
      EXPECT_EQ(rs[D3DRS_STENCILPASS], DWORD(D3DSTENCILOP_REPLACE));
      EXPECT_EQ(rs[D3DRS_STENCILFAIL], DWORD(D3DSTENCILOP_KEEP));
      EXPECT_EQ(rs[D3DRS_STENCILZFAIL], DWORD(D3DSTENCILOP_KEEP));
      EXPECT_EQ(rs[D3DRS_STENCILFUNC], DWORD(D3DCMP_ALWAYS));
      EXPECT_EQ(rs[D3DRS_STENCILREF], 0u);
      EXPECT_EQ(rs[D3DRS_COLORWRITEENABLE], 0u);
      // The pass's own colour writes come back after the mark.
      EXPECT_NE(D3D9Rec::CurrentState()->renderStates[D3DRS_COLORWRITEENABLE], 0u);
    } else {
      EXPECT_NE(rs[D3DRS_COLORWRITEENABLE], 0u) << "no mark: the pass's states as they are";
    }
    // Culling is counter-clockwise again after every preview.
    EXPECT_EQ(D3D9Rec::CurrentState()->renderStates[D3DRS_CULLMODE], DWORD(D3DCULL_CCW));
  }
}

TEST_F(PreviewsTest, PathDrawsAMarkerAndItsShadowPerPointAndTheEndMarkerWhileTheBudgetLasts) {
  CPlayerPathPreview path;
  path.SetVisible(true);
  struct Row {
    int points;
    uint32_t triangles;
  };
  // Each point takes four triangles, two for its shadow and two for its marker, and the end marker
  // takes two: 3 * 4 + 2 = 14. At 333 points nothing is left for the end marker, and at 400 the
  // points beyond 333 are dropped as well.
  const Row rows[] = {{0, 2}, {3, 14}, {332, 332 * 4 + 2}, {333, 333 * 4}, {400, 333 * 4}};
  for (const Row& r : rows) {
    path.Build(Path(r.points));
    EXPECT_EQ(path.GetTriangleCount(), r.triangles) << r.points;
    const std::vector<D3D9Rec::DrawRecord> draws = DrawIn(path, 8);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_FALSE(draws[0].indexed);
    EXPECT_EQ(draws[0].primitiveCount, r.triangles);
    EXPECT_EQ(draws[0].type, D3DPT_TRIANGLELIST);
    // Three floats of position, four colour bytes and two floats of texture coordinates: 12 + 4 +
    // 8.
    EXPECT_EQ(draws[0].streams[0].stride, 24u);
  }
}

TEST_F(PreviewsTest, PathMarkersPulseTurnWithTheHeadingAndTakeTheirAtlasQuadrants) {
  CPlayerPathPreview path;
  path.SetTime(0.25f);  // phase 1.5
  // Build writes the pulse and the colour into the vertices, so time and colour have to be set
  // before it.
  path.SetColor(CMatVector3(0.5f, 1.0f, 0.25f), 190);
  Logic::BK::CPathPreviewPoints points;
  points.points.push_back({CMatVector3(10, 1, 20), 0.4f, 3});
  points.end = CMatVector3(50, 2, 60);
  path.Build(points);
  ASSERT_EQ(path.GetTriangleCount(), 6u);
  // Mirrors the vertex layout byte for byte, since the buffer is copied straight into it. A
  // Direct3D colour lies in memory as blue, green, red, alpha.
  struct V {
    float x, y, z;
    uint8_t b, g, r, a;
    float u, v;
  };
  void* data = nullptr;
  ASSERT_TRUE(path.GetVertices()->Lock(&data));
  // Six triangles of three vertices: 0 to 5 are the shadow, 6 to 11 the marker and 12 to 17 the
  // end marker.
  std::vector<V> v(18);
  std::memcpy(v.data(), data, sizeof(V) * v.size());
  path.GetVertices()->Unlock();
  const float phase = 1.5f;
  // The pulse runs between 0.8 and 1.1. Each index moves it on by a fifth of pi, so the wave
  // repeats every ten points. For index 3 at phase 1.5 it is about 0.914.
  const float b = (std::sin(phase + 3.0f * 0.62831855f) + 1.0f) * 0.5f * 0.3f + 0.8f;
  // The marker turns by a quarter circle less the heading: about 1.171 radians for a heading of
  // 0.4.
  const CMatMatrix22 r = CMatMatrix22::FromRotation(3.14159265f * 0.5f - 0.4f);
  // Two triangles that share the diagonal from (1, 1) to (-1, -1), in the order the vertices are
  // written.
  const float corners[6][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, 1}, {1, -1}, {-1, -1}};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const float cx = corners[i][0], cy = corners[i][1];
    // Shadow first: 2 × 1.15 the corner, black at 80, lower-right quadrant.
    const CMatVector2 s = TransformVector2(r, CMatVector2(cx * 2.3f, cy * 2.3f));
    EXPECT_NEAR(v[size_t(i)].x, 10 + s.x, 1e-4f);
    EXPECT_NEAR(v[size_t(i)].z, 20 + s.y, 1e-4f);
    // The shadow lies 4 above the point's own height of 1.
    EXPECT_FLOAT_EQ(v[size_t(i)].y, 5.0f);
    EXPECT_EQ(v[size_t(i)].a, 80);
    EXPECT_EQ(v[size_t(i)].r + v[size_t(i)].g + v[size_t(i)].b, 0);
    // (cx + 1) / 4 maps -1..1 onto half the atlas, 0..0.5, and the added 0.5 moves it to the right
    // half. v runs against cy, so the corner at cy = 1 takes the upper edge of its quadrant.
    EXPECT_FLOAT_EQ(v[size_t(i)].u, (cx + 1) / 4 + 0.5f);
    EXPECT_FLOAT_EQ(v[size_t(i)].v, (1 - cy) / 4 + 0.5f);
    // The marker: twice the corner, the colour times the pulse, upper-left quadrant.
    const V& m = v[size_t(6 + i)];
    const CMatVector2 d = TransformVector2(r, CMatVector2(cx * 2, cy * 2));
    EXPECT_NEAR(m.x, 10 + d.x, 1e-4f);
    EXPECT_NEAR(m.z, 20 + d.y, 1e-4f);
    // Rounded to the nearest byte by the added 0.5: red is 0.5 * 0.914 * 255, which gives 117.
    EXPECT_EQ(m.r, uint8_t(std::min(0.5f * b, 1.0f) * 255 + 0.5f));
    EXPECT_EQ(m.g, uint8_t(std::min(b, 1.0f) * 255 + 0.5f));
    EXPECT_EQ(m.b, uint8_t(0.25f * b * 255 + 0.5f));
    EXPECT_EQ(m.a, 190);
    EXPECT_FLOAT_EQ(m.u, (cx + 1) / 4);
    EXPECT_FLOAT_EQ(m.v, (1 - cy) / 4);
    // The end marker: axis-aligned, 2.5 to 3.5 wide with the phase, the colour as it is, alpha + 50,
    // upper-right quadrant.
    const V& e = v[size_t(12 + i)];
    // The sine of 1.5 is about 0.997, so each corner lies about 3.499 from the centre along both
    // axes, close to the maximum.
    const float size = (std::sin(phase) + 1) * 0.5f + 2.5f;
    EXPECT_NEAR(e.x, 50 + cx * size, 1e-4f);
    EXPECT_NEAR(e.z, 60 + cy * size, 1e-4f);
    EXPECT_FLOAT_EQ(e.y, 4.0f);
    // No pulse here: 0.5 * 255 rounds to 128, 0.25 * 255 to 64, and the alpha is 190 + 50.
    EXPECT_EQ(e.r, 128);
    EXPECT_EQ(e.b, 64);
    EXPECT_EQ(e.a, 240);
    EXPECT_FLOAT_EQ(e.u, (cx + 1) / 4 + 0.5f);
    EXPECT_FLOAT_EQ(e.v, (1 - cy) / 4);
  }
  // At the top of its pulse (b = 1.1) a full channel stays full instead of wrapping.
  path.SetTime(3.14159265f / 12.0f);
  // Index 0 adds no shift, so the phase is exactly a quarter turn and the sine is 1.
  points.points[0].index = 0;
  path.Build(points);
  ASSERT_TRUE(path.GetVertices()->Lock(&data));
  std::memcpy(v.data(), data, sizeof(V) * v.size());
  path.GetVertices()->Unlock();
  // Vertex 6 is the marker's first, after the six of the shadow. Unclamped, green would come to
  // about 281 and wrap to 25 in a byte.
  EXPECT_EQ(v[6].g, 255);
  EXPECT_EQ(v[6].r, uint8_t(0.55f * 255 + 0.5f));
}

TEST_F(PreviewsTest, CurveUploadsTheBasisAndUpToFortyPointsAndDrawsThreePiecesASegment) {
  CPlayerCurvePreview curve(true);
  curve.SetVisible(true);
  curve.SetPoints({CMatVector3(1, 2, 3)});
  EXPECT_EQ(curve.GetPointCount(), 1);
  EXPECT_TRUE(DrawIn(curve, 8).empty()) << "one point is not drawn";
  std::vector<CMatVector3> points;
  // Five points more than the curve keeps. The height climbs from 0 to 4 and drops back, so the
  // segments differ in length and the tangents have a vertical part.
  for (int i = 0; i < 45; ++i) points.push_back(CMatVector3(float(i) * 3.0f, float(i % 5), 0.0f));
  curve.SetScroll(0.2f);
  curve.SetPoints(points);
  EXPECT_EQ(curve.GetPointCount(), 40);
  const std::vector<D3D9Rec::DrawRecord> draws = DrawIn(curve, 8);
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_TRUE(draws[0].indexed);
  // 40 points make 39 segments of three pieces, 117 in all. Each piece adds two triangles, and 118
  // pairs of vertices bound them.
  EXPECT_EQ(draws[0].vertexCount, 2u * 117 + 2);
  EXPECT_EQ(draws[0].primitiveCount, 2u * 117);
  // The basis's columns at c131.
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) EXPECT_EQ(VertexRegister(131 + c)[r], CPlayerCurvePreview::Basis()[r][c]);
  // Three registers a point from c11: position and v, tangent, side and width.
  float total = 0;
  for (int i = 0; i + 1 < 40; ++i) total += (points[size_t(i + 1)] - points[size_t(i)]).Length();
  // Rounding the repeats up to a whole number before dividing by the length makes the texture fit
  // the arc a whole number of times, about once every 5 units.
  const float scale = std::ceil(total * 0.1995f) / total;
  float along = 0;
  for (int i = 0; i < 40; ++i) {
    SCOPED_TRACE(i);
    const float* p = VertexRegister(11 + 3 * i);
    EXPECT_FLOAT_EQ(p[0], points[size_t(i)].x);
    EXPECT_FLOAT_EQ(p[1], points[size_t(i)].y);
    // v begins at 0.5, which comes from the scroll, and falls with the distance covered. The
    // distance is advanced only after this check, so point i is compared with the length leading
    // up to it.
    EXPECT_NEAR(p[3], 0.5f - scale * along, 1e-3f);
    if (i + 1 < 40) along += (points[size_t(i + 1)] - points[size_t(i)]).Length();
    // Half the step from the previous to the next point. At the ends the missing neighbour is the
    // point itself, so point 0 gets half of its only step, (1.5, 0.5, 0), while point 1 gets (3,
    // 1, 0).
    const CMatVector3 tangent =
        (points[size_t(std::min(i + 1, 39))] - points[size_t(std::max(i - 1, 0))]) * 0.5f;
    EXPECT_FLOAT_EQ(VertexRegister(12 + 3 * i)[0], tangent.x);
    EXPECT_FLOAT_EQ(VertexRegister(12 + 3 * i)[1], tangent.y);
    const float* side = VertexRegister(13 + 3 * i);
    EXPECT_FLOAT_EQ(side[3], 1.5f);
    // normalise(P(i + 1) - P(i)) × up; the last point has none ahead and keeps the one before.
    const int a = std::min(i, 38);
    const CMatVector3 d = (points[size_t(a + 1)] - points[size_t(a)]).Normalized();
    EXPECT_NEAR(side[0], -d.z, 1e-6f);
    EXPECT_FLOAT_EQ(side[1], 0.0f);
    EXPECT_NEAR(side[2], d.x, 1e-6f);
    // The side is not normalised again after the cross product, so it is shorter on steep
    // segments. The steepest drops 4 over a step of 3, which leaves 3 / 5 = 0.6 and still clears
    // the limit.
    EXPECT_GT(std::hypot(side[0], side[2]), 0.5f);
  }
  // The last point takes the side of the one before it.
  EXPECT_EQ(curve.GetPoint(39).side.x, curve.GetPoint(38).side.x);
  EXPECT_EQ(curve.GetPoint(39).side.z, curve.GetPoint(38).side.z);
  EXPECT_NEAR(PixelRegister(0)[1], 1.0f, 1e-6f);
  EXPECT_NEAR(PixelRegister(0)[3], 0.7f, 1e-6f);
  // Fewer points draw fewer pieces; the scroll moves every v.
  curve.SetPoints({CMatVector3(0, 0, 0), CMatVector3(7, 0, 0), CMatVector3(7, 0, 9)});
  const std::vector<D3D9Rec::DrawRecord> short_ = DrawIn(curve, 8);
  ASSERT_EQ(short_.size(), 1u);
  // Two segments of three pieces: six pieces, so seven pairs of vertices and twelve triangles.
  EXPECT_EQ(short_[0].vertexCount, 14u);
  EXPECT_EQ(short_[0].primitiveCount, 12u);
  curve.Advance(0.1f);
  EXPECT_FLOAT_EQ(curve.GetScroll(), -0.75f);
  // An arc of no length: no repeats instead of 0 / 0, and no side to turn into a direction.
  curve.SetPoints({CMatVector3(4, 4, 4), CMatVector3(4, 4, 4)});
  for (int i = 0; i < 2; ++i) {
    // With no length the distance adds nothing, so both points carry the bare scroll, which is the
    // negative of the -0.75 above.
    EXPECT_FLOAT_EQ(curve.GetPoint(i).position.w, 0.75f);
    EXPECT_EQ(curve.GetPoint(i).side.x, 0.0f);
    EXPECT_EQ(curve.GetPoint(i).side.z, 0.0f);
  }
}

TEST_F(PreviewsTest, CurveAndArrowVertexPairsNameTheirPieceSegmentAndSide) {
  // Through the buffers the draws bind: the curve's pair k is (t of piece k, k div 3, side), the
  // arrow's pair i (opacity, i, side) with the tail at 128.
  CPlayerCurvePreview curve(false);
  CPlayerArrowPreview arrow(false, 60);
  curve.SetVisible(true);
  arrow.SetVisible(true);
  // Two points are enough to get a draw that binds the buffers. The buffers themselves are
  // compared over their full size, far beyond what this draw uses.
  curve.SetPoints({CMatVector3(0, 0, 0), CMatVector3(7, 0, 0)});
  arrow.SetPoints({CMatVector3(0, 0, 0), CMatVector3(7, 0, 0), CMatVector3(14, 0, 0)}, CMatVector3(0, 0, 1));
  for (CPlayerPreview* p : {static_cast<CPlayerPreview*>(&curve), static_cast<CPlayerPreview*>(&arrow)}) {
    const std::vector<D3D9Rec::DrawRecord> draws = DrawIn(*p, 7);
    ASSERT_EQ(draws.size(), 1u);
    IDirect3DVertexBuffer9* buffer = draws[0].streams[0].buffer;
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(draws[0].streams[0].stride, 4u);
    void* data = nullptr;
    ASSERT_TRUE(SUCCEEDED(buffer->Lock(0, 0, &data, D3DLOCK_READONLY)));
    const auto* bytes = static_cast<const uint8_t*>(data);
    const bool isCurve = p == &curve;
    // One pair more than there are pieces: 39 * 3 + 1 for the curve, and the capacity of 60 plus
    // one for the arrow.
    const int pairs = isCurve ? 118 : 61;
    for (int k = 0; k < pairs; ++k)
      for (int s = 0; s < 2; ++s) {
        const uint8_t* v = bytes + (2 * k + s) * 4;
        SCOPED_TRACE(testing::Message() << (isCurve ? "curve" : "arrow") << " pair " << k << " side " << s);
        EXPECT_EQ(v[2], s ? 255 : 0);
        if (isCurve) {
          // The place within a segment in thirds, stored as a byte: 0, 85 or 170 out of 255. The
          // last pair, 117, gives 0 with segment 39, so the curve's end is named as the start of
          // the segment that would follow.
          EXPECT_EQ(v[0], (k % 3) * 85);
          EXPECT_EQ(v[1], k / 3);
        } else {
          EXPECT_EQ(v[0], k == 0 ? 128 : 255);
          EXPECT_EQ(v[1], k);
        }
      }
    buffer->Unlock();
    IDirect3DIndexBuffer9* indices = draws[0].indices;
    ASSERT_NE(indices, nullptr);
    ASSERT_TRUE(SUCCEEDED(indices->Lock(0, 0, &data, D3DLOCK_READONLY)));
    const auto* index = static_cast<const uint16_t*>(data);
    for (int i = 0; i < pairs - 1; ++i) {
      const uint16_t a = uint16_t(2 * i);
      // Two triangles that join pair i to pair i + 1 along a shared diagonal. For i = 1 they are
      // 2, 3, 5 and 2, 5, 4.
      const uint16_t expected[6] = {a, uint16_t(a + 1), uint16_t(a + 3), a, uint16_t(a + 3), uint16_t(a + 2)};
      EXPECT_EQ(std::memcmp(index + 6 * i, expected, sizeof expected), 0) << i;
    }
    indices->Unlock();
  }
}

TEST_F(PreviewsTest, ArrowPointsFollowTheLengthOverTheWidthCappedByTheCapacityAndTheSideRegister) {
  struct Row {
    float length;
    int capacity;
    int points;
  };
  // floor(L / w) + 3 with w = 8, at most the capacity, and never past the side's register.
  const Row rows[] = {{4.0f, 60, 3}, {0.0f, 60, 3}, {100.0f, 60, 15}, {100.0f, 10, 10}, {2000.0f, 60, 60}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "length " << r.length << " capacity " << r.capacity);
    CPlayerArrowPreview arrow(false, r.capacity);
    arrow.SetVisible(true);
    arrow.SetColor(CMatVector3(0.2f, 0.4f, 0.6f), 0.8f);
    // Width 8 and lift 2: the start height of 5 becomes 7, and the end's height of 9 plays no part
    // while there is no ground below.
    arrow.Build(CMatVector3(10, 5, 20), CMatVector3(10 + r.length, 9, 20), 8.0f, 2.0f);
    const int s = r.points - 1;
    ASSERT_EQ(arrow.GetSegmentCount(), s);
    // No ground below: each point keeps the lifted start height; the step is L / m.
    for (int i = 0; i <= s; ++i) {
      const CMatVector4& p = arrow.GetPoints()[size_t(i)];
      // The length is divided by the number of points and not of segments, so the last point stops
      // one step short of the end: for 100 over 15 points at 93.3 past the start.
      EXPECT_NEAR(p.x, 10 + r.length / float(r.points) * float(i), 1e-3f);
      EXPECT_FLOAT_EQ(p.y, 7.0f);
      // The last two points have fixed values of their own and those before them alternate between
      // 0.05 and 0.45. An arrow of three points gets 0.05, 0.5 and 0.91.
      EXPECT_FLOAT_EQ(p.w, i == s ? 0.91f : i == s - 1 ? 0.5f : i % 2 ? 0.45f : 0.05f);
    }
    const std::vector<D3D9Rec::DrawRecord> draws = DrawIn(arrow, 7);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].vertexCount, uint32_t(2 * s + 2));
    EXPECT_EQ(draws[0].primitiveCount, uint32_t(2 * s));
    // The points begin at c11, so the sixtieth lands in c70, directly below the side in c71.
    EXPECT_FLOAT_EQ(VertexRegister(11 + s)[3], 0.91f);
    // The side: the ground direction × up, half the width, 1.0.
    const float* side = VertexRegister(71);
    // An arrow of no length has no direction, so only the fourth component of its side is checked.
    if (r.length > 0) {
      EXPECT_FLOAT_EQ(side[0], 0.0f);
      EXPECT_FLOAT_EQ(side[2], 4.0f);
    }
    EXPECT_FLOAT_EQ(side[3], 1.0f);
    EXPECT_FLOAT_EQ(VertexRegister(72)[2], 0.6f);
    EXPECT_FLOAT_EQ(VertexRegister(72)[3], 0.8f);
  }
}

TEST_F(PreviewsTest, ArrowSetPointsKeepsSixtyPointsSoTheSideRegisterHoldsAndFewerThanTwoChangeNothing) {
  CPlayerArrowPreview arrow(true, 60);
  arrow.SetVisible(true);
  std::vector<CMatVector3> points;
  // Two points too many: the sixty-first would be written to c71, over the side.
  for (int i = 0; i < 62; ++i) points.push_back(CMatVector3(float(i), 0, 0));
  arrow.SetPoints(points, CMatVector3(0, 0, 3));
  EXPECT_EQ(arrow.GetSegmentCount(), 59);
  ASSERT_EQ(DrawIn(arrow, 8).size(), 1u);
  const float* side = VertexRegister(71);
  EXPECT_EQ(side[0], 0.0f);
  // The side is taken as given and not brought to unit length; only the fourth component is set,
  // to 1.
  EXPECT_EQ(side[2], 3.0f);
  EXPECT_EQ(side[3], 1.0f);
  EXPECT_EQ(VertexRegister(70)[0], 59.0f);
  EXPECT_FLOAT_EQ(VertexRegister(70)[3], 0.91f);
  // The call is refused as a whole: the points already there stay, and so does the earlier side.
  arrow.SetPoints({CMatVector3(5, 5, 5)}, CMatVector3(1, 0, 0));
  EXPECT_EQ(arrow.GetSegmentCount(), 59);
  EXPECT_EQ(arrow.GetSide().z, 3.0f);
  // A width that is no width still gives an arrow bounded by the capacity.
  arrow.Build(CMatVector3(0, 0, 0), CMatVector3(50, 0, 0), 0.0f, 2.0f);
  EXPECT_EQ(arrow.GetSegmentCount(), 59);
  arrow.Build(CMatVector3(0, 0, 0), CMatVector3(std::nanf(""), 0, 0), 8.0f, 2.0f);
  // A length that is not a number promises no particular count, only one that fits the buffers and
  // registers.
  EXPECT_LE(arrow.GetSegmentCount(), 59);
}

TEST_F(PreviewsTest, AimingRibbonSideVectorAndRegisters) {
  // The argument is half the ribbon's width and becomes the length of the side vector.
  CPlayerAimingPreview aim(0.4f);
  EXPECT_TRUE(aim.IsOverlay());
  EXPECT_TRUE(aim.IsStencilMark());
  EXPECT_EQ(aim.GetCullMode(), 0);
  EXPECT_FALSE(aim.IsVisible());
  // The unit ribbon, written once.
  CDspSimpleVertices& vertices = const_cast<CDspSimpleVertices&>(aim.GetVertices());
  ASSERT_EQ(vertices.GetCount(), 6u);
  void* data = nullptr;
  ASSERT_TRUE(vertices.Lock(&data));
  // Two triangles with x from -1 to 1 and z from 0 to 1. Start, end and side reach the shader as
  // constants, so the same six vertices serve every pair of ends.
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
  // The height is dropped before the direction is normalised. Otherwise the line rising 10 over 20
  // would narrow to 0.4 * 0.894 = 0.36. Where nothing is left on the ground, the side is zero
  // instead of the result of dividing by zero.
  const Case cases[] = {
      {"along +x", CMatVector3(0, 5, 0), CMatVector3(30, 5, 0), CMatVector3(0, 0, 0.4f)},
      {"along +z, rising: still half the width across", CMatVector3(0, 5, 0), CMatVector3(0, 15, 20),
       CMatVector3(-0.4f, 0, 0)},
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
  // An index past the second colour is ignored: the registers checked below still hold colours 0
  // and 1, with the side following them in c15.
  aim.SetColor(2, CMatVector3(0, 1, 0), 1.0f);  // no third colour
  // Invisible, or visible outside the overlay pass: nothing. Visible in pass 8: one plain draw.
  view->SetPass(8, true);
  // Cleared once for all three renders, so the single draw counted at the end also shows that the
  // first two added none.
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
  EXPECT_EQ(d.primitiveCount, 2u);
  EXPECT_EQ(d.streams[0].stride, 12u);
  EXPECT_EQ(d.renderStates[D3DRS_CULLMODE], DWORD(D3DCULL_NONE));
  EXPECT_EQ(d.renderStates[D3DRS_ZWRITEENABLE], DWORD(0));
  ExpectRegister(VertexRegister(11), CMatVector4(0, 5, 0, 1), "start at c11");
  ExpectRegister(VertexRegister(12), CMatVector4(30, 5, 0, 1), "end at c12");
  ExpectRegister(VertexRegister(13), CMatVector4(1, 0, 0, 0.7450980f), "colour 0 at c13");
  ExpectRegister(VertexRegister(14), CMatVector4(0, 0, 1, 0.5f), "colour 1 at c14");
  ExpectRegister(VertexRegister(15), CMatVector4(0, 0, 0.4f, 0), "side at c15");
  // The cull mode goes back to counter-clockwise for what draws next.
  EXPECT_EQ(D3D9Rec::CurrentState()->renderStates[D3DRS_CULLMODE], DWORD(D3DCULL_CCW));
}

TEST_F(PreviewsTest, SightFanCastsItsRaysIntoTheRoomAndSkipsWhatTheViewCannotSee) {
  // The room has to stand before Set is called, because Set is what casts the rays.
  GameTest::CSightRoom room;
  LookAt(CMatVector3(0, 10, 0));
  CPlayerSightPreview sight;
  EXPECT_TRUE(sight.IsOverlay());
  EXPECT_EQ(sight.GetCullMode(), 2);
  EXPECT_FLOAT_EQ(sight.GetMaterial().GetAlpha(), 0.25f);
  EXPECT_EQ(sight.GetMesh(), nullptr);
  view->SetPass(8, true);
  Log().Clear();
  sight.Render(*view, nullptr);
  EXPECT_TRUE(Log().draws.empty()) << "nothing set yet";

  // From the room's middle along +x, 60 degrees wide: the middle rays stop at the pillar (x 48), the rest
  // at the walls.
  const CMatVector3 eye(0, 10, 0);
  // The last value is half the opening, in degrees: 30 to each side make the 60 that GetViewAngle
  // returns as 1.047 radians.
  sight.Set({eye, 0.0f, 500.0f, 30.0f});
  EXPECT_NEAR(sight.GetViewAngle(), 1.0471976f, 1e-6f);
  EXPECT_FLOAT_EQ(sight.GetRange(), 500.0f);
  const CDspStaticMesh* mesh = sight.GetMesh();
  ASSERT_NE(mesh, nullptr);
  CDspVertices* vertices = mesh->GetVertices(0);
  CDspIndices* indices = mesh->GetIndices();
  // The eye and 250 ray ends. Neighbouring ends form 249 triangles with the eye, which makes 747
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
    // The rays run level at the eye's height, so the fan stays flat.
    EXPECT_NEAR(p.y, 10.0f, 1e-3f) << i;
    EXPECT_LE(p.x, 100.0f + 1e-3f) << i;
    EXPECT_LE(std::abs(p.z), 100.0f + 1e-3f) << i;
    // Every ray within the opening angle about +x.
    EXPECT_LE(std::abs(std::atan2(p.z, p.x)), 0.5236f) << i;
  }
  // Ray 125 lies next to the middle of the 250 and meets the pillar's near face.
  EXPECT_NEAR(v[125 * 3], 48.0f, 1e-3f) << "the pillar";
  // The outermost ray, 30 degrees off the axis, passes the pillar and meets the far wall at a z of
  // about 57.7 to one side, before it could reach a side wall at 100.
  EXPECT_NEAR(v[1 * 3], 100.0f, 1e-3f) << "the far wall";
  for (int t = 0; t < 249; ++t) {
    EXPECT_EQ(ix[t * 3], 0u);
    // The later ray comes before the earlier one, which sets the winding that the cull mode
    // depends on. Triangle 0 is 0, 2, 1 and triangle 248 is 0, 250, 249.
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
  // The mesh is unchanged and the preview still visible; only the camera moved, so the missing
  // draw comes from the view test.
  LookAt(CMatVector3(5000, 10, 5000));
  Log().Clear();
  sight.Render(*view, nullptr);
  EXPECT_TRUE(Log().draws.empty());

  // A range of 0: every end point at the eye.
  sight.Set({eye, 1.0f, 0.0f, 45.0f});
  ASSERT_NE(sight.GetMesh(), nullptr);
  // Asked for again, since Set may have replaced the mesh that the earlier pointer came from.
  vertices = sight.GetMesh()->GetVertices(0);
  ASSERT_TRUE(vertices->Lock(&vd));
  v = static_cast<const float*>(vd);
  // The fan collapses to a point but keeps its 251 vertices, and the comparison is exact because a
  // ray of no length adds nothing to the eye.
  for (int i = 0; i <= 250; ++i) EXPECT_EQ(CMatVector3(v[i * 3], v[i * 3 + 1], v[i * 3 + 2]), eye) << i;
  vertices->Unlock();
}

}  // namespace

// The nav mesh's debug drawer: batches, indices, colours, highlight cycling and its draws on the
// recording device.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/display/CDspMain.h"
#include "engine/display/CDspView.h"
#include "engine/display/dx9/CDspMainDX9.h"
#include "engine/physics/navigation/CNavMeshRecastDebugDraw.h"
#include "engine/physics/navigation/tests/NavTestLevel.h"
#include "platform/d3d9/recording/D3D9Recording.h"
#include "platform/win32/WinMessageBox.h"

using Navigation::CNavMeshRecastDebugDraw;

namespace {

// Each test gets a fresh display with a frame begun and a screen view begun on it, because Render
// and DebugDraw take a view and their device calls land in the recording log. SetUp stops at the
// first ASSERT that fails, yet gtest still runs TearDown, which is why TearDown checks both the
// view and the display for null. The view is released first because the display created it.
class NavDebugDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    D3D9Rec::ResetScript();
    Win32::SetMessageEcho(false);
    ASSERT_TRUE(CDspMain::Create(nullptr, nullptr, false));
    display = static_cast<CDspMainDX9*>(CDspMain::Get());
    ASSERT_TRUE(display->Initialize(CDspDisplaySettings()));
    ASSERT_TRUE(display->BeginFrame());
    view = display->CreateScreenView(0, 1);
    ASSERT_TRUE(view->Begin(1, true, true));
  }
  void TearDown() override {
    if (view) view->Release();
    if (CDspMain::Get()) CDspMain::Get()->Release();
    Win32::SetMessageEcho(true);
  }
  CDspMainDX9* display = nullptr;
  CDspView* view = nullptr;
};

}  // namespace

TEST_F(NavDebugDrawTest, BatchesIndicesAndPrimitiveCounts) {
  CNavMeshRecastDebugDraw draw;
  struct Case {
    duDebugDrawPrimitives primitive;
    int vertices;
    uint32_t indices, primitives, type;
  };
  // Complete primitives alone count: 8 quad vertices are 2 quads, each split into 2 triangles, so
  // 12 indices and 4 primitives, while 3 quad vertices complete nothing and give 0 indices. The
  // expected type is 0 for triangles and split quads, 2 for lines and 3 for points.
  const Case cases[] = {{DU_DRAW_QUADS, 8, 12, 4, 0},
                        {DU_DRAW_QUADS, 3, 0, 0, 0},
                        {DU_DRAW_POINTS, 3, 3, 3, 3},
                        {DU_DRAW_LINES, 4, 4, 2, 2},
                        {DU_DRAW_TRIS, 6, 6, 2, 0}};
  // Successive batches append to one index array, so a batch's own count is the growth since the
  // last total, and that total is also where the batch must start.
  uint32_t indexTotal = 0;
  for (const Case& c : cases) {
    draw.begin(c.primitive);
    for (int i = 0; i < c.vertices; ++i) draw.vertex(float(i), 0.5f, 0, 0xFF0000FF);
    draw.end();
    const auto& batch = draw.GetBatches().back();
    EXPECT_EQ(draw.GetIndices().size() - indexTotal, c.indices) << c.primitive;
    EXPECT_EQ(batch.primitiveCount, c.primitives) << c.primitive;
    EXPECT_EQ(batch.primitiveType, c.type);
    EXPECT_EQ(batch.firstIndex, indexTotal);
    indexTotal = uint32_t(draw.GetIndices().size());
  }
  // A quad a, b, c, d becomes the triangles a, b, c and a, c, d; the second quad starts at vertex
  // 4.
  const std::vector<uint32_t> quads(draw.GetIndices().begin(), draw.GetIndices().begin() + 12);
  EXPECT_EQ(quads, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
  EXPECT_FLOAT_EQ(draw.GetVertices()[1].position.x, 10.0f);  // Detour units to world units
  EXPECT_FLOAT_EQ(draw.GetVertices()[1].position.y, 5.0f);
  draw.depthMask(false);
  draw.begin(DU_DRAW_LINES);
  // The depth mode is already set when begin returns, before a vertex arrives, so depthMask is
  // called first.
  EXPECT_EQ(draw.GetBatches().back().depthMode, 9u);
  draw.vertex(0, 0, 0, 0xFF00FF00);
  draw.vertex(1, 0, 0, 0xFF00FF00);
  draw.end();

  // Clearing here leaves only Render's own calls to be counted.
  D3D9Rec::CurrentLog()->Clear();
  draw.Render(*view);
  const D3D9Rec::Log& log = *D3D9Rec::CurrentLog();
  // Six batches were begun and the three-vertex quad batch is skipped, so draw 1 is the points
  // batch and draw 4 the lines batch begun with the depth mask off.
  ASSERT_EQ(log.draws.size(), 5u);  // the batches with primitives
  EXPECT_TRUE(log.draws[0].indexed);
  EXPECT_EQ(log.draws[0].primitiveCount, 4u);
  EXPECT_FALSE(log.draws[1].indexed);  // points
  EXPECT_EQ(log.draws[1].primitiveCount, 3u);
  EXPECT_EQ(log.draws[1].type, D3DPT_POINTLIST);
  EXPECT_EQ(log.draws[0].renderStates[D3DRS_CULLMODE], DWORD(D3DCULL_NONE));
  EXPECT_EQ(log.draws[0].renderStates[D3DRS_ALPHABLENDENABLE], 1u);
  // Each batch's depth mode: the one without the depth mask tests but does not write.
  EXPECT_EQ(log.draws[0].renderStates[D3DRS_ZWRITEENABLE], 1u);
  EXPECT_EQ(log.draws[4].renderStates[D3DRS_ZWRITEENABLE], 0u);
  EXPECT_EQ(log.draws[4].renderStates[D3DRS_ZENABLE], 1u);
  EXPECT_EQ(log.draws[4].renderStates[D3DRS_CULLMODE], DWORD(D3DCULL_NONE));
  EXPECT_TRUE(draw.GetVertices().empty());
  EXPECT_TRUE(draw.GetBatches().empty());
}

TEST_F(NavDebugDrawTest, ColoursHighlightAndEmptyRender) {
  CNavMeshRecastDebugDraw draw;
  draw.begin(DU_DRAW_POINTS);
  // Detour keeps red in the lowest byte: 0x11 red, 0x22 green, 0x33 blue, 0x44 alpha. In memory
  // the stored colour must read blue, green, red, alpha, so red and blue trade places.
  draw.vertex(0, 0, 0, 0x44332211u);
  draw.end();
  uint8_t bytes[4];
  std::memcpy(bytes, &draw.GetVertices()[0].color, 4);
  EXPECT_EQ(bytes[0], 0x33);
  EXPECT_EQ(bytes[1], 0x22);
  EXPECT_EQ(bytes[2], 0x11);
  EXPECT_EQ(bytes[3], 0x44);
  // The tested steps double the flag, and 32 wraps to 0xFFFF, from which the cycle starts again at
  // 1.
  const uint16_t from[] = {0xFFFF, 1, 2, 16, 32};
  const uint16_t to[] = {1, 2, 4, 32, 0xFFFF};
  for (int i = 0; i < 5; ++i) {
    draw.SetHighlightFlags(from[i]);
    EXPECT_EQ(draw.CycleHighlightFlags(), to[i]);
  }
  draw.Render(*view);
  CDspVertices* buffer = draw.GetVertexBuffer();
  ASSERT_NE(buffer, nullptr);
  D3D9Rec::CurrentLog()->Clear();
  draw.begin(DU_DRAW_TRIS);
  draw.end();
  draw.Render(*view);  // nothing collected: no draw, buffers kept
  EXPECT_TRUE(D3D9Rec::CurrentLog()->draws.empty());
  EXPECT_EQ(draw.GetVertexBuffer(), buffer);
  EXPECT_TRUE(draw.GetBatches().empty());
}

TEST_F(NavDebugDrawTest, NavMeshDrawsItsPolygons) {
  auto mesh = NavTest::LoadLevel(NavTest::TestLevel());
  ASSERT_TRUE(mesh);
  D3D9Rec::CurrentLog()->Clear();
  mesh->DebugDraw(*view);
  EXPECT_GT(D3D9Rec::CurrentLog()->draws.size(), 0u);
  CMatVector3 p(50, 0, 80);
  uint32_t ref = 0;
  ASSERT_TRUE(mesh->FindNearestPoint(p, ref, 0, CMatVector3(2, 4, 2)));
  const uint8_t colour[4] = {255, 0, 0, 128};
  // Cleared again, so the draws counted next come from the one polygon and not from the whole
  // mesh.
  D3D9Rec::CurrentLog()->Clear();
  mesh->DebugDrawPolygon(ref, colour, *view);
  EXPECT_GT(D3D9Rec::CurrentLog()->draws.size(), 0u);
}

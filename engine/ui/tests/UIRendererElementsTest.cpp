// The projective-quad and video elements inside the display's flush, on the recording device.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/display/CDspBuffer.h"
#include "engine/display/CDspTexture.h"
#include "engine/ui/CUIDisplay.h"
#include "engine/ui/CUIDisplayQuad3DElement.h"
#include "engine/ui/CUIDisplayVideoElement.h"
#include "engine/ui/tests/UIRecordingFixture.h"

namespace ui_elements {

// Runs quads and video quads through elements hung on a CUIDisplay, then checks what reached the
// vertex streams and the recorded draw calls. Each test builds the elements with a pointer to the
// display and queues between the display's BeginFrame and its end of drawing; the display's flush
// then draws them. Stream contents are read back after EndDrawing, draws are picked from the log
// after Flush. A log index taken just before a flush keeps earlier calls out of the count.
constexpr float kW = 640, kH = 480;

class UIRendererElementsTest : public UIRecordingTest {
 protected:
  // Vertex constant c1 holds 1 / width and 1 / height of the bound texture. One size serves both
  // checks, so this fits square textures only.
  void ExpectReciprocal(size_t call, float size) {
    const std::vector<float> c1 = VertexConstant(call, 1);
    EXPECT_FLOAT_EQ(c1[0], 1.0f / size);
    EXPECT_FLOAT_EQ(c1[1], 1.0f / size);
  }
  // Corners run top left, top right, bottom left, bottom right over the unit square, the order the
  // two triangles of a quad are indexed in. The last two numbers are the texture coordinates.
  static constexpr CUIVideoVertex kCorners[4] = {
      {0, 0, 1, 0, 0}, {1, 0, 1, 1, 0}, {0, 1, 1, 0, 1}, {1, 1, 1, 1, 1}};
};

TEST_F(UIRendererElementsTest, ScreenQuadTurnsItsTextureWindowAboutThePivot) {
  CUIDisplay ui(4, 4, 4, 0);
  CUIDisplayQuad3DElement quads(&ui);
  auto texture = Texture(4, 2);
  ui.BeginFrame();
  // Corner 0 of the window is (0, 0); less the pivot (2, 1) it is (-2, -1), which turns to (-1, 2)
  // and lands on (1, 3) once the pivot is added back.
  quads.AddScreenQuad(texture.get(), {0.25f, 0.5f, 0.75f, 1.0f}, {0, 0, 4, 2}, 0xFF336699, 1, 0, {2, 1},
                      1.5707964f);
  // With angle 0 the same window must come out unturned, which shows that the pivot is both taken
  // off and added back.
  quads.AddScreenQuad(texture.get(), {0, 0, 1, 1}, {0, 0, 4, 2}, 0xFF336699, 1, 0, {2, 1}, 0.0f);
  // Ends the writing so that the vertex set is unlocked before Vertices locks it to read.
  ui.EndDrawing();
  const auto v = Vertices<CUITextureVertex3D>(quads.GetStream(), quads.GetBufferIndex());
  ASSERT_EQ(v.size(), 8u);
  // The position rectangle stays; the texel window's corners (t - pivot) turn a quarter: (x, y) -> (y, -x).
  const float want[8][4] = {{0.25f, 0.5f, 1, 3},  {0.75f, 0.5f, 1, -1}, {0.25f, 1.0f, 3, 3},
                            {0.75f, 1.0f, 3, -1}, {0, 0, 0, 0},         {1, 0, 4, 0},
                            {0, 1, 0, 2},         {1, 1, 4, 2}};
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(v[i].x, want[i][0]);
    EXPECT_FLOAT_EQ(v[i].y, want[i][1]);
    EXPECT_FLOAT_EQ(v[i].z, 1.0f);
    EXPECT_NEAR(v[i].u, want[i][2], 1e-5);
    EXPECT_NEAR(v[i].v, want[i][3], 1e-5);
    EXPECT_EQ(v[i].colour, 0xFF336699u);
    EXPECT_EQ(v[i].colour2, 0xFF336699u);
  }
  EXPECT_EQ(quads.GetBatches().size(), 1u);  // same texture, blend and layer: one batch
}

TEST_F(UIRendererElementsTest, QuadBatchesRegroupByHandleAndStopAt500) {
  CUIDisplay ui(20, 20, 20, 0);
  CUIDisplayQuad3DElement quads(&ui);
  auto a = Texture(4, 4), b = Texture(8, 8);
  ui.BeginFrame();
  // The texture made second is queued first and again last, so queue order and handle order
  // differ.
  quads.AddScreenQuad(b.get(), {0, 0, 1, 1}, {0, 0, 8, 8}, 0xFFFFFFFF, 1, 0, {}, 0);
  quads.AddScreenQuad(a.get(), {0, 0, 1, 1}, {0, 0, 4, 4}, 0xFFFFFFFF, 1, 0, {}, 0);
  quads.AddScreenQuad(b.get(), {0, 0, 1, 1}, {0, 0, 8, 8}, 0xFFFFFFFF, 1, 0, {}, 0);
  // A quad is compared with the last batch only, so b, a, b gives three batches although two share
  // a texture.
  EXPECT_EQ(quads.GetBatches().size(), 3u);
  const size_t from = Log().calls.size();
  ui.Flush(kW, kH);
  const std::vector<size_t> draws = Draws(from);
  ASSERT_EQ(draws.size(), 3u);
  const std::pair<UINT, UINT> order[3] = {{4, 4}, {8, 8}, {8, 8}};
  // Byte offsets at 28 bytes a vertex: the quad of a was queued second and starts at vertex 4, the
  // two of b at vertices 0 and 8. The two draws of b keep their queue order.
  const UINT offsets[3] = {4 * 28, 0, 8 * 28};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(TextureSize(draws[i], 0), order[i]) << i;
    EXPECT_EQ(Record(draws[i]).streams[0].offset, offsets[i]) << i;
  }
  ExpectReciprocal(draws[0], 4);
  // A texture that failed has no size for 1 / size: its batch draws nothing.
  const uint32_t none = 0;
  CDspStdTexture failed(none, none, 0, 1);
  // The flush emptied the batches and ended the last frame, so a new one is begun before more
  // quads are queued.
  ui.BeginFrame();
  quads.AddScreenQuad(&failed, {0, 0, 1, 1}, {}, 0xFFFFFFFF, 1, 0, {}, 0);
  const size_t beforeFailed = Log().calls.size();
  ui.Flush(kW, kH);
  EXPECT_TRUE(Draws(beforeFailed).empty());
  // 500 quads a frame; the rest lose their corners.
  ui.BeginFrame();
  for (int i = 0; i < 501; ++i) quads.AddScreenQuad(nullptr, {0, 0, 1, 1}, {}, 0xFFFFFFFF, 0, 0, {}, 0);
  // 500 quads of 4 corners fill the stream. The 501st adds nothing to the stream or to the batch's
  // count, so the batch cannot reach past the stored vertices.
  EXPECT_EQ(quads.GetStream().GetCount(), 2000u);
  EXPECT_EQ(quads.GetBatches().back().count, 2000u);
  ui.Flush(kW, kH);
}

// The display's index buffer holds its quad limit: a longer element batch draws in parts of at most that.
TEST_F(UIRendererElementsTest, ElementBatchesDrawAtMostTheQuadLimitPerCall) {
  // A display made for one quad of each kind has a quad limit of 1, while the element's own stream
  // still takes all three quads.
  CUIDisplay ui(1, 1, 1, 1);
  CUIDisplayQuad3DElement quads(&ui);
  ui.BeginFrame();
  for (int i = 0; i < 3; ++i) quads.AddScreenQuad(nullptr, {0, 0, 1, 1}, {}, 0xFFFFFFFF, 1, 0, {}, 0);
  const size_t from = Log().calls.size();
  ui.Flush(kW, kH);
  const std::vector<size_t> draws = Draws(from);
  ASSERT_EQ(draws.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Record(draws[i]).primitiveCount, 2u);
    EXPECT_EQ(Record(draws[i]).vertexCount, 4u);
    // Each part starts one quad, 4 * 28 = 112 bytes, further into the stream, so the same few
    // indices from 0 up serve every part.
    EXPECT_EQ(Record(draws[i]).streams[0].offset, UINT(i * 4 * 28));
  }
}

TEST_F(UIRendererElementsTest, VideoQuadsTakeTheirConstantsAndBlendPerBatch) {
  CUIDisplay ui(4, 4, 4, 0);
  CUIDisplayVideoElement videos(&ui);
  auto frame = Texture(8, 4), second = Texture(2, 2);
  ui.BeginFrame();
  // The first quad has neither texture and the second has both, so the constants can be compared
  // with and without them.
  videos.AddQuad(nullptr, nullptr, kCorners, {0.25f, 0, 0, 0}, {1, 2, 3, 4}, 5, 0);
  videos.AddQuad(frame.get(), second.get(), kCorners, {0.25f, 0, 0, 0}, {1, 2, 3, 4}, 1, 0);
  // Nine equal quads still make nine batches: video quads are not joined, as each carries its own
  // constants.
  for (int i = 0; i < 9; ++i) videos.AddQuad(frame.get(), nullptr, kCorners, {}, {1, 1, 1, 1}, 5, 0);
  ASSERT_EQ(videos.GetBatches().size(), 11u);
  // The stream holds ten quads. The eleventh still gets a batch, but with no vertices in it.
  EXPECT_EQ(videos.GetBatches()[10].count, 0u);  // the 11th stores nothing
  const size_t from = Log().calls.size();
  ui.Flush(kW, kH);
  const std::vector<size_t> draws = Draws(from);
  ASSERT_EQ(draws.size(), 10u);  // and draws nothing
  // Compares the leading components of a pixel constant, as uploaded last before the call, with
  // the wanted values.
  auto expect = [&](size_t call, uint32_t reg, std::initializer_list<float> want) {
    const std::vector<float> got = PixelConstant(call, reg);
    size_t i = 0;
    for (float w : want) EXPECT_FLOAT_EQ(got[i++], w) << "c" << reg << "." << i - 1;
  };
  expect(draws[0], 0, {1.25f, 1, 1, 1});  // no second texture: P + 1
  expect(draws[0], 1, {1, 2, 3, 4});
  expect(draws[0], 2, {10, 10, 10, 0});  // no frame: white
  expect(draws[1], 0, {0.25f, 0, 0, 0});
  expect(draws[1], 2, {0, 0, 0, 0});
  EXPECT_EQ(TextureSize(draws[0], 0), std::make_pair(0u, 0u));
  EXPECT_EQ(TextureSize(draws[1], 0), std::make_pair(8u, 4u));
  EXPECT_EQ(TextureSize(draws[1], 1), std::make_pair(2u, 2u));
  // The blend argument picks the destination factor: 5 gives inverse source alpha, 1 gives one, so
  // the second quad adds to what is there.
  EXPECT_EQ(Record(draws[0]).renderStates[D3DRS_DESTBLEND], DWORD(D3DBLEND_INVSRCALPHA));
  EXPECT_EQ(Record(draws[1]).renderStates[D3DRS_DESTBLEND], DWORD(D3DBLEND_ONE));
  EXPECT_EQ(Record(draws[0]).renderStates[D3DRS_COLORWRITEENABLE], 0xFu);
  EXPECT_EQ(Record(draws[2]).streams[0].offset, 8u * 20);
  for (size_t call : draws) {
    // Scale (2, -2) and offset (-1, 1) take the unit square to clip space: (0, 0) goes to (-1, 1)
    // and (1, 1) to (1, -1).
    const std::vector<float> u = VertexConstant(call, 0);
    EXPECT_FLOAT_EQ(u[0], 2);
    EXPECT_FLOAT_EQ(u[1], -2);
    EXPECT_FLOAT_EQ(u[2], -1);
    EXPECT_FLOAT_EQ(u[3], 1);
  }
  // Offsets move the corners as floats.
  ui.BeginFrame();
  videos.AddQuad(nullptr, nullptr, kCorners, {}, {}, 5, 0, {3, -2});
  ui.EndDrawing();
  const auto v = Vertices<CUIVideoVertex>(videos.GetStream(), videos.GetBufferIndex());
  ASSERT_EQ(v.size(), 4u);
  // Corner 3 starts at (1, 1), so the offset (3, -2) puts it at (4, -1).
  EXPECT_FLOAT_EQ(v[3].x, 4.0f);
  EXPECT_FLOAT_EQ(v[3].y, -1.0f);
  ui.Flush(kW, kH);
}

}  // namespace ui_elements

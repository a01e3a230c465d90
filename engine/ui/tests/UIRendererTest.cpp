// The interface renderer on the recording device: batching, the layered flush with its states and
// constants, capacities, gradients and the frame protocol.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "engine/display/CDspBuffer.h"
#include "engine/display/CDspTexture.h"
#include "engine/ui/CUIDisplay.h"
#include "engine/ui/CUIDisplayQuad3DElement.h"
#include "engine/ui/CUIDisplayVideoElement.h"
#include "engine/ui/tests/UIRecordingFixture.h"

namespace ui_renderer {

using D3D9Rec::Op;

// Drives CUIDisplay through whole frames and checks both what it stores and what it sends to the
// device. Draw calls append vertices to a stream per kind and either extend the last batch or open
// a new one; Flush sorts the batches by layer and key, draws them and switches to the other buffer
// set. Tests that inspect vertices call EndDrawing first, because a set can be read once it is
// unlocked, and drawing stays off from there to the end of the flush. Tests that inspect draws
// note the log's length before the flush and look from there on.
constexpr float kW = 800, kH = 600;

class UIRendererTest : public UIRecordingTest {
 protected:
  // The sizes are asserted first so that the loop cannot index past the end. A failed assertion
  // leaves this helper, not the calling test.
  static void ExpectVector(const std::vector<float>& got, std::initializer_list<float> want,
                           const char* what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    size_t i = 0;
    for (float w : want) EXPECT_FLOAT_EQ(got[i++], w) << what << " component " << i - 1;
  }
};

// Layer 0: images of two textures and an untextured one, a glyph, a line. Layer 3: a 3-D quad and a
// video quad of the elements, and an image. Per layer: elements in list order, images by key, glyphs,
// lines.
TEST_F(UIRendererTest, ScriptedFrameDrawsPerLayerInTheFixedOrder) {
  CUIDisplay ui(20000, 2000, 1500, 3200);
  CUIDisplayQuad3DElement quads(&ui);
  CUIDisplayVideoElement videos(&ui);
  auto low = Texture(4, 4);  // created first: the lower handle
  auto high = Texture(8, 8);
  // The expected order below rests on this: images within a layer draw by ascending handle.
  ASSERT_LT(low->GetHandle(), high->GetHandle());
  ui.BeginFrame();
  // Queued with the higher handle first and the untextured image last, the reverse of the order in
  // which they must draw.
  ui.DrawImage({0, 0, 10, 10}, high.get(), {0, 0, 8, 8}, 0xFFFFFFFF, 1, 0);
  ui.DrawImage({0, 0, 10, 10}, low.get(), {0, 0, 4, 4}, 0xFFFFFFFF, 1, 0);
  ui.DrawImage({20, 0, 30, 10}, nullptr, {}, 0xFF00FF00, 0, 0);
  ui.DrawGlyph(low.get(), {0, 0, 8, 8}, {0, 0, 4, 4}, {0, 0xFFFFFFFF, 0}, 0xFF000000, 0);
  ui.DrawLine({0, 0, 0xFFFFFFFF}, {5, 5, 0xFFFFFFFF}, {}, 0);
  // The base layer is added to the layer argument of the calls that follow, and the elements take
  // it too.
  ui.SetLayer(3);
  quads.AddScreenQuad(high.get(), {0, 0, 0.5f, 0.5f}, {0, 0, 8, 8}, 0xFFFFFFFF, 1, 0, {4, 4}, 0.0f);
  const CUIVideoVertex corners[4] = {{0, 0, 1, 0, 0}, {1, 0, 1, 1, 0}, {0, 1, 1, 0, 1}, {1, 1, 1, 1, 1}};
  videos.AddQuad(nullptr, nullptr, corners, {0, 0, 0, 0}, {1, 1, 1, 1}, 5, 0);
  ui.DrawImage({0, 0, 10, 10}, low.get(), {0, 0, 4, 4}, 0xFFFFFFFF, 1, 0);
  // Batches keep the layer they were queued with, so setting the base back does not move them.
  ui.SetLayer(0);
  const size_t from = Log().calls.size();
  // Noted now, as the flush changes it.
  const uint32_t index = ui.GetBufferIndex();
  ui.Flush(kW, kH);
  const std::vector<size_t> draws = Draws(from);
  ASSERT_EQ(draws.size(), 8u);
  struct Expected {
    // Stride tells the kind of vertex: 12 images, 16 glyphs, 8 lines, 28 quads in 3-D, 20 video.
    // The offset is the batch's first vertex times the stride, so the third image starts at 8 *
    // 12. A texture of ~0u means that it is not checked.
    UINT stride, offset;
    std::pair<UINT, UINT> texture;
  } expected[8] = {
      // The untextured quad and the lines bind no texture: what is bound does not matter to them.
      {12, 8 * 12, {~0u, ~0u}}, {12, 4 * 12, {4, 4}}, {12, 0, {8, 8}}, {16, 0, {4, 4}},
      {8, 0, {~0u, ~0u}},       {28, 0, {8, 8}},      {20, 0, {0, 0}}, {12, 12 * 12, {4, 4}},
  };
  for (size_t i = 0; i < draws.size(); ++i) {
    SCOPED_TRACE(i);
    const D3D9Rec::DrawRecord& draw = Record(draws[i]);
    EXPECT_EQ(draw.streams[0].stride, expected[i].stride);
    EXPECT_EQ(draw.streams[0].offset, expected[i].offset);
    if (expected[i].texture.first != ~0u) {
      EXPECT_EQ(TextureSize(draws[i], 0), expected[i].texture);
    }
    // No draw culls, tests against depth or writes it, so what lies on top is decided by draw
    // order alone.
    EXPECT_EQ(draw.renderStates[D3DRS_CULLMODE], DWORD(D3DCULL_NONE));
    EXPECT_EQ(draw.renderStates[D3DRS_ZWRITEENABLE], 0u);
    EXPECT_EQ(draw.renderStates[D3DRS_ZFUNC], DWORD(D3DCMP_ALWAYS));
  }
  // Images: P, texel scale, linear filtering; blending and colour writes by the blend flag.
  const float P[4] = {65535 / kW, -65535 / kH, -1 - 1 / kW, 1 + 1 / kH};
  // The factor 65535 is 2 * 32767.5, for 16-bit positions. Taken as x / 32767.5, x = 400 of 800
  // scales to 1, and the offset -1 - 1/800 leaves it half a pixel left of the centre, as one pixel
  // is 2/800 wide in clip space.
  ExpectVector(VertexConstant(draws[1], 0), {P[0], P[1], P[2], P[3]}, "P");
  // The same factor over the texture's size: in a 4 texel texture, u = 4 comes out as 1.
  ExpectVector(VertexConstant(draws[1], 1), {32767.5f / 4, 32767.5f / 4, 0, 0}, "texel scale");
  ExpectVector(VertexConstant(draws[2], 1), {32767.5f / 8, 32767.5f / 8, 0, 0}, "texel scale");
  EXPECT_EQ(SamplerBefore(draws[1], 0, D3DSAMP_MINFILTER), DWORD(D3DTEXF_LINEAR));
  EXPECT_EQ(SamplerBefore(draws[1], 0, D3DSAMP_ADDRESSU), DWORD(D3DTADDRESS_CLAMP));
  EXPECT_EQ(Record(draws[0]).renderStates[D3DRS_ALPHABLENDENABLE], 0u);
  // Without blending all four channels are written. With it the mask is 0x7, red, green and blue,
  // so the target's alpha stays as it was.
  EXPECT_EQ(Record(draws[0]).renderStates[D3DRS_COLORWRITEENABLE], 0xFu);
  EXPECT_EQ(Record(draws[1]).renderStates[D3DRS_ALPHABLENDENABLE], 1u);
  EXPECT_EQ(Record(draws[1]).renderStates[D3DRS_SRCBLEND], DWORD(D3DBLEND_SRCALPHA));
  EXPECT_EQ(Record(draws[1]).renderStates[D3DRS_DESTBLEND], DWORD(D3DBLEND_INVSRCALPHA));
  EXPECT_EQ(Record(draws[1]).renderStates[D3DRS_COLORWRITEENABLE], 0x7u);
  EXPECT_NE(Record(draws[0]).vertexShader, Record(draws[1]).vertexShader);  // mono colour
  // Glyphs: alpha test greater 0, point filter, the page's texel scale.
  EXPECT_EQ(Record(draws[3]).renderStates[D3DRS_ALPHATESTENABLE], 1u);
  EXPECT_EQ(Record(draws[3]).renderStates[D3DRS_ALPHAFUNC], DWORD(D3DCMP_GREATER));
  EXPECT_EQ(Record(draws[3]).renderStates[D3DRS_ALPHAREF], 0u);
  EXPECT_EQ(SamplerBefore(draws[3], 0, D3DSAMP_MINFILTER), DWORD(D3DTEXF_POINT));
  EXPECT_EQ(SamplerBefore(draws[3], 0, D3DSAMP_MAGFILTER), DWORD(D3DTEXF_POINT));
  // Lines: a line list without the half-pixel shift, alpha test off.
  EXPECT_EQ(Record(draws[4]).type, D3DPT_LINELIST);
  EXPECT_FALSE(Record(draws[4]).indexed);
  EXPECT_EQ(Record(draws[4]).primitiveCount, 1u);
  // The glyphs were drawn just before with the test on, so it has to be switched off again for the
  // lines.
  EXPECT_EQ(Record(draws[4]).renderStates[D3DRS_ALPHATESTENABLE], 0u);
  ExpectVector(VertexConstant(draws[4], 0), {65535 / kW, -65535 / kH, -1, 1}, "line projection");
  // Elements: U, and the 3-D element's reciprocal texel size.
  ExpectVector(VertexConstant(draws[5], 0), {2, -2, -1, 1}, "U");
  // This element's texel coordinates are floats, so the plain reciprocal is enough, without the
  // 32767.5 of the images.
  ExpectVector(VertexConstant(draws[5], 1), {1.0f / 8, 1.0f / 8, 0, 0}, "1/size");
  ExpectVector(VertexConstant(draws[6], 0), {2, -2, -1, 1}, "U");
  // Draw 4, the line, is left out: it uses no indices.
  for (size_t i : {0, 1, 2, 3, 5, 6, 7}) {
    EXPECT_TRUE(Record(draws[i]).indexed) << i;
    EXPECT_EQ(Record(draws[i]).primitiveCount, 2u) << i;
  }
  // The end: buffer index toggled, samplers 0-3 unbound, shaders and indices cleared.
  EXPECT_EQ(ui.GetBufferIndex(), 1 - index);
  EXPECT_EQ(quads.GetBufferIndex(), ui.GetBufferIndex());
  EXPECT_EQ(videos.GetBufferIndex(), ui.GetBufferIndex());
  const D3D9Rec::DeviceState* state = D3D9Rec::CurrentState();
  for (int stage = 0; stage < 4; ++stage) EXPECT_EQ(state->textures[stage], nullptr) << stage;
  EXPECT_EQ(state->vertexShader, nullptr);
  EXPECT_EQ(state->pixelShader, nullptr);
  EXPECT_EQ(state->indices, nullptr);
  EXPECT_TRUE(ui.GetImageBatches().empty());
  EXPECT_TRUE(quads.GetBatches().empty());
  EXPECT_EQ(ui.GetAlpha(), 1.0f);
}

TEST_F(UIRendererTest, CapacitiesGiveTheQuadLimitAndTheStreamsRoom) {
  struct Case {
    // The first three numbers are quads or lines and come back as vertices, 4 for a quad and 2 for
    // a line. The limit of 300 in the third case comes from its larger count, the images.
    uint16_t glyphs, images, lines, fourth;
    // 20000 glyphs are cut to 10922 quads: those need 65532 indices, and one more quad would go
    // past 65536. The glyph stream shrinks with it to 10922 * 4 = 43688 vertices.
    uint32_t limit, imageVertices, glyphVertices, lineVertices;
  } cases[] = {
      {20000, 2000, 1500, 3200, 10922, 8000, 43688, 3000},
      {1, 1, 1, 1, 1, 4, 4, 2},
      {100, 300, 0, 0, 300, 1200, 400, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    CUIDisplay ui(c.glyphs, c.images, c.lines, c.fourth);
    EXPECT_EQ(ui.GetQuadLimit(), c.limit);
    EXPECT_EQ(ui.GetImageStream().GetCapacity(), c.imageVertices);
    EXPECT_EQ(ui.GetGlyphStream().GetCapacity(), c.glyphVertices);
    EXPECT_EQ(ui.GetLineStream().GetCapacity(), c.lineVertices);
    ASSERT_EQ(ui.GetQuadIndices()->GetCount(), c.limit * 6);
    void* data = nullptr;
    ASSERT_TRUE(CDspBuffer::Get()->LockIndexBufferAll(ui.GetQuadIndices()->GetHandle(), &data));
    const auto* indices = static_cast<const uint16_t*>(data);
    // The first and last quads stand for the rest. The last of 10922 uses vertices 43684 to 43687,
    // which still fit 16 bits.
    for (uint32_t k : {0u, c.limit - 1}) {
      // Two triangles, 0 1 2 and 1 3 2, share the edge between the top right and bottom left
      // corners. Quad 1 reads 4 5 6 and 5 7 6.
      const uint16_t want[6] = {uint16_t(4 * k),     uint16_t(4 * k + 1), uint16_t(4 * k + 2),
                                uint16_t(4 * k + 1), uint16_t(4 * k + 3), uint16_t(4 * k + 2)};
      for (int i = 0; i < 6; ++i) EXPECT_EQ(indices[6 * k + i], want[i]) << k;
    }
    // Pairs with the lock above, on the same handle.
    CDspBuffer::Get()->UnlockIndexBuffer(ui.GetQuadIndices()->GetHandle());
  }
  // The game desktop's display: the 2001st image quad and the 10923rd glyph quad are dropped.
  CUIDisplay ui(20000, 2000, 1500, 3200);
  auto page = Texture(16, 16);
  ui.BeginFrame();
  for (int i = 0; i < 2001; ++i) ui.DrawImage({0, 0, 2, 2}, nullptr, {}, 0xFFFFFFFF, 1, 0);
  // All on one page and layer, so they make one batch, which fills the stream.
  for (int i = 0; i < 10923; ++i) ui.DrawGlyph(page.get(), {0, 0, 2, 2}, {0, 0, 1, 1}, {}, 0xFF000000, 0);
  EXPECT_EQ(ui.GetImageStream().GetCount(), 8000u);
  // The batch's count stops with the stream; a dropped quad must not be counted, or the draw would
  // read past the end.
  EXPECT_EQ(ui.GetImageBatches().back().count, 8000u);
  EXPECT_EQ(ui.GetGlyphStream().GetCount(), 43688u);
  const size_t from = Log().calls.size();
  ui.Flush(kW, kH);
  const std::vector<size_t> draws = Draws(from);
  ASSERT_EQ(draws.size(), 2u);
  // Two triangles a quad: 2000 images give 4000, 10922 glyphs give 21844. Neither batch exceeds
  // the quad limit, so each takes one call.
  EXPECT_EQ(Record(draws[0]).primitiveCount, 4000u);
  EXPECT_EQ(Record(draws[1]).primitiveCount, 21844u);
}

TEST_F(UIRendererTest, BatchesJoinOnlyTheLastAndLayersWrap) {
  CUIDisplay ui(20, 20, 20, 0);
  auto a = Texture(4, 4), b = Texture(4, 4);
  ui.BeginFrame();
  ui.SetLayer(250);
  ui.DrawImage({0, 0, 1, 1}, a.get(), {}, 0xFFFFFFFF, 1, 10);
  // Layers are kept in 8 bits: 250 + 10 = 260 wraps to 4, and the highest layer is taken after the
  // wrap.
  EXPECT_EQ(ui.GetImageBatches().back().layer, 4);
  EXPECT_EQ(ui.GetHighestLayer(), 4);
  ui.SetLayer(0);
  ui.DrawImage({0, 0, 1, 1}, a.get(), {}, 0xFFFFFFFF, 1, 0);
  ui.DrawImage({0, 0, 1, 1}, a.get(), {}, 0xFFFFFFFF, 1, 0);  // joins
  ui.DrawImage({0, 0, 1, 1}, a.get(), {}, 0xFFFFFFFF, 0, 0);  // another blend flag
  ui.DrawImage({0, 0, 1, 1}, b.get(), {}, 0xFFFFFFFF, 0, 0);
  ui.DrawImage({0, 0, 1, 1}, a.get(), {}, 0xFFFFFFFF, 0, 0);  // only the last batch is ever reused
  ui.DrawLine({0, 0, 0}, {1, 1, 0}, {}, 0);
  ui.DrawLine({0, 0, 0}, {1, 1, 0}, {}, 0);
  ui.DrawLine({0, 0, 0}, {1, 1, 0}, {}, 1);
  // One on layer 4, then on layer 0 the joined pair, the changed blend flag, texture b, and a
  // again. Batch 1 holds the pair, 2 * 4 = 8 vertices.
  ASSERT_EQ(ui.GetImageBatches().size(), 5u);
  EXPECT_EQ(ui.GetImageBatches()[1].count, 8u);
  // The first two lines share layer 0 and join; the third is on layer 1.
  EXPECT_EQ(ui.GetLineBatches().size(), 2u);
  EXPECT_EQ(ui.GetLineBatches()[0].count, 4u);
  // Empty rectangles draw nothing, the rotated draw has no such test; offsets move every corner.
  ui.DrawImage({5, 5, 5, 9}, a.get(), {}, 0xFFFFFFFF, 0, 0);
  // Bottom 5 lies above top 9, so an inverted rectangle counts as empty too. Six quads were stored
  // before, and the count stays at 24.
  ui.DrawImageGradient({5, 9, 9, 5}, a.get(), {}, {}, 0, 0);
  EXPECT_EQ(ui.GetImageStream().GetCount(), 24u);
  // The same kind of rectangle, with no width or height, still takes four vertices here.
  ui.DrawImageRotated({5, 5, 5, 5}, a.get(), {}, {}, 0.5f, 0);
  EXPECT_EQ(ui.GetImageStream().GetCount(), 28u);
  ui.DrawImage({1, 2, 3, 4}, nullptr, {}, 0xFFFFFFFF, 0, 0, {10, 20});
  ui.EndDrawing();
  const auto v = Vertices<CUITextureVertex>(ui.GetImageStream(), ui.GetBufferIndex());
  ASSERT_EQ(v.size(), 32u);
  // The eighth quad starts at vertex 28. Its corner (1, 2) moves by (10, 20) to (11, 22), and the
  // opposite corner (3, 4) to (13, 24).
  EXPECT_EQ(v[28].x, 11);
  EXPECT_EQ(v[28].y, 22);
  EXPECT_EQ(v[31].x, 13);
  EXPECT_EQ(v[31].y, 24);
  // Disabled between EndDrawing and the end of the flush.
  ui.DrawImage({0, 0, 1, 1}, a.get(), {}, 0xFFFFFFFF, 0, 0);
  EXPECT_EQ(ui.GetImageStream().GetCount(), 32u);
  ui.Flush(kW, kH);
  EXPECT_TRUE(ui.IsEnabled());
}

// A run of glyphs extends its batch while page and layer hold, whatever the colour or alpha; every glyph
// keeps its own corners, mask and colours, and no run outlives its frame.
TEST_F(UIRendererTest, GlyphRunsKeepEveryGlyphsColoursAndEndWithTheFrame) {
  CUIDisplay ui(20, 20, 20, 0);
  auto a = Texture(16, 16), b = Texture(16, 16);
  // The second round repeats the frame on the other buffer set. Its counts match only if batches
  // and stream start again from nothing.
  for (int frame = 0; frame < 2; ++frame) {
    SCOPED_TRACE(frame);
    ui.BeginFrame();
    ui.DrawGlyph(a.get(), {0, 0, 8, 16}, {0, 0, 8, 16}, {0, 0xFF102030, 0}, 0xFF000000, 0);
    // Only the mask differs, and it is stored per vertex, so the batch goes on.
    ui.DrawGlyph(a.get(), {8, 0, 16, 16}, {8, 0, 16, 16}, {0, 0xFF102030, 0}, 0x00FF0000, 0);
    // The alpha is worked into the colour as the glyph is queued: 0xFF * 0.5 = 127.5 is cut to
    // 0x7F, as seen at vertex 8.
    ui.SetAlpha(0.5f);
    ui.DrawGlyph(a.get(), {16, 0, 24, 16}, {0, 0, 8, 16}, {0, 0xFF102030, 0}, 0xFF000000, 0);
    ui.SetAlpha(1.0f);
    // Type 1 runs from top to bottom: vertex 13, a top corner, takes the first colour and vertex
    // 14, a bottom one, the second.
    ui.DrawGlyph(a.get(), {24, 0, 32, 16}, {0, 0, 8, 16}, {1, 0xFF111111, 0xFF222222}, 0xFF000000, 0);
    ui.DrawGlyph(a.get(), {32, 0, 40, 16}, {0, 0, 8, 16}, {0, 0xFF102030, 0}, 0xFF000000, 1);  // next layer
    ui.DrawGlyph(b.get(), {40, 0, 48, 16}, {0, 0, 8, 16}, {0, 0xFF102030, 0}, 0xFF000000, 1);
    ui.DrawGlyph(b.get(), {48, 0, 56, 16}, {0, 0, 8, 16}, {0, 0xFF102030, 0}, 0xFF000000, 1);
    // Four glyphs on page a and layer 0, one on layer 1, then two on page b: 16, 4 and 8 vertices.
    ASSERT_EQ(ui.GetGlyphBatches().size(), 3u);
    EXPECT_EQ(ui.GetGlyphBatches()[0].count, 16u);
    EXPECT_EQ(ui.GetGlyphBatches()[1].count, 4u);
    EXPECT_EQ(ui.GetGlyphBatches()[2].count, 8u);
    EXPECT_EQ(ui.GetGlyphBatches()[2].texture, b.get());
    ui.EndDrawing();
    ui.DrawGlyph(b.get(), {0, 0, 8, 16}, {0, 0, 8, 16}, {0, 0xFF102030, 0}, 0xFF000000, 1);  // drawing is off
    EXPECT_EQ(ui.GetGlyphStream().GetCount(), 28u);
    const auto v = Vertices<CUIFontVertex>(ui.GetGlyphStream(), ui.GetBufferIndex());
    ASSERT_EQ(v.size(), 28u);
    const struct {
      // Four times the glyph's number plus the corner: 5 is the top right corner of the second
      // glyph, 27 the bottom right one of the seventh.
      size_t vertex;
      int16_t x, y, u, v;
      uint32_t colour, mask;
    } expected[] = {
        {0, 0, 0, 0, 0, 0xFF102030, 0xFF000000},     {5, 16, 0, 16, 0, 0xFF102030, 0x00FF0000},
        {7, 16, 16, 16, 16, 0xFF102030, 0x00FF0000}, {8, 16, 0, 0, 0, 0x7F102030, 0xFF000000},
        {13, 32, 0, 8, 0, 0xFF111111, 0xFF000000},   {14, 24, 16, 0, 16, 0xFF222222, 0xFF000000},
        {27, 56, 16, 8, 16, 0xFF102030, 0xFF000000},
    };
    for (const auto& e : expected) {
      SCOPED_TRACE(e.vertex);
      const CUIFontVertex& got = v[e.vertex];
      EXPECT_EQ(got.x, e.x);
      EXPECT_EQ(got.y, e.y);
      EXPECT_EQ(got.u, e.u);
      EXPECT_EQ(got.v, e.v);
      EXPECT_EQ(got.colour, e.colour);
      EXPECT_EQ(got.mask, e.mask);
    }
    ui.Flush(kW, kH);
  }
}

TEST_F(UIRendererTest, HandlesSortWithinALayerSoTheLowerDrawsFirst) {
  CUIDisplay ui(20, 20, 20, 0);
  auto first = Texture(4, 4), second = Texture(8, 8);
  CDspStdTexture* seven = second.get();  // the higher handle, drawn by the first call
  CDspStdTexture* three = first.get();
  ui.BeginFrame();
  // Layer and blend flag are equal, so the handle alone decides which image is drawn first.
  ui.DrawImage({0, 0, 10, 10}, seven, {}, 0xFFFFFFFF, 1, 0);
  ui.DrawImage({0, 0, 10, 10}, three, {}, 0xFFFFFFFF, 1, 0);
  const size_t from = Log().calls.size();
  ui.Flush(kW, kH);
  const std::vector<size_t> draws = Draws(from);
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(TextureSize(draws[0], 0), std::make_pair(4u, 4u));
  EXPECT_EQ(TextureSize(draws[1], 0), std::make_pair(8u, 8u));
}

TEST_F(UIRendererTest, GradientCornersAndAlphaScaling) {
  struct Case {
    // Corners count 0 top left, 1 top right, 2 bottom left, 3 bottom right. Type 0 uses the first
    // colour throughout, 1 splits top and bottom, 2 left and right, 3 the two diagonals. Type 4
    // runs from corner 0 to corner 3 with the mean at the other two: 0x00 and 0xFF give 0x80.
    CUITextColor colour;
    uint32_t corners[4];
  } cases[] = {
      {{0, 0xFF112233, 0xFF445566}, {0xFF112233, 0xFF112233, 0xFF112233, 0xFF112233}},
      {{1, 0xFF112233, 0xFF445566}, {0xFF112233, 0xFF112233, 0xFF445566, 0xFF445566}},
      {{2, 0xFF112233, 0xFF445566}, {0xFF112233, 0xFF445566, 0xFF112233, 0xFF445566}},
      {{3, 0xFF112233, 0xFF445566}, {0xFF112233, 0xFF445566, 0xFF445566, 0xFF112233}},
      {{4, 0xFF000000, 0xFFFFFFFF}, {0xFF000000, 0xFF808080, 0xFF808080, 0xFFFFFFFF}},
  };
  for (const Case& c : cases)
    for (int corner = 0; corner < 4; ++corner)
      EXPECT_EQ(CUIDisplay::GetGradientColor(c.colour, corner), c.corners[corner]) << c.colour.type << corner;
  CUIDisplay ui(4, 4, 4, 0);
  struct Alpha {
    float alpha;
    // The product is held to 0 to 255 and cut to a whole number: 0xC0 * 2 = 384 becomes 0xFF, a
    // negative one becomes 0. Infinity times an alpha of 0 is undefined and gives 0 as well. The
    // other three channels pass unchanged.
    uint32_t in, out;
  } alphas[] = {
      {0.5f, 0xFF123456, 0x7F123456},
      {1.0f, 0x80123456, 0x80123456},
      {2.0f, 0xC0000000, 0xFF000000},
      {-1.0f, 0xFF000000, 0x00000000},
      {std::numeric_limits<float>::quiet_NaN(), 0xFFABCDEF, 0x00ABCDEF},  // an undefined product: alpha 0
      {std::numeric_limits<float>::infinity(), 0x00ABCDEF, 0x00ABCDEF},
  };
  for (const Alpha& a : alphas) {
    ui.SetAlpha(a.alpha);
    EXPECT_EQ(ui.ScaleAlpha(a.in), a.out) << a.alpha;
  }
  ui.BeginFrame();
  // Set anew here, whatever the last row of the table left.
  ui.SetAlpha(0.5f);
  ui.DrawImage({0, 0, 1, 1}, nullptr, {}, 0xFFFFFFFF, 1, 0);
  ui.EndDrawing();
  const auto v = Vertices<CUITextureVertex>(ui.GetImageStream(), ui.GetBufferIndex());
  ASSERT_EQ(v.size(), 4u);
  // The white image was scaled when queued, so the stored vertex already carries alpha 0x7F.
  EXPECT_EQ(v[0].colour, 0x7FFFFFFFu);
}

TEST_F(UIRendererTest, RotatedCornersTurnAboutTheCentre) {
  CUIDisplay ui(4, 4, 4, 0);
  ui.BeginFrame();
  const float half = 1.5707964f;
  // The offset (100, 100) moves the centre of the 20 x 10 rectangle from (10, 5) to (110, 105).
  ui.DrawImageRotated({0, 0, 20, 10}, nullptr, {0, 0, 4, 2}, {}, half, 0, {100, 100});
  ui.EndDrawing();
  const auto v = Vertices<CUITextureVertex>(ui.GetImageStream(), ui.GetBufferIndex());
  ASSERT_EQ(v.size(), 4u);
  // Centre (110, 105); (-10, -5) turned a quarter: (x cos + y sin, -x sin + y cos) = (-5, 10).
  const int16_t want[4][2] = {{105, 115}, {105, 95}, {115, 115}, {115, 95}};
  for (int i = 0; i < 4; ++i) {
    // Stored positions are whole numbers, and the cosine of this angle is not exactly 0, so a
    // corner may land one off.
    EXPECT_NEAR(v[i].x, want[i][0], 1) << i;
    EXPECT_NEAR(v[i].y, want[i][1], 1) << i;
  }
  // The rotated draw takes no blend flag; its batch is recorded as blended.
  EXPECT_EQ(ui.GetImageBatches().back().blend, 1);
}

TEST_F(UIRendererTest, EmptyFramesAndMinimisedTargetsStillToggle) {
  struct Case {
    float w, h;
    // Whether an image is queued. The first case has a good target and nothing to draw, the others
    // an image and a target without area.
    bool drawn;
  } cases[] = {{kW, kH, false}, {0, kH, true}, {kW, -1, true}, {0, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.w);
    CUIDisplay ui(4, 4, 4, 0);
    ui.BeginFrame();
    if (c.drawn) ui.DrawImage({0, 0, 1, 1}, nullptr, {}, 0xFFFFFFFF, 1, 0);
    const size_t from = Log().calls.size();
    // The projection divides by width and height, so a size of 0 or less must not get as far as
    // the constants.
    ui.Flush(c.w, c.h);
    EXPECT_TRUE(Draws(from).empty());
    // A fresh display starts at index 0, so 1 shows that the flush toggled even though it drew
    // nothing.
    EXPECT_EQ(ui.GetBufferIndex(), 1u);
    EXPECT_TRUE(ui.IsEnabled());
    // The queued image is discarded, not kept for the next frame.
    EXPECT_TRUE(ui.GetImageBatches().empty());
  }
}

// A texture without a handle or of size 0 has nothing to scale texels by: its batch draws nothing,
// the batches around it do.
TEST_F(UIRendererTest, FailedTexturesDrawNothing) {
  CUIDisplay ui(8, 8, 8, 0);
  const uint32_t none = 0;
  CDspStdTexture missing(none, none, 0, 1);
  // Checks the premise first: a texture of size 0 x 0 counts as not drawable.
  ASSERT_FALSE(UIDrawableTexture(&missing));
  auto good = Texture(4, 4);
  ui.BeginFrame();
  ui.DrawImage({0, 0, 2, 2}, &missing, {}, 0xFFFFFFFF, 1, 0);
  ui.DrawGlyph(&missing, {0, 0, 2, 2}, {}, {}, 0xFF000000, 0);
  // On the next layer, so it is flushed after the two skipped batches and shows that they do not
  // stop the rest.
  ui.DrawImage({0, 0, 2, 2}, good.get(), {}, 0xFFFFFFFF, 1, 1);
  const size_t from = Log().calls.size();
  ui.Flush(kW, kH);
  const std::vector<size_t> draws = Draws(from);
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(TextureSize(draws[0], 0), std::make_pair(4u, 4u));
  // Looks at every vertex constant sent during the flush, not just those before the draw: a scale
  // of 32767.5 / 0 would show up here as infinity.
  for (size_t call = from; call < Log().calls.size(); ++call) {
    const D3D9Rec::Call& c = Log().calls[call];
    if (c.op != Op::SetVertexShaderConstantF) continue;
    for (float f : c.data) EXPECT_TRUE(std::isfinite(f));
  }
}

}  // namespace ui_renderer

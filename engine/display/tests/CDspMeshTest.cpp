// Meshes on the recording device: stream binding and its cache, the draw sequence with layers, the
// alpha-tested marker, extra passes and short blend weights; grid index sets; the mesh tool.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CMatMatrix43.h"
#include "engine/display/CDspContext.h"
#include "engine/display/CDspIndices.h"
#include "engine/display/CDspMaterial.h"
#include "engine/display/CDspMaterialDynamicData.h"
#include "engine/display/CDspMesh.h"
#include "engine/display/CDspMeshGrids.h"
#include "engine/display/CDspStandardMaterials.h"
#include "engine/display/CDspVertexFormat.h"
#include "engine/display/CDspVertices.h"
#include "engine/display/CDspView.h"
#include "engine/display/dx9/CDspMeshToolDX9.h"
#include "engine/display/tests/DisplayFixture.h"
#include "tools/materialwriter/CMaterialStreamWriter.h"

namespace {

// A mesh of given vertex sets and one index set; records the formats it was asked for.
class MeshTestMesh : public CDspMesh {
 public:
  // The base is initialised before the members, so it reads the size and the first stream's vertex
  // count while the parameter is still filled; the move into m_streams comes afterwards. Without
  // streams the vertex count is 0.
  MeshTestMesh(std::vector<CDspVertices*> streams, CDspIndices* indices, uint32_t primitives)
      : CDspMesh(streams.empty() ? 0 : streams[0]->GetCount(), uint32_t(streams.size()), primitives),
        m_streams(std::move(streams)),
        m_indices(indices) {}
  // The mesh owns its vertex sets and its indices, so whatever is passed to the constructor must
  // come from new and must not be deleted elsewhere.
  ~MeshTestMesh() override {
    for (CDspVertices* v : m_streams) delete v;
    delete m_indices;
  }
  CDspVertices* GetVertices(uint32_t index) const override {
    return index < m_streams.size() ? m_streams[index] : nullptr;
  }
  CDspIndices* GetIndices() const override { return m_indices; }
  // Notes the format and leaves the work to the base, so a test can see what Draw asked for after
  // it had adjusted the material's bits.
  int GetStreams(uint32_t format, uint32_t* streams) override {
    asked.push_back(format);
    return CDspMesh::GetStreams(format, streams);
  }
  std::vector<uint32_t> asked;

 private:
  std::vector<CDspVertices*> m_streams;
  CDspIndices* m_indices;
};

// A material answering fixed bits, with layers, state flags and extra passes as told.
class MeshTestMaterial : public CDspMaterial {
 public:
  // The bits are what Apply answers: the vertex format the draw needs, or kNoDraw.
  explicit MeshTestMaterial(uint32_t bits, uint32_t layers = 1, int extraPasses = 0)
      : m_bits(bits), m_layers(layers), m_extra(extraPasses) {}
  uint16_t GetTypeCode() const override { return 0xABCD; }
  uint32_t GetRenderLayers() const override { return m_layers; }
  uint32_t Apply(CDspView*, const CDspContext*, const CDspMaterialDynamicData*) override {
    ++applies;
    return m_bits;
  }
  // Extra passes are numbered from 1. With one extra pass, pass 1 is accepted and pass 2 refused,
  // which makes two draws together with the main one.
  bool NextPass(CDspView*, const CDspContext*, int pass) override { return pass <= m_extra; }
  void EndPasses(int, bool hadExtra) override { endedWithExtra = hadExtra; }
  int applies = 0;
  bool endedWithExtra = false;

 private:
  uint32_t m_bits, m_layers;
  int m_extra;
};

class MeshTest : public DisplayTest {
 protected:
  // Drawing needs a running frame and a view that has begun; the tests below start from there.
  void SetUp() override {
    DisplayTest::SetUp();
    ASSERT_TRUE(MakeDisplay());
    ASSERT_TRUE(display->BeginFrame());
    view = display->CreateScreenView(0, 1);
    ASSERT_TRUE(view->Begin(1, true, true));
  }
  void TearDown() override {
    // The view is still null if SetUp stopped early, as TearDown runs even then. It is ended and
    // released before the display it came from goes away.
    if (view) {
      view->End(nullptr, true);
      view->Release();
    }
    DisplayTest::TearDown();
  }
  // Standard vertices in stream 0 and tangents in stream 1, with four vertices, six indices and
  // two triangles. The caller owns the mesh.
  MeshTestMesh* TwoStreamMesh() {
    return new MeshTestMesh({new CDspStdVertices(4, 0), new CDspTangentVertices(4, 0)},
                            new CDspStdIndices(6, 0), 2);
  }
  CDspView* view = nullptr;
};

}  // namespace

TEST_F(MeshTest, StreamsFollowTheRequestedFormatAndAreCached) {
  std::unique_ptr<MeshTestMesh> mesh(TwoStreamMesh());
  uint32_t streams = 0;
  const int one = mesh->GetStreams(0x20801, &streams);
  EXPECT_EQ(streams, 1u);
  EXPECT_GE(one, 0);
  // The bits 0x3000 on top of the first request are held by the tangent stream, so a second stream
  // is needed and with it another declaration.
  const int two = mesh->GetStreams(0x23801, &streams);
  EXPECT_EQ(streams, 2u);
  EXPECT_NE(two, one);
  // A repeated request must find its declaration again: three calls leave two cached entries, not
  // three.
  EXPECT_EQ(mesh->GetStreams(0x20801, &streams), one);
  EXPECT_EQ(streams, 1u);
  EXPECT_EQ(mesh->GetCachedDeclarationCount(), 2u);

  MeshTestMaterial material(0x23801);
  Log().Clear();
  CDspMesh::Draw(&material, view, mesh.get(), nullptr, CMatMatrix43(), nullptr);
  ASSERT_EQ(Log().draws.size(), 1u);
  EXPECT_NE(Log().draws[0].streams[1].buffer, nullptr);
  EXPECT_EQ(Log().draws[0].primitiveCount, 2u);
}

TEST_F(MeshTest, LayersAlphaTestedMarkerAndDynamicCount) {
  std::unique_ptr<MeshTestMesh> mesh(TwoStreamMesh());
  // A material that answers "no draw" (water outside its passes) is applied and not drawn.
  MeshTestMaterial nothing(CDspMaterial::kNoDraw);
  Log().Clear();
  CDspMesh::Draw(&nothing, view, mesh.get(), nullptr, CMatMatrix43(), nullptr);
  EXPECT_EQ(nothing.applies, 1);
  EXPECT_TRUE(Log().draws.empty());
  // Its layer bits are 2, where the materials that do draw here use 1. The draw is given up before
  // Apply, so the count of applies stays at 0, unlike with the material above.
  MeshTestMaterial elsewhere(0x20801, 2);
  Log().Clear();
  CDspMesh::Draw(&elsewhere, view, mesh.get(), nullptr, CMatMatrix43(), nullptr);
  EXPECT_EQ(elsewhere.applies, 0);
  EXPECT_TRUE(Log().draws.empty());

  MeshTestMaterial tested(0x20801);
  tested.SetStateFlags(CDspMaterial::kAlphaTested);  // and no world upload
  CDspMaterialDynamicData data(0);
  // Takes the place of the mesh's own two primitives for this draw.
  data.SetPrimitiveCount(1);
  EXPECT_FALSE(view->IsAlphaTested());
  CDspMesh::DrawWithoutTransform(&tested, view, mesh.get(), nullptr, &data);
  EXPECT_TRUE(view->IsAlphaTested());
  ASSERT_EQ(Log().draws.size(), 1u);
  EXPECT_EQ(Log().draws[0].primitiveCount, 1u);
  // The marker lasts until the view begins again, so the view has to be ended and restarted to see
  // it cleared.
  view->End(nullptr, true);
  ASSERT_TRUE(view->Begin(1, true, true));
  EXPECT_FALSE(view->IsAlphaTested());
}

TEST_F(MeshTest, ExtraPassDrawsWithNeutralFogThenRestoresIt) {
  std::unique_ptr<MeshTestMesh> mesh(TwoStreamMesh());
  view->SetFog(10, 20, 0, 5, 0xFF0000, 1);
  view->ApplyFog(true);
  // One layer and one extra pass: the mesh is drawn twice within a single Draw.
  MeshTestMaterial material(0x20801, 1, 1);
  Log().Clear();
  CDspMesh::Draw(&material, view, mesh.get(), nullptr, CMatMatrix43(), nullptr);
  EXPECT_EQ(Log().draws.size(), 2u);
  EXPECT_TRUE(material.endedWithExtra);
  // The neutral fog went up between the draws; the view's fog is back afterwards.
  bool neutral = false;
  // Looks for a fog upload that starts at vertex constant 8 and covers two registers. The values
  // 100000 and 0.01 at the places tested mark the neutral fog, which the view's own settings do
  // not produce.
  for (const D3D9Rec::Call& call : Log().calls)
    if (call.op == D3D9Rec::Op::SetVertexShaderConstantF && call.args[0] == 8 && call.data.size() >= 8 &&
        call.data[1] == 100000.0f && call.data[7] == 0.01f)
      neutral = true;
  EXPECT_TRUE(neutral);
  // Register 8 holds the view's factor again, so the next mesh does not inherit the neutral fog.
  EXPECT_FLOAT_EQ(D3D9Rec::CurrentState()->vertexConstants[8][0], view->GetFogFactors()[0]);
}

TEST_F(MeshTest, ShortBlendWeightsTurnTheWeightBit) {
  std::unique_ptr<MeshTestMesh> mesh(
      new MeshTestMesh({new CDspSkinnedVertices(4, 0)}, new CDspStdIndices(6, 0), 2));
  mesh->SetShortBlendWeights(true);
  MeshTestMaterial material(0xC);
  CDspMesh::Draw(&material, view, mesh.get(), nullptr, CMatMatrix43(), nullptr);
  ASSERT_FALSE(mesh->asked.empty());
  // 0xC is 0x8 with the weight bit 0x4. For short weights the 0x4 gives way to 0x40 and the rest
  // stays, which makes 0x48.
  EXPECT_EQ(mesh->asked[0], 0x48u);
}

// Two by two cells use 3 x 3 vertices and 2 x 2 x 6 = 24 indices. The diagonals alternate like a
// chessboard: 1-3, then 1-5 in the first row, and 3-7, then 5-7 in the second.
TEST(MeshGrids, TwoByTwoLayout) {
  uint16_t indices[24];
  DspFillGridIndices(indices, 2, 2);
  const uint16_t expected[24] = {0, 1, 3, 1, 4, 3, 1, 2, 5, 1, 5, 4, 3, 4, 7, 3, 7, 6, 4, 5, 7, 5, 8, 7};
  for (int i = 0; i < 24; ++i) EXPECT_EQ(indices[i], expected[i]) << i;
}

TEST_F(MeshTest, GridSetsRoundUpAreReusedAndRefusedBeyondTheSharedVertices) {
  CDspMeshGrids grids(4096, 8);
  CDspMeshGrid twenty(&grids, 16, 20, 1.0f);
  CDspIndices* set = twenty.GetIndices();
  ASSERT_NE(set, nullptr);
  // A grid of 20 rows gets a set made for 24, so 24 x 16 cells of six indices. The primitive count
  // further down keeps to the 20 rows really asked for.
  EXPECT_EQ(set->GetCount(), 24u * 16 * 6);
  CDspMeshGrid sixteen(&grids, 16, 16, 1.0f);
  // The same number of columns gives the same row width, and 16 rows are a leading part of the 24
  // the set covers, so the set can be shared.
  EXPECT_EQ(sixteen.GetIndices(), set);
  EXPECT_EQ(twenty.GetPrimitiveCount(), 2u * 16 * 20);
  EXPECT_EQ(twenty.GetVertexCount(), 17u * 21);
  EXPECT_EQ(twenty.GetBounds().min.z, -20.0f);
  EXPECT_EQ(twenty.GetBounds().max.x, 16.0f);
  void* data = nullptr;
  ASSERT_TRUE(grids.GetVertices()->Lock(&data));
  EXPECT_FLOAT_EQ(static_cast<float*>(data)[3], 3.05f);
  grids.GetVertices()->Unlock();

  // 64 columns of 64 rounded rows need 65 x 65 vertices: more than 4096, so no set and no draw.
  CDspMeshGrid big(&grids, 64, 60, 1.0f);
  EXPECT_EQ(big.GetIndices(), nullptr);
  // Drawing a grid that was refused its indices must come to nothing and not fail.
  MeshTestMaterial material(0x200000);
  Log().Clear();
  CDspMesh::Draw(&material, view, &big, nullptr, CMatMatrix43(), nullptr);
  EXPECT_TRUE(Log().draws.empty());
  CDspMeshGrid fits(&grids, 62, 56, 1.0f);  // 63 x 65 = 4095
  EXPECT_NE(fits.GetIndices(), nullptr);
}

// A flat n x n grid of positions with its triangles.
static MeshTestMesh* MeshToolGrid(uint32_t n, bool badIndex) {
  auto* vertices = new CDspSimpleVertices(n * n, 0);
  void* data = nullptr;
  vertices->Lock(&data);
  auto* p = static_cast<float*>(data);
  for (uint32_t y = 0; y < n; ++y)
    for (uint32_t x = 0; x < n; ++x) {
      *p++ = float(x);
      *p++ = 0.0f;
      *p++ = float(y);
    }
  vertices->Unlock();
  const uint32_t cells = (n - 1) * (n - 1);
  auto* indices = new CDspStdIndices(cells * 6, 0);
  indices->Lock(&data);
  auto* i = static_cast<uint16_t*>(data);
  for (uint32_t y = 0; y + 1 < n; ++y)
    for (uint32_t x = 0; x + 1 < n; ++x) {
      // v is the corner of the cell and b the vertex one row further. In a grid of 33 the first
      // cell gives the triangles (0, 1, 33) and (1, 34, 33).
      const uint16_t v = uint16_t(y * n + x), b = uint16_t(v + n);
      const uint16_t cell[6] = {v, uint16_t(v + 1), b, uint16_t(v + 1), uint16_t(b + 1), b};
      for (uint16_t k : cell) *i++ = k;
    }
  // Goes through data because i has moved to the end, and must happen before Unlock while the
  // pointer is valid. For n = 5 the index becomes 30, with just 25 vertices.
  if (badIndex) static_cast<uint16_t*>(data)[0] = uint16_t(n * n + 5);
  indices->Unlock();
  return new MeshTestMesh({vertices}, indices, cells * 2);
}

TEST_F(MeshTest, MeshToolSimplifiesAFlatGrid) {
  std::unique_ptr<MeshTestMesh> mesh(MeshToolGrid(33, false));
  std::unique_ptr<CDspMeshToolDX9> tool(display->CreateMeshTool(mesh->GetIndices(), mesh->GetVertices(0)));
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(tool->GetMesh()->GetOptions(), DWORD(D3DXMESH_MANAGED));
  ASSERT_TRUE(tool->Simplify(0.5f));
  const uint32_t kept = tool->GetVertices()->GetCount();
  // A ratio of 0.5 on 33 x 33 = 1089 vertices allows at most 544. The indices are then checked
  // against the new, smaller count.
  EXPECT_LE(kept, 33u * 33 / 2);
  EXPECT_GT(kept, 0u);
  void* data = nullptr;
  ASSERT_TRUE(tool->GetIndices()->Lock(&data));
  for (uint32_t k = 0; k < tool->GetIndices()->GetCount(); ++k)
    EXPECT_LT(static_cast<uint16_t*>(data)[k], kept);
  tool->GetIndices()->Unlock();

  // A simplification that fails keeps what the tool holds.
  std::unique_ptr<MeshTestMesh> bad(MeshToolGrid(5, true));
  std::unique_ptr<CDspMeshToolDX9> refused(display->CreateMeshTool(bad->GetIndices(), bad->GetVertices(0)));
  CDspVertices* before = refused->GetVertices();
  CDspIndices* beforeIndices = refused->GetIndices();
  // Creating the tool succeeded in spite of the index out of range; the failure appears here, and
  // the vertex and index objects must be the same ones as before.
  EXPECT_FALSE(refused->Simplify(0.5f));
  EXPECT_EQ(refused->GetVertices(), before);
  EXPECT_EQ(refused->GetIndices(), beforeIndices);
  EXPECT_EQ(refused->GetVertices()->GetCount(), 25u);
}

TEST_F(MeshTest, MeshToolUses32BitIndicesAboveSixteenBitVertexCounts) {
  auto* vertices = new CDspSimpleVertices(0x10000 + 10, 0);
  auto* indices = new CDspBigIndices(3, 0);
  void* data = nullptr;
  indices->Lock(&data);
  // With 0x1000A vertices the index 0x10005 does not fit 16 bits.
  const uint32_t tri[3] = {0, 1, 0x10005};
  std::memcpy(data, tri, sizeof(tri));
  indices->Unlock();
  // Takes ownership of both buffers. It is declared before the tool, so the tool is destroyed
  // first, while the buffers still exist.
  MeshTestMesh mesh({vertices}, indices, 1);
  std::unique_ptr<CDspMeshToolDX9> tool(display->CreateMeshTool(indices, vertices));
  ASSERT_NE(tool->GetMesh(), nullptr);
  // D3DXMESH_MANAGED is 0x220 and D3DXMESH_32BIT adds the 1.
  EXPECT_EQ(tool->GetMesh()->GetOptions(), 0x221u);
}

// On a device of shader model 2.0 the 3.0-only classes have no variant: their materials draw nothing instead
// of drawing with whatever program the previous draw left bound. The same device at model 3.0 draws each
// once.
TEST_F(DisplayTest, MaterialWithARefusedShaderDrawsNothing) {
  struct Case {
    uint32_t shaderVersion;
    size_t draws;
  } cases[] = {{0xFFFF0200, 0}, {0xFFFF0300, 1}};
  for (const Case& c : cases) {
    for (uint16_t code : {CDspStdMaterial::kTypeCode, CDspSingleColorMaterial::kTypeCode}) {
      D3D9Rec::ResetScript();
      // The capabilities have to be scripted before MakeDisplay, since the display is created on
      // the device that reports them.
      D3D9Rec::CurrentScript().adapters[0].caps.PixelShaderVersion = c.shaderVersion;
      // Clears the lowest bit of the upper half: 0xFFFF0200 becomes 0xFFFE0200, which is how
      // Direct3D marks a vertex shader version as against a pixel shader version.
      D3D9Rec::CurrentScript().adapters[0].caps.VertexShaderVersion = c.shaderVersion & 0xFFFEFFFF;
      ASSERT_TRUE(MakeDisplay());
      ASSERT_TRUE(display->BeginFrame());
      CDspView* view = display->CreateScreenView(0, 1);
      ASSERT_TRUE(view->Begin(1, true, true));
      const std::vector<uint8_t> bytes = CMaterialStreamWriter(code).Write();
      CBaseMemoryStreamIn stream(bytes.data(), uint32_t(bytes.size()), false, false);
      std::unique_ptr<CDspMaterial> material(CDspMaterial::Read(stream));
      ASSERT_NE(material, nullptr) << code;
      MeshTestMesh mesh({new CDspStdVertices(4, 0)}, new CDspStdIndices(6, 0), 2);
      CDspContext context;
      Log().Clear();
      CDspMesh::Draw(material.get(), view, &mesh, &context, CMatMatrix43(), nullptr);
      EXPECT_EQ(Log().draws.size(), c.draws) << std::hex << code << " " << c.shaderVersion;
      view->End(nullptr, true);
      view->Release();
      display->EndFrame();
      // Takes the display down within the loop, so the next case builds a new one with its own
      // capabilities. View and frame are ended before that.
      CDspMain::Get()->Release();
    }
  }
}

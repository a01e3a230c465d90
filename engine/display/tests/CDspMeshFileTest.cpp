// Mesh files and static meshes on the recording device: the head rules and versions, shadow parts,
// material groups, index sizes, the checks against the chunk, the processor-side copies; geometry meshes,
// material overrides from a mesh file and the dynamic material data.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "engine/display/CDspGeometryMesh.h"
#include "engine/display/CDspIndices.h"
#include "engine/display/CDspMaterial.h"
#include "engine/display/CDspMaterialDynamicData.h"
#include "engine/display/CDspMaterialOverrides.h"
#include "engine/display/CDspMeshFile.h"
#include "engine/display/CDspScreenQuad.h"
#include "engine/display/CDspShadowEdgeList.h"
#include "engine/display/CDspStandardMaterials.h"
#include "engine/display/CDspStaticMesh.h"
#include "engine/display/CDspVertices.h"
#include "engine/display/tests/DisplayFixture.h"
#include "tools/materialwriter/CMaterialStreamWriter.h"
#include "tools/scenewriter/CMeshFileWriter.h"

namespace {

// The bytes of a mono-colour material with a red diffuse colour. Each sub-mesh record of the
// descriptions below embeds its own copy.
std::vector<uint8_t> MeshFileTestMaterial() {
  return CMaterialStreamWriter(CDspMonoColorMaterial::kTypeCode).AddColor(kDspCodeDiffuse, 1, 0, 0).Write();
}

// A unit quad in the plane of the given z, cut along the diagonal from corner 0 to corner 2. The
// triangles (0, 1, 2) and (0, 2, 3) share just that edge, which is where the counts of one shadow
// edge and two shadow triangles further down come from.
StaticMeshRecord MeshFileTestQuad(float z = 0) {
  const std::vector<std::array<float, 3>> p = {{0, 0, z}, {1, 0, z}, {1, 1, z}, {0, 1, z}};
  return MakeStaticMesh(p, {0, 1, 2, 0, 2, 3}, PositionStream(p));
}

// Sub-mesh i gets z = i and group value 10 + i. The z shows up in its bounds and proves the order
// of reading; the 10 keeps a group value read from the file apart from the plain index i.
MeshFileDescription MeshFileTestDescription(uint32_t version, uint32_t subMeshes, bool shadow) {
  MeshFileDescription d;
  d.version = version;
  // Half extents of 1, 2 and 3 give the bounding sphere a radius of sqrt(1 + 4 + 9) = sqrt(14),
  // which the head test expects.
  d.boxMin = {-1, -2, -3};
  d.boxMax = {1, 2, 3};
  for (uint32_t i = 0; i < subMeshes; ++i)
    d.subMeshes.push_back({MeshFileTestQuad(float(i)), MeshFileTestMaterial(), 10 + i});
  d.hasShadowMesh = shadow;
  if (shadow) {
    d.shadowMesh = MeshFileTestQuad();
    // Runs after the shadow mesh is set, because the description is the one thing it gets to
    // compute the edges and triangles from.
    ComputeShadowData(d);
  }
  return d;
}

class MeshFileTest : public DisplayTest {
 protected:
  // A fatal failure in SetUp makes gtest skip the test body, so the tests here can rely on having
  // a display.
  void SetUp() override {
    DisplayTest::SetUp();
    ASSERT_TRUE(MakeDisplay());
  }
  // The stream ends with this call and lies over the caller's bytes, so the constructor has to
  // finish its reading before it returns. A chunk that is refused still gives an object; callers
  // must ask IsValid before using it.
  static std::unique_ptr<CDspMeshFile> ReadFile(const std::vector<uint8_t>& bytes) {
    CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
    return std::make_unique<CDspMeshFile>(in);
  }
};

TEST_F(MeshFileTest, HeadAndVersionDecideWhatIsRead) {
  struct Case {
    bool oldHead;
    uint32_t version, subMeshes;
    bool shadow;
    uint32_t readVersion;
    // Without group values in the file a sub-mesh falls back to its own index: sub-mesh 1 reports
    // 11 from version 4 on, but 1 for versions 0 and 3. Edges come with version 5 and triangles
    // with version 6.
    bool groupValues, edges, triangles;
  } cases[] = {
      {true, 0, 2, false, 0, false, false, false},
      // An old file of four sub-meshes is version 0: no group values and no groups expected.
      {true, 0, 4, false, 0, false, false, false},
      {false, 3, 1, false, 3, false, false, false},
      {false, 4, 2, true, 4, true, false, false},
      {false, 5, 2, true, 5, true, true, false},
      {false, 6, 2, true, 6, true, true, true},
  };
  for (const Case& c : cases) {
    MeshFileDescription d = MeshFileTestDescription(c.version, c.subMeshes, c.shadow);
    d.oldHead = c.oldHead;
    // Set for the old heads too, where the group count must still come out as 0.
    d.groups = {{0, 1, "m_skin_sh"}};
    auto file = ReadFile(WriteMeshFileChunk(d));
    SCOPED_TRACE(testing::Message() << "version " << c.version << " old " << c.oldHead);
    ASSERT_TRUE(file->IsValid());
    EXPECT_EQ(file->GetVersion(), c.readVersion);
    ASSERT_EQ(file->GetSubMeshCount(), c.subMeshes);
    for (uint32_t i = 0; i < c.subMeshes; ++i) {
      EXPECT_EQ(file->GetSubMesh(i).groupValue, c.groupValues ? 10 + i : i);
      EXPECT_EQ(file->GetSubMesh(i).drawingMaterial, file->GetSubMesh(i).material);
      EXPECT_EQ(file->GetSubMesh(i).mesh->GetPrimitiveCount(), 2u);
      EXPECT_EQ(file->GetSubMesh(i).mesh->GetBounds().min.z, float(i));
    }
    EXPECT_EQ(file->GetBox().max.y, 2.0f);
    EXPECT_FLOAT_EQ(file->GetSphere().radius, std::sqrt(14.0f));
    EXPECT_EQ(file->GetShadowMesh() != nullptr, c.shadow);
    EXPECT_EQ(file->GetShadowEdges() != nullptr, c.edges);
    EXPECT_EQ(file->GetShadowTriangles() != nullptr, c.triangles);
    EXPECT_EQ(file->GetMaterialGroupCount(), c.readVersion >= 3 ? 1u : 0u);
    if (c.edges) {
      EXPECT_EQ(file->GetShadowEdges()->edges.GetCount(), 1u);  // the quad's diagonal
    }
    if (c.triangles) {
      EXPECT_EQ(file->GetShadowTriangles()->triangleCount, 2u);
      // Triangles are packed in blocks of four: (2 + 3) / 4 is 1 in integer division, and a block
      // takes three vectors, one each for the x, y and z of its four triangles. That is why
      // element 2 below holds z values.
      EXPECT_EQ(file->GetShadowTriangles()->normals.GetCount(), 3u);  // ((2 + 3) / 4) x 3
      EXPECT_EQ(file->GetShadowTriangles()->centres.GetCount(), 3u);
      EXPECT_FLOAT_EQ(file->GetShadowTriangles()->normals[2].x, 1.0f);  // z of the first triangle
    }
  }
}

TEST_F(MeshFileTest, MaterialGroupsEndAtTheTerminatorOrAtFifty) {
  // No group, one group, and both sides of the limit, where the reader has to stop without finding
  // a terminator.
  for (uint32_t n : {0u, 1u, 49u, 50u}) {
    MeshFileDescription d = MeshFileTestDescription(3, 1, false);
    for (uint32_t g = 0; g < n; ++g) d.groups.push_back({uint8_t(g), 1, "group" + std::to_string(g)});
    std::vector<uint8_t> bytes = WriteMeshFileChunk(d);
    // Anything after the 50th group is not a terminator: it stays unread.
    if (n == 50) bytes.insert(bytes.end(), {0x01, 0x02});
    auto file = ReadFile(bytes);
    ASSERT_TRUE(file->IsValid()) << n;
    ASSERT_EQ(file->GetMaterialGroupCount(), n);
    // With no groups, n - 1 would wrap around to the largest unsigned value and index far outside
    // the list.
    if (n) {
      EXPECT_EQ(file->GetMaterialGroup(n - 1).firstSubMesh, n - 1);
      EXPECT_STREQ(file->GetMaterialGroup(n - 1).name, ("group" + std::to_string(n - 1)).c_str());
    }
  }
}

// The width of the indices is decided by the vertex count, not by the largest index used. With
// 65536 vertices the highest index, 65535, would still fit 16 bits, yet the mesh already takes
// 32-bit indices; GetIndexSize answers 0 for 16 bits and 1 for 32.
TEST_F(MeshFileTest, IndexSizeFollowsTheVertexCount) {
  for (uint32_t vertices : {65535u, 65536u}) {
    StaticMeshRecord m;
    m.vertexCount = vertices;
    m.indices = {0, 1, vertices - 1};
    // One stream of three floats a vertex, left at zero, since the sizes are what counts here.
    m.streams.push_back({0x1, 12, std::vector<uint8_t>(size_t(vertices) * 12), {}, 0});
    std::vector<uint8_t> bytes;
    AppendStaticMeshRecord(bytes, m);
    CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
    CDspStaticMesh mesh;
    ASSERT_TRUE(mesh.Read(in));
    // Reading the three indices at the wrong width would take 6 bytes for 12, or 12 for 6, and the
    // stream would not stop exactly at its end.
    EXPECT_TRUE(in.IsEnd());
    EXPECT_EQ(mesh.GetIndices()->GetIndexSize(), vertices > 65535 ? 1u : 0u);
    CDspGeometryMesh copy;
    // The shadow code takes 16-bit indices only.
    EXPECT_EQ(mesh.ReadBackGeometry(copy), vertices == 65535);
    EXPECT_EQ(copy.GetIndices().GetCount(), vertices == 65535 ? 3u : 0u);
  }
}

// Damages one good chunk in two ways: by cutting it at each possible length and by overwriting
// single fields. Both must end in an invalid mesh file, not in a partly filled one.
TEST_F(MeshFileTest, BadChunksGiveNoMeshFile) {
  const std::vector<uint8_t> good = WriteMeshFileChunk(MeshFileTestDescription(6, 2, true));
  // Shows that the chunk is accepted as it stands, so the refusals below come from the damage
  // alone.
  ASSERT_TRUE(ReadFile(good)->IsValid());
  // Runs over each proper prefix, from the empty chunk to the one that lacks just its last byte.
  for (size_t cut = 0; cut < good.size(); ++cut) {
    std::vector<uint8_t> bytes(good.begin(), good.begin() + cut);
    EXPECT_FALSE(ReadFile(bytes)->IsValid()) << cut;
  }
  struct Change {
    const char* what;
    // Counted from the start of the chunk. The stream count lies at 52: 32 bytes, then 8 for the
    // vertex and triangle counts, then 12 for six 16-bit indices. The first stream's format
    // follows that one byte, at 53.
    size_t offset;
    // The large counts also test size arithmetic: 0x40000000 triangles of three 2-byte indices
    // make 0x180000000 bytes, which no longer fits 32 bits.
    uint32_t value;
    int size;
  };
  // Offsets in the first sub-mesh record, which starts after the head, count and box (32 bytes).
  const Change changes[] = {
      {"sub-mesh count", 4, 0x7FFFFFFF, 4},
      {"vertex count", 32, 0xFFFFFFFF, 4},
      {"triangle count", 36, 0x40000000, 4},
      {"five streams", 32 + 8 + 12, 5, 1},
      {"unknown vertex format", 32 + 8 + 12 + 1, 0x12345, 4},
  };
  for (const Change& c : changes) {
    std::vector<uint8_t> bytes = good;
    // A one-byte change copies the first byte of the value in memory, which on a little-endian
    // machine is the low one, here 5.
    std::memcpy(bytes.data() + c.offset, &c.value, c.size);
    EXPECT_FALSE(ReadFile(bytes)->IsValid()) << c.what;
  }
}

// A copy for the processor needs a stream with positions and indices that all lie below the vertex
// count. Index 3 with three vertices is the first value out of range.
TEST_F(MeshFileTest, ReadBackGeometryNeedsPositionsAndSoundIndices) {
  const std::vector<std::array<float, 3>> p = {{0, 0, 0}, {2, 0, 0}, {0, 3, 0}};
  struct Case {
    const char* what;
    MeshStreamRecord stream;
    std::vector<uint32_t> indices;
    bool copied;
  } cases[] = {
      {"positions", PositionStream(p), {0, 1, 2}, true},
      {"standard vertices", StdStream(p, {}, {}), {2, 1, 0}, true},
      {"index beyond the vertices", PositionStream(p), {0, 1, 3}, false},
      {"no position stream", {0x40000, 8, std::vector<uint8_t>(24), {}, 0}, {0, 1, 2}, false},
  };
  for (Case& c : cases) {
    std::vector<uint8_t> bytes;
    AppendStaticMeshRecord(bytes, MakeStaticMesh(p, c.indices, c.stream));
    CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
    CDspStaticMesh mesh;
    // Reading accepts all four meshes, including the one with the index out of range; the refusal
    // comes from ReadBackGeometry.
    ASSERT_TRUE(mesh.Read(in)) << c.what;
    CDspGeometryMesh copy;
    EXPECT_EQ(mesh.ReadBackGeometry(copy), c.copied) << c.what;
    if (!c.copied) {
      // A refused copy leaves both arrays empty, so a caller cannot pick up indices without their
      // positions.
      EXPECT_TRUE(copy.GetIndices().IsEmpty() && copy.GetPositions().IsEmpty()) << c.what;
      continue;
    }
    ASSERT_EQ(copy.GetPositions().GetCount(), 3u);
    EXPECT_EQ(copy.GetIndices()[0], c.indices[0]);
    EXPECT_EQ(copy.GetPositions()[1].x, 2.0f);
    EXPECT_EQ(copy.GetPositions()[2].y, 3.0f);
    // The stream stores three floats; the copy adds a w of 1 to make a point of each.
    EXPECT_EQ(copy.GetPositions()[2].w, 1.0f);
  }
}

TEST_F(MeshFileTest, ReadBackSkinningScalesWeightBytes) {
  const std::vector<std::array<float, 3>> p = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  StaticMeshRecord m = MakeStaticMesh(p, {0, 1, 2}, PositionStream(p));
  // Eight bytes a vertex: four weights, then four bone numbers. The last vertex holds the weights
  // 255, 0, 51, 2 and the bones 1, 2, 3, 6, and these are the values checked below.
  MeshStreamRecord skinned{0xC, 8, {}, {}, 0};
  for (int v = 0; v < 3; ++v)
    skinned.bytes.insert(skinned.bytes.end(), {255, 0, 51, uint8_t(v), 1, 2, 3, uint8_t(v + 4)});
  m.streams.push_back(skinned);
  std::vector<uint8_t> bytes;
  AppendStaticMeshRecord(bytes, m);
  CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
  CDspStaticMesh mesh;
  ASSERT_TRUE(mesh.Read(in));
  CBaseAlignedArray<CScnSkinVertex> skin;
  ASSERT_TRUE(mesh.ReadBackSkinning(skin));
  ASSERT_EQ(skin.GetCount(), 3u);
  // The factor is 1/255, so a weight byte of 255 becomes about 1 and 51 about 0.2.
  EXPECT_FLOAT_EQ(skin[2].weights[0], 255 * 0.003921569f);
  EXPECT_FLOAT_EQ(skin[2].weights[2], 51 * 0.003921569f);
  EXPECT_FLOAT_EQ(skin[2].weights[3], 2 * 0.003921569f);
  EXPECT_EQ(skin[2].bones[0], 1);
  EXPECT_EQ(skin[2].bones[3], 6);

  // Rigid skinning: all weight on the first bone.
  StaticMeshRecord rigid = MakeStaticMesh(p, {0, 1, 2}, PositionStream(p));
  // Four bone bytes a vertex and no weights. The second vertex is 8, 1, 2, 3, and of these the
  // first bone, 8, gets the whole weight.
  rigid.streams.push_back({0x8, 4, {7, 1, 2, 3, 8, 1, 2, 3, 9, 1, 2, 3}, {}, 0});
  bytes.clear();
  AppendStaticMeshRecord(bytes, rigid);
  CBaseMemoryStreamIn in2(bytes.data(), uint32_t(bytes.size()), false, false);
  CDspStaticMesh rigidMesh;
  ASSERT_TRUE(rigidMesh.Read(in2));
  ASSERT_TRUE(rigidMesh.ReadBackSkinning(skin));
  EXPECT_EQ(skin[1].weights[0], 1.0f);
  EXPECT_EQ(skin[1].weights[1], 0.0f);
  EXPECT_EQ(skin[1].bones[0], 8);

  CDspStaticMesh plain;
  std::vector<uint8_t> none;
  AppendStaticMeshRecord(none, MakeStaticMesh(p, {0, 1, 2}, PositionStream(p)));
  CBaseMemoryStreamIn in3(none.data(), uint32_t(none.size()), false, false);
  ASSERT_TRUE(plain.Read(in3));
  // The array still holds the three rigid vertices at this point. A mesh without a skinning stream
  // has to empty it as well as answer false, or the caller would keep another mesh's data.
  EXPECT_FALSE(plain.ReadBackSkinning(skin));
  EXPECT_TRUE(skin.IsEmpty());
}

TEST_F(MeshFileTest, OverridesStartFromTheMeshFileMaterials) {
  auto file = ReadFile(WriteMeshFileChunk(MeshFileTestDescription(4, 3, false)));
  ASSERT_TRUE(file->IsValid());
  CDspMaterialOverrides overrides(*file);
  ASSERT_EQ(overrides.GetCount(), 3u);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(overrides.Get(i), file->GetSubMesh(i).material);
}

TEST(CDspGeometryMesh, ReadsVersionOneWithSoundIndices) {
  const std::vector<std::array<float, 4>> p = {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}};
  struct Case {
    const char* what;
    std::vector<uint16_t> indices;
    uint32_t version;
    bool read;
    uint32_t triangles;
  } cases[] = {
      {"one triangle", {0, 1, 2}, 1, true, 1},
      {"a partial triangle after it", {0, 1, 2, 2, 1}, 1, true, 1},
      {"version 2", {0, 1, 2}, 2, false, 0},
      {"index beyond the vertices", {0, 1, 3}, 1, false, 0},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> bytes = WriteGeometryMeshChunk(c.indices, p, c.version);
    CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
    CDspGeometryMesh mesh;
    EXPECT_EQ(mesh.Read(in), c.read) << c.what;
    // The count is in whole triangles: five indices make 5 / 3 = 1, and the two left over do not
    // make the read fail.
    EXPECT_EQ(mesh.GetTriangleCount(), c.triangles) << c.what;
    EXPECT_EQ(mesh.GetPositions().GetCount(), c.read ? 3u : 0u) << c.what;
    // Only chunks that read well are cut. The same mesh is used again, so a cut chunk must also
    // fail on a mesh that already holds data.
    for (size_t cut = 0; c.read && cut < bytes.size(); ++cut) {
      CBaseMemoryStreamIn part(bytes.data(), uint32_t(cut), false, false);
      EXPECT_FALSE(mesh.Read(part)) << c.what << " cut at " << cut;
    }
  }
}

// The first argument is the number of vectors, the second the number of records, which is 0 when
// left out. Everything starts at zero, so a caller that fills in part of the data does not pass on
// old memory.
TEST(CDspMaterialDynamicData, HoldsItsCountsZeroed) {
  CDspMaterialDynamicData water(4);
  EXPECT_EQ(water.GetVectorCount(), 4);
  EXPECT_EQ(water.GetRecordCount(), 0);
  EXPECT_EQ(water.GetIntegerCount(), 2);
  EXPECT_EQ(water.GetSpareCount(), 0);
  EXPECT_EQ(water.GetPrimitiveCount(), 0u);
  CDspMaterialDynamicData element(2, 3);
  ASSERT_EQ(element.GetRecordCount(), 3);
  for (int r = 0; r < 3; ++r)
    for (uint32_t w : element.GetRecords()[r].words) EXPECT_EQ(w, 0u);
  EXPECT_EQ(element.GetVectors()[1].w, 0.0f);
}

}  // namespace

namespace {

TEST_F(MeshFileTest, ScreenQuadHoldsSixVerticesAndDrawsTwoTriangles) {
  CDspScreenQuad quad;
  CDspUVVertices* v = quad.GetVertices();
  ASSERT_NE(v, nullptr);
  // Three floats of position and two of texture coordinate make the stride of 20 bytes. The quad
  // has no index buffer, so the two corners shared by its triangles are stored twice, giving six
  // vertices instead of four.
  EXPECT_EQ(v->GetFormat(), 0x20001u);
  EXPECT_EQ(v->GetStride(), 20u);
  EXPECT_EQ(v->GetCount(), 6u);
  EXPECT_GE(quad.GetDeclaration(), 0);
  void* data = nullptr;
  ASSERT_TRUE(v->Lock(&data));
  // Positions span -1 to 1 on both axes, and the second texture coordinate runs downwards: y = 1
  // has 0 and y = -1 has 1.
  const float expected[6][5] = {{-1, 1, 0, 0, 0}, {1, 1, 0, 1, 0},  {-1, -1, 0, 0, 1},
                                {1, 1, 0, 1, 0},  {1, -1, 0, 1, 1}, {-1, -1, 0, 0, 1}};
  EXPECT_EQ(std::memcmp(data, expected, sizeof(expected)), 0);
  v->Unlock();
  ASSERT_TRUE(display->BeginFrame());
  Log().Clear();
  quad.Draw(true);
  EXPECT_EQ(Log().Count(D3D9Rec::Op::SetStreamSource), 1u);
  ASSERT_EQ(Log().draws.size(), 1u);
  EXPECT_EQ(Log().draws[0].type, D3DPT_TRIANGLELIST);
  EXPECT_EQ(Log().draws[0].primitiveCount, 2u);
  EXPECT_EQ(Log().draws[0].startVertex, 0u);
  EXPECT_FALSE(Log().draws[0].indexed);
  Log().Clear();
  // Passing false skips the binding and relies on the stream a previous Draw(true) left on the
  // device, so it belongs after such a call with nothing else bound in between.
  quad.Draw(false);
  EXPECT_EQ(Log().Count(D3D9Rec::Op::SetStreamSource), 0u);
  EXPECT_EQ(Log().draws.size(), 1u);
}

}  // namespace

// Shadow volume meshes: silhouette sides, caps, windings, closedness, the triangle blocks, the checks on
// the source data, the vertex limit and the upload.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <tuple>

#include "engine/display/CDspIndices.h"
#include "engine/display/CDspShadowVolumeMesh.h"
#include "engine/display/CDspVertices.h"
#include "engine/display/tests/DisplayFixture.h"
#include "engine/display/tests/ShadowVolumeTestCube.h"

namespace {

CDspSpotLight ShadowMeshLightAt(const CMatVector3& p) {
  CDspSpotLight l;
  l.position = p;
  return l;
}

// Builds with a length of 20 and a bias of 0.02, using the cube's own edges unless others are
// given. The triangle data comes ready from the cube, so a test that edits indices or edges
// afterwards does not change it.
void ShadowMeshBuild(CDspShadowVolumeMesh& m, const ShadowVolumeTestCube& c, const CMatVector3& light,
                     const CMatMatrix43& transform = CMatMatrix43(), bool toWorld = false,
                     const CDspShadowEdgeList* edges = nullptr) {
  m.Build(ShadowMeshLightAt(light), transform, c.positions.data(), uint16_t(c.positions.size()),
          c.indices.data(), uint32_t(c.indices.size()), edges ? *edges : c.edges, c.triangles, 20.0f, 0.02f,
          toWorld, true);
}

TEST(ShadowVolumeMesh, CubeUnderALightAboveHasFourSidesAndBothCaps) {
  const ShadowVolumeTestCube cube;
  // 12 triangles have 36 sides and every edge joins two of them, which gives 18: the 12 edges of
  // the cube and one diagonal on each of its 6 faces.
  ASSERT_EQ(cube.edges.edges.GetCount(), 18u);
  CDspShadowVolumeMesh m(true);
  ShadowMeshBuild(m, cube, {0, 10, 0});
  // 4 silhouette edges: 24 side indices, far cap 10 triangles, near cap 2; 8 + 8 + 4 vertices.
  EXPECT_EQ(m.GetIndexArray().GetCount(), 24u + 30u + 6u);
  EXPECT_EQ(m.GetPositions().GetCount(), 20u);
  EXPECT_EQ(m.GetVertexCount(), 20u);
  // Three indices make a primitive: 60 / 3 = 20. That it equals the vertex count is chance.
  EXPECT_EQ(m.GetPrimitiveCount(), 20u);
  // The far cap lies length + bias beyond the corners, the near cap bias beyond.
  const CMatVector3 farCorner = m.GetPositions()[8];
  EXPECT_LT(farCorner.y, -10.0f);
  const CMatVector3 nearCorner = m.GetPositions()[16];
  // The top corner lies 9.5 below the light and 0.5 to the side in x and z, so the ray to it has
  // length sqrt(9.5 * 9.5 + 0.5), about 9.526. Moving 0.02 along that ray lowers y from 0.5 to
  // about 0.480.
  EXPECT_NEAR(nearCorner.y, 0.5f - 0.02f * 9.5f / std::sqrt(9.5f * 9.5f + 0.5f), 1e-3f);
}

TEST(ShadowVolumeMesh, VolumeIsClosedByPosition) {
  const ShadowVolumeTestCube cube;
  // The lights see a different number of faces: the first only the top, the second three faces,
  // the third only the one at -x. The silhouette has 4, 6 and 4 edges in turn.
  for (const CMatVector3& light :
       {CMatVector3(0, 10, 0), CMatVector3(3, 4, -2), CMatVector3(-5, 0.2f, 0.1f)}) {
    CDspShadowVolumeMesh m(false);
    ShadowMeshBuild(m, cube, light);
    // Sides and caps keep their own copies of a corner, so edges have to be matched by position
    // and not by index. Rounding to 1e-4 makes copies with small float differences count as one
    // point.
    auto key = [](const CMatVector3& p) {
      return std::make_tuple(std::lround(p.x * 1e4f), std::lround(p.y * 1e4f), std::lround(p.z * 1e4f));
    };
    std::map<std::pair<decltype(key(CMatVector3())), decltype(key(CMatVector3()))>, int> uses;
    const auto& idx = m.GetIndexArray();
    const auto& pos = m.GetPositions();
    ASSERT_EQ(idx.GetCount() % 3, 0u);
    for (size_t t = 0; t < idx.GetCount(); t += 3)
      for (int k = 0; k < 3; ++k) {
        auto a = key(pos[idx[t + k]]), b = key(pos[idx[t + (k + 1) % 3]]);
        // Neighbouring triangles run along their common edge in opposite directions; putting the
        // ends in order makes both count for the same entry.
        if (b < a) std::swap(a, b);
        ++uses[{a, b}];
      }
    // Two uses mean that exactly two triangles meet at the edge. One use would be a hole, through
    // which stencil counting goes wrong.
    for (const auto& [edge, count] : uses) EXPECT_EQ(count, 2) << light.x;
  }
}

// Every triangle of the volume faces away from the volume's inside, as the cube's own triangles do.
TEST(ShadowVolumeMesh, EveryTriangleIsWoundOutwards) {
  const ShadowVolumeTestCube cube;
  CDspShadowVolumeMesh m(false);
  ShadowMeshBuild(m, cube, {0, 10, 0});
  const auto& idx = m.GetIndexArray();
  const auto& pos = m.GetPositions();
  const CMatVector3 inside(0, -10, 0);  // on the volume's axis, between the caps
  int inward = 0;
  for (size_t t = 0; t < idx.GetCount(); t += 3) {
    const CMatVector3 a = pos[idx[t]], b = pos[idx[t + 1]], c = pos[idx[t + 2]];
    const CMatVector3 n = CMatVector3::Cross(b - a, c - a);
    // The normal is compared with the direction from the inside point to the triangle's centre,
    // and a negative product means it points inwards. A triangle without area gives 0 and is not
    // counted.
    if (n.Dot((a + b + c) * (1.0f / 3) - inside) < 0) ++inward;
  }
  EXPECT_EQ(inward, 0);
}

TEST(ShadowVolumeMesh, SilhouetteWindingFollowsTheFirstTriangle) {
  const ShadowVolumeTestCube cube;
  // A silhouette edge of the top face under a light above; t0 facing gives (second, first).
  CDspShadowVolumeMesh probe(false);
  ShadowMeshBuild(probe, cube, {0, 10, 0});
  const CDspShadowEdge* silhouette = nullptr;
  // There is no break, so the last silhouette edge is the one kept. The facing bytes are only
  // compared with each other here.
  for (const CDspShadowEdge& e : cube.edges.edges)
    if (probe.GetFacing()[e.triangles[0]] != probe.GetFacing()[e.triangles[1]]) silhouette = &e;
  ASSERT_NE(silhouette, nullptr);
  for (bool swap : {false, true}) {
    CDspShadowEdge e = *silhouette;
    // Exchanging the triangles changes which one is t0, so the side has to start at the other end
    // of the edge for the volume to stay wound outwards.
    if (swap) std::swap(e.triangles[0], e.triangles[1]);
    CDspShadowEdgeList one;
    // With a single edge in the list its side comes first, which puts its vertices at 0..3 and its
    // indices at 0..5.
    one.edges.Add(e);
    CDspShadowVolumeMesh m(false);
    ShadowMeshBuild(m, cube, {0, 10, 0}, CMatMatrix43(), false, &one);
    // The facing comes from the probe, which was built from the same cube and light, and 0xFF
    // marks a triangle that faces the light.
    const bool t0Facing = probe.GetFacing()[e.triangles[0]] == 0xFF;
    const uint16_t first = t0Facing ? e.vertices[1] : e.vertices[0];
    const CMatVector4& src = cube.positions[first];
    // The first vertex is a near one, moved only by the bias. The other end of the edge is 1 away
    // in x or z, and a far vertex would be off by about 20.02 * 0.5 / 9.526 = 1.05, so 0.05 tells
    // them apart.
    EXPECT_NEAR(m.GetPositions()[0].x, src.x, 0.05f) << swap;
    EXPECT_NEAR(m.GetPositions()[0].z, src.z, 0.05f) << swap;
    // Two triangles share the diagonal 1-2 and make up the quad of the side.
    const uint16_t expected[6] = {0, 1, 2, 2, 1, 3};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(m.GetIndexArray()[i], expected[i]);
  }
}

TEST(ShadowVolumeMesh, EdgesBetweenLikeTrianglesAddNothing) {
  const ShadowVolumeTestCube cube;
  CDspShadowEdgeList same;  // the diagonals join two triangles of one face
  for (const CDspShadowEdge& e : cube.edges.edges) {
    const CMatVector4 &a = cube.positions[e.vertices[0]], &b = cube.positions[e.vertices[1]];
    // The ends of a cube edge differ in one coordinate and those of a face diagonal in two.
    // Comparing floats exactly works because the corners hold the same plain values.
    const int differing = (a.x != b.x) + (a.y != b.y) + (a.z != b.z);
    if (differing == 2) same.edges.Add(e);
  }
  ASSERT_EQ(same.edges.GetCount(), 6u);
  CDspShadowVolumeMesh m(false);
  ShadowMeshBuild(m, cube, {0, 10, 0}, CMatMatrix43(), false, &same);
  // All 12 triangles go into one cap or the other, 12 * 3 = 36 indices, whether or not there are
  // sides.
  EXPECT_EQ(m.GetIndexArray().GetCount(), 36u);  // caps only
  EXPECT_EQ(m.GetPositions().GetCount(), 12u);
}

TEST(ShadowVolumeMesh, ToWorldMovesTheVerticesAndTheBox) {
  const ShadowVolumeTestCube cube;
  CMatMatrix43 t;
  t.translation = {100, 0, 0};
  CDspShadowVolumeMesh local(false), world(false);
  ShadowMeshBuild(local, cube, {0, 10, 0}, t, false);
  ShadowMeshBuild(world, cube, {0, 10, 0}, t, true);
  ASSERT_EQ(local.GetPositions().GetCount(), world.GetPositions().GetCount());
  for (size_t i = 0; i < local.GetPositions().GetCount(); ++i)
    EXPECT_FLOAT_EQ(world.GetPositions()[i].x, local.GetPositions()[i].x + 100.0f);
  // The far corners spread to about 0.5 + 1.05 = 1.55 from the axis, so the bounds of 10 and 90
  // leave plenty of room and only tell the two spaces apart.
  EXPECT_LT(local.GetBounds().max.x, 10.0f);
  EXPECT_GT(world.GetBounds().min.x, 90.0f);
}

TEST(ShadowVolumeMesh, TriangleBlocksOfFourLanes) {
  std::vector<CMatVector4> p;
  std::vector<uint16_t> idx;
  // No vertices are shared, and triangle t is moved by t along x, so a value read from the wrong
  // lane shows in the centres.
  for (int t = 0; t < 5; ++t) {
    const float o = float(t);
    p.push_back({o, 0, 0, 1});
    p.push_back({o + 1, 0, 0, 1});
    p.push_back({o, 0, 2, 1});
    for (int k = 0; k < 3; ++k) idx.push_back(uint16_t(3 * t + k));
  }
  CDspShadowTriangles tri;
  ComputeShadowTriangles(idx.data(), tri, p.data(), uint32_t(idx.size()), uint32_t(p.size()));
  EXPECT_EQ(tri.triangleCount, 5u);
  // A block holds four triangles as three vectors: all x, then all y, then all z. Five triangles
  // need two blocks, so 6 vectors.
  ASSERT_EQ(tri.normals.GetCount(), 6u);
  ASSERT_EQ(tri.centres.GetCount(), 6u);
  // Triangle 4 is lane 0 of block 1: normal (1,0,0) x (0,0,2) = (0,-2,0).
  EXPECT_FLOAT_EQ(tri.normals[3].x, 0.0f);
  // The normal keeps its length of 2, twice the triangle's area; it is not normalised.
  EXPECT_FLOAT_EQ(tri.normals[4].x, -2.0f);
  EXPECT_FLOAT_EQ(tri.normals[5].x, 0.0f);
  EXPECT_FLOAT_EQ(tri.centres[3].x, (4 + 5 + 4) * 0.33333334f);
  EXPECT_FLOAT_EQ(tri.centres[2].y, 2 * 0.33333334f);  // triangle 1's z
  // Lanes beyond the count stay zero.
  EXPECT_EQ(tri.normals[4].y, 0.0f);
}

TEST(ShadowVolumeMesh, SupportOperations) {
  // The exact result is 0.5. The approximation comes out about 0.17 % low, and the next line makes
  // sure that no exact root takes its place.
  EXPECT_FLOAT_EQ(FastInverseSqrt(4.0f), 0.4991536f);
  EXPECT_NE(FastInverseSqrt(4.0f), 0.5f);
  // The tolerance is a little over 0.02, as 0.32 - 0.30 in floats may round to either side of it.
  EXPECT_TRUE(NearlyEqual(0.30f, 0.32f, 0.0201f));
  EXPECT_FALSE(NearlyEqual(0.30f, 0.33f, 0.02f));
  CMatBox b({0, 0, 0}, {2, 4, 6});
  // The default factor is 2.5: the centre (1, 2, 3) stays and the half size (1, 2, 3) becomes
  // (2.5, 5, 7.5), so x runs from 1 - 2.5 to 1 + 2.5.
  b.ScaleAboutCenter();
  EXPECT_EQ(b, CMatBox({-1.5f, -3, -4.5f}, {3.5f, 7, 10.5f}));
}

// Source data that names what the mesh does not have builds nothing.
TEST(ShadowVolumeMesh, BadSourceDataBuildsNothing) {
  struct Case {
    const char* name;
    int index;       // -1: none changed
    int edgeVertex;  // -1: none changed
    uint32_t edgeTriangle;
  };
  const Case cases[] = {{"index", 7, -1, 0}, {"edge vertex", -1, 9, 0}};
  for (const Case& c : cases) {
    ShadowVolumeTestCube cube;
    // The corners are 0..7, so 8 is the first index out of range. One such index empties the whole
    // volume, not just its triangle.
    if (c.index >= 0) cube.indices[size_t(c.index)] = 8;
    if (c.edgeVertex >= 0) cube.edges.edges[0].vertices[1] = uint16_t(c.edgeVertex);
    if (c.edgeTriangle) cube.edges.edges[0].triangles[1] = c.edgeTriangle;  // below the facing count 15
    CDspShadowVolumeMesh m(false);
    ShadowMeshBuild(m, cube, {0, 10, 0});
    EXPECT_EQ(m.GetPositions().GetCount(), 0u) << c.name;
    EXPECT_EQ(m.GetIndexArray().GetCount(), 0u) << c.name;
    EXPECT_EQ(m.GetVertexCount(), 0u) << c.name;
  }
}

// An edge naming a triangle the mesh does not have is open (a sentinel marks it so): it forms no side, and
// the rest of the volume is built as before.
TEST(ShadowVolumeMesh, AnOpenEdgeIsSkippedAndTheVolumeStays) {
  const ShadowVolumeTestCube closed;
  CDspShadowVolumeMesh reference(false);
  ShadowMeshBuild(reference, closed, {0, 10, 0});
  const uint32_t full = reference.GetIndexArray().GetCount();
  // The first edge, one from the middle and the last of the 18.
  for (size_t edge : {0u, 5u, 17u}) {
    // Whether the edge is on the silhouette: its two triangles face opposite ways.
    ShadowVolumeTestCube one;
    CDspShadowEdgeList alone;
    alone.edges.Add(one.edges.edges[edge]);
    CDspShadowVolumeMesh sides(false);
    ShadowMeshBuild(sides, one, {0, 10, 0}, CMatMatrix43(), false, &alone);
    // The caps alone give 36 indices. Anything beyond that is the edge's own side of 6, which has
    // to be missing once the edge is open.
    const uint32_t own = 6 * uint32_t(sides.GetIndexArray().GetCount() > 36 ? 1 : 0);
    // The triangles are 0..11, so 12 is the first number that names none; the last two are the
    // largest 16-bit and 32-bit values.
    for (uint32_t sentinel : {12u, 13u, 0xFFFFu, 0xFFFFFFFFu}) {
      ShadowVolumeTestCube cube;
      cube.edges.edges[edge].triangles[1] = sentinel;
      CDspShadowVolumeMesh m(false);
      ShadowMeshBuild(m, cube, {0, 10, 0});
      EXPECT_GE(m.GetPositions().GetCount(), 16u) << edge << " " << sentinel;
      // The full count is 60, so 54 are left when the open edge was on the silhouette and 60 when
      // it was not.
      EXPECT_EQ(m.GetIndexArray().GetCount(), full - own) << edge << " " << sentinel;
    }
  }
}

TEST(ShadowVolumeMesh, MoreThan65535VerticesGiveAnEmptyVolume) {
  const uint32_t triangles = 21845;  // 65535 vertices of the caps, each in one triangle
  std::vector<CMatVector4> p;
  std::vector<uint16_t> idx;
  for (uint32_t t = 0; t < triangles; ++t) {
    const float o = float(t % 200), z = float(t / 200);
    // The order of the last two vertices alternates, so even triangles have the normal (0, 1, 0)
    // and face the light while odd ones face down.
    const bool up = t % 2 == 0;
    p.push_back({o, 0, z, 1});
    p.push_back({o + (up ? 0.0f : 1.0f), 0, z + 1, 1});
    p.push_back({o + (up ? 1.0f : 0.0f), 0, z + 1, 1});
    for (int k = 0; k < 3; ++k) idx.push_back(uint16_t(3 * t + k));
  }
  CDspShadowTriangles tri;
  ComputeShadowTriangles(idx.data(), tri, p.data(), uint32_t(idx.size()), uint32_t(p.size()));
  CDspShadowEdgeList none, one;
  one.edges.Add({{0, 1}, {0, 1}});  // triangle 0 faces the light above, triangle 1 does not
  // The caps alone come to exactly 65535 vertices, which is still allowed. The single silhouette
  // edge needs side vertices on top of that, and then the mesh is left empty rather than cut
  // short.
  for (const auto& [edges, expected] : {std::pair{&none, 65535u}, std::pair{&one, 0u}}) {
    CDspShadowVolumeMesh m(true);
    m.Build(ShadowMeshLightAt({0, 50, 0}), CMatMatrix43(), p.data(), uint16_t(p.size()), idx.data(),
            uint32_t(idx.size()), *edges, tri, 20, 0.02f, false, false);
    EXPECT_EQ(m.GetVertexCount(), expected);
    EXPECT_EQ(m.GetPositions().GetCount(), size_t(expected));
  }
}

// The upload makes buffers on a device, so these tests need the display fixture, unlike the ones
// above that only look at the built arrays.
class ShadowVolumeMeshUpload : public DisplayTest {};

TEST_F(ShadowVolumeMeshUpload, FirstDrawUploadsAndAnEmptyBuildReleases) {
  ASSERT_TRUE(MakeDisplay());
  const ShadowVolumeTestCube cube;
  CDspShadowVolumeMesh m(true);
  ShadowMeshBuild(m, cube, {0, 10, 0});
  EXPECT_FALSE(m.IsUploaded());
  // Build only fills the arrays in memory; the first request for the vertices creates the buffers.
  CDspVertices* v = m.GetVertices(0);
  ASSERT_NE(v, nullptr);
  EXPECT_TRUE(m.IsUploaded());
  EXPECT_EQ(v->GetCount(), 20u);
  // A vertex is a position alone, three floats of 4 bytes.
  EXPECT_EQ(v->GetStride(), 12u);
  EXPECT_EQ(v->GetUsage(), 11u);
  ASSERT_NE(m.GetIndices(), nullptr);
  EXPECT_EQ(m.GetIndices()->GetCount(), 60u);
  // The mesh has a single vertex stream, number 0.
  EXPECT_EQ(m.GetVertices(1), nullptr);
  CDspShadowEdgeList none;
  CDspShadowTriangles noTriangles;
  // Empty input is allowed and leaves nothing to draw, so both getters give null afterwards. The
  // pointer v must not be used from here on.
  m.Build(ShadowMeshLightAt({0, 10, 0}), CMatMatrix43(), nullptr, 0, nullptr, 0, none, noTriangles, 20, 0.02f,
          false, false);
  EXPECT_EQ(m.GetVertices(0), nullptr);
  EXPECT_EQ(m.GetIndices(), nullptr);
  CDspShadowVolumeMesh fixed(false);
  ShadowMeshBuild(fixed, cube, {0, 10, 0});
  // The constructor's flag picks the usage of the vertex buffer: 11 for true, 2 for false.
  EXPECT_EQ(fixed.GetVertices(0)->GetUsage(), 2u);
}

}  // namespace

/*
 * Builds a small floor mesh with the cooked mesh writer, loads the bytes through the physics
 * object and checks the result. The tests read indices, vertices and page bounds back, cast rays
 * at the floor, drop a capsule on it and take a mesh out of a layout. Another test damages the
 * bytes and expects an empty wrapper instead of a failed creation. Meshes, layouts and the level
 * actors are reference counted, and the tests release the level actor before the mesh it was built
 * from.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/physics/CPskTriangleMesh.h"
#include "engine/physics/tests/PskTestScene.h"
#include "platform/physx/NxCookedMeshFormat.h"
#include "tools/cookedmesh/CFmtCookedMeshWriter.h"

namespace {

// Two quads on y = 0 side by side in x: [0, 10] and [10, 20], z in [-10, 10]; triangles 0-1 and 2-3.
CFmtCookedMesh Floor(bool index16, std::vector<uint16_t> materials = {}) {
  // Vertices 2 and 3 lie on the shared edge at x = 10. The winding makes the normals point up,
  // which the ray test relies on. Three triangles to a page split the four into pages of 3 and 1.
  CFmtCookedMesh m;
  m.vertices = {0, 0, -10, 0, 0, 10, 10, 0, 10, 10, 0, -10, 20, 0, 10, 20, 0, -10};
  m.indices = {0, 1, 2, 0, 2, 3, 3, 2, 4, 3, 4, 5};
  m.materials = std::move(materials);
  m.index16 = index16;
  m.trianglesPerPage = 3;
  return m;
}

class PskMeshTest : public PskTest {
 protected:
  CPskTriangleMesh* Make(const std::vector<uint8_t>& bytes) {
    return m_main->CreateTriangleMesh(bytes.data(), uint32_t(bytes.size()));
  }
  // Returns null when the actor cannot be created, as with a mesh that failed to load. The layout
  // is released in either case, so the caller only owns the actor.
  CPskActor* StaticMeshActor(CPskTriangleMesh* mesh) {
    CPskActorLayout* layout = m_main->CreateActorLayout("level", true, false, 10);
    layout->AddTriangleMesh(mesh);
    CPskActor* actor = m_main->CreateActor(layout, CMatMatrix43());
    layout->Release();
    return actor;
  }
};

TEST_F(PskMeshTest, SixteenAndThirtyTwoBitIndicesReadTheSame) {
  CPskTriangleMesh* narrow = Make(CFmtCookedMeshWriter::Write(Floor(true)));
  CPskTriangleMesh* wide = Make(CFmtCookedMeshWriter::Write(Floor(false)));
  std::vector<int32_t> a, b;
  narrow->GetIndices(a);
  wide->GetIndices(b);
  EXPECT_EQ(a, std::vector<int32_t>({0, 1, 2, 0, 2, 3, 3, 2, 4, 3, 4, 5}));
  EXPECT_EQ(a, b);
  std::vector<CMatVector3> v(1);  // appends after what is there
  narrow->GetVertices(v);
  // One entry was there before and six are added, so v[5] is vertex 4 of the floor.
  ASSERT_EQ(v.size(), 7u);
  EXPECT_EQ(v[5], CMatVector3(20, 0, 10));
  EXPECT_EQ(narrow->GetTriangleCount(), 4u);
  EXPECT_EQ(narrow->GetVertexCount(), 6u);
  narrow->Release();
  wide->Release();
}

TEST_F(PskMeshTest, PagesAndTheUnitBoxBeyondThem) {
  CPskTriangleMesh* mesh = Make(CFmtCookedMeshWriter::Write(Floor(false)));
  ASSERT_EQ(mesh->GetPageCount(), 2u);
  EXPECT_EQ(mesh->GetPageBounds(0).min, CMatVector3(0, 0, -10));
  // Page 0 holds triangles 0 to 2 and reaches across both quads; page 1 holds only triangle 3,
  // which starts at x = 10.
  EXPECT_EQ(mesh->GetPageBounds(0).max, CMatVector3(20, 0, 10));
  EXPECT_EQ(mesh->GetPageBounds(1).min, CMatVector3(10, 0, -10));
  // Page 2 is the first one past the end. Such indices are answered with a box from -1 to 1.
  for (uint32_t page : {2u, 1000u}) {
    EXPECT_EQ(mesh->GetPageBounds(page).min, CMatVector3(-1, -1, -1));
    EXPECT_EQ(mesh->GetPageBounds(page).max, CMatVector3(1, 1, 1));
  }
  mesh->Release();
}

TEST_F(PskMeshTest, RaysReportTheTriangleMaterial) {
  CPskMaterial* mud = m_main->CreateMaterial("mud");
  mud->m_userId = 21;
  CPskMaterial* rock = m_main->CreateMaterial("rock");
  rock->m_userId = 22;
  // The mesh stores material indices, while a ray hit reports the material's m_userId. The
  // materials must therefore exist before the mesh is written, because their indices go into its
  // bytes.
  const uint16_t m0 = static_cast<CPskMaterialNX*>(mud)->GetIndex(),
                 m1 = static_cast<CPskMaterialNX*>(rock)->GetIndex();
  CPskTriangleMesh* mesh = Make(CFmtCookedMeshWriter::Write(Floor(true, {m0, m0, m1, m1})));
  CPskActor* level = StaticMeshActor(mesh);
  ASSERT_NE(level, nullptr);
  level->m_userId = 5;
  const CMatVector3 down(0, -1, 0);
  // The ray meets the floor on the diagonal between the left quad's two triangles. Both carry the
  // same material, so either one gives 21.
  const CPskRaycastHit a = m_main->Raycast(CMatVector3(5, 10, 0), down, 0xFFFFFFFF, 100, true);
  ASSERT_TRUE(a.m_hit);
  EXPECT_EQ(a.m_materialId, 21);
  EXPECT_NEAR(a.m_distance, 10.0f, 1e-3f);
  EXPECT_NEAR(a.m_normal.y, 1.0f, 1e-4f);
  EXPECT_EQ(a.m_userObject, level);
  EXPECT_EQ(m_main->Raycast(CMatVector3(15, 10, 0), down, 0xFFFFFFFF, 100, true).m_materialId, 22);
  EXPECT_EQ(m_main->RaycastFiltered(CMatVector3(15, 10, 0), down, 0xFFFFFFFF, 100, true, 0, 0, true, nullptr)
                .m_materialId,
            22);
  // The floor ends at x = 20, so this ray passes beside it.
  EXPECT_FALSE(m_main->Raycast(CMatVector3(25, 10, 0), down, 0xFFFFFFFF, 100, true).m_hit);
  level->Release();
  mesh->Release();
}

TEST_F(PskMeshTest, CapsuleComesToRestOnTheMesh) {
  CPskTriangleMesh* mesh = Make(CFmtCookedMeshWriter::Write(Floor(false)));
  CPskActor* level = StaticMeshActor(mesh);
  ASSERT_NE(level, nullptr);
  CPskActorLayout* layout = m_main->CreateActorLayout("grenade", false, false, 10);
  layout->AddCapsule(nullptr, 0.5f, 1.0f, CMatMatrix43());
  layout->SetMass(1);
  CPskActor* grenade = m_main->CreateActor(layout, At(5, 5, 0));
  layout->Release();
  ASSERT_NE(grenade, nullptr);
  for (int i = 0; i < 120; ++i) m_main->Simulate(1.0f / 60.0f);
  // Two seconds have been simulated by now. Lying down, the capsule's centre rests near 0.5, its
  // radius; standing, near 1.0, which is the radius plus half the height of 1. The bounds accept
  // both.
  EXPECT_GT(grenade->m_pose.translation.y, 0.3f);
  EXPECT_LT(grenade->m_pose.translation.y, 1.2f);
  level->Release();
  mesh->Release();
}

// Works on its own copy of the bytes, so the good data can be patched again and again. The offset
// must leave room for four bytes.
std::vector<uint8_t> Patched(std::vector<uint8_t> bytes, size_t offset, uint32_t value) {
  std::memcpy(bytes.data() + offset, &value, 4);
  return bytes;
}

TEST_F(PskMeshTest, MalformedDataGivesAWrapperWithoutMesh) {
  const std::vector<uint8_t> good = CFmtCookedMeshWriter::Write(Floor(false));
  // The indices follow a 20-byte header and six vertices of 12 bytes, so they start at byte 92.
  // Writing 6 four bytes later replaces the second index, where only 0 to 5 are valid.
  const size_t indexAt = 20 + 6 * 12;
  std::vector<std::vector<uint8_t>> bad = {
      Patched(good, 0, 0x12345678),          // magic
      Patched(good, 4, 2),                   // version
      Patched(good, 8, 0x100),               // unknown flag
      Patched(good, 12, 0),                  // no vertices
      Patched(good, 12, 0xFFFFFFFF),         // vertex count beyond the data
      Patched(good, 16, 0x7FFFFFFF),         // triangle count beyond the data
      Patched(good, indexAt + 4, 6),         // index past the last vertex
      Patched(good, good.size() - 52, 3),    // more pages than the data holds
      Patched(good, 8, kCookedMeshIndex16),  // claims 16-bit indices: the sizes no longer add up
  };
  // Adds the good data cut short at every seventh length, starting with no bytes at all.
  for (size_t n = 0; n < good.size(); n += 7)
    bad.emplace_back(good.begin(), good.begin() + std::ptrdiff_t(n));
  for (size_t k = 0; k < bad.size(); ++k) {
    SCOPED_TRACE(k);
    CPskTriangleMesh* mesh = Make(bad[k]);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetTriangleCount(), 0u);
    std::vector<int32_t> indices;
    mesh->GetIndices(indices);
    EXPECT_TRUE(indices.empty());
    EXPECT_EQ(StaticMeshActor(mesh), nullptr);
    mesh->Release();
  }
  // The untouched bytes still load, so the rejections above come from the changes and not from the
  // base data.
  CPskTriangleMesh* mesh = Make(good);
  EXPECT_EQ(mesh->GetTriangleCount(), 4u);
  mesh->Release();
  CPskTriangleMesh* none = m_main->CreateTriangleMesh(nullptr, 100);
  EXPECT_EQ(none->GetVertexCount(), 0u);
  none->Release();
}

TEST_F(PskMeshTest, LayoutForgetsARemovedMesh) {
  CPskTriangleMesh* mesh = Make(CFmtCookedMeshWriter::Write(Floor(false)));
  CPskActorLayout* layout = m_main->CreateActorLayout("level", true, false, 10);
  layout->AddTriangleMesh(mesh);
  layout->AddBox(nullptr, CMatVector3(1, 1, 1), CMatMatrix43());
  layout->RemoveTriangleMesh(mesh);
  // Removing a mesh that is no longer in the layout must do no harm.
  layout->RemoveTriangleMesh(mesh);
  CPskActor* actor = m_main->CreateActor(layout, CMatMatrix43());
  ASSERT_NE(actor, nullptr);
  // The box left in the layout reaches only to x = 1, so a hit at x = 15 could only come from the
  // removed mesh.
  EXPECT_FALSE(m_main->Raycast(CMatVector3(15, 10, 0), CMatVector3(0, -1, 0), 0xFFFFFFFF, 100, true).m_hit);
  layout->Release();
  mesh->Release();
}

}  // namespace

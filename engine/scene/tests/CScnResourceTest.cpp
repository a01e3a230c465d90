// Scene resources written by the scene writer: quality variants of the mesh file and joint map, the
// skeleton, skin info and geometry meshes with their collision and occlusion slots, the shadow copies,
// and files that must give no parts.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine/display/CDspGeometryMesh.h"
#include "engine/display/CDspMeshFile.h"
#include "engine/display/CDspStandardMaterials.h"
#include "engine/display/tests/DisplayFixture.h"
#include "engine/scene/CAniSkeleton.h"
#include "engine/scene/CScnResource.h"
#include "engine/scene/CScnSkinning.h"
#include "tools/materialwriter/CMaterialStreamWriter.h"
#include "tools/scenewriter/CChunkFileWriter.h"
#include "tools/scenewriter/CMeshFileWriter.h"
#include "tools/scenewriter/CSkinningChunkWriter.h"

namespace {

// Appends the raw bytes of a value in host byte order, with no padding between values. T must be
// trivially copyable; memcpy lets a value start at an unaligned offset.
template <typename T>
void ResourceTestPut(std::vector<uint8_t>& out, const T& v) {
  const size_t at = out.size();
  out.resize(at + sizeof(T));
  std::memcpy(out.data() + at, &v, sizeof(T));
}

// A skeleton chunk of bones with the given parents, one name record each.
std::vector<uint8_t> ResourceTestSkeleton(const std::vector<int32_t>& parents) {
  // Layout: a zero, the bone count, 64 bytes per bone, the count again with the name records, the
  // root matrix and one closing byte. The tests that damage a skeleton rely on these offsets.
  std::vector<uint8_t> out;
  ResourceTestPut(out, uint32_t(0));
  ResourceTestPut(out, uint32_t(parents.size()));
  for (size_t i = 0; i < parents.size(); ++i) {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, float(i), 0, 0, 1};
    // The fourth column of the matrix carries integers as raw bits: the parent at byte 12 of the
    // bone and the name number at byte 28. A parent of -1 marks a root. The bone's index is also
    // its x translation, which lets a test recognise bone 2 by 2.0.
    std::memcpy(&m[3], &parents[i], 4);
    const int32_t name = int32_t(i);
    std::memcpy(&m[7], &name, 4);
    ResourceTestPut(out, m);
  }
  ResourceTestPut(out, uint32_t(parents.size()));
  for (size_t i = 0; i < parents.size(); ++i) {
    const std::string name = "Bone" + std::to_string(i);
    ResourceTestPut(out, uint32_t(i * 7));
    ResourceTestPut(out, uint32_t(i));
    // The name is stored by length, without a terminating zero.
    ResourceTestPut(out, uint32_t(name.size()));
    out.insert(out.end(), name.begin(), name.end());
    ResourceTestPut(out, uint32_t(0));
  }
  const float root[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 5, 0, 1};
  ResourceTestPut(out, root);
  out.push_back(1);
  return out;
}

// A mesh file whose sub-mesh count tells the variants apart.
std::vector<uint8_t> ResourceTestMeshFile(uint32_t subMeshes, bool shadow = false) {
  MeshFileDescription d;
  d.boxMin = {-1, 0, -1};
  d.boxMax = {1, 2, 1};
  // Four corners of a unit square; the indices used below split it into the triangles 0, 1, 2 and
  // 2, 1, 3.
  const std::vector<std::array<float, 3>> p = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
  for (uint32_t i = 0; i < subMeshes; ++i)
    d.subMeshes.push_back({MakeStaticMesh(p, {0, 1, 2, 2, 1, 3}, PositionStream(p)),
                           CMaterialStreamWriter(CDspMonoColorMaterial::kTypeCode).Write(), i});
  if (shadow) {
    d.hasShadowMesh = true;
    d.shadowMesh = MakeStaticMesh(p, {0, 1, 2, 2, 1, 3}, PositionStream(p));
    // MakeStaticMesh was given one stream, so this second one lands at index 1, where the loop
    // fills it. Each vertex takes 8 bytes: four weights, then four bone indices. Vertex 3 gets
    // 255, 0, 0, 0, 3, 0, 0, 0, which is read back as bone 3 with weight 255 / 255 = 1.
    d.shadowMesh.streams.push_back({0xC, 8, {}, {}, 0});
    for (int v = 0; v < 4; ++v)
      d.shadowMesh.streams[1].bytes.insert(d.shadowMesh.streams[1].bytes.end(),
                                           {255, 0, 0, 0, uint8_t(v), 0, 0, 0});
    // Works on the finished description, so it comes after the shadow mesh and its streams are
    // filled in.
    ComputeShadowData(d);
  }
  return WriteMeshFileChunk(d);
}

std::vector<uint8_t> ResourceTestGeometry(float x) {
  // One triangle whose first vertex has the given x, which serves as a label for finding out which
  // chunk ended up in which slot.
  return WriteGeometryMeshChunk({0, 1, 2}, {{x, 0, 0, 1}, {x + 1, 0, 0, 1}, {x, 1, 0, 1}});
}

class ResourceTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    ASSERT_TRUE(MakeDisplay());
  }
  static std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // returned name is opened. An existing file of that name is overwritten.
    std::ofstream(name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return name;
  }
};

TEST_F(ResourceTest, LoadsEveryPartOfAFullFile) {
  CChunkFileWriter w;
  w.Root().Add("meshfile", ResourceTestMeshFile(2, true), 0);
  // The second list is empty on purpose: it must still count as a list.
  w.Root().Add("jointmap", WriteJointMapChunk({{3, 4}, {}}), 0);
  w.Root().Add("skeleton", ResourceTestSkeleton({-1, 0, 1}));
  w.Root().Add("skininfo", WriteSkinInfoChunk({{{1, 0, 0, 0}, {2, 0, 0, 0}}}));
  CChunkFileWriter::Chunk& geo = w.Root().Add("geomesh", ResourceTestGeometry(0));
  // Nine descendants (one of them below another): the chunk itself and the first seven fill the slots.
  const char* names[] = {"a", "collisionShape", "c", "d", "occlusionShape", "f", "g", "h"};
  for (int i = 0; i < 8; ++i) {
    // Labels run from 1 for "a" to 8 for "h"; 0 is the "geomesh" chunk itself and 100 the nested
    // one. That makes ten meshes for eight slots.
    CChunkFileWriter::Chunk& child = geo.Add(names[i], ResourceTestGeometry(float(i + 1)));
    if (i == 0) child.Add("a_inner", ResourceTestGeometry(100));
  }
  CScnResource r(WriteFile("scn_resource_full.crf", w.Write()), 0);
  EXPECT_EQ(r.GetName(), "scn_resource_full");
  // The quality passed in was 0, which is taken as 2.
  EXPECT_EQ(r.GetQuality(), 2);
  ASSERT_NE(r.GetMeshFile(), nullptr);
  EXPECT_EQ(r.GetMeshFile()->GetSubMeshCount(), 2u);
  ASSERT_NE(r.GetJointMap(), nullptr);
  ASSERT_EQ(r.GetJointMap()->GetListCount(), 2u);
  EXPECT_EQ(r.GetJointMap()->GetList(1).GetCount(), 0u);
  ASSERT_NE(r.GetSkeleton(), nullptr);
  EXPECT_EQ(r.GetSkeleton()->GetBoneCount(), 3u);
  EXPECT_EQ(r.GetSkeleton()->GetBone(2).parent, 1);
  // The x translation that the skeleton helper gave bone 2, so bones are kept in file order.
  EXPECT_EQ(r.GetSkeleton()->GetBone(2).inverseBind.m[3][0], 2.0f);
  EXPECT_EQ(r.GetSkeleton()->m_rootTransform.m[3][1], 5.0f);
  ASSERT_NE(r.GetSkinInfo(), nullptr);
  EXPECT_EQ(r.GetSkinInfo()->GetVertices().GetCount(), 1u);
  ASSERT_EQ(r.GetGeometryCount(), 8);
  // Pre-order below "geomesh" in CRC order of each level.
  std::vector<float> firstX;
  for (uint32_t s = 0; s < 8; ++s) {
    ASSERT_NE(r.GetGeometryMesh(s), nullptr) << s;
    ASSERT_EQ(r.GetGeometryMesh(s)->GetPositions().GetCount(), 3u) << s;
    firstX.push_back(r.GetGeometryMesh(s)->GetPositions()[0].x);
  }
  EXPECT_EQ(firstX[0], 0.0f);
  // One past the last slot gives null.
  EXPECT_EQ(r.GetGeometryMesh(8), nullptr);
  // CRC order: "collisionShape", "a" (with "a_inner" below it), "h", "d", "f", "g", "c", "occlusionShape";
  // the last two no longer fit.
  const std::vector<float> expected = {0, 2, 1, 100, 8, 4, 6, 7};
  EXPECT_EQ(firstX, expected);
  // "collisionShape" comes first in CRC order below the root chunk and so takes slot 1.
  EXPECT_EQ(r.GetCollisionIndex(), 1);
  // "occlusionShape" found no free slot, so the index stays 0, which is the slot of the "geomesh"
  // chunk itself.
  EXPECT_EQ(r.GetOcclusionIndex(), 0);

  CDspGeometryMesh* shadow = r.GetShadowMeshes();
  ASSERT_NE(shadow, nullptr);
  EXPECT_EQ(shadow, r.GetShadowMeshes());  // built once
  EXPECT_EQ(shadow->GetIndices().GetCount(), 6u);
  CDspGeometryMesh* g = nullptr;
  CScnSkinInfo* skin = nullptr;
  // Hands out the same mesh as GetShadowMeshes, together with skin info built from the weight and
  // bone stream of the shadow mesh.
  ASSERT_TRUE(r.GetShadowSkinData(&g, &skin));
  EXPECT_EQ(g, shadow);
  ASSERT_EQ(skin->GetVertices().GetCount(), 4u);
  EXPECT_EQ(skin->GetVertices()[3].bones[0], 3);
  EXPECT_FLOAT_EQ(skin->GetVertices()[3].weights[0], 1.0f);
}

TEST_F(ResourceTest, QualityChoosesTheFirstFittingVariant) {
  // The first variant in table order whose level is not above the quality wins, even if a later
  // one is closer; a quality of 0 counts as 2. Levels {3, 1} at 0: 3 is above 2, 1 fits, so the
  // second variant with 2 sub-meshes is taken. Levels {3, 4} at 0: neither fits, so there is no
  // part. Levels {4, 5} at 5: 4 already fits, so 5 is not considered.
  struct Case {
    std::vector<uint32_t> levels;  // in table order; variant i has i + 1 sub-meshes
    int quality;
    uint32_t subMeshes;  // 0: no mesh file
  } cases[] = {
      {{3, 1}, 0, 2}, {{3, 1}, 2, 2}, {{3, 4}, 0, 0}, {{1, 3}, 0, 1},
      {{0}, 1, 1},    {{3, 0}, 1, 2}, {{3}, 3, 1},    {{4, 5}, 5, 1},
  };
  for (const Case& c : cases) {
    CChunkFileWriter w;
    // Variant i has i + 1 sub-meshes and its joint map i + 1 empty lists, so one expected number
    // checks both choices.
    for (size_t i = 0; i < c.levels.size(); ++i)
      w.Root().Add("meshfile", ResourceTestMeshFile(uint32_t(i + 1)), c.levels[i]);
    // The joint map follows the same rule.
    for (size_t i = 0; i < c.levels.size(); ++i)
      w.Root().Add("jointmap", WriteJointMapChunk(std::vector<std::vector<uint16_t>>(i + 1)), c.levels[i]);
    CScnResource r(WriteFile("scn_resource_quality.crf", w.Write()), c.quality);
    // Adds the index of the case to failure messages, since all cases share one file name and one
    // set of checks.
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    if (!c.subMeshes) {
      EXPECT_EQ(r.GetMeshFile(), nullptr);
      EXPECT_EQ(r.GetJointMap(), nullptr);
      continue;
    }
    ASSERT_NE(r.GetMeshFile(), nullptr);
    EXPECT_EQ(r.GetMeshFile()->GetSubMeshCount(), c.subMeshes);
    ASSERT_NE(r.GetJointMap(), nullptr);
    EXPECT_EQ(r.GetJointMap()->GetListCount(), c.subMeshes);
  }
}

TEST_F(ResourceTest, BadFilesGiveNoParts) {
  CChunkFileWriter w;
  w.Root().Add("meshfile", ResourceTestMeshFile(1));
  w.Root().Add("skeleton", ResourceTestSkeleton({-1, 0}));
  CChunkFileWriter::Chunk& geo = w.Root().Add("geomesh", ResourceTestGeometry(0));
  geo.Add("collisionShape", ResourceTestGeometry(1));
  geo.Add("occlusionShape", ResourceTestGeometry(2));
  const std::vector<uint8_t> good = w.Write();
  // Geometry is judged by its count, the other parts by their pointers.
  auto hasNoParts = [](const CScnResource& r) {
    return !r.GetMeshFile() && !r.GetJointMap() && !r.GetSkeleton() && !r.GetSkinInfo() &&
           r.GetGeometryCount() == 0;
  };
  {
    // The undamaged file must load first; otherwise the checks for missing parts below would pass
    // for the wrong reason.
    CScnResource r(WriteFile("scn_resource_good.crf", good), 0);
    ASSERT_NE(r.GetMeshFile(), nullptr);
    ASSERT_NE(r.GetSkeleton(), nullptr);
    EXPECT_EQ(r.GetGeometryCount(), 3);
    EXPECT_EQ(r.GetCollisionIndex(), 1);
    EXPECT_EQ(r.GetOcclusionIndex(), 2);
    EXPECT_EQ(r.GetShadowMeshes(), nullptr);  // no shadow mesh
    // Without a shadow mesh the call returns false, and null output pointers are accepted.
    EXPECT_FALSE(r.GetShadowSkinData(nullptr, nullptr));
  }
  std::vector<uint8_t> magic = good, version = good;
  // Each copy differs from the good file in one byte of its start, and that alone makes the whole
  // file count as unreadable.
  magic[0] ^= 1;
  version[4] = 2;
  for (const auto* bytes : {&magic, &version}) {
    CScnResource r(WriteFile("scn_resource_bad.crf", *bytes), 0);
    EXPECT_TRUE(hasNoParts(r));
  }
  // Starts out with every part that the good file provides, so the first Load, with no bytes at
  // all, also proves that old parts are dropped before new data is judged. The last round lacks a
  // single byte and must still give nothing.
  CScnResource r(WriteFile("scn_resource_good.crf", good), 0);
  for (size_t cut = 0; cut < good.size(); ++cut) {
    std::vector<uint8_t> part(good.begin(), good.begin() + cut);  // its own block, so ASan sees the end
    r.Load(part.data(), part.size());
    EXPECT_TRUE(hasNoParts(r)) << cut;
  }
}

TEST_F(ResourceTest, BadChunksLeaveOnlyTheirPartEmpty) {
  std::vector<uint8_t> skeleton = ResourceTestSkeleton({-1, 0});
  skeleton.resize(skeleton.size() - 1);  // no flag byte
  std::vector<uint8_t> looped = ResourceTestSkeleton({-1, 0});
  const int32_t self = 1;
  // Skips the two leading numbers (8 bytes) and bone 0 (64 bytes), then goes to the parent at byte
  // 12 of bone 1: offset 84. A bone that is its own parent would make a walk up to the root
  // endless.
  std::memcpy(looped.data() + 8 + 64 + 12, &self, 4);  // bone 1 its own parent
  std::vector<uint8_t> mesh = ResourceTestMeshFile(1);
  mesh.resize(mesh.size() - 3);
  // Only the skeleton differs between the two rounds; the other chunks are damaged in the same way
  // each time.
  for (const auto& bad : {skeleton, looped}) {
    CChunkFileWriter w;
    w.Root().Add("meshfile", mesh);
    w.Root().Add("skeleton", bad);
    w.Root().Add("skininfo", WriteSkinInfoChunk({}, 2));
    w.Root().Add("geomesh", WriteGeometryMeshChunk({0, 1, 2}, {{0, 0, 0, 1}}));
    CScnResource r(WriteFile("scn_resource_bad_chunks.crf", w.Write()), 0);
    EXPECT_EQ(r.GetMeshFile(), nullptr);
    EXPECT_EQ(r.GetSkeleton(), nullptr);
    EXPECT_EQ(r.GetSkinInfo(), nullptr);
    // Unlike the other parts, a geometry mesh with bad indices keeps its slot and only its index
    // list is emptied, so callers may meet a mesh without triangles.
    ASSERT_EQ(r.GetGeometryCount(), 1);
    EXPECT_TRUE(r.GetGeometryMesh(0)->GetIndices().IsEmpty());  // an index beyond its one vertex
  }
}

}  // namespace

// Static and animated mesh nodes over resources written by the scene writer, on the recording device:
// render items per sub-mesh with their per-item data, material sets, sub-mesh parameters, ray tests on
// plain and skinned geometry, clones, shadow lengths, the sub-meshes that cannot be drawn, and the palette
// rows uploaded before a skinned draw.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <memory>
#include <vector>

#include "engine/display/CDspLayerRecordArray.h"
#include "engine/display/CDspMaterialOverrides.h"
#include "engine/display/CDspMeshFile.h"
#include "engine/display/CDspShadowMap.h"
#include "engine/display/CDspStandardMaterials.h"
#include "engine/display/CDspStaticMesh.h"
#include "engine/display/CDspView.h"
#include "engine/scene/CAniRoutineSet.h"
#include "engine/scene/CScnAnimatedMeshNode.h"
#include "engine/scene/CScnList.h"
#include "engine/scene/CScnResource.h"
#include "engine/scene/CScnStaticMeshNode.h"
#include "engine/scene/tests/SceneViewFixture.h"
#include "tools/materialwriter/CMaterialStreamWriter.h"
#include "tools/scenewriter/CAnimationWriter.h"
#include "tools/scenewriter/CChunkFileWriter.h"
#include "tools/scenewriter/CMeshFileWriter.h"
#include "tools/scenewriter/CSkinningChunkWriter.h"

namespace {

struct MeshNodeFixtureOptions {
  uint32_t subMeshes = 3;
  float height = 2.0f;
  bool skeleton = true;
  std::vector<std::vector<uint16_t>> joints = {{0, 1}, {1, 2}, {2}};
  std::vector<SkinVertexRecord> skin = {
      {{1, 0, 0, 0}, {1, 0, 0, 0}}, {{1, 0, 0, 0}, {1, 0, 0, 0}}, {{1, 0, 0, 0}, {1, 0, 0, 0}}};
};

// A resource of flat quads, one per sub-mesh (lit single-colour materials, whose shaders skin), three bones,
// and a geometry mesh of one triangle in the plane z = 0 with corners (0, 0), (1, 0), (0, 1).
std::unique_ptr<CScnResource> MeshNodeResource(const MeshNodeFixtureOptions& o = {}) {
  MeshFileDescription d;
  d.boxMin = {-1, 0, -1};
  d.boxMax = {1, o.height, 1};
  const std::vector<std::array<float, 3>> p = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
  for (uint32_t i = 0; i < o.subMeshes; ++i) {
    MeshFileDescription::SubMesh s{MakeStaticMesh(p, {0, 1, 2, 2, 1, 3}, PositionStream(p)),
                                   CMaterialStreamWriter(CDspSingleColorMaterial::kTypeCode).Write(), i};
    s.mesh.streams.push_back({0xC, 8, {}, {}, 0});
    for (int v = 0; v < 4; ++v)
      s.mesh.streams[1].bytes.insert(s.mesh.streams[1].bytes.end(), {255, 0, 0, 0, 0, 0, 0, 0});
    d.subMeshes.push_back(std::move(s));
  }
  CChunkFileWriter w;
  w.Root().Add("meshfile", WriteMeshFileChunk(d));
  if (o.skeleton) {
    w.Root().Add("jointmap", WriteJointMapChunk(o.joints));
    w.Root().Add("skeleton", WriteSkeletonChunk({{"Root", -1}, {"Arm", 0}, {"Hand", 1}}));
    w.Root().Add("skininfo", WriteSkinInfoChunk(o.skin));
  }
  w.Root().Add("geomesh", WriteGeometryMeshChunk({0, 1, 2}, {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}}));
  const std::vector<uint8_t> bytes = w.Write();
  // Tests run side by side in one folder: a file per test.
  const std::string path = std::string("scn_mesh_node_") +
                           ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".crf";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return std::make_unique<CScnResource>(path, 0);
}

class MeshNodesTest : public SceneViewTest {
 protected:
  // The node's items, collected by a render list; the node stands in front of the camera.
  std::vector<CScnRenderItem> Items(CScnNode& node, CScnList& list) {
    list.BeginFrame(*view, 0, 0);
    EXPECT_TRUE(list.AddNode(&node, nullptr));
    list.EndCollect();
    std::vector<CScnRenderItem> all;
    for (int i = 0; i < CScnList::kListCount; ++i)
      all.insert(all.end(), list.GetList(i).begin(), list.GetList(i).end());
    return all;
  }
  static CMatMatrix43 At(float z) {
    CMatMatrix43 m;
    m.translation = CMatVector3(0, 0, z);
    return m;
  }
};

TEST_F(MeshNodesTest, NodesAddOneItemPerSubMeshWithTheirData) {
  std::unique_ptr<CScnResource> resource = MeshNodeResource();
  ASSERT_NE(resource->GetMeshFile(), nullptr);
  const CDspMeshFile& file = *resource->GetMeshFile();
  CScnStaticMeshNode still(At(-10), resource.get());
  CScnAnimatedMeshNode moving(resource.get(), At(-10));
  EXPECT_EQ(still.GetFlags() & kScnNodeDrawable, kScnNodeDrawable);
  EXPECT_EQ(moving.GetFlags() & kScnNodeDrawable, kScnNodeDrawable);
  EXPECT_EQ(still.GetSkeletonPose(), nullptr);
  EXPECT_EQ(moving.GetSkeletonPose(), &moving.GetPose());
  EXPECT_EQ(still.GetResource(), resource.get());

  // Sub-mesh 1 gets a record in use; sub-mesh 0 one whose first key is -1, which reaches the material as
  // none.
  CDspLayerRecord used;
  used.keyA = 4;
  CDspLayerRecord unused;
  for (CScnNode* n : {static_cast<CScnNode*>(&still), static_cast<CScnNode*>(&moving)}) {
    auto* s = dynamic_cast<CScnStaticMeshNode*>(n);
    auto* a = dynamic_cast<CScnAnimatedMeshNode*>(n);
    EXPECT_TRUE(s ? s->SetSubMeshParameters(1, used) : a->SetSubMeshParameters(1, used));
    EXPECT_TRUE(s ? s->SetSubMeshParameters(0, unused) : a->SetSubMeshParameters(0, unused));
    EXPECT_FALSE(s ? s->SetSubMeshParameters(3, used) : a->SetSubMeshParameters(3, used));
    const auto* overrides = static_cast<const CScnSubMeshOverrides*>(n->GetMaterialOverrides());
    EXPECT_EQ(overrides, n->GetMaterialOverrides2());
    EXPECT_EQ(overrides->subMeshCount, 3u);
    ASSERT_NE(overrides->parameters, nullptr);
    EXPECT_EQ(overrides->parameters->Get(1)->keyA, 4);

    CScnList list(4);
    const std::vector<CScnRenderItem> items = Items(*n, list);
    ASSERT_EQ(items.size(), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
      EXPECT_EQ(items[i].mesh, file.GetSubMesh(i).mesh);
      EXPECT_EQ(items[i].material, file.GetSubMesh(i).drawingMaterial);  // no set: the drawing materials
      EXPECT_EQ(items[i].data.reserved, 0u);
      EXPECT_EQ(items[i].data.subMeshParameters, i == 1 ? overrides->parameters->Get(1) : nullptr) << i;
      EXPECT_EQ(items[i].data.palette, s ? nullptr : &a->GetBonePalette(i)) << i;
    }
  }
  // The palettes: the joint lists over the pose's 3 x 4 palette, soft as the skeleton's flag.
  const CScnBonePalette& p = moving.GetBonePalette(1);
  EXPECT_TRUE(p.valid);
  EXPECT_EQ(p.count, 2u);
  EXPECT_EQ(p.indices, resource->GetJointMap()->GetList(1).GetData());
  EXPECT_EQ(p.matrices, &moving.GetPose().m_palette[0].m[0][0]);
  EXPECT_EQ(p.soft, 1);
  EXPECT_EQ(moving.GetPose().m_palette[2].m[0][0], 1.0f);  // evaluated at construction: bind pose
}

TEST_F(MeshNodesTest, MaterialSetsSwapAndAreOwned) {
  std::unique_ptr<CScnResource> resource = MeshNodeResource();
  const float red[3] = {1, 0, 0};
  CDspMonoColorMaterial other(red, 1.0f);
  CScnStaticMeshNode node(At(-10), resource.get());
  auto* set = new CDspMaterialOverrides(*resource->GetMeshFile());
  set->Set(2, &other);
  EXPECT_EQ(node.SetMaterialSet(set), nullptr);
  CScnList list(4);
  std::vector<CScnRenderItem> items = Items(node, list);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].material, resource->GetMeshFile()->GetSubMesh(0).drawingMaterial);
  EXPECT_EQ(items[2].material, &other);
  auto* second = new CDspMaterialOverrides(*resource->GetMeshFile());
  std::unique_ptr<CDspMaterialOverrides> old(node.SetMaterialSet(second));
  EXPECT_EQ(old.get(), set);
  CScnAnimatedMeshNode moving(resource.get(), At(-10));
  EXPECT_EQ(moving.SetMaterialSet(old.release()), nullptr);  // deleted with the node
}

TEST_F(MeshNodesTest, ClonesShadowLengthsAndCasters) {
  std::unique_ptr<CScnResource> resource = MeshNodeResource();
  CScnStaticMeshNode still(At(-10), resource.get());
  CScnAnimatedMeshNode moving(resource.get(), At(-10));
  EXPECT_EQ(still.GetShadowLength(), 38.0f);  // flat: 2 x 2 is below the least length
  EXPECT_EQ(moving.GetShadowLength(), 38.0f);
  MeshNodeFixtureOptions tall;
  tall.height = 30;
  std::unique_ptr<CScnResource> tallResource = MeshNodeResource(tall);
  EXPECT_EQ(CScnStaticMeshNode(tallResource.get()).GetShadowLength(), 60.0f);
  EXPECT_EQ(CScnAnimatedMeshNode(tallResource.get(), At(0)).GetShadowLength(), 60.0f);

  still.SetFlags(still.GetFlags() | kScnNodeShadowCaster);
  moving.SetFlags(moving.GetFlags() | kScnNodeShadowCaster);
  // Cloned through the base, as a level's instances copy nodes of any kind.
  CScnNode* const bases[2] = {&still, &moving};
  std::unique_ptr<CScnNode> stillCopy(bases[0]->Clone()), movingCopy(bases[1]->Clone());
  ASSERT_NE(stillCopy, nullptr);
  ASSERT_NE(movingCopy, nullptr);
  EXPECT_NE(dynamic_cast<CScnStaticMeshNode*>(stillCopy.get()), nullptr);
  EXPECT_EQ(stillCopy->GetFlags(), still.GetFlags());
  EXPECT_EQ(movingCopy->GetFlags() & kScnNodeShadowCaster, 0u);
  EXPECT_EQ(movingCopy->GetTransform().translation.z, -10.0f);
  EXPECT_EQ(stillCopy->GetWorldBox().max.z, still.GetWorldBox().max.z);
  EXPECT_NE(dynamic_cast<CScnAnimatedMeshNode*>(movingCopy.get()), nullptr);

  CDspShadowMap map(64, 64);
  still.AddShadowCasters(map);
  moving.AddShadowCasters(map);
  ASSERT_EQ(map.GetCasters().size(), 6u);
  EXPECT_EQ(map.GetCasters()[1].mesh, resource->GetMeshFile()->GetSubMesh(1).mesh);
  EXPECT_EQ(map.GetCasters()[1].palette, nullptr);
  EXPECT_EQ(map.GetCasters()[4].palette, &moving.GetBonePalette(1));
}

TEST_F(MeshNodesTest, RaysHitAndMissInNodeSpaceAndOnSkinnedPositions) {
  std::unique_ptr<CScnResource> resource = MeshNodeResource();
  // Scaled by 2 and moved to x = 10: the triangle covers x 10..12, y 0..2 at z = 0.
  CMatMatrix43 m;
  m.rotation.row[0] = CMatVector3(2, 0, 0);
  m.rotation.row[1] = CMatVector3(0, 2, 0);
  m.rotation.row[2] = CMatVector3(0, 0, 2);
  m.translation = CMatVector3(10, 0, 0);
  CScnStaticMeshNode still(m, resource.get());
  CScnAnimatedMeshNode moving(resource.get(), m);
  CMatRay hit, miss;
  hit.Set({10.5f, 0.5f, 5}, {0, 0, -1});
  miss.Set({11.5f, 1.5f, 5}, {0, 0, -1});  // inside the quad's square but past the triangle's diagonal
  for (CScnNode* n : {static_cast<CScnNode*>(&still), static_cast<CScnNode*>(&moving)}) {
    const CScnHit h = n->Raycast(hit);
    EXPECT_TRUE(h.flag);
    EXPECT_NEAR(h.numerator / h.denominator, 5.0f, 1e-4f);
    const CScnHit none = n->Raycast(miss);
    EXPECT_FALSE(none.flag);
    EXPECT_EQ(none.numerator, 0.0f);
    EXPECT_EQ(none.denominator, 0.0f);
  }
  // Bone 1 (every vertex's only bone) moved by 3 along y: the skinned triangle spans y 6..8.
  EXPECT_TRUE(moving.SkinsRayTests());
  moving.GetPose().m_skinTransforms[1].m[3][1] = 3.0f;
  EXPECT_FALSE(moving.Raycast(hit).flag);
  CMatRay up;
  up.Set({10.5f, 6.5f, 5}, {0, 0, -1});
  EXPECT_TRUE(moving.Raycast(up).flag);
  EXPECT_FALSE(still.Raycast(up).flag);
}

TEST_F(MeshNodesTest, WhatCannotBeSkinnedOrCountedIsNotUsed) {
  struct Case {
    const char* name;
    MeshNodeFixtureOptions options;
    size_t items;  // of the animated node
    bool skinsRays;
  };
  std::vector<Case> cases;
  cases.push_back({"sound", {}, 3, true});
  Case fewLists{"two joint lists for three sub-meshes", {}, 2, true};
  fewLists.options.joints = {{0}, {1}};
  cases.push_back(fewLists);
  Case pastBones{"joint 3 of three bones", {}, 2, true};
  pastBones.options.joints = {{0}, {1, 3}, {2}};
  cases.push_back(pastBones);
  Case shortSkin{"two skin records for three positions", {}, 3, false};
  shortSkin.options.skin.pop_back();
  cases.push_back(shortSkin);
  Case badBone{"a skin bone past the pose", {}, 3, false};
  badBone.options.skin[2].bones[3] = 3;
  cases.push_back(badBone);
  Case negativeBone{"a negative skin bone", {}, 3, false};
  negativeBone.options.skin[0].bones[1] = -1;
  cases.push_back(negativeBone);
  for (const Case& c : cases) {
    std::unique_ptr<CScnResource> resource = MeshNodeResource(c.options);
    CScnAnimatedMeshNode node(resource.get(), At(-10));
    CScnList list(4);
    EXPECT_EQ(Items(node, list).size(), c.items) << c.name;
    EXPECT_EQ(node.SkinsRayTests(), c.skinsRays) << c.name;
    CMatRay ray;
    ray.Set({0.25f, 0.25f, -5}, {0, 0, -1});
    EXPECT_TRUE(node.Raycast(ray).flag) << c.name;  // skinned or not, the bind pose is where the mesh is
  }
  // 256 sub-meshes: a count that would wrap in eight bits gives nodes that draw nothing.
  MeshNodeFixtureOptions many;
  many.subMeshes = 256;
  many.joints.assign(256, {0});
  std::unique_ptr<CScnResource> resource = MeshNodeResource(many);
  ASSERT_EQ(resource->GetMeshFile()->GetSubMeshCount(), 256u);
  CScnStaticMeshNode still(At(-10), resource.get());
  CScnAnimatedMeshNode moving(resource.get(), At(-10));
  EXPECT_EQ(still.GetSubMeshCount(), 0u);
  EXPECT_EQ(moving.GetSubMeshCount(), 0u);
  CScnList list(4);
  EXPECT_TRUE(Items(still, list).empty());
  CScnList list2(4);
  EXPECT_TRUE(Items(moving, list2).empty());
  // 255 still draw.
  many.subMeshes = 255;
  std::unique_ptr<CScnResource> most = MeshNodeResource(many);
  CScnStaticMeshNode full(At(-10), most.get());
  CScnList list3(4);
  EXPECT_EQ(Items(full, list3).size(), 255u);
}

TEST_F(MeshNodesTest, PaletteRowsGoUpBeforeTheSkinnedDraw) {
  std::unique_ptr<CScnResource> resource = MeshNodeResource();
  CScnAnimatedMeshNode node(resource.get(), At(-10));
  // Every palette value tells its bone, row and column.
  for (uint32_t b = 0; b < 3; ++b)
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 4; ++c) node.GetPose().m_palette[b].m[r][c] = float(100 * b + 10 * r + c);
  CScnList list(4);
  list.BeginFrame(*view, 0, 0);
  ASSERT_TRUE(list.AddNode(&node, nullptr));
  list.EndCollect();
  Log().Clear();
  ASSERT_TRUE(view->Begin(1, false, true));
  list.RenderPass(*view);
  view->End(nullptr, true);

  // Per draw, the three-register uploads just before it, in order.
  const std::vector<std::vector<uint16_t>> joints = {{0, 1}, {1, 2}, {2}};
  size_t draw = 0;
  std::vector<const D3D9Rec::Call*> uploads;
  for (const D3D9Rec::Call& call : Log().calls) {
    if (call.op == D3D9Rec::Op::SetVertexShaderConstantF && call.args[1] == 3 && call.data.size() == 12 &&
        call.data[1] == call.data[0] + 1 && std::fmod(call.data[0], 100.0f) == 0.0f)
      uploads.push_back(&call);
    if (call.op != D3D9Rec::Op::DrawIndexedPrimitive) continue;
    ASSERT_LT(draw, joints.size());
    ASSERT_GE(uploads.size(), joints[draw].size()) << "draw " << draw;
    const size_t first = uploads.size() - joints[draw].size();
    for (size_t k = 0; k < joints[draw].size(); ++k) {
      const D3D9Rec::Call& u = *uploads[first + k];
      EXPECT_EQ(u.data[0], float(100 * joints[draw][k])) << "draw " << draw << " joint " << k;
      EXPECT_EQ(u.data[11], float(100 * joints[draw][k] + 23));
      EXPECT_EQ(u.args[0], uploads[first]->args[0] + 3 * k);
    }
    uploads.clear();
    ++draw;
  }
  EXPECT_EQ(draw, 3u);
}

}  // namespace

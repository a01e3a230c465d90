/*
 * Tests the path from layout to actor to moving body, then the conversion of height-field samples
 * into terrain. Layouts are described with known numbers and read back through a recording
 * visitor, the body description, the cached poses after Simulate, or rays. The terrain tests build
 * raw sample records, make a static actor from them and drop vertical rays, comparing the height
 * and the material's user id. Most tests release a layout as soon as its actors exist, so the
 * actors must stand without it.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/physics/CPskShapeVisitor.h"
#include "engine/physics/CPskTriangleMesh.h"
#include "engine/physics/nx/CPskActorLayoutNX.h"
#include "engine/physics/tests/PskTestScene.h"
#include "tools/cookedmesh/CFmtCookedMeshWriter.h"

namespace {

// Turns the visitor calls into a log in call order, so a test can check both order and content.
// The sizes share one vector: a sphere puts its radius in x, a capsule its radius and height in x
// and y, a mesh its vertex and index counts. Heights and grid are overwritten by each height
// field, so they describe the last one visited.
struct Recorder : CPskShapeVisitor {
  void VisitBox(uint16_t m, const CMatMatrix43& p, const CMatVector3& h) override {
    log.push_back({"box", m, p, h});
  }
  void VisitSphere(uint16_t m, const CMatMatrix43& p, float r) override {
    log.push_back({"sphere", m, p, {r, 0, 0}});
  }
  void VisitCapsule(uint16_t m, const CMatMatrix43& p, float r, float h) override {
    log.push_back({"capsule", m, p, {r, h, 0}});
  }
  void VisitHeightField(uint16_t m, const CMatMatrix43& p, const std::vector<float>& h,
                        const CMatVector3& size, uint32_t rows, uint32_t columns) override {
    log.push_back({"heightfield", m, p, size});
    heights = h;
    grid = {rows, columns};
  }
  void VisitTriangleMesh(uint16_t m, const CMatMatrix43& p, const std::vector<CMatVector3>& v,
                         const std::vector<int32_t>& i) override {
    log.push_back({"mesh", m, p, {float(v.size()), float(i.size()), 0}});
  }
  struct Entry {
    std::string kind;
    uint16_t material;
    CMatMatrix43 pose;
    CMatVector3 values;
  };
  std::vector<Entry> log;
  std::vector<float> heights;
  std::pair<uint32_t, uint32_t> grid;
};

// Samples of 6 bytes: height, material slot, three unused bytes.
std::vector<uint8_t> Samples(const std::vector<int16_t>& heights, const std::vector<uint8_t>& slots) {
  // The filler stays in the three unused bytes, so code that read them by mistake would see
  // something other than zero.
  std::vector<uint8_t> out(heights.size() * 6, 0xEE);
  for (size_t k = 0; k < heights.size(); ++k) {
    std::memcpy(&out[k * 6], &heights[k], 2);
    // An empty slot list means slot 0 throughout; otherwise there must be one slot per height.
    out[k * 6 + 2] = slots.empty() ? 0 : slots[k];
  }
  return out;
}

TEST_F(PskTest, VisitorSeesEveryShapeAsDescribed) {
  CPskMaterial* stone = m_main->CreateMaterial("stone");
  const uint16_t si = static_cast<CPskMaterialNX*>(stone)->GetIndex();
  CFmtCookedMesh m;
  m.vertices = {0, 0, 0, 1, 0, 0, 0, 0, 1};
  m.indices = {0, 1, 2};
  const std::vector<uint8_t> cooked = CFmtCookedMeshWriter::Write(m);
  CPskTriangleMesh* mesh = m_main->CreateTriangleMesh(cooked.data(), uint32_t(cooked.size()));
  CPskActorLayout* layout = m_main->CreateActorLayout("all", true, false, 10);
  layout->AddTriangleMesh(mesh);  // meshes come after the primitives
  // The negative sizes are deliberate: the visitor is expected to report magnitudes, so (-1, 2,
  // -3) comes back as (1, 2, 3), the radius -2 as 2 and the capsule height -3 as 3.
  layout->AddBox(stone, CMatVector3(-1, 2, -3), At(0, 1, 0));
  layout->AddSphere(stone, -2, CMatMatrix43());
  layout->AddCapsule(nullptr, 0.5f, -3, CMatMatrix43());
  const std::vector<uint8_t> samples = Samples({0, 1, 2, 3, 4, 5}, {});
  ASSERT_TRUE(layout->AddHeightField({stone}, 3, 2, samples.data(), uint32_t(samples.size()),
                                     CMatVector3(2, 0.5f, 4), 10));
  Recorder r;
  layout->VisitShapes(r);
  ASSERT_EQ(r.log.size(), 5u);
  const char* kinds[] = {"box", "sphere", "capsule", "heightfield", "mesh"};
  for (size_t k = 0; k < 5; ++k) EXPECT_EQ(r.log[k].kind, kinds[k]);
  EXPECT_EQ(r.log[0].values, CMatVector3(1, 2, 3));
  EXPECT_EQ(r.log[0].material, si);
  EXPECT_EQ(r.log[0].pose.translation, CMatVector3(0, 1, 0));
  EXPECT_EQ(r.log[1].values.x, 2.0f);
  EXPECT_EQ(r.log[2].values, CMatVector3(0.5f, 3, 0));
  // The capsule was added without a material and must report index 0.
  EXPECT_EQ(r.log[2].material, 0);
  EXPECT_EQ(r.log[3].values, CMatVector3(2 * 1, 0.5f, 4 * 2));  // 2 rows along x, 3 columns along z
  // With the height scale 0.5, row 0 takes samples 0, 2 and 4 as 0, 1 and 2, and row 1 takes
  // samples 1, 3 and 5 as 0.5, 1.5 and 2.5.
  EXPECT_EQ(r.grid, (std::pair<uint32_t, uint32_t>(2, 3)));
  // Row i, column j is source sample j * 2 + i.
  EXPECT_EQ(r.heights, std::vector<float>({0, 1, 2, 0.5f, 1.5f, 2.5f}));
  EXPECT_EQ(r.log[4].values, CMatVector3(3, 3, 0));
  EXPECT_TRUE(layout->IsValid());
  layout->Release();
  mesh->Release();
}

TEST_F(PskTest, BodyDescriptionFollowsTheLayoutKind) {
  auto* dynamicLayout = static_cast<CPskActorLayoutNX*>(m_main->CreateActorLayout("crate", false, false, 10));
  auto* kinematicLayout = static_cast<CPskActorLayoutNX*>(m_main->CreateActorLayout("door", false, true, 3));
  auto* staticLayout = static_cast<CPskActorLayoutNX*>(m_main->CreateActorLayout("rock", true, false, 10));
  // The requested group is kept only by the kinematic layout here: 10 becomes 1 for the dynamic
  // layout and 0 for the static one.
  EXPECT_EQ(dynamicLayout->GetShapes().group, 1);
  EXPECT_EQ(kinematicLayout->GetShapes().group, 3);
  EXPECT_EQ(staticLayout->GetShapes().group, 0);
  EXPECT_EQ(dynamicLayout->GetBodyDesc().solverIterationCount, 5u);
  EXPECT_EQ(dynamicLayout->GetBodyDesc().flags, uint32_t(NX_BF_ENERGY_SLEEP_TEST));
  EXPECT_EQ(kinematicLayout->GetBodyDesc().flags, uint32_t(NX_BF_KINEMATIC));
  EXPECT_EQ(kinematicLayout->GetBodyDesc().mass, 10.0f);
  // Only axis 1 names a real axis; 3 and -1 must leave the flags alone, so the Y bit is the single
  // one added.
  for (int axis : {1, 3, -1}) dynamicLayout->FreezeRotation(axis);
  EXPECT_EQ(dynamicLayout->GetBodyDesc().flags, uint32_t(NX_BF_ENERGY_SLEEP_TEST | NX_BF_FROZEN_ROT_Y));
  dynamicLayout->SetKinematic(true);
  EXPECT_TRUE(dynamicLayout->IsKinematicBody());
  // A static layout has no body to describe, so these setters must leave mass and damping at zero
  // and the built description without a body.
  staticLayout->SetMass(5);
  staticLayout->FreezeRotation(0);
  staticLayout->SetKinematic(true);
  staticLayout->SetLinearDamping(3);
  EXPECT_EQ(staticLayout->GetBodyDesc().mass, 0.0f);
  EXPECT_FALSE(staticLayout->IsKinematicBody());
  EXPECT_EQ(staticLayout->GetBodyDesc().linearDamping, 0.0f);
  EXPECT_EQ(staticLayout->BuildDesc(CMatMatrix43()).body, nullptr);
  // A dynamic body without mass or density is refused, like a layout with no shapes.
  auto* massless = m_main->CreateActorLayout("ghost", false, false, 10);
  massless->AddBox(nullptr, CMatVector3(1, 1, 1), CMatMatrix43());
  EXPECT_FALSE(massless->IsValid());
  EXPECT_EQ(m_main->CreateActor(massless, CMatMatrix43()), nullptr);
  massless->SetDensity(2);
  EXPECT_TRUE(massless->IsValid());
  CPskActor* byDensity = m_main->CreateActor(massless, CMatMatrix43());
  ASSERT_NE(byDensity, nullptr);
  // Half extents of 1 make a 2 x 2 x 2 box: volume 8 times density 2 gives mass 16.
  EXPECT_FLOAT_EQ(byDensity->GetMass(), 16.0f);
  // The refused attempt above must not have used up a table entry.
  EXPECT_EQ(m_main->GetActorTableSize(), 1u);
  for (CPskActorLayout* l :
       {static_cast<CPskActorLayout*>(dynamicLayout), static_cast<CPskActorLayout*>(kinematicLayout),
        static_cast<CPskActorLayout*>(staticLayout), massless})
    l->Release();
}

TEST_F(PskTest, ActorsOfOneLayoutAreIndependentBodies) {
  CPskActorLayout* layout = m_main->CreateActorLayout("crate", false, false, 10);
  layout->AddBox(nullptr, CMatVector3(1, 1, 1), CMatMatrix43());
  layout->SetMass(2);
  CPskActor* a = m_main->CreateActor(layout, At(0, 10, 0));
  CMatMatrix43 turned = At(20, 10, 0);
  // A quarter turn about y. Its transpose would have +1 at row 0, z, so the check for -1 after the
  // step also catches a pose converted with rows and columns swapped.
  turned.rotation = CMatMatrix33(CMatVector3(0, 0, -1), CMatVector3(0, 1, 0), CMatVector3(1, 0, 0));
  CPskActor* b = m_main->CreateActor(layout, turned);
  layout->Release();
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->GetIndex(), 0u);
  EXPECT_EQ(b->GetIndex(), 1u);
  EXPECT_EQ(a->GetGroup(), 1);
  EXPECT_EQ(b->GetGroup(), 1);
  EXPECT_EQ(b->m_pose, turned);
  b->SetGravity(false);
  b->SetLinearVelocity(CMatVector3(0, 0, 6));
  m_main->Simulate(0.5f);
  // Simulate advances in whole steps of 1/60 second, so the distance is taken from the steps
  // really made, not from the half second asked for. Thirty steps would give 6 * 30 / 60 = 3.
  const float travelled = 6.0f * float(m_main->GetScene()->getStepCount()) / 60.0f;
  // Falling 10 units within half a second takes a gravity of roughly 80 or more, so this check
  // rests on the gravity the fixture sets.
  EXPECT_LT(a->m_pose.translation.y, 0.0f);
  EXPECT_NEAR(b->m_pose.translation.y, 10.0f, 1e-3f);
  EXPECT_NEAR(b->m_pose.translation.z, travelled, 1e-2f);
  EXPECT_NEAR(b->m_pose.rotation.row[0].z, -1.0f, 1e-4f);
  // Mass 2 times speed 6.
  EXPECT_NEAR(b->GetLinearMomentum().z, 12.0f, 1e-3f);
  a->Release();
  // A released entry is emptied, not closed up, so the index held by the second actor stays valid.
  EXPECT_EQ(m_main->GetActorEntry(0), nullptr);
  EXPECT_EQ(static_cast<CPskActor*>(m_main->GetActorEntry(1)), b);
  // A new body gets a new table entry but takes the freed place among the dynamic bodies.
  CPskActor* c = Box(CMatVector3(1, 1, 1), CMatVector3(0, 5, 0), nullptr, false);
  EXPECT_EQ(c->GetIndex(), 2u);
  ASSERT_EQ(m_main->GetDynamicActors().size(), 2u);
  EXPECT_EQ(static_cast<CPskActor*>(m_main->GetDynamicActors()[0]), c);
}

TEST_F(PskTest, StaticActorsIgnoreBodyOperations) {
  CPskActor* rock = Box(CMatVector3(1, 1, 1), CMatVector3(0, 5, 0), nullptr, true);
  rock->SetKinematic(true);
  rock->SetMass(3);
  EXPECT_TRUE(rock->IsStatic());
  EXPECT_FALSE(rock->IsKinematic());
  EXPECT_EQ(rock->GetMass(), 0.0f);
  m_main->Simulate(0.5f);
  EXPECT_EQ(rock->m_pose.translation, CMatVector3(0, 5, 0));
  rock->SetPosition(CMatVector3(1, 2, 3));
  EXPECT_EQ(rock->m_pose.translation, CMatVector3(1, 2, 3));
  // The overlap query shows that the shape itself moved in the scene, not just the cached pose.
  EXPECT_TRUE(m_main->OverlapSphere(CMatVector3(1, 2, 3), 0.1f, 1));
}

TEST_F(PskTest, KinematicAndSleepingBodiesStayPut) {
  CPskActor* door = Box(CMatVector3(1, 1, 1), CMatVector3(0, 5, 0), nullptr, false);
  door->SetKinematic(true);
  EXPECT_TRUE(door->IsKinematic());
  door->MovePosition(CMatVector3(0, 6, 0));
  EXPECT_EQ(door->m_pose.translation.y, 5.0f);  // the cache follows at the next step
  m_main->Simulate(1.0f / 60.0f);
  EXPECT_NEAR(door->m_pose.translation.y, 6.0f, 1e-4f);
  // Now a free body, the door would fall from y = 6. Asleep it must hold that height through the
  // next steps, and only waking it lets gravity act again.
  door->SetKinematic(false);
  door->SetSleeping(true);
  EXPECT_TRUE(door->IsSleeping());
  m_main->Simulate(0.1f);
  EXPECT_NEAR(door->m_pose.translation.y, 6.0f, 1e-4f);
  door->SetSleeping(false);
  EXPECT_FALSE(door->IsSleeping());
  m_main->Simulate(0.1f);
  EXPECT_LT(door->m_pose.translation.y, 6.0f);
}

TEST_F(PskTest, ActorsLeftOverAResetDoNothingAndReleaseSafely) {
  CPskActor* crate = Box(CMatVector3(1, 1, 1), CMatVector3(0, 5, 0), nullptr, false);
  CPskActor* rock = Box(CMatVector3(1, 1, 1), CMatVector3(0, 0, 0), nullptr, true);
  // The reset takes the bodies away while the game still holds both actor pointers. The calls that
  // follow must do nothing on such an actor.
  m_main->ResetScene();
  EXPECT_EQ(m_main->GetScene()->getNbActors(), 0u);
  crate->SetPosition(CMatVector3(1, 1, 1));
  crate->AddForce(CMatVector3(0, 10, 0));
  m_main->Simulate(0.1f);
  // The ray runs down through the places where both boxes stood, so a body that survived the reset
  // or was brought back by the calls above would be hit.
  EXPECT_FALSE(m_main->Raycast(CMatVector3(0, 10, 0), CMatVector3(0, -1, 0), 0xFFFFFFFF, 100, false).m_hit);
  crate->Release();
  (void)rock;  // released with the physics object
}

// Shared helpers for terrain tests. Terrain builds a one-shape static actor at the origin, and
// Down probes it from above.
class PskHeightFieldTest : public PskTest {
 protected:
  // Hits straight down at (x, z): the height hit and the material id, or -1 when nothing is hit.
  std::pair<float, int32_t> Down(float x, float z) {
    // The ray covers y = 100 down to -100, and a hit at distance 95 means height 5. The id -1
    // marks a miss, so test materials must not use it.
    const CPskRaycastHit hit =
        m_main->Raycast(CMatVector3(x, 100, z), CMatVector3(0, -1, 0), 0xFFFFFFFF, 200, true);
    return hit.m_hit ? std::pair<float, int32_t>(100 - hit.m_distance, hit.m_materialId)
                     : std::pair<float, int32_t>(0, -1);
  }
  // Here a counts the columns along z and b the rows along x. The scale gives the row spacing, the
  // height factor and the column spacing. Returns null when the layout refuses the samples.
  CPskActor* Terrain(const std::vector<CPskMaterial*>& materials, uint32_t a, uint32_t b,
                     const std::vector<uint8_t>& samples, const CMatVector3& scale) {
    CPskActorLayout* layout = m_main->CreateActorLayout("terrain", true, false, 10);
    const bool added =
        layout->AddHeightField(materials, a, b, samples.data(), uint32_t(samples.size()), scale, 100);
    CPskActor* actor = added ? m_main->CreateActor(layout, CMatMatrix43()) : nullptr;
    layout->Release();  // the terrain keeps its height field
    return actor;
  }
  CPskMaterial* Named(const std::string& name, int32_t id) {
    CPskMaterial* m = m_main->CreateMaterial(name);
    // Rays report this id as the material of a hit, which lets Down tell the surfaces apart.
    m->m_userId = id;
    return m;
  }
};

TEST_F(PskHeightFieldTest, SamplesAreTransposedAndScaled) {
  // countA = 3 columns along z, countB = 2 rows along x; record j * 2 + i holds row i, column j.
  const std::vector<uint8_t> samples = Samples({0, 10, 20, 30, 40, 50}, {});
  ASSERT_NE(Terrain({}, 3, 2, samples, CMatVector3(4, 0.5f, 8)), nullptr);
  // The points sit 0.01 inside the border so that rays do not graze an edge. The surface climbs
  // 1.25 per unit both ways, so the offset costs at most 0.025, within the tolerance of 0.05. Row
  // 1, column 2 is sample 5: 50 * 0.5 = 25.
  const struct {
    float x, z, height;
  } points[] = {{0.01f, 0.01f, 0}, {3.99f, 0.01f, 5}, {0.01f, 8, 10}, {3.99f, 15.99f, 25}, {3.99f, 8, 15}};
  for (const auto& p : points) EXPECT_NEAR(Down(p.x, p.z).first, p.height, 0.05f) << p.x << " " << p.z;
  // Two rows 4 apart end at x = 4, so x = 5 lies off the terrain.
  EXPECT_EQ(Down(5, 5).second, -1);
}

TEST_F(PskHeightFieldTest, ANegativeColumnScaleRunsTheColumnsTowardsMinusZ) {
  // The same grid with the column scale -8: column j lies at z = -8 j.
  const std::vector<uint8_t> samples = Samples({0, 10, 20, 30, 40, 50}, {});
  ASSERT_NE(Terrain({}, 3, 2, samples, CMatVector3(4, 0.5f, -8)), nullptr);
  const struct {
    float x, z, height;
  } points[] = {
      {0.01f, -0.01f, 0}, {3.99f, -0.01f, 5}, {0.01f, -8, 10}, {3.99f, -15.99f, 25}, {3.99f, -8, 15}};
  for (const auto& p : points) EXPECT_NEAR(Down(p.x, p.z).first, p.height, 0.05f) << p.x << " " << p.z;
  // These two rays pass on either side of the strip from z = 0 to z = -16: positive z must stay
  // empty, and so must z = -17.
  EXPECT_EQ(Down(2, 5).second, -1);
  EXPECT_EQ(Down(2, -17).second, -1);
}

TEST_F(PskHeightFieldTest, DiagonalsAlternateLikeAChequerboard) {
  // A 3 x 2 grid whose raised corners (height 10) lie on the cut of cell (0, 0) and of cell (1, 0) only
  // when the cut alternates: (1, 0)-(0, 1) in the first, (1, 0)-(2, 1) in the second.
  std::vector<int16_t> h(6, 0);
  auto at = [&](int i, int j) -> int16_t& { return h[size_t(j) * 3 + size_t(i)]; };  // countB = 3 rows
  at(1, 0) = 10;
  at(0, 1) = 10;
  at(2, 1) = 10;
  const std::vector<uint8_t> samples = Samples(h, {});
  ASSERT_NE(Terrain({}, 2, 3, samples, CMatVector3(1, 1, 1)), nullptr);
  // The cell centre lies on both possible cuts. A cut joining the raised corners gives 10 there;
  // the other one joins two corners of height 0 and would give 0. The next line tests the
  // neighbouring cell, whose cut must run the other way.
  EXPECT_NEAR(Down(0.5f, 0.5f).first, 10.0f, 0.05f);
  EXPECT_NEAR(Down(1.5f, 0.5f).first, 10.0f, 0.05f);
  // Halfway between a low corner and the centre at height 10, hence 5. With the wrong cut this
  // point would lie on the flat diagonal at 0.
  EXPECT_NEAR(Down(0.25f, 0.25f).first, 5.0f, 0.05f);
  EXPECT_NEAR(Down(1.75f, 0.25f).first, 5.0f, 0.05f);
}

TEST_F(PskHeightFieldTest, MaterialSlotsAndHoles) {
  CPskMaterial* grass = Named("grass", 11);
  CPskMaterial* sand = Named("sand", 12);
  std::vector<CPskMaterial*> filler;
  // The fillers are made so that the next material lands on index 8, which is checked below; cells
  // using that material are expected to let rays through.
  for (int k = 3; k <= 7; ++k) filler.push_back(Named("m" + std::to_string(k), 0));
  CPskMaterial* hole = Named("hole", 13);
  ASSERT_EQ(static_cast<CPskMaterialNX*>(hole)->GetIndex(), 8);
  // A sand plane at y = -5 catches rays that pass the terrain, so a hole shows up as a hit at -5
  // instead of a miss.
  m_main->CreateStaticActor(-5, 0, 1, 0, sand);
  // 3 x 3 grid; the cell of a sample uses that sample's slot: 0 grass, 1 sand, 2 the hole, 9 beyond the list.
  std::vector<uint8_t> slots(9, 0);
  slots[0 * 3 + 1] = 1;  // row 1, column 0 (x = 1.5)
  slots[1 * 3 + 0] = 2;  // row 0, column 1 (z = 1.5)
  slots[1 * 3 + 1] = 9;  // row 1, column 1
  const std::vector<uint8_t> samples = Samples(std::vector<int16_t>(9, 0), slots);
  ASSERT_NE(Terrain({grass, sand, hole}, 3, 3, samples, CMatVector3(1, 1, 1)), nullptr);
  EXPECT_EQ(Down(0.3f, 0.6f).second, 11);
  EXPECT_EQ(Down(0.6f, 0.3f).second, 11);
  EXPECT_EQ(Down(1.5f, 0.5f).second, 12);
  // Slot 9 has no entry in the list of three. The cell must still be solid and report id 0,
  // neither a miss (-1) nor the plane's 12.
  EXPECT_EQ(Down(1.5f, 1.5f).second, 0);
  const auto below = Down(0.5f, 1.5f);  // through the hole onto the plane
  EXPECT_EQ(below.second, 12);
  EXPECT_NEAR(below.first, -5.0f, 1e-3f);
}

TEST_F(PskHeightFieldTest, CountsThatDoNotFitAreRefused) {
  const std::vector<uint8_t> samples = Samples({0, 0, 0, 0}, {});
  CPskActorLayout* layout = m_main->CreateActorLayout("terrain", true, false, 10);
  // A single column makes no cell, even though 1 * 4 records of 6 bytes fit the 24 given. The next
  // call needs 2 * 3 * 6 = 36 bytes, and the third has no data at all.
  EXPECT_FALSE(layout->AddHeightField({}, 1, 4, samples.data(), 24, CMatVector3(1, 1, 1), 1));
  EXPECT_FALSE(layout->AddHeightField({}, 2, 3, samples.data(), 24, CMatVector3(1, 1, 1), 1));
  EXPECT_FALSE(layout->AddHeightField({}, 2, 2, nullptr, 24, CMatVector3(1, 1, 1), 1));
  // The product of these counts is 2 to the power 32, which wraps to 0 in 32 bits; a size check
  // done in that width would let it pass.
  EXPECT_FALSE(layout->AddHeightField({}, 0x10000, 0x10000, samples.data(), 24, CMatVector3(1, 1, 1), 1));
  // A zero spacing would flatten the grid, along x here and along z next. A negative row spacing
  // is refused as well, unlike the negative column spacing tested above.
  EXPECT_FALSE(layout->AddHeightField({}, 2, 2, samples.data(), 24, CMatVector3(0, 1, 1), 1));
  EXPECT_FALSE(layout->AddHeightField({}, 2, 2, samples.data(), 24, CMatVector3(1, 1, 0), 1));
  EXPECT_FALSE(layout->AddHeightField({}, 2, 2, samples.data(), 24, CMatVector3(-1, 1, 1), 1));
  // A refused call must leave no half-added shape behind. The same bytes are then accepted with
  // counts that fit: 2 * 2 * 6 = 24.
  Recorder r;
  layout->VisitShapes(r);
  EXPECT_TRUE(r.log.empty());
  EXPECT_TRUE(layout->AddHeightField({}, 2, 2, samples.data(), 24, CMatVector3(1, 1, 1), 1));
  layout->Release();
}

TEST_F(PskHeightFieldTest, GrenadeLandsOnTheTerrain) {
  const std::vector<uint8_t> samples = Samples(std::vector<int16_t>(16, 0), {});
  ASSERT_NE(Terrain({}, 4, 4, samples, CMatVector3(4, 1, 4)), nullptr);
  CPskActorLayout* layout = m_main->CreateActorLayout("grenade", false, false, 10);
  layout->AddCapsule(nullptr, 0.3f, 0.6f, CMatMatrix43());
  layout->SetMass(1);
  // Four samples 4 apart span 12 units each way, so x = z = 6 is the middle of the terrain.
  CPskActor* grenade = m_main->CreateActor(layout, At(6, 4, 6));
  layout->Release();
  for (int i = 0; i < 120; ++i) m_main->Simulate(1.0f / 60.0f);
  // Lying down, the capsule's centre rests near its radius, 0.3; standing, near 0.3 + 0.6 / 2 =
  // 0.6. The bounds admit both but not a grenade that sank in or fell through.
  EXPECT_GT(grenade->m_pose.translation.y, 0.1f);
  EXPECT_LT(grenade->m_pose.translation.y, 0.7f);
}

// A terrain laid out towards -z, as the level's patches are, holds a grenade thrown onto it too.
TEST_F(PskHeightFieldTest, AThrownGrenadeRestsOnTerrainRunningTowardsMinusZ) {
  const std::vector<uint8_t> samples = Samples(std::vector<int16_t>(16, 0), {});
  ASSERT_NE(Terrain({}, 4, 4, samples, CMatVector3(4, 1, -4)), nullptr);
  CPskActorLayout* layout = m_main->CreateActorLayout("grenade", false, false, 1);
  layout->AddCapsule(nullptr, 0.5f, 1.0f, CMatMatrix43());
  layout->SetMass(10);
  CPskActor* grenade = m_main->CreateActor(layout, At(6, 4, -6));
  layout->Release();
  // At 40 units a second the grenade drops two thirds of a unit per step, more than its radius of
  // 0.5, which makes this a hard landing to catch. It reaches the ground in about 0.1 second,
  // having moved about 1 unit along x, well inside the edge at 12.
  grenade->SetLinearVelocity(CMatVector3(10, -40, 0));
  // Thrown spinning hard, as the game throws it, with the spin limit the game sets on grenades.
  grenade->SetMaxAngularVelocity(7.0f);
  grenade->AddTorque(CMatVector3(20000, -15000, 18000));
  for (int i = 0; i < 120; ++i) m_main->Simulate(1.0f / 60.0f);
  // Two seconds later the centre should be near 0.5 when lying or 1.0 when standing. A value below
  // 0.3 would mean that it went through the surface or slid off the edge.
  EXPECT_GT(grenade->m_pose.translation.y, 0.3f);
  EXPECT_LT(grenade->m_pose.translation.y, 1.2f);
}

}  // namespace

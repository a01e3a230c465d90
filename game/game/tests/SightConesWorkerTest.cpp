// The sight geometry and its worker threads in a box room of the real physics scene, with buffers of the
// recording display device.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/display/CDspIndices.h"
#include "engine/display/CDspVertices.h"
#include "engine/display/tests/DisplayFixture.h"
#include "game/game/tactical/CSightConesWorker.h"
#include "game/game/tests/SightConesRoom.h"

using Game::BK::BuildSightRays;
using Game::BK::CSightConeRequest;
using Game::BK::CSightConesWorker;

namespace {

constexpr float kDegrees = 0.017453292f;
const float kConeOffsets[11] = {-0.75f, 0, 0, 0, 0, 0, 0, 0, 0, -1.5f, 0};

class SightConesWorker : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    ASSERT_TRUE(MakeDisplay());
  }
  // A request for both meshes of a soldier at the eye, as the main thread posts it.
  CSightConeRequest Request(const CMatVector3& eye, const CMatVector3& facing, int32_t id = 1) {
    CSightConeRequest r;
    r.characterId = id;
    r.eye = eye;
    r.facing = facing;
    r.viewDistance = 150.0f;
    r.halfAngle = 40.0f * kDegrees;
    r.wantsFan = true;
    const CMatVector3 up = Cross(Cross(facing, CMatVector3(0, 1, 0)), facing);
    r.cone = new Visual::CSightCone(
        BuildSightRays(eye, facing, up, r.halfAngle, r.squash, r.viewDistance, kConeOffsets),
        CSightConeRequest::kConeRays, CSightConeRequest::kConeRings);
    EXPECT_TRUE(r.coneBuffers.Create(r.cone->GetVertexCount(), r.cone->GetIndexCount()));
    EXPECT_TRUE(r.fan.Create(121, 357));
    return r;
  }

  GameTest::CSightRoom room;
};

TEST_F(SightConesWorker, RaysStopAtSurfacesMovedByTheirKindAndPassFlagTwo) {
  const float offsets[11] = {0, 0.5f, 0, 0, 0, 0, 0, 0, 0, -1.5f, 0};
  const Visual::CSightRays rays = BuildSightRays(CMatVector3(0, 10, 0), CMatVector3(1, 0, 0),
                                                 CMatVector3(0, 1, 0), 0.5f, 0.75f, 500.0f, offsets);
  EXPECT_EQ(rays.rayGroupMask, 881u);
  EXPECT_EQ(rays.surfaceFlagMask, 2u);
  EXPECT_EQ(rays.surfaceFlagValue, 2u);
  EXPECT_NEAR(rays.axis.y, 1.0f, 1e-6f);
  // The pillar (kind 9) face at x = 48, its end point 1.5 into it along the normal.
  EXPECT_NEAR(rays.CastRay(CMatVector3(1, 0, 0)).x, 49.5f, 1e-3f);
  // The plaster wall (kind 1) at z = -100: moved 0.5 out of it.
  EXPECT_NEAR(rays.CastRay(CMatVector3(0, 0, -1)).z, -99.5f, 1e-3f);
  // The glass at z = 39.5 carries flag 2: sight passes to the far wall.
  EXPECT_NEAR(rays.CastRay(CMatVector3(0, 0, 1)).z, 99.5f, 1e-3f);
  // Beyond the range and with no groups: the full range.
  Visual::CSightRays none = rays;
  none.rayGroupMask = 0;
  EXPECT_NEAR(none.CastRay(CMatVector3(1, 0, 0)).x, 500.0f, 1e-3f);
  none = rays;
  none.range = 20.0f;
  EXPECT_NEAR(none.CastRay(CMatVector3(1, 0, 0)).x, 20.0f, 1e-3f);
  // A vertical facing has no axis.
  EXPECT_EQ(
      BuildSightRays(CMatVector3(), CMatVector3(0, -3, 0), CMatVector3(0, 1, 0), 0.5f, 1, 1, nullptr).axis,
      CMatVector3(0, 0, 0));
}

TEST_F(SightConesWorker, ConeAndFanFillExactlyTheirBuffers) {
  const Visual::CSightRays rays = BuildSightRays(CMatVector3(0, 10, 0), CMatVector3(0, 0, 1),
                                                 CMatVector3(0, 1, 0), 0.7f, 0.75f, 150.0f, kConeOffsets);
  auto* cone = new Visual::CSightCone(rays, 140, 120);
  ASSERT_EQ(cone->GetVertexCount(), 17082u);
  ASSERT_EQ(cone->GetIndexCount(), 101640u);
  constexpr uint32_t kGuard = 4096;
  std::vector<float> vertices((17082 + kGuard) * 3, 1e30f);
  std::vector<uint16_t> indices(101640 + kGuard, 0xBEEF);
  Visual::CSightBox box;
  cone->Fill(vertices.data(), indices.data(), box, 0, 0);
  for (uint32_t i = 0; i < 101640; ++i) ASSERT_LT(indices[i], 17082u) << i;
  for (uint32_t i = 101640; i < indices.size(); ++i)
    ASSERT_EQ(indices[i], 0xBEEF) << "index written past " << i;
  for (uint32_t i = 0; i < 17082 * 3; ++i)
    ASSERT_LT(std::fabs(vertices[i]), 1e20f) << "vertex not written " << i / 3;
  for (uint32_t i = 17082 * 3; i < vertices.size(); ++i)
    ASSERT_EQ(vertices[i], 1e30f) << "vertex past " << i / 3;
  // No band joins the two copies of the outer ring: no triangle uses both.
  for (uint32_t t = 0; t < 101640; t += 3) {
    bool copyA = false, copyB = false;
    for (int k = 0; k < 3; ++k) {
      copyA |= indices[t + k] >= 141 && indices[t + k] < 281;
      copyB |= indices[t + k] >= 281 && indices[t + k] < 421;
    }
    ASSERT_FALSE(copyA && copyB) << "triangle " << t / 3;
  }
  // Every edge is walked once each way: a closed volume.
  std::vector<uint64_t> edges;
  for (uint32_t t = 0; t < 101640; t += 3)
    for (int k = 0; k < 3; ++k) edges.push_back(uint64_t(indices[t + k]) << 16 | indices[t + (k + 1) % 3]);
  std::sort(edges.begin(), edges.end());
  size_t unmatched = 0;
  for (uint64_t e : edges)
    if (!std::binary_search(edges.begin(), edges.end(), (e & 0xFFFF) << 16 | e >> 16)) ++unmatched;
  // Only the seam between the two copies of the outer ring is left open (they meet by position).
  EXPECT_EQ(unmatched, 2u * 140u);
  EXPECT_LE(box.low.x, box.high.x);
  cone->Release();

  Visual::CSightFan fan(rays, 120);
  ASSERT_EQ(fan.GetVertexCount(), 121u);
  ASSERT_EQ(fan.GetIndexCount(), 357u);
  std::vector<float> fv(121 * 3 + 30, 1e30f);
  std::vector<uint16_t> fi(357 + 30, 0xBEEF);
  fan.Fill(fv.data(), fi.data());
  for (uint32_t i = 0; i < 357; ++i) ASSERT_LT(fi[i], 121u);
  for (uint32_t i = 357; i < fi.size(); ++i) ASSERT_EQ(fi[i], 0xBEEF);
  for (uint32_t i = 121 * 3; i < fv.size(); ++i) ASSERT_EQ(fv[i], 1e30f);
  EXPECT_EQ(fi[0], 0);
  EXPECT_EQ(fi[1], 2);
  EXPECT_EQ(fi[2], 1);
}

TEST_F(SightConesWorker, NearVerticesPushedToSeventeenAndAllLowered) {
  // Against the pillar: most rays end within a few units of the eye.
  const CMatVector3 eye(45, 10, 0);
  CSightConeRequest r = Request(eye, CMatVector3(1, 0, 0));
  CSightConesWorker::Process(r, 0, 0);
  const float* v = r.coneBuffers.vertexData;
  size_t pushed = 0;
  // Vertex 0 is the apex itself, handled below.
  for (uint32_t i = 1; i < r.coneBuffers.vertexCount; ++i) {
    const CMatVector3 p(v[i * 3], v[i * 3 + 1] + 2.0f, v[i * 3 + 2]);
    const float d = (p - eye).Length();
    EXPECT_GE(d, 17.0f - 1e-3f) << i;
    if (std::fabs(d - 17.0f) < 1e-3f) ++pushed;
  }
  EXPECT_GT(pushed, 1000u);
  // The apex, at the eye, moved 16 along the facing (then lowered).
  EXPECT_NEAR(v[0], 61.0f, 1e-3f);
  EXPECT_NEAR(v[1], 8.0f, 1e-3f);
  // The fan is flat at eye height.
  for (uint32_t i = 0; i < 121; ++i) EXPECT_NEAR(r.fan.vertexData[i * 3 + 1], 10.0f, 1e-3f);
  r.Discard();
}

TEST_F(SightConesWorker, NewestRequestFirstAndDiscardLeavesTheOneInHand) {
  CSightConesWorker worker(false);
  worker.Post(Request(CMatVector3(0, 10, 0), CMatVector3(0, 0, 1), 1));
  worker.Post(Request(CMatVector3(0, 10, 0), CMatVector3(0, 0, -1), 2));
  EXPECT_FALSE(worker.IsPendingEmpty());
  ASSERT_TRUE(worker.ProcessOne());
  std::vector<CSightConeRequest> done;
  worker.TakeFinished(done);
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].characterId, 2);
  EXPECT_EQ(done[0].cone->GetRefCount(), 1);
  for (CSightConeRequest& r : done) r.Discard();
  worker.DiscardRequests();
  EXPECT_TRUE(worker.IsPendingEmpty());
  EXPECT_FALSE(worker.ProcessOne());
}

TEST_F(SightConesWorker, ThreadServesRequestsAndADiscardMidProcessStillDelivers) {
  CSightConesWorker worker;
  worker.Post(Request(CMatVector3(0, 10, 0), CMatVector3(0, 0, 1), 7));
  // Once the worker has taken it, a discard cannot reach it: it arrives in the finished list.
  while (!worker.IsPendingEmpty()) CBaseThread::Sleep(1);
  worker.DiscardRequests();
  worker.WaitIdle();
  std::vector<CSightConeRequest> done;
  worker.TakeFinished(done);
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].characterId, 7);
  for (CSightConeRequest& r : done) r.Discard();
}

}  // namespace

namespace {

TEST_F(SightConesWorker, WorkersCastWhileTheMainThreadSimulatesAndReloadsTheLevel) {
  // A falling crate keeps the scene moving while the workers cast.
  const auto crate = [&] {
    CPskActorLayout* layout = room.physics->CreateActorLayout("crate", false, false, 4);
    layout->AddBox(room.Material("wood", 2, 0), CMatVector3(2, 2, 2), CMatMatrix43());
    room.physics->CreateActor(layout, CMatMatrix43(CMatMatrix33(), CMatVector3(-30, 50, 0)));
    layout->Release();
  };
  crate();
  CSightConesWorker cones, fans;
  for (int32_t i = 0; i < 3; ++i) {
    CSightConeRequest r = Request(CMatVector3(float(i) * 20.0f - 20.0f, 10, -20), CMatVector3(0, 0, 1), i);
    CSightConeRequest f = r;
    f.cone = nullptr;
    f.coneBuffers = {};
    r.wantsFan = false;
    r.fan = {};
    fans.Post(f);
    cones.Post(r);
  }
  std::vector<CSightConeRequest> done;
  for (int frame = 0; frame < 2000 && done.size() < 6; ++frame) {
    room.physics->Simulate(1.0f / 60.0f);
    if (frame % 40 == 39) {
      // A level load: the scene goes and its bodies are made again.
      room.physics->ResetScene();
      room.Build();
      crate();
    }
    cones.TakeFinished(done);
    fans.TakeFinished(done);
    CBaseThread::Sleep(1);
  }
  EXPECT_EQ(done.size(), 6u);
  for (CSightConeRequest& r : done) r.Discard();
}

}  // namespace

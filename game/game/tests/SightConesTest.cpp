// The sight cones over the real rules in a box room: who shows a cone, the requests the workers serve, the
// batches that fade in and merge, the colours and what a pause toggle in the middle of the work leaves.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>

#include "engine/display/CDspContext.h"
#include "engine/display/CDspIndices.h"
#include "engine/display/CDspStandardMaterials.h"
#include "engine/display/CDspStaticMesh.h"
#include "engine/display/CDspVertices.h"
#include "engine/display/CDspView.h"
#include "engine/display/tests/DisplayFixture.h"
#include "game/game/tactical/CSightCones.h"
#include "game/game/tests/SightConesRoom.h"
#include "game/logic/tactical/CPlayerAction.h"
#include "game/logic/tactical/CPlayerControl.h"
#include "game/logic/tests/TacticalTestLevel.h"

namespace {

using Game::BK::CSightCones;
using Logic::BK::CPlayerControl;

// Runs CSightCones with its real worker threads against a box room in the physics scene of a
// tactical test level, with a recording display device for the meshes. Soldier spawns a player and
// its control, PostRequests hands the shown soldiers to the workers, and Collect brings finished
// meshes back into batches and advances their fade. A soldier yields two entries, a cone and a
// fan, so the expected counts are twice the number of soldiers. The workers finish in their own
// time, so the tests wait through CollectAll and mostly leave open how many batches arise.
class SightConesScene : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    // The display has to exist before any cones are requested, because their meshes use its
    // buffers.
    ASSERT_TRUE(MakeDisplay());
    // The room borrows the level's physics scene and does not release it.
    room = std::make_unique<GameTest::CSightRoom>(t.physics);
    // Both callbacks look things up at the moment of the call, so a test can add or erase controls
    // after the cones were created.
    cones = std::make_unique<CSightCones>(
        nullptr, [this] { return t.level.get(); },
        [this](int32_t id) -> CPlayerControl* {
          // An id without a control gives null, a case WhoShowsACone brings about by erasing one.
          auto it = controls.find(id);
          return it == controls.end() ? nullptr : it->second.get();
        });
  }
  void TearDown() override {
    // The cones go first: they call back into the level and the controls and hold display buffers,
    // so both must still be there while they shut down.
    cones.reset();
    controls.clear();
    DisplayTest::TearDown();
  }
  Logic::BK::CPlayer* Soldier(int32_t id, int32_t side, float x, float z) {
    Logic::BK::CPlayer* p = t.Spawn(id, side, x, z);
    // The control is filed under the same id the cones ask for. Without this entry an own soldier
    // on guard would show no cone.
    controls[id] = std::make_unique<Logic::BK::CPlayerControlLocal>(*t.level, *p);
    return p;
  }
  // Collects until every request posted has come back.
  void CollectAll(size_t entries) {
    // Gives up after 2000 rounds of 5 ms, about ten seconds, without failing by itself, so callers
    // check the number of entries afterwards. Collect gets a time of 0 so that waiting does not
    // fade anything in.
    for (int i = 0; i < 2000 && Entries() < entries; ++i) {
      CBaseThread::Sleep(5);
      cones->Collect(0.0f);
    }
  }
  size_t Entries() const {
    size_t n = 0;
    for (const auto& b : cones->GetBatches()) n += b->entries.size();
    return n;
  }

  LogicTest::CTacticalTestLevel t;
  std::unique_ptr<GameTest::CSightRoom> room;
  std::map<int32_t, std::unique_ptr<CPlayerControl>> controls;
  std::unique_ptr<CSightCones> cones;
};

TEST_F(SightConesScene, WhoShowsACone) {
  Logic::BK::CPlayer* own = Soldier(1, 0, 10, 10);
  Logic::BK::CPlayer* neutral = Soldier(2, 5, 20, 10);
  Logic::BK::CPlayer* hostile = Soldier(3, 2, 30, 10);
  Logic::BK::CPlayer* ally = Soldier(4, 1, 40, 10);
  // Own soldiers only while guarding with nothing busy queued.
  EXPECT_FALSE(cones->IsConeShown(1));
  own->SetGuardFlag(true);
  EXPECT_TRUE(cones->IsConeShown(1));
  // Type 25 counts as idle, so the cone stays. Adding type 7 behind it hides the cone, which shows
  // that the whole queue matters and not just its first command.
  Logic::BK::CPlayerCommand wait;
  wait.type = 25;
  controls[1]->GetQueue().push_back(wait);
  EXPECT_TRUE(cones->IsConeShown(1));
  Logic::BK::CPlayerCommand go;
  go.type = 7;
  controls[1]->GetQueue().push_back(go);
  EXPECT_FALSE(cones->IsConeShown(1));
  controls[1]->GetQueue().clear();
  // The guard flag is still set and the queue was emptied, so the missing control is the only
  // reason left to hide the cone.
  controls.erase(1);
  EXPECT_FALSE(cones->IsConeShown(1)) << "no control for it";
  // Side 5 never; others while unalerted.
  neutral->SetAlertLevel(1);
  EXPECT_FALSE(cones->IsConeShown(2));
  hostile->SetAlertLevel(1);
  ally->SetAlertLevel(1);
  EXPECT_TRUE(cones->IsConeShown(3));
  EXPECT_TRUE(cones->IsConeShown(4));
  // Level 1 still counts as unalerted, level 2 does not.
  hostile->SetAlertLevel(2);
  EXPECT_FALSE(cones->IsConeShown(3));
  // Back to the level that shows a cone, so that the dead flag alone decides the next check.
  hostile->SetAlertLevel(1);
  hostile->GetCharacter().flags |= Logic::BK::CHARFLAG_DEAD;
  EXPECT_FALSE(cones->IsConeShown(3));
  // An id nobody was spawned with is answered with false.
  EXPECT_FALSE(cones->IsConeShown(99));
}

TEST_F(SightConesScene, BusyCommandTypes) {
  const std::set<int32_t> idle = {3, 4, 5, 6, 21, 25, 28, 30, 31};
  // Goes through all 32 types, so a change to any single one is noticed: nine are idle and the
  // other 23 busy. Numbers on either side of the range count as not busy.
  for (int32_t type = 0; type < 32; ++type)
    EXPECT_EQ(CSightCones::IsBusyCommandType(type), !idle.count(type)) << type;
  EXPECT_FALSE(CSightCones::IsBusyCommandType(-1));
  EXPECT_FALSE(CSightCones::IsBusyCommandType(32));
}

TEST_F(SightConesScene, ColoursDoubledAndClampedIntoTheFanMaterials) {
  // Red 0x40 is 64, doubled to 128 and so about 0.502. Green 0xA0 would double to 320 and blue
  // 0xFF to 510, so both are cut off at 1.
  cones->SetColor(uint32_t(0xFF40A0FFu), 0);  // red 0x40, green 0xA0, blue 0xFF
  EXPECT_NEAR(cones->GetColor(0).x, 128.0f / 255.0f, 1e-6f);
  EXPECT_NEAR(cones->GetColor(0).y, 1.0f, 1e-6f);
  EXPECT_NEAR(cones->GetColor(0).z, 1.0f, 1e-6f);
  EXPECT_FLOAT_EQ(cones->GetFanMaterial(0)->GetAlpha(), 0.25f);
  EXPECT_FLOAT_EQ(cones->GetFanMaterial(1)->GetAlpha(), 0.35f);
}

TEST_F(SightConesScene, RequestsComeBackAsOneBatchThatFadesInAndMerges) {
  std::map<int32_t, Logic::BK::CPlayer*> shown;
  for (int32_t id = 1; id <= 2; ++id) {
    Logic::BK::CPlayer* p = Soldier(id, 2, float(id) * 20.0f - 50.0f, 0);
    p->SetAlertLevel(1);
    shown[id] = p;
  }
  // With no frustum planes nobody is culled.
  cones->PostRequests(shown, {});
  // Counts soldiers, not meshes: two here, although four entries will come back.
  EXPECT_EQ(cones->GetRequestedCount(), 2u);
  cones->PostRequests(shown, {});  // once per soldier until the next clear
  CollectAll(4);
  size_t cones17082 = 0;
  for (const auto& b : cones->GetBatches())
    for (const auto& e : b->entries)
      if (e->coneMesh) {
        // The counts are fixed by the ray layout, not by what the rays hit. 101640 indices make
        // 33880 triangles.
        EXPECT_EQ(e->coneMesh->GetVertices(0)->GetCount(), 17082u);
        EXPECT_EQ(e->coneMesh->GetIndices()->GetCount(), 101640u);
        ++cones17082;
      } else {
        ASSERT_TRUE(e->fanMesh);
        // 357 indices make 119 triangles, the number by which the drawing test recognises a fan.
        EXPECT_EQ(e->fanMesh->GetVertices(0)->GetCount(), 121u);
        EXPECT_EQ(e->fanMesh->GetIndices()->GetCount(), 357u);
      }
  EXPECT_EQ(cones17082, 2u);
  // Cones and fans come from separate workers and may be picked up by different Collect calls, so
  // more than one batch is possible at this point.
  ASSERT_GE(cones->GetBatches().size(), 1u);
  // Fade in over a second, then later batches join the first once faded.
  cones->Collect(0.25f);
  EXPECT_NEAR(cones->GetBatches().front()->Opacity(), 0.25f, 0.02f);
  // The fade now stands at 1.25 seconds in total, past the full second, so all batches are
  // complete and join into one.
  cones->Collect(1.0f);
  EXPECT_EQ(cones->GetBatches().size(), 1u);
  EXPECT_EQ(Entries(), 4u);
  // A third soldier later: its own batch, merged once it faded in too.
  Logic::BK::CPlayer* late = Soldier(3, 2, 0, 50);
  late->SetAlertLevel(1);
  shown[3] = late;
  // Soldiers 1 and 2 are still marked as requested, so only the third is posted and the total
  // grows from 4 to 6.
  cones->PostRequests(shown, {});
  CollectAll(6);
  EXPECT_GE(cones->GetBatches().size(), 2u);
  cones->Collect(1.5f);
  EXPECT_EQ(cones->GetBatches().size(), 1u);
  EXPECT_EQ(Entries(), 6u);
  // Also forgets who was requested, so the same soldiers can be posted again.
  cones->Clear();
  EXPECT_EQ(Entries(), 0u);
  EXPECT_EQ(cones->GetRequestedCount(), 0u);
}

TEST_F(SightConesScene, SoldiersOutsideTheFrustumAreNotRequested) {
  std::map<int32_t, Logic::BK::CPlayer*> shown;
  Logic::BK::CPlayer* p = Soldier(1, 2, 0, 0);
  p->SetAlertLevel(1);
  shown[1] = p;
  // A single plane facing away from the soldier, far beyond its view distance.
  CMatFrustumPlane planes[1] = {CMatFrustumPlane(CMatPlane(CMatVector3(1, 0, 0), -10000.0f))};
  cones->PostRequests(shown, planes);
  // A culled soldier must not be marked as requested, or it would be passed over once it comes
  // into view.
  EXPECT_EQ(cones->GetRequestedCount(), 0u);
}

TEST_F(SightConesScene, ClearWhileAWorkerCastsStillDeliversTheLateRequestWithoutLeaks) {
  std::map<int32_t, Logic::BK::CPlayer*> shown;
  Logic::BK::CPlayer* p = Soldier(1, 2, 0, 0);
  p->SetAlertLevel(1);
  shown[1] = p;
  cones->PostRequests(shown, {});
  // An empty pending list means that both workers have taken their request, which Clear can then
  // no longer withdraw.
  while (!cones->GetConeWorker().IsPendingEmpty() || !cones->GetFanWorker().IsPendingEmpty())
    CBaseThread::Sleep(1);
  cones->Clear();
  CollectAll(1);
  // Waiting ends with the first mesh, and the cone and the fan may arrive apart, so one or two
  // entries are both right.
  EXPECT_GE(Entries(), 1u);
  cones->DiscardForUnload();
  EXPECT_EQ(Entries(), 0u);
}

TEST_F(SightConesScene, ADeviceResetDiscardsTheRequestsThatHoldLockedBuffers) {
  std::map<int32_t, Logic::BK::CPlayer*> shown;
  for (int32_t id = 1; id <= 3; ++id) {
    Logic::BK::CPlayer* p = Soldier(id, 2, float(id) * 20.0f - 50.0f, 0);
    p->SetAlertLevel(1);
    // The third soldier is spawned now but held back, so that its requests are the only ones open
    // when the device resets.
    if (id < 3) shown[id] = p;
  }
  cones->PostRequests(shown, {});
  CollectAll(4);
  ASSERT_EQ(Entries(), 4u);
  // A third soldier's requests are pending or being cast with their buffers locked when the device resets.
  shown[3] = t.level->GetPlayer(3);
  cones->PostRequests(shown, {});
  EXPECT_EQ(cones->GetRequestedCount(), 3u);
  // The reset has to get rid of open requests at every stage: waiting, being cast, or finished but
  // not collected.
  display->ResetForWindowSize();
  EXPECT_TRUE(cones->GetConeWorker().IsPendingEmpty());
  EXPECT_TRUE(cones->GetFanWorker().IsPendingEmpty());
  std::vector<Game::BK::CSightConeRequest> late;
  // Both calls append to the same list, so a single check covers the finished work of both
  // workers.
  cones->GetConeWorker().TakeFinished(late);
  cones->GetFanWorker().TakeFinished(late);
  EXPECT_TRUE(late.empty());
  // The finished cones stay; the third soldier is asked for again and arrives once.
  EXPECT_EQ(Entries(), 4u);
  // Falls from 3 to 2: the third soldier's mark is taken back, otherwise the next PostRequests
  // would skip it and its cone would never appear.
  EXPECT_EQ(cones->GetRequestedCount(), 2u);
  cones->PostRequests(shown, {});
  CollectAll(6);
  // CollectAll returns as soon as six entries are there, so a surplus one from the discarded
  // requests would only show up after this pause.
  CBaseThread::Sleep(120);  // nothing more comes
  cones->Collect(0.0f);
  std::map<int32_t, int> perSoldier;
  for (const auto& b : cones->GetBatches())
    for (const auto& e : b->entries) ++perSoldier[e->characterId];
  // Two entries each, one cone and one fan, with no duplicate for the soldier that was asked for
  // twice.
  EXPECT_EQ(perSoldier, (std::map<int32_t, int>{{1, 2}, {2, 2}, {3, 2}}));
}

TEST_F(SightConesScene, DrawnInTheOverlayPassOnlyWithFadedFansAndBiasedVolumes) {
  std::map<int32_t, Logic::BK::CPlayer*> shown;
  Logic::BK::CPlayer* hostile = Soldier(1, 2, 0, 0);
  hostile->SetAlertLevel(1);
  shown[1] = hostile;
  // One soldier of another side and one own soldier on guard, so that both steady and pulsing fans
  // are drawn.
  Logic::BK::CPlayer* own = Soldier(2, 0, 30, 0);
  own->SetGuardFlag(true);
  shown[2] = own;
  cones->PostRequests(shown, {});
  CollectAll(4);
  ASSERT_TRUE(display->BeginFrame());
  CDspView* view = display->CreateScreenView(0, 1);
  ASSERT_TRUE(view->Begin(1, true, true));
  CMatMatrix43 camera;
  camera.SetLookAt(CMatVector3(15, 0, 0), CMatVector3(15, 200, -150), CMatVector3(0, 1, 0));
  view->SetCamera(camera, 1.0f);
  CDspContext context;
  // Emptied right before each Render, so the log holds only what the cones draw.
  Log().Clear();
  cones->Render(*view, &context, 0.5f);
  EXPECT_TRUE(Log().draws.empty()) << "pass 1 draws nothing";
  // Half faded in: the fans at half their alpha; own fans pulse (p = 1 at t = 0.5).
  cones->Collect(0.5f);
  view->SetPass(8, true);
  Log().Clear();
  cones->Render(*view, &context, 0.5f);
  // No time passed during CollectAll, so all batches have the same opacity and the first speaks
  // for the rest. At about 0.5 the two alphas below come to roughly 0.09 and 0.08.
  const float opacity = cones->GetBatches().front()->Opacity();
  EXPECT_NEAR(cones->GetFanMaterial(4)->GetAlpha(), opacity * 0.18f, 1e-5f);
  EXPECT_NEAR(cones->GetFanMaterial(0)->GetAlpha(), opacity * 0.16f, 1e-5f);
  EXPECT_EQ(cones->GetFanMaterial(4)->GetBlendMode(), 3u);
  size_t fans = 0;
  for (const D3D9Rec::DrawRecord& d : Log().draws)
    if (d.primitiveCount == 119) {
      ++fans;
      // Fans are flat sheets, so they are drawn without culling and can be seen from both sides.
      EXPECT_EQ(d.renderStates[D3DRS_CULLMODE], DWORD(D3DCULL_NONE));
    }
  EXPECT_EQ(fans, 2u);
  float slope = 0.2f;
  DWORD slopeBits = 0;
  // Direct3D 9 takes this float state as a DWORD with the same bits, so the expected value is
  // copied bit by bit, not converted.
  std::memcpy(&slopeBits, &slope, 4);
  EXPECT_GE(Log().CountRenderState(D3DRS_SLOPESCALEDEPTHBIAS, slopeBits), 1u);
  // The last values written are zero and the cull mode is back to counter-clockwise, so whatever
  // is drawn next does not inherit the bias or the two-sided drawing.
  EXPECT_EQ(Log().LastRenderState(D3DRS_DEPTHBIAS), 0u);
  EXPECT_EQ(Log().LastRenderState(D3DRS_SLOPESCALEDEPTHBIAS), 0u);
  EXPECT_EQ(D3D9Rec::CurrentState()->renderStates[D3DRS_CULLMODE], DWORD(D3DCULL_CCW));
  view->End(nullptr, true);
  view->Release();
}

}  // namespace

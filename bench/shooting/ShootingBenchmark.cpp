// What the typed ray layer adds to the physics casts it makes. A shooter on the sample harbour evaluates
// its line of fire to each of 16 enemies (zone 5) and chooses the best of them as known targets; the rays
// of one pass are recorded and then cast again straight through the physics. Each iteration times both
// passes, so the overhead counter is a ratio within one run. Goal: at most 25 %.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "bench/tactical/TacticalBenchScene.h"
#include "engine/physics/CPskActor.h"
#include "engine/physics/CPskActorLayout.h"
#include "engine/physics/CPskMaterial.h"
#include "engine/physics/CPskRaycastHit.h"
#include "game/logic/data/CItemDescription.h"
#include "game/logic/tactical/CKnowledge.h"
#include "game/logic/tactical/CPlayerPose.h"
#include "game/logic/tactical/CRaycast.h"
#include "game/logic/tactical/CTargetChoice.h"

using namespace Logic::BK;

namespace {

// The constructor sets them out in two rows of eight with ids 10 to 25, and makes one knowledge
// record for each.
constexpr int kShootingBenchEnemies = 16;
// The key under which the rifle is registered in the item database, and the one item each soldier
// is given.
constexpr int16_t kShootingBenchRifle = 202;

// One physics ray as the layer asked for it.
struct SShootingBenchRay {
  CMatVector3 origin, direction;
  uint32_t groupMask = 0;
  float length = 0.0f;
  bool staticOnly = false;
  // Chooses the call that CastRaw repeats: RaycastFiltered when set, Raycast otherwise. The fields
  // bits, mask, expectedMatch, withFilter and sender count only when it is set.
  bool filtered = false;
  uint32_t bits = 0, mask = 0;
  bool expectedMatch = false;
  bool withFilter = false;
  // A copy of the filter's sender in place of a pointer to the filter, which belongs to the
  // caller. The replay sets up a filter of its own from this value.
  CRaycast::CSender sender;
};

// Passes everything to the real physics and notes the rays while recording.
class CShootingBenchRecorder : public CPskMain {
 public:
  explicit CShootingBenchRecorder(CPskMain* inner) : m_inner(inner) {}
  // Frees the recorder alone and leaves the inner physics running. The recorder must therefore
  // come from new, and must not be used after this call.
  void Release() override { delete this; }
  void Simulate(float dt) override { m_inner->Simulate(dt); }
  void SetParameter(float value) override { m_inner->SetParameter(value); }
  void ResetScene() override { m_inner->ResetScene(); }
  CPskMaterial* CreateMaterial(const std::string& name) override { return m_inner->CreateMaterial(name); }
  CPskMaterial* GetMaterialByIndex(uint16_t index) override { return m_inner->GetMaterialByIndex(index); }
  CPskMaterial* GetMaterial(const std::string& name) override { return m_inner->GetMaterial(name); }
  CPskActorLayout* CreateActorLayout(const std::string& name, bool isStatic, bool kinematic,
                                     int group) override {
    return m_inner->CreateActorLayout(name, isStatic, kinematic, group);
  }
  CPskActor* CreateActor(CPskActorLayout* layout, const CMatMatrix43& pose) override {
    return m_inner->CreateActor(layout, pose);
  }
  CPskTriangleMesh* CreateTriangleMesh(const void* data, uint32_t size) override {
    return m_inner->CreateTriangleMesh(data, size);
  }
  void CreateStaticActor(float d, float nx, float ny, float nz, CPskMaterial* material) override {
    m_inner->CreateStaticActor(d, nx, ny, nz, material);
  }
  CPskSphericalJoint* CreateSphericalJoint() override { return m_inner->CreateSphericalJoint(); }
  CPskRevoluteJoint* CreateRevoluteJoint() override { return m_inner->CreateRevoluteJoint(); }
  CPskPrismaticJoint* CreatePrismaticJoint() override { return m_inner->CreatePrismaticJoint(); }
  CPskPointOnLineJoint* CreatePointOnLineJoint() override { return m_inner->CreatePointOnLineJoint(); }
  CPskCharacterController* CreateCharacterController(const CPskControllerDesc& desc,
                                                     const CMatVector3& position, int heightIndex) override {
    return m_inner->CreateCharacterController(desc, position, heightIndex);
  }
  CPskRaycastHit RaycastFiltered(const CMatVector3& origin, const CMatVector3& direction, uint32_t groupMask,
                                 float length, bool staticOnly, uint32_t bits, uint32_t mask,
                                 bool expectedMatch, CPskRayFilter* filter) override {
    // The ray is noted before it is passed on, so the list keeps the order in which the casts were
    // asked for.
    SShootingBenchRay ray = Plain(origin, direction, groupMask, length, staticOnly);
    ray.filtered = true;
    ray.bits = bits;
    ray.mask = mask;
    ray.expectedMatch = expectedMatch;
    // Only a CRaycast::CFilter can be rebuilt for the replay. A null filter fails the cast too and
    // leaves withFilter false, so CastRaw then passes null again.
    if (auto* typed = dynamic_cast<CRaycast::CFilter*>(filter)) {
      ray.withFilter = true;
      ray.sender = typed->m_sender;
    }
    rays.push_back(ray);
    return m_inner->RaycastFiltered(origin, direction, groupMask, length, staticOnly, bits, mask,
                                    expectedMatch, filter);
  }
  CPskRaycastHit Raycast(const CMatVector3& origin, const CMatVector3& direction, uint32_t groupMask,
                         float length, bool staticOnly) override {
    rays.push_back(Plain(origin, direction, groupMask, length, staticOnly));
    return m_inner->Raycast(origin, direction, groupMask, length, staticOnly);
  }
  // Surface casts, like sphere overlaps, are passed on without a note. The replay and the ray
  // count cover Raycast and RaycastFiltered only.
  CPskSurfaceHit RaycastSurfaceFiltered(const CMatVector3& origin, const CMatVector3& direction,
                                        uint32_t groupMask, float length, bool staticOnly, uint32_t bits,
                                        uint32_t mask, bool expectedMatch) override {
    return m_inner->RaycastSurfaceFiltered(origin, direction, groupMask, length, staticOnly, bits, mask,
                                           expectedMatch);
  }
  CPskSurfaceHit RaycastSurface(const CMatVector3& origin, const CMatVector3& direction, uint32_t groupMask,
                                float length, bool staticOnly) override {
    return m_inner->RaycastSurface(origin, direction, groupMask, length, staticOnly);
  }
  bool OverlapSphere(const CMatVector3& centre, float radius, int shapeKinds) override {
    return m_inner->OverlapSphere(centre, radius, shapeKinds);
  }
  void SetGroupCollision(int group1, int group2, bool enable) override {
    m_inner->SetGroupCollision(group1, group2, enable);
  }
  bool GetGroupCollision(int group1, int group2) override {
    return m_inner->GetGroupCollision(group1, group2);
  }
  void ConnectRemoteDebugger(const std::string& host) override { m_inner->ConnectRemoteDebugger(host); }

  std::vector<SShootingBenchRay> rays;

 private:
  static SShootingBenchRay Plain(const CMatVector3& origin, const CMatVector3& direction, uint32_t groupMask,
                                 float length, bool staticOnly) {
    // Fills the five arguments both kinds of cast share. The other fields keep their defaults, so
    // a ray counts as unfiltered until RaycastFiltered marks it.
    SShootingBenchRay ray;
    ray.origin = origin;
    ray.direction = direction;
    ray.groupMask = groupMask;
    ray.length = length;
    ray.staticOnly = staticOnly;
    return ray;
  }

  // Not owned: it has to outlive the recorder.
  CPskMain* m_inner;
};

// The fixture both benchmarks work on: the harbour with walls, one shooter, the enemies with
// physics bodies, and the shooter's knowledge of them. LinesOfFire and BestTarget are the two
// pieces of work to be timed; Record and CastRaw capture their rays and repeat them.
struct SShootingBenchHarbour : STacticalBenchScene {
  SShootingBenchHarbour() {
    ok = LoadHarbour(EF_SHOOTING_SOURCE_DIR);
    AddSceneBoxesAsWalls(physics->CreateMaterial("ground"));
    body = physics->CreateMaterial("body");
    body->m_userId = 3;
    SWeaponData w;
    w.weaponClass = 0;
    w.caliber = 11;
    w.quality = 100;
    w.damage = 30;
    w.burst = 3;
    w.bestRange = 16.0f;
    // The harbour owns the item and the database is handed a bare pointer, so the item must live
    // as long as anything looks it up.
    rifle = std::make_unique<CItemDescription>(kShootingBenchRifle, 0, w);
    database.RegisterItem(kShootingBenchRifle, rifle.get());
    CreateLevel();
    shooter = AddSoldier(1, 0, CMatVector3(20, 0, 60));
    // the enemies over the quay, some behind the bollards and the sheds' walls
    for (int i = 0; i < kShootingBenchEnemies; ++i) {
      // Rows of eight along x, 28 apart, with z varied so that the enemies do not stand in one
      // line. For example i = 7 stands at x 256, z 30, and i = 11 at x 144, z 136.
      const CMatVector3 at(60.0f + float(i % 8) * 28.0f, 0.0f,
                           i < 8 ? 20.0f + float(i % 3) * 10.0f : 100.0f + float(i % 4) * 12.0f);
      CPlayer* enemy = AddSoldier(10 + i, 2, at);
      enemies.push_back(enemy);
      CKnowledgePlayer record(1, *enemy, {100.0f, PERCEIVED_SEEN});
      // Rises from 1.0 for the first enemy to 2.5 for the last, so no two records carry the same
      // value into the choice.
      record.aiValue1 = 1.0f + 0.1f * float(i);
      known.push_back(record);
    }
    attacker.InitFromPlayer(*shooter);
    // Set after InitFromPlayer, so that this value is the one that stands.
    attacker.range = 320.0f;  // the rifle's reach; the bench has no perception settings
  }
  // The level goes while the rifle it knows is still there.
  ~SShootingBenchHarbour() { level.reset(); }

  // Makes the character and its player, gives it three static capsules for the rays to hit, and
  // sets the body points the aim reads. Capsules and points are both placed from the same position
  // and are not moved afterwards.
  CPlayer* AddSoldier(int32_t id, int32_t side, const CMatVector3& at) {
    CWorldCharacter& character = AddCharacter(id, side, 60, {kShootingBenchRifle});
    CPlacement placement;
    placement.position = at;
    CPlayer* p = AddPlayer(placement, character);
    struct Part {
      int zone;
      float radius, height, centre;
    };
    // Each part has its own layout and actor, because the zone is stored in the actor's user id.
    // The centres lie 17, 10.5 and 3 above the soldier's position.
    for (const Part& part :
         {Part{0, 1.5f, 0.0f, 17.0f}, Part{1, 2.5f, 5.0f, 10.5f}, Part{2, 1.2f, 3.0f, 3.0f}}) {
      CPskActorLayout* layout = physics->CreateActorLayout("body", true, false, 3);
      layout->AddCapsule(body, part.radius, part.height, CMatMatrix43());
      CPskActor* actor =
          physics->CreateActor(layout, CMatMatrix43(CMatMatrix33(), at + CMatVector3(0, part.centre, 0)));
      layout->Release();
      // Zone and soldier share one number: the zone from bit 24 upwards, the id below it. Zone 2
      // of soldier 13 gives 0x0200000D. Ids must stay below 2^24, or they would run into the zone.
      if (actor) actor->m_userId = (part.zone << 24) | id;
    }
    CMatVector3 points[12];
    for (int i = 0; i < 12; ++i) {
      float forward = 0, height = 0;
      CPlayerPose::GetStandardOffset(i, 2, forward, height);
      // Only the height of the standard offset is taken, so all twelve points lie on one vertical
      // line through the soldier's position.
      points[i] = at + CMatVector3(0, height, 0);
    }
    p->GetBodyPoints().SetPoints(points);
    return p;
  }

  // The line of fire to every enemy, as the aim evaluates it.
  float LinesOfFire() {
    // The sum exists to be returned: the benchmark hands it to DoNotOptimize, which keeps the
    // evaluations from being dropped.
    float sum = 0.0f;
    for (CPlayer* enemy : enemies) {
      CPlayerPose target;
      target.InitFromPlayer(*enemy);
      // A fresh copy for each enemy, so that one aim point does not carry over to the next and the
      // attacker stays unchanged. Repeated calls then start from the same state, which the
      // comparison with the recorded rays relies on.
      CPlayerPose aimed = attacker;
      aimed.SetAimPoint(target.GetBodyPoint(3, true));
      float fraction = 0.0f;
      CMatVector3 point;
      int32_t line = 0;
      EvaluateLineOfFire(CRaycast::RAY_FIRE, aimed, target, 5, fraction, point, line);
      sum += fraction;
    }
    return sum;
  }
  const CKnowledgePlayer* BestTarget() { return SelectBestTarget(attacker, known, *level, true).record; }

  // The rays one call of the work casts.
  template <class Work>
  std::vector<SShootingBenchRay> Record(Work work) {
    // Puts the recorder in the place of the global physics for one call of the work, so the
    // layer's casts reach it without the layer knowing.
    auto* recorder = new CShootingBenchRecorder(physics);
    g_pPskMain = recorder;
    work();
    // The global goes back to the real physics before the recorder is released, so it never points
    // at a deleted object.
    g_pPskMain = physics;
    // Moved out first, because Release deletes the recorder together with its list.
    std::vector<SShootingBenchRay> rays = std::move(recorder->rays);
    recorder->Release();
    return rays;
  }
  // The same rays straight through the physics.
  uint32_t CastRaw(const std::vector<SShootingBenchRay>& rays) {
    uint32_t hits = 0;
    // One filter serves the whole replay and only its sender changes from ray to ray, which keeps
    // the cost outside the physics small.
    CRaycast::CFilter filter;
    for (const SShootingBenchRay& r : rays) {
      CPskRaycastHit hit;
      if (r.filtered) {
        filter.m_sender = r.sender;
        hit = physics->RaycastFiltered(r.origin, r.direction, r.groupMask, r.length, r.staticOnly, r.bits,
                                       r.mask, r.expectedMatch, r.withFilter ? &filter : nullptr);
      } else {
        hit = physics->Raycast(r.origin, r.direction, r.groupMask, r.length, r.staticOnly);
      }
      hits += hit.m_hit;
    }
    return hits;
  }

  // The result of LoadHarbour; both benchmarks check it before they time anything.
  bool ok = false;
  CPskMaterial* body = nullptr;
  // Freed after the destructor's body has run, and so after the level that refers to it.
  std::unique_ptr<CItemDescription> rifle;
  CPlayer* shooter = nullptr;
  std::vector<CPlayer*> enemies;
  std::vector<CKnowledgePlayer> known;
  CAttackerPose attacker;
};

// Times the layer's call and the raw replay of its rays alternately; the counters hold the microseconds of
// each per call, the rays per call and the layer's overhead in percent.
template <class Work>
void RunShootingComparison(benchmark::State& state, SShootingBenchHarbour& harbour, Work work) {
  // Recorded once, before the timing starts. The timed calls run on the real physics, so the cost
  // of noting rays is not charged to the layer. The comparison holds only if the work casts the
  // same rays on each call.
  const std::vector<SShootingBenchRay> rays = harbour.Record(work);
  using Clock = std::chrono::steady_clock;
  double layer = 0.0, raw = 0.0;
  int64_t calls = 0;
  // The benchmark's own time covers both passes together; the separate figures are in the
  // counters. One reading, t1, ends the layer's pass and starts the raw one, so no gap lies
  // between them.
  for (auto _ : state) {
    const auto t0 = Clock::now();
    work();
    const auto t1 = Clock::now();
    benchmark::DoNotOptimize(harbour.CastRaw(rays));
    const auto t2 = Clock::now();
    layer += std::chrono::duration<double, std::micro>(t1 - t0).count();
    raw += std::chrono::duration<double, std::micro>(t2 - t1).count();
    ++calls;
  }
  // No iteration may have run, and the averages below would then divide by zero.
  if (calls == 0) return;
  state.counters["layer_us"] = layer / double(calls);
  state.counters["raw_us"] = raw / double(calls);
  state.counters["rays"] = double(rays.size());
  // For example 60 us for the layer against 50 us raw gives 20 percent. A layer pass faster than
  // the raw one gives a negative figure.
  state.counters["overhead_pct"] = raw > 0.0 ? (layer / raw - 1.0) * 100.0 : 0.0;
}

void BM_ShootingLineOfFire16(benchmark::State& state) {
  // Built anew for each run of the function and outside the timed loop, so loading the harbour
  // does not enter the counters.
  SShootingBenchHarbour harbour;
  if (!harbour.ok) {
    state.SkipWithError("the harbour could not be set up");
    return;
  }
  RunShootingComparison(state, harbour, [&] { benchmark::DoNotOptimize(harbour.LinesOfFire()); });
}
BENCHMARK(BM_ShootingLineOfFire16)->Unit(benchmark::kMicrosecond);

void BM_ShootingSelectBestTarget16(benchmark::State& state) {
  SShootingBenchHarbour harbour;
  if (!harbour.ok) {
    state.SkipWithError("the harbour could not be set up");
    return;
  }
  // The lambda refers to this function's harbour, which RunShootingComparison also uses for the
  // recording and the replay, so rays and targets belong to the same scene.
  RunShootingComparison(state, harbour, [&] { benchmark::DoNotOptimize(harbour.BestTarget()); });
}
BENCHMARK(BM_ShootingSelectBestTarget16)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

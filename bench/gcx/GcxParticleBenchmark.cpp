// Particles against their goals, measured in one run:
//  - The world step of 2,000 particles (phase, rebirth, position, box) in particles per millisecond on one
//    core, against a plain structure-of-arrays loop doing the same integration; the program prints the
//    step's rate over the loop's (by CPU time of the fastest run), which should be at least 0.5.
//  - IsVisible of 1,000 emitter elements the card moves, one frame: "budgetShare" is the time over 0.5 ms,
//    so below 1 meets it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchRatioReporter.h"
#include "glowcraft/kinds/CGcxEmitterAtoms.h"
#include "glowcraft/kinds/CGcxPtlEmitterElement.h"
#include "glowcraft/kinds/CGcxPtlEmitterTemplate.h"
#include "glowcraft/kinds/GcxParticleKinds.h"
#include "glowcraft/runtime/CGcxEffectTemplate.h"
#include "glowcraft/runtime/CGcxManager.h"
#include "glowcraft/testing/CGcxRecordingLayer.h"
#include "tools/effectwriter/CFmtEffectBlocks.h"
#include "tools/effectwriter/CFmtEffectWriter.h"

namespace {

using namespace glowcraft;

constexpr uint32_t kParticles = 2000;
constexpr float kLifetime = 2.0f;
// Phase is the share of the lifetime gone by, so a 1/60 s frame adds 1/120, about 0.0083.
constexpr float kPhaseStep = 1.0f / 60.0f / kLifetime;

// Seeds spread over a second of phase, each with its own direction, speed and start.
GcxSeedTable Seeds() {
  GcxSeedTable table;
  table.seeds.reset(new GcxParticleSeed[kParticles]);
  table.count = kParticles;
  for (uint32_t i = 0; i < kParticles; ++i) {
    // Multiples of 0.61803 taken modulo 1 scatter the phases evenly without a random source: seeds
    // 1 and 2 get about 0.618 and 0.236. Speeds fall in the range from 1 up to, but not including,
    // 3; seed 1 gets about 2.854.
    const float a = float(i) * 0.61803f;
    table.seeds[i] = {std::fmod(a, 1.0f), 1.0f + std::fmod(a * 3.0f, 2.0f),
                      CMatVector3(std::sin(a), 1.0f, std::cos(a)),
                      CMatVector3(std::cos(a), 0.0f, std::sin(a))};
  }
  return table;
}

const CMatVector3 kGravity(0.0f, -1.2f, 0.0f);

void BM_GcxWorldStep(benchmark::State& state) {
  const GcxSeedTable seeds = Seeds();
  CMatMatrix34 transform;
  transform.t = {1, 2, 3};
  CGcxEmitterAtoms atoms(kParticles, CMatVector3(0.5f, 0.5f, 0.5f));
  // All particles are spawned before the timing starts, and the loop then keeps stepping the same
  // set.
  atoms.Spawn(kParticles, transform, &seeds, kLifetime, kGravity);
  CMatBox box;
  for (auto _ : state) {
    atoms.Step(kGravity, kParticles, kLifetime, kPhaseStep, false, transform, &seeds, box);
    benchmark::DoNotOptimize(box);
  }
  // Dividing by 1,000 turns particles per second into particles per millisecond: 50,000 steps a
  // second come to 100,000.
  state.counters["particlesPerMs"] =
      benchmark::Counter(double(state.iterations()) * kParticles / 1000.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GcxWorldStep)->Unit(benchmark::kMicrosecond);

// The same integration as plain arrays: the yardstick.
struct SoaParticles {
  // Each component has its own array. gx, gy and gz hold the gravity offset already contained in
  // the position, so a step can add just the change.
  std::vector<float> x, y, z, phase, vx, vy, vz, gx, gy, gz;
  explicit SoaParticles(uint32_t n) : x(n), y(n), z(n), phase(n), vx(n), vy(n), vz(n), gx(n), gy(n), gz(n) {}
};

// Places particle i where it would be at the age its phase gives, so the phase must be set before
// the call. With phase 0.25, t is 0.5 s and the gravity offset is -1.2 * 0.25 = -0.3 in y. That
// offset is stored for the next step to subtract.
void SoaRebirth(SoaParticles& p, uint32_t i, const GcxSeedTable& seeds, const CMatMatrix34& transform) {
  const GcxParticleSeed& seed = seeds.seeds[i];
  const CMatVector3 v = transform.r.Apply(seed.direction) * seed.speed;
  CMatVector3 p0;
  transform.TransformPoint(p0, seed.position);
  const float t = p.phase[i] * kLifetime;
  const CMatVector3 a = kGravity * (t * t);
  p.x[i] = p0.x + v.x * t + a.x;
  p.y[i] = p0.y + v.y * t + a.y;
  p.z[i] = p0.z + v.z * t + a.z;
  p.vx[i] = v.x, p.vy[i] = v.y, p.vz[i] = v.z;
  p.gx[i] = a.x, p.gy[i] = a.y, p.gz[i] = a.z;
}

void BM_GcxWorldStepAnchor(benchmark::State& state) {
  const GcxSeedTable seeds = Seeds();
  CMatMatrix34 transform;
  transform.t = {1, 2, 3};
  SoaParticles p(kParticles);
  for (uint32_t i = 0; i < kParticles; ++i) {
    // SoaRebirth reads the phase, so it is set first.
    p.phase[i] = seeds.seeds[i].phase;
    SoaRebirth(p, i, seeds, transform);
  }
  // Back to seconds: 1/120 of a 2 s lifetime is 1/60 s.
  const float moveTime = kPhaseStep * kLifetime;
  for (auto _ : state) {
    // The bounds start inside out, so the first particle sets both ends.
    float low[3] = {FLT_MAX, FLT_MAX, FLT_MAX}, high[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    for (uint32_t i = 0; i < kParticles; ++i) {
      p.phase[i] += kPhaseStep;
      // With phases spread evenly and 1/120 added per frame, about 17 of the 2,000 particles are
      // reborn each frame. fmod keeps the overshoot, so a phase of 1.005 goes on as 0.005 and the
      // particle is placed at that age.
      if (p.phase[i] >= 1.0f) {
        p.phase[i] = std::fmod(p.phase[i], 1.0f);
        SoaRebirth(p, i, seeds, transform);
      }
      // The box takes in the position before this frame's move, but after a rebirth.
      low[0] = std::min(low[0], p.x[i]), low[1] = std::min(low[1], p.y[i]), low[2] = std::min(low[2], p.z[i]);
      high[0] = std::max(high[0], p.x[i]), high[1] = std::max(high[1], p.y[i]),
      high[2] = std::max(high[2], p.z[i]);
      const float t = p.phase[i] * kLifetime;
      const float ax = kGravity.x * t * t, ay = kGravity.y * t * t, az = kGravity.z * t * t;
      // Gravity enters as the difference between the new offset and the stored one. From t = 0.5
      // to 0.5167 the y offset goes from -0.3 to about -0.3203, so about -0.0203 is added on top
      // of the velocity's share.
      p.x[i] += p.vx[i] * moveTime + (ax - p.gx[i]);
      p.y[i] += p.vy[i] * moveTime + (ay - p.gy[i]);
      p.z[i] += p.vz[i] * moveTime + (az - p.gz[i]);
      p.gx[i] = ax, p.gy[i] = ay, p.gz[i] = az;
    }
    // Keeps the compiler from dropping the bounds, which nothing else reads.
    benchmark::DoNotOptimize(low);
    benchmark::DoNotOptimize(high);
  }
  state.counters["particlesPerMs"] =
      benchmark::Counter(double(state.iterations()) * kParticles / 1000.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GcxWorldStepAnchor)->Unit(benchmark::kMicrosecond);

// A GPU-mode emitter of the default record.
std::string EmitterFile() {
  CFmtEffectFile file;
  CFmtEffectRecord& record = file.records.emplace_back();
  record.name = "sparks";
  record.code = CFmtEffectWriter::kEmitterCode;
  // The explicit length keeps the zero byte of the two in front of the blocks. The blocks follow
  // in the same order as in the benchmark for reading effect files.
  record.body = std::string("\x0B\x00", 2) + CFmtEffectWriter::CommonBlock(CFmtEffectCommonBlock{}) +
                CFmtEffectBlocks::Write(CFmtEmitterBlock{}) + CFmtEffectBlocks::Write(CFmtMaterialBlock{}) +
                CFmtEffectBlocks::Write(CFmtCurvesBlock{}) + CFmtEffectBlocks::Write(CFmtPhysicsBlock{}) +
                CFmtEffectBlocks::Write(CFmtLightingBlock{});
  return CFmtEffectWriter::Write(file);
}

void BM_GcxEmitterIsVisible(benchmark::State& state) {
  // Has to come before CreateEffectTemplate, which needs the emitter kind to read the record.
  RegisterParticleKinds();
  CGcxRecordingLayer layer;
  std::unique_ptr<CGcxManager> manager(new CGcxManager(layer, 0x13, 1.0f));
  const float eye[3] = {0, 0, 0}, rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const float projection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, -1, 0};
  manager->SetCamera(eye, rotation, projection);
  CGcxRecordingTemplateResponder responder;
  responder.files["fx"] = EmitterFile();
  GcxEffectTemplate* effectTemplate = manager->CreateEffectTemplate("fx", &responder);
  CGcxRecordingEffectResponder effectResponder;
  std::vector<GcxEffect*> effects;
  for (int i = 0; i < 1000; ++i) {
    GcxEffect* effect = effectTemplate->CreateEffect(&effectResponder);
    // A grid of 40 columns and 25 rows, 2 units apart and starting at z = 10: effect 85 stands at
    // (10, 0, 14).
    const float position[3] = {float(i % 40) * 2.0f, 0.0f, 10.0f + float(i / 40) * 2.0f};
    effect->SetPosition(position);
    effect->Start(true, 0.0f);
    effects.push_back(effect);
  }
  std::vector<CGcxPtlEmitterElement*> elements;
  // The responder keeps elements as untyped pointers. dynamic_cast cannot start from void, so each
  // goes back to its interface type first. An element of another class becomes null, which the
  // loop counts as not visible.
  for (const auto& e : effectResponder.elements)
    if (e.kind == CGcxRecordingEffectResponder::Kind::kEmitter)
      elements.push_back(dynamic_cast<CGcxPtlEmitterElement*>(
          static_cast<GcxEffectEmitterElement*>(const_cast<void*>(e.element))));
  float time = 0.0f;
  int visible = 0;
  for (auto _ : state) {
    time += 1.0f / 60.0f;
    // Reset each frame, so the counter reported at the end is the last frame's count, not a sum.
    visible = 0;
    // The second argument is the phase in a 2 s cycle: at time 3 it is 0.5.
    for (CGcxPtlEmitterElement* element : elements)
      visible += element && element->IsVisible(time, std::fmod(time / 2.0f, 1.0f), 1.0f) ? 1 : 0;
    benchmark::DoNotOptimize(visible);
  }
  state.counters["elements"] = double(elements.size());
  state.counters["visible"] = visible;
  // Measured time over 0.0005 s per iteration: 2,000 iterations in 0.5 s give 0.5.
  state.counters["budgetShare"] = benchmark::Counter(
      double(state.iterations()) * 0.0005, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  // Effects are released before their template, and the manager comes last.
  for (GcxEffect* effect : effects) effect->Release();
  effectTemplate->Release();
  manager.release()->Release();
}
BENCHMARK(BM_GcxEmitterIsVisible)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // This reporter keeps the times by benchmark name, which lets the ratio be worked out once both
  // have run.
  BenchRatioReporter reporter(true);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto step = reporter.times.find("BM_GcxWorldStep");
  const auto anchor = reporter.times.find("BM_GcxWorldStepAnchor");
  // A filter may leave either benchmark out, in which case no ratio is printed. Both handle 2,000
  // particles per iteration, so the rates relate inversely to the times: a 40 us step against a 30
  // us loop gives 0.75.
  if (step != reporter.times.end() && anchor != reporter.times.end() && step->second > 0)
    std::printf("world step rate / structure-of-arrays rate: %.2f (goal >= 0.5)\n",
                anchor->second / step->second);
  benchmark::Shutdown();
  return 0;
}

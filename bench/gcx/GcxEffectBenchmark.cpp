// Effect files and running effects against their budgets: "budgetShare" is the measured time over the
// budget, so below 1 meets it.
//  - Reading a 250 KB effect file into a template: 2 ms. Its records are those of a particle-sized kind of
//    this benchmark (the common block, then emitter, material, curves, physics and lighting blocks).
//  - One frame's Update of 200 playing effects of 8 test elements each: 0.3 ms.
#include <benchmark/benchmark.h>

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "glowcraft/base/CBaseStream.h"
#include "glowcraft/runtime/CGcxEffect.h"
#include "glowcraft/runtime/CGcxEffectElementTemplate.h"
#include "glowcraft/runtime/CGcxEffectTemplate.h"
#include "glowcraft/runtime/CGcxManager.h"
#include "glowcraft/runtime/GcxParameterBlocks.h"
#include "glowcraft/testing/CGcxRecordingLayer.h"
#include "glowcraft/testing/CGcxTestElementKind.h"
#include "tools/effectwriter/CFmtEffectBlocks.h"
#include "tools/effectwriter/CFmtEffectWriter.h"

namespace {

using namespace glowcraft;

constexpr uint32_t kBlockKindCode = 0x626C6B73;  // "blks"

// A kind whose record carries the blocks a particle template reads, so that reading measures them.
class CBenchBlockKind : public CGcxEffectElementTemplate, public GcxEffectLightElementTemplate {
 public:
  // The reads must follow the order in which BlockFile joins the blocks: version, common, emitter,
  // material, curves, physics, lighting. They all draw on the one stream, so a swapped pair would
  // make each read start at the wrong byte.
  CBenchBlockKind(CGcxEffectTemplate* owner, const std::string& name, CBaseStreamIn& in, float scale)
      : CGcxEffectElementTemplate(kBlockKindCode, owner, name) {
    // The value is not used afterwards. Reading it moves the stream past the two bytes in front of
    // the common block.
    int16_t version = 0;
    in >> version;
    ReadCommonBlock(in);
    ReadEmitterBlock(in, emitter);
    ReadMaterialBlock(in, material);
    ReadCurvesBlock(in, curves);
    ReadPhysicsBlock(in, physics);
    ReadLightingBlock(in, lighting);
    // Scaling needs the manager. Without one, the curves and physics keep the values read from the
    // file.
    if (const CGcxManager* manager = GetManager()) {
      curves.ApplyScale(*manager, scale);
      physics.ApplyScale(*manager, scale);
    }
    // Comes after ReadEmitterBlock, which fills in the lifetime.
    SetDuration(emitter.lifetime);
  }
  // The reader handed to RegisterKind. If the object itself cannot be allocated the result is
  // null, not an exception.
  static CGcxEffectElementTemplate* Read(CGcxEffectTemplate* owner, const std::string& name,
                                         CBaseStreamIn& in, float scale) {
    return new (std::nothrow) CBenchBlockKind(owner, name, in, scale);
  }
  // Passes the template on through its light interface, which is why the benchmark loop empties
  // lightTemplates after each read.
  int32_t Announce(GcxEffectTemplateResponder& responder) override { return responder.OnLightTemplate(this); }
  // This kind is only read, never played, so it makes no elements.
  CGcxEffectElement* CreateElement(CGcxEffect*) override { return nullptr; }

  GcxEmitterBlock emitter;
  GcxMaterialBlock material;
  GcxCurvesBlock curves;
  GcxPhysicsBlock physics;
  GcxLightingBlock lighting;
};

// Builds a file just short of the wanted size by adding copies of one record while its body plus
// 16 bytes still fits. The whole file is written again on each pass to learn its size, so call
// this outside the timed loop.
std::string BlockFile(size_t bytes) {
  CFmtEffectFile file;
  CFmtEffectRecord record;
  record.name = "spark";
  record.code = kBlockKindCode;
  // The length 2 is given because the second byte is zero; without it the string would end after
  // the first byte and shift everything behind it.
  record.body = std::string("\x0B\x00", 2) + CFmtEffectWriter::CommonBlock(CFmtEffectCommonBlock{});
  CFmtMaterialBlock material;
  material.frames.resize(4);
  CFmtCurvesBlock curves;
  curves.colorKeys.resize(6, {1, 0.5f, 0.25f, 0.5f});
  record.body += CFmtEffectBlocks::Write(CFmtEmitterBlock{}) + CFmtEffectBlocks::Write(material) +
                 CFmtEffectBlocks::Write(curves) + CFmtEffectBlocks::Write(CFmtPhysicsBlock{}) +
                 CFmtEffectBlocks::Write(CFmtLightingBlock{});
  while (CFmtEffectWriter::Write(file).size() + record.body.size() + 16 < bytes)
    file.records.push_back(record);
  return CFmtEffectWriter::Write(file);
}

void BM_GcxReadEffectFile(benchmark::State& state) {
  // Registration is static, not tied to a manager, and has to precede CreateEffectTemplate for the
  // records to find their reader.
  CGcxEffectTemplate::RegisterKind(kBlockKindCode, &CBenchBlockKind::Read);
  CGcxRecordingLayer layer;
  std::unique_ptr<CGcxManager> manager(new CGcxManager(layer, 0x13, 1.0f));
  CGcxRecordingTemplateResponder responder;
  responder.files["file"] = BlockFile(250 * 1024);
  int32_t elements = 0;
  for (auto _ : state) {
    GcxEffectTemplate* effect = manager->CreateEffectTemplate("file", &responder);
    elements = effect->GetElementCount();
    effect->Release();
    // Emptying the recorded entries keeps them from piling up over the iterations, and the pause
    // keeps that work out of the measured time.
    state.PauseTiming();
    responder.lightTemplates.clear();
    responder.requests.clear();
    state.ResumeTiming();
  }
  state.counters["elements"] = elements;
  state.counters["bytes"] = double(responder.files["file"].size());
  // kIsRate divides by the elapsed seconds and kInvert turns the result over, giving time /
  // (iterations * 0.002). For example, 1,000 reads in 1 s give 1 / 2 = 0.5.
  state.counters["budgetShare"] = benchmark::Counter(
      double(state.iterations()) * 0.002, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  // The unique_ptr gives up the manager first, so that Release ends its life and no delete
  // follows.
  manager.release()->Release();
  CGcxEffectTemplate::RegisterKind(kBlockKindCode, nullptr);
}
BENCHMARK(BM_GcxReadEffectFile)->Unit(benchmark::kMicrosecond);

void BM_GcxUpdateEffects(benchmark::State& state) {
  CGcxEffectTemplate::RegisterKind(CGcxEffectTemplate::kEmitterCode, &CGcxTestElementKind::Read);
  CGcxRecordingLayer layer;
  std::unique_ptr<CGcxManager> manager(new CGcxManager(layer, 0x13, 1.0f));
  CFmtEffectFile file;
  for (int i = 0; i < 8; ++i) {
    CFmtEffectRecord& record = file.records.emplace_back();
    record.name = "e";
    record.code = CFmtEffectWriter::kEmitterCode;
    CFmtEffectCommonBlock common;
    common.position[0] = float(i);
    // Even elements get flags 0x11, odd ones 0x19.
    common.flags = 0x11 | (i % 2 ? 0x8 : 0x0);
    record.body = std::string("\x01\x00", 2) + CFmtEffectWriter::CommonBlock(common);
    // The float behind the common block runs from 0.5 in the first record to 7.5 in the eighth.
    CFmtEffectWriter::Float(record.body, 0.5f + float(i));
  }
  CGcxRecordingTemplateResponder responder;
  responder.files["fx"] = CFmtEffectWriter::Write(file);
  GcxEffectTemplate* effectTemplate = manager->CreateEffectTemplate("fx", &responder);
  CGcxRecordingEffectResponder effectResponder;
  std::vector<GcxEffect*> effects;
  for (int i = 0; i < 200; ++i) {
    GcxEffect* effect = effectTemplate->CreateEffect(&effectResponder);
    // A grid of 20 columns and 10 rows, 3 units apart: effect 45 stands at (15, 0, 6).
    const float position[3] = {float(i % 20) * 3.0f, 0.0f, float(i / 20) * 3.0f};
    effect->SetPosition(position);
    effect->Start(true, 0.0f);
    effects.push_back(effect);
  }
  // One iteration is one frame for all 200 effects; creating and starting them stays outside the
  // timing.
  for (auto _ : state)
    for (GcxEffect* effect : effects) effect->Update(1.0f / 60.0f);
  state.counters["budgetShare"] = benchmark::Counter(
      double(state.iterations()) * 0.0003, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  // Effects go before their template, the template before the manager, and the kind is
  // unregistered last.
  for (GcxEffect* effect : effects) effect->Release();
  effectTemplate->Release();
  manager.release()->Release();
  CGcxEffectTemplate::RegisterKind(CGcxEffectTemplate::kEmitterCode, nullptr);
}
BENCHMARK(BM_GcxUpdateEffects)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();

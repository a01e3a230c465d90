// Fuzz target of the effect state reader: the bytes as a saved state loaded into an effect of two test-kind
// elements (one lit), an emitter the library carries in the world, an emitter cluster, a trail, a bolt, a
// sound and a light, which then steps and saves again.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "cmake/FuzzTarget.h"
#include "glowcraft/kinds/GcxParticleKinds.h"
#include "glowcraft/runtime/CGcxEffectTemplate.h"
#include "glowcraft/runtime/CGcxManager.h"
#include "glowcraft/testing/CGcxRecordingLayer.h"
#include "glowcraft/testing/CGcxTestElementKind.h"
#include "tools/effectwriter/CFmtEffectBlocks.h"
#include "tools/effectwriter/CFmtEffectWriter.h"

namespace {

using glowcraft::CGcxEffectTemplate;

// Writes one file with eight records, and Setup aborts unless eight elements come of it, so a
// record added here needs that number changed too. Each record is filled in before the next
// emplace_back, which may move the vector's storage and leave earlier references dangling.
std::string TemplateFile() {
  CFmtEffectFile file;
  // 0x13 and 0x19 have the bits 0x11 in common; the first adds 0x02 and the second 0x08, so the
  // two test elements differ only in those flags.
  for (uint32_t flags : {0x13u, 0x19u}) {
    CFmtEffectRecord& record = file.records.emplace_back();
    record.name = "e";
    record.code = glowcraft::CGcxTestElementKind::kTestCode;
    CFmtEffectCommonBlock common;
    common.flags = flags;
    // The explicit length 2 keeps the zero byte: built from the literal alone, the string would
    // end before it and every later field would sit one byte too early.
    record.body = std::string("\x01\x00", 2) + CFmtEffectWriter::CommonBlock(common);
    CFmtEffectWriter::Float(record.body, 2.0f);
  }
  CFmtEmitterBlock emitter;
  emitter.particleCount = 20;
  CFmtPhysicsBlock world;
  world.flags = 8;
  const std::string common = CFmtEffectWriter::CommonBlock(CFmtEffectCommonBlock());
  CFmtEffectRecord& puffs = file.records.emplace_back();
  puffs.name = "puffs";
  puffs.code = CFmtEffectWriter::Code("ptem");
  // The two bytes are the record version, low byte first, so 0x0B 0x00 is 11. The lighting block
  // at the end belongs to that version; an emitter record of version 10 ends with the physics
  // block.
  puffs.body = std::string("\x0B\x00", 2) + common + CFmtEffectBlocks::Write(emitter) +
               CFmtEffectBlocks::Write(CFmtMaterialBlock()) + CFmtEffectBlocks::Write(CFmtCurvesBlock()) +
               CFmtEffectBlocks::Write(world) + CFmtEffectBlocks::Write(CFmtLightingBlock());
  CFmtClusterBlock cluster;
  cluster.clusterCount = 4;
  cluster.clusterFlags = 2;
  CFmtEffectRecord& burst = file.records.emplace_back();
  burst.name = "burst";
  burst.code = CFmtEffectWriter::Code("ptec");
  burst.body = std::string("\x01\x00", 2) + common + CFmtEffectBlocks::Write(emitter) +
               CFmtEffectBlocks::Write(CFmtMaterialBlock()) + CFmtEffectBlocks::Write(CFmtCurvesBlock()) +
               CFmtEffectBlocks::Write(CFmtPhysicsBlock()) + CFmtEffectBlocks::Write(CFmtLightingBlock()) +
               CFmtEffectBlocks::Write(cluster);
  CFmtTrailBlock trail;
  trail.nodeCount = 20;
  CFmtEffectRecord& ribbon = file.records.emplace_back();
  ribbon.name = "ribbon";
  ribbon.code = CFmtEffectWriter::Code("tral");
  ribbon.body = std::string("\x01\x00", 2) + common + CFmtEffectBlocks::Write(CFmtCurvesBlock()) +
                CFmtEffectBlocks::Write(CFmtLightingBlock()) + CFmtEffectBlocks::Write(trail);
  CFmtEffectRecord& bolt = file.records.emplace_back();
  bolt.name = "bolt";
  bolt.code = CFmtEffectWriter::Code("lhgn");
  bolt.body = std::string("\x01\x00", 2) + common + CFmtEffectBlocks::Write(CFmtCurvesBlock()) +
              CFmtEffectBlocks::Write(CFmtLightningBlock());
  CFmtSoundBlock sound;
  sound.entries = {{1, 0.5f, "a.wav", 6}};
  CFmtEffectRecord& bang = file.records.emplace_back();
  bang.name = "bang";
  bang.code = CFmtEffectWriter::Code("sdfx");
  bang.body = std::string("\x01\x00", 2) + common + CFmtEffectBlocks::Write(sound);
  CFmtEffectRecord& glow = file.records.emplace_back();
  glow.name = "glow";
  glow.code = CFmtEffectWriter::Code("lgpt");
  glow.body = std::string("\x01\x00", 2) + common + CFmtEffectBlocks::Write(CFmtLightBlock());
  return CFmtEffectWriter::Write(file);
}

// Members are initialised in declaration order, so the layer has to stay above the manager that is
// built on it.
struct Setup {
  glowcraft::CGcxRecordingLayer layer;
  glowcraft::CGcxManager* manager = new glowcraft::CGcxManager(layer, 0x13, 1.0f);
  glowcraft::CGcxRecordingTemplateResponder responder;
  GcxEffectTemplate* effectTemplate = nullptr;
  uint32_t largestState = 0;  // what the effect saves with every particle alive
  Setup() {
    // The kinds are registered before the template is created, because reading the file looks up
    // each record's code among them.
    glowcraft::RegisterParticleKinds();
    CGcxEffectTemplate::RegisterKind(glowcraft::CGcxTestElementKind::kTestCode,
                                     &glowcraft::CGcxTestElementKind::ReadTestCode);
    responder.files["fx"] = TemplateFile();
    effectTemplate = manager->CreateEffectTemplate("fx", &responder);
    // Two test records and six others make eight. With fewer elements the size measured below
    // would be too small a limit for the fuzz runs.
    if (effectTemplate->GetElementCount() != 8) std::abort();
    GcxEffect* effect = effectTemplate->CreateEffect(nullptr);
    effect->Start(true, 0);
    // Ten steps of 0.25 take the looping effect 2.5 seconds on before it is measured. The
    // SaveState call with a null buffer then only reports the bytes needed.
    for (int step = 0; step < 10; ++step) effect->Update(0.25f);
    effect->SaveState(nullptr, 0, &largestState);
    effect->Release();
  }
};

// Built on the first call and never deleted, so seeds and inputs use the same template and the
// measured size belongs to the effect that each input is loaded into.
Setup& Shared() {
  static Setup* setup = new Setup;
  return *setup;
}

}  // namespace

void EfFuzzSeeds(std::vector<std::string>& seeds) {
  // Saved early and later in the effect's life: the world emitter's particles and the cluster's phases.
  for (bool loop : {false, true})
    for (float seconds : {0.5f, 1.75f}) {
      // Two loop settings and two times give four seeds. Each state is saved by an effect of the
      // same template that later loads it, so the unmutated seeds match its elements.
      GcxEffect* effect = Shared().effectTemplate->CreateEffect(nullptr);
      effect->Start(loop, 0);
      effect->Update(seconds);
      uint32_t size = 0;
      effect->SaveState(nullptr, 0, &size);
      std::string blob(size, '\0');
      effect->SaveState(blob.data(), size, &size);
      seeds.push_back(blob);
      effect->Release();
    }
}

// Each input gets a new effect that is loaded without being started, so its state comes from the
// bytes and not from the input before. The outcome of LoadState is not checked; what fails a run
// is a crash or a saved state over the limit.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  GcxEffect* effect = Shared().effectTemplate->CreateEffect(nullptr);
  if (!effect) std::abort();
  effect->LoadState(data, uint32_t(size));
  for (int step = 0; step < 10; ++step) effect->Update(1.0f / 30.0f);
  uint32_t bytes = 0;
  effect->SaveState(nullptr, 0, &bytes);
  // The limit is the measured size plus 120 bytes of slack: had Setup measured 3000, a state of
  // 3120 bytes would pass and one of 3121 would abort.
  if (bytes > Shared().largestState + 120) std::abort();  // a loaded state never grows the effect's own
  effect->Release();
  return 0;
}

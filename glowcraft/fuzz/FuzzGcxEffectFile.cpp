// Fuzz target of the effect file reader: the bytes as the file a template asks for, read on the recording
// layer with the test kind in the kind table for "ptem" and the library's trail, lightning, sound and
// point-light kinds for theirs (so known records reach a kind's reader and the responder),
// at world scale and with axis conversion and unit element scale; then an effect of it started and stepped
// near and beyond the fade distance, its state saved and loaded into a second effect, which steps on.
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "cmake/FuzzTarget.h"
#include "glowcraft/kinds/GcxParticleKinds.h"
#include "glowcraft/runtime/CGcxEffectElementTemplate.h"
#include "glowcraft/runtime/CGcxEffectTemplate.h"
#include "glowcraft/runtime/CGcxManager.h"
#include "glowcraft/testing/CGcxRecordingLayer.h"
#include "glowcraft/testing/CGcxTestElementKind.h"
#include "tools/effectwriter/CFmtEffectBlocks.h"
#include "tools/effectwriter/CFmtEffectWriter.h"

namespace {

using glowcraft::CGcxEffectTemplate;

// A record of the test kind; one with a drift (version 2) moves its box on every step.
std::string Body(int32_t commonVersion, float drift = 0.0f) {
  std::string body(drift != 0.0f ? "\x02\x00" : "\x01\x00", 2);
  CFmtEffectCommonBlock common;
  common.version = commonVersion;
  common.position[1] = 2.0f;
  body += CFmtEffectWriter::CommonBlock(common);
  CFmtEffectWriter::Float(body, 1.5f);
  if (drift != 0.0f) CFmtEffectWriter::Float(body, drift);
  return body;
}

// A record of a kind of the library: its version, a common block and the blocks.
CFmtEffectRecord KindRecord(const char* code, const std::string& blocks) {
  CFmtEffectRecord record;
  record.name = code;
  record.code = CFmtEffectWriter::Code(code);
  record.body = std::string("\x01\x00", 2) + CFmtEffectWriter::CommonBlock(CFmtEffectCommonBlock{}) + blocks;
  return record;
}

// Trails, bolts, sounds and lights with the counts, lifetimes and periods a file may hold at their extremes.
void AddKindSeeds(std::vector<std::string>& seeds) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  CFmtEffectFile file;
  for (int32_t nodes : {20, 0, -5, 51, 1000000000}) {
    CFmtTrailBlock trail;
    trail.nodeCount = nodes;
    trail.nodeLifetime = nodes == 0 ? 0.0f : nodes == -5 ? nan : 0.5f;
    trail.widthVariation = 1.0f;
    file.records.push_back(KindRecord("tral", CFmtEffectBlocks::Write(CFmtCurvesBlock{}) +
                                                  CFmtEffectBlocks::Write(CFmtLightingBlock{}) +
                                                  CFmtEffectBlocks::Write(trail)));
  }
  for (int nodes : {20, 0, 61, 255}) {
    CFmtLightningBlock bolt;
    bolt.nodeCount = uint8_t(nodes);
    bolt.strikePeriod = nodes == 0 ? 0.0f : nodes == 61 ? nan : 0.06f;
    file.records.push_back(KindRecord("lhgn", CFmtEffectBlocks::Write(CFmtCurvesBlock{}) + CFmtEffectBlocks::Write(bolt)));
  }
  for (uint32_t version : {1u, 2u, 3u}) {
    CFmtSoundBlock sound;
    sound.version = version;
    sound.selectionMode = int32_t(version) - 2;
    sound.entries = {{1, 0.5f, "a.wav", 6}, {0.5f, 0.0f, "b.wav", 1}};
    if (version == 2) sound.countOverride = 1000000000;
    file.records.push_back(KindRecord("sdfx", CFmtEffectBlocks::Write(sound)));
  }
  CFmtLightBlock light;
  file.records.push_back(KindRecord("lgpt", CFmtEffectBlocks::Write(light)));
  light.colorKeys.resize(1);
  light.radiusKeys.clear();
  file.records.push_back(KindRecord("lgpt", CFmtEffectBlocks::Write(light)));
  light.colorCountOverride = 1000000000;
  light.radiusCountOverride = 1000000000;
  file.records.push_back(KindRecord("lgpt", CFmtEffectBlocks::Write(light)));
  seeds.push_back(CFmtEffectWriter::Write(file));
  // Each kind alone, so that mutations of one kind's record keep the others from eating the bytes.
  for (const CFmtEffectRecord& record : std::vector<CFmtEffectRecord>(file.records)) {
    CFmtEffectFile one;
    one.records = {record};
    seeds.push_back(CFmtEffectWriter::Write(one));
  }
}

}  // namespace

void EfFuzzSeeds(std::vector<std::string>& seeds) {
  for (int version = 0; version <= 9; ++version) {
    CFmtEffectFile file;
    file.version = uint8_t(version);
    file.duration = 4.0f;
    file.elementScale = 2.0f;
    file.flags = 1;
    file.reserved = 7;
    CFmtEffectRecord known;
    known.name = "spark";
    known.code = CFmtEffectWriter::kEmitterCode;
    known.body = Body(version % 3);
    known.extraBlocks = 2;
    known.repeat = uint8_t(version % 3);
    CFmtEffectRecord unknown = known;
    unknown.code = CFmtEffectWriter::Code("xxxx");
    CFmtEffectRecord drifting = known;
    drifting.body = Body(version % 3, 0.25f);
    file.records = {known, unknown, drifting};
    seeds.push_back(CFmtEffectWriter::Write(file));
  }
  AddKindSeeds(seeds);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 22)) return 0;
  // Managers for the run: their shared buffers take far longer to build than a file to read.
  static glowcraft::CGcxRecordingLayer layer;
  static glowcraft::CGcxManager* plain = new glowcraft::CGcxManager(layer, 0x13, 1.0f);
  static glowcraft::CGcxManager* converted =
      new glowcraft::CGcxManager(layer, 0x13 | 0x100000 | CGcxEffectTemplate::kManagerFlagUnitElementScale, 2.0f);
  glowcraft::RegisterParticleKinds();
  CGcxEffectTemplate::RegisterKind(CGcxEffectTemplate::kEmitterCode, &glowcraft::CGcxTestElementKind::Read);
  for (glowcraft::CGcxManager* manager : {plain, converted}) {
    glowcraft::CGcxRecordingTemplateResponder responder;
    responder.files["fuzz.eff"] = std::string(reinterpret_cast<const char*>(data), size);
    GcxEffectTemplate* made = manager->CreateEffectTemplate("Fuzz.eff", &responder);
    if (!made) std::abort();
    auto* effectTemplate = static_cast<CGcxEffectTemplate*>(made);
    // Every element came from a record, each at least six bytes, and was announced once.
    if (size_t(effectTemplate->GetElementCount()) * 6 > size) std::abort();
    if (responder.lightTemplates.size() + responder.soundTemplates.size() + responder.renderTemplates.size() !=
        size_t(effectTemplate->GetElementCount()))
      std::abort();
    glowcraft::CGcxRecordingEffectResponder effects;
    GcxEffect* effect = made->CreateEffect(&effects);
    GcxEffect* second = made->CreateEffect(&effects);
    if (!effect || !second) std::abort();
    effect->Start(true, 0);
    for (int step = 0; step < 30; ++step) {
      const float position[3] = {0, 0, step < 15 ? 10.0f : 5000.0f};
      effect->SetPosition(position);
      effect->Update(1.0f / 30.0f);
    }
    uint32_t bytes = 0;
    effect->SaveState(nullptr, 0, &bytes);
    std::vector<unsigned char> blob(bytes);
    if (!effect->SaveState(blob.data(), bytes, &bytes)) std::abort();
    second->LoadState(blob.data(), bytes);
    second->Update(1.0f / 30.0f);
    effect->Release();
    second->Release();
    made->Release();
  }
  return 0;
}

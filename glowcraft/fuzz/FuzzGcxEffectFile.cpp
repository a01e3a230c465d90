// Fuzz target of the effect file reader: the bytes as the file a template asks for, read on the recording
// layer with the library's kinds and the test kind in the kind table (so known records reach a kind's
// reader and the responder),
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

// An emitter record of the version (8 to 11) with the physics flags (8: carried in the world).
std::string EmitterBody(uint16_t version, uint32_t physicsFlags, int32_t shape, bool animated, bool lit) {
  std::string body{char(version & 0xFF), char(version >> 8)};
  if (version >= 9) body += CFmtEffectWriter::CommonBlock(CFmtEffectCommonBlock());
  CFmtEmitterBlock emitter;
  emitter.particleCount = 20;
  CFmtMaterialBlock material;
  material.shape = shape;
  material.animated = animated;
  if (animated) material.frames.resize(4);
  CFmtPhysicsBlock physics;
  physics.flags = physicsFlags;
  CFmtLightingBlock lighting;
  lighting.lit = lit;
  body += CFmtEffectBlocks::Write(emitter) + CFmtEffectBlocks::Write(material) +
          CFmtEffectBlocks::Write(CFmtCurvesBlock());
  body += version <= 9 ? CFmtEffectBlocks::WriteLegacyPhysics(physics) : CFmtEffectBlocks::Write(physics);
  if (version >= 11) body += CFmtEffectBlocks::Write(lighting);
  return body;
}

std::string OrbiterBody() {
  std::string body("\x01\x00", 2);
  body += CFmtEffectWriter::CommonBlock(CFmtEffectCommonBlock());
  CFmtMaterialBlock material;
  material.shape = 2;
  body += CFmtEffectBlocks::Write(CFmtEmitterBlock()) + CFmtEffectBlocks::Write(material) +
          CFmtEffectBlocks::Write(CFmtCurvesBlock()) + CFmtEffectBlocks::Write(CFmtOrbitBlock()) +
          CFmtEffectBlocks::Write(CFmtLightingBlock());
  return body;
}

std::string ClusterBody(uint32_t placement, uint32_t physicsFlags) {
  std::string body("\x01\x00", 2);
  body += CFmtEffectWriter::CommonBlock(CFmtEffectCommonBlock());
  CFmtEmitterBlock emitter;
  emitter.particleCount = 12;
  CFmtPhysicsBlock physics;
  physics.flags = physicsFlags;
  CFmtClusterBlock cluster;
  cluster.clusterCount = 6;
  cluster.placement = placement;
  cluster.clusterFlags = 2;
  body += CFmtEffectBlocks::Write(emitter) + CFmtEffectBlocks::Write(CFmtMaterialBlock()) +
          CFmtEffectBlocks::Write(CFmtCurvesBlock()) + CFmtEffectBlocks::Write(physics) +
          CFmtEffectBlocks::Write(CFmtLightingBlock()) + CFmtEffectBlocks::Write(cluster);
  return body;
}

CFmtEffectRecord Record(const char* code, std::string body) {
  CFmtEffectRecord record;
  record.name = code;
  record.code = CFmtEffectWriter::Code(code);
  record.body = std::move(body);
  return record;
}

std::string KindBody(const std::string& blocks) {
  return std::string("\x01\x00", 2) + CFmtEffectWriter::CommonBlock(CFmtEffectCommonBlock()) + blocks;
}

// Trails, bolts, sounds and lights with the counts, lifetimes and periods a file may hold at their extremes,
// all in one file and then each alone, so that mutations of one record keep the others from eating its bytes.
void AddKindSeeds(std::vector<std::string>& seeds) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  CFmtEffectFile file;
  for (int32_t nodes : {20, 0, -5, 51, 1000000000}) {
    CFmtTrailBlock trail;
    trail.nodeCount = nodes;
    trail.nodeLifetime = nodes == 0 ? 0.0f : nodes == -5 ? nan : 0.5f;
    trail.widthVariation = 1.0f;
    file.records.push_back(Record(
        "tral", KindBody(CFmtEffectBlocks::Write(CFmtCurvesBlock()) +
                         CFmtEffectBlocks::Write(CFmtLightingBlock()) + CFmtEffectBlocks::Write(trail))));
  }
  for (int nodes : {20, 0, 61, 255}) {
    CFmtLightningBlock bolt;
    bolt.nodeCount = uint8_t(nodes);
    bolt.strikePeriod = nodes == 0 ? 0.0f : nodes == 61 ? nan : 0.06f;
    file.records.push_back(
        Record("lhgn", KindBody(CFmtEffectBlocks::Write(CFmtCurvesBlock()) + CFmtEffectBlocks::Write(bolt))));
  }
  for (uint32_t version : {1u, 2u, 3u}) {
    CFmtSoundBlock sound;
    sound.version = version;
    sound.selectionMode = int32_t(version) - 2;
    sound.entries = {{1, 0.5f, "a.wav", 6}, {0.5f, 0.0f, "b.wav", 1}};
    if (version == 2) sound.countOverride = 1000000000;
    file.records.push_back(Record("sdfx", KindBody(CFmtEffectBlocks::Write(sound))));
  }
  CFmtLightBlock light;
  file.records.push_back(Record("lgpt", KindBody(CFmtEffectBlocks::Write(light))));
  light.colorKeys.resize(1);
  light.radiusKeys.clear();
  file.records.push_back(Record("lgpt", KindBody(CFmtEffectBlocks::Write(light))));
  light.colorCountOverride = 1000000000;
  light.radiusCountOverride = 1000000000;
  file.records.push_back(Record("lgpt", KindBody(CFmtEffectBlocks::Write(light))));
  seeds.push_back(CFmtEffectWriter::Write(file));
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
    known.code = glowcraft::CGcxTestElementKind::kTestCode;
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
  // The particle kinds: emitters of every record version on the card and in the world, an orbiter, and
  // clusters of both placements, one file each and then all in one.
  CFmtEffectFile all;
  all.version = 8;
  all.duration = 2.0f;
  const auto add = [&](CFmtEffectRecord record) {
    CFmtEffectFile file;
    file.version = 8;
    file.duration = 2.0f;
    file.records = {record};
    seeds.push_back(CFmtEffectWriter::Write(file));
    all.records.push_back(std::move(record));
  };
  for (uint16_t version = 8; version <= 11; ++version)
    add(Record("ptem", EmitterBody(version, version == 10 ? 8 : 2, int32_t(version % 4), version == 11,
                                   version == 11)));
  add(Record("ptem", EmitterBody(11, 8, 0, true, false)));
  add(Record("orbt", OrbiterBody()));
  add(Record("ptec", ClusterBody(0, 2)));
  add(Record("ptec", ClusterBody(1, 8)));
  seeds.push_back(CFmtEffectWriter::Write(all));
  AddKindSeeds(seeds);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 22)) return 0;
  // Managers for the run: their shared buffers take far longer to build than a file to read.
  static glowcraft::CGcxRecordingLayer layer;
  static glowcraft::CGcxManager* plain = new glowcraft::CGcxManager(layer, 0x13, 1.0f);
  static glowcraft::CGcxManager* converted = new glowcraft::CGcxManager(
      layer, 0x13 | 0x100000 | CGcxEffectTemplate::kManagerFlagUnitElementScale, 2.0f);
  glowcraft::RegisterParticleKinds();
  CGcxEffectTemplate::RegisterKind(glowcraft::CGcxTestElementKind::kTestCode,
                                   &glowcraft::CGcxTestElementKind::ReadTestCode);
  // The layer's log of one input is not needed for the next: kept, it would grow over the whole run.
  layer.ClearCalls();
  for (glowcraft::CGcxManager* manager : {plain, converted}) {
    glowcraft::CGcxRecordingTemplateResponder responder;
    responder.files["fuzz.eff"] = std::string(reinterpret_cast<const char*>(data), size);
    GcxEffectTemplate* made = manager->CreateEffectTemplate("Fuzz.eff", &responder);
    if (!made) std::abort();
    auto* effectTemplate = static_cast<CGcxEffectTemplate*>(made);
    // Every element came from a record, each at least six bytes, and was announced once.
    if (size_t(effectTemplate->GetElementCount()) * 6 > size) std::abort();
    if (responder.lightTemplates.size() + responder.soundTemplates.size() +
            responder.renderTemplates.size() !=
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

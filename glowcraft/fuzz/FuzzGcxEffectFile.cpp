// Fuzz target of the effect file reader: the bytes as the file a template asks for, read on the recording
// layer with the test kind in the kind table (so known records reach a kind's reader and the responder),
// at world scale and with axis conversion and unit element scale; then an effect of it started and stepped
// near and beyond the fade distance, its state saved and loaded into a second effect, which steps on.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "cmake/FuzzTarget.h"
#include "glowcraft/runtime/CGcxEffectElementTemplate.h"
#include "glowcraft/runtime/CGcxEffectTemplate.h"
#include "glowcraft/runtime/CGcxManager.h"
#include "glowcraft/testing/CGcxRecordingLayer.h"
#include "glowcraft/testing/CGcxTestElementKind.h"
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
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 22)) return 0;
  // Managers for the run: their shared buffers take far longer to build than a file to read.
  static glowcraft::CGcxRecordingLayer layer;
  static glowcraft::CGcxManager* plain = new glowcraft::CGcxManager(layer, 0x13, 1.0f);
  static glowcraft::CGcxManager* converted =
      new glowcraft::CGcxManager(layer, 0x13 | 0x100000 | CGcxEffectTemplate::kManagerFlagUnitElementScale, 2.0f);
  CGcxEffectTemplate::RegisterKind(CGcxEffectTemplate::kEmitterCode, &glowcraft::CGcxTestElementKind::Read);
  for (glowcraft::CGcxManager* manager : {plain, converted}) {
    glowcraft::CGcxRecordingTemplateResponder responder;
    responder.files["fuzz.eff"] = std::string(reinterpret_cast<const char*>(data), size);
    GcxEffectTemplate* made = manager->CreateEffectTemplate("Fuzz.eff", &responder);
    if (!made) std::abort();
    auto* effectTemplate = static_cast<CGcxEffectTemplate*>(made);
    // Every element came from a record, each at least six bytes, and was announced once.
    if (size_t(effectTemplate->GetElementCount()) * 6 > size) std::abort();
    if (responder.lightTemplates.size() != size_t(effectTemplate->GetElementCount())) std::abort();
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

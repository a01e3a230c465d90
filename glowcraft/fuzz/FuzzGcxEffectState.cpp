// Fuzz target of the effect state reader: the bytes as a saved state loaded into an effect of two test-kind
// elements (one lit), which then steps and saves again.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "cmake/FuzzTarget.h"
#include "glowcraft/runtime/CGcxEffectTemplate.h"
#include "glowcraft/runtime/CGcxManager.h"
#include "glowcraft/testing/CGcxRecordingLayer.h"
#include "glowcraft/testing/CGcxTestElementKind.h"
#include "tools/effectwriter/CFmtEffectWriter.h"

namespace {

using glowcraft::CGcxEffectTemplate;

std::string TemplateFile() {
  CFmtEffectFile file;
  for (uint32_t flags : {0x13u, 0x19u}) {
    CFmtEffectRecord& record = file.records.emplace_back();
    record.name = "e";
    record.code = CFmtEffectWriter::kEmitterCode;
    CFmtEffectCommonBlock common;
    common.flags = flags;
    record.body = std::string("\x01\x00", 2) + CFmtEffectWriter::CommonBlock(common);
    CFmtEffectWriter::Float(record.body, 2.0f);
  }
  return CFmtEffectWriter::Write(file);
}

struct Setup {
  glowcraft::CGcxRecordingLayer layer;
  glowcraft::CGcxManager* manager = new glowcraft::CGcxManager(layer, 0x13, 1.0f);
  glowcraft::CGcxRecordingTemplateResponder responder;
  GcxEffectTemplate* effectTemplate = nullptr;
  Setup() {
    CGcxEffectTemplate::RegisterKind(CGcxEffectTemplate::kEmitterCode, &glowcraft::CGcxTestElementKind::Read);
    responder.files["fx"] = TemplateFile();
    effectTemplate = manager->CreateEffectTemplate("fx", &responder);
  }
};

Setup& Shared() {
  static Setup* setup = new Setup;
  return *setup;
}

}  // namespace

void EfFuzzSeeds(std::vector<std::string>& seeds) {
  for (bool loop : {false, true}) {
    GcxEffect* effect = Shared().effectTemplate->CreateEffect(nullptr);
    effect->Start(loop, 0);
    effect->Update(0.5f);
    uint32_t size = 0;
    effect->SaveState(nullptr, 0, &size);
    std::string blob(size, '\0');
    effect->SaveState(blob.data(), size, &size);
    seeds.push_back(blob);
    effect->Release();
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  GcxEffect* effect = Shared().effectTemplate->CreateEffect(nullptr);
  if (!effect) std::abort();
  effect->LoadState(data, uint32_t(size));
  for (int step = 0; step < 10; ++step) effect->Update(1.0f / 30.0f);
  uint32_t bytes = 0;
  effect->SaveState(nullptr, 0, &bytes);
  if (bytes > 74 + 2 * (14 + 4) + 120) std::abort();  // a loaded state never grows the effect's own
  effect->Release();
  return 0;
}

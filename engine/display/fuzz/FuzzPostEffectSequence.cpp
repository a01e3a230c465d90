// Fuzz target of the post-effect sequence reader: whatever it reads is played, looped, collected, drawn on
// the recording device (so its render targets are made and its pass loops run), listed and written again.
#include <memory>
#include <string>
#include <vector>

#include "cmake/FuzzTarget.h"
#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseMemoryStreamOut.h"
#include "engine/display/CDspMain.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/postfx/CDspPostEffectSequence.h"
#include "platform/d3d9/recording/D3D9Recording.h"
#include "tools/pfxwriter/CFmtPostEffectWriter.h"

namespace {
// The display and the picture the effects read, for the whole run.
struct FuzzPostFxDisplay {
  FuzzPostFxDisplay() {
    // Millions of passes: a call log kept for all of them would fill the memory.
    D3D9Rec::CurrentScript().logEnabled = false;
    if (CDspMain::Create(nullptr, nullptr, false) && CDspMain::Get()->Initialize(CDspDisplaySettings()))
      source = std::make_unique<CDspRendertargetTexture>(64, 32, 0, false, false);
  }
  std::unique_ptr<CDspRendertargetTexture> source;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzPostFxDisplay display;
  if (size > 1u << 20) return 0;
  CBaseMemoryStreamIn in(data, uint32_t(size), false, false);
  CDspPostEffectSequence sequence;
  sequence.Read(in);
  sequence.SetLooping(size % 2 == 0);
  sequence.Play();
  for (float dt : {0.0f, 0.25f, 1.5f, 40.0f, 0.1f}) {
    sequence.Update(dt);
    std::vector<CDspPostEffect*> active;
    sequence.CollectActive(active);
    for (CDspPostEffect* effect : active) {
      effect->Prepare(display.source.get(), 1.0f / 64, 1.0f / 32);
      effect->Render(display.source.get(), 1.0f / 64, 1.0f / 32);
    }
  }
  std::vector<TimelineItem> items;
  for (const PostEffectElement& element : sequence.GetElements()) element.effect->ListTimelineItems(&items);
  CBaseMemoryStreamOut out;
  sequence.Write(out);
  return 0;
}

void EfFuzzSeeds(std::vector<std::string>& seeds) {
  const char* texts[] = {
      "sequence 2 3\nelement ovly\n count 20\n extra 5\n slideperiod 1\n growth 2 3\n key 0 3 in 1 2 0.5\n"
      "element glow\n passes 3\n width 32\n height 16\n threshold 0.5 0.5 0.5\n key 0 2\n",
      "sequence 1\nelement blur version 1\n width 8\n height 8\nelement blur\n mask 1\n maskname m.dds\n"
      " directional 1\n angle 0.5\n key 1 1 out 2 2 0.5\n",
      "sequence 2 2\nelement comx version 1\n textures 1\ntexture\n name a.dds\n wrap 0\nelement gara\n key "
      "0 5\n",
      "sequence 2 4\nelement slsh\nslide\n name s.dds\n start 0.5\n duration 2\n from 3 0 0 1 1 1 1 1 0.25\n"
      " to -3 0 0 1 1 1 1 1 0.25\nelement evnt\nevent\n time 0.5\n kind 12\n strings a b\n key 0 4\n",
  };
  for (const char* text : texts) {
    CFmtPfxSequence sequence;
    std::string error;
    if (!CFmtPostEffectWriter::Parse(text, sequence, error)) continue;
    const std::vector<uint8_t> bytes = CFmtPostEffectWriter::Write(sequence);
    seeds.emplace_back(bytes.begin(), bytes.end());
  }
}

// Any bytes as a sound bank preloaded by the mixer back-end; the named sub-sounds become templates
// that play for a few headless frames.
#include <vector>

#include "cmake/FuzzTarget.h"
#include "engine/sound/fuzz/SndFuzzRig.h"
#include "tools/soundsynth/CSynthWriters.h"

void EfFuzzSeeds(std::vector<std::string>& seeds) {
  const std::vector<uint8_t> bank = Synth::WriteBank({{"a", 22050, 1, 16, std::vector<int16_t>(300, 1000)},
                                                      {"b", 8000, 2, 8, std::vector<int16_t>(64, -2000)},
                                                      {"c", 48000, 1, 16, {}}});
  seeds.emplace_back(bank.begin(), bank.end());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SndFuzzRig rig("banks\\fuzz.bnk", data, size);
  if (rig.main == nullptr) return 0;
  rig.main->PreloadSound("banks\\fuzz.bnk");
  std::vector<CSndSound*> sounds;
  for (const char* name : {"a", "b", "c"}) {
    if (CSndSound* sound = rig.main->CreateSound(name, false, 0, 1)) {
      sound->Play(false, false, 0);
      sounds.push_back(sound);
    }
  }
  for (int frame = 0; frame < 5; ++frame) rig.Frame();
  for (CSndSound* sound : sounds)
    if (sound->DropRef()) delete sound;
  return 0;
}

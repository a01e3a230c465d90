// Any bytes as a level's ambient sound section (the first byte picks the byte order) read into a scene
// over the mixer back-end with one short sound file, then 60 updates of the headless mixer with the
// listener standing at one instance's centre after another.
#include <vector>

#include "cmake/FuzzTarget.h"
#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "engine/sound/CSndAmbientScene.h"
#include "engine/sound/fuzz/SndFuzzRig.h"
#include "tools/formats/CFmtAmbientSectionWriter.h"
#include "tools/soundsynth/CSynthWriters.h"

namespace {

// Makes a sawtooth between -8000 and 7999, starting at -8000. Its 2400 samples at 48000 Hz last 50
// ms.
std::vector<uint8_t> AmbientFuzzSound() {
  std::vector<int16_t> tone(2400);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = int16_t((i * 523) % 16000 - 8000);
  return Synth::WriteWave(tone, 48000, 1, 16);
}

}  // namespace

// Builds one well-formed section that also holds names without a match: instance "c" asks for a
// template the section does not define, and one entry names a file the rig is not given.
void EfFuzzSeeds(std::vector<std::string>& seeds) {
  CFmtAmbientSection section;
  CFmtAmbientTemplate shots{"shots", 60.0f, true, 3, {}};
  CFmtAmbientChannel oneShot;
  oneShot.minDelay = 0.05f;
  oneShot.maxDelay = 0.2f;
  oneShot.spread = 2;
  oneShot.maxDistance = 30.0f;
  oneShot.entries = {{1.0f, "s.wav"}, {3.0f, "missing.wav"}, {2.0f, "s.wav"}};
  shots.channels.push_back(oneShot);
  // The channel was copied into the list, so changing oneShot now gives a second one that differs
  // only in these two fields.
  oneShot.selection = 3;
  oneShot.flags = 1;
  shots.channels.push_back(oneShot);
  CFmtAmbientTemplate loop{"loop", 40.0f, false, 0, {}};
  CFmtAmbientChannel continuous;
  continuous.entries = {{1.0f, "s.wav"}, {1.0f, "s.wav"}};
  loop.channels.push_back(continuous);
  continuous.selection = 3;
  loop.channels.push_back(continuous);
  section.templates = {shots, loop};
  section.instances = {{1, "a", "shots", {0, 0, 0}, 1.0f},
                       {2, "b", "loop", {20, 0, 0}, 2.0f},
                       {3, "c", "nothing", {0, 5, 0}, 1.0f},
                       {4, "d", "loop", {-50, 0, 10}, 0.5f}};
  for (bool swap : {false, true}) {
    const std::vector<uint8_t> bytes = CFmtAmbientSectionWriter::Write(section, swap);
    // The leading byte must agree with the order the section was written in, because the target
    // reads bit 0 of it.
    seeds.push_back(std::string(1, swap ? '\1' : '\0') + std::string(bytes.begin(), bytes.end()));
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // Static, so the sound is built once and shared by later runs.
  static const std::vector<uint8_t> sound = AmbientFuzzSound();
  SndFuzzRig rig("sounds\\s.wav", sound.data(), sound.size());
  if (rig.main == nullptr) return 0;
  CBaseMemoryStreamIn in(data + 1, uint32_t(size - 1), false, (data[0] & 1) != 0);
  {
    // The inner block destroys the scene before the rig whose mixer it uses.
    CSndAmbientScene scene(in, 0);
    const auto& instances = scene.GetInstances();
    for (int frame = 0; frame < 60; ++frame) {
      CMatMatrix43 listener;
      if (!instances.empty())
        listener.translation = instances[size_t(frame) % instances.size()]->GetSphere().centre;
      rig.main->SetListener(listener, 1.0f / 60.0f);
      // Frames 0, 7, 14 and so on step half a second, longer than the seeds' largest delay of 0.2.
      scene.Update(frame % 7 == 0 ? 0.5f : 1.0f / 60.0f);
      rig.Frame();
    }
  }
  return 0;
}

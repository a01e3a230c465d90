// Any bytes as a sound file, read through the mixer's file hooks into a template, a stream and a
// two-entry playlist, all played for 30 frames in the headless mixer, then again through OpenAL's loopback
// device (a source per channel, the stream and the playlist from queued buffers).
#include <vector>

#include "cmake/FuzzTarget.h"
#include "engine/sound/fuzz/SndFuzzRig.h"
#include "tools/soundsynth/CSynthWriters.h"

void EfFuzzSeeds(std::vector<std::string>& seeds) {
  std::vector<int16_t> tone(4000);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = int16_t((i * 523) % 16000 - 8000);
  for (const std::vector<uint8_t>& bytes :
       {Synth::WriteWave(tone, 22050, 1, 16), Synth::WriteWave(tone, 8000, 2, 8),
        Synth::EncodeMp3(tone, 22050, 1, 32), Synth::EncodeOgg(tone, 22050, 1, 0.0f)})
    seeds.emplace_back(bytes.begin(), bytes.end());
}

namespace {

void PlayThrough(const uint8_t* data, size_t size, bool openAL) {
  SndFuzzRig rig("sounds\\f.wav", data, size, openAL);
  if (rig.main == nullptr) return;
  CSndSoundTemplate* soundTemplate = rig.main->GetSoundTemplate("f.wav", true, 0, 2);
  CSndSound* sound = soundTemplate != nullptr ? soundTemplate->CreateSound() : nullptr;
  if (sound != nullptr) {
    sound->m_pitch = 1.5f;
    sound->SetPosition({3, 0, 4});
    sound->Play(true, true, 0);
  }
  CSndStream* stream = rig.main->CreateStreamFromFile("f.wav");
  if (stream != nullptr) stream->Play(true);
  CSndStream* first = rig.main->CreateStreamFromFile("f.wav");
  CSndStream* second = rig.main->CreateStreamFromFile("f.wav");
  CSndPlaylist* playlist = rig.main->CreatePlaylist({first, second}, false);
  if (playlist != nullptr) {
    playlist->SetOrder({1, 0, 1});
    playlist->Play(true);
  }
  for (int frame = 0; frame < 30; ++frame) {
    rig.Frame();
    if (sound != nullptr) sound->GetEndClock();
    if (playlist != nullptr) playlist->GetCurrentEntry(true);
  }
  if (playlist != nullptr && playlist->DropRef()) delete playlist;
  ReleaseSoundStream(first);
  ReleaseSoundStream(second);
  ReleaseSoundStream(stream);
  if (sound != nullptr && sound->DropRef()) delete sound;
  ReleaseSoundTemplate(soundTemplate);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PlayThrough(data, size, false);
  PlayThrough(data, size, true);
  return 0;
}

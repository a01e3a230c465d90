// Any bytes as a WAVE file of the DirectSound back-end: read by the WAVE reader into a 3D template's
// buffers, played by two sounds (one of them looping and moving) over 30 frames of the headless mixer.
#include <memory>
#include <string>
#include <vector>

#include "cmake/FuzzTarget.h"
#include "code_shared/fs/CFsFileSystem.h"
#include "code_shared/fs/CFsPak.h"
#include "engine/sound/dx8/CSndMainDX8.h"
#include "platform/fmod/FmodStandIn.h"
#include "platform/win32/WinKernel.h"
#include "platform/win32/WinResource.h"
#include "tools/formats/CFmtPakWriter.h"
#include "tools/soundsynth/CSynthWriters.h"

namespace {

int64_t g_ticks = 0;
int64_t Counter() { return g_ticks; }

}  // namespace

void EfFuzzSeeds(std::vector<std::string>& seeds) {
  std::vector<int16_t> tone(3000);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = int16_t((i * 523) % 16000 - 8000);
  for (const std::vector<uint8_t>& bytes :
       {Synth::WriteWave(tone, 22050, 1, 16), Synth::WriteWave(tone, 8000, 2, 8),
        Synth::WriteWave(tone, 44100, 1, 8)})
    seeds.emplace_back(bytes.begin(), bytes.end());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool hooked = [] {
    Win32::SetPerformanceCounterHook(&Counter, 48000);
    FmodStandIn::SetFace(FmodStandIn::Face::kHeadless);
    return true;
  }();
  (void)hooked;
  // The name exists in the game's file system (an archive, which the reader cannot open), and the bytes
  // are the program resource of that name.
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  CFmtPakWriter writer;
  writer.AddFile("sounds\\f.wav", bytes);
  const std::string pakBytes = writer.Write(false);
  CFsPak pak(pakBytes.data(), pakBytes.size(), false);
  CFsFileSystem::Instance().MountPak(&pak);
  Win32::AddResource("WAVE", "sounds\\f.wav", bytes.data(), bytes.size());
  CreateSoundMain(kSndMainDirectSound, nullptr);
  if (auto* main = dynamic_cast<CSndMainDX8*>(CSndMain::Get())) {
    main->AddSoundDirectory("sounds\\");
    CSndSound* still = nullptr;
    CSndSound* moving = nullptr;
    if (main->LoadSoundTemplates("f.wav", 1, 2, true, 0)) {
      CSndSoundTemplate* soundTemplate = main->FindTemplate("f.wav");
      still = soundTemplate->CreateSound();
      moving = soundTemplate->CreateSound();
      soundTemplate->GetLength();
      still->m_pitch = 1.7f;
      still->Play(false, false, 0);
      moving->SetVolume(0.6f);
      moving->Play(true, false, 0);
    }
    for (int frame = 0; frame < 30; ++frame) {
      g_ticks += 800;
      main->Update();
      if (moving != nullptr) {
        moving->SetPosition({float(frame), 0, 2});
        if (frame == 15) still->Play(true, false, 0);
        moving->IsPlaying();
      }
    }
    delete still;
    delete moving;
  }
  DestroySoundMain();
  Win32::RemoveResource("WAVE", "sounds\\f.wav");
  CFsFileSystem::Instance().UnmountPak(&pak);
  return 0;
}

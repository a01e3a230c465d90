// A fresh mixer back-end over the headless mixer per input, with the input mounted as one file.
#pragma once

#include <memory>
#include <string>

#include "code_shared/fs/CFsFileSystem.h"
#include "code_shared/fs/CFsPak.h"
#include "engine/sound/fmodex/CSndMainFMODEx.h"
#include "platform/fmod/FmodStandIn.h"
#include "platform/win32/WinKernel.h"
#include "tools/formats/CFmtPakWriter.h"

class SndFuzzRig {
 public:
  SndFuzzRig(const std::string& path, const uint8_t* data, size_t size) {
    static const bool hooked = [] {
      Win32::SetPerformanceCounterHook(&Counter, 48000);
      return true;
    }();
    (void)hooked;
    CFmtPakWriter writer;
    writer.AddFile(path, std::string(reinterpret_cast<const char*>(data), size));
    m_bytes = writer.Write(false);
    m_pak = std::make_unique<CFsPak>(m_bytes.data(), m_bytes.size(), false);
    CFsFileSystem::Instance().MountPak(m_pak.get());
    CreateSoundMain(kSndMainFMOD, nullptr);
    main = dynamic_cast<CSndMainFMODEx*>(CSndMain::Get());
    if (main != nullptr) main->AddSoundDirectory("sounds\\");
  }
  ~SndFuzzRig() {
    DestroySoundMain();
    CFsFileSystem::Instance().UnmountPak(m_pak.get());
  }
  // A 60 Hz frame of the headless mixer.
  void Frame() {
    Ticks() += 800;
    if (main != nullptr) main->Update();
  }

  CSndMainFMODEx* main = nullptr;

 private:
  static int64_t& Ticks() {
    static int64_t ticks = 0;
    return ticks;
  }
  static int64_t Counter() { return Ticks(); }
  std::string m_bytes;
  std::unique_ptr<CFsPak> m_pak;
};

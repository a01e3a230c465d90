// A fresh mixer back-end per input, over the headless mixer or OpenAL's loopback device, with the input
// mounted as one file.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "code_shared/fs/CFsFileSystem.h"
#include "code_shared/fs/CFsPak.h"
#include "engine/sound/fmodex/CSndMainFMODEx.h"
#include "platform/fmod/FmodStandIn.h"
#include "platform/win32/WinKernel.h"
#include "tools/formats/CFmtPakWriter.h"

class SndFuzzRig {
 public:
  SndFuzzRig(const std::string& path, const uint8_t* data, size_t size, bool openAL = false)
      : m_openAL(openAL) {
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
    FmodStandIn::SetFace(openAL ? FmodStandIn::Face::kOpenAL : FmodStandIn::Face::kHeadless);
    FmodStandIn::SetOpenALLoopback(openAL);
    CreateSoundMain(kSndMainFMOD, nullptr);
    main = dynamic_cast<CSndMainFMODEx*>(CSndMain::Get());
    if (main != nullptr) main->AddSoundDirectory("sounds\\");
  }
  ~SndFuzzRig() {
    DestroySoundMain();
    CFsFileSystem::Instance().UnmountPak(m_pak.get());
    FmodStandIn::SetFace(FmodStandIn::Face::kHeadless);
    FmodStandIn::SetOpenALLoopback(false);
  }
  // A 60 Hz frame: the loopback device renders it, or the headless mixer's clock moves on.
  void Frame() {
    Ticks() += 800;
    if (m_openAL) FmodStandIn::RenderLoopback(800, &m_rendered);
    if (main != nullptr) main->Update();
  }

  CSndMainFMODEx* main = nullptr;

 private:
  static int64_t& Ticks() {
    static int64_t ticks = 0;
    return ticks;
  }
  static int64_t Counter() { return Ticks(); }
  bool m_openAL;
  std::vector<float> m_rendered;
  std::string m_bytes;
  std::unique_ptr<CFsPak> m_pak;
};

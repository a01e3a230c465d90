// The mixer back-end over the headless mixer, with sound files in a mounted archive and the platform
// clock in output samples (one tick is one sample at 48 kHz).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/fs/CFsFileSystem.h"
#include "code_shared/fs/CFsPak.h"
#include "engine/sound/CSndMain.h"
#include "engine/sound/fmodex/CSndMainFMODEx.h"
#include "platform/fmod/FmodStandIn.h"
#include "platform/win32/WinKernel.h"
#include "tools/formats/CFmtPakWriter.h"
#include "tools/soundsynth/CSynthWriters.h"

namespace SndTest {

// A static local of an inline function is one object for the whole program, so the clock hook and
// Frame share the same count.
inline int64_t& Ticks() {
  static int64_t ticks = 0;
  return ticks;
}
inline int64_t Counter() { return Ticks(); }

// Mono 16-bit samples of a sine.
inline std::vector<int16_t> Sine(float hz, int rate, uint32_t frames, float amplitude = 1.0f) {
  std::vector<int16_t> samples(frames);
  // For example, 12000 Hz at a rate of 48000 gives 0, 32767, 0, -32767. An amplitude above 1 would
  // leave the 16-bit range.
  for (uint32_t i = 0; i < frames; ++i)
    samples[i] = int16_t(
        std::lrint(32767.0f * amplitude * std::sin(2.0f * 3.14159265f * hz * float(i) / float(rate))));
  return samples;
}
inline std::vector<int16_t> Constant(int16_t value, uint32_t frames, int channels = 1) {
  // Frames count once per channel: 200 frames in 2 channels are 400 values.
  return std::vector<int16_t>(size_t(frames) * size_t(channels), value);
}
inline std::string Wave(const std::vector<int16_t>& samples, int rate = 48000, int channels = 1,
                        int bits = 16) {
  const std::vector<uint8_t> bytes = Synth::WriteWave(samples, rate, channels, bits);
  return std::string(bytes.begin(), bytes.end());
}
inline std::string Bytes(const std::vector<uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// Tests call Mount, then Start, then Frame as often as needed. Nothing is mixed between Frames,
// because the clock moves only there.
class SoundFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The count is static and would otherwise carry over from the previous test.
    Ticks() = 0;
    Win32::SetPerformanceCounterHook(&Counter, 48000);
    FmodStandIn::SetFace(FmodStandIn::Face::kHeadless);
    FmodStandIn::SetInitFails(false);
    FmodStandIn::SetKeepGroupOutput(true);
    FmodStandIn::ClearCallLog();
  }
  void TearDown() override {
    // The back-end goes before the archives its sounds were loaded from.
    DestroySoundMain();
    Unmount();
    FmodStandIn::SetKeepGroupOutput(false);
    Win32::SetPerformanceCounterHook(nullptr, 0);
  }

  // Mounts an archive of the files (Windows-form paths).
  void Mount(const std::map<std::string, std::string>& files) {
    CFmtPakWriter writer;
    for (const auto& [path, data] : files) writer.AddFile(path, data);
    // The pak receives a bare pointer into these bytes. Each string has its own allocation, so its
    // address holds when the vector grows with a second Mount.
    m_pakBytes.push_back(std::make_unique<std::string>(writer.Write(false)));
    m_paks.push_back(std::make_unique<CFsPak>(m_pakBytes.back()->data(), m_pakBytes.back()->size(), false));
    CFsFileSystem::Instance().MountPak(m_paks.back().get());
  }
  void Unmount() {
    // Paks leave the file system before they are destroyed, and their bytes go last.
    for (auto& pak : m_paks) CFsFileSystem::Instance().UnmountPak(pak.get());
    m_paks.clear();
    m_pakBytes.clear();
  }

  CSndMainFMODEx* Start() {
    CreateSoundMain(kSndMainFMOD, nullptr);
    auto* main = dynamic_cast<CSndMainFMODEx*>(CSndMain::Get());
    // A failed check does not stop the test; the caller gets null and has to test for it.
    EXPECT_NE(main, nullptr);
    return main;
  }
  // One frame of the given number of output samples.
  void Frame(uint32_t samples = 800) {
    // The clock moves first, so that Update sees the new time and mixes exactly this many samples.
    // The default of 800 is a sixtieth of a second.
    Ticks() += samples;
    CSndMain::Get()->Update();
  }
  static const std::vector<float>& Out() { return FmodStandIn::LastOutput(); }
  static float Peak(const std::vector<float>& samples, int channel) {
    float peak = 0.0f;
    // Samples are interleaved in pairs: channel 0 is left, 1 is right.
    for (size_t i = size_t(channel); i < samples.size(); i += 2) peak = std::max(peak, std::fabs(samples[i]));
    return peak;
  }

 private:
  std::vector<std::unique_ptr<std::string>> m_pakBytes;
  std::vector<std::unique_ptr<CFsPak>> m_paks;
};

}  // namespace SndTest

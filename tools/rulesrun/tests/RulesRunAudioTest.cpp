// The scenario driver's sound: the game's mixer hears the fight without moving it, and its capture holds
// the fight's game time.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "tools/rulesrun/CRulesRun.h"

namespace {

RulesRun::SScenario AudioRunScenario(const std::string& name) {
  std::ifstream in(RulesRun::DefaultSampleFolder() + "/scenarios/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  RulesRun::SScenario scenario;
  std::string error;
  EXPECT_TRUE(RulesRun::ParseScenario(text.str(), scenario, error)) << name << ": " << error;
  return scenario;
}

// A 16-bit stereo WAVE file at 48 kHz as the capture writes it; empty when the header is not that.
std::vector<int16_t> ReadAudioCapture(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() < 44 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVEfmt ", 8) != 0)
    return {};
  auto u16 = [&](size_t at) { return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8; };
  auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
  if (u16(20) != 1 || u16(22) != 2 || u32(24) != 48000 || u16(34) != 16 || std::memcmp(bytes.data() + 36, "data", 4) != 0)
    return {};
  const uint32_t size = u32(40);
  if (size > bytes.size() - 44) return {};
  std::vector<int16_t> samples(size / 2);
  std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 2);
  return samples;
}

std::string AudioTempFolder() {
  char pattern[] = "/tmp/ef_rulesrun_audio_XXXXXX";
  return ::mkdtemp(pattern) ? std::string(pattern) : std::string();
}

TEST(RulesRunAudioTest, TheFightIsHeardWithoutMovingTheRules) {
  for (const char* name : {"harbour-assault.txt", "harbour-counter.txt"}) {
    SCOPED_TRACE(name);
    const RulesRun::SScenario scenario = AudioRunScenario(name);
    RulesRun::SRunOptions silent;
    silent.present = true;
    const RulesRun::SRunResult reference = RulesRun::RunScenario(scenario, silent);
    ASSERT_TRUE(reference.ok) << reference.error;

    const std::string folder = AudioTempFolder();
    ASSERT_FALSE(folder.empty());
    RulesRun::SRunOptions heard = silent;
    heard.audio.on = true;
    heard.audio.capturePath = folder + "/fight.wav";
    const RulesRun::SRunResult result = RulesRun::RunScenario(scenario, heard);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.hash, reference.hash);
    EXPECT_EQ(result.holder, reference.holder);
    EXPECT_EQ(result.log.size(), reference.log.size());

    // The capture runs on the frames' clock: the level's time is all in it, from where the level began.
    const std::vector<int16_t> samples = ReadAudioCapture(heard.audio.capturePath);
    ASSERT_FALSE(result.audioClock.empty());
    ASSERT_FALSE(samples.empty());
    const double seconds = double(samples.size() / 2) / 48000.0;
    EXPECT_GE(seconds, result.audioClock.back().second);
    EXPECT_GE(seconds, double(result.levelSteps) / 60.0 - 0.05);
    std::filesystem::remove_all(folder);
  }
}

}  // namespace

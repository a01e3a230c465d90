// The scenario driver's sound: the game's mixer hears the fight without moving it, its capture holds the
// fight's game time, and the shots and the grenade sound there at the times the log gives, on the headless
// mixer and on OpenAL. The fights are played once each and shared (tests/shared/SharedRun.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/sound/CSndMain.h"
#include "game/game/tactical/CPresentationRandom.h"
#include "platform/win32/WinCrt.h"
#include "tools/rulesrun/CRulesRun.h"
#include "tools/rulesrun/tests/SampleScenario.h"
#include "tools/rulesrun/tests/shared/SharedRun.h"

namespace {

// A 16-bit stereo WAVE file at 48 kHz as the capture writes it; empty when the header is not that.
std::vector<int16_t> ReadAudioCapture(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() < 44 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
      std::memcmp(bytes.data() + 8, "WAVEfmt ", 8) != 0)
    return {};
  auto u16 = [&](size_t at) { return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8; };
  auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
  if (u16(20) != 1 || u16(22) != 2 || u32(24) != 48000 || u16(34) != 16 ||
      std::memcmp(bytes.data() + 36, "data", 4) != 0)
    return {};
  const uint32_t size = u32(40);
  if (size > bytes.size() - 44) return {};
  std::vector<int16_t> samples(size / 2);
  std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 2);
  return samples;
}

// The mixer's position of a level time, by the run's clock points (the level's first entry).
double AudioAtLevelTime(const RulesRun::AudioClockPoints& points, float levelTime) {
  double at = -1.0;
  float last = -1.0f;
  for (const auto& [level, audio] : points) {
    if (level < last) break;  // a later entry of a level starts its clock again
    last = level;
    if (level <= levelTime + 1e-4f) at = audio + double(levelTime - level);
  }
  return at;
}

// Root mean square of both channels over [from, to) seconds of interleaved stereo at 48 kHz, full scale 1.
double AudioEnergy(const std::vector<float>& samples, double from, double to) {
  const size_t first = size_t(std::max(0.0, from) * 48000.0) * 2;
  const size_t last = std::min(samples.size(), size_t(std::max(0.0, to) * 48000.0) * 2);
  if (last <= first) return 0.0;
  double sum = 0.0;
  for (size_t i = first; i < last; ++i) sum += double(samples[i]) * double(samples[i]);
  return std::sqrt(sum / double(last - first));
}

// The loudest tenth of a second in [from, to).
double AudioPeak(const std::vector<float>& samples, double from, double to) {
  double peak = 0.0;
  for (double t = from; t < to - 1e-9; t += 0.1)
    peak = std::max(peak, AudioEnergy(samples, t, std::min(to, t + 0.1)));
  return peak;
}

std::vector<float> AudioFloats(const std::vector<int16_t>& samples) {
  std::vector<float> out(samples.size());
  for (size_t i = 0; i < samples.size(); ++i) out[i] = float(samples[i]) / 32768.0f;
  return out;
}

// The level time of a log line "t 8.7 ..." that holds the word, or -1.
float AudioLogTime(const std::string& line, const std::string& word) {
  if (line.rfind("t ", 0) != 0 || line.find(word) == std::string::npos) return -1.0f;
  return std::strtof(line.c_str() + 2, nullptr);
}

// The fight's score from the run's log: when shots landed, blasts went off and, where the run logs them, feet
// came down (level seconds).
struct SAudioScore {
  std::vector<float> shots, blasts, steps;
};

SAudioScore AudioScoreOf(const std::vector<std::string>& log) {
  SAudioScore score;
  for (const std::string& line : log) {
    if (line.find(" lands at ") != std::string::npos) {
      const float t = AudioLogTime(line, " shot by ");
      if (t >= 0.0f && (score.shots.empty() || t > score.shots.back())) score.shots.push_back(t);
    }
    const float blast = AudioLogTime(line, " explosion at ");
    if (blast >= 0.0f) score.blasts.push_back(blast);
    const float step = AudioLogTime(line, " step at ");
    if (step >= 0.0f) score.steps.push_back(step);
  }
  return score;
}

// Each shot and each blast (the player's grenade, the mine behind the crates) are heard at their times,
// louder than `loud`; where the score has nothing, a second after a shot, three after a blast and a third
// after a step until the next, the fight is silent (below half of it) in `quiet`, the effects' sounds without
// the harbour's ambience; each such window of `quiet` goes to `windows`. OpenAL places the voices with its
// own roll-off: its levels are its own.
void ExpectScoreHeard(const std::vector<float>& sound, const std::vector<float>& quiet,
                      const SAudioScore& score, const RulesRun::AudioClockPoints& clock, double loud,
                      std::vector<std::pair<double, double>>* windows = nullptr) {
  ASSERT_FALSE(score.shots.empty());
  ASSERT_FALSE(score.blasts.empty());
  for (float shot : score.shots) {
    const double at = AudioAtLevelTime(clock, shot);
    EXPECT_GT(AudioPeak(sound, at - 0.1, at + 0.3), loud) << "shot at " << shot;
  }
  for (float blast : score.blasts) {
    const double at = AudioAtLevelTime(clock, blast);
    EXPECT_GT(AudioPeak(sound, at - 0.1, at + 0.5), 2.0 * loud) << "blast at " << blast;
  }
  std::vector<std::pair<float, float>> events;  // start, end of what it makes heard
  for (float shot : score.shots) events.emplace_back(shot, shot + 1.0f);
  // A step's knock and scuff last a third of a second; a line's time is its frame's.
  for (float step : score.steps) events.emplace_back(step - 0.05f, step + 0.35f);
  for (float blast : score.blasts) events.emplace_back(blast, blast + 3.0f);
  std::sort(events.begin(), events.end());
  float quietFrom = 0.5f;
  int quietWindows = 0;
  for (const auto& [start, end] : events) {
    if (start - 0.3f - quietFrom >= 1.0f) {
      ++quietWindows;
      const double from = AudioAtLevelTime(clock, quietFrom), to = AudioAtLevelTime(clock, start - 0.3f);
      EXPECT_LT(AudioPeak(quiet, from, to), 0.5 * loud) << "between " << quietFrom << " and " << start - 0.3f;
      if (windows) windows->emplace_back(from, to);
    }
    quietFrom = std::max(quietFrom, end);
  }
  EXPECT_GT(quietWindows, 0);
}

// Interleaved samples as the shared runs keep them: 32-bit floats in the machine's order.
void WriteAudioFloats(const std::string& path, const std::vector<float>& samples) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(samples.data()), std::streamsize(samples.size() * sizeof(float)));
}

std::vector<float> ReadAudioFloats(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return {};
  std::vector<float> samples(size_t(in.tellg()) / sizeof(float));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(samples.data()), std::streamsize(samples.size() * sizeof(float)));
  return samples;
}

// The fight heard on the headless mixer, drawn as the command draws it: its whole mix in "fight.wav", each
// group apart in "group-NAME.f32", the shots fired and the steps in the log.
bool HeardRun(SharedRun::SPlay& play, bool soundLog) {
  play.options.present = true;
  play.options.audio.on = true;
  play.options.audio.capturePath = play.folder + "/fight.wav";
  play.options.soundLog = soundLog;
  auto groups = std::make_shared<std::map<std::string, std::vector<float>>>();
  play.options.audio.groups = groups.get();
  const std::string folder = play.folder;
  play.after.push_back([groups, folder](const RulesRun::SRunResult&) {
    for (const auto& [name, samples] : *groups) WriteAudioFloats(folder + "/group-" + name + ".f32", samples);
  });
  return true;
}

}  // namespace

SHARED_RUN(AssaultHeard,
           {"harbour-assault.txt", [](SharedRun::SPlay& play, std::string&) { return HeardRun(play, true); }})
// The same with five more draws from the presentation's sequence in every step, as pictures taken of the
// fight would draw.
SHARED_RUN(AssaultHeardDrawing, {"harbour-assault.txt", [](SharedRun::SPlay& play, std::string&) {
                                   SharedRun::AfterStep(play.options, [](Logic::BK::CSystem&) {
                                     const Game::BK::CPresentationRandom presentation;
                                     for (int i = 0; i < 5; ++i) Win32::rand();
                                   });
                                   return HeardRun(play, true);
                                 }})
SHARED_RUN(CounterHeard, {"harbour-counter.txt",
                          [](SharedRun::SPlay& play, std::string&) { return HeardRun(play, false); }})
// The same fight on the OpenAL face, rendered from its loopback device frame by frame into "rendered.f32".
// The device renders one mix: the ambience is silenced for the fight's own silence to show.
SHARED_RUN(AssaultAloud, {"harbour-assault.txt", [](SharedRun::SPlay& play, std::string&) {
                            play.options.present = true;
                            play.options.audio.on = true;
                            play.options.audio.openALLoopback = true;
                            auto rendered = std::make_shared<std::vector<float>>();
                            play.options.audio.rendered = rendered.get();
                            play.options.soundLog = true;
                            SharedRun::AfterStep(play.options, [](Logic::BK::CSystem&) {
                              if (CSndMain* sound = CSndMain::Get()) sound->GetGroup(2)->SetVolume(0.0f);
                            });
                            const std::string path = play.folder + "/rendered.f32";
                            play.after.push_back([rendered, path](const RulesRun::SRunResult&) {
                              WriteAudioFloats(path, *rendered);
                            });
                            return true;
                          }})

namespace {

// The log without what only the sound log adds.
std::vector<std::string> WithoutSoundLines(const std::vector<std::string>& log) {
  std::vector<std::string> out;
  for (const std::string& line : log)
    if (line.find(" fired by ") == std::string::npos && line.find(" step at ") == std::string::npos)
      out.push_back(line);
  return out;
}

TEST(HeardRunTest, TheFightIsHeardWithoutMovingTheRules) {
  for (const auto& [silentKey, heardKey] :
       {std::pair{"AssaultDrawn", "AssaultHeard"}, std::pair{"CounterDrawn", "CounterHeard"}}) {
    SCOPED_TRACE(heardKey);
    READ_SHARED_RUN(silent, silentKey);
    READ_SHARED_RUN(heard, heardKey);
    const RulesRun::SRunResult &reference = silent.result, &result = heard.result;
    EXPECT_EQ(result.hash, reference.hash);
    EXPECT_EQ(result.holder, reference.holder);
    EXPECT_EQ(WithoutSoundLines(result.log), reference.log);

    // The capture runs on the frames' clock: the level's time is all in it, from where the level began.
    const std::vector<int16_t> samples = ReadAudioCapture(heard.folder + "/fight.wav");
    ASSERT_FALSE(result.audioClock.empty());
    ASSERT_FALSE(samples.empty());
    const double seconds = double(samples.size() / 2) / 48000.0;
    EXPECT_GE(seconds, result.audioClock.back().second);
    EXPECT_GE(seconds, double(result.levelSteps) / 60.0 - 0.05);
  }
}

TEST(HeardRunTest, TheShotsAndTheBlastAreHeardAtTheirTimesOnTheMixerAndOnOpenAL) {
  READ_SHARED_RUN(heard, "AssaultHeard");
  const RulesRun::SRunResult& result = heard.result;
  const SAudioScore score = AudioScoreOf(result.log);
  {
    SCOPED_TRACE("headless mixer");
    const std::vector<int16_t> samples = ReadAudioCapture(heard.folder + "/fight.wav");
    // A shot over the blast leaves headroom: no sample of the capture at full scale.
    EXPECT_EQ(
        std::count_if(samples.begin(), samples.end(), [](int16_t s) { return s >= 32767 || s <= -32767; }),
        0);
    const std::vector<float> capture = AudioFloats(samples);
    const std::vector<float> effects = ReadAudioFloats(heard.folder + "/group-001.f32");
    const std::vector<float> ambience = ReadAudioFloats(heard.folder + "/group-002.f32");
    std::vector<std::pair<double, double>> windows;
    ExpectScoreHeard(capture, effects, score, result.audioClock, 0.1, &windows);
    // The harbour's sea and gulls play around the tactical camera high over the quay, and they are in the
    // capture: where the fight is silent, the mix is not.
    for (const auto& [from, to] : windows) {
      EXPECT_GT(AudioPeak(ambience, from, to), 0.005) << "ambience from " << from << " to " << to;
      EXPECT_GT(AudioPeak(capture, from, to), 0.005) << "capture from " << from << " to " << to;
    }
  }
  READ_SHARED_RUN(aloud, "AssaultAloud");
  const RulesRun::SRunResult& played = aloud.result;
  EXPECT_EQ(played.hash, result.hash);
  const std::vector<float> rendered = ReadAudioFloats(aloud.folder + "/rendered.f32");
  ASSERT_FALSE(rendered.empty()) << "no OpenAL loopback device";
  {
    SCOPED_TRACE("OpenAL");
    ExpectScoreHeard(rendered, rendered, AudioScoreOf(played.log), played.audioClock, 0.04);
  }
}

// Whatever else draws from the presentation's sequence (pictures taken of the fight, say), the fight sounds
// the same, its sea and gulls included: two captures are equal sample for sample.
TEST(HeardRunTest, TheHarbourSoundsAlikeWhateverElseDraws) {
  READ_SHARED_RUN(plain, "AssaultHeard");
  READ_SHARED_RUN(drawing, "AssaultHeardDrawing");
  std::vector<std::vector<int16_t>> captures;
  for (const SharedRun::SRun* run : {&plain, &drawing}) {
    captures.push_back(ReadAudioCapture(run->folder + "/fight.wav"));
    ASSERT_FALSE(captures.back().empty()) << run->folder;
  }
  ASSERT_EQ(captures[0].size(), captures[1].size());
  const auto differ = std::mismatch(captures[0].begin(), captures[0].end(), captures[1].begin());
  EXPECT_TRUE(differ.first == captures[0].end())
      << "first differing sample at " << double(differ.first - captures[0].begin()) / 2.0 / 48000.0 << " s";
}

// The soldiers' steps, with their figures in the driver's data: each step the log gives is heard in the
// effects group at its time as loud as its distance from the listener allows, wherever no shot or blast
// sounds and a voice is free for it (a footstep has six, each held while its effect of 0.3 s plays); where
// nothing of the score sounds, neither does the group. The fight's course, its steps and its shots come
// from the run itself.
TEST(HeardRunTest, EachFootstepIsHeardAtItsTime) {
  READ_SHARED_RUN(heard, "AssaultHeard");
  const RulesRun::SRunResult& result = heard.result;
  std::map<std::string, std::vector<float>> groups;
  groups["001"] = ReadAudioFloats(heard.folder + "/group-001.f32");
  const SAudioScore score = AudioScoreOf(result.log);
  std::vector<float> steps, away, shots = score.shots;
  for (const std::string& line : result.log) {
    if (const float t = AudioLogTime(line, " step at "); t >= 0.0f) {
      float x = 0, y = 0, z = 0, from = -1.0f;
      ASSERT_EQ(
          std::sscanf(line.c_str() + line.find(" step at "), " step at %f %f %f from %f", &x, &y, &z, &from),
          4)
          << line;
      steps.push_back(t);
      away.push_back(from);
    }
    if (const float t = AudioLogTime(line, " fired by "); t >= 0.0f) shots.push_back(t);
  }
  ASSERT_FALSE(steps.empty()) << "no footstep in the fight";
  // Every shot that lands was fired in its frame.
  for (float landed : score.shots)
    EXPECT_NE(std::find_if(shots.begin() + std::ptrdiff_t(score.shots.size()), shots.end(),
                           [&](float fired) { return std::fabs(fired - landed) < 0.05f; }),
              shots.end())
        << "shot landing at " << landed;
  // What sounds from when to when: a shot a second, a blast three, a step a third (its knock and scuff); a
  // line's time is its frame's, a frame after the sound started.
  std::vector<std::pair<float, float>> loud;
  for (float shot : shots) loud.emplace_back(shot - 0.1f, shot + 1.0f);
  for (float blast : score.blasts) loud.emplace_back(blast - 0.1f, blast + 3.0f);
  const auto nearLoud = [&](float from, float to) {
    for (const auto& [a, b] : loud)
      if (from < b && a < to) return true;
    return false;
  };
  const std::vector<float>& effects = groups["001"];
  // The footstep's reach, its sound element's distances scaled by the effects' 10: full level up to the
  // first, linearly down to nothing at the second.
  constexpr float kFull = 100.0f, kSilent = 700.0f;
  const auto share = [&](float from) { return std::clamp((kSilent - from) / (kSilent - kFull), 0.0f, 1.0f); };
  // The recording's peak at full level through the headless mixer.
  constexpr double kFullPeak = 0.18;
  int alone = 0;
  double weakest = 1.0;
  std::vector<double> levels;  // peak over share, of steps with at most one other within 0.4 s
  for (size_t i = 0; i < steps.size(); ++i) {
    // Steps in the 0.4 s before, whether they found a voice or not: fewer than six leave one free.
    size_t before = 0, near = 0;
    for (size_t j = 0; j < steps.size(); ++j) {
      before += j < i && steps[j] > steps[i] - 0.4f ? 1 : 0;
      near += j != i && std::fabs(steps[j] - steps[i]) < 0.4f ? 1 : 0;
    }
    if (before >= 6 || nearLoud(steps[i] - 0.05f, steps[i] + 0.2f) || share(away[i]) < 0.25f) continue;
    ++alone;
    const double at = AudioAtLevelTime(result.audioClock, steps[i]);
    const double peak = AudioPeak(effects, at - 0.05, at + 0.15);
    weakest = std::min(weakest, peak);
    // At a quarter of full level or more a step stands clear of 0.05.
    EXPECT_GT(peak, 0.05) << "step at " << steps[i] << ", " << away[i] << " from the listener";
    if (near <= 1) levels.push_back(peak / share(away[i]));
  }
  EXPECT_GT(alone, 0);
  // Steps are as loud as their distance allows: no louder (a reach of thousands plays them at full level
  // across the harbour), no softer.
  ASSERT_FALSE(levels.empty());
  std::nth_element(levels.begin(), levels.begin() + std::ptrdiff_t(levels.size() / 2), levels.end());
  EXPECT_NEAR(levels[levels.size() / 2], kFullPeak, 0.05) << "middle level of " << levels.size() << " steps";
  std::vector<std::pair<float, float>> sounding = loud;
  for (float step : steps) sounding.emplace_back(step - 0.05f, step + 0.35f);
  std::sort(sounding.begin(), sounding.end());
  float quietFrom = 0.2f;
  int quiet = 0;
  for (const auto& [start, end] : sounding) {
    if (start - quietFrom >= 0.2f) {
      ++quiet;
      const double from = AudioAtLevelTime(result.audioClock, quietFrom),
                   to = AudioAtLevelTime(result.audioClock, start);
      EXPECT_LT(AudioPeak(effects, from, to), 0.25 * weakest) << "between " << quietFrom << " and " << start;
    }
    quietFrom = std::max(quietFrom, end);
  }
  EXPECT_GT(quiet, 0);
}

}  // namespace

// What the mixer puts out for sounds of the back-end: gains, delays, roll-off and pan, checked at chosen
// samples against the formulas; and the same sources rendered by OpenAL's loopback device.
#include <AL/alc.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "engine/sound/fmodex/CSndSoundFMODEx.h"
#include "engine/sound/tests/SndFixture.h"

namespace {

// A machine without a sound card or sound server (CI) still opens a real device: OpenAL's wave-file
// driver, chosen by a configuration of our own written before the library first reads its settings (before
// any test runs). A caller's own configuration is left alone, and a machine with sound keeps its device.
bool HasSoundOutput() {
  std::error_code ec;
  if (std::filesystem::exists("/dev/snd", ec)) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  return std::getenv("PULSE_SERVER") != nullptr ||
         (runtime != nullptr && (std::filesystem::exists(std::filesystem::path(runtime) / "pulse", ec) ||
                                 std::filesystem::exists(std::filesystem::path(runtime) / "pipewire-0", ec)));
}

const bool g_waveDriverConfigured = [] {
  if (std::getenv("ALSOFT_CONF") != nullptr || std::getenv("ALSOFT_DRIVERS") != nullptr || HasSoundOutput())
    return false;
  ::setenv("ALSOFT_DRIVERS", "wave", 1);
  const std::filesystem::path folder = std::filesystem::temp_directory_path();
  const std::string stem = "sound_tests_" + std::to_string(::getpid());
  const std::string conf = (folder / (stem + ".conf")).string();
  const std::string wave = (folder / (stem + ".wav")).string();
  std::FILE* file = std::fopen(conf.c_str(), "w");
  if (file == nullptr) return false;
  std::fprintf(file, "[wave]\nfile = %s\n", wave.c_str());
  std::fclose(file);
  ::setenv("ALSOFT_CONF", conf.c_str(), 1);
  std::atexit([] {
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    const std::string stem = "sound_tests_" + std::to_string(::getpid());
    std::filesystem::remove(folder / (stem + ".conf"), ec);
    std::filesystem::remove(folder / (stem + ".wav"), ec);
  });
  return true;
}();

using SndTest::Constant;
using SndTest::SoundFixture;
using SndTest::Wave;

class SoundMixerTest : public SoundFixture {
 protected:
  void SetUp() override {
    SoundFixture::SetUp();
    Mount({{"sounds\\sine.wav", Wave(SndTest::Sine(1000.0f, 48000, 48000))},
           {"sounds\\flat.wav", Wave(Constant(16384, 4800))},
           {"sounds\\flat2.wav", Wave(Constant(16384, 4800))},
           {"sounds\\short.wav", Wave(SndTest::Sine(440.0f, 48000, 9600, 0.3f))}});
  }
  void StartMixer() {
    main_ = Start();
    main_->AddSoundDirectory("sounds\\");
  }
  CSndSound* Sound(const char* name, bool is3D) { return main_->CreateSound(name, is3D, 0, 8); }
  static float Rms(const std::vector<float>& samples, int channel) {
    double sum = 0.0;
    size_t n = 0;
    for (size_t i = size_t(channel); i < samples.size(); i += 2, ++n) sum += double(samples[i]) * samples[i];
    return n > 0 ? float(std::sqrt(sum / double(n))) : 0.0f;
  }
  CSndMainFMODEx* main_ = nullptr;
};

TEST_F(SoundMixerTest, VolumesMultiplyIntoThePeak) {
  StartMixer();
  struct Case {
    float volume, groupVolume, peak;
    bool muted;
  };
  const Case cases[] = {{0.5f, 0.5f, 0.25f, false}, {1.0f, 0.3f, 0.3f, false}, {0.8f, 1.0f, 0.8f, true}};
  for (const Case& c : cases) {
    CSndSound* sound = Sound("sine.wav", false);
    sound->SetVolume(c.volume);
    main_->GetGroup(0)->SetVolume(c.groupVolume);
    main_->GetGroup(0)->SetMuted(c.muted);
    ASSERT_TRUE(sound->Play(true, false, 0));
    Frame(800);
    const float expected = c.muted ? 0.0f : c.peak;
    EXPECT_NEAR(Peak(Out(), 0), expected, 0.001f);
    EXPECT_NEAR(Peak(Out(), 1), expected, 0.001f);
    // Sample 12 of a 1 kHz sine at 48 kHz is a quarter period: the peak itself.
    EXPECT_NEAR(Out()[2 * 12], expected, 0.001f);
    delete sound;
  }
}

TEST_F(SoundMixerTest, AStartDelayStartsAtItsSample) {
  StartMixer();
  Frame(800);
  const uint64_t clock = main_->GetDSPClock();
  ASSERT_EQ(clock, 800u);
  CSndSound* sound = Sound("flat.wav", false);
  ASSERT_TRUE(sound->Play(false, false, clock + 1000));
  Frame(800);
  EXPECT_EQ(Peak(Out(), 0), 0.0f);
  Frame(800);
  EXPECT_EQ(Out()[2 * 199], 0.0f);  // clock 1799
  EXPECT_EQ(Out()[2 * 200], 0.5f);  // clock 1800
  delete sound;
}

TEST_F(SoundMixerTest, RollOffAndPanFollowTheListener) {
  StartMixer();
  CMatMatrix43 listener;  // at the origin, forward +z, up +y: +x is to the right
  main_->SetListener(listener, 1.0f / 60.0f);
  struct Case {
    CMatVector3 position;
    bool linear;
    float minDistance, maxDistance;
    float left, right;
  };
  const float half = 0.5f * 0.5f;  // roll-off 0.5 of a signal of 0.5
  const Case cases[] = {
      {{0, 0, 30}, true, 10, 50, half, half},
      {{0, 0, 5}, true, 10, 50, 0.5f, 0.5f},
      {{0, 0, 60}, true, 10, 50, 0.0f, 0.0f},
      {{0, 0, 20}, false, 10, 50, 0.5f * 10.0f / 20.0f, 0.5f * 10.0f / 20.0f},
      {{0, 0, 90}, false, 10, 50, 0.5f * 10.0f / 50.0f, 0.5f * 10.0f / 50.0f},
      {{30, 0, 0}, true, 10, 50, 0.0f, half},   // to the right
      {{-30, 0, 0}, true, 10, 50, half, 0.0f},  // to the left
  };
  for (const Case& c : cases) {
    CSndSound* sound = Sound("flat.wav", true);
    sound->m_minDistance = c.minDistance;
    sound->m_maxDistance = c.maxDistance;
    sound->SetPosition(c.position);
    ASSERT_TRUE(sound->Play(true, c.linear, 0));
    Frame(800);
    EXPECT_NEAR(Out()[2 * 400], c.left, 1e-5f) << c.position.x << " " << c.position.z;
    EXPECT_NEAR(Out()[2 * 400 + 1], c.right, 1e-5f) << c.position.x << " " << c.position.z;
    delete sound;
  }
}

TEST_F(SoundMixerTest, PitchResamples) {
  StartMixer();
  CSndSound* sound = Sound("sine.wav", false);
  sound->m_pitch = 2.0f;
  ASSERT_TRUE(sound->Play(false, false, 0));
  Frame(800);
  // Twice the speed: a 2 kHz sine, its peak at sample 6 (a full-scale peak meets the master's ceiling).
  EXPECT_NEAR(Out()[2 * 6], 0.97f, 0.001f);
  EXPECT_NEAR(Out()[2 * 12], 0.0f, 0.001f);
  EXPECT_NEAR(sound->GetPlayPosition(), 1600.0f / 96000.0f, 1e-6f);
  delete sound;
}

TEST_F(SoundMixerTest, TheMasterNeverReachesFullScaleAndComesBackAfterAPeak) {
  StartMixer();
  // Four sounds of half scale at once would sum to twice full scale.
  std::vector<CSndSound*> sounds;
  for (const char* name : {"flat.wav", "flat2.wav", "flat.wav", "flat2.wav"}) {
    sounds.push_back(Sound(name, false));
    ASSERT_TRUE(sounds.back()->Play(false, false, 0));
  }
  Frame(800);
  EXPECT_LE(Peak(Out(), 0), 0.97f + 1e-6f);
  EXPECT_GT(Peak(Out(), 0), 0.96f);
  for (CSndSound* sound : sounds) delete sound;
  // Once the sum has gone, the gain comes back: half a second later a half-scale sound is itself again.
  for (int i = 0; i < 30; ++i) Frame(800);
  CSndSound* alone = Sound("flat.wav", false);
  ASSERT_TRUE(alone->Play(false, false, 0));
  Frame(800);
  EXPECT_NEAR(Out()[2 * 400], 0.5f, 0.001f);
  delete alone;
}

TEST_F(SoundMixerTest, DopplerShiftsThePitchByTheListenersMotion) {
  // The listener moves along +z at 34 units a second, a tenth of the speed of sound; the sound stands
  // ahead at z 100 or behind at z -100.
  struct Case {
    float level, z;
    float frames;  // source frames played in one frame of 800 samples
  };
  const Case cases[] = {
      {0.0f, 100.0f, 800.0f}, {1.0f, 100.0f, 880.0f}, {1.0f, -100.0f, 720.0f}, {0.5f, 100.0f, 840.0f}};
  for (const Case& c : cases) {
    StartMixer();
    CMatMatrix43 listener;
    main_->SetListener(listener, 1.0f / 60.0f);
    listener.translation.z = 34.0f / 60.0f;
    main_->SetListener(listener, 1.0f / 60.0f);
    CSndSound* sound = Sound("sine.wav", true);
    sound->m_maxDistance = 1000.0f;
    sound->m_dopplerLevel = c.level;
    sound->SetPosition({0, 0, c.z});
    ASSERT_TRUE(sound->Play(true, false, 0));
    Frame(800);
    EXPECT_NEAR(sound->GetPlayPosition() * 48000.0f, c.frames, 1.01f)
        << c.level << " " << c.z;  // whole frames
    delete sound;
    DestroySoundMain();
  }
}

TEST_F(SoundMixerTest, FastPitchesLoopShortSoundsWithinTheirFrames) {
  // Three frames stepped 2.5 at a time: every read wraps or interpolates across the loop point.
  const std::vector<int16_t> mono = {1000, 2000, 3000};
  const std::vector<int16_t> stereo = {1000, 1000, 2000, 2000, 3000, 3000};
  Mount({{"sounds\\tiny.wav", Wave(mono)}, {"sounds\\tiny2.wav", Wave(stereo, 48000, 2)}});
  StartMixer();
  for (const char* name : {"tiny.wav", "tiny2.wav"}) {
    for (bool is3D : {false, true}) {
      CSndSound* sound = main_->CreateSound(name, is3D, 0, 8);
      ASSERT_NE(sound, nullptr);
      sound->m_pitch = 2.5f;
      ASSERT_TRUE(sound->Play(true, false, 0));
      Frame(801);
      const float expected[5] = {1000, 2000, 3000, 2500, 2000};  // positions 0, 2.5, 2, 1.5, 1
      for (int i = 0; i < 5; ++i) EXPECT_NEAR(Out()[2 * i], expected[i] / 32768.0f, 1e-6f) << name << i;
      EXPECT_NEAR(Out()[2 * 800], 3000.0f / 32768.0f, 1e-6f) << name;  // 2000 frames on: position 2
      delete sound;
      DestroySoundMain();
      StartMixer();
    }
  }
}

TEST_F(SoundMixerTest, CaptureWritesTheOutputAsAWaveFile) {
  const std::string path = ::testing::TempDir() + "capture.wav";
  FmodStandIn::SetCapturePath(path);
  StartMixer();
  CSndSound* sound = Sound("flat.wav", false);
  ASSERT_TRUE(sound->Play(false, false, 0));
  Frame(800);
  delete sound;
  DestroySoundMain();
  FmodStandIn::SetCapturePath("");
  std::FILE* file = std::fopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  uint8_t bytes[48] = {};
  ASSERT_EQ(std::fread(bytes, 1, 48, file), 48u);
  std::fclose(file);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 4), "RIFF");
  EXPECT_EQ(bytes[40] | (bytes[41] << 8), 3200);  // 800 stereo 16-bit frames
  EXPECT_EQ(int16_t(bytes[44] | (bytes[45] << 8)), 16384);
}

class SoundOpenALTest : public SoundMixerTest {
 protected:
  void TearDown() override {
    SoundMixerTest::TearDown();
    FmodStandIn::SetFace(FmodStandIn::Face::kHeadless);
    FmodStandIn::SetOpenALLoopback(false);
  }
};

TEST_F(SoundOpenALTest, LoopbackRendersWhatTheMixerMixes) {
  // The mixer's own output of the sine first.
  StartMixer();
  CSndSound* sound = Sound("sine.wav", false);
  sound->SetVolume(0.5f);
  ASSERT_TRUE(sound->Play(true, false, 0));
  Frame(4096);
  const float mixed = Rms(Out(), 0);
  delete sound;
  DestroySoundMain();

  FmodStandIn::SetFace(FmodStandIn::Face::kOpenAL);
  FmodStandIn::SetOpenALLoopback(true);
  StartMixer();
  ASSERT_TRUE(main_->IsStarted());
  sound = Sound("sine.wav", false);
  sound->SetVolume(0.5f);
  ASSERT_TRUE(sound->Play(true, false, 0));
  main_->Update();
  std::vector<float> rendered;
  ASSERT_TRUE(FmodStandIn::RenderLoopback(4096, &rendered));
  EXPECT_NEAR(Rms(rendered, 0), mixed, 0.02f * mixed);
  EXPECT_NEAR(Rms(rendered, 1), mixed, 0.02f * mixed);
  delete sound;

  // A source to the listener's right is louder on the right.
  CSndSound* right = Sound("flat2.wav", true);
  right->m_minDistance = 1.0f;
  right->m_maxDistance = 100.0f;
  right->SetPosition({20, 0, 5});
  ASSERT_TRUE(right->Play(true, true, 0));
  for (int i = 0; i < 8; ++i) {
    main_->Update();
    ASSERT_TRUE(FmodStandIn::RenderLoopback(1024, &rendered));
  }
  EXPECT_GT(Rms(rendered, 1), 2.0f * Rms(rendered, 0));
  EXPECT_GT(Rms(rendered, 1), 0.01f);
  delete right;
}

TEST_F(SoundOpenALTest, LoopbackSourcesRollOffLinearlyAndSentencesQueueBackToBack) {
  Mount({{"sounds\\a.wav", Wave(Constant(1000, 5000))}, {"sounds\\b.wav", Wave(Constant(3000, 5000))}});
  FmodStandIn::SetFace(FmodStandIn::Face::kOpenAL);
  FmodStandIn::SetOpenALLoopback(true);
  StartMixer();
  ASSERT_TRUE(main_->IsStarted());
  // The same source inside the near distance and at 30 between 10 and 50: half the level, on both sides.
  std::vector<float> rendered;
  float levels[2][2] = {};
  const float distances[2] = {5.0f, 30.0f};
  for (int i = 0; i < 2; ++i) {
    CSndSound* sound = Sound("flat.wav", true);
    sound->m_minDistance = 10.0f;
    sound->m_maxDistance = 50.0f;
    sound->SetPosition({0, 0, distances[i]});
    ASSERT_TRUE(sound->Play(true, true, 0));
    main_->Update();
    ASSERT_TRUE(FmodStandIn::RenderLoopback(2048, &rendered));
    levels[i][0] = Rms(rendered, 0);
    levels[i][1] = Rms(rendered, 1);
    delete sound;
    main_->Update();
  }
  ASSERT_GT(levels[0][0], 0.05f);
  EXPECT_NEAR(levels[1][0] / levels[0][0], 0.5f, 0.01f);
  EXPECT_NEAR(levels[1][1] / levels[0][1], 0.5f, 0.01f);

  // Two entries of a playlist through the source's queue: a's level, then b's right after it.
  CSndStream* a = main_->CreateStreamFromFile("a.wav");
  CSndStream* b = main_->CreateStreamFromFile("b.wav");
  CSndPlaylist* list = main_->CreatePlaylist({a, b}, false);
  ASSERT_EQ(list->GetEntryCount(), 2u);
  ASSERT_TRUE(list->Play(false));
  main_->Update();
  std::vector<float> all;
  for (int i = 0; i < 12; ++i) {
    ASSERT_TRUE(FmodStandIn::RenderLoopback(1024, &rendered));
    all.insert(all.end(), rendered.begin(), rendered.end());
    main_->Update();
  }
  for (int channel : {0, 1}) {
    EXPECT_NEAR(all[2 * 100 + channel], 1000.0f / 32768.0f, 1e-4f);
    EXPECT_NEAR(all[2 * 4999 + channel], 1000.0f / 32768.0f, 1e-4f);
    EXPECT_NEAR(all[2 * 5000 + channel], 3000.0f / 32768.0f, 1e-4f);
    EXPECT_NEAR(all[2 * 9990 + channel], 3000.0f / 32768.0f, 1e-4f);
    EXPECT_NEAR(all[2 * 10100 + channel], 0.0f, 1e-6f);  // not looping: silent after the sentence
  }
  delete list;
  ReleaseSoundStream(a);
  ReleaseSoundStream(b);
}

TEST_F(SoundOpenALTest, ARealDevicePlaysWithoutError) {
  ALCdevice* device = alcOpenDevice(nullptr);
  if (device == nullptr) GTEST_SKIP() << "no audio device here";
  alcCloseDevice(device);
  FmodStandIn::SetFace(FmodStandIn::Face::kOpenAL);
  StartMixer();
  ASSERT_TRUE(main_->IsStarted());
  CSndSound* sound = Sound("short.wav", false);
  ASSERT_TRUE(sound->Play(false, false, 0));
  for (int i = 0; i < 12; ++i) {
    main_->Update();
    Win32::Sleep(17);
  }
  EXPECT_EQ(alcGetError(static_cast<ALCdevice*>(main_->GetOutputHandle())), ALC_NO_ERROR);
  delete sound;
}

}  // namespace

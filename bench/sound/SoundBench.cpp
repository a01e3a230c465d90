// One 60 Hz frame (800 samples at 48 kHz) of 48 3D channels and a stereo stream, in the headless mixer
// and in OpenAL Soft's loopback device; and MP3 and Ogg decoding against plain mpg123_read and ov_read
// loops over the same files; the DirectSound back-end filling a buffer from a second of 44.1 kHz
// 16-bit stereo WAVE; and one update of a level's ambient scene. The ratios and budgets are printed after
// the runs.
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <benchmark/benchmark.h>
#include <mpg123.h>
#include <vorbis/vorbisfile.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/BenchRatioReporter.h"
#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/fs/CFsFileSystem.h"
#include "code_shared/fs/CFsPak.h"
#include "engine/sound/CSndAmbientScene.h"
#include "engine/sound/dx8/CSndMainDX8.h"
#include "platform/dsound/DSoundStandIn.h"
#include "platform/fmod/Fmod.h"
#include "platform/fmod/FmodDecode.h"
#include "platform/fmod/FmodStandIn.h"
#include "platform/win32/WinKernel.h"
#include "tools/formats/CFmtAmbientSectionWriter.h"
#include "tools/formats/CFmtPakWriter.h"
#include "tools/soundsynth/CSynthWriters.h"

namespace {

// Output rate of both mixers, and also the rate of the hooked counter, so that one tick stands for
// one sample.
constexpr int kRate = 48000;
constexpr int kVoices = 48;
// 800 / 48000 s is one sixtieth of a second.
constexpr uint32_t kFrame = 800;

std::vector<int16_t> Tone(uint32_t frames, int channels, float hz) {
  // Samples are interleaved. Dividing the index by the channel count gives the frame, so all
  // channels of a frame get the same value: in stereo, samples 6 and 7 both belong to frame 3.
  std::vector<int16_t> samples(size_t(frames) * size_t(channels));
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = int16_t(9000.0f * std::sin(6.2831853f * hz * float(i / size_t(channels)) / float(kRate)));
  return samples;
}

// Voice i stands on a circle around the listener, between the distances.
FMOD_VECTOR VoicePosition(int i) {
  const float angle = 6.2831853f * float(i) / float(kVoices);
  // Seven distances from 5 to 29, all between the minimum of 1 and the maximum of 40 set on the
  // voices. With linear rolloff each voice is thus attenuated but none falls silent.
  const float radius = 5.0f + float(i % 7) * 4.0f;
  return {radius * std::cos(angle), 0.0f, radius * std::sin(angle)};
}

// A clock moved by hand. BM_MixerFrame adds one frame's worth of samples per iteration, so the
// mixer sees the same step however long the iteration really took.
int64_t g_ticks = 0;
int64_t BenchCounter() { return g_ticks; }

void BM_MixerFrame(benchmark::State& state) {
  // Installed before the system is created, so the system never sees the real clock first.
  Win32::SetPerformanceCounterHook(&BenchCounter, kRate);
  FmodStandIn::SetFace(FmodStandIn::Face::kHeadless);
  FMOD::System* system = nullptr;
  FMOD_System_Create(&system);
  // One channel for each voice and one for the music stream.
  system->init(kVoices + 1, 0, nullptr);
  const std::vector<uint8_t> voice = Synth::WriteWave(Tone(kRate, 1, 440.0f), kRate, 1);
  const std::vector<uint8_t> music = Synth::WriteWave(Tone(kRate * 2, 2, 220.0f), kRate, 2);
  FMOD_CREATESOUNDEXINFO info{};
  info.cbsize = sizeof(info);
  // With FMOD_OPENMEMORY the name argument is a bare pointer to the bytes, so the length has to be
  // given here. The same structure is used again for the music with its own length.
  info.length = unsigned(voice.size());
  FMOD::Sound* voiceSound = nullptr;
  system->createSound(reinterpret_cast<const char*>(voice.data()), FMOD_OPENMEMORY | FMOD_3D | FMOD_SOFTWARE,
                      &info, &voiceSound);
  info.length = unsigned(music.size());
  FMOD::Sound* musicSound = nullptr;
  system->createStream(reinterpret_cast<const char*>(music.data()), FMOD_OPENMEMORY | FMOD_2D | FMOD_SOFTWARE,
                       &info, &musicSound);
  for (int i = 0; i < kVoices; ++i) {
    FMOD::Channel* channel = nullptr;
    // Started paused, so that loop mode, position, distances and pitch are in place before the
    // first sample is mixed.
    system->playSound(FMOD_CHANNEL_FREE, voiceSound, true, &channel);
    const FMOD_VECTOR position = VoicePosition(i);
    // The voice is only one second long. Without the loop the channels would run out after about
    // sixty iterations and the rest would time an emptier mixer.
    channel->setMode(FMOD_LOOP_NORMAL | FMOD_3D_LINEARROLLOFF);
    channel->set3DAttributes(&position, nullptr);
    channel->set3DMinMaxDistance(1.0f, 40.0f);
    // Factors from 0.9 to 1.135, that is 43200 to 54480 Hz, so the voices run at different rates
    // and the mixer has to resample. The OpenAL benchmark sets the same factors as pitch.
    channel->setFrequency(float(kRate) * (0.9f + 0.005f * float(i)));
    channel->setPaused(false);
  }
  FMOD::Channel* stream = nullptr;
  system->playSound(FMOD_CHANNEL_FREE, musicSound, true, &stream);
  stream->setMode(FMOD_LOOP_NORMAL);
  stream->setPaused(false);
  for (auto _ : state) {
    g_ticks += kFrame;
    system->update();
    benchmark::DoNotOptimize(FmodStandIn::LastOutput().data());
  }
  system->release();
  Win32::SetPerformanceCounterHook(nullptr, 0);
}

void BM_OpenALLoopbackFrame(benchmark::State& state) {
  // The loopback calls belong to an extension and are fetched by name. Such a device renders only
  // when asked to, into memory, so no sound hardware sets the pace.
  auto openLoopback =
      reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
  auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
  ALCdevice* device = openLoopback != nullptr ? openLoopback(nullptr) : nullptr;
  if (device == nullptr || render == nullptr) {
    state.SkipWithError("no loopback device");
    return;
  }
  // Pairs of name and value, closed by a zero. They ask for stereo float output at 48 kHz and for
  // as many sources as the other mixer has channels.
  const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                               ALC_STEREO_SOFT,
                               ALC_FORMAT_TYPE_SOFT,
                               ALC_FLOAT_SOFT,
                               ALC_FREQUENCY,
                               kRate,
                               ALC_MONO_SOURCES,
                               kVoices,
                               ALC_STEREO_SOURCES,
                               1,
                               0};
  ALCcontext* context = alcCreateContext(device, attributes);
  alcMakeContextCurrent(context);
  // The counterpart of FMOD_3D_LINEARROLLOFF, so both mixers work out a gain from distance in the
  // same way.
  alDistanceModel(AL_LINEAR_DISTANCE_CLAMPED);
  const std::vector<int16_t> voice = Tone(kRate, 1, 440.0f);
  const std::vector<int16_t> music = Tone(kRate * 2, 2, 220.0f);
  ALuint buffers[2];
  alGenBuffers(2, buffers);
  // The size is in bytes, two for each 16-bit sample.
  alBufferData(buffers[0], AL_FORMAT_MONO16, voice.data(), ALsizei(voice.size() * 2), kRate);
  alBufferData(buffers[1], AL_FORMAT_STEREO16, music.data(), ALsizei(music.size() * 2), kRate);
  ALuint sources[kVoices + 1];
  alGenSources(kVoices + 1, sources);
  for (int i = 0; i < kVoices; ++i) {
    const FMOD_VECTOR p = VoicePosition(i);
    alSourcei(sources[i], AL_BUFFER, ALint(buffers[0]));
    alSourcei(sources[i], AL_LOOPING, AL_TRUE);
    // OpenAL's axes are right-handed and FMOD's are left-handed by default. Turning z round puts
    // each voice in the same place around the listener in both.
    alSource3f(sources[i], AL_POSITION, p.x, p.y, -p.z);
    alSourcef(sources[i], AL_REFERENCE_DISTANCE, 1.0f);
    alSourcef(sources[i], AL_MAX_DISTANCE, 40.0f);
    alSourcef(sources[i], AL_PITCH, 0.9f + 0.005f * float(i));
  }
  alSourcei(sources[kVoices], AL_BUFFER, ALint(buffers[1]));
  alSourcei(sources[kVoices], AL_LOOPING, AL_TRUE);
  alSourcePlayv(kVoices + 1, sources);
  // Room for 800 stereo frames; the render call counts frames, not floats.
  std::vector<float> out(kFrame * 2);
  for (auto _ : state) {
    render(device, out.data(), ALCsizei(kFrame));
    benchmark::DoNotOptimize(out.data());
  }
  // The order matters: a buffer cannot be deleted while a source still uses it, and a context
  // should not be current when it is destroyed. The device goes last.
  alSourceStopv(kVoices + 1, sources);
  alDeleteSources(kVoices + 1, sources);
  alDeleteBuffers(2, buffers);
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(context);
  alcCloseDevice(device);
}

// Thirty seconds of stereo music at 44.1 kHz.
const std::vector<int16_t>& Music() {
  static const std::vector<int16_t> music = Tone(44100 * 30, 2, 330.0f);
  return music;
}
const std::vector<uint8_t>& Mp3() {
  // Encoded once and kept, so FmodDecode and the plain mpg123 loop work on the same bytes.
  static const std::vector<uint8_t> bytes = Synth::EncodeMp3(Music(), 44100, 2);
  return bytes;
}
const std::vector<uint8_t>& Ogg() {
  static const std::vector<uint8_t> bytes = Synth::EncodeOgg(Music(), 44100, 2);
  return bytes;
}

void BM_DecodeMp3(benchmark::State& state) {
  for (auto _ : state) {
    // A new result in each iteration, so the growth of the sample memory is timed here as it is in
    // the plain loop.
    FmodDecode::Pcm pcm;
    FmodDecode::DecodeMp3(Mp3().data(), Mp3().size(), &pcm);
    benchmark::DoNotOptimize(pcm.samples.data());
  }
}

void BM_Mpg123ReadLoop(benchmark::State& state) {
  mpg123_init();
  for (auto _ : state) {
    mpg123_handle* handle = mpg123_new(nullptr, nullptr);
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    mpg123_open_feed(handle);
    // The whole file is fed at once. When it is used up, mpg123_read reports that it needs more,
    // and that ends the loop below.
    mpg123_feed(handle, Mp3().data(), Mp3().size());
    std::vector<int16_t> samples;
    unsigned char buffer[16384];
    size_t done = 0;
    int result = MPG123_OK;
    do {
      // The first read usually returns MPG123_NEW_FORMAT to announce the format, possibly with no
      // data, so that result has to continue the loop. The count in done is in bytes, hence the
      // halving for samples.
      result = mpg123_read(handle, buffer, sizeof(buffer), &done);
      const size_t base = samples.size();
      samples.resize(base + done / 2);
      if (done > 0) std::memcpy(samples.data() + base, buffer, done);
    } while (result == MPG123_OK || result == MPG123_NEW_FORMAT);
    mpg123_delete(handle);
    benchmark::DoNotOptimize(samples.data());
  }
}

void BM_DecodeOgg(benchmark::State& state) {
  for (auto _ : state) {
    FmodDecode::Pcm pcm;
    FmodDecode::DecodeOgg(Ogg().data(), Ogg().size(), &pcm);
    benchmark::DoNotOptimize(pcm.samples.data());
  }
}

void BM_OvReadLoop(benchmark::State& state) {
  for (auto _ : state) {
    // ov_open wants a FILE, so the bytes in memory are wrapped in one. The cast only removes const
    // for the signature; the mode is read-only.
    FILE* memory = fmemopen(const_cast<uint8_t*>(Ogg().data()), Ogg().size(), "rb");
    OggVorbis_File file;
    ov_open(memory, &file, nullptr, 0);
    std::vector<int16_t> samples;
    char buffer[16384];
    int section = 0;
    long got = 0;
    // The three numbers ask for little-endian, 16-bit, signed samples. The call returns bytes,
    // zero at the end and a negative value on an error, and both of the latter stop the loop.
    while ((got = ov_read(&file, buffer, sizeof(buffer), 0, 2, 1, &section)) > 0) {
      const size_t base = samples.size();
      samples.resize(base + size_t(got) / 2);
      std::memcpy(samples.data() + base, buffer, size_t(got));
    }
    ov_clear(&file);  // closes the memory file
    benchmark::DoNotOptimize(samples.data());
  }
}

// A loose WAVE file, read byte by byte through the multimedia-file I/O buffer into the locked buffer.
void BM_FillBufferFromWave(benchmark::State& state) {
  FmodStandIn::SetFace(FmodStandIn::Face::kHeadless);
  static const std::vector<uint8_t> wave = Synth::WriteWave(Tone(44100, 2, 440.0f), 44100, 2);
  // The process id keeps runs at the same time out of each other's folder.
  const std::string folder = "/tmp/bench_sound_" + std::to_string(::getpid()) + "/";
  std::system(("mkdir -p " + folder).c_str());
  if (FILE* file = std::fopen((folder + "second.wav").c_str(), "wb")) {
    std::fwrite(wave.data(), 1, wave.size(), file);
    std::fclose(file);
  }
  CreateSoundMain(kSndMainDirectSound, nullptr);
  // Null if no sound main was made or if it is of another kind, in which case there is nothing to
  // measure.
  auto* main = dynamic_cast<CSndMainDX8*>(CSndMain::Get());
  if (main == nullptr) {
    state.SkipWithError("no DirectSound back-end");
    return;
  }
  // The directory is added before the load, which names the file without its folder.
  main->AddSoundDirectory(folder);
  main->LoadSoundTemplates("second.wav", 1, 1, false, 0);
  auto* soundTemplate = static_cast<CSndSoundTemplateDX8*>(main->FindTemplate("second.wav"));
  IDirectSoundBuffer* buffer = soundTemplate != nullptr ? DSoundStandIn::Buffers().front() : nullptr;
  // One second is 44100 frames of 2 channels of 2 bytes, 176400 bytes. Another size means that
  // this is not the buffer of the test file.
  if (buffer == nullptr || DSoundStandIn::State(buffer).bytes != 176400u) {
    state.SkipWithError("no buffer of the second");
  } else {
    for (auto _ : state) benchmark::DoNotOptimize(soundTemplate->FillBuffer(buffer));
  }
  DestroySoundMain();
  std::system(("rm -rf " + folder).c_str());
}

// 200 placed sounds of two channels each (a continuous pair and weighted one-shots) on the mixer back-end,
// ten of them around the listener, the rest far apart: one scene update, the mixer left out.
void BM_AmbientSceneUpdate(benchmark::State& state) {
  // Nothing moves the counter in this benchmark. The scene's time comes from the step passed to
  // Update.
  Win32::SetPerformanceCounterHook(&BenchCounter, kRate);
  FmodStandIn::SetFace(FmodStandIn::Face::kHeadless);
  CFmtPakWriter writer;
  const std::vector<uint8_t> tone = Synth::WriteWave(Tone(4800, 1, 330.0f), kRate, 1);
  writer.AddFile("sounds\\a.wav", std::string(tone.begin(), tone.end()));
  writer.AddFile("sounds\\b.wav", std::string(tone.begin(), tone.end()));
  const std::string pakBytes = writer.Write(false);
  // The bytes and the pak are locals of the whole function, so both outlast the sound main and the
  // unmounting at the end.
  CFsPak pak(pakBytes.data(), pakBytes.size(), false);
  CFsFileSystem::Instance().MountPak(&pak);
  CreateSoundMain(kSndMainFMOD, nullptr);
  CSndMain* main = CSndMain::Get();
  main->AddSoundDirectory("sounds\\");
  CFmtAmbientSection section;
  CFmtAmbientTemplate place{"place", 50.0f, false, 0, {}};
  CFmtAmbientChannel loop;
  loop.maxDistance = 40.0f;
  loop.entries = {{1.0f, "a.wav"}, {1.0f, "b.wav"}};
  // A copy of the continuous channel with the same two files, changed by a delay of 0.5 to 2
  // seconds, a spread and a weight of 3 to 1 for the second file.
  CFmtAmbientChannel shots = loop;
  shots.minDelay = 0.5f;
  shots.maxDelay = 2.0f;
  shots.spread = 2;
  shots.entries[1].weight = 3.0f;
  place.channels = {loop, shots};
  section.templates = {place};
  for (uint32_t i = 0; i < 200; ++i) {
    // The first ten stand at x from 0 to 27, at most 15 from the listener at 12 and so within the
    // channels' distance of 40. The others begin at 3000 and are far out of reach.
    const float x = i < 10 ? float(i) * 3.0f : 1000.0f + float(i) * 200.0f;
    section.instances.push_back({i, "p" + std::to_string(i), "place", {x, 0.0f, 0.0f}, 1.0f});
  }
  const std::vector<uint8_t> bytes = CFmtAmbientSectionWriter::Write(section);
  CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
  {
    // The inner block ends the scene's life before DestroySoundMain takes away the sound main it
    // was used with.
    CSndAmbientScene scene(in, 0);
    CMatMatrix43 listener;
    listener.translation = CMatVector3(12.0f, 0.0f, 0.0f);
    main->SetListener(listener, 1.0f / 60.0f);
    // One update ahead of the loop, so that whatever the first one has to set up is not timed.
    scene.Update(1.0f / 60.0f);
    if (scene.GetInstances().size() != 200) state.SkipWithError("the scene did not read");
    for (auto _ : state) scene.Update(1.0f / 60.0f);
  }
  DestroySoundMain();
  // The pak is unmounted only after the sound main, which read its files from there, is gone.
  CFsFileSystem::Instance().UnmountPak(&pak);
}

// Five repetitions each; the ratios use the fastest CPU time, which other work on a shared machine disturbs
// least.
BENCHMARK(BM_MixerFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_OpenALLoopbackFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_DecodeMp3)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_Mpg123ReadLoop)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_DecodeOgg)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_OvReadLoop)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_FillBufferFromWave)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_AmbientSceneUpdate)->Unit(benchmark::kMicrosecond)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  BenchRatioReporter reporter(true);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto ratio = [&](const char* ours, const char* theirs, double budget) {
    auto a = reporter.times.find(ours), b = reporter.times.find(theirs);
    // Prints nothing when either benchmark did not run, for instance because a filter left it out,
    // or when its time cannot serve as a divisor.
    if (a == reporter.times.end() || b == reporter.times.end() || b->second <= 0) return;
    std::printf("%s / %s time: %.2fx (budget %.2fx)\n", ours, theirs, a->second / b->second, budget);
  };
  ratio("BM_MixerFrame", "BM_OpenALLoopbackFrame", 1.5);
  ratio("BM_DecodeMp3", "BM_Mpg123ReadLoop", 1.1);
  ratio("BM_DecodeOgg", "BM_OvReadLoop", 1.1);
  // The budgets of this one and the next are absolute and not ratios. The factor 1e-3 turns
  // microseconds into milliseconds: 500 prints as 0.5.
  auto fill = reporter.times.find("BM_FillBufferFromWave");
  if (fill != reporter.times.end())
    std::printf("BM_FillBufferFromWave: %.3f ms (budget 1 ms)\n", fill->second * 1e-3);
  auto ambient = reporter.times.find("BM_AmbientSceneUpdate");
  if (ambient != reporter.times.end())
    std::printf("BM_AmbientSceneUpdate: %.4f ms (budget 0.05 ms)\n", ambient->second * 1e-3);
  return 0;
}

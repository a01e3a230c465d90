// The DirectSound back-end on the DirectSound stand-in: start-up values, buffer pools and voices, volume
// and frequency, lost buffers, 3D records; and the WAVE reader over good and damaged files.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "engine/sound/dx8/CSndMainDX8.h"
#include "engine/sound/tests/SndFixture.h"
#include "platform/dsound/DSoundStandIn.h"
#include "platform/win32/WinResource.h"

namespace {

using SndTest::Constant;
using SndTest::SoundFixture;

// With the defaults a sample takes 2 bytes and a second 44100, which the expected lengths below
// are worked out from.
std::vector<uint8_t> WaveBytes(const std::vector<int16_t>& samples, int rate = 22050, int channels = 1,
                               int bits = 16) {
  return Synth::WriteWave(samples, rate, channels, bits);
}

// WAVE fields are little-endian, so the low byte goes first whatever the host's byte order. The
// caller must leave room for both bytes; nothing is checked here.
void Put16(std::vector<uint8_t>& bytes, size_t at, uint16_t value) {
  bytes[at] = uint8_t(value);
  bytes[at + 1] = uint8_t(value >> 8);
}
void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = uint8_t(value >> (8 * i));
}

// A WAVE of 32-bit float samples (format tag 3) with an 18-byte header and `extra` bytes after it.
std::vector<uint8_t> NonPcmWave(const std::vector<uint8_t>& extra, uint32_t dataBytes) {
  // The sum follows the layout: RIFF header 12, chunk header 8, format 18 plus the extra bytes,
  // chunk header 8, data. The extra bytes therefore start at 38, the data chunk at 38 plus their
  // count, and the samples 8 bytes later, at 46 when there are none.
  std::vector<uint8_t> bytes(12 + 8 + 18 + extra.size() + 8 + dataBytes, 0);
  std::memcpy(bytes.data(), "RIFFxxxxWAVEfmt ", 16);
  Put32(bytes, 4, uint32_t(bytes.size() - 8));
  Put32(bytes, 16, uint32_t(18 + extra.size()));
  Put16(bytes, 20, 3);
  Put16(bytes, 22, 1);
  Put32(bytes, 24, 22050);
  // 22050 frames of 4 bytes each make 88200 bytes a second; the length expected of odd.wav is
  // divided by this.
  Put32(bytes, 28, 88200);
  Put16(bytes, 32, 4);
  Put16(bytes, 34, 32);
  Put16(bytes, 36, uint16_t(extra.size()));
  if (!extra.empty()) std::memcpy(bytes.data() + 38, extra.data(), extra.size());
  const size_t data = 38 + extra.size();
  std::memcpy(bytes.data() + data, "data", 4);
  Put32(bytes, data + 4, dataBytes);
  return bytes;
}

// Gives each test a real folder of WAVE files on disk and puts the device's failure switches back
// afterwards. Tests create the sound main themselves through StartDX8, so that archives and output
// settings can be prepared first.
class SoundDX8Test : public SoundFixture {
 protected:
  void SetUp() override {
    SoundFixture::SetUp();
    DSoundStandIn::ClearCallLog();
    // The process id keeps test processes that run side by side from writing into, or deleting,
    // each other's folder.
    m_folder = ::testing::TempDir() + "dx8_" + std::to_string(getpid()) + "/";
    std::system(("mkdir -p " + m_folder).c_str());
    Write("tone.wav", WaveBytes(Constant(10000, 22050)));
    Write("Mixed.WAV", WaveBytes(Constant(10000, 2205)));
    // No samples at all, so the buffer made from it shows the fill value for 8-bit sound.
    Write("byte.wav", WaveBytes(Constant(0, 0), 11025, 1, 8));
    Write("odd.wav", NonPcmWave({1, 2, 3, 4, 5, 6}, 512));
  }
  void TearDown() override {
    // These switches are static and would otherwise carry over into the next test, for example
    // making its buffers fail to restore.
    DSoundStandIn::SetNewBuffersLost(false);
    DSoundStandIn::SetRestoreFailures(0);
    DSoundStandIn::Set3DFails(false);
    SoundFixture::TearDown();
    FmodStandIn::SetFace(FmodStandIn::Face::kHeadless);
    FmodStandIn::SetOpenALLoopback(false);
    std::system(("rm -rf " + m_folder).c_str());
  }
  void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    // The stream is a temporary, so the file is flushed and closed when this statement ends and
    // can be opened straight away.
    std::ofstream(m_folder + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  // Makes the DirectSound main through the common factory and lets it search the test folder. It
  // uses EXPECT because ASSERT cannot be used in a function that returns a value; on a wrong type
  // the caller gets null.
  CSndMainDX8* StartDX8() {
    CreateSoundMain(kSndMainDirectSound, nullptr);
    auto* main = dynamic_cast<CSndMainDX8*>(CSndMain::Get());
    EXPECT_NE(main, nullptr);
    if (main != nullptr) main->AddSoundDirectory(m_folder);
    return main;
  }
  // Matches any part of a log entry, so a caller may give just the start of a line. The text after
  // a number matters: "flags=1 bytes" does not match an entry with flags=17.
  static bool Logged(const std::string& line) {
    for (const std::string& entry : DSoundStandIn::CallLog())
      if (entry.find(line) != std::string::npos) return true;
    return false;
  }
  std::string m_folder;
};

TEST_F(SoundDX8Test, StartUpSetsThePrimaryFormatAndReadsTheListener) {
  CSndMainDX8* main = StartDX8();
  ASSERT_NE(main, nullptr);
  EXPECT_TRUE(Logged("SetCooperativeLevel 2"));
  EXPECT_TRUE(Logged("CreateSoundBuffer size=36 flags=1 bytes=0"));
  EXPECT_TRUE(Logged("CreateSoundBuffer size=36 flags=17 bytes=0"));
  // The sizes follow from the format: 2 channels of 16 bits align to 4 bytes, and 22050 of those
  // make 88200 bytes a second.
  EXPECT_TRUE(Logged("SetFormat tag=1 channels=2 rate=22050 bytes=88200 align=4 bits=16"));
  const DS3DLISTENER& listener = main->GetListenerRecord();
  EXPECT_EQ(listener.dwSize, 64u);
  EXPECT_EQ(listener.vOrientFront.z, 1.0f);
  EXPECT_EQ(main->GetOutputHandle(), main->GetDevice());
  EXPECT_EQ(main->GetDSPClock(), 0u);
  EXPECT_EQ(main->GetOutputRate(), 48000.0f);
  // This back-end gives null for streams and playlists, even when the file exists, so callers must
  // be ready for it.
  EXPECT_EQ(main->CreateStreamFromFile("tone.wav"), nullptr);
  EXPECT_EQ(main->CreatePlaylist({}, false), nullptr);
}

TEST_F(SoundDX8Test, TemplatesAreTwoDimensionalAndSoundsTakeThreeBuffers) {
  CSndMainDX8* main = StartDX8();
  // The caller's 3D flag and limit are not used.
  CSndSoundTemplate* soundTemplate = main->GetSoundTemplate("tone.wav", true, 0, 5);
  ASSERT_NE(soundTemplate, nullptr);
  EXPECT_FALSE(soundTemplate->Is3D());
  // The pool here is as large as the last argument, 5; CreateSound below passes 9 and still gets
  // 3.
  EXPECT_EQ(static_cast<CSndSoundTemplateDX8*>(soundTemplate)->GetSlotCount(), 5u);
  EXPECT_EQ(soundTemplate->GetSampleRate(), 22050);
  EXPECT_FLOAT_EQ(soundTemplate->GetLength(), 1.0f);  // 44100 bytes at 44100 a second
  EXPECT_TRUE(Logged("CreateSoundBuffer size=36 flags=160 bytes=44100 tag=1 channels=1 rate=22050 bits=16"));
  // Names are compared without regard to case, so this finds the same template and adds a
  // reference. Two releases are then needed before the template is gone.
  EXPECT_EQ(main->GetSoundTemplate("TONE.wav", false, 0, 1), soundTemplate);
  EXPECT_EQ(soundTemplate->GetRefCount(), 2);
  ReleaseSoundTemplate(soundTemplate);
  ReleaseSoundTemplate(soundTemplate);
  EXPECT_EQ(main->FindTemplate("tone.wav"), nullptr);

  CSndSound* sound = main->CreateSound("Mixed.WAV", true, 0, 9);
  ASSERT_NE(sound, nullptr);
  auto* mixed = static_cast<CSndSoundTemplateDX8*>(main->FindTemplate("mixed.wav"));
  ASSERT_NE(mixed, nullptr);
  EXPECT_FALSE(mixed->Is3D());
  EXPECT_EQ(mixed->GetSlotCount(), 3u);
  // 2205 samples of 2 bytes are 4410 bytes, a tenth of the 44100 played in a second.
  EXPECT_FLOAT_EQ(mixed->GetLength(), 0.1f);
  delete sound;
  // Names that leave the sound folders are not looked for; missing ones are not found.
  EXPECT_EQ(main->CreateSound("../tone.wav", false, 0, 1), nullptr);
  EXPECT_EQ(main->CreateSound("none.wav", false, 0, 1), nullptr);
}

TEST_F(SoundDX8Test, VoicesComeFromThePoolUpToTheLimit) {
  CSndMainDX8* main = StartDX8();
  // Starts with no slots and a limit of 3, so the buffers must come from Play as they are needed.
  ASSERT_TRUE(main->LoadSoundTemplates("tone.wav", 0, 3, false, 0));
  auto* pool = static_cast<CSndSoundTemplateDX8*>(main->FindTemplate("tone.wav"));
  ASSERT_EQ(pool->GetSlotCount(), 0u);
  std::vector<CSndSound*> sounds;
  // Creating a sound takes no slot, so four can exist over a pool limited to three; the limit
  // applies when they play.
  for (int i = 0; i < 4; ++i) sounds.push_back(pool->CreateSound());
  // Stopping a sound that never played reaches no slot (there is none yet).
  sounds[0]->Stop(0);
  // The sounds loop, so none can end by itself and free a slot while the limit is being tested.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(sounds[size_t(i)]->Play(true, false, 0)) << i;
  EXPECT_EQ(pool->GetSlotCount(), 3u);
  EXPECT_FALSE(sounds[3]->Play(true, false, 0));  // all three play: the limit
  sounds[1]->Stop(0);
  EXPECT_FALSE(sounds[1]->IsPlaying());
  ASSERT_TRUE(sounds[3]->Play(true, false, 0));  // takes sound 1's buffer
  EXPECT_EQ(static_cast<CSndSoundDX8*>(sounds[3])->GetVoice().slot, 1);
  // The old handle no longer reaches the buffer it lost.
  sounds[1]->Stop(0);
  EXPECT_TRUE(sounds[3]->IsPlaying());
  // Deleting the sound that lost its slot must not stop the new owner either.
  delete sounds[1];
  EXPECT_TRUE(sounds[3]->IsPlaying());
  // Muting stops every buffer and refuses to play.
  main->SetMuted(true);
  // Sound 1 is left out because it has been deleted.
  for (CSndSound* sound : {sounds[0], sounds[2], sounds[3]}) EXPECT_FALSE(sound->IsPlaying());
  EXPECT_FALSE(sounds[0]->Play(false, false, 0));
  main->SetMuted(false);
  EXPECT_TRUE(sounds[0]->Play(false, false, 0));
  for (CSndSound* sound : {sounds[0], sounds[2], sounds[3]}) delete sound;
}

TEST_F(SoundDX8Test, VolumeAndPitchReachTheBufferAndTheMixer) {
  CSndMainDX8* main = StartDX8();
  CSndSound* sound = main->CreateSound("tone.wav", false, 0, 1);
  ASSERT_NE(sound, nullptr);
  sound->SetVolume(0.5f);
  sound->m_pitch = 1.5f;
  ASSERT_TRUE(sound->Play(true, false, 0));
  // The first sound played takes the first buffer of the pool, so its state can be read from index
  // 0.
  IDirectSoundBuffer* buffer = DSoundStandIn::Buffers()[0];
  DSoundStandIn::BufferState state = DSoundStandIn::State(buffer);
  // The expected volumes above zero lie on a line, 4000 * (volume - 1): 0.5 gives -2000 and 0.25
  // gives -3000. Zero does not follow it and drops to -10000.
  EXPECT_EQ(state.volume, -2000);
  // The file's rate times the pitch: 22050 * 1.5 = 33075.
  EXPECT_EQ(state.frequency, 33075u);
  EXPECT_TRUE(state.playing);
  EXPECT_TRUE(state.looping);
  // -2000 hundredths of a decibel: a tenth of the amplitude.
  Frame(800);
  // The output is interleaved stereo, so index 2 * 400 is the left sample of frame 400 and the
  // next one the right. A mono sound reaches both at the same level, here about 0.0305.
  EXPECT_NEAR(Out()[2 * 400], 0.1f * 10000.0f / 32768.0f, 1e-4f);
  EXPECT_NEAR(Out()[2 * 400 + 1], 0.1f * 10000.0f / 32768.0f, 1e-4f);
  // A change keeps the mapping Play uses; 0 is silence.
  struct Case {
    float volume;
    int32_t expected;
  };
  for (const Case& c : {Case{0.5f, -2000}, Case{1.0f, 0}, Case{0.25f, -3000}, Case{0.0f, -10000}}) {
    sound->SetVolume(c.volume);
    EXPECT_EQ(DSoundStandIn::State(buffer).volume, c.expected) << c.volume;
  }
  sound->m_pitch = 0.5f;
  // Setting m_pitch changes just the field; ApplyPitch carries it to a buffer that is already
  // playing, here 22050 * 0.5 = 11025.
  sound->ApplyPitch();
  EXPECT_EQ(DSoundStandIn::State(buffer).frequency, 11025u);
  delete sound;
}

// Float samples, and extensible 24-bit ones, play as the mixer plays their files: a quarter of full scale.
TEST_F(SoundDX8Test, FloatAndExtensibleBuffersPlayAtTheirLevel) {
  // At 48000 a second, the rate the main reports for its output, this is a tenth of a second, well
  // beyond the 800 frames rendered for each sound.
  const uint32_t frames = 4800;
  std::vector<uint8_t> floats = NonPcmWave({}, frames * 4);
  Put32(floats, 24, 48000);
  Put32(floats, 28, 48000 * 4);
  const float quarter = 0.25f;
  // Without extra bytes the samples start at 46.
  for (uint32_t i = 0; i < frames; ++i) std::memcpy(floats.data() + 46 + 4 * i, &quarter, 4);
  // 24-bit mono under an extensible header: "fmt " of 40 bytes, subformat PCM.
  std::vector<uint8_t> wide(12 + 8 + 40 + 8 + frames * 3, 0);
  std::memcpy(wide.data(), "RIFFxxxxWAVEfmt ", 16);
  Put32(wide, 4, uint32_t(wide.size() - 8));
  Put32(wide, 16, 40);
  Put16(wide, 20, 0xFFFE);
  Put16(wide, 22, 1);
  Put32(wide, 24, 48000);
  Put32(wide, 28, 48000 * 3);
  Put16(wide, 32, 3);
  Put16(wide, 34, 24);
  // The 22 extra bytes are what a 40-byte format chunk has left after its first 18.
  Put16(wide, 36, 22);
  Put16(wide, 38, 24);
  Put32(wide, 40, 4);
  const uint8_t pcm[16] = {1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
  std::memcpy(wide.data() + 44, pcm, 16);
  std::memcpy(wide.data() + 60, "data", 4);
  Put32(wide, 64, frames * 3);
  // Samples are little-endian, so the third byte is the highest; the two below it stay 0.
  for (uint32_t i = 0; i < frames; ++i) wide[68 + 3 * i + 2] = 0x20;  // 0x200000 of 0x800000
  Write("float.wav", floats);
  Write("wide.wav", wide);
  CSndMainDX8* main = StartDX8();
  for (const char* name : {"float.wav", "wide.wav"}) {
    CSndSound* sound = main->CreateSound(name, false, 0, 1);
    ASSERT_NE(sound, nullptr) << name;
    ASSERT_TRUE(sound->Play(false, false, 0)) << name;
    Frame(800);
    EXPECT_NEAR(Out()[2 * 400], 0.25f, 1e-3f) << name;
    delete sound;
    // Renders once more with the sound gone, so the next file is measured by itself.
    Frame(800);
  }
}

TEST_F(SoundDX8Test, BuffersAreHeardThroughOpenAL) {
  // The output is chosen before the sound main is created; TearDown sets it back for the tests
  // that follow.
  FmodStandIn::SetFace(FmodStandIn::Face::kOpenAL);
  FmodStandIn::SetOpenALLoopback(true);
  CSndMainDX8* main = StartDX8();
  ASSERT_NE(main, nullptr);
  CSndSound* sound = main->CreateSound("tone.wav", false, 0, 1);
  sound->SetVolume(0.5f);
  ASSERT_TRUE(sound->Play(true, false, 0));
  main->Update();
  std::vector<float> rendered;
  // The samples are taken from the OpenAL side here, not from Out(), and must show the same level
  // as in the mixer test above: a tenth of 10000 / 32768.
  ASSERT_TRUE(FmodStandIn::RenderLoopback(1024, &rendered));
  EXPECT_NEAR(rendered[2 * 500], 0.1f * 10000.0f / 32768.0f, 1e-4f);
  EXPECT_NEAR(rendered[2 * 500 + 1], 0.1f * 10000.0f / 32768.0f, 1e-4f);
  delete sound;
}

TEST_F(SoundDX8Test, ThreeDimensionalSoundsCarryTheirRecordAndPlace) {
  CSndMainDX8* main = StartDX8();
  ASSERT_TRUE(main->LoadSoundTemplates("tone.wav", 1, 2, true, 0));
  auto* pool = static_cast<CSndSoundTemplateDX8*>(main->FindTemplate("tone.wav"));
  // Loading with the 3D flag adds the 3D control to the volume and frequency controls.
  EXPECT_EQ(pool->GetFlags(), DWORD(DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRL3D));
  auto* sound = static_cast<CSndSoundDX8*>(pool->CreateSound());
  // These are the values a sound starts with before anything is set, and the distances then change
  // from 0 and 10 to 2 and 40.
  const DS3DBUFFER& record = sound->Get3DRecord();
  EXPECT_EQ(record.dwSize, 64u);
  EXPECT_EQ(record.dwInsideConeAngle, 360u);
  EXPECT_EQ(record.dwOutsideConeAngle, 360u);
  EXPECT_EQ(record.vConeOrientation.z, 1.0f);
  EXPECT_EQ(record.lConeOutsideVolume, 1);
  EXPECT_EQ(record.flMinDistance, 0.0f);
  EXPECT_EQ(record.flMaxDistance, 10.0f);
  EXPECT_EQ(record.dwMode, DWORD(DS3DMODE_NORMAL));
  sound->m_minDistance = 2.0f;
  sound->m_maxDistance = 40.0f;
  // The two distance fields are plain members; this call passes them on. Nothing plays yet, so the
  // distances and the position are kept and reach the buffer with Play.
  sound->ApplyDistances();
  sound->SetPosition({3, 0, 4});
  ASSERT_TRUE(sound->Play(false, false, 0));
  IDirectSoundBuffer* buffer = DSoundStandIn::Buffers()[0];
  DSoundStandIn::BufferState state = DSoundStandIn::State(buffer);
  EXPECT_EQ(state.z, 4.0f);
  EXPECT_EQ(state.minDistance, 2.0f);
  EXPECT_EQ(state.maxDistance, 40.0f);
  // A playing sound moves at once.
  sound->SetPosition({0, 0, 20});
  EXPECT_EQ(DSoundStandIn::State(buffer).z, 20.0f);
  // Past the minimum distance the device attenuates as 2 / 20.
  main->SetListener(CMatMatrix43(), 1.0f / 60.0f);
  Frame(800);
  EXPECT_NEAR(Out()[2 * 400], 0.1f * 10000.0f / 32768.0f, 1e-4f);
  // A 3D record the device refuses leaves the buffer silent, and Play says so.
  DSoundStandIn::Set3DFails(true);
  // The sound was still playing from the call above, so the refused Play also has to stop it.
  EXPECT_FALSE(sound->Play(false, false, 0));
  EXPECT_FALSE(sound->IsPlaying());
  delete sound;
}

TEST_F(SoundDX8Test, LostBuffersAreRestoredAFewTimesAtMost) {
  CSndMainDX8* main = StartDX8();
  CSndSound* sound = main->CreateSound("tone.wav", false, 0, 1);
  ASSERT_NE(sound, nullptr);
  std::vector<IDirectSoundBuffer*> buffers = DSoundStandIn::Buffers();
  // Three is the pool size CreateSound gives; the buffers logged at start-up are not in this list.
  ASSERT_EQ(buffers.size(), 3u);
  // Restored after two refusals: refilled with the file's bytes, and it plays.
  DSoundStandIn::SetLost(buffers[0], true);
  DSoundStandIn::SetRestoreFailures(2);
  ASSERT_TRUE(sound->Play(false, false, 0));
  // Two refused tries and the one that worked.
  EXPECT_EQ(DSoundStandIn::State(buffers[0]).restores, 3u);
  const std::vector<uint8_t> bytes = DSoundStandIn::Bytes(buffers[0]);
  EXPECT_EQ(bytes[0] | (bytes[1] << 8), 10000);
  sound->Stop(0);
  // For ever lost: ten tries, ten milliseconds apart, then the sound does not play.
  DSoundStandIn::SetLost(buffers[0], true);
  // A count of -1 refuses without end, so just the limit on tries can stop the loop.
  DSoundStandIn::SetRestoreFailures(-1);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(sound->Play(false, false, 0));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The count runs on from the 3 tries above.
  EXPECT_EQ(DSoundStandIn::State(buffers[0]).restores, 3u + 10u);
  // Ten waits of ten milliseconds take about 0.1 seconds; the wide bound leaves room for a slow
  // machine and still catches a Play that keeps waiting.
  EXPECT_LT(seconds, 1.0);
  EXPECT_FALSE(sound->IsPlaying());
  delete sound;
}

TEST_F(SoundDX8Test, BuffersHoldTheFileOrSilence) {
  // A float format keeps its extra bytes; an empty 8-bit file fills with 0x80; a file only in an
  // archive, which the WAVE reader cannot open, gives silent buffers.
  Mount({{"packed\\only.wav", SndTest::Bytes(WaveBytes(Constant(5000, 100)))}});
  CSndMainDX8* main = StartDX8();
  main->AddSoundDirectory("packed\\");
  ASSERT_TRUE(main->LoadSoundTemplates("odd.wav", 1, 1, false, 0));
  const CSndWaveFile& odd = static_cast<CSndSoundTemplateDX8*>(main->FindTemplate("odd.wav"))->GetWave();
  ASSERT_NE(odd.GetFormat(), nullptr);
  EXPECT_EQ(odd.GetFormat()->wFormatTag, 3);
  ASSERT_EQ(odd.GetFormat()->cbSize, 6);
  // The extra bytes lie directly behind the format structure, so adding 1 to the pointer reaches
  // the first of them; cbSize was checked above to cover all 6.
  EXPECT_EQ(std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(odd.GetFormat() + 1),
                                 reinterpret_cast<const uint8_t*>(odd.GetFormat() + 1) + 6),
            (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
  // The length comes from the byte rate in the header, not from the sample count: 512 bytes at
  // 88200 a second.
  EXPECT_FLOAT_EQ(main->FindTemplate("odd.wav")->GetLength(), 512.0f / 88200.0f);

  struct Case {
    const char* name;
    uint8_t fill;
    float length;
  };
  // Both loads succeed without any samples to play, and both templates report a length of one
  // second. Silence is 0x80 for 8-bit samples, which are unsigned, and 0 for 16-bit ones.
  for (const Case& c : {Case{"byte.wav", 0x80, 1.0f}, Case{"only.wav", 0x00, 1.0f}}) {
    DSoundStandIn::ClearCallLog();
    ASSERT_TRUE(main->LoadSoundTemplates(c.name, 1, 1, false, 0)) << c.name;
    EXPECT_FLOAT_EQ(main->FindTemplate(c.name)->GetLength(), c.length);
    const std::vector<IDirectSoundBuffer*> buffers = DSoundStandIn::Buffers();
    // Each load makes one buffer, so the last in the list belongs to the template just loaded.
    const std::vector<uint8_t> bytes = DSoundStandIn::Bytes(buffers.back());
    // An empty buffer would let the loop below pass without comparing anything.
    ASSERT_FALSE(bytes.empty());
    for (uint8_t b : bytes) EXPECT_EQ(b, c.fill) << c.name;
  }
}

// ---- the WAVE reader --------------------------------------------------------------------------------------

bool Opens(const std::vector<uint8_t>& bytes, uint32_t* size = nullptr) {
  // The bytes are offered as a resource, so damaged files can be tried without writing them to
  // disk. The entry is removed before returning, so the next call finds its own bytes under the
  // same name.
  Win32::AddResource("WAVE", "test\\reader.wav", bytes.data(), bytes.size());
  CSndWaveFile file;
  const bool ok = file.Open("test\\reader.wav");
  if (ok && size != nullptr) *size = file.GetSize();
  // Every byte that Open promised can be read.
  if (ok) {
    // The 16 bytes of room let the check below notice a read that runs past the promised size.
    std::vector<uint8_t> data(file.GetSize() + 16);
    uint32_t read = 0;
    EXPECT_TRUE(file.Read(uint32_t(data.size()), data.data(), &read));
    EXPECT_EQ(read, file.GetSize());
  }
  Win32::RemoveResource("WAVE", "test\\reader.wav");
  return ok;
}

TEST(SoundWaveFileTest, ResourcesOpenAsMemoryFilesUnderEitherType) {
  const std::vector<uint8_t> good = WaveBytes(Constant(1234, 300));
  for (const char* type : {"WAVE", "WAV"}) {
    Win32::AddResource(type, "Sounds\\Res.wav", good.data(), good.size());
    CSndWaveFile file;
    ASSERT_TRUE(file.Open("sounds\\res.WAV")) << type;
    EXPECT_EQ(file.GetSize(), 600u);
    std::vector<uint8_t> data(1000);
    uint32_t read = 0;
    ASSERT_TRUE(file.Read(100, data.data(), &read));
    EXPECT_EQ(read, 100u);
    // Asks for more than is left: 600 bytes less the 100 already read gives 500, and the short
    // read still succeeds.
    ASSERT_TRUE(file.Read(1000, data.data() + 100, &read));
    EXPECT_EQ(read, 500u);
    // Offset 598 holds the last of the 300 samples, so this also shows that the second read went
    // on where the first ended.
    EXPECT_EQ(data[598] | (data[599] << 8), 1234);
    // Goes back to the first sample, not to the start of the file with its headers.
    ASSERT_TRUE(file.Rewind());
    ASSERT_TRUE(file.Read(2, data.data(), &read));
    EXPECT_EQ(data[0] | (data[1] << 8), 1234);
    Win32::RemoveResource(type, "Sounds\\Res.wav");
  }
  Win32::AddResource("WAVE", "empty.wav", good.data(), 0);
  CSndWaveFile file;
  // A resource that exists but has no bytes is refused.
  EXPECT_FALSE(file.Open("empty.wav"));
  Win32::RemoveResource("WAVE", "empty.wav");
}

TEST(SoundWaveFileTest, DamagedFilesAreRefusedAndLongDataIsCut) {
  const std::vector<uint8_t> good = WaveBytes(Constant(1234, 300));
  ASSERT_TRUE(Opens(good));
  // Cut before the data chunk's header ends: refused; cut inside the data: the whole frames there are.
  for (size_t cut = 0; cut < good.size(); ++cut) {
    uint32_t size = 0;
    const bool ok = Opens(std::vector<uint8_t>(good.begin(), good.begin() + long(cut)), &size);
    EXPECT_EQ(ok, cut >= 44) << cut;
    if (ok) {
      EXPECT_EQ(size, (cut - 44) & ~size_t(1)) << cut;
    }
  }
  struct Change {
    const char* what;
    size_t at;
    int width;  // 0: four characters
    uint32_t value;
    const char* tag;
  };
  // Each entry damages one field of a good file, so a refusal can be traced to that field. The
  // huge chunk size also tests the arithmetic: 0xFFFFFFF0 plus the 20 bytes before the chunk's
  // contents wraps to 4 in 32 bits and would look as if it fitted.
  const Change changes[] = {
      {"RIFX", 0, 0, 0, "RIFX"},
      {"WAVF", 8, 0, 0, "WAVF"},
      {"fmt tag", 12, 0, 0, "fmx "},
      {"data tag", 36, 0, 0, "dat "},
      {"fmt below 16", 16, 4, 15, ""},
      {"0 channels", 22, 2, 0, ""},
      {"rate 0", 24, 4, 0, ""},
      {"0 bytes a second", 28, 4, 0, ""},
      {"alignment 0", 32, 2, 0, ""},
      {"huge fmt", 16, 4, 0xFFFFFFF0u, ""},
      {"tag 2", 20, 2, 2, ""},
      {"7 bits", 34, 2, 7, ""},
      {"65535 channels", 22, 2, 0xFFFF, ""},
      {"huge rate", 24, 4, 0xFFFFFFFFu, ""},
  };
  for (const Change& c : changes) {
    // A fresh copy each time, so that changes do not add up.
    std::vector<uint8_t> bad = good;
    if (c.width == 0)
      std::memcpy(bad.data() + c.at, c.tag, 4);
    else if (c.width == 2)
      Put16(bad, c.at, uint16_t(c.value));
    else
      Put32(bad, c.at, c.value);
    EXPECT_FALSE(Opens(bad)) << c.what;
  }
  // Sizes larger than the file: the RIFF and "data" chunks are cut to it.
  for (size_t at : {size_t(4), size_t(40)}) {
    std::vector<uint8_t> big = good;
    Put32(big, at, 0xFFFFFFF0u);
    uint32_t size = 0;
    EXPECT_TRUE(Opens(big, &size)) << at;
    EXPECT_EQ(size, 600u) << at;
  }
  // A format other than PCM: its extra bytes must lie in its chunk.
  EXPECT_TRUE(Opens(NonPcmWave({9, 9}, 8)));
  std::vector<uint8_t> past = NonPcmWave({9, 9}, 8);
  // The chunk has 20 bytes, 18 and the 2 extra ones, so a claim of 3 runs one byte past its end
  // into the data chunk.
  Put16(past, 36, 3);
  EXPECT_FALSE(Opens(past));
  Put16(past, 36, 0xFFFF);
  EXPECT_FALSE(Opens(past));
  std::vector<uint8_t> shortHeader = NonPcmWave({}, 8);
  // A PCM format may be 16 bytes long, as in the good file above, but any other needs the
  // extra-size field that follows.
  Put32(shortHeader, 16, 16);  // no room for the extra size
  EXPECT_FALSE(Opens(shortHeader));
}

}  // namespace

// Sound files as common tools write them (sox, lame, oggenc, espeak-ng), played on the mixer back-end the
// game uses and read by the DirectSound-side WAVE reader: what one reader takes the other takes, the
// samples are the ones the tools decode themselves, and a refused file is named once in the log.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "engine/sound/dx8/CSndWaveFile.h"
#include "engine/sound/fmodex/CSndSoundFMODEx.h"
#include "engine/sound/fmodex/CSndStreamFMODEx.h"
#include "engine/sound/tests/SndFixture.h"
#include "platform/fmod/FmodDecode.h"
#include "platform/win32/WinMessageBox.h"
#include "platform/win32/WinResource.h"

namespace {

using SndTest::SoundFixture;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Put16(std::string& bytes, size_t at, uint16_t value) {
  bytes[at] = char(value & 0xFF);
  bytes[at + 1] = char(value >> 8);
}
void Put32(std::string& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = char((value >> (8 * i)) & 0xFF);
}

// The same samples under a WAVE_FORMAT_EXTENSIBLE header with a PCM subformat (a 16-byte "fmt " input).
std::string Extensible(const std::string& plain) {
  std::string head = plain.substr(0, 36);
  Put32(head, 16, 40);
  const uint16_t channels = uint16_t(uint8_t(plain[22]) | (uint8_t(plain[23]) << 8));
  const uint16_t bits = uint16_t(uint8_t(plain[34]) | (uint8_t(plain[35]) << 8));
  Put16(head, 20, 0xFFFE);
  std::string extension(24, '\0');
  Put16(extension, 0, 22);
  Put16(extension, 2, bits);
  Put32(extension, 4, channels == 2 ? 3u : 4u);
  const uint8_t guid[16] = {1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
  std::copy(guid, guid + 16, extension.begin() + 8);
  std::string out = head + extension + plain.substr(36);
  Put32(out, 4, uint32_t(out.size() - 8));
  return out;
}

class SoundWaveToolFilesTest : public SoundFixture {
 protected:
  static void SetUpTestSuite() {
    char pattern[] = "/tmp/sound_tools_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    s_folder = std::string(pattern) + "/";
    for (const char* tool : {"sox", "lame", "oggenc", "oggdec", "espeak-ng"})
      ASSERT_EQ(Run(std::string("command -v ") + tool + " >/dev/null"), 0) << tool << " is not installed";
    const std::string tone = "synth 0.6 sine 300-900 vol 0.7";
    ASSERT_EQ(Run("sox -n -r 22050 -b 16 -c 1 tone16.wav " + tone), 0);
    ASSERT_EQ(Run("sox -n -r 44100 -b 16 -c 2 stereo16.wav " + tone), 0);
    ASSERT_EQ(Run("sox -n -r 44100 -b 24 -c 2 stereo24.wav " + tone), 0);
    ASSERT_EQ(Run("sox -n -r 48000 -e signed -b 32 -c 1 signed32.wav " + tone), 0);
    ASSERT_EQ(Run("sox -n -r 48000 -e float -b 32 -c 2 float32.wav " + tone), 0);
    ASSERT_EQ(Run("sox -n -r 11025 -b 8 -c 1 byte8.wav " + tone), 0);
    ASSERT_EQ(Run("espeak-ng --stdout 'the harbour is taken' > speech.wav"), 0);
    ASSERT_EQ(Run("lame --quiet tone16.wav tone.mp3 && lame --quiet --decode tone.mp3 tone_mp3.wav"), 0);
    ASSERT_EQ(Run("oggenc -Q -o tone.ogg tone16.wav && oggdec -Q -o tone_ogg.wav tone.ogg"), 0);
    // Refused: compressed WAVE samples, three channels, a rate past the mixer's.
    ASSERT_EQ(Run("sox -n -r 22050 -e ima-adpcm -c 1 adpcm.wav " + tone), 0);
    ASSERT_EQ(Run("sox -n -r 22050 -e u-law -c 1 ulaw.wav " + tone), 0);
    ASSERT_EQ(Run("sox -n -r 22050 -b 16 -c 3 three.wav " + tone), 0);
    ASSERT_EQ(Run("sox -n -r 768000 -b 16 -c 1 fast.wav synth 0.05 sine 300"), 0);
    // Hand-made from the tools' files: an extensible header, and a file cut in its samples.
    std::ofstream(s_folder + "ext16.wav", std::ios::binary) << Extensible(ReadAll(s_folder + "stereo16.wav"));
    const std::string whole = ReadAll(s_folder + "tone16.wav");
    std::ofstream(s_folder + "cut.wav", std::ios::binary) << whole.substr(0, whole.size() / 2 + 1);
  }
  static void TearDownTestSuite() { Run("rm -rf " + s_folder); }

  static int Run(const std::string& command) {
    return std::system(("cd '" + s_folder + "' && " + command + " 2>/dev/null").c_str());
  }
  // The tool's own decoding: interleaved 16-bit samples, without dither.
  static std::vector<int16_t> Reference(const std::string& file) {
    const std::string raw = file + ".raw";
    if (Run("sox -D -V0 " + file + " -t raw -e signed -b 16 " + raw) != 0) return {};
    const std::string bytes = ReadAll(s_folder + raw);
    std::vector<int16_t> samples(bytes.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i)
      samples[i] = int16_t(uint8_t(bytes[2 * i]) | (uint8_t(bytes[2 * i + 1]) << 8));
    return samples;
  }
  static std::string s_folder;
};
std::string SoundWaveToolFilesTest::s_folder;

TEST_F(SoundWaveToolFilesTest, EveryPcmWaveTheToolsWritePlaysOnBothBackEndsWithTheToolsSamples) {
  struct Case {
    const char* file;
    const char* reference;  // the file the tool decodes to compare with
    int channels;
    int tolerance;  // largest difference from the tool's own decoding, in 16-bit steps; -1: length only
  };
  const Case cases[] = {
      {"tone16.wav", "tone16.wav", 1, 0},     {"stereo16.wav", "stereo16.wav", 2, 0},
      {"ext16.wav", "stereo16.wav", 2, 0},    {"stereo24.wav", "stereo24.wav", 2, 1},
      {"signed32.wav", "signed32.wav", 1, 1}, {"float32.wav", "float32.wav", 2, 1},
      {"byte8.wav", "byte8.wav", 1, 0},       {"speech.wav", "speech.wav", 1, 0},
      {"cut.wav", "cut.wav", 1, 0},           {"tone.mp3", "tone_mp3.wav", 1, -1},
      {"tone.ogg", "tone_ogg.wav", 1, -1},
  };
  std::map<std::string, std::string> files;
  for (const Case& c : cases) files[std::string("sounds\\") + c.file] = ReadAll(s_folder + c.file);
  Mount(files);
  CSndMainFMODEx* main = Start();
  ASSERT_NE(main, nullptr);
  main->AddSoundDirectory("sounds\\");
  for (const Case& c : cases) {
    const std::string bytes = files[std::string("sounds\\") + c.file];
    const std::vector<int16_t> expected = Reference(c.reference);
    ASSERT_FALSE(expected.empty()) << c.file;
    const uint32_t frames = uint32_t(expected.size() / size_t(c.channels));
    // The decoder under the mixer.
    FmodDecode::Pcm pcm;
    ASSERT_TRUE(FmodDecode::Decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &pcm))
        << c.file;
    EXPECT_EQ(pcm.channels, c.channels) << c.file;
    if (c.tolerance >= 0) {
      ASSERT_EQ(pcm.Frames(), frames) << c.file;
      int worst = 0;
      for (size_t i = 0; i < expected.size(); ++i)
        worst = std::max(worst, std::abs(pcm.samples[i] - expected[i]));
      EXPECT_LE(worst, c.tolerance) << c.file;
    } else {
      // A compressed file: the encoder's padding may be kept, at most one frame of the format.
      EXPECT_NEAR(double(pcm.Frames()), double(frames), 1152.0) << c.file;
    }
    // The game's templates and streams of that file.
    ASSERT_TRUE(main->LoadSoundTemplates(c.file, 1, 1, false, 0)) << c.file;
    auto* made = static_cast<CSndSoundTemplateFMODEx*>(main->FindTemplate(c.file));
    ASSERT_NE(made, nullptr);
    ASSERT_NE(made->GetSound(), nullptr) << c.file;
    EXPECT_EQ(made->GetLengthPCM(), pcm.Frames()) << c.file;
    std::unique_ptr<CSndStream> stream(main->CreateStreamFromFile(c.file));
    ASSERT_NE(stream, nullptr) << c.file;
    EXPECT_TRUE(static_cast<CSndStreamFMODEx*>(stream.get())->GetSound() != nullptr) << c.file;
    // The DirectSound-side reader takes every WAVE the mixer takes, cut to the same frames.
    if (std::string(c.file).find(".wav") == std::string::npos) continue;
    Win32::AddResource("WAVE", "tools\\file.wav", reinterpret_cast<const uint8_t*>(bytes.data()),
                       bytes.size());
    CSndWaveFile wave;
    ASSERT_TRUE(wave.Open("tools\\file.wav")) << c.file << ": " << wave.GetRefusal();
    EXPECT_EQ(wave.GetSize() / wave.GetFormat()->nBlockAlign, frames) << c.file;
    Win32::RemoveResource("WAVE", "tools\\file.wav");
  }
}

TEST_F(SoundWaveToolFilesTest, BothReadersRefuseTheSameFilesAndTheLogNamesEachOnceWithItsReason) {
  struct Case {
    const char* file;
    const char* why;  // in the log line
  };
  const Case cases[] = {
      {"adpcm.wav", "format tag 17 is not PCM"},
      {"ulaw.wav", "format tag 7 is not PCM"},
      {"three.wav", "3 channels"},
      {"fast.wav", "rate 768000"},
  };
  std::map<std::string, std::string> files;
  for (const Case& c : cases) files[std::string("sounds\\") + c.file] = ReadAll(s_folder + c.file);
  Mount(files);
  CSndMainFMODEx* main = Start();
  ASSERT_NE(main, nullptr);
  main->AddSoundDirectory("sounds\\");
  Win32::ClearMessageSinks();
  for (const Case& c : cases) {
    ASSERT_TRUE(main->LoadSoundTemplates(c.file, 1, 1, false, 0)) << c.file;
    EXPECT_EQ(static_cast<CSndSoundTemplateFMODEx*>(main->FindTemplate(c.file))->GetSound(), nullptr)
        << c.file;
    // Asked for again, as a stream: still nothing, and no second line.
    std::unique_ptr<CSndStream> stream(main->CreateStreamFromFile(c.file));
    if (stream) EXPECT_EQ(static_cast<CSndStreamFMODEx*>(stream.get())->GetSound(), nullptr) << c.file;
    const std::string bytes = files[std::string("sounds\\") + c.file];
    Win32::AddResource("WAVE", "tools\\file.wav", reinterpret_cast<const uint8_t*>(bytes.data()),
                       bytes.size());
    CSndWaveFile wave;
    EXPECT_FALSE(wave.Open("tools\\file.wav")) << c.file;
    EXPECT_NE(wave.GetRefusal().find(c.why), std::string::npos) << c.file << ": " << wave.GetRefusal();
    Win32::RemoveResource("WAVE", "tools\\file.wav");
  }
  for (const Case& c : cases) {
    int lines = 0;
    for (const std::string& line : Win32::GetDebugOutput()) {
      if (line.find(c.file) == std::string::npos) continue;
      ++lines;
      EXPECT_NE(line.find("plays nothing"), std::string::npos) << line;
      EXPECT_NE(line.find(c.why), std::string::npos) << line;
    }
    EXPECT_EQ(lines, 1) << c.file;
  }
}

}  // namespace

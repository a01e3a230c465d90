// Decoding by content: good files of each kind, and damaged ones that must give no sound.
#include "platform/fmod/FmodDecode.h"
#include "platform/fmod/FmodStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "tools/soundsynth/CSynthWriters.h"

namespace {

// Samples step by 97 and wrap within -10000 to 9999: the first is -10000, the next -9903, and
// number 207 is 79 past the wrap, -9921. With two channels, neighbouring values belong to left and
// right of one frame, so swapped 16-bit channels show up in an exact comparison.
std::vector<int16_t> Ramp(uint32_t frames, int channels) {
  std::vector<int16_t> samples(size_t(frames) * size_t(channels));
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = int16_t((i * 97) % 20000 - 10000);
  return samples;
}

// A mono 440 Hz sine peaking at 12000, a signal the lossy encoders can take, unlike the jumps in
// Ramp.
std::vector<int16_t> Tone(uint32_t frames, int rate) {
  std::vector<int16_t> samples(frames);
  for (uint32_t i = 0; i < frames; ++i)
    samples[i] = int16_t(12000.0 * std::sin(2.0 * 3.14159265 * 440.0 * i / rate));
  return samples;
}

// Callers that want only the verdict pass no pcm; the samples then land in a local and are
// dropped.
bool Decodes(const std::vector<uint8_t>& bytes, FmodDecode::Pcm* pcm = nullptr) {
  FmodDecode::Pcm local;
  return FmodDecode::Decode(bytes.data(), bytes.size(), pcm != nullptr ? pcm : &local);
}

// Writes low byte first, as RIFF fields are stored: 202 becomes CA 00 00 00. There is no bounds
// check, so at + 4 must lie within the bytes.
void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = uint8_t(value >> (8 * i));
}
void Put16(std::vector<uint8_t>& bytes, size_t at, uint16_t value) {
  bytes[at] = uint8_t(value);
  bytes[at + 1] = uint8_t(value >> 8);
}

TEST(SoundDecodeTest, WavesOfEitherDepthKeepTheirSamples) {
  struct Case {
    int channels, bits, rate;
  };
  for (const Case& c : {Case{1, 16, 48000}, Case{2, 16, 22050}, Case{1, 8, 11025}, Case{2, 8, 44100}}) {
    const std::vector<int16_t> samples = Ramp(300, c.channels);
    FmodDecode::Pcm pcm;
    ASSERT_TRUE(Decodes(Synth::WriteWave(samples, c.rate, c.channels, c.bits), &pcm));
    EXPECT_EQ(pcm.type, FMOD_SOUND_TYPE_WAV);
    EXPECT_EQ(pcm.rate, c.rate);
    EXPECT_EQ(pcm.channels, c.channels);
    EXPECT_EQ(pcm.bits, c.bits);
    ASSERT_EQ(pcm.Frames(), 300u);
    for (size_t i = 0; i < samples.size(); ++i) {
      // Eight bits keep only the top byte of each sample, so the expected value has its low byte
      // cleared: -9903 >> 8 is -39, which comes back as -9984.
      const int16_t expected = c.bits == 8 ? int16_t((samples[i] >> 8) << 8) : samples[i];
      ASSERT_EQ(pcm.samples[i], expected) << i;
    }
  }
}

TEST(SoundDecodeTest, DamagedWavesGiveNoSoundAndCutOnesTheirWholeFrames) {
  const std::vector<uint8_t> good = Synth::WriteWave(Ramp(100, 1), 48000, 1, 16);
  ASSERT_TRUE(Decodes(good));
  // Cut before the samples: no sound. Cut among them: the whole frames there are, as a stream too.
  for (size_t cut = 0; cut < good.size(); ++cut) {
    const std::vector<uint8_t> part(good.begin(), good.begin() + long(cut));
    FmodDecode::Pcm pcm;
    // The samples start at byte 44: 12 bytes of RIFF header, 24 of fmt chunk and 8 of data chunk
    // header. A cut at exactly 44 still decodes, to zero frames.
    ASSERT_EQ(Decodes(part, &pcm), cut >= 44) << cut;
    if (cut < 44) continue;
    // A frame is two bytes here, and a half one is dropped: a cut at 47 leaves three bytes, which
    // is one frame.
    EXPECT_EQ(pcm.Frames(), (cut - 44) / 2) << cut;
    FmodDecode::Pcm format;
    const auto stream = FmodDecode::Stream::Open(part.data(), part.size(), &format);
    // A null stream counts as zero frames, so at cuts 44 and 45 both a refusal and an empty stream
    // pass.
    EXPECT_EQ(stream ? stream->Frames() : 0u, (cut - 44) / 2) << cut;
  }
  // Offset 40 is the data chunk's size, truly 200. The first claim is one frame too many; the
  // second would wrap to 28 if 44 were added to it in 32 bits. Both must be clamped to the bytes
  // present.
  for (uint32_t claim : {202u, 0xFFFFFFF0u}) {
    std::vector<uint8_t> big = good;
    Put32(big, 40, claim);
    FmodDecode::Pcm pcm;
    ASSERT_TRUE(Decodes(big, &pcm)) << claim;
    EXPECT_EQ(pcm.Frames(), 100u) << claim;
  }
  struct Change {
    const char* what;
    // Byte offset into the 44-byte header: 16 is the fmt size, 20 the format tag, 22 the channels,
    // 24 the rate, 34 the bits and 36 the data tag.
    size_t at;
    int width;  // 0: four characters
    uint32_t value;
    const char* tag;
  };
  const Change changes[] = {
      {"RIFX", 0, 0, 0, "RIFX"},       {"WAVF", 8, 0, 0, "WAVF"},
      {"fmt below 16", 16, 4, 14, ""}, {"0 channels", 22, 2, 0, ""},
      {"rate 0", 24, 4, 0, ""},        {"24 bits in 16-bit frames", 34, 2, 24, ""},
      {"tag 2", 20, 2, 2, ""},         {"huge fmt", 16, 4, 0xFFFFFFF0u, ""},
      {"7 bits", 34, 2, 7, ""},        {"data tag", 36, 0, 0, "dat "},
      {"9 channels", 22, 2, 9, ""},    {"huge rate", 24, 4, 0xFFFFFFFFu, ""},
  };
  for (const Change& c : changes) {
    // Each change starts from a fresh copy, so a refusal can only come from that one field.
    std::vector<uint8_t> bad = good;
    if (c.width == 0)
      std::memcpy(bad.data() + c.at, c.tag, 4);
    else if (c.width == 2)
      Put16(bad, c.at, uint16_t(c.value));
    else
      Put32(bad, c.at, c.value);
    EXPECT_FALSE(Decodes(bad)) << c.what;
  }
  // Not a sound at all.
  for (const char* text : {"", "RIF", "ID3", "OggS", "hello world", "\xff\xfb"})
    EXPECT_FALSE(Decodes(std::vector<uint8_t>(text, text + std::strlen(text)))) << text;
}

TEST(SoundDecodeTest, CompressedFilesDecodeAndTheirCutHeadersDoNot) {
  const int rate = 44100;
  const std::vector<int16_t> tone = Tone(rate / 2, rate);
  struct Case {
    const char* kind;
    std::vector<uint8_t> bytes;
    FMOD_SOUND_TYPE type;
  };
  const Case cases[] = {{"mp3", Synth::EncodeMp3(tone, rate, 1), FMOD_SOUND_TYPE_MPEG},
                        {"ogg", Synth::EncodeOgg(tone, rate, 1), FMOD_SOUND_TYPE_OGGVORBIS}};
  for (const Case& c : cases) {
    ASSERT_FALSE(c.bytes.empty()) << c.kind;
    FmodDecode::Pcm pcm;
    ASSERT_TRUE(Decodes(c.bytes, &pcm)) << c.kind;
    EXPECT_EQ(pcm.type, c.type);
    EXPECT_EQ(pcm.rate, rate);
    EXPECT_EQ(pcm.channels, 1);
    // Encoders work in blocks and may pad the ends, so the length is only near the input's 22050
    // frames. The margin is a little over two MP3 frames of 1152 samples.
    EXPECT_NEAR(double(pcm.Frames()), double(tone.size()), 2500.0) << c.kind;
    // The header cut short: nothing to decode.
    for (size_t cut : {size_t(1), size_t(4), size_t(40), size_t(100)})
      EXPECT_FALSE(Decodes(std::vector<uint8_t>(c.bytes.begin(), c.bytes.begin() + long(cut))))
          << c.kind << cut;
    // Cut anywhere else, it never decodes more than the whole file had.
    for (size_t cut = 100; cut < c.bytes.size(); cut += c.bytes.size() / 13) {
      // A cut file may fail or decode; only when it decodes is its length held to the whole
      // file's, with one MP3 frame of slack.
      FmodDecode::Pcm part;
      if (Decodes(std::vector<uint8_t>(c.bytes.begin(), c.bytes.begin() + long(cut)), &part))
        EXPECT_LE(part.Frames(), pcm.Frames() + 1152u) << c.kind << cut;
    }
  }
}

TEST(SoundDecodeTest, StreamsDecodeAsTheyPlayWhatTheWholeDecodeHolds) {
  const int rate = 44100;
  const std::vector<int16_t> tone = Tone(rate, rate);
  std::vector<int16_t> stereo(tone.size() * 2);
  for (size_t i = 0; i < tone.size(); ++i) stereo[2 * i] = stereo[2 * i + 1] = tone[i];
  struct Case {
    const char* kind;
    std::vector<uint8_t> bytes;
    int channels;
    int tolerance;  // after a seek back: the MP3 decoder restarts from an earlier frame
  };
  const Case cases[] = {{"wave", Synth::WriteWave(stereo, rate, 2), 2, 0},
                        {"wave8", Synth::WriteWave(tone, rate, 1, 8), 1, 0},
                        {"mp3", Synth::EncodeMp3(stereo, rate, 2), 2, 400},
                        {"ogg", Synth::EncodeOgg(tone, rate, 1), 1, 0}};
  for (const Case& c : cases) {
    FmodDecode::Pcm whole, format;
    ASSERT_TRUE(Decodes(c.bytes, &whole)) << c.kind;
    std::unique_ptr<FmodDecode::Stream> stream =
        FmodDecode::Stream::Open(c.bytes.data(), c.bytes.size(), &format);
    ASSERT_NE(stream, nullptr) << c.kind;
    EXPECT_EQ(format.type, whole.type);
    EXPECT_EQ(format.rate, rate);
    EXPECT_EQ(format.channels, c.channels);
    // Opening a stream fills in the format alone; samples are fetched through Frame and Read.
    EXPECT_TRUE(format.samples.empty());
    EXPECT_NEAR(double(stream->Frames()), double(whole.Frames()), 1152.0) << c.kind;
    // Front to back in windows, then a jump back across a window edge and one far forward.
    const uint64_t frames = std::min<uint64_t>(stream->Frames(), whole.Frames());
    // A failed ASSERT inside the lambda leaves only the lambda, so the calls after it still run.
    auto same = [&](uint64_t first, uint64_t count, int tolerance) {
      for (uint64_t f = first; f < first + count && f < frames; ++f) {
        const int16_t* got = stream->Frame(f);
        ASSERT_NE(got, nullptr) << c.kind << f;
        for (int k = 0; k < c.channels; ++k)
          ASSERT_NEAR(got[k], whole.samples[size_t(f) * size_t(c.channels) + size_t(k)], tolerance)
              << c.kind << f;
      }
    };
    // Read in order, even the MP3 must match exactly; the tolerance is for the jumps below.
    same(0, frames, 0);
    // Starts 10 frames before the window edge and ends 20 after it.
    same(FmodDecode::Stream::kWindow - 10, 30, c.tolerance);
    // These counts are unsigned, so the subtraction needs at least 3000 frames; the tone has about
    // 44100.
    same(frames - 3000, 100, c.tolerance);
    same(5, 10, c.tolerance);
    // Valid frames end at Frames() - 1; the index one past them gives null.
    EXPECT_EQ(stream->Frame(stream->Frames()), nullptr);
    // A block read returns what the frames hold.
    std::vector<int16_t> block(size_t(5000) * size_t(c.channels));
    // The count is in frames, not samples, so the block needs 5000 times the channels.
    ASSERT_EQ(stream->Read(0, block.data(), 5000), 5000u);
    for (size_t i = 0; i < block.size(); ++i)
      ASSERT_NEAR(block[i], whole.samples[i], c.tolerance) << c.kind << i;
  }
}

TEST(SoundDecodeTest, BanksAreCheckedAgainstTheirBytes) {
  const std::vector<uint8_t> good =
      Synth::WriteBank({{"one", 48000, 1, 16, Ramp(10, 1)}, {"two", 22050, 2, 8, Ramp(4, 2)}});
  std::vector<FmodDecode::BankEntry> entries;
  ASSERT_TRUE(FmodDecode::DecodeBank(good.data(), good.size(), &entries));
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].name, "two");
  EXPECT_EQ(entries[1].pcm.Frames(), 4u);
  EXPECT_EQ(entries[1].pcm.bits, 8);
  // Unlike a wave, a bank short of even one byte is refused as a whole.
  for (size_t cut = 0; cut < good.size(); ++cut)
    EXPECT_FALSE(FmodDecode::DecodeBank(good.data(), cut, &entries)) << cut;
  struct Change {
    const char* what;
    size_t at;
    uint32_t value;
  };
  // Offset 4 holds the sound count and 8 the first name's length. The name "one" takes three
  // bytes, which puts that sound's rate at 15 and its PCM size at 23. The true size is 20 bytes,
  // ten 16-bit frames, so 19 would split a sample.
  const Change changes[] = {{"count past the bytes", 4, 1000000}, {"huge count", 4, 0xFFFFFFFFu},
                            {"huge name", 8, 0xFFFFFFF0u},        {"huge PCM", 8 + 4 + 3 + 8, 0xFFFFFFF0u},
                            {"odd PCM", 8 + 4 + 3 + 8, 19},       {"rate 0", 8 + 4 + 3, 0}};
  for (const Change& c : changes) {
    std::vector<uint8_t> bad = good;
    Put32(bad, c.at, c.value);
    EXPECT_FALSE(FmodDecode::DecodeBank(bad.data(), bad.size(), &entries)) << c.what;
  }
}

}  // namespace

// Writers of the sound files the game reads: RIFF WAVE PCM, Ogg Vorbis, MP3 and the sound bank of named
// PCM records. Samples are interleaved 16-bit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Synth {

// bits 8 or 16; 8-bit samples are the high bytes of the 16-bit ones.
std::vector<uint8_t> WriteWave(const std::vector<int16_t>& samples, int rate, int channels, int bits = 16);
// quality -0.1 .. 1 (libvorbisenc's VBR scale). Empty on failure.
std::vector<uint8_t> EncodeOgg(const std::vector<int16_t>& samples, int rate, int channels,
                               float quality = 0.4f);
// Constant bit rate in kbit/s. Empty on failure.
std::vector<uint8_t> EncodeMp3(const std::vector<int16_t>& samples, int rate, int channels, int kbps = 128);

struct BankRecord {
  std::string name;
  int rate = 0;
  int channels = 1;
  int bits = 16;
  std::vector<int16_t> samples;
};
// "EFSB", u32 count, then per record u32 name length, name, u32 rate, u16 channels, u16 bits,
// u32 PCM byte count, PCM bytes; little-endian.
std::vector<uint8_t> WriteBank(const std::vector<BankRecord>& records);

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace Synth

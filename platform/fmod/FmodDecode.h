// Decoding of sound files by their content: RIFF WAVE PCM, MP3, Ogg Vorbis, and the sound bank
// container of named PCM records. Every count and size is checked against the bytes there are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/fmod/Fmod.h"

namespace FmodDecode {

// Decoded sound: interleaved 16-bit samples; bits and type say what the file held.
struct Pcm {
  FMOD_SOUND_TYPE type = FMOD_SOUND_TYPE_UNKNOWN;
  int rate = 0;
  int channels = 0;
  int bits = 0;
  std::vector<int16_t> samples;
  uint32_t Frames() const { return channels > 0 ? static_cast<uint32_t>(samples.size() / channels) : 0; }
};

// The most decoded frames one sound may hold (ten minutes at 48 kHz), so a small compressed file
// cannot ask for unbounded memory.
constexpr uint32_t kMaxFrames = 48000u * 600u;

// False when the bytes are no sound the decoders know, or are damaged. A WAVE's refusal says why.
bool DecodeWave(const uint8_t* data, size_t size, Pcm* out, std::string* why = nullptr);
bool DecodeMp3(const uint8_t* data, size_t size, Pcm* out);
bool DecodeOgg(const uint8_t* data, size_t size, Pcm* out);
// Picks the decoder by the leading bytes.
bool Decode(const uint8_t* data, size_t size, Pcm* out);

// The bank container: "EFSB", u32 count, then per record u32 name length, name, u32 rate,
// u16 channels, u16 bits (8 or 16), u32 PCM byte count, PCM bytes; little-endian throughout.
struct BankEntry {
  std::string name;
  Pcm pcm;
};
bool IsBank(const uint8_t* data, size_t size);
bool DecodeBank(const uint8_t* data, size_t size, std::vector<BankEntry>* out);

}  // namespace FmodDecode

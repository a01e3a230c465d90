// The RIFF WAVE rules every reader of the format here follows, so that a file plays alike on each sound
// back-end: which sample formats are taken, how far the "data" chunk reaches, how samples become 16-bit,
// and how a refused file is reported.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Win32::Wave {

enum class Sample { kUnsigned8, kSigned16, kSigned24, kSigned32, kFloat32 };

struct Format {
  int channels = 0;
  uint32_t rate = 0;
  int bits = 0;
  Sample sample = Sample::kSigned16;
  uint32_t frameBytes = 0;  // bytes of one frame of all channels
};

// Reads the body of a "fmt " chunk: plain or extensible PCM of 8, 16, 24 or 32 bits, or 32-bit float, with
// one or two channels at up to 384000 frames a second. On refusal, why says what the file holds.
bool ReadFormat(const uint8_t* body, size_t size, Format* out, std::string* why);

// The bytes of a "data" chunk that claims `claimed` bytes while `present` follow its header: a chunk that
// claims more than the file holds (a cut file, or one written to a pipe) is cut to the file, and to whole
// frames.
uint32_t DataBytes(uint32_t claimed, uint64_t present, uint32_t frameBytes);

// Where the samples of a whole WAVE image lie.
struct Layout {
  Format format;
  size_t dataOffset = 0;
  uint32_t dataBytes = 0;
};
// Walks the chunks of a RIFF WAVE image in memory; on refusal, why says what is wrong.
bool ReadLayout(const uint8_t* data, size_t size, Layout* out, std::string* why);

// Converts `samples` samples of the format's kind to 16-bit.
void ConvertTo16(const uint8_t* bytes, size_t samples, Sample sample, int16_t* out);

// Writes "Sound: <name> plays nothing: <why>" to the debug output, once per name in a run.
void ReportRefused(const std::string& name, const std::string& why);

}  // namespace Win32::Wave

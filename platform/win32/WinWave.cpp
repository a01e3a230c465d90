/*
 * Reads PCM and float WAVE files held in memory and turns their samples into signed 16-bit ones.
 * ReadLayout walks the chunks, has ReadFormat check the format, and records where the samples lie;
 * that range and sample kind suit ConvertTo16, which checks no bounds itself. A refusal returns
 * false with a reason, which ReportRefused can log, and leaves the output structure unchanged.
 */
#include "platform/win32/WinWave.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <set>

#include "platform/win32/WinMessageBox.h"

namespace Win32::Wave {
namespace {

// Assembles little-endian bytes one at a time, so p needs no alignment and the host's byte order
// does not matter.
uint32_t U32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

constexpr uint16_t kPcm = 1;
constexpr uint16_t kFloat = 3;
constexpr uint16_t kExtensible = 0xFFFE;
constexpr uint32_t kMaxRate = 384000;
// The subformat identifier of an extensible header after its leading tag: the common media-subtype tail.
constexpr uint8_t kSubformatTail[14] = {0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};

bool Refuse(std::string* why, const std::string& text) {
  if (why != nullptr) *why = text;
  return false;
}

}  // namespace

bool ReadFormat(const uint8_t* body, size_t size, Format* out, std::string* why) {
  if (body == nullptr || size < 16)
    return Refuse(why, "its format chunk has " + std::to_string(size) + " bytes, fewer than 16");
  uint16_t tag = U16(body);
  const int channels = U16(body + 2);
  const uint32_t rate = U32(body + 4);
  const uint32_t align = U16(body + 12);
  const int bits = U16(body + 14);
  if (tag == kExtensible) {
    // The 16-byte base header, a 2-byte extension size and the 22-byte extension make 40. The
    // subformat starts at byte 24: its tag, then the 14-byte tail compared from byte 26.
    if (size < 40 || U16(body + 16) < 22) return Refuse(why, "its extensible format chunk is cut short");
    if (std::memcmp(body + 26, kSubformatTail, sizeof(kSubformatTail)) != 0)
      return Refuse(why, "its extensible subformat is not PCM");
    tag = U16(body + 24);
    if (tag != kPcm && tag != kFloat)
      return Refuse(why, "its extensible subformat " + std::to_string(tag) + " is not PCM");
  }
  if (tag != kPcm && tag != kFloat) return Refuse(why, "format tag " + std::to_string(tag) + " is not PCM");
  if (channels < 1 || channels > 2) return Refuse(why, std::to_string(channels) + " channels (1 or 2 play)");
  if (rate == 0 || rate > kMaxRate)
    return Refuse(why, "rate " + std::to_string(rate) + " (1 to 384000 play)");
  Sample sample;
  if (tag == kFloat) {
    if (bits != 32) return Refuse(why, std::to_string(bits) + "-bit float samples (32-bit float plays)");
    sample = Sample::kFloat32;
  } else if (bits == 8) {
    sample = Sample::kUnsigned8;
  } else if (bits == 16) {
    sample = Sample::kSigned16;
  } else if (bits == 24) {
    sample = Sample::kSigned24;
  } else if (bits == 32) {
    sample = Sample::kSigned32;
  } else {
    return Refuse(why, std::to_string(bits) + "-bit samples (8, 16, 24 or 32 bits play)");
  }
  // Two channels of 24 bits make 6-byte frames. The header must agree, since the data is later cut
  // to whole frames of this size.
  const uint32_t frameBytes = uint32_t(channels) * uint32_t(bits / 8);
  if (align != frameBytes)
    return Refuse(why, "block alignment " + std::to_string(align) + " for frames of " +
                           std::to_string(frameBytes) + " bytes");
  out->channels = channels;
  out->rate = rate;
  out->bits = bits;
  out->sample = sample;
  out->frameBytes = frameBytes;
  return true;
}

uint32_t DataBytes(uint32_t claimed, uint64_t present, uint32_t frameBytes) {
  // The size field may claim more than the file holds: claimed 5000, present 1003 and 4-byte
  // frames give 1000.
  const uint64_t bytes = std::min<uint64_t>(claimed, present);
  return frameBytes == 0 ? 0 : uint32_t(bytes - bytes % frameBytes);
}

bool ReadLayout(const uint8_t* data, size_t size, Layout* out, std::string* why) {
  if (data == nullptr || size < 12 || std::memcmp(data, "RIFF", 4) != 0 ||
      std::memcmp(data + 8, "WAVE", 4) != 0)
    return Refuse(why, "not a RIFF WAVE file");
  bool haveFormat = false;
  Format format;
  size_t at = 12;
  // Here at never exceeds size, so the subtraction cannot wrap.
  while (size - at >= 8) {
    const uint8_t* chunk = data + at;
    const uint32_t chunkSize = U32(chunk + 4);
    const size_t left = size - at - 8;
    if (std::memcmp(chunk, "data", 4) == 0) {
      if (!haveFormat) return Refuse(why, "its \"data\" chunk comes before its format");
      out->format = format;
      out->dataOffset = at + 8;
      out->dataBytes = DataBytes(chunkSize, left, format.frameBytes);
      return true;
    }
    // Every other chunk must lie whole in the file: only the samples may be cut.
    if (chunkSize > left)
      return Refuse(why, "its \"" + std::string(reinterpret_cast<const char*>(chunk), 4) +
                             "\" chunk runs past the end of the file");
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      // The chunk is known to lie inside the file by now, so ReadFormat may read all of it. A
      // later format chunk replaces an earlier one.
      if (!ReadFormat(chunk + 8, chunkSize, &format, why)) return false;
      haveFormat = true;
    }
    // Chunks are padded to even length: a 5-byte body advances 8 + 5 + 1 = 14.
    at += 8 + size_t(chunkSize) + (chunkSize & 1u);
    // The pad byte of a last odd chunk may be absent, leaving at one past size, where size - at
    // would wrap to a huge value.
    if (at > size) break;
  }
  return Refuse(why, haveFormat ? "it has no \"data\" chunk" : "it has no format chunk");
}

void ConvertTo16(const uint8_t* bytes, size_t samples, Sample sample, int16_t* out) {
  switch (sample) {
    case Sample::kUnsigned8:
      // Unsigned samples rest at 128: 0 becomes -32768, 128 becomes 0 and 255 becomes 32512.
      for (size_t i = 0; i < samples; ++i) out[i] = int16_t((int(bytes[i]) - 128) * 256);
      break;
    case Sample::kSigned16:
      for (size_t i = 0; i < samples; ++i) out[i] = int16_t(U16(bytes + 2 * i));
      break;
    case Sample::kSigned24:  // the upper 16 of the 24 bits
      for (size_t i = 0; i < samples; ++i) out[i] = int16_t(U16(bytes + 3 * i + 1));
      break;
    case Sample::kSigned32:
      for (size_t i = 0; i < samples; ++i) out[i] = int16_t(U16(bytes + 4 * i + 2));
      break;
    case Sample::kFloat32:
      for (size_t i = 0; i < samples; ++i) {
        float value;
        std::memcpy(&value, bytes + 4 * i, 4);
        if (!(value == value)) value = 0.0f;  // not a number: silence
        // Full scale 1.0 would become 32768, one too many for 16 bits, so the upper limit yields
        // 32767; -1.0 gives -32768 and 0.5 gives 16384.
        out[i] = int16_t(std::lrint(std::clamp(value, -1.0f, 32767.0f / 32768.0f) * 32768.0f));
      }
      break;
  }
}

void ReportRefused(const std::string& name, const std::string& why) {
  static std::mutex lock;
  static std::set<std::string> reported;
  {
    std::lock_guard<std::mutex> guard(lock);
    // Only the first reason per name is logged, and after 4096 names new ones are dropped, which
    // bounds the memory.
    if (reported.size() >= 4096 || !reported.insert(name).second) return;
  }
  OutputDebugStringA(("Sound: " + name + " plays nothing: " + why + "\n").c_str());
}

}  // namespace Win32::Wave

// Builds DDS files in memory for the tests: header, then the given level bytes as they are.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace DdsWriter {

struct Header {
  uint32_t width = 4, height = 4;
  uint32_t flags = 0x1007;  // caps, height, width, pixel format
  uint32_t pitch = 0;
  uint32_t mipCount = 1;
  uint32_t fourCC = 0;  // "DXT1" ...; 0 for masks
  uint32_t rgbBits = 32;
  uint32_t masks[4] = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
  bool cube = false;
};

inline void Word(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(char(v >> (8 * i)));
}

inline uint32_t FourCC(const char* code) {
  return uint32_t(uint8_t(code[0])) | uint32_t(uint8_t(code[1])) << 8 | uint32_t(uint8_t(code[2])) << 16 |
         uint32_t(uint8_t(code[3])) << 24;
}

// "DDS ", the 124-byte header, then data.
inline std::string Build(const Header& h, const std::vector<uint8_t>& data) {
  std::string out = "DDS ";
  Word(out, 124);
  Word(out, h.flags | (h.mipCount > 1 ? 0x20000u : 0u));
  Word(out, h.height);
  Word(out, h.width);
  Word(out, h.pitch);
  Word(out, 0);
  Word(out, h.mipCount);
  for (int i = 0; i < 11; ++i) Word(out, 0);
  Word(out, 32);
  Word(out, h.fourCC ? 0x4u : 0x41u);
  Word(out, h.fourCC);
  Word(out, h.fourCC ? 0 : h.rgbBits);
  for (uint32_t m : h.masks) Word(out, h.fourCC ? 0 : m);
  Word(out, 0x1000 | (h.cube ? 0x8u : 0u));
  Word(out, h.cube ? 0xFE00u : 0u);
  Word(out, 0);
  Word(out, 0);
  Word(out, 0);
  out.append(reinterpret_cast<const char*>(data.data()), data.size());
  return out;
}

// One DXT1 block of a single 565 colour.
inline void SolidDxt1(std::vector<uint8_t>& out, uint16_t color565) {
  const uint8_t block[8] = {uint8_t(color565), uint8_t(color565 >> 8), 0, 0, 0, 0, 0, 0};
  out.insert(out.end(), block, block + 8);
}

}  // namespace DdsWriter

// Builds material streams: the u16 type code, the "has flags" word, the texture, colour, scalar and
// choice blocks and the flags word, in little- or big-endian order. Names are written as their bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CMaterialStreamWriter {
 public:
  struct Texture {
    uint32_t code;
    std::string name;
    uint32_t levelSkip;
  };
  struct Color {
    uint32_t code;
    float rgb[3];
  };
  struct Scalar {
    uint32_t code;
    float value;
  };

  explicit CMaterialStreamWriter(uint16_t typeCode) : m_typeCode(typeCode) {}

  CMaterialStreamWriter& AddTexture(uint32_t code, const std::string& name, uint32_t levelSkip = 0);
  CMaterialStreamWriter& AddColor(uint32_t code, float r, float g, float b);
  CMaterialStreamWriter& AddScalar(uint32_t code, float value);
  CMaterialStreamWriter& AddChoice(uint32_t value);
  // The flags word is written (and "has flags" is 1) once this is called.
  CMaterialStreamWriter& SetFlags(uint32_t flags);

  std::vector<uint8_t> Write(bool bigEndian = false) const;
  // Appends the stream to out.
  void AppendTo(std::vector<uint8_t>& out, bool bigEndian = false) const;

 private:
  uint16_t m_typeCode;
  std::vector<Texture> m_textures;
  std::vector<Color> m_colors;
  std::vector<Scalar> m_scalars;
  std::vector<uint32_t> m_choices;
  bool m_hasFlags = false;
  uint32_t m_flags = 0;
};

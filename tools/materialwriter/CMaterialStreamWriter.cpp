// Material stream writing.
#include "tools/materialwriter/CMaterialStreamWriter.h"

#include <cstring>

namespace MaterialWriterDetail {

// Copies the value's bytes as they lie in memory, or reversed for big endian, which assumes a
// little-endian host: 0x11223344 becomes 44 33 22 11, or 11 22 33 44 with bigEndian.
void PutBytes(std::vector<uint8_t>& out, const void* value, size_t size, bool bigEndian) {
  const auto* p = static_cast<const uint8_t*>(value);
  for (size_t i = 0; i < size; ++i) out.push_back(bigEndian ? p[size - 1 - i] : p[i]);
}

void PutU32(std::vector<uint8_t>& out, uint32_t value, bool bigEndian) {
  PutBytes(out, &value, 4, bigEndian);
}

void PutF32(std::vector<uint8_t>& out, float value, bool bigEndian) { PutBytes(out, &value, 4, bigEndian); }

}  // namespace MaterialWriterDetail

// Entries are kept in call order and duplicate codes are not merged. Returning the writer lets
// calls be chained.
CMaterialStreamWriter& CMaterialStreamWriter::AddTexture(uint32_t code, const std::string& name,
                                                         uint32_t levelSkip) {
  m_textures.push_back({code, name, levelSkip});
  return *this;
}

CMaterialStreamWriter& CMaterialStreamWriter::AddColor(uint32_t code, float r, float g, float b) {
  m_colors.push_back({code, {r, g, b}});
  return *this;
}

CMaterialStreamWriter& CMaterialStreamWriter::AddScalar(uint32_t code, float value) {
  m_scalars.push_back({code, value});
  return *this;
}

CMaterialStreamWriter& CMaterialStreamWriter::AddChoice(uint32_t value) {
  m_choices.push_back(value);
  return *this;
}

CMaterialStreamWriter& CMaterialStreamWriter::SetFlags(uint32_t flags) {
  // Kept apart from the value so that flags of 0 are still written when they were set explicitly.
  m_hasFlags = true;
  m_flags = flags;
  return *this;
}

std::vector<uint8_t> CMaterialStreamWriter::Write(bool bigEndian) const {
  std::vector<uint8_t> out;
  AppendTo(out, bigEndian);
  return out;
}

// Appends without clearing out, so a material can follow other data in the same buffer. With no
// entries and no flags it adds 22 bytes: the 2-byte type code and five 32-bit words.
void CMaterialStreamWriter::AppendTo(std::vector<uint8_t>& out, bool bigEndian) const {
  using namespace MaterialWriterDetail;
  PutBytes(out, &m_typeCode, 2, bigEndian);
  // Announces whether a flags word exists; the word itself comes at the very end, after the
  // choices.
  PutU32(out, m_hasFlags ? 1 : 0, bigEndian);
  PutU32(out, uint32_t(m_textures.size()), bigEndian);
  for (const Texture& t : m_textures) {
    PutU32(out, t.code, bigEndian);
    // The name is stored as a byte count and its characters, with no terminator, and is the same
    // in both byte orders.
    PutU32(out, uint32_t(t.name.size()), bigEndian);
    out.insert(out.end(), t.name.begin(), t.name.end());
    PutU32(out, t.levelSkip, bigEndian);
  }
  PutU32(out, uint32_t(m_colors.size()), bigEndian);
  for (const Color& c : m_colors) {
    PutU32(out, c.code, bigEndian);
    // The three channels have no count of their own, so each colour takes 16 bytes with its code.
    for (float v : c.rgb) PutF32(out, v, bigEndian);
  }
  PutU32(out, uint32_t(m_scalars.size()), bigEndian);
  for (const Scalar& s : m_scalars) {
    PutU32(out, s.code, bigEndian);
    PutF32(out, s.value, bigEndian);
  }
  PutU32(out, uint32_t(m_choices.size()), bigEndian);
  for (uint32_t v : m_choices) PutU32(out, v, bigEndian);
  if (m_hasFlags) PutU32(out, m_flags, bigEndian);
}

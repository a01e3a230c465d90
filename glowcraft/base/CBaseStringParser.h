// A character-level tokenizer over a text: position, line counter, blanks and identifiers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace glowcraft {

class CBaseStringParser {
 public:
  // borrow false keeps a copy of the text; true reads the caller's string, which must outlive the parser.
  CBaseStringParser(const std::string& text, bool borrow);
  CBaseStringParser(const CBaseStringParser&) = delete;
  CBaseStringParser& operator=(const CBaseStringParser&) = delete;

  // The character at the position; the end reads as 0.
  char Current() const { return m_position < m_text->size() ? (*m_text)[m_position] : '\0'; }
  bool IsAtEnd() const { return m_position >= m_text->size(); }
  // One character on, counting a line on leaving a '\n'. False when the position already is, or now
  // reaches, the end.
  bool Next();
  // Moves over every byte up to 0x20 and every byte from 0x80; true at the first other byte, or, with
  // stopAtNewline, at a '\n' or '\r'. False at the end.
  bool SkipWhitespace(bool stopAtNewline);
  // After the blanks, the run of ASCII letters, digits and '_' into out. False at the end (out unchanged);
  // true otherwise, also with an empty run, which leaves the position where it is.
  bool ReadIdentifier(std::string& out);

  size_t GetPosition() const { return m_position; }
  uint32_t GetLine() const { return m_line; }

 private:
  std::string m_own;
  const std::string* m_text;
  size_t m_position = 0;
  uint32_t m_line = 1;
};

}  // namespace glowcraft

// The character-level tokenizer every configuration text is read with. It knows no grammar: readers
// drive it step by step (blanks, comments, identifiers, numbers, quoted strings, braced blocks).
//
// Bytes are taken as signed 8-bit values: every byte below 33 ('!'), 0x80-0xFF included, is a blank.
#pragma once

#include <cstdint>
#include <string>

class CBaseStringParser {
 public:
  // borrow: work on the caller's string, which must outlive the parser; otherwise on a private copy.
  CBaseStringParser(const std::string& text, bool borrow);
  virtual ~CBaseStringParser() = default;
  CBaseStringParser(const CBaseStringParser&) = delete;
  CBaseStringParser& operator=(const CBaseStringParser&) = delete;

  char Current() const { return IsAtEnd() ? '\0' : (*m_text)[m_pos]; }
  bool IsAt(char c) const { return !IsAtEnd() && (*m_text)[m_pos] == c; }
  bool IsAtEnd() const { return m_pos >= m_text->size(); }
  bool IsSpace() const { return !IsAtEnd() && IsBlank(Current()); }
  bool IsLetter() const;
  bool IsDigit() const;

  // False at the end; otherwise counts a line at '\n', moves on and answers whether a byte remains.
  bool Next();
  void StepBack();
  bool PeekNext(char& out) const;
  bool PeekNextNonSpace(char& out) const;

  bool SkipWhitespace(bool stopAtNewline);
  bool SkipLine(bool keepNewline);
  bool SkipComments(bool stopAtNewline);

  bool ReadIdentifier(std::string& out);
  bool ReadQuotedString(std::string& out);
  bool ReadInt(int32_t& out, bool requireDigits = false);
  bool ReadInt(uint32_t& out, bool requireDigits = false);
  bool ReadFloat(float& out);

  bool OpenBracket(bool paren);
  bool CloseParen();
  bool SkipComma();
  bool HasMoreOnLine();

  // From just inside an opening '{': appends the body to out, comments dropped (quoted strings are kept
  // whole), and stops on the matching '}', which the caller moves past.
  bool ReadBlock(std::string& out);
  // From just inside an opening '{': the body as it stands, moving past the matching '}'.
  std::string ReadRawBlock();

  uint32_t GetLine() const { return m_line; }
  size_t GetPosition() const { return m_pos; }
  const std::string& GetText() const { return *m_text; }
  bool IsBorrowed() const { return m_borrowed; }

  static bool IsBlank(char c) { return static_cast<signed char>(c) <= 32; }

 private:
  bool ReadDigits(uint32_t& value, int32_t& sign, bool requireDigits);

  std::string m_own;
  const std::string* m_text;
  size_t m_pos = 0;
  uint32_t m_line = 1;
  bool m_borrowed;
  std::string m_scratch;
};

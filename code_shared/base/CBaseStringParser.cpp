/*
 * Walks a text with one cursor and a line counter, and builds readers for identifiers, quoted
 * strings, numbers, brackets and brace blocks on top of a few movement functions. Next advances
 * the cursor and line together. The token readers skip leading blanks but not comments;
 * SkipComments does that, and ReadBlock and HasMoreOnLine call it themselves.
 */
#include "code_shared/base/CBaseStringParser.h"

#include <cstdlib>

namespace {
bool IsQuote(char c) { return c == '"' || c == '\''; }
bool IsDigitByte(char c) { return c >= '0' && c <= '9'; }
bool IsLetterByte(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
}  // namespace

CBaseStringParser::CBaseStringParser(const std::string& text, bool borrow) : m_borrowed(borrow) {
  // A borrowed text is only pointed to, so the caller's string must outlive the parser.
  if (borrow) {
    m_text = &text;
  } else {
    m_own = text;
    m_text = &m_own;
  }
}

bool CBaseStringParser::IsLetter() const { return !IsAtEnd() && IsLetterByte(Current()); }
bool CBaseStringParser::IsDigit() const { return !IsAtEnd() && IsDigitByte(Current()); }

bool CBaseStringParser::Next() {
  if (IsAtEnd()) return false;
  // The line counts up when the cursor leaves the '\n', so the newline still belongs to the line
  // it ends.
  if ((*m_text)[m_pos] == '\n') ++m_line;
  ++m_pos;
  return !IsAtEnd();
}

// Does not undo the line count, so it suits only a step back over a byte other than '\n';
// SkipComments uses it over a '/'.
void CBaseStringParser::StepBack() {
  if (m_pos > 0) --m_pos;
}

bool CBaseStringParser::PeekNext(char& out) const {
  if (m_pos + 1 >= m_text->size()) return false;
  out = (*m_text)[m_pos + 1];
  return true;
}

bool CBaseStringParser::PeekNextNonSpace(char& out) const {
  for (size_t i = m_pos + 1; i < m_text->size(); ++i) {
    if (!IsBlank((*m_text)[i])) {
      out = (*m_text)[i];
      return true;
    }
  }
  return false;
}

bool CBaseStringParser::SkipWhitespace(bool stopAtNewline) {
  if (IsAtEnd()) return false;
  for (;;) {
    const char c = Current();
    if (!IsBlank(c)) return true;
    if (stopAtNewline && (c == '\n' || c == '\r')) return true;
    if (!Next()) return false;
  }
}

bool CBaseStringParser::SkipLine(bool keepNewline) {
  if (IsAtEnd()) return false;
  while (Current() != '\n') {
    if (!Next()) return false;
  }
  // Staying on the newline lets a caller that stops at line ends still see this one.
  return keepNewline ? true : Next();
}

bool CBaseStringParser::SkipComments(bool stopAtNewline) {
  while (IsAt('/')) {
    Next();
    if (IsAt('*')) {
      // Block comment: on to the "*/" and past it.
      for (;;) {
        if (!Next()) return false;
        char after;
        if (Current() == '*' && PeekNext(after) && after == '/') break;
      }
      Next();
      Next();
    } else if (IsAt('/')) {
      SkipLine(stopAtNewline);
    } else {
      // A lone '/' is an ordinary token byte.
      StepBack();
      return true;
    }
    SkipWhitespace(stopAtNewline);
  }
  return !IsAtEnd();
}

bool CBaseStringParser::ReadIdentifier(std::string& out) {
  out.clear();
  if (!SkipWhitespace(false)) return false;
  while (!IsAtEnd()) {
    const char c = Current();
    if (!IsLetterByte(c) && !IsDigitByte(c) && c != '_') break;
    out += c;
    Next();
  }
  // Also true when no identifier byte was found; out is then empty.
  return true;
}

bool CBaseStringParser::ReadQuotedString(std::string& out) {
  if (!IsQuote(Current()) && !SkipWhitespace(false)) return false;
  if (!IsQuote(Current())) return false;
  if (!Next()) return false;
  out.clear();
  while (!IsQuote(Current())) {
    out += Current();
    if (!Next()) return true;
  }
  Next();
  return true;
}

// Accepts blanks between sign and digits: "- 12" gives sign -1 and value 12. A failure puts cursor
// and line back; without requireDigits, other text in place of the number succeeds with value 0.
bool CBaseStringParser::ReadDigits(uint32_t& value, int32_t& sign, bool requireDigits) {
  const size_t pos = m_pos;
  const uint32_t line = m_line;
  auto restore = [&] {
    m_pos = pos;
    m_line = line;
    return false;
  };
  if (!SkipWhitespace(false)) return restore();
  sign = 1;
  if (IsAt('+') || IsAt('-')) {
    if (IsAt('-')) sign = -1;
    if (!Next() || !SkipWhitespace(false)) return restore();
  }
  value = 0;
  if (!IsDigit()) {
    if (requireDigits) return restore();
    return true;
  }
  while (IsDigit()) {
    value = value * 10u + static_cast<uint32_t>(Current() - '0');
    Next();
  }
  return true;
}

bool CBaseStringParser::ReadInt(int32_t& out, bool requireDigits) {
  uint32_t value = 0;
  int32_t sign = 1;
  if (!ReadDigits(value, sign, requireDigits)) return false;
  // Negating as unsigned lets "-2147483648" through: 0 - 2147483648 wraps to the same bits, which
  // are the smallest int32_t.
  out = static_cast<int32_t>(sign < 0 ? 0u - value : value);
  return true;
}

bool CBaseStringParser::ReadInt(uint32_t& out, bool requireDigits) {
  uint32_t value = 0;
  int32_t sign = 1;
  if (!ReadDigits(value, sign, requireDigits)) return false;
  out = sign < 0 ? 0u - value : value;
  return true;
}

bool CBaseStringParser::ReadFloat(float& out) {
  m_scratch.clear();
  if (!SkipWhitespace(false)) return false;
  while (!IsAtEnd()) {
    const char c = Current();
    if (!IsDigitByte(c) && c != '-' && c != '.' && c != '+' && c != 'e' && c != 'E') break;
    m_scratch += c;
    Next();
  }
  // strtod takes the longest valid prefix of the collected run, so an empty run gives 0 and still
  // succeeds.
  out = static_cast<float>(std::strtod(m_scratch.c_str(), nullptr));
  return true;
}

bool CBaseStringParser::OpenBracket(bool paren) {
  if (!SkipWhitespace(false)) return false;
  if (Current() != (paren ? '(' : '{')) return false;
  return Next();
}

bool CBaseStringParser::CloseParen() {
  while (!IsAtEnd() && Current() != ')') Next();
  if (IsAtEnd()) return false;
  return Next();
}

bool CBaseStringParser::SkipComma() {
  if (!SkipWhitespace(false)) return false;
  if (Current() != ',') return false;
  return Next();
}

// Only looks ahead: cursor and line are put back at the end. A comment before the line end does
// not count as content.
bool CBaseStringParser::HasMoreOnLine() {
  const size_t pos = m_pos;
  const uint32_t line = m_line;
  bool more = SkipWhitespace(true) && SkipComments(true);
  more = more && !IsAtEnd() && Current() != '\n' && Current() != '\r';
  m_pos = pos;
  m_line = line;
  return more;
}

// Expects the cursor just after the opening brace, hence depth 1. For "a{b}c}" it collects "a{b}c"
// and stops on the last brace without consuming it. Comments are dropped; end of input before that
// brace gives false.
bool CBaseStringParser::ReadBlock(std::string& out) {
  int depth = 1;
  while (SkipComments(true)) {
    const char c = Current();
    if (IsQuote(c)) {
      // A quoted text is copied whole: "//", "/*" and braces inside it are part of the text.
      out += c;
      while (Next() && !IsQuote(Current())) out += Current();
      if (IsAtEnd()) break;
      out += Current();
      if (!Next()) break;
      continue;
    }
    if (c == '{') {
      ++depth;
    } else if (c == '}') {
      if (depth == 1) return true;
      --depth;
    }
    out += c;
    if (!Next()) break;
  }
  return false;
}

// Unlike ReadBlock it copies comments as they are, counts braces even inside quotes, and steps
// past the closing brace. At the end of input it returns what it has.
std::string CBaseStringParser::ReadRawBlock() {
  std::string out;
  int depth = 1;
  while (!IsAtEnd()) {
    const char c = Current();
    if (c == '{') {
      ++depth;
    } else if (c == '}') {
      if (depth == 1) {
        Next();
        break;
      }
      --depth;
    }
    out += c;
    Next();
  }
  return out;
}

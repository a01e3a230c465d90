/*
 * Walks a text one byte at a time. Every move goes through Next, which keeps the line counter in
 * step with the position, so code that changed the position directly would lose lines.
 */
#include "glowcraft/base/CBaseStringParser.h"

namespace glowcraft {

namespace {

bool IsParserBlank(unsigned char c) { return c <= 0x20 || c >= 0x80; }

bool IsIdentifierByte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

CBaseStringParser::CBaseStringParser(const std::string& text, bool borrow) {
  if (borrow) {
    m_text = &text;
  } else {
    m_own = text;
    m_text = &m_own;
  }
}

bool CBaseStringParser::Next() {
  if (IsAtEnd()) return false;
  if ((*m_text)[m_position] == '\n') ++m_line;
  ++m_position;
  return !IsAtEnd();
}

bool CBaseStringParser::SkipWhitespace(bool stopAtNewline) {
  if (IsAtEnd()) return false;
  for (;;) {
    const auto c = static_cast<unsigned char>(Current());
    if (!IsParserBlank(c)) return true;
    // The newline is left unread, so the caller must step over it with Next.
    if (stopAtNewline && (c == '\n' || c == '\r')) return true;
    if (!Next()) return false;
  }
}

bool CBaseStringParser::ReadIdentifier(std::string& out) {
  SkipWhitespace(false);
  if (IsAtEnd()) return false;
  out.clear();
  while (!IsAtEnd() && IsIdentifierByte(static_cast<unsigned char>(Current()))) {
    out += Current();
    Next();
  }
  // An empty run also returns true without moving past the byte, so a loop over identifiers must
  // call Next itself or it never ends.
  return true;
}

}  // namespace glowcraft

/*
 * Matches script words against keyword tables and reads keywords and float vectors from the
 * parser's text. Both keyword readers clear their output, step over white space and then comments,
 * and take the identifier found there; ReadKeywordId passes it on to FindKeyword. The vector
 * readers stop at the first number that fails, leaving the components before it already written.
 */
#include "code_shared/base/CUtlScriptParser.h"

namespace {
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringCase(const char* row, size_t rowCapacity, const std::string& name) {
  size_t i = 0;
  for (; i < rowCapacity && row[i] != '\0'; ++i) {
    if (i >= name.size() || AsciiLower(row[i]) != AsciiLower(name[i])) return false;
  }
  // Rejects a row that is only a prefix: "in" against "int" ends with i = 2, not 3.
  return i == name.size();
}
}  // namespace

int32_t FindKeyword(const CBaseKeyword* table, const std::string& name) {
  if (!table) return -1;
  for (const CBaseKeyword* row = table; row->code != -1; ++row) {
    if (EqualsIgnoringCase(row->name, sizeof(row->name), name)) return row->code;
  }
  return -1;
}

bool CUtlScriptParser::ReadKeyword(std::string& out) {
  out.clear();
  if (!SkipWhitespace(false) || !SkipComments(false)) return false;
  return ReadIdentifier(out);
}

int32_t CUtlScriptParser::ReadKeywordId(const CBaseKeyword* table, std::string& out) {
  out.clear();
  if (SkipWhitespace(false) && SkipComments(false)) ReadIdentifier(out);
  return FindKeyword(table, out);
}

bool CUtlScriptParser::ReadVector3(float out[3]) {
  return ReadFloat(out[0]) && ReadFloat(out[1]) && ReadFloat(out[2]);
}

bool CUtlScriptParser::ReadVector2(float out[2]) { return ReadFloat(out[0]) && ReadFloat(out[1]); }

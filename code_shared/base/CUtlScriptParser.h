// The script-oriented tokenizer of the configuration files (always over a private copy of its text), and
// the keyword tables its readers look words up in.
#pragma once

#include <cstdint>
#include <string>

#include "code_shared/base/CBaseStringParser.h"

// One row of a keyword table. A table ends with the row {"end", -1}.
struct CBaseKeyword {
  char name[128];
  int32_t code;
};

// The code of the first row whose name equals name ignoring ASCII case; -1 when none does (the
// terminating row's name is never compared).
int32_t FindKeyword(const CBaseKeyword* table, const std::string& name);

// A four-character tag as a 32-bit code, the first letter in the most significant byte.
constexpr int32_t MakeKeywordCode(const char (&tag)[5]) {
  return static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint8_t>(tag[0])) << 24) |
                              (static_cast<uint32_t>(static_cast<uint8_t>(tag[1])) << 16) |
                              (static_cast<uint32_t>(static_cast<uint8_t>(tag[2])) << 8) |
                              static_cast<uint32_t>(static_cast<uint8_t>(tag[3])));
}

class CUtlScriptParser : public CBaseStringParser {
 public:
  explicit CUtlScriptParser(const std::string& text) : CBaseStringParser(text, false) {}
  ~CUtlScriptParser() override = default;

  bool ReadKeyword(std::string& out);
  int32_t ReadKeywordId(const CBaseKeyword* table, std::string& out);
  bool ReadVector3(float out[3]);
  bool ReadVector2(float out[2]);
};

// The next number as the configuration readers take it: 0 where none can be read.
inline int32_t ReadIntOrZero(CUtlScriptParser& p) {
  int32_t v = 0;
  if (!p.ReadInt(v)) v = 0;
  return v;
}

// Steps over white space and over lines that begin with '/' (comments): true before the next entry,
// false at the end of the text.
inline bool SkipToNextEntry(CUtlScriptParser& p) {
  while (p.SkipWhitespace(false)) {
    if (!p.IsAt('/')) return true;
    p.SkipLine(false);
  }
  return false;
}

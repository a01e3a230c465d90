// The word-by-word reading the effect rule texts share: a word is the next run of non-blank bytes after
// blanks and comments, looked up in a keyword table ignoring case; the end of the text reads as the
// empty word, whose code is 'end ', so it closes every block. Numbers that do not fit a float keep the
// value they would replace.
#pragma once

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "code_shared/base/CUtlScriptParser.h"

namespace Game {

constexpr int32_t kEffectTextEnd = MakeKeywordCode("end ");

class CEffectTextReader {
 public:
  explicit CEffectTextReader(const std::string& text) : m_parser(text) {}

  // Empty at the end of the text.
  std::string ReadWord() {
    std::string word;
    while (m_parser.SkipWhitespace(false)) {
      if (m_parser.IsAt('/')) {
        const size_t before = m_parser.GetPosition();
        m_parser.SkipComments(false);
        if (m_parser.GetPosition() != before) continue;
      }
      while (!m_parser.IsAtEnd() && !CBaseStringParser::IsBlank(m_parser.Current())) {
        word += m_parser.Current();
        m_parser.Next();
      }
      break;
    }
    return word;
  }
  // The code of the next word; -1 when the table does not hold it, 'end ' for the empty word.
  int32_t ReadCode(const CBaseKeyword* table) {
    const std::string word = ReadWord();
    if (word.empty()) return kEffectTextEnd;
    return FindKeyword(table, word);
  }
  // The number at the reading point, 0 when there is none (nothing is consumed then); a value that is
  // not finite as a float leaves value as it was. Answers whether a number was there.
  bool ReadFloat(float& value) {
    double v = 0;
    if (!ReadNumber(false, v)) {
      value = 0.0f;
      return false;
    }
    const float f = static_cast<float>(v);
    if (std::isfinite(f)) value = f;
    return true;
  }
  // A decimal; 0 when there is none.
  int64_t ReadInt() {
    double v = 0;
    return ReadNumber(true, v) ? static_cast<int64_t>(v) : 0;
  }

 private:
  bool ReadNumber(bool integer, double& out) {
    if (!m_parser.SkipWhitespace(false)) return false;
    const std::string& text = m_parser.GetText();
    const size_t at = m_parser.GetPosition();
    size_t n = 0;
    while (at + n < text.size() && n < 64 && !CBaseStringParser::IsBlank(text[at + n])) ++n;
    const std::string run = text.substr(at, n);
    char* end = nullptr;
    if (integer) {
      const long long v = std::strtoll(run.c_str(), &end, 10);
      out = double(v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : v));
    } else {
      out = std::strtod(run.c_str(), &end);
    }
    const size_t used = size_t(end - run.c_str());
    if (used == 0 || (!integer && std::isnan(out))) return false;
    for (size_t i = 0; i < used; ++i) m_parser.Next();
    return true;
  }

  CUtlScriptParser m_parser;
};

}  // namespace Game

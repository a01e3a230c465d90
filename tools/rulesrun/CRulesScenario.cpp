// The scenario text: statements in the configuration files' script syntax, checked against the keyword
// table for their arguments.
#include <cstring>

#include "code_shared/base/CUtlScriptParser.h"
#include "tools/rulesrun/CRulesRun.h"

namespace RulesRun {

namespace {

// Both counts are exact, as the parser knows no optional arguments. Picture, with 1 and 6, takes
// one quoted name and then six numbers.
struct SScenarioKeyword {
  const char* name;
  int32_t words;    // quoted arguments first
  int32_t numbers;  // then numbers
};

constexpr SScenarioKeyword kScenarioKeywords[] = {
    {"Seed", 0, 1},    {"Difficulty", 0, 1}, {"NewGame", 0, 0},   {"Hire", 1, 0},    {"EndOpening", 0, 0},
    {"Travel", 0, 2},  {"Advance", 0, 1},    {"Pause", 0, 0},     {"Resume", 0, 0},  {"Plan", 1, 1},
    {"Goto", 1, 2},    {"Door", 1, 2},       {"Ladder", 1, 1},    {"Grenade", 1, 2}, {"Attack", 2, 0},
    {"Wait", 1, 1},    {"Approach", 2, 0},   {"Link", 2, 0},      {"At", 0, 1},      {"Fight", 0, 1},
    {"Leave", 0, 0},   {"Save", 0, 0},       {"Report", 0, 0},    {"Days", 0, 1},    {"Expect", 0, 2},
    {"Picture", 1, 6}, {"Hour", 0, 1},       {"AutoPause", 0, 1},
};

// Upper and lower case are the same here. The result points into the constant table, so it stays
// valid; null means the word is unknown.
const SScenarioKeyword* FindScenarioKeyword(const std::string& word) {
  for (const SScenarioKeyword& k : kScenarioKeywords) {
    if (strcasecmp(k.name, word.c_str()) == 0) return &k;
  }
  return nullptr;
}

}  // namespace

// Clears the result first, then reads one statement at a time and stops at the first error. On
// failure the result still holds the statements read before it, so callers must go by the return
// value.
bool ParseScenario(const std::string& text, SScenario& out, std::string& error) {
  out = SScenario();
  CUtlScriptParser p(text);
  while (SkipToNextEntry(p)) {
    SStatement s;
    // Taken before the keyword is read, so an error in a statement spread over several lines names
    // the line it starts on.
    s.line = p.GetLine();
    std::string word;
    if (!p.ReadIdentifier(word) || word.empty()) {
      error = "line " + std::to_string(s.line) + ": a statement must start with a keyword";
      return false;
    }
    const SScenarioKeyword* keyword = FindScenarioKeyword(word);
    if (!keyword) {
      error = "line " + std::to_string(s.line) + ": unknown statement " + word;
      return false;
    }
    // The table's spelling replaces the one typed, which lets the exact comparisons below work: a
    // line with seed(7) still matches Seed.
    s.keyword = keyword->name;
    p.SkipWhitespace(true);
    if (!p.IsAt('(')) {
      error = "line " + std::to_string(s.line) + ": " + s.keyword + " needs its arguments in parentheses";
      return false;
    }
    p.Next();
    for (int32_t i = 0; i < keyword->words; ++i) {
      p.SkipWhitespace(true);
      std::string value;
      if (!p.ReadQuotedString(value)) {
        error = "line " + std::to_string(s.line) + ": " + s.keyword + " needs a quoted name";
        return false;
      }
      s.words.push_back(value);
      p.SkipWhitespace(true);
      // Nothing checks that a comma was there, and one after the last argument is skipped as well
      // before the closing parenthesis is looked for.
      p.SkipComma();
    }
    for (int32_t i = 0; i < keyword->numbers; ++i) {
      p.SkipWhitespace(true);
      float value = 0.0f;
      const char c = p.Current();
      // The first character decides whether a number is tried at all. In Travel(3) the second pass
      // finds the closing parenthesis, so a missing argument ends in the error below.
      bool number = (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.';
      // A seed is read whole: a float would round those above 2^24.
      uint32_t whole = 0;
      if (number && s.keyword == "Seed") {
        number = p.ReadInt(whole, true);
        // The seed goes straight into the scenario; the value pushed to the statement's numbers
        // for it stays 0.
        out.seed = whole;
      } else if (number) {
        number = p.ReadFloat(value);
      }
      if (!number) {
        error = "line " + std::to_string(s.line) + ": " + s.keyword + " needs " +
                std::to_string(keyword->numbers) + " numbers";
        return false;
      }
      s.numbers.push_back(value);
      p.SkipWhitespace(true);
      p.SkipComma();
    }
    p.SkipWhitespace(true);
    // Too few arguments have failed in the loops above, so what stands here instead of the
    // parenthesis is something extra.
    if (!p.IsAt(')')) {
      error = "line " + std::to_string(s.line) + ": " + s.keyword + " has too many arguments";
      return false;
    }
    p.Next();
    // The loops have filled exactly the table's count of numbers, so these indexes exist. The
    // conversion drops fractions, and when a keyword is repeated the last one counts.
    if (s.keyword == "Difficulty") {
      out.difficulty = int32_t(s.numbers[0]);
    } else if (s.keyword == "Expect") {
      out.expectLocation = int32_t(s.numbers[0]);
      out.expectSide = int32_t(s.numbers[1]);
    }
    // The move empties the statement, so it must come after the values are copied out. Seed,
    // Difficulty and Expect stay in the list too.
    out.statements.push_back(std::move(s));
  }
  return true;
}

}  // namespace RulesRun

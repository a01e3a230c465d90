#include "game/logic/ai/CAITemplates.h"

#include <algorithm>
#include <cmath>

#include "code_shared/base/CUtlScriptParser.h"
#include "code_shared/fs/CFsFileSystem.h"

namespace Logic::BK {

namespace {

constexpr int32_t kTemplatesSwapInterval = MakeKeywordCode("dsi\0");
constexpr int32_t kTemplatesTemplate = MakeKeywordCode("tem\0");
constexpr int32_t kTemplatesPath = MakeKeywordCode("path");
constexpr int32_t kTemplatesCover = MakeKeywordCode("cot\0");

const CBaseKeyword kTemplatesTopKeywords[] = {
    {"DefenderSwapInterval", kTemplatesSwapInterval},
    {"Template", kTemplatesTemplate},
    {"end", -1},
};

const CBaseKeyword kTemplatesBodyKeywords[] = {
    {"Path", kTemplatesPath},
    {"CoverOverTime", kTemplatesCover},
    {"Attack", AITEMPLATE_ATTACK},
    {"Berserk", AITEMPLATE_BERSERK},
    {"Grenade", AITEMPLATE_GRENADE},
    {"CallHelp", AITEMPLATE_CALL_HELP},
    {"end", -1},
};

bool TemplatesStartsIdentifier(const CUtlScriptParser& parser) {
  const char c = parser.Current();
  return !parser.IsAtEnd() &&
         ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_');
}

// Blanks and comments; stops on the first byte of anything else (a lone '/' included).
void TemplatesSkipBlanks(CUtlScriptParser& parser) {
  while (parser.SkipWhitespace(false) && parser.IsAt('/')) {
    const size_t before = parser.GetPosition();
    parser.SkipComments(false);
    if (parser.GetPosition() == before) break;
  }
}

// Moves onto the wanted byte across blanks and comments and past it; false, standing on whatever else came
// first, when it is not there.
bool TemplatesExpect(CUtlScriptParser& parser, char wanted) {
  TemplatesSkipBlanks(parser);
  if (!parser.IsAt(wanted)) return false;
  parser.Next();
  return true;
}

}  // namespace

CAITemplate CAITemplate::Parse(const std::string& name, const std::string& body) {
  CAITemplate result;
  result.name = name;
  CUtlScriptParser parser(body);
  for (;;) {
    TemplatesSkipBlanks(parser);
    if (!TemplatesStartsIdentifier(parser)) break;
    std::string key;
    parser.ReadIdentifier(key);
    const int32_t code = FindKeyword(kTemplatesBodyKeywords, key);
    if (code == kTemplatesCover) {
      parser.ReadFloat(result.coverOverTime);
    } else if (code >= 0 && code < AITEMPLATE_VALUE_COUNT) {
      int32_t value = 0;
      parser.ReadInt(value);  // no digit reads 0
      result.values[code] = value;
    } else {
      // Unknown keys, and "Path", which no template member takes.
      parser.SkipLine(false);
    }
  }
  return result;
}

void CAITemplates::Load(const std::string& dataRoot) {
  Parse(ReadFileToString(dataRoot + "configs\\templatesAIdescription.txt"));
}

void CAITemplates::Parse(const std::string& text) {
  CUtlScriptParser parser(text);
  for (;;) {
    TemplatesSkipBlanks(parser);
    if (!TemplatesStartsIdentifier(parser)) return;  // the end, or a byte no identifier starts with
    std::string key;
    parser.ReadIdentifier(key);
    const int32_t code = FindKeyword(kTemplatesTopKeywords, key);
    if (code == kTemplatesSwapInterval) {
      // A line whose interval does not read (no "(", no number, not finite) gives no swaps, as a file
      // without the line does, rather than the busiest rate of one swap a second.
      swapRate = 0.0f;
      if (TemplatesExpect(parser, '(')) {
        parser.SkipWhitespace(false);
        const size_t before = parser.GetPosition();
        float read = 0.0f;
        parser.ReadFloat(read);
        if (parser.GetPosition() != before && std::isfinite(read)) swapRate = 1.0f / std::max(1.0f, read);
      }
      parser.SkipLine(false);
    } else if (code == kTemplatesTemplate) {
      if (!TemplatesExpect(parser, '(')) continue;
      TemplatesSkipBlanks(parser);
      std::string name;
      parser.ReadQuotedString(name);
      if (!TemplatesExpect(parser, ')')) continue;
      if (!TemplatesExpect(parser, '{')) continue;
      const std::string body = parser.ReadRawBlock();
      templates.push_back(CAITemplate::Parse(name, body));
    } else {
      parser.SkipLine(false);
    }
  }
}

}  // namespace Logic::BK

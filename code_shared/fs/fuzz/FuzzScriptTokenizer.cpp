// Configuration texts: the reading pattern of the configuration readers over any bytes ends without a
// hang or an access outside the text.
#include <vector>

#include "cmake/FuzzTarget.h"
#include "code_shared/base/CUtlScriptParser.h"

namespace {
// Codes 1 to 3 select a kind of argument in ReadBody; "end" with -1 takes the branch that skips
// the line.
const CBaseKeyword kTable[] = {{"Quest", 1}, {"Sector", 2}, {"Area", 3}, {"end", -1}};

void ReadBody(const std::string& body, int depth) {
  CUtlScriptParser p(body);
  std::string word, text;
  // The guard bounds the number of passes even if the parser stops advancing before the end.
  for (int guard = 0; guard < 100000 && !p.IsAtEnd(); ++guard) {
    const int32_t code = p.ReadKeywordId(kTable, word);
    // No word starts here, for example at a bracket, so one step forward is needed for the loop to
    // make progress.
    if (word.empty()) {
      if (!p.Next()) break;
      continue;
    }
    int32_t i = 0;
    float f[3];
    if (code == 1) {
      p.ReadQuotedString(text);
    } else if (code == 2) {
      p.ReadInt(i, true);
      p.HasMoreOnLine();
    } else if (code == 3) {
      p.ReadVector3(f);
    } else {
      p.SkipLine(false);
    }
    // The depth is tested first, so at depth 3 the bracket is not consumed and the recursion stays
    // within four levels.
    if (depth < 3 && p.OpenBracket(false)) {
      std::string inner;
      p.ReadBlock(inner);
      p.Next();
      ReadBody(inner, depth + 1);
    }
  }
}
}  // namespace

void EfFuzzSeeds(std::vector<std::string>& seeds) {
  seeds.push_back(
      "// sample\nQuest ( 10, \"Harbour\" )\n{\n  Name \"Find // the boat\" /* c */\n  Area 1.5 2 -3e1\n}\n");
  seeds.push_back("Sector(2,'Quarry'){ Sector 4 { Area 1 2 3 } }\n");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  ReadBody(text, 0);
  // The raw block and comment scanners get parsers of their own, so they start at the first byte
  // whatever ReadBody consumed.
  CBaseStringParser raw(text, true);
  raw.ReadRawBlock();
  CBaseStringParser comments(text, true);
  while (comments.SkipComments(false) && comments.Next()) {
  }
  return 0;
}

/*
 * Runs the script parser over a small configuration text and checks what comes out. ReadFile uses
 * two parsers: the outer one walks the block headers and hands each body over as a string, and an
 * inner one reads that body keyword by keyword. The keyword tables steer both levels, and the
 * resulting blocks are compared with the expected ids, titles and lines.
 */
#include "code_shared/base/CUtlScriptParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The code -1 of "end" is also what FindKeyword answers for an unknown word, so callers can't tell
// the two apart by code.
const CBaseKeyword kBlocks[] = {
    {"Quest", MakeKeywordCode("qust")}, {"Sector", MakeKeywordCode("sect")}, {"end", -1}};
const CBaseKeyword kBody[] = {{"Name", 1}, {"Reward", 2}, {"Position", 3}, {"end", -1}};

TEST(CUtlScriptParserTest, FindKeyword) {
  EXPECT_EQ(MakeKeywordCode("qust"), 0x71757374);
  EXPECT_EQ(FindKeyword(kBlocks, "QUEST"), MakeKeywordCode("qust"));
  EXPECT_EQ(FindKeyword(kBlocks, "end"), -1);
  // Neither a prefix nor a longer word matches; only letter case is ignored.
  EXPECT_EQ(FindKeyword(kBlocks, "Ques"), -1);
  EXPECT_EQ(FindKeyword(kBlocks, "Quests"), -1);
}

struct Block {
  int32_t code;
  int32_t id;
  std::string title;
  std::vector<std::string> lines;  // "keyword=value"
};

// The reading pattern every configuration reader follows.
std::vector<Block> ReadFile(const std::string& text) {
  std::vector<Block> blocks;
  CUtlScriptParser p(text);
  std::string word;
  while (p.SkipWhitespace(false) && p.SkipComments(false) && p.ReadIdentifier(word)) {
    const int32_t code = FindKeyword(kBlocks, word);
    // Words outside the table, such as "Version 3" in the sample, cost one line and reading goes
    // on.
    if (code == -1) {
      p.SkipLine(false);
      continue;
    }
    Block b{code, 0, {}, {}};
    std::string body;
    // The calls follow the header's text order, as in Quest ( 10, "Harbour" ) { ... }. A failure
    // ends the loop, dropping the unfinished block but keeping the earlier ones.
    if (!p.OpenBracket(true) || !p.ReadInt(b.id) || !p.SkipComma() || !p.ReadQuotedString(b.title) ||
        !p.CloseParen() || !p.OpenBracket(false) || !p.ReadBlock(body))
      break;
    p.Next();
    CUtlScriptParser inner(body);
    std::string key;
    while (true) {
      const int32_t k = inner.ReadKeywordId(kBody, key);
      // The end of the body shows as an empty key, not as -1, which unknown keywords give too.
      if (key.empty()) break;
      std::string value;
      if (k == 1) {
        inner.ReadQuotedString(value);
      } else if (k == 2) {
        int32_t n = 0;
        inner.ReadInt(n);
        value = std::to_string(n);
      } else if (k == 3) {
        float v[3] = {};
        inner.ReadVector3(v);
        // One number stands for all three components: 1.5 + 2.5 - 1 gives "3".
        value = std::to_string(static_cast<int>(v[0] + v[1] + v[2]));
      } else {
        inner.SkipLine(false);
        continue;
      }
      b.lines.push_back(key + "=" + value);
    }
    blocks.push_back(std::move(b));
  }
  return blocks;
}

TEST(CUtlScriptParserTest, ConfigurationTextTokenizesIntoItsBlocks) {
  const std::string text =
      "// quests of the sample island\n"
      "Version 3\n"
      "/* the first quest\n"
      "   spans lines */\n"
      "Quest ( 10, \"Harbour\" )\n"
      "{\n"
      "  Name \"Find the boat\"  // shown in the log\n"
      "  Reward 500\n"
      "  Unknown 1 2 3\n"
      "  Position 1.5 2.5 -1\n"
      "}\n"
      "\n"
      "Sector(2,'Quarry')\n"
      "{\n"
      "  name 'Stone/Dust'\n"
      "  REWARD -20\n"
      "}\n"
      "Quest ( 11 , \"Farm\" ) { Name \"see http://example/farm\" }\n"
      "// trailing comment\n"
      "\n";
  ASSERT_EQ(std::count(text.begin(), text.end(), '\n'), 20);
  const std::vector<Block> blocks = ReadFile(text);
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(blocks[0].code, MakeKeywordCode("qust"));
  EXPECT_EQ(blocks[0].id, 10);
  EXPECT_EQ(blocks[0].title, "Harbour");
  EXPECT_EQ(blocks[0].lines, (std::vector<std::string>{"Name=Find the boat", "Reward=500", "Position=3"}));
  EXPECT_EQ(blocks[1].code, MakeKeywordCode("sect"));
  EXPECT_EQ(blocks[1].id, 2);
  EXPECT_EQ(blocks[1].title, "Quarry");
  EXPECT_EQ(blocks[1].lines, (std::vector<std::string>{"name=Stone/Dust", "REWARD=-20"}));
  EXPECT_EQ(blocks[2].id, 11);
  // The // inside the quotes must survive as text instead of starting a comment.
  EXPECT_EQ(blocks[2].lines, (std::vector<std::string>{"Name=see http://example/farm"}));
}

}  // namespace

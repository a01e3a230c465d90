#include "game/network/content/CDescriptor.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace {

using Network::Content::ParseDescriptor;
using Network::Content::SDescriptor;

using DescriptorCheck = std::function<void(const SDescriptor&)>;

struct SDescriptorCase {
  const char* text;
  DescriptorCheck check;
};

TEST(DescriptorTest, ReadsEveryStatementAndStopsWhereNoKeywordStands) {
  const SDescriptorCase cases[] = {
      {"Name \"Saltmere Coast\" ContentId 1 PlatformId Steam 4001 GameVersion 3\n"
       "Data \"Map\" 'harbour' EncryptedPak \"a.pak.crypt\" Pak 'b.pak'\n"
       "Group Coast Pak \"A.PAK.CRYPT\" Pak \"b.pak\" Data \"Map\" \"quay\" End Group Extra Pak \"b.pak\" "
       "End",
       [](const SDescriptor& d) {
         EXPECT_EQ(d.name, "Saltmere Coast");
         EXPECT_EQ(d.contentId, 1);
         EXPECT_EQ(d.platformIds, (std::map<std::string, int32_t>{{"steam", 4001}}));
         EXPECT_EQ(d.gameVersion, 3);
         EXPECT_EQ(d.data, (std::map<std::string, std::string>{{"Map", "harbour"}}));
         ASSERT_EQ(d.paks.size(), 2u);
         EXPECT_EQ(d.paks[0].fileName, "a.pak.crypt");
         EXPECT_TRUE(d.paks[0].enciphered);
         EXPECT_FALSE(d.paks[1].enciphered);
         ASSERT_EQ(d.groups.size(), 2u);
         EXPECT_EQ(d.groups[0].name, "Coast");
         EXPECT_EQ(d.groups[0].paks, (std::vector<int32_t>{0, 1}));
         EXPECT_EQ(d.groups[0].data.at("Map"), "quay");
         EXPECT_EQ(d.groups[1].paks, (std::vector<int32_t>{1}));
       }},
      // Keywords in any case, comments between tokens, unknown identifiers skipped at both levels, later
      // names and data replacing earlier ones.
      {"nAmE 'one' // a comment\n/* a block */ name 'two' Colour 5 DATA 'k' 'v' data 'k' 'w'\n"
       "GROUP g Shade pak 'x' END",
       [](const SDescriptor& d) {
         EXPECT_EQ(d.name, "two");
         EXPECT_EQ(d.data.at("k"), "w");
         ASSERT_EQ(d.groups.size(), 1u);
         EXPECT_EQ(d.groups[0].name, "g");
         EXPECT_TRUE(d.groups[0].paks.empty());
       }},
      // A group's "Pak" names only paks declared before it.
      {"Group Early Pak 'p.pak' End Pak 'p.pak' Group Late Pak 'P.Pak' End",
       [](const SDescriptor& d) {
         ASSERT_EQ(d.groups.size(), 2u);
         EXPECT_TRUE(d.groups[0].paks.empty());
         EXPECT_EQ(d.groups[1].paks, (std::vector<int32_t>{0}));
       }},
      // A text ending inside a group keeps it.
      {"Pak 'p' Group Open Pak 'p' Data 'Map' 'm'",
       [](const SDescriptor& d) {
         ASSERT_EQ(d.groups.size(), 1u);
         EXPECT_EQ(d.groups[0].paks, (std::vector<int32_t>{0}));
         EXPECT_EQ(d.groups[0].data.at("Map"), "m");
       }},
      // Steam in any mix of capitals is "steam"; other platforms keep their own lower-cased names.
      {"PlatformId STEAM 7 PlatformId Other 2 PlatformId sTeAm 9",
       [](const SDescriptor& d) {
         EXPECT_EQ(d.platformIds, (std::map<std::string, int32_t>{{"other", 2}, {"steam", 9}}));
       }},
      // A platform name at the end of the text records nothing; no "GameVersion" leaves 0.
      {"ContentId 4 PlatformId Steam",
       [](const SDescriptor& d) {
         EXPECT_EQ(d.contentId, 4);
         EXPECT_TRUE(d.platformIds.empty());
         EXPECT_EQ(d.gameVersion, 0);
       }},
      // Where a keyword is due and a non-identifier stands, the descriptor ends; what came before stays.
      {"Name 'kept' ; ContentId 5",
       [](const SDescriptor& d) {
         EXPECT_EQ(d.name, "kept");
         EXPECT_EQ(d.contentId, 0);
       }},
      {"Group g Pak 'x' { End Name 'lost'",
       [](const SDescriptor& d) {
         EXPECT_EQ(d.groups.size(), 1u);
         EXPECT_EQ(d.name, "");
       }},
      // Numbers: a sign, no digit (0), and values held at the 32-bit limits.
      {"ContentId - GameVersion -12",
       [](const SDescriptor& d) {
         EXPECT_EQ(d.contentId, 0);
         EXPECT_EQ(d.gameVersion, -12);
       }},
      {"ContentId 99999999999 GameVersion -99999999999 PlatformId steam +42",
       [](const SDescriptor& d) {
         EXPECT_EQ(d.contentId, std::numeric_limits<int32_t>::max());
         EXPECT_EQ(d.gameVersion, std::numeric_limits<int32_t>::min());
         EXPECT_EQ(d.platformIds.at("steam"), 42);
       }},
      // Deciphered garbage and empty texts give an empty descriptor.
      {"", [](const SDescriptor& d) { EXPECT_TRUE(d.paks.empty() && d.groups.empty() && d.name.empty()); }},
      {"\xff\x01\x80 Name 'x'", [](const SDescriptor& d) { EXPECT_EQ(d.name, "x"); }},
      {"Name 'unterminated", [](const SDescriptor& d) { EXPECT_EQ(d.name, "unterminated"); }},
      {"/* open comment Name 'x'", [](const SDescriptor& d) { EXPECT_EQ(d.name, ""); }},
  };
  for (const SDescriptorCase& c : cases) {
    SCOPED_TRACE(c.text);
    SDescriptor d;
    ParseDescriptor(c.text, d);
    c.check(d);
  }
}

TEST(DescriptorTest, KeepsAtMostTheLimitsOfPaksGroupsAndIndexes) {
  std::string text;
  for (int i = 0; i < 300; ++i) text += "Pak 'p" + std::to_string(i) + "' ";
  text += "Group big";
  for (int i = 0; i < 300; ++i) text += " Pak 'p0'";
  text += " End";
  for (int i = 0; i < 300; ++i) text += " Group g End";
  SDescriptor d;
  ParseDescriptor(text, d);
  EXPECT_EQ(d.paks.size(), SDescriptor::kMaxPaks);
  EXPECT_EQ(d.groups.size(), SDescriptor::kMaxGroups);
  EXPECT_EQ(d.groups[0].paks.size(), SDescriptor::kMaxGroupPaks);
}

}  // namespace

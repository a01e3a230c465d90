/*
 * Checks the lookup between keyword names and ids in both directions, over tables that close with
 * an empty name and id -1. FindKeyword turns a name into an id and gives -1 on a miss.
 * FindKeywordName turns an id into a name and, on a miss, returns false with the string untouched.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "glowcraft/base/CBaseKeyword.h"

namespace glowcraft {
namespace {

// "mov" stands twice: by name the first row wins and gives 1, while id 4 still finds its own row.
// "after" lies past the end row, so neither lookup may reach it.
const CBaseKeyword kKeywords[] = {
    {"mov", 1}, {"MAD", 2}, {"dp3", 3}, {"mov", 4}, {"\xC4ndern", 5}, {"", -1}, {"after", 6},
};

TEST(CBaseKeywordTest, FindKeywordIgnoresAsciiCaseAndStopsAtTheEndRow) {
  struct Case {
    const char* name;
    int32_t id;
  };
  const Case cases[] = {
      {"mov", 1},   {"MOV", 1},    {"mad", 2}, {"Dp3", 3},       {"dp", -1},
      {"dp33", -1}, {"after", -1}, {"", -1},   {"\xC4ndern", 5}, {"\xE4ndern", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(FindKeyword(kKeywords, c.name), c.id) << c.name;
  EXPECT_EQ(FindKeyword(nullptr, "mov"), -1);
  EXPECT_EQ(FindKeyword(kKeywords, nullptr), -1);
}

TEST(CBaseKeywordTest, FullLengthNamesCompareWithinTheirRow) {
  CBaseKeyword table[2] = {};
  std::memset(table[0].name, 'a', sizeof(table[0].name));  // no terminator inside the row
  table[0].id = 7;
  table[1].id = -1;
  // The 128 letters fill the name field, so the comparison must end at the row's edge without a
  // zero byte; one letter more or less is a miss.
  EXPECT_EQ(FindKeyword(table, std::string(128, 'A').c_str()), 7);
  EXPECT_EQ(FindKeyword(table, std::string(129, 'a').c_str()), -1);
  EXPECT_EQ(FindKeyword(table, std::string(127, 'a').c_str()), -1);
  std::string out = "kept";
  ASSERT_TRUE(FindKeywordName(7, table, out));
  EXPECT_EQ(out, std::string(128, 'a'));
}

TEST(CBaseKeywordTest, FindKeywordNameLeavesOutUnchangedOnAMiss) {
  struct Case {
    int32_t id;
    bool found;
    std::string out;
  };
  const Case cases[] = {{1, true, "mov"},   {4, true, "mov"},    {2, true, "MAD"},
                        {6, false, "kept"}, {-1, false, "kept"}, {99, false, "kept"}};
  for (const Case& c : cases) {
    std::string out = "kept";
    EXPECT_EQ(FindKeywordName(c.id, kKeywords, out), c.found) << c.id;
    EXPECT_EQ(out, c.out) << c.id;
  }
}

}  // namespace
}  // namespace glowcraft

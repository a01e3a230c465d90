/*
 * Checks reading a checksum list into an ordered map and comparing such a map with the files the
 * file system finds. The reading tests build lists with the format writer and damage single bytes.
 * The verification test mounts an archive beside a loose file, so the paths in one map resolve to
 * both kinds of source.
 */
#include "code_shared/fs/CFsChecksumList.h"

#include "code_shared/base/CBaseChecksum32.h"
#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/fs/tests/FsTestFixture.h"
#include "tools/formats/CFmtChecksumListWriter.h"
#include "tools/formats/CFmtPakWriter.h"

namespace {

uint32_t Sum(const std::string& s) { return CBaseChecksum32::Update(0, s.data(), s.size()); }

bool Read(const std::string& bytes, CFsChecksumMap& map) {
  CBaseMemoryStreamIn in(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
  return ReadChecksumList(in, map);
}

TEST(CFsChecksumListTest, ReadsAnOrderedMapWhereTheLastRepeatWins) {
  CFsChecksumMap map;
  ASSERT_TRUE(Read(CFmtChecksumListWriter::Write({{"b.txt", 1}, {"a.txt", 2}, {"b.txt", 3}}), map));
  EXPECT_EQ(map, (CFsChecksumMap{{"a.txt", 2}, {"b.txt", 3}}));
  EXPECT_EQ(map.begin()->first, "a.txt");
}

TEST(CFsChecksumListTest, MalformedListsFail) {
  const std::string good = CFmtChecksumListWriter::Write({{"configs\\items.txt", 9}});
  std::string hugeCount = good;
  // Enlarged count and length fields promise more data than the list holds, so the reader has to
  // notice the end of the input.
  hugeCount[1] = '\x7F';
  std::string hugePath = good;
  hugePath[8] = '\x7F';
  for (const std::string& bytes :
       {good.substr(0, good.size() - 1), hugeCount, hugePath, std::string("\0", 1)}) {
    // The old entry shows that a failed read also clears what the caller had in the map.
    CFsChecksumMap map{{"stale", 1}};
    CBaseMemoryStreamIn in(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
    EXPECT_FALSE(ReadChecksumList(in, map));
    EXPECT_TRUE(map.empty());
    EXPECT_TRUE(in.HasFailed());
  }
}

TEST_F(FsTest, VerifyFileChecksums) {
  CFmtPakWriter w;
  w.AddFile("configs\\items.txt", "items");
  w.AddFile("configs\\quests.txt", "quests");
  MountFile("configs.pak", w.Write(false));
  WriteFile("Configs/Loose.txt", "loose");

  std::vector<std::string> mismatches;
  // With no entries there is nothing to disagree, so the result is true.
  EXPECT_TRUE(VerifyFileChecksums({}, mismatches));
  // Paths match with a leading slash of either kind or none, and without regard to case: the last
  // one finds Configs/Loose.txt.
  EXPECT_TRUE(VerifyFileChecksums({{"\\configs\\items.txt", Sum("items")},
                                   {"configs\\quests.txt", Sum("quests")},
                                   {"/configs/loose.txt", Sum("loose")}},
                                  mismatches));
  EXPECT_TRUE(mismatches.empty());

  EXPECT_FALSE(VerifyFileChecksums({{"configs\\items.txt", Sum("items")},
                                    {"configs\\quests.txt", Sum("quests") ^ 1},
                                    {"\\configs\\missing.txt", 0}},
                                   mismatches));
  // The order follows the map: the backslash sorts before 'c', so "\configs\missing.txt" comes
  // first, and it is reported without its slash. A missing file is a mismatch even though 0 was
  // expected.
  EXPECT_EQ(mismatches, (std::vector<std::string>{"configs\\missing.txt", "configs\\quests.txt"}));
  EXPECT_EQ(FileChecksum("CONFIGS\\ITEMS.TXT"), Sum("items"));
}

}  // namespace

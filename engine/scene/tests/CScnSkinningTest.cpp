/*
 * Skinning chunks built by the writer functions are read back from memory streams and compared
 * with their source data. Damaged copies then go through the same Read, which must return false
 * and leave the joint map or the skin vertices empty.
 */
#include "engine/scene/CScnSkinning.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "tools/scenewriter/CSkinningChunkWriter.h"

namespace {

std::vector<uint16_t> ListOf(const CScnJointMap& map, size_t i) {
  return {map.GetList(i).begin(), map.GetList(i).end()};
}

TEST(ScnJointMapTest, ReadsListsInEitherByteOrder) {
  // The empty middle list checks the list boundaries, and 65535 that joints are read as unsigned
  // 16-bit values.
  const std::vector<std::vector<uint16_t>> lists = {{1, 2, 3}, {}, {65535, 0}};
  const std::vector<uint8_t> bytes = WriteJointMapChunk(lists);
  CScnJointMap map;
  CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
  ASSERT_TRUE(map.Read(in));
  EXPECT_TRUE(in.IsEnd());
  ASSERT_EQ(map.GetListCount(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(ListOf(map, i), lists[i]) << i;

  // Big-endian: one list, two joints, then 0x0005 and 0x0100, which is 256 and would come out as 1
  // unswapped. The map still holds three lists, so Read has to replace them.
  const uint8_t big[] = {0, 0, 0, 1, 0, 0, 0, 2, 0, 5, 1, 0};
  CBaseMemoryStreamIn swapped(big, sizeof big, false, true);
  ASSERT_TRUE(map.Read(swapped));
  ASSERT_EQ(map.GetListCount(), 1u);
  EXPECT_EQ(ListOf(map, 0), (std::vector<uint16_t>{5, 256}));
}

TEST(ScnJointMapTest, BadChunksLeaveItEmpty) {
  const std::vector<uint8_t> good = WriteJointMapChunk({{1, 2, 3}, {4}});
  std::vector<std::vector<uint8_t>> bad;
  // Each proper prefix, from no bytes up to one byte short.
  for (size_t n = 0; n < good.size(); ++n) bad.emplace_back(good.begin(), good.begin() + n);
  for (uint32_t at : {0u, 4u}) {  // the list count, the first joint count
    std::vector<uint8_t> b = good;
    const uint32_t huge = 0xFFFFFFFFu;
    std::memcpy(b.data() + at, &huge, 4);
    bad.push_back(b);
  }
  for (const auto& b : bad) {
    CScnJointMap map;
    CBaseMemoryStreamIn in(b.data(), uint32_t(b.size()), false, false);
    EXPECT_FALSE(map.Read(in)) << b.size();
    EXPECT_EQ(map.GetListCount(), 0u) << b.size();
  }
}

TEST(ScnSkinInfoTest, ReadsRecordsAndRejectsBadChunks) {
  const std::vector<SkinVertexRecord> records = {{{1, 0, 0, 0}, {0, 0, 0, 0}},
                                                 {{0.25f, 0.25f, 0.25f, 0.25f}, {1, 2, 3, -1}}};
  const std::vector<uint8_t> good = WriteSkinInfoChunk(records);
  CScnSkinInfo info;
  CBaseMemoryStreamIn in(good.data(), uint32_t(good.size()), false, false);
  ASSERT_TRUE(info.Read(in));
  ASSERT_EQ(info.GetVertices().GetCount(), 2u);
  EXPECT_EQ(std::memcmp(info.GetVertices().GetData(), records.data(), 64), 0);

  std::vector<std::vector<uint8_t>> bad = {WriteSkinInfoChunk(records, 2), WriteSkinInfoChunk(records, 0)};
  for (size_t n = 0; n < good.size(); ++n) bad.emplace_back(good.begin(), good.begin() + n);
  std::vector<uint8_t> huge = good;
  // A record is 32 bytes, so this count times 32 is exactly 2^32, which wraps to 0 in 32 bits. A
  // size check must not multiply in that width.
  const uint32_t count = 0x08000000u;  // 4 GiB of records in a 72-byte chunk
  std::memcpy(huge.data() + 4, &count, 4);
  bad.push_back(huge);
  for (const auto& b : bad) {
    CScnSkinInfo read;
    CBaseMemoryStreamIn s(b.data(), uint32_t(b.size()), false, false);
    EXPECT_FALSE(read.Read(s)) << b.size();
    EXPECT_EQ(read.GetVertices().GetCount(), 0u) << b.size();
  }
}

}  // namespace

/*
 * Checks the chunk table reader against files built in memory by CChunkFileWriter. A test adds
 * named chunks to a tree, Write() turns the tree into bytes, and ReadChunkTable fills a
 * CScnChunkTable from them. FindChunk and CScnChunkIterator then work on entry indices, which
 * DataOf turns back into the payload strings the tests compare. Entry 0 is the root, so index 0
 * doubles as "not found" and as the end of a walk. The last test patches single words of a good
 * file, or shortens it, and expects the reader to refuse it.
 */
#include "engine/scene/CScnChunkTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tools/scenewriter/CChunkFileWriter.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Root: meshfile (levels 3 then 1), jointmap, skininfo, skeleton, geomesh with a child holding a grandchild.
std::vector<uint8_t> ResourceLikeFile() {
  CChunkFileWriter w;
  auto& root = w.Root();
  root.Add("meshfile", Bytes("m3"), 3);
  root.Add("jointmap", Bytes("j"));
  root.Add("skininfo", Bytes("s"));
  root.Add("skeleton", Bytes("k"));
  auto& geo = root.Add("geomesh", Bytes("g0"));
  auto& col = geo.Add("collisionShape", Bytes("c"));
  col.Add("inner", Bytes("i"));
  geo.Add("occlusionShape", Bytes("o"));
  // Added last, yet read back directly after "m3": siblings are ordered by CRC, and equal CRCs end
  // up side by side.
  root.Add("meshfile", Bytes("m1"), 1);
  return w.Write();
}

// The payloads come from Bytes, which stores no terminating zero, so the length has to come from
// dataSize.
std::string DataOf(const CScnChunkTable& t, uint32_t i) {
  return std::string(reinterpret_cast<const char*>(t.GetChunkData(i)), t.entries[i].dataSize);
}

TEST(ScnChunkTableTest, RootChildrenInUnsignedCrcOrder) {
  const std::vector<uint8_t> file = ResourceLikeFile();
  CScnChunkTable t;
  ASSERT_TRUE(ReadChunkTable(file.data(), file.size(), t));
  // The last three values have the top bit set. A signed comparison would put them before
  // 0x1B4F7CC7.
  const uint32_t expected[] = {0x1B4F7CC7, 0x1B4F7CC7, 0x485AF799, 0xB8FA7643, 0xBD9D53A3, 0xCD61E954};
  ASSERT_EQ(t.entries[0].childCount, 6u);
  for (uint32_t k = 0; k < 6; ++k) EXPECT_EQ(t.entries[t.entries[0].firstChild + k].crc, expected[k]) << k;
  EXPECT_EQ(ScnChunkNameCrc("collisionShape"), 0x10029E32u);
  EXPECT_EQ(ScnChunkNameCrc("occlusionShape"), 0xEF4B48F3u);
  // Variants keep the order added, with their quality in bits 0-2 of the last word.
  const uint32_t mesh = FindChunk("meshfile", t);
  EXPECT_EQ(DataOf(t, mesh), "m3");
  EXPECT_EQ(t.entries[mesh].GetQuality(), 3u);
  EXPECT_EQ(t.entries[mesh + 1].GetQuality(), 1u);
}

TEST(ScnChunkTableTest, FindChunkTakesFirstVariantWhereverTheSearchLands) {
  // The variants sit among a varying number of lower- and higher-CRC siblings.
  for (int before = 0; before < 6; ++before) {
    for (int after = 0; after < 6; ++after) {
      CChunkFileWriter w;
      const uint32_t crc = ScnChunkNameCrc("meshfile");
      int lowers = 0, highers = 0;
      // Tries x0, x1, ... and keeps a name only while its side of the "meshfile" CRC still needs
      // one, so the loop ends with exactly the wanted number on each side.
      for (int n = 0; lowers < before || highers < after; ++n) {
        const std::string name = "x" + std::to_string(n);
        const bool low = ScnChunkNameCrc(name) < crc;
        if (low && lowers < before) {
          w.Root().Add(name);
          ++lowers;
        }
        if (!low && highers < after) {
          w.Root().Add(name);
          ++highers;
        }
      }
      w.Root().Add("meshfile", Bytes("first"), 1);
      w.Root().Add("meshfile", Bytes("second"), 3);
      w.Root().Add("meshfile", Bytes("third"), 2);
      const std::vector<uint8_t> file = w.Write();
      CScnChunkTable t;
      ASSERT_TRUE(ReadChunkTable(file.data(), file.size(), t));
      EXPECT_EQ(DataOf(t, FindChunk("meshfile", t)), "first") << before << " " << after;
    }
  }
}

TEST(ScnChunkTableTest, FindChunkPaths) {
  const std::vector<uint8_t> file = ResourceLikeFile();
  CScnChunkTable t;
  ASSERT_TRUE(ReadChunkTable(file.data(), file.size(), t));
  struct Case {
    const char* path;
    const char* data;  // nullptr: not present
  };
  // "inner" exists in the file, but only below collisionShape, so "skeleton/inner" also shows that
  // a component is looked up among its parent's children and not in the whole table.
  const Case cases[] = {
      {"geomesh", "g0"},
      {"geomesh/collisionShape", "c"},
      {"geomesh/collisionShape/inner", "i"},
      {"geomesh/occlusionShape", "o"},
      {"skeleton", "k"},
      {"nothing", nullptr},
      {"geomesh/nothing", nullptr},
      {"skeleton/inner", nullptr},  // a middle component without children is not its parent
      {"geomesh/occlusionShape/x", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    const uint32_t i = FindChunk(c.path, t);
    if (!c.data) {
      EXPECT_EQ(i, 0u) << c.path;
    } else {
      // Stops here on a miss, since DataOf would otherwise read the root's entry.
      ASSERT_NE(i, 0u) << c.path;
      EXPECT_EQ(DataOf(t, i), c.data) << c.path;
    }
  }
}

TEST(ScnChunkTableTest, IteratorWalks) {
  const std::vector<uint8_t> file = ResourceLikeFile();
  CScnChunkTable t;
  ASSERT_TRUE(ReadChunkTable(file.data(), file.size(), t));
  // Lists what Next() reaches after the start entry; the start itself is not included. ASSERT
  // macros need a function returning void, hence EXPECT in here.
  auto walk = [&](uint32_t mode, uint32_t start) {
    std::string seen;
    CScnChunkIterator it(t, mode, start);
    // The guard ends a walk that would go round for ever. The index is then still not 0, so the
    // check below fails.
    for (int guard = 0; guard < 64 && it.Next(); ++guard) seen += DataOf(t, it.GetIndex()) + ",";
    EXPECT_EQ(it.GetIndex(), 0u);
    return seen;
  };
  // Depth first: "i" lies below "c" and comes before "c"'s sibling "o".
  EXPECT_EQ(walk(CScnChunkIterator::kDescend, FindChunk("geomesh", t)), "c,i,o,");
  EXPECT_EQ(walk(CScnChunkIterator::kSameName, FindChunk("meshfile", t)), "m1,");
  EXPECT_EQ(walk(CScnChunkIterator::kSameName, FindChunk("skininfo", t)), "");
  // At the top level without same-name steps the second variant is passed over.
  EXPECT_EQ(walk(CScnChunkIterator::kTopLevel, FindChunk("meshfile", t)), "s,k,j,g0,");
  EXPECT_EQ(walk(CScnChunkIterator::kTopLevel | CScnChunkIterator::kSameName, FindChunk("meshfile", t)),
            "m1,s,k,j,g0,");
}

TEST(ScnChunkTableTest, SameNameStepStaysAmongSiblings) {
  // "geomesh" is the root's last child; its own child of the same name follows it in the table.
  CChunkFileWriter w;
  w.Root().Add("meshfile", Bytes("m"));
  w.Root().Add("geomesh", Bytes("top")).Add("geomesh", Bytes("inner"));
  const std::vector<uint8_t> file = w.Write();
  CScnChunkTable t;
  ASSERT_TRUE(ReadChunkTable(file.data(), file.size(), t));
  const uint32_t top = FindChunk("geomesh", t);
  // Makes sure the neighbouring entry really has the same CRC. Without that, Next() could fail
  // merely because the names differ, and the sibling limit would go untested.
  ASSERT_EQ(t.entries[top + 1].crc, t.entries[top].crc);
  CScnChunkIterator it(t, CScnChunkIterator::kSameName, top);
  EXPECT_FALSE(it.Next());
  EXPECT_EQ(it.GetIndex(), 0u);
}

// Copies bytes because the offset need not be aligned for a uint32_t. There is no bounds check: at
// + 4 must lie within the file.
void PatchU32(std::vector<uint8_t>& f, size_t at, uint32_t v) { std::memcpy(f.data() + at, &v, 4); }
uint32_t GetU32(const std::vector<uint8_t>& f, size_t at) {
  uint32_t v;
  std::memcpy(&v, f.data() + at, 4);
  return v;
}

TEST(ScnChunkTableTest, BadTablesGiveNoEntries) {
  const std::vector<uint8_t> good = ResourceLikeFile();
  const uint32_t table = GetU32(good, 8);
  const uint32_t count = GetU32(good, 16);
  // Entries are 32 bytes, eight words: word 2 is the data offset, 3 the data size, 4 the parent, 5
  // the first child, 6 the child count. Entry 1, word 3 is at table + 32 + 12.
  auto entryWord = [&](uint32_t entry, uint32_t word) { return size_t(table) + 32 * entry + 4 * word; };
  const uint32_t geo = [&] {
    CScnChunkTable t;
    ReadChunkTable(good.data(), good.size(), t);
    return FindChunk("geomesh", t);
  }();
  struct Case {
    const char* what;
    size_t at;
    uint32_t value;
  };
  // Indices end at count - 1, so count is the first bad one. In the wrapping cases a 32-bit sum
  // comes out small: offset + 0xFFFFFFFF is offset - 1, which would pass a plain end check. A root
  // child count of 5 instead of 6 leaves geomesh in no parent's range.
  const Case cases[] = {
      {"magic", 0, 0x636e6b67},
      {"version 2", 4, 2},
      {"table offset past the end", 8, uint32_t(good.size())},
      {"table offset wraps", 8, 0xFFFFFFF0u},
      {"count past the end", 16, count + 1},
      {"huge count", 16, 0xFFFFFFFFu},
      {"data offset past the end", entryWord(1, 2), uint32_t(good.size())},
      {"data size past the end", entryWord(1, 3), uint32_t(good.size())},
      {"offset plus size wraps", entryWord(1, 3), 0xFFFFFFFFu},
      {"parent out of range", entryWord(geo, 4), count},
      {"parent after the child", entryWord(1, 4), 2},
      {"first child out of range", entryWord(0, 5), count},
      {"child count out of range", entryWord(0, 6), count},
      {"child count wraps", entryWord(geo, 6), 0xFFFFFFFFu},
      {"root lists itself", entryWord(0, 5), 0},
      {"entry lists itself", entryWord(geo, 5), geo},
      {"entry not listed", entryWord(0, 6), 5},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case, so that only one word is wrong at a time.
    std::vector<uint8_t> bad = good;
    PatchU32(bad, c.at, c.value);
    CScnChunkTable t;
    EXPECT_FALSE(ReadChunkTable(bad.data(), bad.size(), t)) << c.what;
    EXPECT_TRUE(t.IsEmpty()) << c.what;
    EXPECT_EQ(FindChunk("meshfile", t), 0u) << c.what;
  }
  // Every shorter length must be refused, including 0, where data() may be null.
  for (size_t n = 0; n < good.size(); ++n) {
    const std::vector<uint8_t> cut(good.begin(), good.begin() + n);
    CScnChunkTable t;
    EXPECT_FALSE(ReadChunkTable(cut.data(), cut.size(), t)) << n;
  }
}

}  // namespace

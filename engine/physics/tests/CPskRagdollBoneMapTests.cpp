/*
 * Takes one sample ragdoll binding through the writer and back through the two readers, in both
 * byte orders, then cut short, with corrupt counts, and from its text form. Both readers work on
 * the same stream and in a fixed order: CPskRagdollBoneMap takes the bones and bodies, and
 * CPskRagdollAniSkeletonLayout goes on from there with the binds. PskBomSample is the reference
 * that the value checks and the text source have to match.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <vector>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "engine/physics/CPskRagdollBoneMap.h"
#include "tools/ragdollbinding/CFmtRagdollBindingWriter.h"

namespace {

// The bodies have versions 1, 3 and 2 because each version gives the reader different fields.
// PskBomCheck and the text in the last test repeat these values, so they have to change together.
CFmtRagdollBinding PskBomSample() {
  CFmtRagdollBinding b;
  b.mapVersion = 7;
  CFmtBomBone root;
  root.name = "pelvis";
  root.items = {{1, 0, 0.25f, 9}, {1, 1, 0.75f, 0}};
  root.flag = 1;
  root.values[0] = 4;
  CFmtBomBone leaf;
  leaf.name = "leg";
  leaf.parent = 0;
  b.bones = {root, leaf};
  CFmtBomBody v1;
  v1.version = 1;
  v1.items.resize(4);
  for (int i = 0; i < 4; ++i) {
    v1.items[i].version = 1;
    v1.items[i].bone = i;
    v1.items[i].spare[0] = 3;
  }
  CFmtBomBody v3;
  v3.version = 3;
  v3.value = 5;
  v3.values[0] = 1.5f;
  v3.items = {{2, 1, {6, 7}, 0.5f}};
  CFmtBomBody v2;
  v2.version = 2;
  v2.value = 8;
  b.bodies = {v1, v3, v2};
  b.bindVersion = 4;
  CFmtBomBind first;
  first.key = 0;
  first.position[1] = 2;
  // Key 3 comes twice, with 4 and then 9. The reader keeps the later value, so three pairs load as
  // two.
  first.pairs = {{1, 3, 4}, {1, 1, 2}, {1, 3, 9}};
  CFmtBomBind joint0 = first;
  joint0.key = 3;  // body count: joint 0
  joint0.position[0] = 11;
  joint0.pairs.clear();
  CFmtBomBind again = first;
  again.position[1] = 5;  // the key read last wins
  b.binds = {first, joint0, again};
  return b;
}

// A failed ASSERT leaves only this function, so the calling loop still goes on to the other byte
// order.
void PskBomCheck(const std::vector<uint8_t>& bytes, bool swap) {
  CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, swap);
  CPskRagdollBoneMap map(in);
  ASSERT_TRUE(map.IsValid());
  EXPECT_EQ(map.m_version, 7u);
  ASSERT_EQ(map.m_bones.size(), 2u);
  ASSERT_EQ(map.m_bones[0].items.size(), 2u);
  EXPECT_EQ(map.m_bones[0].items[1].body, 1);
  EXPECT_EQ(map.m_bones[0].items[1].weight, 0.75f);
  EXPECT_EQ(map.m_bones[0].items[0].spare, 9u);
  EXPECT_EQ(map.m_bones[0].flag, 1);
  EXPECT_EQ(map.m_bones[0].values[0], 4.0f);
  // The sample does not set the leg's values, so this 1 is a default.
  EXPECT_EQ(map.m_bones[1].values[2], 1.0f);
  ASSERT_EQ(map.m_bodies.size(), 3u);
  const CPskRagdollBoneMap::BodyEntry& v1 = map.m_bodies[0];
  EXPECT_EQ(v1.value, -1);  // not in the file
  EXPECT_EQ(v1.values[0], FLT_MAX);
  EXPECT_EQ(v1.values[1], 0.0f);
  ASSERT_EQ(v1.items.size(), 4u);
  EXPECT_EQ(v1.items[3].bone, 3);
  EXPECT_EQ(v1.items[3].weight, 0.25f);  // one share of four
  EXPECT_EQ(v1.items[3].spare[0], 3.0f);
  const CPskRagdollBoneMap::BodyEntry& v3 = map.m_bodies[1];
  EXPECT_EQ(v3.value, 5);
  EXPECT_EQ(v3.values[0], 1.5f);
  ASSERT_EQ(v3.items.size(), 1u);
  EXPECT_EQ(v3.items[0].weight, 0.5f);  // the last of five values
  EXPECT_EQ(v3.items[0].spare[1], 7.0f);
  EXPECT_EQ(map.m_bodies[2].value, 8);
  EXPECT_EQ(map.m_bodies[2].values[0], FLT_MAX);

  // The binds start where the bone map stopped reading. The end check below shows that the two
  // readers together use up exactly the whole file.
  CPskRagdollAniSkeletonLayout binds(in);
  ASSERT_TRUE(binds.IsValid());
  EXPECT_TRUE(in.IsEnd());
  EXPECT_EQ(binds.m_version, 4u);
  // m_entryCount counts the three records in the file, while m_entries holds one entry for each
  // distinct key, 0 and 3.
  EXPECT_EQ(binds.m_entryCount, 3u);
  ASSERT_EQ(binds.m_entries.size(), 2u);
  ASSERT_NE(binds.Find(0), nullptr);
  EXPECT_EQ(binds.Find(0)->position.y, 5.0f);
  EXPECT_EQ(binds.Find(0)->rotation, CMatMatrix33());
  EXPECT_EQ(binds.Find(0)->pairs.size(), 2u);
  EXPECT_EQ(binds.Find(0)->pairs.at(3), 9);
  ASSERT_NE(binds.Find(3), nullptr);
  EXPECT_EQ(binds.Find(3)->position.x, 11.0f);
  EXPECT_EQ(binds.Find(1), nullptr);
}

TEST(PskRagdollBoneMap, ReadsBothSectionsInEitherByteOrder) {
  for (bool swap : {false, true}) {
    SCOPED_TRACE(swap ? "swapped" : "little-endian");
    PskBomCheck(CFmtRagdollBindingWriter::Write(PskBomSample(), swap), swap);
  }
}

TEST(PskRagdollBoneMap, CutOrCorruptFilesFailTheReader) {
  const std::vector<uint8_t> good = CFmtRagdollBindingWriter::Write(PskBomSample(), false);
  // Every cut fails one of the two readers.
  for (size_t size = 0; size < good.size(); ++size) {
    CBaseMemoryStreamIn in(good.data(), uint32_t(size), false, false);
    CPskRagdollBoneMap map(in);
    CPskRagdollAniSkeletonLayout binds(in);
    EXPECT_FALSE(map.IsValid() && binds.IsValid()) << size;
  }
  struct Case {
    const char* name;
    size_t offset;  // of a 32-bit count
    uint32_t value;
  };
  // The offsets follow the layout Write gives this sample, and a change to the leading fields
  // moves them. The counts are far beyond the file's size; 0x40000000 elements of 4 bytes would
  // even wrap to 0 in 32 bits.
  const Case cases[] = {
      {"bone count", 4, 0xFFFFFFF0u},
      {"body count", 8, 0x40000000u},
      {"bone item count", 16, 0x7FFFFFFFu},
  };
  for (const Case& k : cases) {
    std::vector<uint8_t> bad = good;
    // Lowest byte first, as in the unswapped file: 0xFFFFFFF0 is stored as F0 FF FF FF.
    for (int i = 0; i < 4; ++i) bad[k.offset + i] = uint8_t(k.value >> (8 * i));
    CBaseMemoryStreamIn in(bad.data(), uint32_t(bad.size()), false, false);
    CPskRagdollBoneMap map(in);
    EXPECT_FALSE(map.IsValid()) << k.name;
    // A bad count must not make the reader build entries for it; the sample has two bones.
    EXPECT_TRUE(map.m_bones.size() <= 2) << k.name;
  }
  CFmtRagdollBinding huge = PskBomSample();
  // The file now claims 0x10000000 binds but holds three. The damage lies in the second section,
  // so the bone map still loads.
  huge.bindCount = 0x10000000;
  const std::vector<uint8_t> bytes = CFmtRagdollBindingWriter::Write(huge, false);
  CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
  CPskRagdollBoneMap map(in);
  CPskRagdollAniSkeletonLayout binds(in);
  EXPECT_TRUE(map.IsValid());
  EXPECT_FALSE(binds.IsValid());
}

TEST(PskRagdollBoneMap, SourceFormParsesToTheSameFile) {
  // What the text leaves out, such as the leg's values, has to parse to the same defaults as in
  // PskBomSample, or the bytes compared below differ.
  const char* source = R"(# two bones
map 7
bone pelvis -1 flag 1 values 4 0 1
  item body 0 weight 0.25 spare 9
  item body 1 weight 0.75
bone leg 0
body version 1
  item bone 0 version 1 spare 3 0
  item bone 1 version 1 spare 3 0
  item bone 2 version 1 spare 3 0
  item bone 3 version 1 spare 3 0
body version 3 value 5 values 1.5 0
  item bone 1 spare 6 7 weight 0.5
body version 2 value 8
binds 4
bind 0 position 0 2 0
  pair 3 4
  pair 1 2
  pair 3 9
bind 3 position 11 2 0
bind 0 position 0 5 0
  pair 3 4
  pair 1 2
  pair 3 9
)";
  CFmtRagdollBinding parsed;
  std::string error;
  ASSERT_TRUE(CFmtRagdollBindingWriter::Parse(source, parsed, error)) << error;
  EXPECT_EQ(CFmtRagdollBindingWriter::Write(parsed, false),
            CFmtRagdollBindingWriter::Write(PskBomSample(), false));
  EXPECT_FALSE(CFmtRagdollBindingWriter::Parse("bone x\n", parsed, error));
  EXPECT_NE(error.find("line 1"), std::string::npos);
}

}  // namespace

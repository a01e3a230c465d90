/*
 * Checks the common file framing: WriteObject puts a tag and a version in front of what Save
 * writes, and ReadObject checks both before handing the stored version to Load. A small probe
 * class records whether Load ran and with which version, so the tests can tell a refused header
 * from a failed body. The cases cover both byte orders, foreign tags, cut headers, and newer and
 * older versions.
 */
#include "game/logic/strategic/CFileObject.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseMemoryStreamOut.h"

using namespace Logic::BK;

namespace {

// A small rules object whose body changed between versions: version 1 had one field, version 2 two.
class CProbe : public CFileObject {
 public:
  // The version is a parameter so that a test can write a file as an older or a future program
  // would.
  CProbe(uint32_t tag = kTagSavegames, uint16_t version = 2) : CFileObject(tag, version) {}
  bool Load(CBaseStreamIn& in, uint16_t version) override {
    // Counted before anything is read, so even a Load that fails leaves a trace. The refusal tests
    // rely on this staying 0.
    ++loads;
    loadedVersion = version;
    in >> a;
    // For a version 1 body b keeps the value it had before, because the stream holds nothing for
    // it.
    if (version >= 2) in >> b;
    return !in.HasFailed();
  }
  bool Save(CBaseStreamOut& out) override {
    out << a;
    // The object's own version picks the layout, so a probe built with version 1 really writes the
    // short body.
    if (GetVersion() >= 2) out << b;
    return true;
  }
  int32_t a = 0;
  uint16_t b = 0;
  int loads = 0;
  uint16_t loadedVersion = 0;
};

// Wraps the bytes written so far. The swap flag has to match the one used for writing, or the tag
// will not be recognised.
CBaseMemoryStreamIn InputOf(const CBaseMemoryStreamOut& out, bool swap) {
  return CBaseMemoryStreamIn(out.GetBuffer(), out.GetPosition(), true, swap);
}

}  // namespace

TEST(CFileObjectTest, TagsAreFirstLetterMostSignificant) {
  // The bytes 77 72 6C 64 spell "wrld" from the most significant one down.
  EXPECT_EQ(kTagWorld, 0x77726C64u);
  EXPECT_EQ(kTagBrainInfo, 0x62726E66u);
  std::set<uint32_t> tags;
  // The set drops repeats, so two rows sharing a tag would bring the count below 29.
  for (const SFileObjectTag& row : kFileObjectTags) tags.insert(row.tag);
  EXPECT_EQ(tags.size(), 29u);
  const std::pair<uint32_t, uint16_t> versions[] = {{kTagWorldLocations, 2},
                                                    {kTagWorldObject, 3},
                                                    {kTagWorldCharacter, 2},
                                                    {kTagQuestManager, 2},
                                                    {kTagWorldCommunication, 2},
                                                    {kTagWorldAI, 3},
                                                    {kTagSavegames, 2},
                                                    {kTagPlayer, 3},
                                                    {kTagVehicle, 2},
                                                    {kTagKnowledgeItem, 2},
                                                    {kTagBrainInfo, 3},
                                                    {kTagContainer, 1},
                                                    {kTagWorld, 1}};
  for (auto [tag, version] : versions) EXPECT_EQ(GetFileObjectVersion(tag), version) << std::hex << tag;
}

TEST(CFileObjectTest, RoundTripsInBothByteOrders) {
  for (bool swap : {false, true}) {
    CProbe written;
    // Both values consist of differing bytes, so a field that missed its swap would come back
    // changed.
    written.a = 0x01020304;
    written.b = 0xBEEF;
    CBaseMemoryStreamOut out;
    out.SetSwap(swap);
    ASSERT_TRUE(WriteObject(out, written));
    // Tag 4, version 2, a 4 and b 2 bytes.
    ASSERT_EQ(out.GetPosition(), 12u);
    const uint8_t plain[4] = {0x6D, 0x67, 0x76, 0x73};  // "svgm" as stored without swapping
    const uint8_t swapped[4] = {0x73, 0x76, 0x67, 0x6D};
    EXPECT_EQ(std::memcmp(out.GetBuffer(), swap ? swapped : plain, 4), 0) << swap;

    CProbe read;
    CBaseMemoryStreamIn in = InputOf(out, swap);
    ASSERT_TRUE(ReadObject(in, read)) << swap;
    EXPECT_EQ(read.loadedVersion, 2);
    EXPECT_EQ(read.a, written.a);
    EXPECT_EQ(read.b, written.b);
  }
}

TEST(CFileObjectTest, WrongTagOrShortHeaderIsRefusedWithoutLoad) {
  CProbe world(kTagWorld, 1);
  CBaseMemoryStreamOut out;
  WriteObject(out, world);
  CProbe reader;
  reader.a = 7;
  CBaseMemoryStreamIn in = InputOf(out, false);
  EXPECT_FALSE(ReadObject(in, reader));
  EXPECT_EQ(reader.loads, 0);
  EXPECT_EQ(reader.a, 7);

  // The header is 6 bytes long: 0 and 3 cut into the tag, 5 into the version. The probe expects
  // the right tag, so the length alone causes the refusal.
  for (uint32_t size : {0u, 3u, 5u}) {
    CBaseMemoryStreamIn shortIn(out.GetBuffer(), size, true, false);
    CProbe probe(kTagWorld, 1);
    EXPECT_FALSE(ReadObject(shortIn, probe)) << size;
    EXPECT_EQ(probe.loads, 0);
  }
}

TEST(CFileObjectTest, ANewerVersionIsRefusedWithoutLoad) {
  // 0x8002 and 0xFFFF would be negative as signed 16-bit numbers and pass for older than 2, so the
  // comparison has to be unsigned.
  for (const uint16_t stored : {uint16_t(3), uint16_t(0x8002), uint16_t(0xFFFF)}) {
    CProbe newer(kTagSavegames, stored);
    CBaseMemoryStreamOut out;
    WriteObject(out, newer);
    CProbe reader;
    reader.a = 7;
    CBaseMemoryStreamIn in = InputOf(out, false);
    EXPECT_FALSE(ReadObject(in, reader)) << stored;
    EXPECT_EQ(reader.loads, 0) << stored;
    EXPECT_EQ(reader.a, 7) << stored;
  }
}

TEST(CFileObjectTest, OlderVersionReachesLoadUnchanged) {
  CProbe old(kTagSavegames, 1);
  old.a = 42;
  CBaseMemoryStreamOut out;
  WriteObject(out, old);
  CProbe current;
  // A value the file does not contain. It has to be still 9 after the read, as Load skips b for
  // version 1.
  current.b = 9;
  CBaseMemoryStreamIn in = InputOf(out, false);
  ASSERT_TRUE(ReadObject(in, current));
  EXPECT_EQ(current.loadedVersion, 1);
  // Reading an old file does not lower the object's own version, so saving it again would use the
  // version 2 layout.
  EXPECT_EQ(current.GetVersion(), 2);
  EXPECT_EQ(current.a, 42);
  EXPECT_EQ(current.b, 9);
}

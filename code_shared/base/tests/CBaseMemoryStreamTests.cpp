/*
 * Tests the reading and writing memory streams: byte order, failure on short or damaged input,
 * windows into a parent stream, shared ownership of a copied buffer, growth of the output and the
 * check of counts taken from data. A reader is given the bytes, their size, whether to keep a copy
 * of its own and whether to swap. The round trip joins both sides: what the writer holds up to its
 * position goes to a reader with the same swap setting, which must take the values in the order
 * they were written.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseMemoryStreamOut.h"
#include "code_shared/base/CMatMatrix33.h"

namespace {

// Takes ints so that the tables can mix hex numbers with characters such as 'a'.
std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
  std::vector<uint8_t> out;
  for (int v : values) out.push_back(static_cast<uint8_t>(v));
  return out;
}

TEST(MemoryStreamInTest, ByteOrderOfMultiByteValues) {
  const auto data = Bytes({0x00, 0x00, 0x00, 0x18, 0x12, 0x34});
  // The expected values assume a little-endian host: 00 00 00 18 read as it stands is 0x18000000,
  // and reversed it is 0x18.
  struct Case {
    bool swap;
    uint32_t u32;
    uint16_t u16;
  } cases[] = {{true, 0x18u, 0x1234u}, {false, 0x18000000u, 0x3412u}};
  for (const Case& c : cases) {
    CBaseMemoryStreamIn in(data.data(), static_cast<uint32_t>(data.size()), false, c.swap);
    uint32_t u32 = 0;
    uint16_t u16 = 0;
    in >> u32 >> u16;
    EXPECT_EQ(u32, c.u32) << c.swap;
    EXPECT_EQ(u16, c.u16) << c.swap;
    EXPECT_TRUE(in.IsEnd());
    EXPECT_FALSE(in.HasFailed());
  }
}

TEST(MemoryStreamInTest, WideStringCountSwappedUnitsNot) {
  // The two blocks differ only in the order of the four count bytes. The text units are low byte
  // first in both, so a reader that swapped them too would get 0x4100 in place of 'A'.
  const auto little = Bytes({0x02, 0, 0, 0, 0x41, 0, 0x42, 0});
  const auto big = Bytes({0, 0, 0, 0x02, 0x41, 0, 0x42, 0});
  for (const auto* data : {&little, &big}) {
    CBaseMemoryStreamIn in(data->data(), 8, false, data == &big);
    std::u16string text;
    in >> text;
    EXPECT_EQ(text, u"AB");
    EXPECT_TRUE(in.IsEnd());
  }
}

TEST(MemoryStreamInTest, ShortReadChangesNothing) {
  const auto data = Bytes({1, 2, 3, 4, 5, 6, 7});
  CBaseMemoryStreamIn in(data.data(), 7, false, false);
  in.Seek(4);
  // A recognisable value, to show that the refused read leaves the target alone. At position 4 of
  // 7 only three bytes are left for the four wanted.
  uint32_t value = 0xDEADBEEF;
  EXPECT_FALSE(in.Read(&value, 4));
  EXPECT_EQ(value, 0xDEADBEEFu);
  EXPECT_EQ(in.Tell(), 4u);
  // Three bytes remain, so a failed read is not the same as the end; callers have to ask HasFailed
  // as well.
  EXPECT_FALSE(in.IsEnd());
  EXPECT_TRUE(in.HasFailed());
  // Far past the end: still no read, no wrap-around.
  in.Skip(0xFFFFFFF0u);
  EXPECT_FALSE(in.Read(&value, 0x20));
  EXPECT_TRUE(in.IsEnd());
  EXPECT_EQ(in.Remaining(), 0u);
}

TEST(MemoryStreamInTest, CorruptLengthsFailWithoutAllocating) {
  struct Case {
    std::vector<uint8_t> data;
    bool wide;
  } cases[] = {
      {Bytes({0xFF, 0xFF, 0xFF, 0xFF, 'a', 'b'}), false},  // 4 GiB narrow string
      {Bytes({0x03, 0, 0, 0, 'a', 'b'}), false},           // one byte short
      {Bytes({0xFF, 0xFF, 0xFF, 0x7F, 'a', 0}), true},     // 2^31 units
      {Bytes({0x02, 0, 0, 0, 'a', 0}), true},              // one unit short
      {Bytes({0x02, 0, 0}), false},                        // the length itself is cut off
  };
  for (const Case& c : cases) {
    CBaseMemoryStreamIn in(c.data.data(), static_cast<uint32_t>(c.data.size()), false, false);
    // Both targets start as "keep", so the same two checks serve each row: the string that was
    // read must be unchanged after the failure, and the other was not touched.
    std::string narrow = "keep";
    std::u16string wide = u"keep";
    if (c.wide) {
      in >> wide;
    } else {
      in >> narrow;
    }
    EXPECT_TRUE(in.HasFailed());
    EXPECT_EQ(narrow, "keep");
    EXPECT_EQ(wide, u"keep");
  }
}

TEST(MemoryStreamInTest, SubStreamWindows) {
  std::vector<uint8_t> data(64);
  // Each byte holds its own offset in the root, so a value read from a window tells where the
  // window really starts.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i);
  CBaseMemoryStreamIn root(data.data(), 64, false, true);
  std::unique_ptr<CBaseMemoryStreamIn> base16(root.CreateSubStream(16, 32));
  std::unique_ptr<CBaseMemoryStreamIn> sub(base16->CreateSubStream(8, 4));
  // Base offsets add up from the root, 16 + 8 = 24, while Tell counts from the start of the window
  // itself.
  EXPECT_EQ(sub->GetBaseOffset(), 24u);
  EXPECT_EQ(sub->Tell(), 0u);
  EXPECT_TRUE(sub->GetSwap());
  uint8_t first = 0;
  *sub >> first;
  EXPECT_EQ(first, 24);
  // Windows reaching past their parent are clamped to it.
  struct Case {
    uint32_t offset, size, expectBase, expectSize;
  } cases[] = {{30, 100, 46, 2}, {40, 4, 48, 0}, {0, 0xFFFFFFFFu, 16, 32}};
  // The parent covers 32 bytes from 16. Offset 30 leaves 2 bytes at 46, and offset 40 is pulled
  // back to the end, giving an empty window at 48.
  for (const Case& c : cases) {
    std::unique_ptr<CBaseMemoryStreamIn> clamped(base16->CreateSubStream(c.offset, c.size));
    EXPECT_EQ(clamped->GetBaseOffset(), c.expectBase);
    EXPECT_EQ(clamped->GetSize(), c.expectSize);
    std::vector<uint8_t> all(clamped->GetSize() + 1);
    // The root goes on behind the window, yet one byte too many must be refused. The exact size is
    // read afterwards, which works only because the refused read consumed nothing and does not
    // block later ones.
    EXPECT_FALSE(clamped->Read(all.data(), clamped->GetSize() + 1));
    EXPECT_TRUE(clamped->Read(all.data(), clamped->GetSize()));
  }
}

// Owner first, then the two sub-streams in either order: the copy is freed once, at the last one
// (ASan reports a double free or a read after free otherwise).
TEST(MemoryStreamInTest, SharedBufferFreedWithTheLastStream) {
  const auto data = Bytes({10, 11, 12, 13, 14, 15, 16, 17});
  for (bool reverse : {false, true}) {
    auto* owner = new CBaseMemoryStreamIn(data.data(), 8, true, false);
    CBaseMemoryStreamIn* a = owner->CreateSubStream(2, 4);
    CBaseMemoryStreamIn* b = owner->CreateSubStream(4, 4);
    // Both sub-streams still read from the copy made by the owner, so deleting the owner must not
    // free it.
    delete owner;
    EXPECT_TRUE(a->OwnsBuffer());
    CBaseMemoryStreamIn* first = reverse ? b : a;
    CBaseMemoryStreamIn* second = reverse ? a : b;
    delete first;
    EXPECT_TRUE(second->OwnsBuffer());
    uint8_t value = 0;
    *second >> value;
    // The surviving stream must still see its own window: a starts at offset 2 with value 12, b at
    // offset 4 with value 14.
    EXPECT_EQ(value, reverse ? 12 : 14);
    delete second;
  }
  // A sub-stream of a stream over borrowed memory is not chained and owns nothing.
  CBaseMemoryStreamIn borrowed(data.data(), 8, false, false);
  std::unique_ptr<CBaseMemoryStreamIn> sub(borrowed.CreateSubStream(0, 8));
  EXPECT_FALSE(sub->OwnsBuffer());
}

TEST(MemoryStreamOutTest, GrowsToMaxOfDoubleAndNeed) {
  CBaseMemoryStreamOut out(0);
  EXPECT_EQ(out.GetBuffer(), nullptr);
  out.Write("abcde", 5);
  // Twice the old capacity is 0, so the need of 5 decides. The next byte needs 6, and twice 5 is
  // more, hence 10.
  EXPECT_EQ(out.GetCapacity(), 5u);
  out.Write("f", 1);
  EXPECT_EQ(out.GetCapacity(), 10u);
  EXPECT_EQ(out.GetPosition(), 6u);
  EXPECT_EQ(std::memcmp(out.GetBuffer(), "abcdef", 6), 0);
}

TEST(MemoryStreamOutTest, WriteSwappedReversesOnlyTwoFourAndEightBytes) {
  CBaseMemoryStreamOut out(4);
  out.SetSwap(true);
  const uint32_t u32 = 0x01020304;
  const uint16_t u16 = 0x0506;
  const uint8_t three[3] = {7, 8, 9};
  const uint64_t u64 = 0x1112131415161718ull;
  uint8_t sixteen[16];
  for (int i = 0; i < 16; ++i) sixteen[i] = static_cast<uint8_t>(0x20 + i);
  // On a little-endian host 0x01020304 lies in memory as 04 03 02 01, so the reversed bytes come
  // out as 1, 2, 3, 4. Blocks of 3 and 16 bytes are no single numbers of a swapped size and keep
  // their order.
  out.WriteSwapped(&u32, 4);
  out.WriteSwapped(&u16, 2);
  out.WriteSwapped(three, 3);
  out.WriteSwapped(&u64, 8);
  out.WriteSwapped(sixteen, 16);
  std::vector<uint8_t> expect =
      Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18});
  expect.insert(expect.end(), sixteen, sixteen + 16);
  ASSERT_EQ(out.GetPosition(), expect.size());
  EXPECT_EQ(std::vector<uint8_t>(out.GetBuffer(), out.GetBuffer() + out.GetPosition()), expect);
}

// Seeking past the capacity used to make the next write copy bytes from beyond the old buffer.
TEST(MemoryStreamOutTest, WriteAfterSeekOrSkipPastCapacity) {
  // Both ways lead to position 100: seeking there directly, or skipping 98 from the 2 bytes
  // already written.
  for (bool useSkip : {false, true}) {
    CBaseMemoryStreamOut out(4);
    out.Write("ab", 2);
    if (useSkip) {
      out.Skip(98);
    } else {
      out.Seek(100);
    }
    out.Write("z", 1);
    ASSERT_EQ(out.GetPosition(), 101u);
    ASSERT_GE(out.GetCapacity(), 101u);
    EXPECT_EQ(out.GetBuffer()[0], 'a');
    EXPECT_EQ(out.GetBuffer()[1], 'b');
    // The gap that was jumped over must read as zeros, not as leftovers of the allocation.
    for (uint32_t i = 2; i < 100; ++i) ASSERT_EQ(out.GetBuffer()[i], 0) << i;
    EXPECT_EQ(out.GetBuffer()[100], 'z');
  }
}

TEST(MemoryStreamTest, RoundTripThroughBothStreams) {
  const CMatMatrix33 matrix({1, 2, 3}, {4, 5, 6}, {7, 8, -9.5f});
  for (bool swap : {false, true}) {
    CBaseMemoryStreamOut out;
    out.SetSwap(swap);
    out << uint8_t{0xAB} << int16_t{-2} << uint32_t{0xCAFEBABE} << 1.5f << true << int64_t{-7}
        << std::string("name") << std::u16string(u"wide") << matrix;
    // The size is the position, not the capacity, which may be larger; otherwise IsEnd could not
    // hold after the last value.
    CBaseMemoryStreamIn in(out.GetBuffer(), out.GetPosition(), true, swap);
    uint8_t u8 = 0;
    int16_t i16 = 0;
    uint32_t u32 = 0;
    float f = 0;
    bool b = false;
    int64_t i64 = 0;
    std::string s;
    std::u16string w;
    CMatMatrix33 m;
    in >> u8 >> i16 >> u32 >> f >> b >> i64 >> s >> w >> m;
    EXPECT_FALSE(in.HasFailed());
    EXPECT_TRUE(in.IsEnd());
    EXPECT_EQ(u8, 0xAB);
    EXPECT_EQ(i16, -2);
    EXPECT_EQ(u32, 0xCAFEBABEu);
    EXPECT_EQ(f, 1.5f);
    EXPECT_TRUE(b);
    EXPECT_EQ(i64, -7);
    EXPECT_EQ(s, "name");
    EXPECT_EQ(w, u"wide");
    EXPECT_EQ(m, matrix);
  }
  // Nine floats of the stored order: the first float's bytes reversed under swap.
  CBaseMemoryStreamOut big;
  big.SetSwap(true);
  big << matrix;
  ASSERT_EQ(big.GetPosition(), 36u);
  EXPECT_EQ(big.GetBuffer()[0], 0x3F);  // 1.0f is 3F 80 00 00
}

}  // namespace

TEST(CBaseMemoryStreamTest, ACountFromDataIsHeldOnlyWhenTheBytesLeftCanHoldIt) {
  const std::vector<uint8_t> bytes(40, 0);
  struct Case {
    uint64_t count, elementBytes, fitting;
    bool held;
  } cases[] = {
      {10, 4, 10, true},
      {11, 4, 10, false},
      {0, 4, 0, true},
      {5, 8, 5, true},
      {6, 8, 5, false},
      {40, 0, 40, true},
      {41, 0, 40, false},  // an element of no size counts as a byte
      {0xFFFFFFFFu, 4, 10, false},
      {UINT64_MAX, 1, 40, false},
  };
  // The rows follow min(count, 40 / elementBytes): 11 elements of 4 bytes are cut to 10. CanHold
  // is true just where nothing had to be cut.
  for (const Case& c : cases) {
    CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
    EXPECT_EQ(in.Fitting(c.count, c.elementBytes), c.fitting) << c.count << " of " << c.elementBytes;
    EXPECT_EQ(in.CanHold(c.count, c.elementBytes), c.held) << c.count << " of " << c.elementBytes;
  }
  // Bytes already read are not left, and a failed stream holds nothing.
  CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
  uint8_t skip[36];
  ASSERT_TRUE(in.Read(skip, sizeof(skip)));
  // 36 of the 40 bytes are used up, so the last four hold one element of 4 bytes but not two.
  EXPECT_TRUE(in.CanHold(1, 4));
  EXPECT_FALSE(in.CanHold(2, 4));
  EXPECT_FALSE(in.Read(skip, 8));
  // A count of 0 was accepted in the table above; here the failed read before it makes even that
  // be refused.
  EXPECT_FALSE(in.CanHold(0, 4));
}

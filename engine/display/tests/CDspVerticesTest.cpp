// Vertex and index sets: locks, copies and the stream form in both byte orders.
#include <cstring>
#include <type_traits>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseMemoryStreamOut.h"
#include "engine/display/CDspIndices.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/CDspVertices.h"
#include "engine/display/tests/DisplayFixture.h"

namespace {

// The step of 7 is odd, so no byte value repeats within 256 bytes, and swapped, shifted or missing
// bytes show up in a comparison. The sum wraps: byte 36 is 255, byte 37 is 262 - 256 = 6.
std::vector<uint8_t> Pattern(size_t size) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = uint8_t(i * 7 + 3);
  return bytes;
}

// Copies as many bytes as the caller passes without comparing them with the set, so the vector
// must not be larger than count x stride. A failed ASSERT_TRUE leaves only this helper; the
// calling test goes on.
void Fill(CDspVertices& set, const std::vector<uint8_t>& bytes) {
  void* data = nullptr;
  ASSERT_TRUE(set.Lock(&data));
  std::memcpy(data, bytes.data(), bytes.size());
  set.Unlock();
}

// ASSERT_TRUE needs a void function, so a refused lock gives an empty vector here, which differs
// from the non-empty patterns it is compared with.
std::vector<uint8_t> Contents(CDspVertices& set) {
  void* data = nullptr;
  if (!set.Lock(&data)) return {};
  std::vector<uint8_t> bytes(static_cast<uint8_t*>(data),
                             static_cast<uint8_t*>(data) + set.GetCount() * set.GetStride());
  set.Unlock();
  return bytes;
}

TEST_F(DisplayTest, VertexSetRoundTripsThroughBothByteOrders) {
  ASSERT_TRUE(MakeDisplay());
  for (bool swap : {false, true}) {
    CDspStdVertices set(5, 0);
    const std::vector<uint8_t> bytes = Pattern(5 * 32);
    Fill(set, bytes);
    CBaseMemoryStreamOut out;
    out.SetSwap(swap);
    set.Write(out);
    // The format word and the stride word come before the vertices: 8 + 160 = 168 bytes. The
    // vertex count is not stored.
    ASSERT_EQ(out.GetPosition(), 8u + 5 * 32);
    const uint8_t* raw = out.GetBuffer();
    // Assembled byte by byte, so the result does not depend on the byte order of the machine. The
    // top byte is cast first because a promoted int would overflow when a value of 0x80 or more is
    // shifted by 24.
    const uint32_t format = swap ? uint32_t(raw[3] | raw[2] << 8 | raw[1] << 16 | uint32_t(raw[0]) << 24)
                                 : uint32_t(raw[0] | raw[1] << 8 | raw[2] << 16 | uint32_t(raw[3]) << 24);
    EXPECT_EQ(format, DspVertexFormat::kStd);
    EXPECT_EQ(std::memcmp(raw + 8, bytes.data(), bytes.size()), 0) << "vertex bytes are never swapped";

    // The constructor starts at the stride, so the format word is skipped here and the count is
    // handed over separately.
    CBaseMemoryStreamIn in(raw + 4, out.GetPosition() - 4, false, swap);
    CDspStdVertices back(in, 5);
    EXPECT_FALSE(in.HasFailed());
    EXPECT_EQ(back.GetStride(), 32u);
    EXPECT_EQ(Contents(back), bytes);
  }
}

TEST_F(DisplayTest, CustomSetsKeepTheirElementRecords) {
  ASSERT_TRUE(MakeDisplay());
  const CDspVertexElement elements[2] = {{0, 0, 12, 2, 0, 0}, {0, 12, 4, 4, 4, 0}};
  CDspCustomVertices set(9, 16, 3, 2, elements);
  Fill(set, Pattern(48));
  CBaseMemoryStreamOut out;
  out.SetSwap(true);
  set.Write(out);
  CBaseMemoryStreamIn in(out.GetBuffer() + 4, out.GetPosition() - 4, false, true);
  CDspCustomVertices back(in, 3);
  EXPECT_FALSE(in.HasFailed());
  // Must stop the test on a mismatch: the memcmp below reads two whole records and would run past
  // a shorter vector.
  ASSERT_EQ(back.GetElements().size(), 2u);
  EXPECT_EQ(std::memcmp(back.GetElements().data(), elements, sizeof(elements)), 0);
  EXPECT_EQ(Contents(back), Pattern(48));
}

TEST_F(DisplayTest, ShortOrHugeStreamsFailWithoutABuffer) {
  ASSERT_TRUE(MakeDisplay());
  const uint8_t shortData[8] = {32, 0, 0, 0, 1, 2, 3, 4};  // stride 32, then 4 bytes of one vertex
  CBaseMemoryStreamIn in(shortData, sizeof(shortData), false, false);
  CDspStdVertices set(in, 1);
  EXPECT_TRUE(in.HasFailed());
  EXPECT_EQ(set.GetHandle(), -1);
  // Little-endian 0x7FFFFFFF. Multiplied by 1000000 vertices the size no longer fits in 32 bits,
  // so a wrapped product must not pass for a small buffer.
  const uint8_t hugeStride[4] = {0xFF, 0xFF, 0xFF, 0x7F};
  CBaseMemoryStreamIn huge(hugeStride, sizeof(hugeStride), false, false);
  CDspStdVertices none(huge, 1000000);
  EXPECT_TRUE(huge.HasFailed());
  EXPECT_EQ(none.GetHandle(), -1);
  // Stride 4, the 4 bytes of one vertex, then 65535 as the element count with no record behind it.
  const uint8_t manyElements[12] = {4, 0, 0, 0, 1, 2, 3, 4, 0xFF, 0xFF, 0, 0};
  CBaseMemoryStreamIn custom(manyElements, sizeof(manyElements), false, false);
  CDspCustomVertices refused(custom, 1);
  EXPECT_TRUE(custom.HasFailed());
  EXPECT_TRUE(refused.GetElements().empty());
}

TEST_F(DisplayTest, LocksOfSetsWithoutOrWithABuffer) {
  ASSERT_TRUE(MakeDisplay());
  CDspSimpleVertices empty(0, 0);
  // Starts out non-null, so the check below proves that a refused lock writes null instead of
  // leaving the pointer alone.
  void* data = &data;
  EXPECT_EQ(empty.GetHandle(), -1);
  EXPECT_FALSE(empty.Lock(&data));
  EXPECT_EQ(data, nullptr);
  empty.Unlock();

  CDspSimpleVertices set(4, 0);
  ASSERT_TRUE(set.Lock(&data));
  void* second = &second;
  EXPECT_FALSE(set.Lock(&second));
  EXPECT_EQ(second, nullptr);
  EXPECT_TRUE(set.IsLocked());
  set.Unlock();
  // A surplus Unlock has to be harmless and leave the set unlocked.
  set.Unlock();
  EXPECT_FALSE(set.IsLocked());
  // Resize replaces the buffer, so a handle remembered from before it no longer belongs to the
  // set.
  const int before = set.GetHandle();
  set.Resize(10);
  EXPECT_EQ(set.GetCount(), 10u);
  EXPECT_NE(set.GetHandle(), -1);
  EXPECT_NE(set.GetHandle(), before);
}

// Objects that release their handle when they die: a copy must not share it, so assignment is refused
// (and copying too where no buffer of its own could be made).
TEST(DisplayHandles, HandleOwnersAreNotAssignable) {
  EXPECT_FALSE((std::is_copy_assignable_v<CDspIndices>));
  EXPECT_FALSE((std::is_copy_assignable_v<CDspStdIndices>));
  EXPECT_FALSE((std::is_copy_assignable_v<CDspBigIndices>));
  EXPECT_FALSE((std::is_copy_assignable_v<CDspVertices>));
  EXPECT_FALSE((std::is_copy_constructible_v<CDspTexture>));
  EXPECT_FALSE((std::is_copy_assignable_v<CDspTexture>));
  EXPECT_FALSE((std::is_copy_constructible_v<CDspStdTexture>));
}

TEST_F(DisplayTest, IndexSetsCopyAndReadAllTheirBytes) {
  ASSERT_TRUE(MakeDisplay());
  CDspBigIndices big(300, 0);
  void* data = nullptr;
  ASSERT_TRUE(big.Lock(&data));
  // i x 65537 puts i into both 16-bit halves (299 becomes 0x012B012B), so a copy that takes two
  // bytes per index, or half of the 1200 bytes, is noticed.
  for (uint32_t i = 0; i < 300; ++i) static_cast<uint32_t*>(data)[i] = i * 65537u;
  big.Unlock();
  CDspBigIndices copy(big);
  EXPECT_NE(copy.GetHandle(), big.GetHandle());  // a buffer of its own, released once each
  ASSERT_TRUE(copy.Lock(&data));
  for (uint32_t i = 0; i < 300; ++i) ASSERT_EQ(static_cast<uint32_t*>(data)[i], i * 65537u);
  copy.Unlock();

  const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
  // The stream is set to swap, yet the 12 bytes must arrive unchanged: index data, like vertex
  // data, is taken as raw bytes.
  CBaseMemoryStreamIn in(indices, sizeof(indices), false, true);
  std::unique_ptr<CDspIndices> read(DspReadIndices(in, false, 6));
  ASSERT_TRUE(read->Lock(&data));
  EXPECT_EQ(std::memcmp(data, indices, sizeof(indices)), 0);
  read->Unlock();
  CBaseMemoryStreamIn shortIn(indices, sizeof(indices), false, false);
  // As 32-bit indices the six need 24 bytes and the stream holds 12. The result is still an
  // object, with handle -1, so callers check the stream or the handle and not the pointer.
  std::unique_ptr<CDspIndices> refused(DspReadIndices(shortIn, true, 6));
  EXPECT_TRUE(shortIn.HasFailed());
  EXPECT_EQ(refused->GetHandle(), -1);
}

}  // namespace

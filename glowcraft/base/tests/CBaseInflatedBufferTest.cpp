/*
 * Tests CBaseInflatedBuffer through its stream constructor and its memory constructor. The helpers
 * deflate a text with zlib and put the two sizes in front of it, so a case can state sizes that
 * disagree with the packed bytes. Good blocks must give back the exact text, and bad ones must
 * leave size 0 and null data. The last test holds the ratio limit to a block that compresses about
 * as well as deflate can.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "glowcraft/base/CBaseInflatedBuffer.h"
#include "glowcraft/base/CBaseMemoryStreamIn.h"

namespace glowcraft {
namespace {

std::vector<uint8_t> Deflated(const std::string& text) {
  uLongf size = compressBound(static_cast<uLong>(text.size()));
  std::vector<uint8_t> packed(size);
  // size goes in as the room available and comes back as the bytes used, hence the resize below.
  EXPECT_EQ(compress2(packed.data(), &size, reinterpret_cast<const Bytef*>(text.data()),
                      static_cast<uLong>(text.size()), 9),
            Z_OK);
  packed.resize(size);
  return packed;
}

// The stored form: unpacked size, packed size, packed bytes.
std::vector<uint8_t> StoredBlock(uint32_t unpacked, uint32_t packedSize, const std::vector<uint8_t>& packed) {
  // Copied in the machine's own byte order, which matches the stream opened with swap off.
  std::vector<uint8_t> block(8);
  std::memcpy(block.data(), &unpacked, 4);
  std::memcpy(block.data() + 4, &packedSize, 4);
  block.insert(block.end(), packed.begin(), packed.end());
  return block;
}

// Null data gives an empty string, so a failed inflation shows up as a mismatch instead of a
// crash.
std::string Contents(const CBaseInflatedBuffer& buffer) {
  return buffer.GetData() ? std::string(reinterpret_cast<const char*>(buffer.GetData()), buffer.GetSize())
                          : "";
}

// Numbered lines make the text repetitive enough to compress well, yet no two lines are equal, so
// misplaced output would not compare equal.
const std::string kText = [] {
  std::string t;
  for (int i = 0; i < 300; ++i) t += "vs_3_0 dcl_position v0 mov oPos, v0 // " + std::to_string(i) + "\n";
  return t;
}();

TEST(CBaseInflatedBufferTest, InflatesACompressedBlockByBothConstructors) {
  const std::vector<uint8_t> packed = Deflated(kText);
  const uint32_t size = static_cast<uint32_t>(kText.size());
  std::vector<uint8_t> stored = StoredBlock(size, static_cast<uint32_t>(packed.size()), packed);
  stored.push_back(0x5A);  // what follows the block stays for the next reader
  CBaseMemoryStreamIn in(stored.data(), static_cast<int>(stored.size()), false, false);
  const CBaseInflatedBuffer fromStream(in);
  EXPECT_EQ(fromStream.GetSize(), size);
  EXPECT_EQ(Contents(fromStream), kText);
  // Only the extra byte may remain: the constructor must consume the 8 bytes of sizes and the
  // packed bytes, no more.
  EXPECT_EQ(in.Remaining(), 1);

  const CBaseInflatedBuffer fromMemory(packed.data(), static_cast<uint32_t>(packed.size()), size);
  EXPECT_EQ(Contents(fromMemory), kText);
}

TEST(CBaseInflatedBufferTest, BadBlocksGiveAnEmptyBuffer) {
  const std::vector<uint8_t> packed = Deflated(kText);
  const uint32_t size = static_cast<uint32_t>(kText.size());
  const uint32_t packedSize = static_cast<uint32_t>(packed.size());
  std::vector<uint8_t> corrupt = packed;
  // Starting at index 2 leaves the two-byte zlib header intact, so the damage lies in the data
  // behind it.
  for (size_t i = 2; i < corrupt.size(); i += 7) corrupt[i] ^= 0x5A;
  const std::vector<uint8_t> cut(packed.begin(), packed.begin() + packed.size() / 2);
  const std::vector<uint8_t> zeros(64, 0);
  struct Case {
    const char* what;
    std::vector<uint8_t> stored;
  };
  // Each row breaks one thing about a stored block. The stated lengths one off the true size
  // demand an exact match, so a partial or padded text is not accepted. The ratio row claims 64 *
  // 1032 + 1 = 66049 bytes from 64 packed ones, one more than the limit allows.
  const Case cases[] = {
      {"packed bytes cut off", StoredBlock(size, packedSize, cut)},
      {"packed size beyond the stream", StoredBlock(size, 0xFFFFFFFFu, packed)},
      {"stream cut inside the sizes", {1, 0, 0, 0, 2, 0}},
      {"corrupt stream", StoredBlock(size, packedSize, corrupt)},
      {"truncated zlib stream", StoredBlock(size, static_cast<uint32_t>(cut.size()), cut)},
      {"stated length too short", StoredBlock(size - 1, packedSize, packed)},
      {"stated length too long", StoredBlock(size + 1, packedSize, packed)},
      {"more than 1032 times the packed size", StoredBlock(64u * 1032u + 1u, 64, zeros)},
      {"more than 16 MiB", StoredBlock((16u << 20) + 1u, packedSize, packed)},
      {"4 GiB claimed", StoredBlock(0xFFFFFFFFu, packedSize, packed)},
      {"nothing packed", StoredBlock(size, 0, {})},
      {"zero stated", StoredBlock(0, packedSize, packed)},
  };
  for (const Case& c : cases) {
    CBaseMemoryStreamIn in(c.stored.data(), static_cast<int>(c.stored.size()), false, false);
    const CBaseInflatedBuffer buffer(in);
    EXPECT_EQ(buffer.GetSize(), 0u) << c.what;
    EXPECT_EQ(buffer.GetData(), nullptr) << c.what;
  }
  // The memory constructor has no stream to run short, so it gets its own bad inputs: damaged
  // bytes, a null pointer and a huge claimed size.
  const CBaseInflatedBuffer corruptInMemory(corrupt.data(), packedSize, size);
  const CBaseInflatedBuffer noData(nullptr, packedSize, size);
  const CBaseInflatedBuffer oversized(packed.data(), packedSize, 0xFFFFFFFFu);
  for (const CBaseInflatedBuffer* buffer : {&corruptInMemory, &noData, &oversized}) {
    EXPECT_EQ(buffer->GetSize(), 0u);
    EXPECT_EQ(buffer->GetData(), nullptr);
  }
}

TEST(CBaseInflatedBufferTest, TheRatioBoundStillTakesTheDensestRealBlock) {
  // Deflate at its best packs about 1032 to 1; such a block must pass the bound.
  const std::string zeros(16u << 20, '\0');
  const std::vector<uint8_t> packed = Deflated(zeros);
  // Checks the test's own premise: 16 MiB is 16777216 bytes, so the packed form must have at least
  // 16257 bytes to stay within 1032 to 1. The size is also exactly 16 MiB, one byte less than the
  // claim refused above.
  ASSERT_LE(zeros.size(), packed.size() * CBaseInflatedBuffer::kMaxRatio);
  const CBaseInflatedBuffer buffer(packed.data(), static_cast<uint32_t>(packed.size()),
                                   static_cast<uint32_t>(zeros.size()));
  // Stops here on a wrong size, before the 16 MiB comparison.
  ASSERT_EQ(buffer.GetSize(), zeros.size());
  EXPECT_EQ(Contents(buffer), zeros);
}

}  // namespace
}  // namespace glowcraft

/*
 * Checks that CBaseInflatedBuffer accepts a zlib block only when it inflates to exactly the stated
 * size, whether it comes from memory or from a stream. Pack makes the compressed bytes, and Stored
 * puts the two size words before them that the stream constructor reads. A rejected block must
 * leave the buffer invalid, with null data and size 0.
 */
#include "code_shared/base/CBaseInflatedBuffer.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>

#include "code_shared/base/tests/BaseTestStream.h"

namespace {

std::string Pack(const std::string& plain) {
  // Room for the worst case; compress then replaces size with the length really written, to which
  // the string is cut below.
  uLongf size = compressBound(plain.size());
  std::string out(size, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(plain.data()),
           plain.size());
  out.resize(size);
  return out;
}

std::string Stored(uint32_t unpacked, const std::string& packed) {
  std::string s(8, '\0');
  const uint32_t p = static_cast<uint32_t>(packed.size());
  // The unpacked size comes first and the packed size second, both in the byte order of the host.
  std::memcpy(s.data(), &unpacked, 4);
  std::memcpy(s.data() + 4, &p, 4);
  return s + packed;
}

const std::string kPlain = "shader bytecode shader bytecode shader bytecode 0123456789";

TEST(CBaseInflatedBufferTest, InflatesFromMemoryAndFromAStream) {
  const std::string packed = Pack(kPlain);
  CBaseInflatedBuffer fromMemory(packed.data(), static_cast<uint32_t>(packed.size()),
                                 static_cast<uint32_t>(kPlain.size()));
  ASSERT_TRUE(fromMemory.IsValid());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(fromMemory.GetData()), fromMemory.GetSize()), kPlain);

  BaseTestStream stream(Stored(static_cast<uint32_t>(kPlain.size()), packed));
  CBaseInflatedBuffer fromStream(stream);
  ASSERT_TRUE(fromStream.IsValid());
  EXPECT_EQ(fromStream.GetSize(), kPlain.size());
}

TEST(CBaseInflatedBufferTest, RejectsCorruptTruncatedAndMissizedBlocks) {
  const std::string packed = Pack(kPlain);
  const uint32_t u = static_cast<uint32_t>(kPlain.size());
  std::string corrupt = packed;
  // Alters one byte amid the compressed data, which zlib notices as a bad code or through the
  // Adler-32 checksum that ends the block.
  corrupt[corrupt.size() / 2] ^= 0x5A;
  struct Case {
    const char* what;
    std::string packed;
    uint32_t unpacked;
  } cases[] = {
      {"corrupt", corrupt, u},
      {"cut", packed.substr(0, packed.size() - 3), u},
      {"claims more", packed, u + 1},
      {"claims less", packed, u - 1},
      {"claims 4 GiB", packed, 0xFFFFFFFFu},
      {"not zlib", "plain text", 10},
  };
  // The "cut" row loses three of the four checksum bytes, so all the text may come out and the
  // block must still be refused as unfinished.
  for (const Case& c : cases) {
    CBaseInflatedBuffer b(c.packed.data(), static_cast<uint32_t>(c.packed.size()), c.unpacked);
    EXPECT_FALSE(b.IsValid()) << c.what;
    EXPECT_EQ(b.GetData(), nullptr) << c.what;
    EXPECT_EQ(b.GetSize(), 0u) << c.what;
  }
  // A packed size beyond the stream fails without reading.
  std::string stored = Stored(u, packed);
  BaseTestStream shortStream(stored.substr(0, stored.size() - 1));
  CBaseInflatedBuffer fromShort(shortStream);
  EXPECT_FALSE(fromShort.IsValid());
  EXPECT_TRUE(shortStream.HasFailed());
}

TEST(CBaseInflatedBufferTest, EmptyBlock) {
  // Even empty text packs to a few bytes of header and checksum. Such a block is valid with size
  // 0, so only IsValid tells it from a failed one.
  const std::string packed = Pack("");
  CBaseInflatedBuffer b(packed.data(), static_cast<uint32_t>(packed.size()), 0);
  EXPECT_TRUE(b.IsValid());
  EXPECT_EQ(b.GetSize(), 0u);
  const std::string notEmpty = Pack("x");
  EXPECT_FALSE(CBaseInflatedBuffer(notEmpty.data(), static_cast<uint32_t>(notEmpty.size()), 0).IsValid());
}

}  // namespace

/*
 * Checks deciphering of containers made by the format writer: a 10-byte header followed by 16-byte
 * blocks. Decrypt runs the memory-to-memory case and hands back the result flag with whatever was
 * written. Other tests open a deciphered archive after its buffers are gone, and use a file as the
 * source or a checksum as the destination. Failing containers must return false and leave the
 * output empty.
 */
#include "code_shared/fs/CFsEncipheredContainer.h"

#include <memory>

#include "code_shared/base/CBaseChecksum32.h"
#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseMemoryStreamOut.h"
#include "code_shared/fs/CFsArchiveKey.h"
#include "code_shared/fs/CFsFileInput.h"
#include "code_shared/fs/tests/FsTestFixture.h"
#include "tools/formats/CFmtContainerWriter.h"
#include "tools/formats/CFmtPakWriter.h"

namespace {

const std::string kKey(kFsArchiveKey);
// The size counts the closing zero, hence 17 for 16 characters.
static_assert(sizeof(kFsArchiveKey) == 17, "the archive key is 16 characters");

bool Decrypt(const std::string& container, std::string& plain, const std::string& key = kKey) {
  CBaseMemoryStreamIn in(container.data(), static_cast<uint32_t>(container.size()), false, false);
  CBaseMemoryStreamOut out;
  const bool ok = DecryptStream(key, in, out);
  // The output is copied even on failure, so callers can check that nothing was written.
  plain.assign(reinterpret_cast<const char*>(out.GetBuffer()), out.GetPosition());
  return ok;
}

TEST(CFsEncipheredContainerTest, RoundTripsAndCutsTheLastBlock) {
  // The lengths lie around the block size: no block, a part of one, one byte short, exactly one,
  // one and a part, and many.
  for (size_t length : {0u, 1u, 15u, 16u, 20u, 100000u}) {
    std::string plain(length, '\0');
    for (size_t i = 0; i < length; ++i) plain[i] = static_cast<char>(i * 7);
    const std::string container = CFmtContainerWriter::Write(kKey, plain);
    // The plain text is padded to whole blocks: 20 bytes take 32, so the container has 42. The
    // stored length lets the reader cut the padding off again.
    EXPECT_EQ(container.size(), 10 + (length + 15) / 16 * 16) << length;
    std::string out;
    EXPECT_TRUE(Decrypt(container, out)) << length;
    EXPECT_EQ(out, plain) << length;
    // Another key deciphers to other bytes.
    if (length) {
      // A wrong key of the right length is not detected: deciphering succeeds and yields other
      // bytes. Callers learn of it only from the content.
      EXPECT_TRUE(Decrypt(container, out, "another-key-0000"));
      EXPECT_NE(out, plain);
    }
  }
}

TEST(CFsEncipheredContainerTest, TruncatedOrMalformedContainersAreReported) {
  const std::string container = CFmtContainerWriter::Write(kKey, std::string(20, 'x'));
  std::string lying = container;
  lying[6] = 40;  // claims 40 bytes: three blocks, two present
  // The intact container has 42 bytes. The cuts leave 9 bytes, one less than the header; 34, which
  // is one and a half blocks; and 26, a single block for a length of 20.
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {{"no header", container.substr(0, 9)},
               {"half a block cut", container.substr(0, container.size() - 8)},
               {"one block missing", container.substr(0, container.size() - 16)},
               {"length beyond the blocks", lying},
               {"empty", ""}};
  for (const Case& c : cases) {
    std::string out;
    EXPECT_FALSE(Decrypt(c.bytes, out)) << c.what;
    // No partial plain text may be left behind, even where the first block was complete.
    EXPECT_TRUE(out.empty()) << c.what;
  }
  std::string out;
  // The container is intact here, so the 9-character key alone causes the failure.
  EXPECT_FALSE(Decrypt(container, out, "short key"));
}

TEST_F(FsTest, ArchiveBuiltFromDecipheredMemoryReadsAfterTheBuffersAreFreed) {
  CFmtPakWriter w;
  w.AddFile("configs\\items.txt", "Item (1) {}");
  w.AddFile("configs\\quests.txt", "Quest (2) {}");
  auto container = std::make_unique<std::string>(CFmtContainerWriter::Write(kKey, w.Write(false)));
  auto in = std::make_unique<CBaseMemoryStreamIn>(container->data(), static_cast<uint32_t>(container->size()),
                                                  false, false);
  auto out = std::make_unique<CBaseMemoryStreamOut>();
  ASSERT_TRUE(DecryptStream(kKey, *in, *out));
  // The last argument makes the archive copy the plain text; without the copy its entries would
  // point into the output buffer that is freed below.
  CFsPak* pak = Keep(new CFsPak(out->GetBuffer(), out->GetPosition(), true));
  // The buffers go before mounting and reading, so the entry below can only come from the
  // archive's own copy.
  out.reset();
  in.reset();
  container.reset();
  ASSERT_TRUE(Fs().MountPak(pak));
  CFsFileInput items("configs\\quests.txt", 0);
  EXPECT_EQ(ReadAll(items, items.GetWindowSize()), "Quest (2) {}");
}

}  // namespace

namespace {

// Containers read from files and plain texts fed to other streams go through the chunked path.
TEST_F(FsTest, ContainerFromAFileIntoAnyStream) {
  // 200000 bytes are exactly 12500 blocks, so the last block is full and no padding is cut.
  std::string plain(200000, '\0');
  for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<char>(i * 13 + 5);
  const std::string container = CFmtContainerWriter::Write(kKey, plain);
  WriteFile("Configs_EF.pak.crypt", container);
  // One missing byte leaves the last block incomplete.
  WriteFile("cut.pak.crypt", container.substr(0, container.size() - 1));
  {
    // The name differs in case from the file written above; the file system still finds it.
    CFsFileInput in("configs_ef.pak.crypt", 0);
    CBaseMemoryStreamOut out;
    ASSERT_TRUE(DecryptStream(kKey, in, out));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.GetBuffer()), out.GetPosition()), plain);
  }
  {
    CBaseMemoryStreamIn in(container.data(), static_cast<uint32_t>(container.size()), false, false);
    CBaseChecksum32 sum;
    // The checksum object acts as an output stream, so the plain text can be summed without being
    // stored.
    ASSERT_TRUE(DecryptStream(kKey, in, sum));
    EXPECT_EQ(sum.GetValue(), CBaseChecksum32::Update(0, plain.data(), plain.size()));
  }
  CFsFileInput cut("cut.pak.crypt", 0);
  CBaseMemoryStreamOut out;
  EXPECT_FALSE(DecryptStream(kKey, cut, out));
  // The flaw lies at the very end of a long input, yet no earlier plain text may remain in the
  // output.
  EXPECT_EQ(out.GetPosition(), 0u);
  // A bad container is told only by the return value; the file system's error callback is not
  // involved.
  EXPECT_TRUE(g_fsReports.empty());
}

}  // namespace

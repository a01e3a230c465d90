#include "code_shared/fs/CFsEncipheredContainer.h"

#include <cryptopp/aes.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseMemoryStreamOut.h"

namespace {

// Blocks are deciphered a chunk at a time, so the cipher can work on many blocks at once.
constexpr uint32_t kDecipherChunk = 64 * 1024;
constexpr uint32_t kBlock = 16;
constexpr auto kParallel = CryptoPP::BlockTransformation::BT_AllowParallel;

// Memory to memory, the usual case at start-up: the blocks are deciphered straight from the input's
// bytes into the output's, without staging copies.
void DecryptInPlace(const CryptoPP::AESDecryption& aes, CBaseMemoryStreamIn& in, CBaseMemoryStreamOut& out,
                    uint32_t length, uint64_t cipherBytes) {
  const uint8_t* src = in.GetBuffer() + in.GetBaseOffset() + in.Tell();
  const uint32_t start = out.GetPosition();
  // Writing the last plain byte makes the output hold all of them; the blocks then fill in the rest.
  const uint8_t zero = 0;
  out.Seek(start + length - 1);
  out.Write(&zero, 1);
  uint8_t* dst = out.GetBuffer() + start;
  const uint32_t whole = length / kBlock * kBlock;
  if (whole) aes.AdvancedProcessBlocks(src, nullptr, dst, whole, kParallel);
  if (whole < length) {
    uint8_t block[kBlock];
    aes.ProcessBlock(src + whole, block);
    std::memcpy(dst + whole, block, length - whole);
    std::memset(block, 0, sizeof block);
  }
  in.Skip(static_cast<uint32_t>(cipherBytes));
}

}  // namespace

bool DecryptStream(const std::string& key, CBaseStreamIn& input, CBaseStreamOut& output) {
  if (key.size() != CryptoPP::AES::DEFAULT_KEYLENGTH) return false;
  uint8_t unused8[2];
  uint32_t unused32 = 0, length = 0;
  if (!input.Read(unused8, 2)) return false;
  input >> unused32 >> length;
  if (input.HasFailed()) return false;
  const uint64_t cipherBytes = (static_cast<uint64_t>(length) + kBlock - 1) / kBlock * kBlock;
  if (cipherBytes > input.Remaining()) {
    input.MarkFailed();
    return false;
  }
  if (length == 0) return true;

  // The key schedule is wiped when the decryptor goes out of scope.
  CryptoPP::AESDecryption aes(reinterpret_cast<const CryptoPP::byte*>(key.data()), key.size());
  auto* memoryIn = dynamic_cast<CBaseMemoryStreamIn*>(&input);
  auto* memoryOut = dynamic_cast<CBaseMemoryStreamOut*>(&output);
  if (memoryIn && memoryOut && static_cast<uint64_t>(memoryOut->GetPosition()) + length <= UINT32_MAX) {
    DecryptInPlace(aes, *memoryIn, *memoryOut, length, cipherBytes);
    return !memoryOut->HasFailed();
  }

  std::vector<uint8_t> buffer(static_cast<size_t>(std::min<uint64_t>(cipherBytes, kDecipherChunk)));
  uint64_t done = 0;
  while (done < cipherBytes) {
    const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(cipherBytes - done, kDecipherChunk));
    if (!input.Read(buffer.data(), n)) return false;
    aes.AdvancedProcessBlocks(buffer.data(), nullptr, buffer.data(), n, kParallel);
    output.Write(buffer.data(), static_cast<uint32_t>(std::min<uint64_t>(n, length - done)));
    done += n;
  }
  std::fill(buffer.begin(), buffer.end(), 0);
  return true;
}

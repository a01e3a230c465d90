#include "code_shared/fs/CFsEncipheredContainer.h"

#include <cryptopp/aes.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {
// Blocks are deciphered a chunk at a time, so the cipher can work on many blocks at once.
constexpr uint32_t kChunk = 64 * 1024;
constexpr uint32_t kBlock = 16;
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

  // The key schedule is wiped when the decryptor goes out of scope.
  CryptoPP::AESDecryption aes(reinterpret_cast<const CryptoPP::byte*>(key.data()), key.size());
  std::vector<uint8_t> buffer(static_cast<size_t>(std::min<uint64_t>(cipherBytes, kChunk)));
  uint64_t done = 0;
  while (done < cipherBytes) {
    const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(cipherBytes - done, kChunk));
    if (!input.Read(buffer.data(), n)) return false;
    aes.AdvancedProcessBlocks(buffer.data(), nullptr, buffer.data(), n, 0);
    const uint64_t plain = std::min<uint64_t>(n, length - done);
    output.Write(buffer.data(), static_cast<uint32_t>(plain));
    done += n;
  }
  std::fill(buffer.begin(), buffer.end(), 0);
  return true;
}

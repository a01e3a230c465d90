/*
 * Writes the header unenciphered, then enciphers the content in steps of 16 bytes.
 */
#include "tools/formats/CFmtContainerWriter.h"

#include <cryptopp/aes.h>

#include "tools/formats/CFmtBytes.h"

std::string CFmtContainerWriter::Write(const std::string& key, const std::string& plain) {
  if (key.size() != CryptoPP::AES::DEFAULT_KEYLENGTH) return std::string();
  CryptoPP::AESEncryption aes(reinterpret_cast<const CryptoPP::byte*>(key.data()), key.size());
  CFmtBytes out;
  out.U8(0);
  out.U8(0);
  out.U32(0);
  out.U32(static_cast<uint32_t>(plain.size()));
  for (size_t a = 0; a < plain.size(); a += 16) {
    // Zeroed on each round, so a short last block is padded with zeros; the plain length in the
    // header tells them from content. 20 bytes give two blocks, 42 bytes in all.
    CryptoPP::byte block[16] = {};
    const size_t n = std::min<size_t>(16, plain.size() - a);
    std::copy(plain.begin() + a, plain.begin() + a + n, block);
    aes.ProcessBlock(block);
    out.Raw(block, 16);
  }
  return std::move(out.Bytes());
}

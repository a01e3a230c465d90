// Enciphers a whole file into the engine's enciphered container: a 10-byte header with the plain length,
// then AES-128 blocks in ECB mode under a 16-byte key given by the caller.
#pragma once

#include <string>

class CFmtContainerWriter {
 public:
  // key: exactly 16 bytes. Answers an empty string for a key of another length.
  static std::string Write(const std::string& key, const std::string& plain);
};

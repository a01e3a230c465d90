// Build step of the sample content: wraps a file in the enciphered container under the archive key.
// usage: sample_encipher <key> <input> <output>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/formats/CFmtContainerWriter.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: sample_encipher <key> <input> <output>\n");
    return 2;
  }
  std::ifstream in(argv[2], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "sample_encipher: cannot read %s\n", argv[2]);
    return 1;
  }
  const std::string plain((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string sealed = CFmtContainerWriter::Write(argv[1], plain);
  if (sealed.empty()) {
    std::fprintf(stderr, "sample_encipher: the key must be 16 characters\n");
    return 1;
  }
  std::ofstream out(argv[3], std::ios::binary);
  out.write(sealed.data(), static_cast<std::streamsize>(sealed.size()));
  return out ? 0 : 1;
}

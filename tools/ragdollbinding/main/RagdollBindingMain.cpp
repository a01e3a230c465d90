// ragdollbinding <source.txt> <out.bom> [--swap]: writes a ragdoll binding file from its source form.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/ragdollbinding/CFmtRagdollBindingWriter.h"

// Returns 2 for a wrong command line and 1 when reading, parsing or writing fails. The output is
// opened, and so emptied, only after the source has parsed.
int main(int argc, char** argv) {
  if (argc < 3 || argc > 4 || (argc == 4 && std::string(argv[3]) != "--swap")) {
    std::fprintf(stderr, "usage: ragdollbinding <source.txt> <out.bom> [--swap]\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "ragdollbinding: cannot open %s\n", argv[1]);
    return 1;
  }
  const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  CFmtRagdollBinding binding;
  std::string error;
  if (!CFmtRagdollBindingWriter::Parse(source, binding, error)) {
    std::fprintf(stderr, "ragdollbinding: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  // The check at the top lets a fourth argument through only if it is --swap, so the count alone
  // tells whether it was given.
  const std::vector<uint8_t> bytes = CFmtRagdollBindingWriter::Write(binding, argc == 4);
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  // Covers a failed open as well, since the write then leaves the stream failed.
  if (!out) {
    std::fprintf(stderr, "ragdollbinding: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}

// volumefxbuild DESCRIPTION OUTPUT: a level's volume-effect section from its readable description.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/visualwriter/CFmtVolumeFXWriter.h"

// Exits with 2 for a wrong argument count and with 1 when reading, building or writing fails. The
// description is held whole in memory, since Build takes the complete text.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: volumefxbuild DESCRIPTION OUTPUT\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "volumefxbuild: cannot read %s\n", argv[1]);
    return 1;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  CFmtVolumeFXSection section;
  std::string error;
  if (!CFmtVolumeFXWriter::Build(text, section, error)) {
    std::fprintf(stderr, "volumefxbuild: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  const std::vector<uint8_t> bytes = CFmtVolumeFXWriter::Write(section);
  // Reached only with a finished section, so a description that fails to build does not truncate
  // an existing output.
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return out ? 0 : 1;
}

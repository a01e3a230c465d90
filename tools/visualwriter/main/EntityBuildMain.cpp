// entitybuild descriptions|level <list.txt> <output>: the entity descriptions (".dsc") or the game part
// of a level (".entities") from its readable list.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/visualwriter/CFmtEntityFileWriter.h"

// Exits with 2 for a wrong argument count or an unknown kind, and with 1 when reading, parsing or
// writing fails. The list is read before the kind is examined, so an unreadable list gives 1
// whatever the kind.
int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: entitybuild descriptions|level <list.txt> <output>\n");
    return 2;
  }
  std::ifstream in(argv[2], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "entitybuild: cannot read %s\n", argv[2]);
    return 1;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string kind = argv[1];
  std::string error;
  // Both kinds end in this one buffer, so the writing below is shared.
  std::vector<uint8_t> bytes;
  if (kind == "descriptions") {
    std::vector<CFmtEntityDescription> descriptions;
    if (!CFmtEntityFileWriter::ParseDescriptions(text, descriptions, error)) {
      std::fprintf(stderr, "entitybuild: %s: %s\n", argv[2], error.c_str());
      return 1;
    }
    bytes = CFmtEntityFileWriter::WriteDescriptions(descriptions);
  } else if (kind == "level") {
    CFmtLevelEntities level;
    if (!CFmtEntityFileWriter::ParseLevelEntities(text, level, error)) {
      std::fprintf(stderr, "entitybuild: %s: %s\n", argv[2], error.c_str());
      return 1;
    }
    bytes = CFmtEntityFileWriter::WriteLevelEntities(level);
  } else {
    std::fprintf(stderr, "entitybuild: unknown kind %s\n", argv[1]);
    return 2;
  }
  // Opened only after parsing succeeded, so a malformed list leaves an earlier output as it was.
  // Binary mode keeps newline bytes from being translated on Windows.
  std::ofstream out(argv[3], std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return out ? 0 : 1;
}

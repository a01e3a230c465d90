// templatebuild <list.txt> <output.vtp>: a template package from its readable list.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/visualwriter/CFmtTemplatePackageWriter.h"

// Exits with 2 for a wrong argument count and with 1 when the list cannot be read or parsed or the
// package cannot be written.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: templatebuild <list.txt> <output.vtp>\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "templatebuild: cannot read %s\n", argv[1]);
    return 1;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  CFmtTemplatePackage package;
  std::string error;
  if (!CFmtTemplatePackageWriter::Parse(text, package, error)) {
    std::fprintf(stderr, "templatebuild: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  const std::vector<uint8_t> bytes = CFmtTemplatePackageWriter::Write(package);
  // Opening truncates an existing package, so it waits until the list has parsed and the new bytes
  // are complete in memory.
  std::ofstream out(argv[2], std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return out ? 0 : 1;
}

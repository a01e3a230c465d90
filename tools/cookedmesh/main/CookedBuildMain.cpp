// cookedbuild <mesh.txt> <output.cpx>: a cooked triangle mesh from its readable vertex and triangle list.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/cookedmesh/CFmtCookedMeshWriter.h"

// Returns 2 for a wrong command line and 1 when reading, parsing, storing or writing fails.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: cookedbuild <mesh.txt> <output.cpx>\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cookedbuild: cannot read %s\n", argv[1]);
    return 1;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  CFmtCookedMesh mesh;
  std::string error;
  if (!CFmtCookedMeshWriter::Parse(text, mesh, error)) {
    std::fprintf(stderr, "cookedbuild: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  const std::vector<uint8_t> bytes = CFmtCookedMeshWriter::Write(mesh);
  // Parse adds numbers in threes and sets neither materials nor 16-bit indices, so the counts are
  // the one remaining reason for an empty result.
  if (bytes.empty()) {
    std::fprintf(stderr, "cookedbuild: %s: too large for the format\n", argv[1]);
    return 1;
  }
  // Opened after the conversion succeeded, so bad input leaves an existing output file untouched.
  std::ofstream out(argv[2], std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return out ? 0 : 1;
}

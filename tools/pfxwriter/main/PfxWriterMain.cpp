// pfxwriter <source.txt> <output.pfx>: a post-effect sequence from its readable text form.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/pfxwriter/CFmtPostEffectWriter.h"

// Returns 2 for a wrong number of arguments and 1 when reading, parsing or writing fails. The
// output is opened only after parsing has succeeded, so an error in the source leaves an existing
// output file as it was.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: pfxwriter <source.txt> <output.pfx>\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "pfxwriter: cannot read %s\n", argv[1]);
    return 1;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  CFmtPfxSequence sequence;
  std::string error;
  if (!CFmtPostEffectWriter::Parse(text, sequence, error)) {
    std::fprintf(stderr, "pfxwriter: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  const std::vector<uint8_t> bytes = CFmtPostEffectWriter::Write(sequence);
  std::ofstream out(argv[2], std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  // A failed open ends up here too, since writing to a failed stream leaves it failed.
  return out ? 0 : 1;
}

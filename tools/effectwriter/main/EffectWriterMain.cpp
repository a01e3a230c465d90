// effectwriter <source.txt> <output.eff>: an effect file from its readable text form.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/effectwriter/CFmtEffectWriter.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: effectwriter <source.txt> <output.eff>\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "effectwriter: cannot read %s\n", argv[1]);
    return 1;
  }
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  CFmtEffectFile file;
  std::string error;
  if (!CFmtEffectWriter::Parse(text, file, error)) {
    std::fprintf(stderr, "effectwriter: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  // The output is opened only after the text has parsed, so a bad description leaves an existing
  // output file as it was.
  const std::string bytes = CFmtEffectWriter::Write(file);
  std::ofstream out(argv[2], std::ios::binary);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  // A failed open shows here as well, since the write then leaves the stream failed.
  return out ? 0 : 1;
}

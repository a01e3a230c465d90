// Build step: a template library ("interface.cui") from its readable description.
// usage: uibuild <description.txt> <out.cui>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "tools/uiwriter/CUIDescription.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: uibuild <description.txt> <out.cui>\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "uibuild: cannot read %s\n", argv[1]);
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  CFmtUIWriter writer;
  std::string error;
  if (!ParseUIDescription(text.str(), writer, error)) {
    std::fprintf(stderr, "uibuild: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary);
  out << writer.Write();
  return out ? 0 : 1;
}

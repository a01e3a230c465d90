// Build step: a template library ("interface.cui") from its readable description, which may be split
// over several files (the shared entries first, then one file for each family of screens).
// usage: uibuild <description.txt>... <out.cui>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "tools/uiwriter/CUIDescription.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: uibuild <description.txt>... <out.cui>\n");
    return 2;
  }
  CFmtUIWriter writer;
  for (int i = 1; i + 1 < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "uibuild: cannot read %s\n", argv[i]);
      return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    if (!ParseUIDescription(text.str(), writer, error)) {
      std::fprintf(stderr, "uibuild: %s: %s\n", argv[i], error.c_str());
      return 1;
    }
  }
  const std::string duplicate = writer.FirstDuplicateId();
  if (!duplicate.empty()) {
    std::fprintf(stderr, "uibuild: %s is described twice\n", duplicate.c_str());
    return 1;
  }
  std::ofstream out(argv[argc - 1], std::ios::binary);
  out << writer.Write();
  return out ? 0 : 1;
}

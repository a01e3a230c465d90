// Build step: a text table from its readable source, written as a ".ctx" or embedded in a C++ source.
// usage: textbuild <texts.txt> <out.ctx>
//        textbuild --embed <symbol> <texts.txt> <out.cpp>
#include <cstdio>
#include <fstream>
#include <string>

#include "tools/textbuild/CTextSource.h"

int main(int argc, char** argv) {
  const bool embed = argc == 5 && std::string(argv[1]) == "--embed";
  if (argc != 3 && !embed) {
    std::fprintf(stderr, "usage: textbuild <texts.txt> <out.ctx> | --embed <symbol> <texts.txt> <out.cpp>\n");
    return 2;
  }
  const char* sourcePath = embed ? argv[3] : argv[1];
  CFmtTextTableWriter writer;
  std::string error;
  if (!ReadTextSourceFile(sourcePath, writer, error)) {
    std::fprintf(stderr, "textbuild: %s\n", error.c_str());
    return 1;
  }
  const std::string table = writer.Write();
  std::ofstream out(embed ? argv[4] : argv[2], std::ios::binary);
  out << (embed ? EmbedBytes(table, argv[2], sourcePath) : table);
  return out ? 0 : 1;
}

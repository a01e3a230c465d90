// shadergen [--include name] <header out> <tables out> <source folder> <source>...: writes the generated
// shader classes; the tables include the header by name (engine/display/CDspShaders.h unless given).
#include <cstdio>
#include <fstream>
#include <sstream>

#include "tools/formats/CFmtFileOutput.h"
#include "tools/shadergen/CShaderGen.h"

int main(int argc, char** argv) {
  std::string headerName = "engine/display/CDspShaders.h";
  // Dropping the two arguments makes argv[1] the header path in both forms of the command. argv[0]
  // then holds the include name and is not read again.
  if (argc > 2 && std::string(argv[1]) == "--include") {
    headerName = argv[2];
    argc -= 2;
    argv += 2;
  }
  if (argc < 5) {
    std::fprintf(stderr, "usage: shadergen [--include name] <header> <tables> <folder> <source>...\n");
    return 2;
  }
  const std::string folder = argv[3];
  std::vector<ShaderGen::Source> sources;
  for (int i = 4; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    ShaderGen::Source source;
    std::string error;
    // A file that did not open is caught before parsing; error is still empty then, so the
    // stream's state picks the message.
    if (!in || !ShaderGen::ParseSource(text.str(), folder, &source, &error)) {
      std::fprintf(stderr, "shadergen: %s: %s\n", argv[i], in ? error.c_str() : "cannot read");
      return 1;
    }
    // The order on the command line fixes the order of the generated classes and the numbering of
    // their data arrays.
    sources.push_back(std::move(source));
  }
  std::string header, tables, error;
  if (!ShaderGen::WriteOutput(sources, &header, &tables, &error, headerName)) {
    std::fprintf(stderr, "shadergen: %s\n", error.c_str());
    return 1;
  }
  // Nothing is written until all sources have parsed and both texts exist, so a bad source leaves
  // the old pair untouched.
  if (!FmtWriteFileIfChanged(argv[1], header) || !FmtWriteFileIfChanged(argv[2], tables)) {
    std::fprintf(stderr, "shadergen: cannot write the output\n");
    return 1;
  }
  return 0;
}

// gcxshadergen <output folder> <source>...: writes the effects library's generated shader classes.
// gcxshadergen --list <source>...: prints each class's variants, literal counts and register maps.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/formats/CFmtFileOutput.h"
#include "tools/gcxshadergen/CGcxShaderGen.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: gcxshadergen <output folder>|--list <source>...\n");
    return 2;
  }
  const std::string target = argv[1];
  std::vector<GcxShaderGen::ClassSource> sources;
  std::vector<std::vector<GcxShaderGen::Variant>> variants;
  // Every source is parsed and generated before anything is written, so one bad source ends the
  // run with the output folder untouched. sources and variants grow together, and index i means
  // the same class in both.
  for (int i = 2; i < argc; ++i) {
    const std::string path = argv[i];
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const size_t slash = path.find_last_of('/');
    // ParseSource looks for included files beside the source: "a/b/CShdX" gives "a/b", and a bare
    // file name gives ".".
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    GcxShaderGen::ClassSource source;
    std::vector<GcxShaderGen::Variant> generated;
    std::string error;
    // A failed open leaves the stream false, and the short circuit then keeps ParseSource from
    // seeing the empty text.
    if (!in || !GcxShaderGen::ParseSource(text.str(), folder, source, error) ||
        !GcxShaderGen::Generate(source, generated, error)) {
      std::fprintf(stderr, "gcxshadergen: %s: %s\n", path.c_str(), in ? error.c_str() : "cannot read");
      return 1;
    }
    sources.push_back(std::move(source));
    variants.push_back(std::move(generated));
  }
  if (target == "--list") {
    for (size_t i = 0; i < sources.size(); ++i)
      std::fputs(GcxShaderGen::List(sources[i], variants[i]).c_str(), stdout);
    return 0;
  }
  // The register map structures are shared between classes, so this header is built from all
  // sources of the run at once.
  bool ok =
      FmtWriteFileIfChanged(target + "/GcxShaderRegisterMaps.h", GcxShaderGen::WriteMapsHeader(sources));
  for (size_t i = 0; i < sources.size(); ++i) {
    // The &= does not short-circuit, so the remaining files are still attempted after one fails.
    ok &= FmtWriteFileIfChanged(target + "/" + sources[i].name + ".h",
                                GcxShaderGen::WriteHeader(sources[i], variants[i]));
    ok &= FmtWriteFileIfChanged(target + "/" + sources[i].name + ".cpp",
                                GcxShaderGen::WriteTables(sources[i], variants[i]));
  }
  if (!ok) {
    std::fprintf(stderr, "gcxshadergen: cannot write into %s\n", target.c_str());
    return 1;
  }
  return 0;
}

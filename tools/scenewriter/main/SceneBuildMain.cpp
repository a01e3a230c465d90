// scenebuild <description.txt> <out.crf>: writes a scene resource file from its readable description;
// scenebuild <clip.txt> <out.caf> a clip file from a clip description.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/scenewriter/CSceneBuild.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: scenebuild <description.txt> <out.crf> | <clip.txt> <out.caf>\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "scenebuild: cannot open %s\n", argv[1]);
    return 1;
  }
  const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string target = argv[2];
  // The target's extension alone picks the parser, and case matters. The length test must come
  // first, because size() - 4 would wrap around for a shorter name.
  const bool clip = target.size() >= 4 && target.compare(target.size() - 4, 4, ".caf") == 0;
  std::string error;
  std::vector<uint8_t> bytes;
  if (clip) {
    SceneBuildClip description;
    if (!ParseClipDescription(source, description, error)) {
      std::fprintf(stderr, "scenebuild: %s: %s\n", argv[1], error.c_str());
      return 1;
    }
    bytes = BuildClipFile(description);
  } else {
    SceneBuildDescription description;
    if (!ParseSceneDescription(source, description, error)) {
      std::fprintf(stderr, "scenebuild: %s: %s\n", argv[1], error.c_str());
      return 1;
    }
    // Warnings go to stderr and do not stop the build: the file is still written and the exit code
    // stays 0.
    for (const std::string& warning : SceneBuildWarnings(description))
      std::fprintf(stderr, "scenebuild: %s: warning: %s\n", argv[1], warning.c_str());
    bytes = BuildSceneResource(description);
  }
  // Opened after parsing and building, so a description that is refused leaves an existing target
  // as it was.
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  // This catches a failed open too, since writing to a stream that did not open leaves it in the
  // failed state.
  if (!out) {
    std::fprintf(stderr, "scenebuild: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}

// videowriter description.txt out.wmv
#include <cstdio>
#include <fstream>
#include <sstream>

#include "tools/videowriter/CVideoWriter.h"

// Parses the description fully before encoding, so a malformed one leaves the output path
// untouched. Returns 2 for a wrong argument count, 1 when reading, parsing or encoding fails, and
// 0 once the video is written.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: videowriter description.txt out.wmv\n");
    return 2;
  }
  std::ifstream in(argv[1]);
  std::stringstream text;
  text << in.rdbuf();
  VideoWriter::Description description;
  std::string error;
  if (!in || !VideoWriter::Parse(text.str(), &description, &error)) {
    std::fprintf(stderr, "videowriter: %s: %s\n", argv[1], error.empty() ? "cannot read" : error.c_str());
    return 1;
  }
  if (!VideoWriter::Write(description, argv[2], &error)) {
    std::fprintf(stderr, "videowriter: %s: %s\n", argv[2], error.c_str());
    return 1;
  }
  return 0;
}

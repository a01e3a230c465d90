// soundsynth SCORE OUT [--variant NAME]: renders the score and writes OUT as WAVE (.wav), Ogg Vorbis
// (.ogg) or MP3 (.mp3) by its extension.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/soundsynth/CSynthScore.h"
#include "tools/soundsynth/CSynthWriters.h"

// Returns 2 for a wrong command line, 1 when reading, rendering or writing fails, and 0 on
// success.
int main(int argc, char** argv) {
  if (argc != 3 && !(argc == 5 && std::string(argv[3]) == "--variant")) {
    std::fprintf(stderr, "usage: soundsynth SCORE OUT.wav|OUT.ogg|OUT.mp3 [--variant NAME]\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "soundsynth: cannot read %s\n", argv[1]);
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  Synth::Rendered rendered;
  std::string error;
  // Five arguments can only mean --variant here, since the check above let no other form through.
  const bool ok = argc == 5 ? Synth::RenderScoreVariant(text.str(), argv[4], &rendered, &error)
                            : Synth::RenderScore(text.str(), &rendered, &error);
  if (!ok) {
    std::fprintf(stderr, "soundsynth: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  const std::string out = argv[2];
  // The last four characters, compared with case, so ".WAV" is not matched. A name of four
  // characters or fewer counts as having no extension.
  const std::string extension = out.size() > 4 ? out.substr(out.size() - 4) : "";
  std::vector<uint8_t> bytes;
  if (extension == ".wav")
    bytes = Synth::WriteWave(rendered.samples, rendered.rate, rendered.channels);
  else if (extension == ".ogg")
    bytes = Synth::EncodeOgg(rendered.samples, rendered.rate, rendered.channels);
  else if (extension == ".mp3")
    bytes = Synth::EncodeMp3(rendered.samples, rendered.rate, rendered.channels);
  // An unknown extension leaves bytes empty just as a failed encoding does, so both end here
  // before any output file is created.
  if (bytes.empty() || !Synth::WriteFile(out, bytes)) {
    std::fprintf(stderr, "soundsynth: cannot write %s\n", out.c_str());
    return 1;
  }
  return 0;
}

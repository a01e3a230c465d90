// A readable score rendered into 16-bit PCM: voices with a timbre, a gain and an envelope, notes with
// optional glides, and noise bursts. Lines (beats count from 0, '#' starts a comment):
//   rate 44100 | channels 1|2 | tempo 120 (beats per minute) | length 16 (beats)
//   voice NAME sine|square|saw|triangle|noise GAIN [PAN -1..1]
//   envelope NAME ATTACK DECAY SUSTAIN RELEASE   (seconds, sustain level 0..1)
//   note NAME START BEATS PITCH [GLIDE_TO]        (pitch: A4, C#5, Bb3 or a number in Hz)
//   hit NAME START BEATS                          (a noise burst with the voice's envelope)
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Synth {

struct Score;

struct Rendered {
  int rate = 44100;
  int channels = 1;
  std::vector<int16_t> samples;
};

// False with a message naming the line when the text is not a score.
bool RenderScore(const std::string& text, Rendered* out, std::string* error);
// The same score in a variation of its own: tempo and key moved and the first voice's timbre changed by a
// hash of the name, so one score serves several file names that sound apart.
bool RenderScoreVariant(const std::string& text, const std::string& name, Rendered* out, std::string* error);

}  // namespace Synth

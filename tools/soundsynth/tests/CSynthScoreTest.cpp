// Scores render to the samples their formulas give; faulty lines are named.
#include "tools/soundsynth/CSynthScore.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(SynthScoreTest, ASineNoteFollowsItsFormula) {
  // A 440 Hz sine at gain 0.5 with an instant attack and full sustain, one beat of 0.5 s.
  const char* score = "rate 8000\ntempo 120\nlength 1\nvoice v sine 0.5\nenvelope v 0 0 1 0\nnote v 0 1 A4\n";
  Synth::Rendered out;
  std::string error;
  ASSERT_TRUE(Synth::RenderScore(score, &out, &error)) << error;
  EXPECT_EQ(out.rate, 8000);
  EXPECT_EQ(out.channels, 1);
  ASSERT_EQ(out.samples.size(), 4000u);
  for (int i : {1, 5, 9, 100, 1234}) {
    const double expected = 0.5 * std::sin(2.0 * 3.14159265358979 * 440.0 * i / 8000.0) * 32767.0;
    EXPECT_NEAR(out.samples[size_t(i)], expected, 40.0) << i;
  }
}

TEST(SynthScoreTest, PanAndVariantsChangeTheOutput) {
  const char* score =
      "rate 8000\nchannels 2\ntempo 60\nvoice v square 0.5 1\nenvelope v 0 0 1 0\nnote v 0 1 C4\n";
  Synth::Rendered out, a, b;
  std::string error;
  ASSERT_TRUE(Synth::RenderScore(score, &out, &error)) << error;
  ASSERT_EQ(out.samples.size(), 16000u);
  EXPECT_EQ(out.samples[0], 0);                   // panned fully right: nothing on the left
  EXPECT_NEAR(out.samples[1], 0.3 * 32767, 2.0);  // a square of 0.6 at gain 0.5
  ASSERT_TRUE(Synth::RenderScoreVariant(score, "main", &a, &error));
  ASSERT_TRUE(Synth::RenderScoreVariant(score, "map_01", &b, &error));
  EXPECT_NE(a.samples, b.samples);
}

TEST(SynthScoreTest, FaultyLinesAreNamed) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"rate 10\n", "line 1: rate 8000..96000"},
      {"voice v sine 1\nnote w 0 1 A4\n", "line 2: note of a known voice with start and beats"},
      {"voice v sine 1\nnote v 0 1 H4\n", "line 2: note pitch"},
      {"voice v bell 1\n", "line 1: voice NAME TIMBRE GAIN [PAN]"},
      {"# fine\nbogus 1\n", "line 2: unknown word 'bogus'"},
      {"tempo 10\nlength 7000\n", "line 2: longer than ten minutes"},
  };
  for (const Case& c : cases) {
    Synth::Rendered out;
    std::string error;
    EXPECT_FALSE(Synth::RenderScore(c.text, &out, &error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

}  // namespace

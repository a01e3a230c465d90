// The scenario driver's sound: the game's own sound main object on the mixer, as the program makes it, with
// its clock on the driver's frames instead of the wall clock, and the sample's sounds in the data root.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace RulesRun {

struct SAudioOptions {
  bool on = false;
  // The whole mix as a 16-bit stereo WAVE file at 48 kHz (the headless mixer; empty: none).
  std::string capturePath;
  // The mixer plays through OpenAL on its loopback device instead of the headless face; the driver renders
  // the device frame by frame, into `rendered` when given (interleaved stereo).
  bool openALLoopback = false;
  std::vector<float>* rendered = nullptr;
  // Heard through OpenAL on the machine's device, on its clock (a window's run without a capture).
  bool aloud = false;
  // The headless mixer's output of each sound group apart, by the group's name ("001" the effects, "002"
  // the ambient sounds), interleaved stereo from the capture's first frame (null: not kept).
  std::map<std::string, std::vector<float>>* groups = nullptr;
};

// The level clock against the mixer's: each point is a level time and the mixer's position (seconds) at
// it; from a point on, both advance together until the next one (the level clock stands while paused).
using AudioClockPoints = std::vector<std::pair<float, double>>;

// Renders the sample's sound scores of sounds/interface, sounds/ambient and sounds/effects into
// data/sounds/<folder>/<name>.wav, as the sample build does; false with the score's message.
bool BuildRulesRunSounds(const std::string& sample, const std::string& data, std::string& error);

class CRulesRunAudio {
 public:
  // Makes the sound main object (before the client system: its audio looks its recordings up when it is
  // made); soundRoot is the data root in the game's spelling, ending with a backslash.
  CRulesRunAudio(const SAudioOptions& options, const std::string& soundRoot);
  ~CRulesRunAudio();
  CRulesRunAudio(const CRulesRunAudio&) = delete;
  CRulesRunAudio& operator=(const CRulesRunAudio&) = delete;

  // False when the mixer did not start (the silent object stands in then, as in the program).
  bool IsMixing() const { return m_mixing; }
  // Before the frame's client update, as the program's loop does: the clock moves by the frame and the
  // mixer mixes up to it.
  void Frame(float seconds);
  // After the frame's update: the level clock now, and whether it moved in this frame.
  void NoteLevelClock(float levelClock, bool advanced);
  const AudioClockPoints& GetClockPoints() const { return m_points; }
  // The mixer's position.
  double GetSeconds() const;

 private:
  void KeepGroups();

  SAudioOptions m_options;
  bool m_mixing = false;
  bool m_owned = false;    // a sound main object made before stays its maker's
  uint64_t m_frames = 0;   // the clock, in output frames
  double m_pending = 0.0;  // the part of a frame not yet on the clock
  bool m_wasAdvancing = false;
  AudioClockPoints m_points;
};

}  // namespace RulesRun

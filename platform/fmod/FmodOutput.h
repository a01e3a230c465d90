// Where the mixer's channels are heard: the headless face (the platform clock decides how much is mixed,
// the mixed output is kept and goes nowhere) or OpenAL (a source per channel; the device's played
// sample offset drives the clock).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace FmodStandIn {

// The frames of what a channel plays: a plain sound, a stream or a sentence of entries.
class VoiceSource {
 public:
  virtual ~VoiceSource() = default;
  virtual int Rate() const = 0;
  virtual int Channels() const = 0;
  virtual uint64_t Frames() const = 0;
  // All samples of a sound held whole; null for what is decoded or assembled as it plays.
  virtual const int16_t* Samples() const = 0;
  // Copies up to `frames` interleaved frames from `frame` on; answers how many.
  virtual uint32_t Read(uint64_t frame, int16_t* out, uint32_t frames) const = 0;
};

// One channel as the output plays it; positions in the mixer's left-handed frame (+z forward).
struct Voice {
  const VoiceSource* source = nullptr;  // null: the channel is free
  uint32_t generation = 0;              // changes when the channel restarts or is set to a position
  bool audible = false;                 // unpaused, past its start delay, moving forward
  bool loop = false;
  bool is3D = false;
  bool linear = false;
  double position = 0.0;  // frames into the source
  float gain = 1.0f;
  float pitch = 1.0f;  // playback speed against the source's rate, Doppler included
  float x = 0.0f, y = 0.0f, z = 0.0f;
  float minDistance = 1.0f, maxDistance = 10000.0f, rolloff = 1.0f;
};

struct Listener {
  float position[3] = {0, 0, 0};
  float forward[3] = {0, 0, 1};
  float up[3] = {0, 1, 0};
};

class Output {
 public:
  virtual ~Output() = default;
  virtual bool Open(int rate) = 0;
  // How many frames the clock advances now, given that it has advanced `mixed` frames so far.
  virtual uint64_t FramesWanted(uint64_t mixed) = 0;
  // Takes frames of interleaved stereo float output (the faces that do not play voices).
  virtual void Submit(const float* samples, uint32_t frames) = 0;
  // True when the output plays the channels itself; the mixer then only keeps their positions.
  virtual bool PlaysVoices() const { return false; }
  // The channels by slot, after each update.
  virtual void Play(const std::vector<Voice>& /*voices*/, const Listener& /*listener*/) {}
  // A source is about to be destroyed.
  virtual void Forget(const VoiceSource* /*source*/) {}
  virtual void* Handle() = 0;
};

std::unique_ptr<Output> CreateHeadlessOutput();
std::unique_ptr<Output> CreateOpenALOutput(bool loopback);
// The open loopback output, for RenderLoopback; null when none is open.
Output* CurrentLoopback();
bool RenderOpenALLoopback(Output* output, uint32_t frames, float* out);

}  // namespace FmodStandIn

// Where the mixer's stereo output goes: the headless face (the platform clock decides how much is mixed,
// nothing is heard) or OpenAL (the device's played position decides it).
#pragma once

#include <cstdint>
#include <memory>

namespace FmodStandIn {

class Output {
 public:
  virtual ~Output() = default;
  virtual bool Open(int rate) = 0;
  // How many frames the mixer has to mix now, given that it has mixed `mixed` frames so far.
  virtual uint64_t FramesWanted(uint64_t mixed) = 0;
  // Takes frames of interleaved stereo float output.
  virtual void Submit(const float* samples, uint32_t frames) = 0;
  virtual void* Handle() = 0;
};

std::unique_ptr<Output> CreateHeadlessOutput();
std::unique_ptr<Output> CreateOpenALOutput(bool loopback);
// The open loopback output, for RenderLoopback; null when none is open.
Output* CurrentLoopback();
bool RenderOpenALLoopback(Output* output, uint32_t frames, float* out);

}  // namespace FmodStandIn

// Control and observation of the mixer stand-in: which face runs, scripted start-up failure, the log of
// the calls that fix values, the last update's output and its capture to a WAVE file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace FmodStandIn {

// The output the next initialised system uses. The headless mixer's clock follows the platform clock
// (the performance counter) and its output is kept for tests; OpenAL plays it on a device.
enum class Face { kHeadless, kOpenAL };
void SetFace(Face face);
Face GetFace();
// OpenAL with the loopback device: rendered by the test through RenderLoopback, nothing is heard.
void SetOpenALLoopback(bool loopback);

// The headless mixer's clock: the frames it has reached, read at each update; the frames mixed follow its
// advance since the system opened. Null (the default) is the platform clock. A program run on a clock of
// its own mixes the same samples at the same frames every time.
void SetHeadlessClock(std::function<uint64_t()> frames);
// Receives every block of interleaved stereo float output the headless face mixes, in order, whatever
// the updates keep. Null (the default) stops it.
void SetOutputTap(std::function<void(const float* samples, uint32_t frames)> tap);

// Makes init of the next systems fail (as when no output device exists).
void SetInitFails(bool fails);

// The calls whose values the back-end fixes, one line each ("init 48 0", "createChannelGroup music", ...).
const std::vector<std::string>& CallLog();
void ClearCallLog();

// Interleaved stereo float samples that the last update of the current system mixed.
const std::vector<float>& LastOutput();
// Keeps the last update's output of every channel group separately, by group name (off by default).
void SetKeepGroupOutput(bool keep);
const std::vector<float>& LastGroupOutput(const std::string& groupName);

// Appends all mixed output of the systems created afterwards to a 16-bit stereo WAVE file at
// the output rate; the file is finished when the system is released. Empty stops capturing.
void SetCapturePath(const std::string& path);

// With the OpenAL loopback face: renders frames of stereo float output into out.
bool RenderLoopback(uint32_t frames, std::vector<float>* out);

// The output rate of the mixer.
constexpr int kOutputRate = 48000;

}  // namespace FmodStandIn

/*
 * Computes video playback from a script and a clock, with nothing decoded on the headless side.
 * Rendering copies the size, rate and duration out of the shared script, run and seek note the
 * time, and a query works out the position from the clock at that moment, so these graphs need no
 * thread or timer. A graph must render successfully before its other calls succeed. Failure flags
 * and the generated frame size are read from the script when the call they affect is made, while
 * the copied values change only with another render.
 */
#include "platform/dshow/DShowVideo.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>

namespace DShow {
namespace {

HeadlessScript g_script;
std::atomic<Clock> g_clock{nullptr};
std::atomic<bool> g_real{false};

// Plays for the scripted time on the clock; frame n's pixel at column x of picture row y holds
// (B, G, R, A) = (n & 0xFF, y & 0xFF, x & 0xFF, 0xFF), in the frame's own coordinates when the scripted
// frame size differs from the connected one.
class CHeadlessGraph : public CGraph {
 public:
  bool RenderFile(const std::string& linuxPath) override {
    struct stat info;
    return Rendered(::stat(linuxPath.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0);
  }
  bool RenderSource(std::unique_ptr<CByteSource> source) override {
    return Rendered(source && source->GetSize() > 0);
  }
  bool GetConnectedSize(uint32_t* width, uint32_t* height) override {
    if (!m_rendered) return false;
    *width = m_width;
    *height = m_height;
    return true;
  }
  bool GetCurrentBuffer(uint32_t size, uint8_t* buffer) override {
    if (!m_rendered || g_script.failGrab || uint64_t(size) != uint64_t(m_width) * m_height * 4) return false;
    // Even a zero duration has one frame. With 1.0 s at 25 frames per second there are 25, so
    // position 1.0 gives index 25, clamped to 24: the last frame stays up at the end.
    const int64_t frames = std::max<int64_t>(1, int64_t(std::ceil(m_duration * m_fps)));
    const int64_t index = std::clamp<int64_t>(int64_t(Position() * m_fps), 0, frames - 1);
    const uint64_t frameWidth = g_script.frameWidth ? g_script.frameWidth : m_width;
    const uint64_t frameHeight = g_script.frameHeight ? g_script.frameHeight : m_height;
    // Rendered() checks only the connected size, so the generated size meets its limit here, at
    // each grab.
    if (frameWidth > kMaxFrameSide || frameHeight > kMaxFrameSide) return false;
    // The frame pixel under the centre of connected pixel i: floor((i + 1/2) * frame / connected).
    const auto source = [](uint64_t i, uint64_t frame, uint64_t connected) {
      // Doubling both sides keeps the half in whole numbers: from 480 to 240, pixel 0 gives 1 *
      // 480 / 480 = 1 and pixel 239 gives 479 * 480 / 480 = 479.
      return uint32_t((2 * i + 1) * frame / (2 * connected));
    };
    for (uint32_t row = 0; row < m_height; ++row) {
      const uint32_t y = source(m_height - 1 - row, frameHeight, m_height);
      uint8_t* out = buffer + size_t(row) * m_width * 4;
      for (uint32_t x = 0; x < m_width; ++x, out += 4) {
        out[0] = uint8_t(index);
        out[1] = uint8_t(y);
        out[2] = uint8_t(source(x, frameWidth, m_width));
        out[3] = 0xFF;
      }
    }
    return true;
  }
  bool Run() override {
    if (!m_rendered || g_script.failRun) return false;
    // Running again while already running must keep the old start, or the time played since then
    // would be lost.
    if (m_state != kStateRunning) m_runStart = Now();
    m_state = kStateRunning;
    return true;
  }
  bool Pause() override {
    if (!m_rendered) return false;
    // Taken before the state changes, because Position() answers the old m_base once the graph is
    // not running. Stop() does the same and so keeps its place instead of rewinding.
    m_base = Position();
    m_state = kStatePaused;
    return true;
  }
  bool Stop() override {
    if (!m_rendered) return false;
    m_base = Position();
    m_state = kStateStopped;
    return true;
  }
  bool GetState(int32_t* state) override {
    *state = m_state;
    return m_rendered;
  }
  bool SetCurrentPosition(int64_t position) override {
    if (!m_rendered) return false;
    m_base = std::clamp(double(position) / kUnitsPerSecond, 0.0, m_duration);
    m_runStart = Now();
    // A seek arms the completion event again, so a replayed video reports its end a second time.
    m_completeSent = false;
    return true;
  }
  bool GetCurrentPosition(int64_t* position) override {
    if (!m_rendered) return false;
    *position = int64_t(Position() * kUnitsPerSecond);
    return true;
  }
  bool GetDuration(int64_t* duration) override {
    if (!m_rendered) return false;
    *duration = int64_t(m_duration * kUnitsPerSecond);
    return true;
  }
  bool GetEvent(int32_t* code) override {
    if (!m_rendered || m_completeSent || m_state != kStateRunning || Position() < m_duration) return false;
    m_completeSent = true;
    *code = kEventComplete;
    return true;
  }

 private:
  bool Rendered(bool ok) {
    m_rendered = ok && !g_script.failRender && g_script.width > 0 && g_script.height > 0 &&
                 g_script.width <= kMaxFrameSide && g_script.height <= kMaxFrameSide;
    m_width = g_script.width;
    m_height = g_script.height;
    m_fps = g_script.framesPerSecond > 0 ? g_script.framesPerSecond : 25.0;
    m_duration = std::max(0.0, g_script.duration);
    return m_rendered;
  }
  double Position() const {
    if (m_state != kStateRunning) return m_base;
    return std::min(m_duration, m_base + std::max(0.0, Now() - m_runStart));
  }

  bool m_rendered = false;
  uint32_t m_width = 0, m_height = 0;
  double m_fps = 25.0, m_duration = 0.0;
  int32_t m_state = kStateStopped;
  double m_base = 0.0, m_runStart = 0.0;
  bool m_completeSent = false;
};

}  // namespace

HeadlessScript& Headless() { return g_script; }
void ResetHeadless() { g_script = HeadlessScript(); }
void SetPlayDuration(double seconds) { g_script.duration = seconds; }
double GetPlayDuration() { return g_script.duration; }
void UseRealFace(bool real) { g_real = real; }
bool IsRealFace() { return g_real; }
void SetClock(Clock clock) { g_clock = clock; }

double Now() {
  // Loaded once, so the pointer tested is the one called even if SetClock() runs in between.
  if (Clock clock = g_clock.load()) return clock();
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::unique_ptr<CGraph> CreateHeadlessGraph() { return std::make_unique<CHeadlessGraph>(); }

std::unique_ptr<CGraph> CreateGraph() { return g_real ? CreateDecodingGraph() : CreateHeadlessGraph(); }

}  // namespace DShow

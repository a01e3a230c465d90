// The video graph below the interface's video playback: renders a file or a byte source into 32-bit RGB
// frames that a grabber holds, with run/pause/stop control, seeking in 100-ns units and a completion
// event polled without waiting. Headless, frames are generated (their pixels tell the frame index, the
// row and the column) on a clock that tests can replace; the real face decodes with libavformat and
// libavcodec on one worker per graph.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace DShow {

// The clock in seconds the graphs run on; null restores the monotonic clock. The real face's worker
// reads it too, so a replacement must be safe to call from another thread.
using Clock = double (*)();
void SetClock(Clock clock);
double Now();

// Headless face: what every graph plays.
struct HeadlessScript {
  uint32_t width = 320;
  uint32_t height = 240;
  double framesPerSecond = 25.0;
  double duration = 1.0;  // seconds
  // The size frames are generated in, 0 for the connected size; another size is scaled to the connected
  // one by taking, for each connected pixel, the frame pixel under its centre.
  uint32_t frameWidth = 0;
  uint32_t frameHeight = 0;
  bool failRender = false;
  bool failRun = false;
  bool failGrab = false;
};
HeadlessScript& Headless();
void ResetHeadless();
// The time every headless video plays (seconds; 1.0 at start).
void SetPlayDuration(double seconds);
double GetPlayDuration();

// The face new graphs take: the headless one unless the real one is chosen (the game does with a display).
void UseRealFace(bool real);
bool IsRealFace();

// A seekable source of the bytes of a video (an entry of a mounted archive).
class CByteSource {
 public:
  virtual ~CByteSource() = default;
  virtual uint64_t GetSize() const = 0;
  // Reads up to size bytes at offset; answers the count read (0 at the end), or -1 on failure.
  virtual int64_t ReadAt(uint64_t offset, void* data, uint32_t size) = 0;
};

enum EGraphState : int32_t { kStateStopped = 0, kStatePaused = 1, kStateRunning = 2 };
constexpr int32_t kEventComplete = 1;
constexpr int64_t kUnitsPerSecond = 10000000;  // positions are in 100-ns units

class CGraph {
 public:
  virtual ~CGraph() = default;
  // Builds the graph for a file or a source; the first frame is in the grabber when it answers true.
  virtual bool RenderFile(const std::string& linuxPath) = 0;
  virtual bool RenderSource(std::unique_ptr<CByteSource> source) = 0;
  // The size frames are delivered in (frames of another size are scaled to it).
  virtual bool GetConnectedSize(uint32_t* width, uint32_t* height) = 0;
  // Copies the latest frame: width x height x 4 bytes (B, G, R, X), bottom row first; false when size
  // is not that many bytes or no frame is held.
  virtual bool GetCurrentBuffer(uint32_t size, uint8_t* buffer) = 0;
  virtual bool Run() = 0;
  virtual bool Pause() = 0;
  virtual bool Stop() = 0;
  virtual bool GetState(int32_t* state) = 0;
  virtual bool SetCurrentPosition(int64_t position) = 0;
  virtual bool GetCurrentPosition(int64_t* position) = 0;
  virtual bool GetDuration(int64_t* duration) = 0;
  // The next queued event; false when none is queued.
  virtual bool GetEvent(int32_t* code) = 0;
};

// A graph of the chosen face.
std::unique_ptr<CGraph> CreateGraph();
std::unique_ptr<CGraph> CreateHeadlessGraph();
std::unique_ptr<CGraph> CreateDecodingGraph();

// The largest frame side a graph accepts.
constexpr uint32_t kMaxFrameSide = 4096;

}  // namespace DShow

/*
 * Plays a video through a platform graph that is polled from Draw. Open builds the graph from a
 * loose file or an archive entry and sizes the frame buffer and textures, Play rewinds and runs
 * it, and each Draw while playing grabs a frame, copies it into the next texture of the ring and
 * queues the current one. The end of the video is noticed in Draw too, so a video that is not
 * drawn neither loops nor drops its playing flag by itself.
 */
#include "engine/ui/CUIVideoAVIWin32.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "code_shared/fs/CFsFileInput.h"
#include "code_shared/fs/CFsFileSystem.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/CDspTextures.h"
#include "engine/ui/CUIDisplayVideoElement.h"
#include "platform/win32/WinFile.h"

namespace {

// An archive entry read in place: an enciphered archive's video never lands on disk in the clear.
class CUIArchiveSource : public DShow::CByteSource {
 public:
  explicit CUIArchiveSource(const std::string& path) : m_input(path, 2) {}
  bool IsOpen() const { return m_input.IsOpen(); }
  uint64_t GetSize() const override { return m_input.GetWindowSize(); }
  // Seek and read share one file position, so the lock covers both. A read across the end is
  // shortened: with 100 bytes, 32 asked at offset 90 give 10. At the end the result is 0, beyond
  // it or on a failed read -1.
  int64_t ReadAt(uint64_t offset, void* data, uint32_t size) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_input.IsOpen() || offset > m_input.GetWindowSize()) return -1;
    const uint32_t count = uint32_t(std::min<uint64_t>(size, m_input.GetWindowSize() - offset));
    if (count == 0) return 0;
    m_input.Seek(uint32_t(offset));
    return m_input.Read(data, count) ? int64_t(count) : -1;
  }

 private:
  std::mutex m_mutex;
  CFsFileInput m_input;
};

}  // namespace

CUIVideoAVIWin32::CUIVideoAVIWin32(const CUIRect& rectangle) : CUIVideo(rectangle) {}

CUIVideoAVIWin32::~CUIVideoAVIWin32() { Close(); }

// Brings the object back to its unopened state; it can be called repeatedly, and Open relies on it
// both before starting and after a failure.
void CUIVideoAVIWin32::Close() {
  m_graph.reset();
  for (auto& texture : m_textures) texture.reset();
  m_frame.clear();
  m_frame.shrink_to_fit();
  m_width = m_height = 0;
  m_duration = m_position = 0.0f;
  m_playing = false;
  m_currentTexture = 0;
}

bool CUIVideoAVIWin32::Open(const std::string& path) {
  Close();
  CFsFileSystem& fs = CFsFileSystem::Instance();
  if (!fs.FileExists(path, false) || fs.GetFileSize(path) == 0) return false;
  m_graph = DShow::CreateGraph();
  bool rendered = false;
  if (fs.FileExists(path, true)) {
    rendered = m_graph->RenderFile(Win32::MapPath(path));
  } else {
    auto source = std::make_unique<CUIArchiveSource>(path);
    rendered = source->IsOpen() && m_graph->RenderSource(std::move(source));
  }
  int64_t duration = 0;
  uint32_t width = 0, height = 0;
  // A size from the data is checked before anything is sized by it.
  if (!rendered || !m_graph->GetDuration(&duration) || !m_graph->GetConnectedSize(&width, &height) ||
      width == 0 || height == 0 || width > DShow::kMaxFrameSide || height > DShow::kMaxFrameSide) {
    Close();
    return false;
  }
  m_width = width;
  m_height = height;
  // The graph counts in units of 100 nanoseconds: 25000000 becomes 2.5 seconds.
  m_duration = float(double(duration) * 0.0000001);
  m_frame.assign(size_t(width) * height * 4, 0);
  m_firstFrame = true;
  for (auto& texture : m_textures) {
    texture = std::make_unique<CDspStdTexture>(width, height, 0, 1);
    CDspTextureLock lock;
    // Cleared so that a texture shown before the first successful grab is blank rather than random
    // memory.
    if (texture->Lock(&lock, false) && lock.bits) {
      std::memset(lock.bits, 0, size_t(lock.pitch) * lock.height);
      texture->Unlock();
    }
  }
  return true;
}

bool CUIVideoAVIWin32::Play(bool loop) {
  // Dropped first, so each failing return below leaves the video not playing.
  m_playing = false;
  if (!m_graph) return false;
  m_looping = loop;
  m_graph->SetCurrentPosition(0);
  // A graph that does not run is not playing: the owner must not wait for its end.
  if (!m_graph->Run()) return false;
  m_playing = true;
  return true;
}

void CUIVideoAVIWin32::Stop() {
  m_playing = false;
  if (m_graph) m_graph->Stop();
}

void CUIVideoAVIWin32::Pause() {
  if (m_graph) m_graph->Pause();
}

// The position is the one read at the last drawn frame, not a fresh query.
int CUIVideoAVIWin32::GetPositionMs() { return int(m_position * 1000.0f); }
int CUIVideoAVIWin32::GetDurationMs() { return int(m_duration * 1000.0f); }

// The grabbed frame is bottom-up: with 480 rows, texture row 0 takes frame row 479. Rows are
// copied singly because the texture's pitch may be wider than a row.
void CUIVideoAVIWin32::CopyFrameFlipped(CDspStdTexture* texture) {
  if (!texture) return;
  CDspTextureLock lock;
  if (!texture->Lock(&lock, false) || !lock.bits) return;
  const size_t row = size_t(m_width) * 4;
  if (lock.pitch >= row && lock.height >= m_height)
    for (uint32_t i = 0; i < m_height; ++i)
      std::memcpy(lock.bits + size_t(i) * lock.pitch, m_frame.data() + size_t(m_height - 1 - i) * row, row);
  texture->Unlock();
}

void CUIVideoAVIWin32::UpdateFrame() {
  if (!m_graph || m_frame.empty()) return;
  // The grab goes into the texture after the one Draw is about to queue. With current 0, texture 1
  // is filled and 0 shown; the next Draw fills 2 and shows 1, so the picture runs one Draw behind.
  const int next = (m_currentTexture + 1) % kTextureCount;
  const bool grabbed = m_graph->GetCurrentBuffer(uint32_t(m_frame.size()), m_frame.data());
  // A failed grab still copies the previous (or cleared) frame.
  CopyFrameFlipped(m_textures[next].get());
  // Nothing has filled the current texture yet, so the first good frame goes there as well.
  if (m_firstFrame && grabbed) {
    CopyFrameFlipped(m_textures[m_currentTexture].get());
    m_firstFrame = false;
  }
  int64_t position = 0;
  if (m_graph->GetCurrentPosition(&position)) m_position = float(double(position) * 0.0000001);
  int32_t state = 0;
  if (m_graph->GetState(&state) && state == DShow::kStateStopped) m_playing = false;
  bool complete = false;
  // Bounded: a graph queues a handful of events at most between two frames.
  for (int32_t code = 0, n = 0; n < 64 && m_graph->GetEvent(&code); ++n)
    if (code == DShow::kEventComplete) complete = true;
  // Handled after the state check, so that a looping video which has already stopped gets its
  // playing flag back from Play.
  if (complete) {
    if (m_looping)
      Play(true);
    else
      Stop();
  }
}

void CUIVideoAVIWin32::Draw(CUIDisplayVideoElement* element, CDspTexture* second, const CMatVector4& add,
                            const CMatVector4& multiply, uint32_t blendMode) {
  // Tested before UpdateFrame, so the Draw that finds the end still queues its picture.
  if (!m_playing) return;
  UpdateFrame();
  if (element)
    element->AddQuad(m_textures[m_currentTexture].get(), second, m_corners, add, multiply, blendMode,
                     m_layerOffset, {});
  m_currentTexture = (m_currentTexture + 1) % kTextureCount;
}

// The real face of the video graph: libavformat demuxes (from a file, or from a byte source through a
// seekable I/O context, so an archived video is never copied out), libavcodec decodes and libswscale turns
// each frame into 32-bit BGRX of the connected size. One worker per graph decodes ahead of the platform
// clock and keeps the latest frame due under a lock; the main thread only polls.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/dshow/DShowVideo.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace DShow {
namespace {

constexpr int kIOBufferSize = 32768;
// The scaler converts whole groups of pixels: a row whose last group would not fit in its stride
// is cut short (its right pixels never written), and one of an odd width is written a pixel past its end.
// Each scaled row therefore has room for a whole group (16 pixels), and the buffer a spare row after the
// last.
constexpr size_t kScaledRowAlign = 64;
// A frame whose decoding takes more packets than this without a picture ends the stream: bad data
// must not keep the worker reading forever.
constexpr int kMaxPacketsPerFrame = 4096;

class CDecodingGraph : public CGraph {
 public:
  ~CDecodingGraph() override {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_quit = true;
    }
    m_wake.notify_all();
    if (m_worker.joinable()) m_worker.join();
    sws_freeContext(m_scaler);
    av_frame_free(&m_frame);
    av_packet_free(&m_packet);
    avcodec_free_context(&m_codec);
    if (m_format) avformat_close_input(&m_format);
    if (m_io) {
      av_freep(&m_io->buffer);
      avio_context_free(&m_io);
    }
  }

  bool RenderFile(const std::string& linuxPath) override {
    if (m_format) return false;
    if (!(m_format = NewFormat())) return false;
    if (avformat_open_input(&m_format, linuxPath.c_str(), nullptr, nullptr) < 0) return false;  // frees it
    return Build();
  }

  bool RenderSource(std::unique_ptr<CByteSource> source) override {
    if (m_format || !source) return false;
    m_source = std::move(source);
    auto* buffer = static_cast<unsigned char*>(av_malloc(kIOBufferSize));
    if (!buffer) return false;
    m_io = avio_alloc_context(buffer, kIOBufferSize, 0, this, &CDecodingGraph::ReadPacket, nullptr,
                              &CDecodingGraph::SeekSource);
    if (!m_io) {
      av_free(buffer);
      return false;
    }
    if (!(m_format = NewFormat())) return false;
    m_format->pb = m_io;
    m_format->flags |= AVFMT_FLAG_CUSTOM_IO;
    if (avformat_open_input(&m_format, nullptr, nullptr, nullptr) < 0) return false;  // frees m_format
    return Build();
  }

  bool GetConnectedSize(uint32_t* width, uint32_t* height) override {
    if (!m_built) return false;
    *width = m_width;
    *height = m_height;
    return true;
  }

  bool GetCurrentBuffer(uint32_t size, uint8_t* buffer) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_built || m_latest.empty() || size != m_latest.size()) return false;
    std::memcpy(buffer, m_latest.data(), size);
    return true;
  }

  bool Run() override { return SetState(kStateRunning); }
  bool Pause() override { return SetState(kStatePaused); }
  bool Stop() override { return SetState(kStateStopped); }

  bool GetState(int32_t* state) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    *state = m_state;
    return m_built;
  }

  bool SetCurrentPosition(int64_t position) override {
    if (!m_built) return false;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_base = std::clamp(double(position) / kUnitsPerSecond, 0.0, m_duration);
      m_runStart = Now();
      m_seekTo = m_base;
      m_ended = false;
      m_completeQueued = m_completeSent = false;
    }
    m_wake.notify_all();
    return true;
  }

  bool GetCurrentPosition(int64_t* position) override {
    if (!m_built) return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    *position = int64_t(MediaTime() * kUnitsPerSecond);
    return true;
  }

  bool GetDuration(int64_t* duration) override {
    if (!m_built) return false;
    *duration = int64_t(m_duration * kUnitsPerSecond);
    return true;
  }

  bool GetEvent(int32_t* code) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_completeQueued || m_completeSent) return false;
    m_completeSent = true;
    *code = kEventComplete;
    return true;
  }

 private:
  // Probing reads at most a megabyte and five seconds of media; a closing graph interrupts any read.
  AVFormatContext* NewFormat() {
    AVFormatContext* format = avformat_alloc_context();
    if (!format) return nullptr;
    format->probesize = 1 << 20;
    format->max_analyze_duration = 5 * AV_TIME_BASE;
    format->interrupt_callback.callback = [](void* opaque) {
      return static_cast<CDecodingGraph*>(opaque)->m_quit.load() ? 1 : 0;
    };
    format->interrupt_callback.opaque = this;
    return format;
  }

  static int ReadPacket(void* opaque, uint8_t* data, int size) {
    auto* self = static_cast<CDecodingGraph*>(opaque);
    if (size <= 0) return 0;
    const int64_t got = self->m_source->ReadAt(self->m_sourcePosition, data, uint32_t(size));
    if (got < 0) return AVERROR(EIO);
    if (got == 0) return AVERROR_EOF;
    self->m_sourcePosition += uint64_t(got);
    return int(got);
  }

  static int64_t SeekSource(void* opaque, int64_t offset, int whence) {
    auto* self = static_cast<CDecodingGraph*>(opaque);
    const int64_t size = int64_t(self->m_source->GetSize());
    if (whence & AVSEEK_SIZE) return size;
    int64_t target = offset;
    switch (whence & ~AVSEEK_FORCE) {
      case SEEK_SET:
        break;
      case SEEK_CUR:
        target = int64_t(self->m_sourcePosition) + offset;
        break;
      case SEEK_END:
        target = size + offset;
        break;
      default:
        return -1;
    }
    if (target < 0 || target > size) return -1;
    self->m_sourcePosition = uint64_t(target);
    return target;
  }

  bool Build() {
    if (avformat_find_stream_info(m_format, nullptr) < 0) return false;
    m_stream = av_find_best_stream(m_format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (m_stream < 0) return false;
    const AVStream* stream = m_format->streams[m_stream];
    const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!decoder) return false;
    m_codec = avcodec_alloc_context3(decoder);
    if (!m_codec || avcodec_parameters_to_context(m_codec, stream->codecpar) < 0) return false;
    m_codec->thread_count = 1;  // the graph's one worker decodes
    if (avcodec_open2(m_codec, decoder, nullptr) < 0) return false;
    const int width = stream->codecpar->width, height = stream->codecpar->height;
    if (width <= 0 || height <= 0 || uint32_t(width) > kMaxFrameSide || uint32_t(height) > kMaxFrameSide)
      return false;
    m_width = uint32_t(width);
    m_height = uint32_t(height);
    m_timeBase = av_q2d(stream->time_base);
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0 && m_timeBase > 0)
      m_duration = double(stream->duration) * m_timeBase;
    else if (m_format->duration != AV_NOPTS_VALUE && m_format->duration > 0)
      m_duration = double(m_format->duration) / AV_TIME_BASE;
    if (!(m_duration >= 0.0) || m_duration > 24.0 * 3600.0) m_duration = 0.0;
    m_frame = av_frame_alloc();
    m_packet = av_packet_alloc();
    if (!m_frame || !m_packet) return false;
    m_scaledStride = (size_t(m_width) * 4 + kScaledRowAlign - 1) / kScaledRowAlign * kScaledRowAlign;
    m_scaled.reset(static_cast<uint8_t*>(av_malloc(m_scaledStride * (size_t(m_height) + 1))));
    if (!m_scaled) return false;
    std::memset(m_scaled.get(), 0, m_scaledStride * (size_t(m_height) + 1));
    // The first frame is there before the graph answers.
    double pts = 0.0;
    if (!DecodeFrame(&pts)) return false;
    m_latest.resize(size_t(m_width) * m_height * 4);
    FlipInto(m_latest);
    m_built = true;
    m_worker = std::thread([this] { Work(); });
    return true;
  }

  // Decodes the next frame into m_scaled (top row first); false at the end or on bad data.
  bool DecodeFrame(double* pts) {
    for (int packets = 0; packets < kMaxPacketsPerFrame && !m_quit;) {
      const int received = avcodec_receive_frame(m_codec, m_frame);
      if (received == 0) {
        const bool ok = Scale();
        const int64_t stamp = m_frame->best_effort_timestamp;
        *pts = stamp != AV_NOPTS_VALUE ? double(stamp) * m_timeBase : m_lastPts + 1.0 / 25.0;
        m_lastPts = *pts;
        av_frame_unref(m_frame);
        if (ok) return true;
        continue;
      }
      if (received == AVERROR_EOF) return false;
      if (received != AVERROR(EAGAIN)) return false;
      const int read = av_read_frame(m_format, m_packet);
      if (read < 0) {
        if (avcodec_send_packet(m_codec, nullptr) < 0) return false;  // drain the decoder
        ++packets;
        continue;
      }
      if (m_packet->stream_index == m_stream) {
        const int sent = avcodec_send_packet(m_codec, m_packet);
        if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_INVALIDDATA) {
          av_packet_unref(m_packet);
          return false;
        }
      }
      av_packet_unref(m_packet);
      ++packets;
    }
    return false;
  }

  // Frames of another size or format are scaled to the connected size.
  bool Scale() {
    if (m_frame->width <= 0 || m_frame->height <= 0 || m_frame->format < 0) return false;
    m_scaler = sws_getCachedContext(m_scaler, m_frame->width, m_frame->height, AVPixelFormat(m_frame->format),
                                    int(m_width), int(m_height), AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr,
                                    nullptr, nullptr);
    if (!m_scaler) return false;
    uint8_t* planes[4] = {m_scaled.get(), nullptr, nullptr, nullptr};
    int strides[4] = {int(m_scaledStride), 0, 0, 0};
    return sws_scale(m_scaler, m_frame->data, m_frame->linesize, 0, m_frame->height, planes, strides) > 0;
  }

  // The grabber holds bitmaps bottom row first, as the system's renderer delivers them.
  void FlipInto(std::vector<uint8_t>& out) const {
    const size_t row = size_t(m_width) * 4;
    for (uint32_t y = 0; y < m_height; ++y)
      std::memcpy(out.data() + size_t(m_height - 1 - y) * row, m_scaled.get() + size_t(y) * m_scaledStride,
                  row);
  }

  double MediaTime() const {
    if (m_state != kStateRunning) return m_base;
    return std::clamp(m_base + std::max(0.0, Now() - m_runStart), 0.0, m_duration > 0 ? m_duration : 1e9);
  }

  bool SetState(int32_t state) {
    if (!m_built) return false;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (state == kStateRunning && m_state != kStateRunning) m_runStart = Now();
      if (state != kStateRunning && m_state == kStateRunning) m_base = MediaTime();
      m_state = state;
    }
    m_wake.notify_all();
    return true;
  }

  void Work() {
    std::vector<uint8_t> next(m_latest.size());
    double nextPts = -1.0;  // the decoded frame not yet due, if any
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_quit) {
      if (m_seekTo >= 0.0) {
        const double target = m_seekTo;
        m_seekTo = -1.0;
        lock.unlock();
        const int64_t stamp = m_timeBase > 0 ? int64_t(target / m_timeBase) : 0;
        av_seek_frame(m_format, m_stream, stamp, AVSEEK_FLAG_BACKWARD);
        avcodec_flush_buffers(m_codec);
        nextPts = -1.0;
        lock.lock();
        continue;
      }
      if (m_state != kStateRunning || m_ended) {
        m_wake.wait_for(lock, std::chrono::milliseconds(20));
        continue;
      }
      const double now = MediaTime();
      if (nextPts < 0.0) {
        lock.unlock();
        double pts = 0.0;
        const bool got = DecodeFrame(&pts);
        if (got) FlipInto(next);
        lock.lock();
        if (m_seekTo >= 0.0) continue;
        if (!got) {
          m_ended = true;
          m_completeQueued = true;
          continue;
        }
        nextPts = pts;
      }
      if (nextPts <= now) {
        m_latest.swap(next);
        nextPts = -1.0;
        continue;
      }
      // Paced by the platform clock: wait a little, then look again.
      m_wake.wait_for(lock, std::chrono::milliseconds(2));
    }
  }

  std::unique_ptr<CByteSource> m_source;
  uint64_t m_sourcePosition = 0;
  AVIOContext* m_io = nullptr;
  AVFormatContext* m_format = nullptr;
  AVCodecContext* m_codec = nullptr;
  AVFrame* m_frame = nullptr;
  AVPacket* m_packet = nullptr;
  SwsContext* m_scaler = nullptr;
  int m_stream = -1;
  double m_timeBase = 0.0;
  double m_lastPts = 0.0;
  uint32_t m_width = 0, m_height = 0;
  double m_duration = 0.0;
  struct CAvFree {
    void operator()(uint8_t* p) const { av_free(p); }
  };
  std::unique_ptr<uint8_t[], CAvFree> m_scaled;  // top row first, rows m_scaledStride apart
  size_t m_scaledStride = 0;
  bool m_built = false;

  std::mutex m_mutex;  // guards what follows
  std::condition_variable m_wake;
  std::vector<uint8_t> m_latest;
  int32_t m_state = kStateStopped;
  double m_base = 0.0, m_runStart = 0.0;
  double m_seekTo = -1.0;
  bool m_ended = false;
  bool m_completeQueued = false, m_completeSent = false;
  std::atomic<bool> m_quit{false};  // also read while the worker decodes without the lock
  std::thread m_worker;
};

}  // namespace

std::unique_ptr<CGraph> CreateDecodingGraph() {
  // A damaged video fails its open or ends early; the decoders' own messages tell the player nothing.
  static const bool quiet = [] {
    av_log_set_level(AV_LOG_FATAL);
    return true;
  }();
  (void)quiet;
  return std::make_unique<CDecodingGraph>();
}

}  // namespace DShow

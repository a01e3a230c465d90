// Sounds decoded as they play: a window of decoded frames over the encoded bytes, moved forward as the
// play position advances and decoded afresh from a seek when the position jumps (a loop, a rewind).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/fmod/FmodDecode.h"

namespace FmodDecode {

class Stream {
 public:
  virtual ~Stream() = default;
  // Null when the bytes are no sound the decoders know or its first frames do not decode. The bytes
  // must outlive the stream. format gets type, rate, channels and bits; its samples stay empty.
  static std::unique_ptr<Stream> Open(const uint8_t* data, size_t size, Pcm* format);

  // The frames the sound holds; fewer once decoding ends early (a damaged file ends where it breaks).
  uint64_t Frames() const { return m_frames; }
  int Channels() const { return m_channels; }
  // The interleaved samples of one frame, or null past the end.
  const int16_t* Frame(uint64_t frame);
  // Copies up to `frames` frames from `frame` on; answers how many there were.
  uint32_t Read(uint64_t frame, int16_t* out, uint32_t frames);

  static constexpr uint32_t kWindow = 4096;

 protected:
  virtual bool SeekTo(uint64_t frame) = 0;
  // Decodes up to `frames` following frames into out; answers how many.
  virtual uint32_t Decode(int16_t* out, uint32_t frames) = 0;
  void Start(uint64_t frames, int channels);

 private:
  uint64_t m_frames = 0;
  int m_channels = 1;
  std::vector<int16_t> m_window;
  uint64_t m_start = 0;  // first frame in the window
  uint64_t m_count = 0;  // frames in the window
  uint64_t m_next = 0;   // the frame the decoder gives next
};

}  // namespace FmodDecode

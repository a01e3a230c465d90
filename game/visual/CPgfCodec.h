// Decodes PGF images held in memory into tightly packed pixels and encodes pixels back into PGF bytes, over
// the PGF library. Every library failure is answered with false; nothing escapes.
#pragma once

#include <cstdint>
#include <memory>

class CPgfCodec {
 public:
  // Images wider or higher than this are refused before the library allocates for them.
  static constexpr uint32_t kMaxSide = 4096;

  // reorderChannels: calls without keepOrder reverse the channel order (3: {2, 1, 0}, 4: {3, 2, 1, 0}).
  explicit CPgfCodec(bool reorderChannels);
  ~CPgfCodec();
  CPgfCodec(const CPgfCodec&) = delete;
  CPgfCodec& operator=(const CPgfCodec&) = delete;

  // Decodes level 0 of the image: afterwards the buffer holds channels x width bytes per row, rows in
  // order, and size is channels x width x height. False for a damaged, cut or oversized stream.
  bool Decode(const uint8_t* data, uint32_t byteCount, bool keepOrder);
  // pixels: channels x width bytes per row (byteCount is not used). Afterwards the buffer holds the PGF
  // bytes and size their count. channels 3 or 4.
  bool Encode(const uint8_t* pixels, uint32_t byteCount, uint32_t width, uint32_t height, uint32_t channels,
              uint32_t quality, bool keepOrder);
  // A buffer of at least n bytes; a smaller one is replaced (its contents are not kept).
  uint8_t* EnsureBuffer(uint32_t n);
  // Frees the buffer when it holds more than keep bytes, so that one large image does not stay with a
  // long-lived codec; the last result is gone then.
  void ShrinkBuffer(uint32_t keep);

  const uint8_t* GetBuffer() const { return m_buffer.get(); }
  uint32_t GetSize() const { return m_size; }
  uint32_t GetCapacity() const { return m_capacity; }
  uint32_t GetWidth() const { return m_width; }
  uint32_t GetHeight() const { return m_height; }
  uint32_t GetChannels() const { return m_channels; }
  uint32_t GetQuality() const { return m_quality; }

  // The header fields of a PGF stream as stored; false when the stream does not start with one.
  struct Header {
    uint32_t width, height;
    uint8_t levels, quality, bpp, channels, mode, usedBits, versionLow, versionHigh;
  };
  static bool ReadHeader(const uint8_t* data, uint32_t byteCount, Header* header);

 private:
  const int* ChannelMap(uint32_t channels, bool keepOrder) const;

  bool m_reorderChannels;
  std::unique_ptr<uint8_t[]> m_buffer;
  uint32_t m_size = 0;
  uint32_t m_capacity = 0;
  uint32_t m_width = 0;
  uint32_t m_height = 0;
  uint32_t m_channels = 0;
  uint32_t m_quality = 0;
};

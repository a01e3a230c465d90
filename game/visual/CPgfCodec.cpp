#include "game/visual/CPgfCodec.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <PGFimage.h>
#include <PGFstream.h>

namespace {

constexpr int kPgfOrder3[3] = {2, 1, 0};
constexpr int kPgfOrder4[4] = {3, 2, 1, 0};
// Room the encoder's growable stream starts with.
constexpr size_t kPgfEncodeStreamSize = 204800;
// Version flags: the 16-bit header of version 2, the coding of version 5, the 32-bit header size of
// version 6 are required; 32-bit values and the version-7 codec number may be set. Streams coded by
// regions of interest are refused: the library dereferences a null decoder exporting some of them.
constexpr uint8_t kPgfRequiredVersionBits = 0x02 | 0x10 | 0x20;
constexpr uint8_t kPgfKnownVersionBits = 0x02 | 0x04 | 0x10 | 0x20 | 0x40;
// The coarsest quantisation the library handles in either of its value widths; beyond it its coder
// shifts past its bit planes and writes outside its buffers.
constexpr uint32_t kPgfMaxQuality = 15;
constexpr uint32_t kPgfMinCoarseSide = 4;
// Magic and version, header size, then the 16-byte header.
constexpr uint32_t kPgfHeaderBytes = 24;

// The encoder's output, growing as the library writes: the library's own growable memory stream frees
// what it allocated with new[] through realloc once the image outgrows its first block.
class CPgfGrowingStream : public CPGFStream {
 public:
  explicit CPgfGrowingStream(size_t reserve) { m_bytes.reserve(reserve); }
  void Write(int* count, void* buffer) override {
    if (*count <= 0) return;
    const size_t end = m_position + size_t(*count);
    if (end > m_bytes.size()) m_bytes.resize(end);
    std::memcpy(m_bytes.data() + m_position, buffer, size_t(*count));
    m_position = end;
  }
  void Read(int* count, void* buffer) override {
    const size_t left = m_position < m_bytes.size() ? m_bytes.size() - m_position : 0;
    const size_t n = *count <= 0 ? 0 : std::min(left, size_t(*count));
    if (n) std::memcpy(buffer, m_bytes.data() + m_position, n);
    m_position += n;
    *count = int(n);
  }
  void SetPos(short mode, INT64 offset) override {
    const INT64 base = mode == FSFromCurrent ? INT64(m_position)
                       : mode == FSFromEnd   ? INT64(m_bytes.size())
                                             : 0;
    const INT64 target = base + offset;
    if (target < 0 || target > INT64(m_bytes.size())) throw IOException(InvalidStreamPos);
    m_position = size_t(target);
  }
  UINT64 GetPos() const override { return m_position; }
  bool IsValid() const override { return true; }
  const std::vector<uint8_t>& Bytes() const { return m_bytes; }

 private:
  std::vector<uint8_t> m_bytes;
  size_t m_position = 0;
};

uint32_t PgfReadU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool PgfIsSupported(uint32_t channels, uint32_t bpp, uint32_t mode) {
  return (channels == 3 && bpp == 24 && mode == ImageModeRGBColor) ||
         (channels == 4 && bpp == 32 && mode == ImageModeRGBA);
}

}  // namespace

CPgfCodec::CPgfCodec(bool reorderChannels) : m_reorderChannels(reorderChannels) {}

CPgfCodec::~CPgfCodec() = default;

uint8_t* CPgfCodec::EnsureBuffer(uint32_t n) {
  if (!m_buffer || m_capacity < n) {
    m_buffer.reset(new uint8_t[n == 0 ? 1 : n]);
    m_capacity = n;
  }
  return m_buffer.get();
}

void CPgfCodec::ShrinkBuffer(uint32_t keep) {
  if (m_capacity <= keep) return;
  m_buffer.reset();
  m_capacity = 0;
  m_size = 0;
}

const int* CPgfCodec::ChannelMap(uint32_t channels, bool keepOrder) const {
  if (!m_reorderChannels || keepOrder) return nullptr;
  if (channels == 3) return kPgfOrder3;
  if (channels == 4) return kPgfOrder4;
  return nullptr;
}

bool CPgfCodec::ReadHeader(const uint8_t* data, uint32_t byteCount, Header* header) {
  if (data == nullptr || byteCount < kPgfHeaderBytes || std::memcmp(data, "PGF", 3) != 0) return false;
  // Only the layout the library writes today: a 32-bit header size (older streams keep 16 bits there, and
  // the fields would be read from the wrong place), a header that fits the stream.
  const uint8_t version = data[3];
  if ((version & kPgfRequiredVersionBits) != kPgfRequiredVersionBits ||
      (version & ~kPgfKnownVersionBits) != 0)
    return false;
  const uint32_t headerSize = PgfReadU32(data + 4);
  if (headerSize < 16 || headerSize > byteCount - 8) return false;
  const uint8_t* h = data + 8;
  header->width = PgfReadU32(h);
  header->height = PgfReadU32(h + 4);
  header->levels = h[8];
  header->quality = h[9];
  header->bpp = h[10];
  header->channels = h[11];
  header->mode = h[12];
  header->usedBits = h[13];
  header->versionLow = h[14];
  header->versionHigh = h[15];
  return true;
}

bool CPgfCodec::Decode(const uint8_t* data, uint32_t byteCount, bool keepOrder) {
  // The library allocates for the header's size and trusts its fields: they are checked first.
  Header header{};
  if (!ReadHeader(data, byteCount, &header)) return false;
  if (header.width == 0 || header.height == 0 || header.width > kMaxSide || header.height > kMaxSide)
    return false;
  if (!PgfIsSupported(header.channels, header.bpp, header.mode) || header.levels > MaxLevel ||
      header.quality > kPgfMaxQuality)
    return false;
  // Every wavelet level halves the sides; the library itself keeps at least six pixels at the coarsest
  // one, and a side that halves to nothing makes it free memory it never had.
  const uint32_t shortSide = header.width < header.height ? header.width : header.height;
  if ((shortSide >> header.levels) < kPgfMinCoarseSide) return false;
  try {
    CPGFMemoryStream stream(const_cast<uint8_t*>(data), byteCount);
    CPGFImage image;
    image.Open(&stream);
    if (image.Width() != header.width || image.Height() != header.height ||
        image.Channels() != header.channels || image.BPP() != header.bpp)
      return false;
    image.Read(0);
    const uint32_t channels = image.Channels();
    const uint32_t size = channels * image.Width() * image.Height();
    uint8_t* out = EnsureBuffer(size);
    int map[4] = {0, 1, 2, 3};
    const int* order = ChannelMap(channels, keepOrder);
    if (order) std::memcpy(map, order, sizeof(int) * channels);
    image.GetBitmap(int(channels * image.Width()), out, image.BPP(), order ? map : nullptr);
    m_width = image.Width();
    m_height = image.Height();
    m_channels = channels;
    m_quality = image.Quality();
    m_size = size;
    image.Destroy();
    return true;
  } catch (...) {
    return false;
  }
}

bool CPgfCodec::Encode(const uint8_t* pixels, uint32_t, uint32_t width, uint32_t height, uint32_t channels,
                       uint32_t quality, bool keepOrder) {
  if (pixels == nullptr || width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) return false;
  if ((channels != 3 && channels != 4) || quality > kPgfMaxQuality) return false;
  try {
    CPGFImage image;
    CPgfGrowingStream stream(kPgfEncodeStreamSize);
    PGFHeader header;
    header.width = width;
    header.height = height;
    header.nLevels = 0;
    header.quality = uint8_t(quality);
    header.bpp = channels == 3 ? 24 : 32;
    header.channels = uint8_t(channels);
    header.mode = channels == 3 ? ImageModeRGBColor : ImageModeRGBA;
    header.usedBitsPerChannel = 0;
    header.version = PGFVersionNumber(0, 0, 0);
    image.SetHeader(header, 0, nullptr, 0);
    m_width = width;
    m_height = height;
    m_channels = channels;
    m_quality = quality;
    int map[4] = {0, 1, 2, 3};
    const int* order = ChannelMap(channels, keepOrder);
    if (order) std::memcpy(map, order, sizeof(int) * channels);
    image.ImportBitmap(int(width * channels), const_cast<uint8_t*>(pixels), header.bpp,
                       order ? map : nullptr);
    UINT32 written = 0;
    image.Write(&stream, &written);
    const uint32_t size = uint32_t(stream.Bytes().size());
    std::memcpy(EnsureBuffer(size), stream.Bytes().data(), size);
    m_size = size;
    return true;
  } catch (...) {
    return false;
  }
}

// The packaged PGF library does not free some per-channel buffers of an image it opened or encoded; the
// leak checker leaves those to it, so our own leaks still fail the sanitized runs.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define EF_PGF_LEAK_CHECKED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(EF_PGF_LEAK_CHECKED)
extern "C" const char* __lsan_default_suppressions() { return "leak:libpgf.so\n"; }
#endif

// Fuzz target of PGF light-map pages: the bytes are decoded by the codec; what decodes is normalised and
// compressed as a worker does, compressed in both DXT forms, and encoded again.
#include <vector>

#include "cmake/FuzzTarget.h"
#include "game/visual/CICmCreateDXT.h"
#include "game/visual/CLightMapWorker.h"
#include "game/visual/CPgfCodec.h"

// Makes one 16 by 8 seed per channel count the codec is asked for: three channels at quality 0,
// four at quality 2. An encode that fails adds no seed.
void EfFuzzSeeds(std::vector<std::string>& seeds) {
  for (uint32_t channels : {3u, 4u}) {
    std::vector<uint8_t> pixels(16 * 8 * channels);
    // The cast wraps at 256, so the bytes climb in sevens and jump back: index 36 gives 252, index
    // 37 gives 3.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 7);
    CPgfCodec codec(false);
    if (codec.Encode(pixels.data(), 0, 16, 8, channels, channels == 3 ? 0 : 2, true))
      seeds.emplace_back(reinterpret_cast<const char*>(codec.GetBuffer()), codec.GetSize());
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CPgfCodec codec(true);
  // The parity of the input size picks the last flag, so both settings get exercised without
  // spending an input byte.
  if (!codec.Decode(data, uint32_t(size), size % 2 == 0)) return 0;
  if (codec.GetSize() != codec.GetWidth() * codec.GetHeight() * codec.GetChannels()) __builtin_trap();
  std::unique_ptr<CICmCreateDXT> sse2(CreateDxtCompressor(true, false)),
      scalar(CreateDxtCompressor(false, false));
  if (codec.GetChannels() == 4 && CICmCreateDXT::IsCompressible(codec.GetWidth(), codec.GetHeight())) {
    // One output byte per pixel, 128 for a 16 by 8 page; both buffers start zeroed, so a
    // difference comes from the compressors.
    std::vector<uint8_t> a(size_t(codec.GetWidth()) * codec.GetHeight()), b(a.size());
    sse2->Compress(codec.GetBuffer(), a.data(), codec.GetWidth(), codec.GetHeight(), true);
    scalar->Compress(codec.GetBuffer(), b.data(), codec.GetWidth(), codec.GetHeight(), true);
    if (a != b) __builtin_trap();
  }
  // The worker path decodes the raw input again with its own codec, leaving the pixels in the
  // first one intact for the encoder below.
  Visual::CLightMapWorker::Result result;
  CPgfCodec own(false);
  Visual::CLightMapWorker::DecodePage(own, *sse2, data, uint32_t(size), result);
  const std::vector<uint8_t> pixels(codec.GetBuffer(), codec.GetBuffer() + codec.GetSize());
  CPgfCodec encoder(false);
  if (encoder.Encode(pixels.data(), 0, codec.GetWidth(), codec.GetHeight(), codec.GetChannels(),
                     codec.GetQuality(), true)) {
    CPgfCodec again(false);
    again.Decode(encoder.GetBuffer(), encoder.GetSize(), true);
  }
  return 0;
}

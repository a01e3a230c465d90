// Bounding-box DXT1/DXT5 block compressor for tightly packed 32-bit pixels (byte 0 blue, 1 green, 2 red,
// 3 alpha). The scalar and SSE2 forms write identical bytes; the factory picks one.
#pragma once

#include <cstdint>

class CICmCreateDXT {
 public:
  virtual ~CICmCreateDXT() = default;
  // source: width x 4 bytes per row, rows top to bottom; destination: width x height / 2 bytes (DXT1) or
  // width x height bytes (DXT5). Answers the bytes written: 0 when a side is 0 or not a multiple of 4.
  virtual uint32_t Compress(const uint8_t* source, uint8_t* destination, uint32_t width, uint32_t height,
                            bool dxt5) = 0;

  static uint16_t ColorTo565(const uint8_t* color) {
    return uint16_t((color[2] >> 3) << 11 | (color[1] >> 2) << 5 | (color[0] >> 3));
  }
  static bool IsCompressible(uint32_t width, uint32_t height) {
    return width != 0 && height != 0 && width % 4 == 0 && height % 4 == 0;
  }

 protected:
  void EmitByte(uint8_t b) { *m_out++ = b; }
  void EmitWord(uint16_t w) {
    EmitByte(uint8_t(w));
    EmitByte(uint8_t(w >> 8));
  }
  void EmitDoubleWord(uint32_t d) {
    EmitWord(uint16_t(d));
    EmitWord(uint16_t(d >> 16));
  }
  // Copies the 4 x 4 pixels at source (rowBytes apart) into block and quantises them to 565 precision.
  static void ExtractBlock(const uint8_t* source, uint32_t rowBytes, uint8_t* block);
  // Moves min and max towards each other by a 32nd of their distance, per component.
  static void Inset(uint8_t* minColor, uint8_t* maxColor, int components);
  // The six bytes of sixteen 3-bit alpha indices.
  void EmitAlphaIndexBytes(const uint8_t* indices);
  // The alpha thresholds between the eight alpha values from max down to min.
  static void AlphaThresholds(int minAlpha, int maxAlpha, int* thresholds);
  static uint8_t AlphaIndex(int a, const int* thresholds);
  // The four-colour palette of the end points at 565 precision, 4 bytes each (the fourth 0).
  static void Palette(const uint8_t* minColor, const uint8_t* maxColor, uint8_t palette[4][4]);

  uint8_t* m_out = nullptr;
};

// useSse2 takes the SSE2 form; an MMX request gets the scalar form, which writes the same bytes. The
// caller owns the compressor.
CICmCreateDXT* CreateDxtCompressor(bool useSse2, bool useMmx);

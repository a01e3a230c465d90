// The DXT compressor in plain integer code.
#pragma once

#include "game/visual/CICmCreateDXT.h"

// Compress finds each block's end points and passes them to the two private emitters, which append
// their index bits through the inherited output position.
class CICmCreateDXTC : public CICmCreateDXT {
 public:
  uint32_t Compress(const uint8_t* source, uint8_t* destination, uint32_t width, uint32_t height,
                    bool dxt5) override;

 private:
  void EmitColorIndices(const uint8_t* block, const uint8_t* minColor, const uint8_t* maxColor);
  void EmitAlphaIndices(const uint8_t* block, int minAlpha, int maxAlpha);
};

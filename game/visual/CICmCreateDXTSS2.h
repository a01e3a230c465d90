// The DXT compressor with SSE2: the bounding box, colour distances and alpha thresholds sixteen bytes at
// a time; the same bytes as the scalar form.
#pragma once

#include "game/visual/CICmCreateDXT.h"

class CICmCreateDXTSS2 : public CICmCreateDXT {
 public:
  uint32_t Compress(const uint8_t* source, uint8_t* destination, uint32_t width, uint32_t height,
                    bool dxt5) override;
};

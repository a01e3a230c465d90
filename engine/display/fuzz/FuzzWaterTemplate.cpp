// Fuzz target of the water template reader: any bytes as a template text, then its surface queried.
#include <cmath>
#include <string>
#include <vector>

#include "cmake/FuzzTarget.h"
#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "engine/display/mtl/CMtlWaterTemplate.h"

void EfFuzzSeeds(std::vector<std::string>& seeds) {
  seeds.push_back(
      "Texture 0 \"ripple.dds\"\nTexture 1 \"foam.dds\"\nWave 2 120 341 24.8\nwave 0.8 56 288 16\n"
      "Ripple 1 65 90 3.9\nColor 0.1 0.2 0.3 0.5\nFresnel 0.2 1.0 1.33\nFoam -1.2 0.5 0.5 0.75 0.75\n"
      "Specular 0.5 256 0.4\nYOffset 1\nFlags 3\nNormalOffset 0 0 0\nDistortion 0.08 0.5\n");
  // Five waves without line breaks and a texture numbered 7, to reach the reader's handling of
  // counts and slot numbers.
  seeds.push_back("Wave 1 0 0 1 Wave 1 0 0 1 Wave 1 0 0 1 Wave 1 0 0 1 Wave 1 0 0 1 Texture 7 \"x\"");
  // The quote is never closed, so the text ends inside a name.
  seeds.push_back("Texture 0 \"unterminated");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Inputs above 64 KiB are skipped, which also keeps the cast of the size to 32 bits exact.
  if (size > (1u << 16)) return 0;
  CBaseMemoryStreamIn stream(data, uint32_t(size), false, false);
  // The constructor does the parsing; the queries after it run on whatever it accepted.
  CMtlWaterTemplate waterTemplate(&stream);
  float height = 0.0f;
  CMatVector3 normal;
  waterTemplate.EvaluateSurface(1.5f, CMatVector3(10.0f, 0.0f, -7.0f), &height, &normal);
  (void)waterTemplate.SumAbsAmplitudes();
  return 0;
}

// Fuzz target of the heightfield part: the bytes are read as a heightfield, which is then sampled over
// and around its grid as the camera does.
#include <vector>

#include "cmake/FuzzTarget.h"
#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "game/visual/CHeightfield.h"
#include "tools/visualwriter/CFmtHeightfieldWriter.h"

void EfFuzzSeeds(std::vector<std::string>& seeds) {
  CFmtHeightfield field;
  field.columns = 4;
  field.rows = 3;
  field.origin[0] = -5;
  field.extent[0] = 40;
  field.extent[1] = 30;
  field.heights = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  const std::vector<uint8_t> a = CFmtHeightfieldWriter::Write(field);
  seeds.emplace_back(a.begin(), a.end());
  field.heights = {3};
  const std::vector<uint8_t> b = CFmtHeightfieldWriter::Write(field);
  seeds.emplace_back(b.begin(), b.end());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CBaseMemoryStreamIn in(data, uint32_t(size), false, false);
  const Visual::CHeightfield field(in);
  volatile float sum = 0.0f;
  for (int i = -2; i <= 18; ++i)
    for (int j = -2; j <= 18; ++j) {
      const float x = field.origin[0] + field.extent[0] * float(i) / 16.0f;
      const float z = field.origin[1] + field.extent[1] * float(j) / 16.0f;
      sum = sum + field.GetHeight(x, z);
    }
  sum = sum + field.GetHeight(1e30f, -1e30f);
  return 0;
}

// The coarse height grid: per-unit factors, the single-sample rule, empty and mismatched grids, and
// bilinear sampling.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "game/visual/CHeightfield.h"
#include "tools/visualwriter/CFmtHeightfieldWriter.h"

namespace {

// A cut of 0 keeps the whole section; another value shortens it to that many bytes before reading.
Visual::CHeightfield ReadField(const CFmtHeightfield& field, size_t cut = 0) {
  std::vector<uint8_t> bytes = CFmtHeightfieldWriter::Write(field);
  if (cut) bytes.resize(cut);
  CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
  return Visual::CHeightfield(in);
}

}  // namespace

TEST(HeightfieldTest, PerUnitFactorsSingleSampleAndEmptyGrids) {
  struct Case {
    uint32_t columns, rows;
    float extentX, extentZ;
    size_t samples;
    float perUnitX, perUnitZ, height;
  };
  const float inf = std::numeric_limits<float>::infinity();
  for (const Case& k : {Case{0, 2, 50, 10, 0, 0, 0.2f, 0}, Case{1, 1, 10, 10, 1, 0.1f, 0.1f, 80.0f},
                        Case{2, 2, 0, 10, 0, 0, 0.2f, 0}, Case{2, 2, inf, 10, 4, 0, 0.2f, 3.0f},
                        Case{3, 3, 30, 30, 4, 0.1f, 0.1f, 0}}) {
    // The sample count is set apart from columns and rows, so a grid can be written whose samples
    // do not fit it.
    CFmtHeightfield field;
    field.columns = k.columns;
    field.rows = k.rows;
    field.extent[0] = k.extentX;
    field.extent[1] = k.extentZ;
    field.heights.assign(k.samples, 3.0f);
    const Visual::CHeightfield h = ReadField(field);
    // The factor is samples divided by extent: 2 rows over 10 give 0.2, and 3 columns over 30 give
    // 0.1. An extent of 0 gives 0, not infinity, and an infinite one gives 0 as well.
    EXPECT_FLOAT_EQ(h.samplesPerUnit[0], k.perUnitX);
    EXPECT_FLOAT_EQ(h.samplesPerUnit[1], k.perUnitZ);
    EXPECT_EQ(h.heights.size(), k.samples);
    if (k.samples == 1) {
      // A lone sample is replaced: 3 was written and 80 is read.
      EXPECT_EQ(h.heights[0], 80.0f);
    }
    // 4 samples under 3 x 3 do not form the grid: sampled as empty.
    EXPECT_FLOAT_EQ(h.GetHeight(5.0f, 5.0f), k.height);
  }
}

TEST(HeightfieldTest, SamplingIsBilinearAndClampedToTheGrid) {
  CFmtHeightfield field;
  field.columns = 3;
  field.rows = 2;
  field.origin[0] = -10.0f;
  field.origin[1] = 100.0f;
  field.extent[0] = 30.0f;  // 10 units a sample
  field.extent[1] = 20.0f;
  // Stored row by row: 0, 10, 20 at z = 100 and 4, 14, 24 at z = 110. At (-5, 105) the mean of 0,
  // 10, 4 and 14 is 7; at (15, 105), past the last column, it is (20 + 24) / 2 = 22.
  field.heights = {0, 10, 20, 4, 14, 24};
  const Visual::CHeightfield h = ReadField(field);
  struct Probe {
    float x, z, height;
  };
  for (const Probe& p : {Probe{-10, 100, 0}, Probe{0, 100, 10}, Probe{-5, 100, 5}, Probe{-5, 105, 7},
                         Probe{10, 110, 24}, Probe{-1000, 100, 0}, Probe{1000, 1000, 24}, Probe{15, 105, 22}})
    EXPECT_FLOAT_EQ(h.GetHeight(p.x, p.z), p.height) << p.x << "," << p.z;
  // A place that is not a number must not become an index; it reads 0.
  EXPECT_EQ(h.GetHeight(std::nanf(""), 100.0f), 0.0f);
  // A cut section or a count beyond the bytes left reads no samples.
  EXPECT_TRUE(ReadField(field, 40).heights.empty());
  field.heights.clear();
  std::vector<uint8_t> bytes = CFmtHeightfieldWriter::Write(field);
  // These four bytes hold the sample count, now 0xFFFFFFFF with no samples behind it. The reader
  // must check it against the bytes left before making room.
  bytes[24] = bytes[25] = bytes[26] = bytes[27] = 0xFF;
  CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
  EXPECT_TRUE(Visual::CHeightfield(in).heights.empty());
}

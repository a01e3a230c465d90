// The previews' and the fog of war's generated shader classes: their variant tables, constant registers
// and that every variant is created on the recording device.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "engine/display/tests/DisplayFixture.h"
#include "game/game/CGameShaders.h"

namespace {

// Compares each generated shader class with a hand-written row of its variants and constant
// registers, then has the device create it. One table serves both tests: a row's factory makes a
// fresh shader, which the first test reads descriptor by descriptor and the second uses through
// the pixel or vertex base class that the row's flag picks. The order of a row's variants matters,
// because descriptor i is compared with entry i.
struct PreviewShaderRow {
  const char* name;
  std::function<CDspGeneratedShader*()> make;
  bool pixel;
  std::vector<std::pair<uint32_t, uint32_t>> variants;  // (features, model) in table order
  std::vector<int32_t> constants;                       // the row of every variant
};

const std::vector<std::pair<uint32_t, uint32_t>> kTwoModels = {{0, 0x200}, {0, 0x300}};
const std::vector<std::pair<uint32_t, uint32_t>> kFourVariants = {
    {0, 0x200}, {0, 0x300}, {0x20, 0x200}, {0x20, 0x300}};

// An empty constants list means the class has no constant row at all, which differs from {0, 0}, a
// row of two zeros. The other numbers are registers that the previews fill: the curve's basis goes
// to c131 and its points to c11, the arrow's points, colour and side to c11, c72 and c71.
std::vector<PreviewShaderRow> PreviewShaderTable() {
  return {
      {"CShdVS_WorldCursor", [] { return new CShdVS_WorldCursor(); }, false, kTwoModels, {}},
      {"CShdPS_WorldCursor", [] { return new CShdPS_WorldCursor(); }, true, kFourVariants, {0, 0}},
      {"CShdVS_CurveDisplay", [] { return new CShdVS_CurveDisplay(); }, false, kTwoModels, {131, 11}},
      {"CShdPS_CurveDisplay", [] { return new CShdPS_CurveDisplay(); }, true, kFourVariants, {0, 0}},
      {"CShdVS_Aiming", [] { return new CShdVS_Aiming(); }, false, {{0, 0x300}}, {15, 11, 13}},
      {"CShdPS_Aiming", [] { return new CShdPS_Aiming(); }, true, {{0, 0x300}, {0x20, 0x300}}, {}},
      {"CShdVS_ArrowDisplay", [] { return new CShdVS_ArrowDisplay(); }, false, kTwoModels, {11, 72, 71}},
      {"CShdPS_ArrowDisplay", [] { return new CShdPS_ArrowDisplay(); }, true, kFourVariants, {0, 0}},
      {"CShdVS_FogOfWar", [] { return new CShdVS_FogOfWar(); }, false, kTwoModels, {11}},
      {"CShdPS_FogOfWar", [] { return new CShdPS_FogOfWar(); }, true, kFourVariants, {0, 0}},
      {"CShdPS_Blended", [] { return new CShdPS_Blended(); }, true, kFourVariants, {0, 0}},
  };
}

TEST(PreviewShaders, TablesHoldTheVariantsAndRegistersAndThe0x20VariantsShareCode) {
  for (const PreviewShaderRow& row : PreviewShaderTable()) {
    SCOPED_TRACE(row.name);
    std::unique_ptr<CDspGeneratedShader> shader(row.make());
    ASSERT_EQ(shader->GetDescriptorCount(), int(row.variants.size()));
    // The mask covers the class, not one variant: a pixel class reports 0x20 although half of its
    // variants lack the bit.
    EXPECT_EQ(shader->GetFeatureMask(), row.pixel ? 0x20u : 0u);
    for (size_t i = 0; i < row.variants.size(); ++i) {
      CDspShaderDescriptor d{};
      shader->GetDescriptor(int(i), &d);
      EXPECT_EQ(d.feature, row.variants[i].first) << i;
      EXPECT_EQ(d.model, row.variants[i].second) << i;
      EXPECT_NE(d.data, nullptr);
      // The program is stored compressed, so its unpacked size must be strictly larger.
      EXPECT_GT(d.unpackedSize, d.packedSize);
      const int32_t* constants = shader->GetConstantRow(int(i));
      if (row.constants.empty()) {
        EXPECT_EQ(constants, nullptr);
        continue;
      }
      ASSERT_NE(constants, nullptr);
      // The pointer carries no length, so only as many entries as the row lists are compared.
      EXPECT_EQ(std::vector<int32_t>(constants, constants + row.constants.size()), row.constants);
    }
    // A variant with bit 0x20 points at the same compressed program as the one of its model without it.
    for (size_t i = 0; i < row.variants.size(); ++i) {
      if (!(row.variants[i].first & 0x20)) continue;
      // Both start zeroed. If no plain variant of the same model turned up, without.data would
      // stay null and the comparison below would fail. In a table of four, variant 2 is matched
      // with 0 and variant 3 with 1.
      CDspShaderDescriptor with{}, without{};
      shader->GetDescriptor(int(i), &with);
      for (size_t j = 0; j < row.variants.size(); ++j)
        if (row.variants[j].first == 0 && row.variants[j].second == row.variants[i].second)
          shader->GetDescriptor(int(j), &without);
      EXPECT_EQ(with.data, without.data) << i;
      EXPECT_EQ(with.unpackedSize, without.unpackedSize);
    }
  }
}

TEST_F(DisplayTest, EveryPreviewShaderVariantIsCreatedOnTheDevice) {
  ASSERT_TRUE(MakeDisplay());
  // The count belongs to the class and may already hold refusals from elsewhere, so the test asks
  // that it does not grow.
  const uint32_t refusals = CDspGeneratedShader::GetRefusalCount();
  for (const PreviewShaderRow& row : PreviewShaderTable()) {
    SCOPED_TRACE(row.name);
    std::unique_ptr<CDspGeneratedShader> shader(row.make());
    if (row.pixel) {
      auto* pixel = static_cast<CDspGeneratedPixelShader*>(shader.get());
      EXPECT_TRUE(pixel->Apply(0, nullptr));
      EXPECT_TRUE(pixel->Apply(0x20, nullptr));
      // Taken off the device before the unique_ptr deletes the shader at the end of this turn.
      pixel->Unbind();
    } else {
      auto* vertex = static_cast<CDspGeneratedVertexShader*>(shader.get());
      EXPECT_TRUE(vertex->Select(0));
      // Where both models are in the table, Select settles on the higher one.
      EXPECT_EQ(vertex->GetModel(), 0x300u);
    }
  }
  EXPECT_EQ(CDspGeneratedShader::GetRefusalCount(), refusals);
}

}  // namespace

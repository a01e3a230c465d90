// The interface's generated shader classes against their table: kind, descriptor count, feature mask,
// models, feature indexes and the column the light-slot role reads.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <utility>

#include "engine/display/CDspShaders.h"
#include "engine/ui/tests/UIRecordingFixture.h"

namespace ui_shader_table {

// Holds a table of what each generated interface shader class should report and checks every class
// against its row. One test makes each shader in turn, walks its descriptors and then asks the
// vertex or pixel side for its registers. The descriptor checks work together: the right count,
// features from the allowed set and no repeated pair of feature and model prove that every feature
// exists on both models. A new shader class needs a row here, with its count equal to twice its
// number of features.
class UIRendererShaderTableTest : public UIRecordingTest {};

TEST_F(UIRendererShaderTableTest, ClassesMatchTheirRows) {
  // The plain pixel shaders know a single feature bit, so two feature indexes on two models make
  // their 4 descriptors.
  const std::set<uint32_t> quadPixel = {0, 0x20};
  std::set<uint32_t> forty;
  // The light bits fill from the bottom, which gives 5 values rather than 16. With three separate
  // bits that makes 5 * 2 * 2 * 2 = 40 indexes, and 80 descriptors over two models. The largest,
  // 15 | 0x10 | 0x20 | 0x40, is the mask 0x7F.
  for (uint32_t light : {0u, 1u, 3u, 7u, 15u})
    for (uint32_t spot : {0u, 0x10u})
      for (uint32_t fog : {0u, 0x20u})
        for (uint32_t extra : {0u, 0x40u}) forty.insert(light | spot | fog | extra);
  struct Row {
    const char* name;
    // Returns a new object that the caller owns; the loop hands it to a unique_ptr at once.
    std::function<CDspGeneratedShader*()> make;
    int kind;  // 0 vertex, 1 pixel
    int count;
    // The union of all bits that occur in features.
    uint32_t mask;
    std::set<uint32_t> features;
    int slotRole;  // the column the light-slot role reads, -1 for none
  };
  // Vertex shaders have no feature bits: index 0 alone, on two models, makes their count of 2.
  const std::set<uint32_t> zero = {0};
  const Row rows[] = {
      {"CShdVS_TextureQuad_Standard", [] { return new CShdVS_TextureQuad_Standard; }, 0, 2, 0, zero, -1},
      {"CShdVS_TextureQuad_MonoColor", [] { return new CShdVS_TextureQuad_MonoColor; }, 0, 2, 0, zero, -1},
      {"CShdVS_Font", [] { return new CShdVS_Font; }, 0, 2, 0, zero, -1},
      {"CShdVS_Line", [] { return new CShdVS_Line; }, 0, 2, 0, zero, -1},
      {"CShdVS_TextureQuad3D_Standard", [] { return new CShdVS_TextureQuad3D_Standard; }, 0, 2, 0, zero, -1},
      {"CShdVS_TextureQuad3D_MonoColor", [] { return new CShdVS_TextureQuad3D_MonoColor; }, 0, 2, 0, zero,
       -1},
      {"CShdVS_VideoQuad", [] { return new CShdVS_VideoQuad; }, 0, 2, 0, zero, -1},
      {"CShdVS_YUVQuad", [] { return new CShdVS_YUVQuad; }, 0, 2, 0, zero, -1},
      {"CShdVS_RGBQuad", [] { return new CShdVS_RGBQuad; }, 0, 2, 0, zero, -1},
      {"CShdPS_TextureQuad_Standard", [] { return new CShdPS_TextureQuad_Standard; }, 1, 4, 0x20, quadPixel,
       1},
      {"CShdPS_Font", [] { return new CShdPS_Font; }, 1, 4, 0x20, quadPixel, 1},
      {"CShdPS_TextureQuad3D_Standard", [] { return new CShdPS_TextureQuad3D_Standard; }, 1, 4, 0x20,
       quadPixel, 1},
      {"CShdPS_TextureQuad3D_Trans", [] { return new CShdPS_TextureQuad3D_Trans; }, 1, 4, 0x20, quadPixel, 1},
      // Classes without constant rows: their role has no row to read and answers -1.
      {"CShdPS_TextureQuad_MonoColor", [] { return new CShdPS_TextureQuad_MonoColor; }, 1, 4, 0x20, quadPixel,
       -1},
      {"CShdPS_Line", [] { return new CShdPS_Line; }, 1, 4, 0x20, quadPixel, -1},
      {"CShdPS_TextureQuad3D_MonoColor", [] { return new CShdPS_TextureQuad3D_MonoColor; }, 1, 4, 0x20,
       quadPixel, -1},
      {"CShdPS_VideoQuad", [] { return new CShdPS_VideoQuad; }, 1, 4, 0x20, quadPixel, 3},
      {"CShdPS_Alpha", [] { return new CShdPS_Alpha; }, 1, 4, 0x20, quadPixel, 2},
      {"CShdPS_YUVQuad", [] { return new CShdPS_YUVQuad; }, 1, 80, 0x7F, forty, 7},
      {"CShdPS_RGBQuad", [] { return new CShdPS_RGBQuad; }, 1, 80, 0x7F, forty, 5},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    std::unique_ptr<CDspGeneratedShader> shader(r.make());
    EXPECT_EQ(shader->GetKind(), r.kind);
    EXPECT_EQ(shader->GetDescriptorCount(), r.count);
    EXPECT_EQ(shader->GetFeatureMask(), r.mask);
    std::set<std::pair<uint32_t, uint32_t>> seen;
    for (int i = 0; i < shader->GetDescriptorCount(); ++i) {
      // Cleared for each descriptor, so one that is left unfilled shows model 0 and fails the next
      // check instead of repeating the values before it.
      CDspShaderDescriptor row{};
      shader->GetDescriptor(i, &row);
      EXPECT_TRUE(row.model == 0x200 || row.model == 0x300) << i;
      EXPECT_TRUE(r.features.count(row.feature)) << i;
      seen.insert({row.feature, row.model});
      // Classes without constant rows have nothing more to check per descriptor.
      if (r.slotRole < 0) continue;
      ASSERT_NE(shader->GetConstantRow(i), nullptr);
    }
    // Every feature index on both models, once each.
    EXPECT_EQ(seen.size(), r.features.size() * 2);
    // The kind decides which of the two classes the pointer is cast to, so a wrong kind in a row
    // would make the cast below invalid.
    if (r.kind == 1) {
      auto* pixel = static_cast<CDspGeneratedPixelShader*>(shader.get());
      // Applied before the current row is read, since the light-slot count is answered from that
      // row.
      ASSERT_TRUE(pixel->Apply(0, nullptr));
      const int32_t* current = pixel->GetCurrentRow();
      // For CShdPS_YUVQuad this is column 7 of the current row. Without a role or a current row
      // the answer must be -1.
      EXPECT_EQ(pixel->GetLightSlotCount(), r.slotRole < 0 || !current ? -1 : current[r.slotRole]);
      if (r.slotRole < 0) {
        EXPECT_EQ(pixel->GetConstantRow(0), nullptr);
      }
      // -1 means that the shader has no such register; none of the interface's pixel shaders takes
      // colours, lights or spot lights.
      EXPECT_EQ(pixel->GetColorsRegister(), -1);
      EXPECT_EQ(pixel->GetLightsRegister(), -1);
      EXPECT_EQ(pixel->GetSpotLightsRegister(), -1);
    } else {
      auto* vertex = static_cast<CDspGeneratedVertexShader*>(shader.get());
      EXPECT_TRUE(vertex->Select(0));
      // The interface's vertex shaders likewise have no palette, projector, fog volume or spare
      // register.
      EXPECT_EQ(vertex->GetPaletteRegister(), -1);
      EXPECT_EQ(vertex->GetProjectorRegister(), -1);
      EXPECT_EQ(vertex->GetFogVolumeRegister(), -1);
      EXPECT_EQ(vertex->GetSpareRegister(), -1);
    }
  }
}

}  // namespace ui_shader_table

/*
 * Checks how a shader family turns a feature mask and a shader model into a program created on the
 * host. Most tests build a family over a list of variant sources with a manager bound to a
 * recording layer, ask it for shaders, then compare the returned handle, constants and register
 * map with the calls the layer logged. The mask tables are shared by the whole process, so the
 * first test has to run before anything else builds them. Later tests make their own layer and
 * manager wherever they need a host, so call counts and handles start fresh.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "glowcraft/shaders/CGcxGeneratedShader.h"
#include "glowcraft/shaders/GcxProgramConversion.h"
#include "glowcraft/testing/CGcxRecordingLayer.h"
#include "glowcraft/testing/CGcxTestShaders.h"

namespace glowcraft {
namespace {

using Op = CGcxRecordingLayer::Op;

// Both texts open with a version line because the recording layer refuses a program whose text
// lacks the "ps_" or "vs_" prefix.
const std::string kPixelText = "ps_3_0\nmov oC0, c0\n";
const std::string kVertexText = "vs_3_0\ndcl_position v0\nmov oPos, v0\n";

GcxStatistics Statistics(CGcxManager& manager) {
  GcxStatistics statistics;
  manager.GetStatistics(&statistics);
  return statistics;
}

// A lookup that finds nothing hands out a map whose slots all hold 255, so one differing slot is
// enough to tell a real map from the unused one.
bool IsUnusedMap(const int32_t* map) {
  for (int i = 0; i < CGcxGeneratedShader::kUnusedRegisterMapSlots; ++i)
    if (map[i] != 255) return false;
  return true;
}

// Declared first: the tables are process-wide and built by the first family or question.
TEST(CGcxGeneratedShaderTest, MaskTablesAreBuiltOnFirstUse) {
  // -2 marks a table nobody has built yet, distinct from -1, which a built table holds for an
  // unsupported mask. Running the tests shuffled, or placing another family test above this one,
  // would make these two checks fail.
  EXPECT_EQ(CGcxGeneratedPixelShader::GetVariantTable()[0], -2);
  EXPECT_EQ(CGcxGeneratedVertexShader::GetVariantTable()[0], -2);
  EXPECT_TRUE(CGcxGeneratedPixelShader::IsMaskSupported(0));
  EXPECT_EQ(CGcxGeneratedPixelShader::GetVariantTable()[0], 0);
  CGcxRecordingLayer layer;
  CGcxTestManager manager(layer, 0x13);
  // Building a family is the other way to fill a table. Mask 0x008 is the first supported vertex
  // mask, so its slot turns from unbuilt to 0.
  const CGcxTestVertexShader family(manager, {});
  EXPECT_EQ(CGcxGeneratedVertexShader::GetVariantTable()[0x008], 0);
}

TEST(CGcxGeneratedShaderTest, MasksMapToSlotsInLoopOrder) {
  // Expected slots follow the nesting of the loops that number them. For pixel masks the innermost
  // group has five levels, 0x00, 0x02, 0x0A, 0x1A and 0x3A, giving slots 0 to 4, and 0x01 then
  // starts the next five at slot 5. Mask 0x3F is 0x3A with 0x01 and 0x04 added, which makes it the
  // last slot, 19. Mask 0x08 lacks the 0x02 its level builds on and gets -1, as do masks past the
  // end of the table, such as 64 and 2048.
  const struct {
    bool vertex;
    uint32_t mask;
    int32_t slot;
  } cases[] = {{false, 0x00, 0},   {false, 0x02, 1},      {false, 0x0A, 2},  {false, 0x1A, 3},
               {false, 0x3A, 4},   {false, 0x01, 5},      {false, 0x04, 10}, {false, 0x3F, 19},
               {false, 0x08, -1},  {false, 0x10, -1},     {false, 64, -1},   {true, 0x008, 0},
               {true, 0x408, 1},   {true, 0x208, 2},      {true, 0x608, 3},  {true, 0x009, 4},
               {true, 0x5FF, 287}, {true, 0x000, -1},     {true, 0x00A, -1}, {true, 0x308, -1},
               {true, 2048, -1},   {true, 0xFFFFFFFF, -1}};
  CGcxRecordingLayer layer;
  CGcxTestManager manager(layer, 0x13);
  CGcxTestPixelShader pixel(manager, {});
  CGcxTestVertexShader vertex(manager, {});
  for (const auto& c : cases) {
    const int32_t slot = c.vertex ? vertex.GetVariantIndex(c.mask) : pixel.GetVariantIndex(c.mask);
    EXPECT_EQ(slot, c.slot) << c.vertex << " " << std::hex << c.mask;
    // The static question must agree with the family's own lookup: a mask is supported exactly
    // when its slot is not negative.
    const bool supported = c.vertex ? CGcxGeneratedVertexShader::IsMaskSupported(c.mask)
                                    : CGcxGeneratedPixelShader::IsMaskSupported(c.mask);
    EXPECT_EQ(supported, c.slot >= 0) << c.vertex << " " << std::hex << c.mask;
  }
  // Every slot is one supported mask's.
  for (const auto& kind :
       {std::pair<const int32_t*, uint32_t>{CGcxGeneratedPixelShader::GetVariantTable(), 64},
        {CGcxGeneratedVertexShader::GetVariantTable(), 2048}}) {
    // The set drops repeats, so 20 distinct whole numbers with lowest 0 and highest 19 leave no
    // gap in the numbering. The same reasoning holds for the 288 vertex slots, 0 to 287.
    std::set<int32_t> slots;
    for (uint32_t mask = 0; mask < kind.second; ++mask)
      if (kind.first[mask] != -1) slots.insert(kind.first[mask]);
    const size_t count = kind.second == 64 ? 20 : 288;
    EXPECT_EQ(slots.size(), count);
    EXPECT_EQ(*slots.begin(), 0);
    EXPECT_EQ(*slots.rbegin(), int32_t(count - 1));
  }
}

TEST(CGcxGeneratedShaderTest, DescribeVariantNamesEachGroupByItsLevel) {
  // The text starts filled to show that each call replaces the string instead of appending to it.
  std::string text = "old";
  CGcxGeneratedVertexShader::DescribeVariant(0x3F, text);
  EXPECT_EQ(text, "spark lighting normal_mapping animated ");
  // Mask 0x3B has five bits set but gives three words, because bits that form levels of one group
  // yield only the name of the level reached. Each word is followed by a space, including the
  // last.
  CGcxGeneratedPixelShader::DescribeVariant(0x3B, text);
  EXPECT_EQ(text, "animated normal_mapping pointx3 ");
  CGcxGeneratedVertexShader::DescribeVariant(0x7F8, text);
  EXPECT_EQ(text, "plate optimized_vertex wrap_phase_variance world_coordinates fog ");
  CGcxGeneratedPixelShader::DescribeVariant(0, text);
  EXPECT_EQ(text, "");
}

TEST(CGcxGeneratedShaderTest, FamilyModelsFollowTheFlagWord) {
  // Pixel and vertex models are chosen separately from one flag word. 0x20 raises only the pixel
  // model to 0x200 and 0x04 only the vertex model, so 0x24 raises both. 0x49 contains 0x40 and
  // 0x08, which give 0x300 to pixel and vertex in turn. With no flag set, both fall back to 0x101.
  const struct {
    uint32_t flags;
    uint16_t pixel, vertex;
  } cases[] = {{0x49, 0x300, 0x300}, {0x40, 0x300, 0x101}, {0x20, 0x200, 0x101}, {0x400, 0x200, 0x200},
               {0x08, 0x101, 0x300}, {0x04, 0x101, 0x200}, {0x00, 0x101, 0x101}, {0x24, 0x200, 0x200}};
  CGcxRecordingLayer layer;
  CGcxTestManager manager(layer, 0x13);
  for (const auto& c : cases) {
    // The flags are set before the two temporary families are built, so each family sees the flag
    // word of its own case.
    manager.SetFlags(c.flags);
    EXPECT_EQ(CGcxTestPixelShader(manager, {}).GetModel(), c.pixel) << std::hex << c.flags;
    EXPECT_EQ(CGcxTestVertexShader(manager, {}).GetModel(), c.vertex) << std::hex << c.flags;
  }
}

TEST(CGcxGeneratedShaderTest, TheLaterOfEqualDescriptorsAndTheHighestModelAtOrBelowWin) {
  CGcxRecordingLayer layer;
  CGcxTestManager manager(layer, 0x13);
  // The order of this list matters, since the expected indices below are positions in it. Entries
  // 0 and 2 share mask and model, and entry 4 has another mask, so it must not be chosen for 0x02.
  std::vector<GcxTestVariantSource> sources = {{0x02, 0x300, kPixelText + "// first\n", {}},
                                               {0x02, 0x101, kPixelText + "// low\n", {}},
                                               {0x02, 0x300, kPixelText + "// later\n", {}},
                                               {0x02, 0x200, kPixelText + "// middle\n", {}},
                                               {0x01, 0x300, kPixelText, {}}};
  CGcxTestPixelShader family(manager, sources);
  // A request for 0x2FF cannot use the 0x300 entries and takes the highest model below, 0x200 at
  // index 3. A request for 0x300 takes index 2, not index 0, and 0x100 lies below every entry, so
  // it finds nothing.
  const struct {
    uint16_t model;
    int32_t index;
  } cases[] = {{0x300, 2}, {0x2FF, 3}, {0x200, 3}, {0x1FF, 1}, {0x101, 1}, {0x100, -1}};
  for (const auto& c : cases) {
    // The variant starts zeroed, so the null text expected after a miss shows that nothing was
    // copied into it.
    GcxShaderVariant out{};
    const int32_t* map = nullptr;
    const int32_t* result = family.FindBestVariant(c.model, 0x02, out, map);
    EXPECT_EQ(result, map);
    if (c.index < 0) {
      EXPECT_TRUE(IsUnusedMap(map)) << std::hex << c.model;
      EXPECT_EQ(out.compressedText, nullptr);
    } else {
      EXPECT_EQ(map[0], c.index) << std::hex << c.model;
      EXPECT_EQ(out.model, sources[size_t(c.index)].model);
    }
  }
}

TEST(CGcxGeneratedShaderTest, AMaskIsCreatedOnceAndTheCachedAnswerRewritesItsOutputs) {
  CGcxRecordingLayer layer;
  CGcxTestManager manager(layer, 0x13);
  const std::vector<GcxTestVariantSource> sources = {
      {0x008, 0x300, kVertexText, {{10, 1, 2, 3, 4}, {11, 5, 6, 7, 8}}},
      {0x408, 0x300, kVertexText, {{12, 9, 9, 9, 9}}}};
  {
    // The inner scope ends the family's life before the release calls are read, while the layer
    // and manager are still there to receive them.
    CGcxTestVertexShader family(manager, sources);
    uint32_t count = 0;
    const GcxShaderConstant* constants = nullptr;
    const int32_t first = family.GetShaderWithConstants(0x008, count, constants);
    ASSERT_NE(first, -1);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(constants[1].registerIndex, 11);
    // Slot 0 of the register map carries the index of the chosen descriptor, which is how the test
    // sees which source was used.
    EXPECT_EQ(family.currentRegisterMap[0], 0);
    const int32_t other = family.GetShaderWithConstants(0x408, count, constants);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(family.currentRegisterMap[0], 1);
    // The handle comes from the cache, but count, constants and register map still belong to mask
    // 0x408 from the previous request. They must be written again, or the caller would pair this
    // shader with the other one's constants.
    EXPECT_EQ(family.GetShaderWithConstants(0x008, count, constants), first);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(constants[0].registerIndex, 10);
    EXPECT_EQ(family.currentRegisterMap[0], 0);
    EXPECT_EQ(family.GetShader(0x408), other);
    EXPECT_EQ(family.currentRegisterMap[0], 1);
    // Four requests for two masks reach the host only twice.
    EXPECT_EQ(layer.GetCalls(Op::kCreateVertexShader).size(), 2u);
    EXPECT_EQ(Statistics(manager).vertexShaders, 2);
    const auto created = layer.GetCalls(Op::kCreateVertexShader);
    EXPECT_EQ(created[0].text, kVertexText);
    // The length given to the host includes the terminating zero byte, hence the size plus one.
    EXPECT_EQ(created[0].length, int32_t(kVertexText.size() + 1));
    EXPECT_EQ(created[0].model, 0x300);
  }
  // The family's end releases each created program once.
  const auto released = layer.GetCalls(Op::kReleaseVertexShader);
  ASSERT_EQ(released.size(), 2u);
  EXPECT_NE(released[0].handle, released[1].handle);
  EXPECT_EQ(layer.LiveShaders(), 0);
  EXPECT_EQ(Statistics(manager).vertexShaders, 0);
}

// Which text reaches the host, and with which length, under each flag word; a conversion that is not
// built yet creates nothing.
TEST(CGcxGeneratedShaderTest, ProgramsAreRoutedByFlagWordAndModel) {
  // The last field says whether a create call reaches the host, not whether it succeeds. Model
  // 0x101 shows the routing best: a vertex program goes through with flag 0x02 but not with 0x00,
  // 0x80 or 0x200, and a pixel program goes through with 0x00 but not with 0x100. Model 0x250
  // creates nothing for either kind.
  const struct {
    bool vertex;
    uint32_t flags;
    uint16_t model;
    bool created;
  } cases[] = {{false, 0x49, 0x300, true}, {true, 0x49, 0x300, true},  {false, 0x400, 0x300, true},
               {false, 0x00, 0x200, true}, {false, 0x00, 0x101, true}, {false, 0x100, 0x101, false},
               {true, 0x40, 0x300, false}, {true, 0x400, 0x300, true}, {true, 0x04, 0x200, true},
               {true, 0x08, 0x200, false}, {true, 0x02, 0x101, true},  {true, 0x200, 0x101, false},
               {true, 0x80, 0x101, false}, {true, 0x00, 0x101, false}, {false, 0x49, 0x250, false},
               {true, 0x49, 0x250, false}};
  for (const auto& c : cases) {
    // A fresh layer for each case lets the checks below expect exactly one create call.
    CGcxRecordingLayer layer;
    CGcxTestManager manager(layer, 0x13);
    manager.SetFlags(c.flags);
    const std::string& text = c.vertex ? kVertexText : kPixelText;
    const std::vector<GcxTestVariantSource> sources = {{c.vertex ? 0x008u : 0x00u, c.model, text, {}}};
    uint32_t count = 0;
    const GcxShaderConstant* constants = nullptr;
    // The family is a temporary that ends with the statement that loads the variant, so the handle
    // is only compared with -1 afterwards. The call log outlives the release.
    int32_t handle;
    if (c.vertex)
      handle = CGcxTestVertexShader(manager, sources).LoadVariant(c.model, 0x008, count, constants);
    else
      handle = CGcxTestPixelShader(manager, sources).LoadVariant(c.model, 0x00, count, constants);
    const auto calls = layer.GetCalls(c.vertex ? Op::kCreateVertexShader : Op::kCreatePixelShader);
    const std::string label =
        std::to_string(c.vertex) + " " + std::to_string(c.flags) + " " + std::to_string(c.model);
    if (!c.created) {
      EXPECT_EQ(handle, -1) << label;
      EXPECT_TRUE(calls.empty()) << label;
      continue;
    }
    // Flag 0x400 alone turns the text into GLSL first, which the recording host (it assembles Direct3D
    // text only) then refuses.
    std::string expected = text;
    // The conversion overwrites the expected text, so the text and length checks below compare
    // against the GLSL form in this case and against the unchanged source in the others.
    if (c.flags == 0x400) EXPECT_TRUE(ConvertToGlsl(text.c_str(), c.vertex, nullptr, 0, expected)) << label;
    EXPECT_EQ(handle == -1, c.flags == 0x400) << label;
    // A refused create is logged too, so one call is expected even where the handle is -1.
    ASSERT_EQ(calls.size(), 1u) << label;
    EXPECT_EQ(calls[0].text, expected) << label;
    EXPECT_EQ(calls[0].length, int32_t(expected.size() + 1)) << label;
    EXPECT_EQ(calls[0].model, c.model) << label;
  }
}

TEST(CGcxGeneratedShaderTest, ARefusedProgramStaysUnsetAndIsTriedAgain) {
  CGcxRecordingLayer layer;
  CGcxTestManager manager(layer, 0x13);
  CGcxTestPixelShader family(manager, {{0x00, 0x300, kPixelText, {}}, {0x01, 0x300, "mov oC0, c0\n", {}}});
  // Only the next create call fails. The slot must keep -1 after it, since a stored result would
  // stop the second request from reaching the host.
  layer.Refuse(Op::kCreatePixelShader);
  EXPECT_EQ(family.GetShader(0x00), -1);
  EXPECT_EQ(family.GetSlot(0).handle, -1);
  const int32_t handle = family.GetShader(0x00);
  EXPECT_NE(handle, -1);
  EXPECT_EQ(family.GetSlot(0).handle, handle);
  // One refused and one accepted create give a count of 2, so the statistic rises with each
  // attempt that reaches the host.
  EXPECT_EQ(Statistics(manager).pixelShaders, 2);
  // The host refuses a text without its version line.
  EXPECT_EQ(family.GetShader(0x01), -1);
  EXPECT_EQ(family.GetShader(0x01), -1);
  // The four calls are the refused one, the accepted one and two attempts at the text without a
  // version line, as failures are not cached.
  EXPECT_EQ(layer.GetCalls(Op::kCreatePixelShader).size(), 4u);
}

// A mask without a variant, a request no descriptor meets, and blocks that are not a whole text with one
// final zero byte give -1 and reach nothing of the host.
TEST(CGcxGeneratedShaderTest, MissingVariantsAndBadBlocksCreateNothing) {
  CGcxRecordingLayer layer;
  CGcxTestManager manager(layer, 0x13);
  CGcxTestPixelShader family(manager,
                             {{0x00, 0x300, kPixelText, {{3, 1, 1, 1, 1}}}, {0x02, 0x300, kPixelText, {}}});
  uint32_t count = 7;
  const GcxShaderConstant* constants = nullptr;
  // The first four masks have no slot at all, while 0x01 is a supported mask for which this family
  // has no source. Both cases must look the same to the caller.
  for (uint32_t mask : {0x08u, 0x10u, 64u, 0xFFFFFFFFu, 0x01u}) {
    // Clearing the pointer proves that each request sets the unused map itself and does not leave
    // the one from the previous round.
    family.currentRegisterMap = nullptr;
    EXPECT_EQ(family.GetShaderWithConstants(mask, count, constants), -1) << mask;
    ASSERT_NE(family.currentRegisterMap, nullptr);
    EXPECT_TRUE(IsUnusedMap(family.currentRegisterMap)) << mask;
    EXPECT_EQ(count, 0u);
  }
  // Both sources need model 0x300, so a request for 0x200 finds no descriptor at or below it.
  EXPECT_EQ(family.LoadVariant(0x200, 0x00, count, constants), -1);
  EXPECT_TRUE(IsUnusedMap(family.currentRegisterMap));

  // The added zero byte makes this a well-formed block, so each of the three copies fails only
  // through its own change: a flipped byte near the end, a raised first byte, or three missing
  // bytes.
  std::vector<unsigned char> corrupt = MakeShaderBlock(kPixelText + std::string(1, '\0'));
  corrupt[corrupt.size() - 2] ^= 0x5A;
  std::vector<unsigned char> longer = MakeShaderBlock(kPixelText + std::string(1, '\0'));
  longer[0] += 1;
  std::vector<unsigned char> truncated = MakeShaderBlock(kPixelText + std::string(1, '\0'));
  truncated.resize(truncated.size() - 3);
  // The remaining blocks hold a text without a final zero, with two, or with one in the middle,
  // then five zero bytes and no bytes at all. The explicit lengths 8 and 11 are needed because a
  // string built from a plain literal would stop at its first zero.
  const std::vector<unsigned char> blocks[] = {corrupt,
                                               longer,
                                               truncated,
                                               MakeShaderBlock(kPixelText),
                                               MakeShaderBlock(std::string("ps_3_0\0\0", 8)),
                                               MakeShaderBlock(std::string("ps_3_0\0mov\0", 11)),
                                               std::vector<unsigned char>(5, 0),
                                               {}};
  for (const auto& block : blocks) {
    family.table.SetBlock(0, block);
    EXPECT_EQ(family.GetShaderWithConstants(0x00, count, constants), -1) << block.size();
    EXPECT_EQ(family.GetSlot(0).handle, -1);
    // The descriptor is found before its block is unpacked, so its one constant and its index 0
    // are reported even though no program results.
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(family.currentRegisterMap[0], 0);
  }
  EXPECT_TRUE(layer.GetCalls(Op::kCreatePixelShader).empty());
  EXPECT_EQ(Statistics(manager).pixelShaders, 0);
  // The other slot still works.
  EXPECT_NE(family.GetShader(0x02), -1);
}

TEST(CGcxGeneratedShaderTest, RenderRecordsStartEmpty) {
  const GcxRenderSetup setup;
  EXPECT_EQ(setup.blendMode, 1);
  EXPECT_FLOAT_EQ(setup.alphaReference, 0.0039215689f);
  EXPECT_FALSE(setup.alphaTest);
  // Shader handles start at -1 because 0 is a valid handle, the first one the recording layer
  // gives out.
  EXPECT_EQ(setup.pixelShader, -1);
  EXPECT_EQ(setup.vertexShader, -1);
  EXPECT_EQ(setup.samplerCount, 0);
  // The pointers start at the record's own storage, with the counts at 0, so a new record has
  // somewhere to write before anything larger is attached.
  EXPECT_EQ(setup.samplers, setup.samplerStorage);
  const GcxRenderData data;
  EXPECT_EQ(data.primitiveCount, 0);
  EXPECT_EQ(data.bindingCount, 0);
  EXPECT_EQ(data.bindings, data.bindingStorage);
  EXPECT_EQ(data.streams, data.streamStorage);
  EXPECT_EQ(data.streamCount, 0);
  EXPECT_EQ(data.indexBuffer, 0);
}

}  // namespace
}  // namespace glowcraft

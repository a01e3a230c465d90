// The generator's header reading, row expansion, input columns and shared data.
#include <gtest/gtest.h>

#include "tools/shadergen/CShaderGen.h"

// Follows one small vertex source through parsing, row expansion, column values, program text and
// generated C++.
TEST(ShaderGen, RowsExpandInOrderAndInputsFollowTheirBits) {
  const std::string text =
      "//! class CShdVS_Test\n//! kind vertex\n//! mask 0xF\n//! rows 0x200 0\n//! rows 0x300 0|1|2 0|8\n"
      "//! input fog c12 needs 8\n//! input palette c15 needs 3\n//! roles 1 - 0 -\nvoid main() {}\n";
  ShaderGen::Source source;
  std::string error;
  ASSERT_TRUE(ShaderGen::ParseSource(text, ".", &source, &error)) << error;
  const auto rows = ShaderGen::ExpandRows(source);
  // Row lines keep their order, and within a line the last set varies fastest: 0|1|2 with 0|8
  // gives 0, 8, 1, 9, 2, 10.
  const std::vector<std::pair<uint32_t, uint32_t>> expected = {{0, 0x200}, {0, 0x300}, {8, 0x300}, {1, 0x300},
                                                               {9, 0x300}, {2, 0x300}, {10, 0x300}};
  EXPECT_EQ(rows, expected);
  const auto variants = ShaderGen::BuildVariants(source);
  ASSERT_EQ(variants.size(), 7u);
  // Variant 4 is feature 9: bit 8 turns on fog at c12, and bit 1 is enough for palette, since one
  // bit of its needs value 3 will do. Feature 0 has neither, so both columns are -1.
  EXPECT_EQ(variants[4].constants, (std::vector<int32_t>{12, 15}));
  EXPECT_EQ(variants[0].constants, (std::vector<int32_t>{-1, -1}));
  // The first token is the Direct3D version token: 0xFFFE in the high half marks a vertex shader,
  // and the low half is the row's model.
  EXPECT_EQ(variants[0].tokens[0], 0xFFFE0200u);
  EXPECT_EQ(variants[1].tokens[0], 0xFFFE0300u);
  const std::string program = ShaderGen::VariantText(source, 9);
  // SKINNING is the low two bits, so 9 & 3 gives 1.
  EXPECT_NE(program.find("#define SKINNING 1\n"), std::string::npos);
  EXPECT_NE(program.find("#define IN_fog 12\n"), std::string::npos);
  // The source declares no lights input; VariantText adds the -1 define itself so that shared GLSL
  // can test the name.
  EXPECT_NE(program.find("#define IN_lights -1\n"), std::string::npos);

  // Identical variants of two classes share one array.
  ShaderGen::Source other = source;
  // The class name is not part of the program text, so renaming the copy leaves its tokens equal
  // to the first class's.
  other.className = "CShdVS_Other";
  std::string header, tables;
  ASSERT_TRUE(ShaderGen::WriteOutput({source, other}, &header, &tables, &error));
  // Seven distinct programs are numbered 0 to 6. The second class finds all of its own among them,
  // so no array 7 appears.
  EXPECT_NE(tables.find("kShdData6[]"), std::string::npos);
  EXPECT_EQ(tables.find("kShdData7[]"), std::string::npos);
  // Roles "1 - 0 -" fill the first and third getters; a role given as "-" gets no override in the
  // class.
  EXPECT_NE(header.find("int GetPaletteRegister() const override;"), std::string::npos);
  EXPECT_EQ(header.find("GetSpareRegister"), std::string::npos);
}

TEST(ShaderGen, ShiftedInputsMoveUpInTheVariantsWithTheirBits) {
  const std::string text =
      "//! class CShdVS_Shift\n//! kind vertex\n//! mask 0x1C\n//! rows 0x300 0|16 0|8 0|4\n"
      "//! input fog c11 needs 8\n//! input matrix c14 shift 8 3\n//! input both c17 needs 16 shift 8 3\n"
      "void main() {}\n";
  ShaderGen::Source source;
  std::string error;
  ASSERT_TRUE(ShaderGen::ParseSource(text, ".", &source, &error)) << error;
  const auto variants = ShaderGen::BuildVariants(source);
  ASSERT_EQ(variants.size(), 8u);
  // Columns are fog, matrix, both. With bit 8 set, matrix moves from 14 to 14 + 3 = 17, while both
  // also needs bit 16, so it is 17 at feature 16 and 20 at 24. Bit 4 changes no column, hence the
  // equal pairs.
  const int32_t expected[8][3] = {{-1, 14, -1}, {-1, 14, -1}, {11, 17, -1}, {11, 17, -1},
                                  {-1, 14, 17}, {-1, 14, 17}, {11, 17, 20}, {11, 17, 20}};
  for (int i = 0; i < 8; ++i) {
    // The sets 0|16, 0|8 and 0|4 count up in binary, so row i is feature 4 * i.
    EXPECT_EQ(variants[i].feature, uint32_t(i * 4));
    EXPECT_EQ(variants[i].constants, (std::vector<int32_t>(expected[i], expected[i] + 3))) << i;
  }
  EXPECT_NE(ShaderGen::VariantText(source, 8).find("#define IN_matrix 17\n"), std::string::npos);
}

TEST(ShaderGen, PixelSlotsFollowTheLightCode) {
  // Bits above the low four are ignored, so 0x17 counts as code 7 with 6 slots; 2 is not a known
  // code and gives 0.
  const int slots[][2] = {{0, 2}, {1, 3}, {3, 4}, {7, 6}, {15, 8}, {0x17, 6}, {2, 0}};
  for (const auto& s : slots) EXPECT_EQ(ShaderGen::LightSlots(uint32_t(s[0])), s[1]) << s[0];
}

TEST(ShaderGen, RegistersCanGrowWithTheSlotsAndDropOutWithBits) {
  const std::string text =
      "//! class CShdPS_Slots\n//! kind pixel\n//! mask 0x7F\n//! rows 0x300 0|1|3|7|15 0|0x10 0|0x40\n"
      "//! input spot c0 perslot 2 off 0x10\n//! input specular c2 perslot 4\n//! input sky c0 perslot 4 off "
      "0x40\n"
      "//! input map s2 needs 0x40\n//! input spare -\nvoid main() {}\n";
  ShaderGen::Source source;
  std::string error;
  ASSERT_TRUE(ShaderGen::ParseSource(text, ".", &source, &error)) << error;
  const auto variants = ShaderGen::BuildVariants(source);
  ASSERT_EQ(variants.size(), 20u);
  // Light codes 0, 1, 3, 7, 15 hold 2, 3, 4, 6, 8 slots.
  const int slots[5] = {2, 3, 4, 6, 8};
  // Each light code takes four consecutive rows, with 0x40 varying fastest: offset 0 is plain, 1
  // has 0x40 and 2 has 0x10.
  for (int code = 0; code < 5; ++code) {
    const int n = slots[code];
    // A register is its base plus perslot times n: with 8 slots, spot is 0 + 2 * 8 = 16, specular
    // 2 + 4 * 8 = 34 and sky 0 + 4 * 8 = 32.
    const int32_t plain[5] = {2 * n, 4 * n + 2, 4 * n, -1, -1};
    const int32_t noSpot[5] = {-1, 4 * n + 2, 4 * n, -1, -1};
    // Bit 0x40 swaps two inputs: it switches sky off and meets the needs of map, which becomes
    // sampler 2.
    const int32_t mapped[5] = {2 * n, 4 * n + 2, -1, 2, -1};
    EXPECT_EQ(variants[code * 4].constants, std::vector<int32_t>(plain, plain + 5)) << code;
    EXPECT_EQ(variants[code * 4 + 2].constants, std::vector<int32_t>(noSpot, noSpot + 5)) << code;
    EXPECT_EQ(variants[code * 4 + 1].constants, std::vector<int32_t>(mapped, mapped + 5)) << code;
  }
  EXPECT_NE(ShaderGen::VariantText(source, 15).find("#define IN_spot 16\n"), std::string::npos);
  EXPECT_NE(ShaderGen::VariantText(source, 0x10).find("#define IN_spare -1\n"), std::string::npos);
}

TEST(ShaderGen, The0x20VariantsCanHoldFewerSlots) {
  const std::string text =
      "//! class CShdPS_Test\n//! kind pixel\n//! mask 0x7F\n//! rows 0x300 7|15 0|0x20\n"
      "//! input slots slots\n//! slots20 6\n//! roles - - - 0\nvoid main() {}\n";
  ShaderGen::Source source;
  std::string error;
  ASSERT_TRUE(ShaderGen::ParseSource(text, ".", &source, &error)) << error;
  const auto variants = ShaderGen::BuildVariants(source);
  ASSERT_EQ(variants.size(), 4u);
  // The cap lowers a count but does not raise it: code 7 has 6 slots with or without 0x20, while
  // code 15 drops from 8 to 6 at 0x2F.
  const int32_t expected[4] = {6, 6, 8, 6};  // 7, 0x27, 15, 0x2F
  for (int i = 0; i < 4; ++i) EXPECT_EQ(variants[i].constants[0], expected[i]) << variants[i].feature;
  EXPECT_NE(ShaderGen::VariantText(source, 0x2F).find("#define LIGHT_SLOTS 6\n"), std::string::npos);
  EXPECT_NE(ShaderGen::VariantText(source, 0x0F).find("#define LIGHT_SLOTS 8\n"), std::string::npos);
}

TEST(ShaderGen, VariantsDifferingOnlyInSameBitsShareOneArray) {
  const std::string text =
      "//! class CShdPS_Test\n//! kind pixel\n//! mask 0x20\n//! rows 0x200 0\n//! rows 0x300 0\n"
      "//! rows 0x200 0x20\n//! rows 0x300 0x20\n//! same 0x20\nvoid main() { oC0 = pc[0]; }\n";
  ShaderGen::Source source;
  std::string error;
  ASSERT_TRUE(ShaderGen::ParseSource(text, ".", &source, &error)) << error;
  const auto variants = ShaderGen::BuildVariants(source);
  ASSERT_EQ(variants.size(), 4u);
  // The same bits are masked out for the program text alone; the variant's feature, and so its
  // table row, keeps 0x20.
  EXPECT_EQ(variants[2].feature, 0x20u);
  EXPECT_EQ(variants[0].tokens, variants[2].tokens);
  EXPECT_EQ(variants[1].tokens, variants[3].tokens);
  // The model is part of the tokens, so equal text built for 0x200 and 0x300 still gives two
  // arrays, kShdData0 and kShdData1.
  EXPECT_NE(variants[0].tokens, variants[1].tokens);
  std::string header, tables;
  ASSERT_TRUE(ShaderGen::WriteOutput({source}, &header, &tables, &error, "game/game/CGameShaders.h"));
  EXPECT_NE(tables.find("#include \"game/game/CGameShaders.h\""), std::string::npos);
  EXPECT_NE(tables.find("kShdData1[]"), std::string::npos);
  EXPECT_EQ(tables.find("kShdData2[]"), std::string::npos);
  // Without the line each variant has code of its own.
  ShaderGen::Source plain = source;
  plain.sameBits = 0;
  // Unmasked, FEATURES is defined as 0x20 instead of 0x0, and that difference in text is enough to
  // make the tokens differ.
  EXPECT_NE(ShaderGen::BuildVariants(plain)[0].tokens, ShaderGen::BuildVariants(plain)[2].tokens);
}

TEST(ShaderGen, MalformedHeadersAreRefused) {
  // An entry spoils one thing in an otherwise complete header, so a refusal can be put down to
  // that fault. Keep new entries that way.
  const char* const bad[] = {
      "//! kind vertex\n//! rows 0x300 0\n",                                        // no class
      "//! class A\n//! kind fragment\n//! rows 0x300 0\n",                         // unknown kind
      "//! class A\n//! kind pixel\n//! rows 0x100 0\n",                            // unknown model
      "//! class A\n//! kind pixel\n//! rows 0x300 0|x\n",                          // bad value
      "//! class A\n//! kind pixel\n//! rows 0x300 0\n//! input t q3\n",            // bad input
      "//! class A\n//! kind pixel\n//! rows 0x300 0\n//! input t c3 shift 8\n",    // shift without count
      "//! class A\n//! kind pixel\n//! rows 0x300 0\n//! input t s3 shift 8 3\n",  // sampler shifted
      "//! class A\n//! kind pixel\n//! rows 0x300 0\n//! input t c3 needs 8 needs 4\n",  // twice
      "//! class A\n//! kind pixel\n//! rows 0x300 0\n//! input t c3 shift 0 3\n",        // no bits
      "//! class A\n//! kind pixel\n//! rows 0x300 0\n//! input t s3 perslot 2\n",        // sampler per slot
      "//! class A\n//! kind pixel\n//! rows 0x300 0\n//! input t c3 off 0\n",            // no bits
      "//! class A\n//! kind pixel\n//! rows 0x300 0\n//! roles 0 - - -\n",  // role without column
      "//! class A\n//! kind pixel\n//! rows 0x300 0\n//! same 0\n",         // no bits
      "//! class A\n//! kind pixel\n//! rows 0x300 0\n#include \"Missing.glsl\"\n",
      "//! class A\n//! kind pixel\n",  // no rows
  };
  // The folder does not exist, which matters for the Missing.glsl entry alone: includes are read
  // after the header has passed its checks. The role entry also fails late, because columns are
  // compared with the inputs once all lines are read.
  for (const char* text : bad) {
    ShaderGen::Source source;
    // A fresh string per entry keeps an earlier message from satisfying the check that an error
    // was reported.
    std::string error;
    EXPECT_FALSE(ShaderGen::ParseSource(text, "/nonexistent", &source, &error)) << text;
    EXPECT_FALSE(error.empty());
  }
}

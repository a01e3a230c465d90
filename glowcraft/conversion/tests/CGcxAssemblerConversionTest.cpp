/*
 * Checks the part of the conversion that is common to the target languages: the keyword tables,
 * the reading and splitting of operands, and the driver that walks the text. A recording subclass
 * stands in for a real converter and writes down each call it gets, so the expected strings show
 * ids, operands and order directly. The driver's rule that follows from the cases is that an
 * instruction takes a fixed number of operands wherever the lines end, and that unknown text is
 * recorded token by token until the text is used up.
 */
#include "glowcraft/conversion/CGcxAssemblerConversion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace glowcraft {
namespace {

// Writes each statement the driver hands on as one line: "I<id>" and its operands, or "D<id>" and its
// register; header and footer as "H" and "F".
class CRecordingConversion : public CGcxAssemblerConversion {
 public:
  explicit CRecordingConversion(const std::string& text) : CGcxAssemblerConversion(text, nullptr, 0) {
    // Convert calls the virtual methods below, so it has to run from this constructor; during the
    // base constructor the overrides would not be in effect yet.
    Convert();
  }

 protected:
  void WriteHeader() override { output += "H\n"; }
  void WriteFooter() override { output += "F\n"; }
  // An operand that is missing or empty still gets its bar, so 'mov r0' shows up as I0|r0| with
  // nothing after the last bar.
  void ConvertInstruction(int32_t id, const std::vector<std::string>& operands) override {
    output += "I" + std::to_string(id);
    for (const std::string& operand : operands) output += "|" + operand;
    output += "\n";
  }
  void ConvertDeclaration(int32_t id, const std::string& registerName) override {
    output += "D" + std::to_string(id) + "|" + registerName + "\n";
  }
};

TEST(CGcxAssemblerConversionTest, TablesHoldTheIdsAndOperandCounts) {
  // The position in this list is the id, and counts below runs parallel to it. Inserting a keyword
  // in the middle would shift the ids the converters' tables are keyed by.
  const char* names[] = {"mov",    "def",    "mul",      "exp",    "log",  "rsq", "rcp",  "add",
                         "mad",    "slt",    "sge",      "frc",    "min",  "max", "dp3",  "dp4",
                         "dst",    "abs",    "vs_1_1",   "sincos", "nrm",  "lrp", "mova", "dcl",
                         "dcl_2d", "dcl_3d", "dcl_cube", "tex",    "texld"};
  const int32_t counts[] = {2, 5, 3, 2, 2, 2, 2, 3, 4, 3, 3, 2, 3, 3, 3,
                            3, 3, 2, 0, 4, 2, 4, 2, 1, 1, 1, 1, 1, 3};
  for (int32_t id = 0; id <= 28; ++id) {
    EXPECT_EQ(FindKeyword(CGcxAssemblerConversion::kInstructionKeywords, names[id]), id) << names[id];
    EXPECT_EQ(CGcxAssemblerConversion::GetOperandCount(id), counts[id]) << names[id];
  }
  // Other spellings must be found too, but the id they lead to is not checked here.
  for (const char* alias : {"expp", "vs_2_0", "ps_1_1", "ps_2_0", "MOV"})
    EXPECT_NE(FindKeyword(CGcxAssemblerConversion::kInstructionKeywords, alias), -1) << alias;
  for (const char* absent : {"vs_3_0", "ps_3_0", "mul_sat"})
    EXPECT_EQ(FindKeyword(CGcxAssemblerConversion::kInstructionKeywords, absent), -1) << absent;
  // Ids outside the table have no operands; 29 is the first past the end.
  EXPECT_EQ(CGcxAssemblerConversion::GetOperandCount(-1), 0);
  EXPECT_EQ(CGcxAssemblerConversion::GetOperandCount(29), 0);

  const char* declarations[] = {
      "dcl_position",      "dcl_normal",       "dcl_binormal",     "dcl_tangent",      "dcl_color",
      "dcl_color1",        "dcl_texcoord",     "dcl_texcoord1",    "dcl_texcoord2",    "dcl_texcoord3",
      "dcl_texcoord4",     "dcl_texcoord5",    "dcl_texcoord6",    "dcl_texcoord7",    "dcl_blendweight",
      "dcl_blendweight1",  "dcl_blendweight2", "dcl_blendweight3", "dcl_blendindices", "dcl_blendindices1",
      "dcl_blendindices2", "dcl_blendindices3"};
  for (int32_t id = 0; id <= 21; ++id)
    EXPECT_EQ(FindKeyword(CGcxAssemblerConversion::kDeclarationKeywords, declarations[id]), id);

  const char* outputs[] = {"oPos", "oD0", "oD1", "oT0", "oT1",  "oT2", "oT3",
                           "oT4",  "oT5", "oT6", "oT7", "oFog", "oC0", "oC1"};
  for (int32_t id = 0; id <= 13; ++id) {
    std::string name;
    EXPECT_TRUE(CGcxAssemblerConversion::GetOutputRegisterName(id, name));
    EXPECT_EQ(name, outputs[id]);
  }
  // A preset value shows that an unknown id leaves the caller's string untouched.
  std::string unnamed = "kept";
  EXPECT_FALSE(CGcxAssemblerConversion::GetOutputRegisterName(14, unnamed));
  EXPECT_EQ(unnamed, "kept");
}

TEST(CGcxAssemblerConversionTest, OperandsAreReadSplitAndIndexed) {
  {
    // The blank in front of the comma makes the second read return an empty operand, which still
    // counts as a success. A line break separates like a blank, so mov is read as an operand too.
    // False comes at the end of the text, with the operand cleared.
    CBaseStringParser parser(" r0.xyz , c1\nmov", false);
    std::string operand;
    EXPECT_TRUE(CGcxAssemblerConversion::ReadOperand(parser, operand));
    EXPECT_EQ(operand, "r0.xyz");
    EXPECT_TRUE(CGcxAssemblerConversion::ReadOperand(parser, operand));
    EXPECT_EQ(operand, "");
    EXPECT_TRUE(CGcxAssemblerConversion::ReadOperand(parser, operand));
    EXPECT_EQ(operand, "c1");
    EXPECT_TRUE(CGcxAssemblerConversion::ReadOperand(parser, operand));
    EXPECT_EQ(operand, "mov");
    EXPECT_FALSE(CGcxAssemblerConversion::ReadOperand(parser, operand));
    EXPECT_EQ(operand, "");
  }
  // The suffix starts at the first dot outside brackets: c5[a0.x].w keeps the inner dot in its
  // name. A number is split the same way, 1.500000 into 1 and .500000, so its parts must be joined
  // again to get the value. A minus is taken out wherever it stands and is reported once.
  const struct {
    const char* operand;
    const char* name;
    const char* negation;
    const char* suffix;
  } splits[] = {{"-r1.xyz", "r1", "-", ".xyz"},   {"c5[a0.x].w", "c5[a0.x]", "", ".w"},
                {"1.500000", "1", "", ".500000"}, {"-c2.x", "c2", "-", ".x"},
                {"r-1-", "r1", "-", ""},          {"", "", "", ""}};
  for (const auto& s : splits) {
    CBaseStringParser parser(s.operand, false);
    // Filled beforehand, so a part that the split fails to clear is noticed.
    std::string name = "x", negation = "x", suffix = "x";
    EXPECT_TRUE(CGcxAssemblerConversion::SplitOperand(parser, name, negation, suffix));
    EXPECT_EQ(name, s.name) << s.operand;
    EXPECT_EQ(negation, s.negation) << s.operand;
    EXPECT_EQ(suffix, s.suffix) << s.operand;
  }
  // The number after c moves behind the address register, with an offset of 0 written out. The
  // last case shows that the closing bracket is not needed.
  EXPECT_EQ(CGcxAssemblerConversion::MakeIndexExpression("c5[a0.x]"), "A0.x+5");
  EXPECT_EQ(CGcxAssemblerConversion::MakeIndexExpression("c12"), "12");
  EXPECT_EQ(CGcxAssemblerConversion::MakeIndexExpression("c0[a0.x"), "A0.x+0");

  // Of two rows with id 3 the first wins, and the row with id -1 ends the table, so id 7 behind it
  // is not found.
  const GcxConversionEntry table[] = {
      {3, "a", 0, 0}, {5, "b", 0, 0}, {3, "c", 0, 0}, {-1, nullptr, 0, 0}, {7, "d", 0, 0}};
  EXPECT_STREQ(CGcxAssemblerConversion::FindConversionEntry(table, 3)->text, "a");
  EXPECT_EQ(CGcxAssemblerConversion::FindConversionEntry(table, 7), nullptr);
}

TEST(CGcxAssemblerConversionTest, TheDriverHandsOnEveryStatement) {
  // Comments, declaration masks, a leading plus, bytes outside ASCII and model 3.0 version lines
  // vanish without a record. Ids below D are those of the declaration table, which counts from 0
  // separately: dcl_position is D0, while dcl_2d is an instruction, I24.
  const struct {
    const char* text;
    const char* statements;
  } cases[] = {
      {"", ""},
      {"MOV r0, v0", "I0|r0|v0\n"},
      {"+mov r0.a, r1", "I0|r0.a|r1\n"},
      {"vs_1_1\n", "I18\n"},
      {"vs_3_0\nmov r0, r1", "I0|r0|r1\n"},
      {"dcl_position v0\ndcl_2d s0", "D0|v0\nI24|s0\n"},
      {"mov r0", "I0|r0|\n"},
      {"dcl_texcoord v1.xy\nmov r0, v1", "D6|v1\nI0|r0|v1\n"},
      {"// a comment, with commas\n; another\nmov r0, r1 // after", "I0|r0|r1\n"},
      {"\x80\xff mov r0, r1", "I0|r0|r1\n"},
  };
  for (const auto& c : cases) {
    CRecordingConversion conversion(c.text);
    EXPECT_EQ(conversion.output, std::string("H\n") + c.statements + "F\n") << c.text;
    EXPECT_TRUE(conversion.IsComplete()) << c.text;
  }
}

// Text no statement can start with is stepped over and named; the conversion always ends.
TEST(CGcxAssemblerConversionTest, StrayTextIsSkippedAndRecorded) {
  // In the fourth case mad wants four operands and finds three on its line, so it takes mov from
  // the next one; r3, the comma and r4 can start no statement and are recorded singly. A lone plus
  // is dropped silently, but a comma after it is recorded.
  const struct {
    const char* text;
    const char* statements;
    std::vector<std::string> untranslated;
  } cases[] = {
      {", mov r0, r1", "I0|r0|r1\n", {","}},
      {"mul_sat r0, r1, r2", "", {"mul_sat", "r0", ",", "r1", ",", "r2"}},
      {"/ .x", "", {"/", ".", "x"}},
      // Operands are not bound to lines: the next line's word is the fourth operand, the rest is left over.
      {"mad r0, r1, r2\nmov r3, r4", "I8|r0|r1|r2|mov\n", {"r3", ",", "r4"}},
      {"dcl_position", "D0|\n", {}},
      {"+", "", {}},
      {"+,", "", {","}},
  };
  for (const auto& c : cases) {
    CRecordingConversion conversion(c.text);
    EXPECT_EQ(conversion.output, std::string("H\n") + c.statements + "F\n") << c.text;
    EXPECT_EQ(conversion.GetUntranslated(), c.untranslated) << c.text;
    EXPECT_EQ(conversion.IsComplete(), c.untranslated.empty()) << c.text;
  }
}

}  // namespace
}  // namespace glowcraft

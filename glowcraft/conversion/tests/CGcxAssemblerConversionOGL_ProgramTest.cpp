// The ARB fragment and vertex program converters and the vertex program 1.1 converter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "glowcraft/conversion/CGcxAssemblerConversionOGL_ARB_FP10.h"
#include "glowcraft/conversion/CGcxAssemblerConversionOGL_ARB_VP10.h"
#include "glowcraft/conversion/CGcxAssemblerConversionOGL_VP11.h"

namespace glowcraft {
namespace {

// What a vertex version line expands to, tabs and trailing blanks included, since the comparison
// is exact. It declares R0 to R8, A0 and c[0] to c[95], which is why r9, a1 and c96 are
// untranslated further down.
const std::string kVertexVersion =
    "!!ARBvp1.0 \nTEMP R0, R1, R2, R3, R4, R5, R6, R7, R8;\nADDRESS A0; \t\t\t\t\t\t  \n"
    "PARAM c[96] = {program.env[0..95]};\n\n";
// The ATTRIB lines declare v0 and v1 under their assembly names, so a fragment case can read them
// without a dcl line and finds them unchanged in the output.
const std::string kFragmentVersion =
    "!!ARBfp1.0 \nATTRIB v0 = fragment.color.primary;\nATTRIB v1 = fragment.color.secondary;\n"
    "TEMP R0, R1, R2, R3, R4;\nPARAM c[16] = {program.local[0..15]};\n\n";
// The assembly leaves its colour in r0 and the footer moves it to the result. It is written even
// when the text is empty.
const std::string kFragmentFooter = "MOV result.color, R0;\nEND\n";

enum class Form { kFragment, kVertex, kVP11 };

// Holds copies, because the converter that owns the originals ends with ConvertAs.
struct Result {
  std::string output;
  std::vector<std::string> untranslated;
};

// Each converter has finished when its constructor returns, so output and list can be read at
// once. The branches repeat themselves because the three converters are separate types.
Result ConvertAs(Form form, const std::string& text) {
  if (form == Form::kFragment) {
    CGcxAssemblerConversionOGL_ARB_FP10 c(text);
    return {c.output, c.GetUntranslated()};
  }
  if (form == Form::kVertex) {
    CGcxAssemblerConversionOGL_ARB_VP10 c(text);
    return {c.output, c.GetUntranslated()};
  }
  CGcxAssemblerConversionOGL_VP11 c(text);
  return {c.output, c.GetUntranslated()};
}

TEST(CGcxAssemblerConversionOGL_ProgramTest, CompleteTextsGiveTheirPrograms) {
  // In 'mov r1, -c5[a0.x].w' the sign stays in front, the offset moves behind the address register
  // and the suffix is kept, giving -c[A0.x+5].w. A move into a0 becomes ARL. The plus of a paired
  // '+mov' is dropped. Two tex lines for t1 load twice but declare the temporary once, as a second
  // TEMP of that name would be an error.
  const struct {
    Form form;
    const char* text;
    std::string program;
  } cases[] = {
      {Form::kVertex, "vs_1_1\ndcl_position v0\ndp4 oPos.x, v0, c0\n",
       kVertexVersion + "DP4 result.position.x, vertex.position, c[0];\nEND\n"},
      {Form::kVertex, "vs_1_1\nmov a0.x, r1.x\nmov r0, c0[a0.x]\nmov r1, -c5[a0.x].w",
       kVertexVersion + "ARL A0.x, R1.x;\nMOV R0, c[A0.x+0];\nMOV R1, -c[A0.x+5].w;\nEND\n"},
      {Form::kVertex, "vs_1_1\ndcl_color v5\nmov oD0, v5",
       kVertexVersion + "MOV result.color.primary, vertex.color.primary;\nEND\n"},
      // A second declaration of a register never wins.
      {Form::kVertex, "vs_1_1\ndcl_position v0\ndcl_normal v0\nmov oT7, v0\nmov oFog, r8.x",
       kVertexVersion + "MOV result.texcoord[7], vertex.position;\nMOV result.fogcoord, R8.x;\nEND\n"},
      // Literal constants are named parameters; relative reads stay on the array.
      {Form::kVertex, "vs_1_1\ndef c3, 1.0, 0.5, 0, 1e-5\nmov r0, c3\nmov r1, c3[a0.x]",
       kVertexVersion + "PARAM c3 = {1.0, 0.5, 0, 1e-5};\nMOV R0, c3;\nMOV R1, c[A0.x+3];\nEND\n"},
      {Form::kFragment, "ps_1_1\ntex t0\nmul r0, t0, v0\n",
       kFragmentVersion + "TEMP t0;\nTEX t0, fragment.texcoord[0], texture[0], 2D;\nMUL R0, t0, v0;\n" +
           kFragmentFooter},
      {Form::kFragment, "ps_1_1\ndef c0, 1.0, 0.5, 0, 1\nmov r0, c0\n+mov r0.a, v1.a",
       kFragmentVersion + "PARAM c0 = {1.0, 0.5, 0, 1};\nMOV R0, c0;\nMOV R0.a, v1.a;\n" + kFragmentFooter},
      {Form::kFragment, "ps_1_1\ntex t1\ntex t1\nmov r0, t1",
       kFragmentVersion +
           "TEMP t1;\nTEX t1, fragment.texcoord[1], texture[1], 2D;\nTEX t1, fragment.texcoord[1], "
           "texture[1], 2D;\n"
           "MOV R0, t1;\n" +
           kFragmentFooter},
      {Form::kVP11, "vs_1_1\ndcl_position v0\ndcl_normal v3\ndp4 oPos.x, v0, c0\nmov oD0, v3",
       "!!VP1.1 \nDP4 o[HPOS].x, v[OPOS], c[0];\nMOV o[COL0], v[NRML];\nEND\n"},
      {Form::kVP11, "vs_1_1\nmov a0.x, r2.w\nmov r11, c4[a0.x]\nmov oT7, -c95.x",
       "!!VP1.1 \nARL A0.x, R2.w;\nMOV R11, c[A0.x+4];\nMOV o[TEX7], -c[95].x;\nEND\n"},
      // Comments, a declaration's mask and a model 3.0 version line are no statements.
      {Form::kVertex, "vs_1_1 // x\n; x\ndcl_texcoord v1.xy\nvs_3_0\nmov oT0, v1",
       kVertexVersion + "MOV result.texcoord[0], vertex.texcoord[0];\nEND\n"},
  };
  for (const auto& c : cases) {
    // Output and list are checked separately: a program can look right and still have a statement
    // recorded against it.
    const Result result = ConvertAs(c.form, c.text);
    EXPECT_EQ(result.output, c.program) << c.text;
    EXPECT_TRUE(result.untranslated.empty()) << c.text << "\n"
                                             << (result.untranslated.empty() ? "" : result.untranslated[0]);
  }
}

// What cannot be translated is named; the text written for the rest stays as the tables give it.
TEST(CGcxAssemblerConversionOGL_ProgramTest, UntranslatedStatementsAreNamed) {
  // Operands are counted, not bound to lines. 'def c0, 1, 2, 3' lacks its fifth operand and takes
  // the mov of the next line, so the record reads 'def c0, 1, 2, 3, mov' and r0, the comma and r1
  // are left as stray tokens. A refused def or tex writes nothing, whereas a line with an
  // uncovered operand is still written. 'missing version line' comes last in its lists because the
  // footer adds it after the statements. Vertex program 1.1 writes a DEF line but records it,
  // having no form for literals.
  const struct {
    Form form;
    const char* text;
    std::string program;
    std::vector<std::string> untranslated;
  } cases[] = {
      {Form::kVertex,
       "vs_1_1\nmad r0, -r1, c2, v3",
       kVertexVersion + "MAD R0, -R1, c[2], v3;\nEND\n",
       {"mad r0, -r1, c2, v3"}},
      {Form::kVertex,
       "vs_1_1\nsincos r0.xy, r1.x, c1, c2\ndcl_blendindices v4",
       kVertexVersion + "END\n",
       {"sincos r0.xy, r1.x, c1, c2", "dcl_blendindices v4"}},
      {Form::kVertex,
       "vs_1_1\nmul_sat r0, r1, r2",
       kVertexVersion + "END\n",
       {"mul_sat", "r0", ",", "r1", ",", "r2"}},
      {Form::kVertex,
       "dp4 oPos.x, v0, c0",
       "DP4 result.position.x, v0, c[0];\nEND\n",
       {"dp4 oPos.x, v0, c0", "missing version line"}},
      // No texture registers, no second address register, no temporary past R8, no oC1 in a vertex program.
      {Form::kVertex,
       "vs_1_1\nmov oT0, t0\nmov r0, c0[a1.x]\nmov r9, r0\nmov oC1, r0\nmov r0, c96",
       kVertexVersion + "MOV result.texcoord[0], t0;\nMOV R0, c[A1.x+0];\nMOV R9, R0;\nMOV oC1, R0;\nMOV R0, "
                        "c[96];\nEND\n",
       {"mov oT0, t0", "mov r0, c0[a1.x]", "mov r9, r0", "mov oC1, r0", "mov r0, c96"}},
      {Form::kVertex,
       "vs_1_1\ndef c0, 1, 2, 3\nmov r0, r1\ndef c1, 1, 2, x, 4\ndef c2[a0.x], 1, 2, 3, 4",
       kVertexVersion + "END\n",
       {"def c0, 1, 2, 3, mov", "r0", ",", "r1", "def c1, 1, 2, x, 4", "def c2[a0.x], 1, 2, 3, 4"}},
      {Form::kFragment,
       "ps_1_1\ntexld r0, t0, s0\ntex r0\ntex t9\ntex t\nmov r0, t2",
       kFragmentVersion + "MOV R0, t2;\n" + kFragmentFooter,
       {"texld r0, t0, s0", "tex r0", "tex t9", "tex t", "mov r0, t2"}},
      {Form::kVP11,
       "vs_1_1\ndef c0, 1, 0, 0, 1\nmov r12, c0",
       "!!VP1.1 \nDEF c[0], 1, 0, 0, 1;\nMOV R12, c[0];\nEND\n",
       {"def c0, 1, 0, 0, 1", "mov r12, c0"}},
      {Form::kVP11, "mov r0, r1", "MOV R0, R1;\nEND\n", {"mov r0, r1", "missing version line"}},
      {Form::kFragment, "", kFragmentFooter, {"missing version line"}},
  };
  for (const auto& c : cases) {
    const Result result = ConvertAs(c.form, c.text);
    EXPECT_EQ(result.output, c.program) << c.text;
    // The order counts as well: entries stand in the order in which the converter met them.
    EXPECT_EQ(result.untranslated, c.untranslated) << c.text;
  }
}

}  // namespace
}  // namespace glowcraft

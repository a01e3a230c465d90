/*
 * Feeds short assembly texts to the GLSL converter and compares what comes out character by
 * character, so a changed blank or line order fails as well. Check joins the expected program from
 * the declarations, a fixed header, the body and the closing brace, and also tests whether the
 * conversion counts as complete. Constant records are passed in for sincos, which is translated
 * only when its two vectors are known at conversion time. The last test looks at the list of
 * untranslated statements alone and ignores the output.
 */
#include "glowcraft/conversion/CGcxAssemblerConversionOGL_GLSL.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace glowcraft {
namespace {

// Written even for an empty text without a version line. The sizes match the limits tested below:
// c256, r9 and a3 are refused in a vertex shader.
const std::string kVertexHeader =
    "uniform vec4 globalConstTable[256];\nvoid main(void){\nvec4 R0,R1,R2,R3,R4,R5,R6,R7,R8;\nivec4 "
    "A0,A1,A2;\n";
// The pixel table ends at c223 and the temporaries at R5, so c224 and r6 are refused.
const std::string kFragmentHeader =
    "uniform vec4 pixelConstTable[224];\nvoid main(void){\nvec4 R0,R1,R2,R3,R4,R5;\nivec4 A0,A1,A2;\n";

// The two vectors as the sincos macro's constants hold them.
const std::vector<GcxShaderConstant> kSinCosRecords = {
    {10, -1.5500992e-6f, -2.1701389e-5f, 0.0026041667f, 0.00026041668f},
    {11, -0.020833334f, -0.125f, 1.0f, 0.5f}};

// A body that starts with a line break comes from a model 2.0 version line, which leaves an empty
// line behind; a model 3.0 version line leaves nothing.
struct Case {
  bool vertex;
  const char* text;
  std::string declarations;  // in front of the header
  std::string body;          // after the header, before "}\n"
};

// The output is compared for incomplete conversions too, so the cases also fix which lines are
// still written when a statement fails.
void Check(const Case& c, const std::vector<GcxShaderConstant>& records, bool complete) {
  CGcxAssemblerConversionOGL_GLSL conversion(c.text, c.vertex, records.empty() ? nullptr : records.data(),
                                             uint32_t(records.size()));
  EXPECT_EQ(conversion.output, c.declarations + (c.vertex ? kVertexHeader : kFragmentHeader) + c.body + "}\n")
      << c.text;
  EXPECT_EQ(conversion.IsComplete(), complete) << c.text;
  // Names the first statement that failed; the list is not empty here because the conversion is
  // incomplete.
  if (complete && !conversion.IsComplete()) ADD_FAILURE() << conversion.GetUntranslated()[0];
}

TEST(CGcxAssemblerConversionOGL_GLSLTest, StatementsBecomeAssignments) {
  // The destination mask picks the source components by position. In 'mov r0.xz, r1.yzw' the
  // source counts as yzww, x takes its first place and z its third, which gives R1.yw. A short
  // swizzle repeats its last component, so r1.x becomes xxxx and r1.xy becomes xyyy. Scalar
  // instructions such as rsq read w when the source has no swizzle, and a full destination gets
  // the scalar wrapped in vec4.
  const Case cases[] = {
      {false, "ps_2_0\ndcl_2d s0\ntexld r0, t0, s0\nmul r0, r0, v0\nmov oC0, r0", "uniform sampler2D s0;\n",
       "\nR0 = texture2D(s0, gl_TexCoord[0].st);\nR0 = R0 * gl_Color;\ngl_FragColor = R0;\n"},
      {true, "vs_2_0\ndcl_position v0\ndp4 oPos.x, v0, c0\ndp3 oPos.y, v0, c1", "",
       "\ngl_Position.x = dot(gl_Vertex, globalConstTable[0]);\n"
       "gl_Position.y = dot(gl_Vertex.xyz, globalConstTable[1].xyz);\n"},
      {true, "mov r0.xyz, c4\nmov r0, c4\nmov r0.w, r1\nmov r0, r1.x\nmov r0.xz, r1.yzw\nmov r1, c5[a0.x]",
       "",
       "R0.xyz = globalConstTable[4].xyz;\nR0 = globalConstTable[4];\nR0.w = R1.w;\nR0 = R1.xxxx;\n"
       "R0.xz = R1.yw;\nR1 = globalConstTable[A0.x+5];\n"},
      {true,
       "mad r0, r1, r2, -r3\nmad r0.xy, r1, r2, -r3\nmad r0, r1, r2, r3\nadd r0, r1, c3\nmul r0.x, -r1.y, r2",
       "",
       "R0 = R1 * R2-R3;\nR0.xy = R1.xy * R2.xy-R3.xy;\nR0 = R1 * R2+R3;\nR0 = R1 + globalConstTable[3];\n"
       "R0.x = -R1.y * R2.x;\n"},
      {true, "max r0.x, r1.y, c2.yzw\nmin r0, r1, r2\nabs r0.yz, r1\nfrc r0, r1.xy", "",
       "R0.x = max(R1.y, globalConstTable[2].y);\nR0 = min(R1, R2);\nR0.yz = abs(R1.yz);\nR0 = "
       "fract(R1.xyyy);\n"},
      {true, "rcp r0.x, r1.w\nrcp r0, r1.x\nrsq r0.xy, r1\nexp r0.x, r1.z\nlog r0.x, r1.y\ndp4 r0, r1, r2",
       "",
       "R0.x = 1.0/(R1.w);\nR0 = vec4(1.0/(R1.x));\nR0.xy = vec2(inversesqrt(R1.w));\nR0.x = exp2(R1.z);\n"
       "R0.x = log2(abs(R1.y));\nR0 = vec4(dot(R1, R2));\n"},
      {true, "slt r0, r1, r2\nslt r0.x, r1, r2\nsge r0.xy, r1, c0", "",
       "R0 = vec4(lessThan(R1, R2));\nR0.x = (R1.x < R2.x) ? 1.0 : 0.0;\n"
       "R0.xy = vec2(greaterThanEqual(R1.xy, globalConstTable[0].xy));\n"},
      {true,
       "mova a0.x, r1.x\nmov a0.x, c4.x\nlrp r0, r1, r2, r3\nnrm r0, r1\nnrm r0.xyz, -r1\ndst r0, r1, r2", "",
       "A0.x = int(floor(R1.x + 0.5));\nA0.x = int(floor(globalConstTable[4].x + 0.5));\nR0 = mix(R3, R2, "
       "R1);\n"
       "R0 = R1 / length(R1.xyz);\nR0.xyz = -R1.xyz / length(-R1.xyz);\nR0 = vec4(1.0, R1.y * R2.y, R1.z, "
       "R2.w);\n"},
      // Literal constants are named in front of the program; relative reads stay on the array.
      {true, "def c3, 1.0, -0.5, 0, 1e-5\nmov r0, c3.x\nmov r1, c3[a0.x]",
       "const vec4 c3 = vec4(1.0, -0.5, 0, 1e-5);\n", "R0 = c3.xxxx;\nR1 = globalConstTable[A0.x+3];\n"},
      {false,
       "ps_2_0\ndcl t1\ndcl_2d s0\ndcl_cube s1\nmov r0, t1.x\ntexld r1, r0, s0\ntexld r2, t1, s1\nmov oC0, "
       "c223",
       "uniform sampler2D s0;\nuniform samplerCube s1;\n",
       "\nR0 = gl_TexCoord[1].xxxx;\nR1 = texture2D(s0, R0.xy);\nR2 = textureCube(s1, gl_TexCoord[1].stp);\n"
       "gl_FragColor = pixelConstTable[223];\n"},
      // Comments, declaration masks and model 3.0 version lines are no statements.
      {true, "vs_3_0 // x\n; x\ndcl_texcoord v1.xy\nmov oT0, v1", "",
       "gl_TexCoord[0] = gl_MultiTexCoord0;\n"},
      {true, "", "", ""},
  };
  for (const Case& c : cases) Check(c, {}, true);
}

TEST(CGcxAssemblerConversionOGL_GLSLTest, SinCosNeedsItsConstantVectors) {
  // The mask decides which lines appear: x takes the cosine and y the sine, each from the one
  // source component named.
  const Case found[] = {
      {true, "sincos r0.xy, r1.x, c10, c11", "", "R0.x = cos(R1.x);\nR0.y = sin(R1.x);\n"},
      {true, "sincos r0.x, r1.z, c10, c11", "", "R0.x = cos(R1.z);\n"},
      {true, "sincos r0.y, r1.z, c10, c11", "", "R0.y = sin(R1.z);\n"},
  };
  for (const Case& c : found) Check(c, kSinCosRecords, true);
  // Earlier def lines count as records.
  Check({true,
         "def c1, -1.5500992e-6, -2.1701389e-5, 0.0026041667, 0.00026041668\n"
         "def c2, -0.020833334, -0.125, 1.0, 0.5\nsincos r0.xy, r1.x, c1, c2",
         "const vec4 c1 = vec4(-1.5500992e-6, -2.1701389e-5, 0.0026041667, 0.00026041668);\n"
         "const vec4 c2 = vec4(-0.020833334, -0.125, 1.0, 0.5);\n",
         "R0.x = cos(R1.x);\nR0.y = sin(R1.x);\n"},
        {}, true);
  // The first case has no records at all. In the second c12 is not among them, so the cosine line
  // is already written when the statement fails. The last two ask for more than x and y and write
  // nothing.
  const Case missing[] = {
      {true, "sincos r0.xy, r1.x, c10, c11", "", ""},
      {true, "sincos r0.xy, r1.x, c10, c12", "", "R0.x = cos(R1.x);\n"},
      {true, "sincos r0.xyz, r1.x, c10, c11", "", ""},
      {true, "sincos r0, r1.x, c10, c11", "", ""},
  };
  // Compares pointers, not characters, which singles out the first case; it runs without records
  // and the others with c10 and c11.
  for (const Case& c : missing)
    Check(c, c.text == missing[0].text ? std::vector<GcxShaderConstant>{} : kSinCosRecords, false);
}

TEST(CGcxAssemblerConversionOGL_GLSLTest, UntranslatedStatementsAreNamed) {
  // Statements that do translate are absent from the lists: of two equal def c0 or dcl_2d s0 lines
  // just the repeated one is named. The texld fails because its sampler is declared one line
  // later. mov_sat is no keyword, so its line is recorded token by token and not as a statement.
  const struct {
    bool vertex;
    const char* text;
    std::vector<std::string> untranslated;
  } cases[] = {
      {false,
       "tex t0\nmov r0, t8\nmov r0, tx\nmov r0, t",
       {"tex t0", "mov r0, t8", "mov r0, tx", "mov r0, t"}},
      {true,
       "mov r0, v3\nmov r0, t0\nmov oC0, r0\nmov oC1, r0",
       {"mov r0, v3", "mov r0, t0", "mov oC0, r0", "mov oC1, r0"}},
      {false,
       "mov oD0, r0\nmov r6, r0\nmov r0, c224\ndcl_position v0",
       {"mov oD0, r0", "mov r6, r0", "mov r0, c224", "dcl_position v0"}},
      {true,
       "mov r9, r0\nmov r0, c256\nmov r0, c0[a3.x]\nmov c0, r0\nmov -r0, r1\nmov r0.xx, r1",
       {"mov r9, r0", "mov r0, c256", "mov r0, c0[a3.x]", "mov c0, r0", "mov -r0, r1", "mov r0.xx, r1"}},
      {true,
       "def c0, 1, 2, 3, 4\ndef c0, 1, 2, 3, 4\ndef c1, 1, 2, 3, 0x4\ndcl_blendweight v2",
       {"def c0, 1, 2, 3, 4", "def c1, 1, 2, 3, 0x4", "dcl_blendweight v2"}},
      {false,
       "texld r0, t0, s0\ndcl_2d s0\ndcl_2d s0\ndcl_2d r0\nmov r0, s0\nmov r0.q, r1",
       {"texld r0, t0, s0", "dcl_2d s0", "dcl_2d r0", "mov r0, s0", "mov r0.q, r1"}},
      {true, "mov_sat r0, r1", {"mov_sat", "r0", ",", "r1"}},
  };
  for (const auto& c : cases) {
    CGcxAssemblerConversionOGL_GLSL conversion(c.text, c.vertex, nullptr, 0);
    EXPECT_EQ(conversion.GetUntranslated(), c.untranslated) << c.text;
  }
}

}  // namespace
}  // namespace glowcraft

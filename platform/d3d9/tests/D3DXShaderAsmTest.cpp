// The shader assembler: what it takes, what it refuses, and what the taken instructions compute on the
// processor (the GL pictures compare the same table on Mesa).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "platform/d3d9/D3D9ShaderContainer.h"
#include "platform/d3d9/D3DX9.h"
#include "platform/d3d9/d3dx/D3DXShaderAsm.h"
#include "platform/d3d9/testing/D3DXShaderInterpreter.h"

namespace {

using D3DXShaderAsm::Program;

// The length includes the terminating zero, as in the refusal test. A failure is reported with the
// text but does not stop the caller, since gtest's ASSERT macros cannot be used in a function that
// returns a value.
Program MustParse(const std::string& text) {
  Program program;
  std::string error;
  EXPECT_TRUE(D3DXShaderAsm::Parse(text.c_str(), text.size() + 1, program, error)) << error << "\n" << text;
  return program;
}

// Components of r0 that the code leaves unwritten are expected to be 0, so these rows also check
// write masks and rely on registers starting at zero.
struct Case {
  const char* code;  // reads c0 = (0.5, -2, 3, 0), c1 = (4, 0.25, 0, -1), c2 = (-0.75, 2, 8, 1), writes r0
  float expected[4];
};

// Expected where a reciprocal or a reciprocal root is taken of zero.
constexpr float kInf = std::numeric_limits<float>::infinity();

// Some rows pin down less obvious rules. A short swizzle repeats its last letter, so in "mov
// r0.xz, c0.yx" z receives c0.x = 0.5. rsq takes the magnitude, so -4 gives 0.5. frc counts up
// from the floor, so -0.75 gives 0.25. lrp with 0.25 gives 0.25 * -0.75 + 0.75 * 0.5 = 0.1875 in
// x. cmp picks its second operand where the first is at least 0, zero included. mova rounds to the
// nearest integer: 0.5 becomes 1 and 0.25 becomes 0, so both rows reach c2, while -2 leads to
// c[-1], which reads as zeros.
const Case kCases[] = {
    {"mov r0, c0", {0.5f, -2, 3, 0}},
    {"mov r0, -c0.wzyx", {0, -3, 2, -0.5f}},
    {"mov r0, c0.y", {-2, -2, -2, -2}},
    {"mov r0.xz, c0.yx", {-2, 0, 0.5f, 0}},
    {"mov_sat r0, c2", {0, 1, 1, 1}},
    {"add r0, c0, c1", {4.5f, -1.75f, 3, -1}},
    {"sub r0, c0, -c1", {4.5f, -1.75f, 3, -1}},
    {"mul r0, c0, c1.x", {2, -8, 12, 0}},
    {"mad r0, c0, c1, c2", {1.25f, 1.5f, 8, 1}},
    {"dp3 r0, c0, c2", {19.625f, 19.625f, 19.625f, 19.625f}},
    {"dp4 r0.yw, c0, c1", {0, 1.5f, 0, 1.5f}},
    {"rcp r0, c1.x", {0.25f, 0.25f, 0.25f, 0.25f}},
    {"rcp r0, c1.z", {kInf, kInf, kInf, kInf}},
    {"rsq r0, -c1.x", {0.5f, 0.5f, 0.5f, 0.5f}},
    {"rsq r0.x, c0.w", {kInf, 0, 0, 0}},
    {"min r0, c0, c2", {-0.75f, -2, 3, 0}},
    {"max r0, c0, c2", {0.5f, 2, 8, 1}},
    {"slt r0, c0, c2", {0, 1, 1, 1}},
    {"sge r0, c0, c1", {0, 0, 1, 1}},
    {"frc r0, c2", {0.25f, 0, 0, 0}},
    {"abs r0, c0", {0.5f, 2, 3, 0}},
    {"lrp r0, c1.y, c2, c0", {0.1875f, -1, 4.25f, 0.25f}},
    {"nrm r0, c1", {0.99805260f, 0.06237829f, 0, -0.24951315f}},
    {"exp r0, c0.z", {8, 8, 8, 8}},
    {"log r0, c1.x", {2, 2, 2, 2}},
    {"pow r0, c1.x, c0.x", {2, 2, 2, 2}},
    {"cmp r0, c0, c1, c2", {4, 2, 0, -1}},
    {"sincos r0.xy, c0.w", {1, 0, 0, 0}},
    {"mova a0.x, c0.x\nmov r0, c[a0.x + 1]", {-0.75f, 2, 8, 1}},
    {"mova a0.x, c1.y\nmov r0, c[a0.x + 2]", {-0.75f, 2, 8, 1}},
    {"mova a0.x, c0.y\nmov r0, c[a0.x + 1]", {0, 0, 0, 0}},
    {"mov r1, c0\nadd r0.xy, r1, c1\nmov r0.w, r1.z", {4.5f, -1.75f, 0, 3}},
};

// The values must stay the same as those listed at Case, because every expected result is worked
// out from them. The three rows are copied over c0 to c2 in one go.
void SetConstants(D3DXShaderInterpreter::Machine& m) {
  const float c[3][4] = {{0.5f, -2, 3, 0}, {4, 0.25f, 0, -1}, {-0.75f, 2, 8, 1}};
  std::memcpy(m.constants, c, sizeof(c));
}

// Each snippet is wrapped into a whole vertex program whose last instruction copies r0 to the
// declared output o0, where the result is read. A fresh machine for each case keeps registers from
// leaking into the next.
TEST(D3DXShaderAsmTest, EachInstructionComputesDirect3DsDefinition) {
  for (const Case& c : kCases) {
    const Program program = MustParse(std::string("vs_3_0\ndcl_position o0\n") + c.code + "\nmov o0, r0\n");
    D3DXShaderInterpreter::Machine m;
    SetConstants(m);
    D3DXShaderInterpreter::Run(program, m);
    for (int i = 0; i < 4; ++i) {
      // The difference of two equal infinities is NaN, which lies within no tolerance, so infinite
      // results are compared exactly.
      if (std::isinf(c.expected[i]))
        EXPECT_EQ(m.outputs[0][i], c.expected[i]) << c.code << " component " << i;
      else
        EXPECT_NEAR(m.outputs[0][i], c.expected[i], 1e-6) << c.code << " component " << i;
    }
  }
}

TEST(D3DXShaderAsmTest, RefusesTextItDoesNotTake) {
  // The register numbers are the first ones past each limit: r32, c256 for vertex programs but
  // c224 for pixel programs, s16 and o12. Others are near twins of accepted code: c[a0.x + 1] is
  // refused here because no mova has set a0 before it, and "rcp r0, c0" because rcp wants a single
  // component such as c1.x.
  const char* kRefused[] = {
      "",
      "vs_1_1\nmov oPos, v0\n",
      "vs_3_0\nfoo r0, r1\n",
      "vs_3_0\nmov r32, c0\n",
      "vs_3_0\nmov r0, c256\n",
      "ps_3_0\nmov r0, c224\n",
      "ps_3_0\ndcl_2d s16\n",
      "vs_3_0\ndcl_texcoord0 o12\n",
      "vs_3_0\nmova a0.x, c0.x\nmov r0, c[a0.x + 256]\n",
      "vs_3_0\nmov r0, c[a0.x + 1]\n",
      "vs_3_0\nmov r0, c99999\n",
      "vs_3_0\nmov r0.yx, c0\n",
      "vs_3_0\nmov r0, c0.xyzwx\n",
      "vs_3_0\nrcp r0, c0\n",
      "vs_3_0\nmov o0, c0\n",
      "vs_3_0\nmov r0, v0\n",
      "vs_3_0\nmov r0, c0 c1\n",
      "vs_3_0\nadd r0, c0\n",
      "vs_3_0\nmov c0, r0\n",
      "vs_3_0\ntexld r0, r1, s0\n",
      "ps_3_0\nmova a0.x, c0\n",
      "vs_3_0\nsincos r0.xyz, c0.x\n",
      "vs_3_0\ndef c0, 1, 2, three, 4\n",
      "vs_3_0\ndcl_texcoord6 v0\n",
      "vs_3_0\ndcl_position v0\ndcl_position v1\n",
      "vs_3_0\nmov r0, c0 /* comment */\n",
      "vs_3_0\nmov r0, c0\x01\n",
      "vs_3_0\ndcl_position o0\nmov r0, o0\n",
  };
  for (const char* text : kRefused) {
    Program program;
    std::string error;
    // Parse is given the length with the terminating zero, while D3DXAssembleShader below gets it
    // without. Both ways in have to refuse the same texts.
    EXPECT_FALSE(D3DXShaderAsm::Parse(text, std::strlen(text) + 1, program, error)) << text;
    ID3DXBuffer *shader = nullptr, *errors = nullptr;
    EXPECT_EQ(D3DXAssembleShader(text, UINT(std::strlen(text)), nullptr, nullptr, 0, &shader, &errors),
              D3DXERR_INVALIDDATA)
        << text;
    EXPECT_EQ(shader, nullptr);
    // Fatal, because the message is read through this pointer next.
    ASSERT_NE(errors, nullptr) << text;
    const std::string message(static_cast<const char*>(errors->GetBufferPointer()));
    // rfind with position 0 can match only at the start, so this asks that the message begin with
    // "line ". That holds for the empty text too.
    EXPECT_EQ(message.rfind("line ", 0), 0u) << message;
    errors->Release();
  }
  // Past the size the assembler takes, however the text ends.
  const std::string huge = "vs_3_0\n" + std::string(D3DXShaderAsm::kMaxTextBytes, ' ');
  // The seven characters of the version line put the text past the limit even before a terminator
  // is counted.
  Program program;
  std::string error;
  EXPECT_FALSE(D3DXShaderAsm::Parse(huge.c_str(), huge.size(), program, error));
}

// The assembled words are read back with D3D9Shader::Parse, so the test covers what the assembler
// packs as well as the GLSL it writes. The same container serves all three shaders, so each parse
// has to replace the text of the one before.
TEST(D3DXShaderAsmTest, AssemblesIntoTheFacesGlslAndKeepsTheGlslForm) {
  const char* text =
      "vs_3_0\n"
      "dcl_position v0\ndcl_color v1\ndcl_texcoord1 v2\n"
      "dcl_position o0\ndcl_color o1\ndcl_texcoord0 o2.xy\n"
      "def c200, 1, 0.5, 0, -1\n"
      "mova a0.x, v2.x\n"
      "mul r0, v0, c[a0.x + 4]\n"
      "mov o0, r0\nmov o1, v1\nmov o2.xy, c200.yx\n";
  ID3DXBuffer* shader = nullptr;
  ASSERT_EQ(D3DXAssembleShader(text, UINT(std::strlen(text)), nullptr, nullptr, 0, &shader, nullptr), D3D_OK);
  D3D9Shader::Container container;
  // The buffer reports its size in bytes and Parse counts 32-bit words, hence the division by 4.
  ASSERT_TRUE(D3D9Shader::Parse(static_cast<const uint32_t*>(shader->GetBufferPointer()),
                                shader->GetBufferSize() / 4, &container));
  // The container is examined after this release, so it must not depend on the buffer's memory.
  shader->Release();
  EXPECT_FALSE(container.pixel);
  EXPECT_EQ(container.version, 0x300);
  // Input locations follow the declared usage and not the register number: position is 0, color is
  // 4 and texcoord1 is 9, although the registers are v0, v1 and v2. Constants written as whole
  // numbers must come out with a decimal point.
  for (const char* part :
       {"layout(location = 0) in vec4 v0;", "layout(location = 4) in vec4 v1;",
        "layout(location = 9) in vec4 v2;", "out vec4 ef_color0;", "out vec4 ef_texcoord0;", "ef_c(a0.x + 4)",
        "gl_Position = o0;", "const vec4 ef_d200 = vec4(1.0, 0.5, 0.0, -1.0);"})
    EXPECT_NE(container.glsl.find(part), std::string::npos) << part << "\n" << container.glsl;
  const char* pixel =
      "ps_3_0\ndcl_color0 v0\ndcl_texcoord0 v1.xy\ndcl_2d s3\ntexld r0, v1, s3\nmul oC0, r0, v0\n";
  ASSERT_EQ(D3DXAssembleShader(pixel, UINT(std::strlen(pixel)), nullptr, nullptr, 0, &shader, nullptr),
            D3D_OK);
  ASSERT_TRUE(D3D9Shader::Parse(static_cast<const uint32_t*>(shader->GetBufferPointer()),
                                shader->GetBufferSize() / 4, &container));
  shader->Release();
  // The pixel inputs carry the names that the vertex program above gave its outputs, ef_color0 and
  // ef_texcoord0, which is how the two stages match up.
  for (const char* part :
       {"in vec4 ef_color0;", "in vec4 ef_texcoord0;", "uniform sampler2D s3;", "texture(s3, "})
    EXPECT_NE(container.glsl.find(part), std::string::npos) << part << "\n" << container.glsl;
  const char* glsl = "glsl.ps 2.0\nvoid main() { oC0 = pc[0]; }\n";
  ASSERT_EQ(D3DXAssembleShader(glsl, UINT(std::strlen(glsl)), nullptr, nullptr, 0, &shader, nullptr), D3D_OK);
  ASSERT_TRUE(D3D9Shader::Parse(static_cast<const uint32_t*>(shader->GetBufferPointer()),
                                shader->GetBufferSize() / 4, &container));
  shader->Release();
  // The version line is taken off and the rest comes through character for character, without
  // being read as assembly.
  EXPECT_EQ(container.glsl, "void main() { oC0 = pc[0]; }\n");
  // Model 2 names its outputs and may leave its inputs undeclared.
  const Program two = MustParse("vs_2_0\nmov oPos, v0\nmov oT1.xy, v3\nmov oD0, c0\n");
  // No dcl names v0, so the parser has to add the declaration from its use. An undeclared input
  // takes its register number as its location, which is why v3 is looked for at location 3 below.
  ASSERT_NE(two.FindDeclaration(D3DXShaderAsm::File::Input, 0), nullptr);
  const std::string twoGlsl = D3DXShaderAsm::WriteGlsl(two);
  EXPECT_NE(twoGlsl.find("out vec4 ef_texcoord1;"), std::string::npos) << twoGlsl;
  EXPECT_NE(twoGlsl.find("layout(location = 3) in vec4 v3;"), std::string::npos) << twoGlsl;
}

// With v1 and c5.x both 0.5, each component becomes sample * 0.5 + 0.5. The sample is (0.25, 0.75,
// 0, 1), so the result is (0.625, 0.875, 0.5, 1).
TEST(D3DXShaderAsmTest, PixelProgramsSampleAndWriteTheirColour) {
  const Program program = MustParse(
      "ps_3_0\ndef c5, 0.5, 2, 0, 1\ndcl_texcoord0 v0.xy\ndcl_color0 v1\ndcl_2d s0\n"
      "texld r0, v0, s0\nmad oC0, r0, v1, c5.x\n");
  D3DXShaderInterpreter::Machine m;
  m.inputs[0][0] = 0.25f;
  m.inputs[0][1] = 0.75f;
  for (int i = 0; i < 4; ++i) m.inputs[1][i] = 0.5f;
  m.sample = [](int sampler, float u, float v, float out[4]) {
    EXPECT_EQ(sampler, 0);
    out[0] = u, out[1] = v, out[2] = 0, out[3] = 1;
  };
  D3DXShaderInterpreter::Run(program, m);
  EXPECT_FLOAT_EQ(m.colorOut[0], 0.625f);
  EXPECT_FLOAT_EQ(m.colorOut[1], 0.875f);
  EXPECT_FLOAT_EQ(m.colorOut[2], 0.5f);
  EXPECT_FLOAT_EQ(m.colorOut[3], 1.0f);
}

}  // namespace

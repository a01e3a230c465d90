// The shader manager: containers, refused creations and releases.
#include "engine/display/CDspStatistics.h"
#include "engine/display/dx9/CDspShaderManagerDX9.h"
#include "engine/display/tests/DisplayFixture.h"
#include "platform/d3d9/D3D9ShaderContainer.h"

namespace {

// Shader containers are built in memory and given to the display and to the container parser, both
// whole and damaged. The display tests watch the returned handle, the manager's shader count and
// the creation statistic together, as a refused shader must leave no trace in any of them. The
// parser test changes single words of a good container. Sizes are in bytes for the display calls
// but in 32-bit words for Parse.
std::vector<uint32_t> Container(bool pixel) {
  return D3D9Shader::Build(pixel, 0x300, pixel ? "void main() { oC0 = vec4(1.0); }" : "void main() {}");
}

TEST_F(DisplayTest, RefusedShadersGetNoHandle) {
  ASSERT_TRUE(MakeDisplay());
  const std::vector<uint32_t> vs = Container(false), ps = Container(true);
  // Both start at a plausible handle, so a refused creation has to write -1 itself.
  int vertex = 5, pixel = 5;
  // The scripted failure stays in force until failingCalls is cleared, which must happen before
  // the successful creations below.
  D3D9Rec::CurrentDeviceScript()->failingCalls["CreateVertexShader"] = E_FAIL;
  D3D9Rec::CurrentDeviceScript()->failingCalls["CreatePixelShader"] = E_FAIL;
  EXPECT_FALSE(display->CreateVertexShader(vs.data(), uint32_t(vs.size() * 4), &vertex));
  EXPECT_FALSE(display->CreatePixelShader(ps.data(), uint32_t(ps.size() * 4), &pixel));
  EXPECT_EQ(vertex, -1);
  EXPECT_EQ(pixel, -1);  // never a stale handle
  EXPECT_EQ(CDspShaderManagerDX9::Get()->GetShaderCount(), 0);
  D3D9Rec::CurrentDeviceScript()->failingCalls.clear();

  // A container cut short, or a vertex container handed in as a pixel shader, is refused too.
  EXPECT_FALSE(display->CreatePixelShader(ps.data(), uint32_t((ps.size() - 1) * 4), &pixel));
  EXPECT_FALSE(display->CreatePixelShader(vs.data(), uint32_t(vs.size() * 4), &pixel));
  EXPECT_EQ(CDspShaderManagerDX9::Get()->GetShaderCount(), 0);

  ASSERT_TRUE(display->CreatePixelShader(ps.data(), uint32_t(ps.size() * 4), &pixel));
  ASSERT_TRUE(display->CreateVertexShader(vs.data(), uint32_t(vs.size() * 4), &vertex));
  EXPECT_EQ(CDspStatistics::Get()->shadersCreated, 2u);
  display->ReleaseShader(pixel);
  // The second release of the same handle must do nothing: the count stays at 1 for the vertex
  // shader.
  display->ReleaseShader(pixel);
  EXPECT_EQ(CDspShaderManagerDX9::Get()->GetShaderCount(), 1);
  // Counts creations, not living shaders, so releases do not lower it. The refused ones were not
  // counted either.
  EXPECT_EQ(CDspStatistics::Get()->shadersCreated, 2u);
}

TEST_F(DisplayTest, AssembledShadersCarryTheirProgram) {
  ASSERT_TRUE(MakeDisplay());
  int handle = -1;
  ASSERT_TRUE(display->AssemblePixelShader("glsl.ps 2.0\nvoid main() { oC0 = pc[0]; }\n", &handle));
  const std::string* source = D3D9Rec::ShaderSource(CDspShaderManagerDX9::Get()->GetShaderObject(handle));
  ASSERT_NE(source, nullptr);
  // The first line only names the profile and is taken off; the rest arrives unchanged.
  EXPECT_EQ(*source, "void main() { oC0 = pc[0]; }\n");
  // Shader assembly is taken too, turned into the same GLSL form; text that is neither is refused.
  ASSERT_TRUE(display->AssembleVertexShader("vs_2_0\nmov oPos, v0\n", &handle));
  source = D3D9Rec::ShaderSource(CDspShaderManagerDX9::Get()->GetShaderObject(handle));
  ASSERT_NE(source, nullptr);
  EXPECT_NE(source->find("gl_Position = o32;"), std::string::npos) << *source;
  // v99 lies outside the 16 input registers of vs_2_0, so well-formed text with a bad register is
  // refused as well.
  EXPECT_FALSE(display->AssembleVertexShader("vs_2_0\nmov oPos, v99\n", &handle));
  EXPECT_FALSE(display->AssembleVertexShader("not a shader\n", &handle));
}

TEST(D3D9ShaderContainerTest, ParseChecksTheTokenStream) {
  const std::vector<uint32_t> good = D3D9Shader::Build(true, 0x200, "text");
  D3D9Shader::Container c;
  ASSERT_TRUE(D3D9Shader::Parse(good.data(), good.size(), &c));
  EXPECT_TRUE(c.pixel);
  EXPECT_EQ(c.version, 0x200);
  EXPECT_EQ(c.glsl, "text");
  std::vector<uint32_t> bad = good;
  // A comment token has 0xFFFE in its low half and its length in words above that. The claimed
  // 1000 words run past the end, so the parser must check the length before it skips.
  bad[1] = (1000u << 16) | 0xFFFE;  // comment past the end
  EXPECT_FALSE(D3D9Shader::Parse(bad.data(), bad.size(), nullptr));
  bad = good;
  // The first word has to be a vertex or pixel shader version token.
  bad[0] = 0x12345678;
  EXPECT_FALSE(D3D9Shader::Parse(bad.data(), bad.size(), nullptr));
  // Without its last word the stream has lost the end token.
  EXPECT_FALSE(D3D9Shader::Parse(good.data(), good.size() - 1, nullptr));
}

}  // namespace

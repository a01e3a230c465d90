// Converted programs load on the GL test layer and draw what their assembly computes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "CGcxGLTestLayer.h"
#include "cmake/GLTestHarness.h"
#include "glowcraft/conversion/CGcxAssemblerConversionOGL_ARB_FP10.h"
#include "glowcraft/conversion/CGcxAssemblerConversionOGL_ARB_VP10.h"
#include "glowcraft/conversion/CGcxAssemblerConversionOGL_GLSL.h"
#include "glowcraft/conversion/CGcxAssemblerConversionOGL_VP11.h"
#include "glowcraft/shaders/CShdPS_PtlAdd.h"
#include "glowcraft/shaders/CShdPS_PtlMultiply.h"
#include "glowcraft/shaders/CShdPS_PtlStandard.h"
#include "glowcraft/shaders/CShdVS_Emitter.h"
#include "glowcraft/shaders/CShdVS_EmitterCluster.h"
#include "glowcraft/shaders/CShdVS_Lightning.h"
#include "glowcraft/shaders/CShdVS_Orbiter.h"
#include "glowcraft/shaders/CShdVS_Trail.h"
#include "glowcraft/testing/CGcxTestShaders.h"

// The GL drivers keep allocations until the process ends and unload before the leak check runs, so
// their blocks cannot be told apart: this program checks memory errors but not leaks.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace glowcraft {
namespace {

using Inputs = CGcxGLTestLayer::Inputs;
using Vector = std::array<float, 4>;

// One layer serves the whole program and is built on first use. Its creation counters therefore
// run on from test to test, and checks on them compare differences, not totals.
CGcxGLTestLayer& Layer() {
  static CGcxGLTestLayer layer;
  return layer;
}

// The position lines every vertex case starts with: c0 to c3 hold the transform.
const std::string kPosition =
    "dcl_position v0\ndp4 oPos.x, v0, c0\ndp4 oPos.y, v0, c1\ndp4 oPos.z, v0, c2\ndp4 oPos.w, v0, c3\n";
// Has no version line, so one must be put in front before it is converted. These strings are built
// from one another at start-up in the order they stand in, so a part has to be defined above the
// text that uses it.
const std::string kPassThrough = kPosition + "dcl_color v5\ndcl_texcoord v7\nmov oD0, v5\nmov oT0, v7\n";
const std::string kVertex11 = "vs_1_1\n" + kPassThrough;
const std::string kVertex20 = "vs_2_0\n" + kPassThrough;
// The model 1.1 text ends with the colour in r0, from where the ARB footer fetches it; the model
// 2.0 text has to write oC0 itself.
const std::string kColourPixel11 = "ps_1_1\nmov r0, v0\n";
const std::string kColourPixel20 = "ps_2_0\nmov r0, v0\nmov oC0, r0\n";
const std::string kTexturePixel20 = "ps_2_0\ndcl_2d s0\ntexld r0, t0, s0\nmul r0, r0, v0\nmov oC0, r0\n";

// The four rows of a unit matrix as constants c0 to c3. The dp4 lines then hand the position
// through unchanged.
std::vector<std::pair<int, Vector>> Identity() {
  return {{0, {1, 0, 0, 0}}, {1, {0, 1, 0, 0}}, {2, {0, 0, 1, 0}}, {3, {0, 0, 0, 1}}};
}

const Vector kSinCos1 = {-1.5500992e-6f, -2.1701389e-5f, 0.0026041667f, 0.00026041668f};
const Vector kSinCos2 = {-0.020833334f, -0.125f, 1.0f, 0.5f};

// Packs alpha first, then red, green and blue, which is the reason for the index order 3, 0, 1, 2.
// Components are clamped to 0 to 1 before scaling, so none can spill into its neighbour. The
// colour (1, 0.5, 0, 1) gives 0xFFFF8000, as 127.5 rounds up to 128.
uint32_t Pack(const Vector& v) {
  uint32_t packed = 0;
  for (int i : {3, 0, 1, 2})
    packed = packed << 8 | uint32_t(std::lround(std::fmin(std::fmax(v[size_t(i)], 0.f), 1.f) * 255));
  return packed;
}

::testing::AssertionResult Near(const std::vector<uint32_t>& pixels, int x, int y, uint32_t expected) {
  const uint32_t actual = pixels.at(size_t(y * CGcxGLTestLayer::kSize + x));
  // Compares byte by byte and allows a difference of one step, because drivers may round 127.5
  // either way. A difference of the whole packed numbers would let a small error in alpha count as
  // a huge one.
  for (int shift = 0; shift < 32; shift += 8)
    if (std::abs(int((actual >> shift) & 255) - int((expected >> shift) & 255)) > 1)
      return ::testing::AssertionFailure()
             << "pixel " << x << "," << y << " is " << std::hex << actual << ", expected " << expected;
  return ::testing::AssertionSuccess();
}

// The extra arguments go to the converter's constructor behind the text: none for the ARB and
// vertex program converters, the shader kind and the constant records for GLSL. An incomplete
// conversion is reported but its output is still returned, so loading goes on.
template <typename Conversion, typename... Args>
std::string Complete(const std::string& text, Args... args) {
  Conversion conversion(text, args...);
  EXPECT_TRUE(conversion.IsComplete()) << text << "\n"
                                       << (conversion.IsComplete() ? "" : conversion.GetUntranslated()[0]);
  return conversion.output;
}

class CGcxConversionGLTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The display server is asked for first; if that fails, the && keeps the layer from being
    // opened.
    EF_REQUIRE_GL_DRAWING(DisplayServer::Ensure() && Layer().Open(), "the GL test layer");
  }

  // The size passed on counts the terminating zero as well. A failed load is reported together
  // with the program and the layer's message, but -1 is still returned and the test runs on.
  int32_t Load(bool vertex, const std::string& program) {
    const int32_t handle = vertex
                               ? Layer().CreateVertexShader(0, program.c_str(), int32_t(program.size() + 1))
                               : Layer().CreatePixelShader(0, program.c_str(), int32_t(program.size() + 1));
    EXPECT_NE(handle, -1) << program << "\n" << Layer().GetError();
    return handle;
  }
  // Releases both shaders after drawing, so a pair of handles is good for one call. The picture is
  // saved under the given name, which must differ between cases or a later one overwrites it.
  std::vector<uint32_t> Draw(const char* name, int32_t vertex, int32_t pixel, const Inputs& inputs) {
    std::vector<uint32_t> pixels;
    EXPECT_TRUE(Layer().Draw(vertex, pixel, inputs, pixels)) << Layer().GetError();
    EXPECT_TRUE(SaveTestPNG(TestPicturePath("gcx_conversion", name), CGcxGLTestLayer::kSize,
                            CGcxGLTestLayer::kSize, pixels));
    Layer().ReleaseVertexShader(vertex);
    Layer().ReleasePixelShader(pixel);
    // After a failed draw a black, transparent picture stands in, so the checks that follow report
    // wrong colours; Near reads with at() and would throw on an empty vector.
    if (pixels.empty()) pixels.assign(CGcxGLTestLayer::kSize * CGcxGLTestLayer::kSize, 0);
    return pixels;
  }
  int32_t ArbVertex(const std::string& text) {
    return Load(true, Complete<CGcxAssemblerConversionOGL_ARB_VP10>(text));
  }
  int32_t ArbPixel(const std::string& text) {
    return Load(false, Complete<CGcxAssemblerConversionOGL_ARB_FP10>(text));
  }
  // The records are what the converter knows of the constants while it translates. They set
  // nothing on the layer; values for drawing go through Inputs.
  int32_t GlslVertex(const std::string& text, const std::vector<GcxShaderConstant>& records = {}) {
    return Load(true, Complete<CGcxAssemblerConversionOGL_GLSL>(
                          text, true, records.empty() ? nullptr : records.data(), uint32_t(records.size())));
  }
  int32_t GlslPixel(const std::string& text) {
    return Load(false, Complete<CGcxAssemblerConversionOGL_GLSL>(text, false, nullptr, 0u));
  }
  // Every pixel the colour of the formula.
  void ExpectEverywhere(const std::vector<uint32_t>& pixels, const Vector& colour) {
    // Nine sample points, the corners among them, instead of the whole picture.
    for (int y : {0, 3, 7})
      for (int x : {0, 4, 7}) EXPECT_TRUE(Near(pixels, x, y, Pack(colour)));
  }
  // The 2 x 2 texture red, green / blue, white times the colour (1, 1, 1, 0.5), a quadrant each texel.
  void ExpectTexels(const std::vector<uint32_t>& pixels) {
    const Vector texels[4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}};
    for (int i = 0; i < 4; ++i) {
      const Vector t = texels[i];
      const uint32_t expected = Pack({t[0], t[1], t[2], t[3] * 0.5f});
      // Texel i covers the quadrant in column i % 2 and row i / 2, four pixels wide, and two
      // opposite corners of it are sampled. For i = 2, blue, these are the pixels (0, 4) and (3,
      // 7). The halved alpha comes from the vertex colour and shows that the multiplication took
      // place.
      for (int corner : {0, 3})
        EXPECT_TRUE(Near(pixels, (i % 2) * 4 + corner, (i / 2) * 4 + corner, expected)) << i;
    }
  }
  static Inputs TextureInputs() {
    Inputs inputs;
    inputs.vertexConstants = Identity();
    inputs.color = {1, 1, 1, 0.5f};
    // Packed with alpha on top, in the order red, green, blue, white.
    inputs.texels = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    return inputs;
  }
};

TEST_F(CGcxConversionGLTest, ArbProgramsDrawTheirColours) {
  Inputs inputs;
  inputs.vertexConstants = Identity();
  inputs.color = {1, 0.5f, 0, 1};
  ExpectEverywhere(Draw("case1", ArbVertex(kVertex11), ArbPixel(kColourPixel11), inputs), inputs.color);

  ExpectTexels(
      Draw("case2", ArbVertex(kVertex11), ArbPixel("ps_1_1\ntex t0\nmul r0, t0, v0\n"), TextureInputs()));

  // The address register picks c[2 + 5].
  Inputs relative;
  relative.vertexConstants = Identity();
  // c4.x holds 2, so a0 becomes 2 and c5[a0.x] reads c7, which is blue. Its neighbour c6 is red,
  // so an index one too low shows up as a wrong colour.
  relative.vertexConstants.push_back({4, {2, 0, 0, 0}});
  relative.vertexConstants.push_back({6, {1, 0, 0, 1}});
  relative.vertexConstants.push_back({7, {0, 0, 1, 1}});
  ExpectEverywhere(Draw("case3", ArbVertex("vs_1_1\n" + kPosition + "mov a0.x, c4.x\nmov oD0, c5[a0.x]\n"),
                        ArbPixel(kColourPixel11), relative),
                   {0, 0, 1, 1});

  // The vertex colour is still orange here, so a green picture can come from the def line alone.
  ExpectEverywhere(
      Draw("case4", ArbVertex(kVertex11), ArbPixel("ps_1_1\ndef c0, 0, 1, 0, 1\nmov r0, c0\n"), inputs),
      {0, 1, 0, 1});
}

TEST_F(CGcxConversionGLTest, GlslPairsDrawWhatTheAssemblyComputes) {
  ExpectTexels(Draw("case5", GlslVertex(kVertex20), GlslPixel(kTexturePixel20), TextureInputs()));

  // The expected red is the cosine of 60 degrees, 0.5, and the green its sine, about 0.866. Blue 0
  // and alpha 1 come from c9 through the mask zw.
  const float angle = float(M_PI / 3);
  Inputs sincos;
  sincos.vertexConstants = Identity();
  sincos.vertexConstants.insert(sincos.vertexConstants.end(),
                                {{8, {angle, 0, 0, 0}}, {9, {0, 0, 0, 1}}, {10, kSinCos1}, {11, kSinCos2}});
  // The same two vectors that are set as constants for drawing, given to the converter as well:
  // without records for c10 and c11 it would refuse the sincos.
  const std::vector<GcxShaderConstant> records = {{10, kSinCos1[0], kSinCos1[1], kSinCos1[2], kSinCos1[3]},
                                                  {11, kSinCos2[0], kSinCos2[1], kSinCos2[2], kSinCos2[3]}};
  ExpectEverywhere(
      Draw("case6",
           GlslVertex("vs_2_0\n" + kPosition + "sincos r1.xy, c8.x, c10, c11\nmov r1.zw, c9\nmov oD0, r1\n",
                      records),
           GlslPixel(kColourPixel20), sincos),
      {std::cos(angle), std::sin(angle), 0, 1});

  // In case8 0 < 0.5 gives 1 and 1 < 0.5 gives 0, component by component. In case9 the factor 0.25
  // weighs c1 and the remaining 0.75 weighs c2, giving (0.25, 0, 0.75, 1); a mix with its two
  // colours exchanged would give (0.75, 0, 0.25, 1).
  const struct {
    const char* name;
    const char* body;
    std::vector<std::pair<int, Vector>> constants;
    Vector expected;
  } pixelCases[] = {
      // The mask's component of the source: w of c1, not x.
      {"case7", "mov r0, c0\nmov r0.w, c1\n", {{0, {1, 0, 0, 1}}, {1, {0, 0, 0, 0.25f}}}, {1, 0, 0, 0.25f}},
      {"case8", "slt r0, c0, c1\n", {{0, {0, 1, 0, 1}}, {1, {0.5f, 0.5f, 0.5f, 0.5f}}}, {1, 0, 1, 0}},
      {"case9",
       "lrp r0, c0.x, c1, c2\n",
       {{0, {0.25f, 0, 0, 0}}, {1, {1, 0, 0, 1}}, {2, {0, 0, 1, 1}}},
       {0.25f, 0, 0.75f, 1}},
  };
  for (const auto& c : pixelCases) {
    Inputs inputs;
    inputs.vertexConstants = Identity();
    inputs.pixelConstants = c.constants;
    SCOPED_TRACE(c.name);
    ExpectEverywhere(Draw(c.name, GlslVertex(kVertex20),
                          GlslPixel(std::string("ps_2_0\n") + c.body + "mov oC0, r0\n"), inputs),
                     c.expected);
  }
}

// Families of a manager whose flag word asks for GLSL, or for ARB programs, get programs that draw.
TEST_F(CGcxConversionGLTest, AManagerWithConversionFlagsCreatesProgramsThatDraw) {
  // Both families hold a model 1.1 and a model 2.0 text under the same mask, and the two texts
  // draw the same picture. The check therefore holds whichever of them the manager picks for the
  // flags.
  const struct {
    uint32_t flags;
    const char* name;
  } runs[] = {{0x400, "manager_glsl"}, {0x80 | 0x100, "manager_arb"}};
  for (const auto& run : runs) {
    CGcxTestManager manager(Layer(), 0);
    manager.SetFlags(run.flags);
    CGcxTestVertexShader vertex(
        manager, {{0x008, kGcxShaderModel11, kVertex11, {}}, {0x008, kGcxShaderModel20, kVertex20, {}}});
    CGcxTestPixelShader pixel(manager, {{0x00, kGcxShaderModel11, "ps_1_1\ntex t0\nmul r0, t0, v0\n", {}},
                                        {0x00, kGcxShaderModel20, kTexturePixel20, {}}});
    const int32_t vs = vertex.GetShader(0x008), ps = pixel.GetShader(0x00);
    // A fatal check, since there is nothing to draw without both handles.
    ASSERT_NE(vs, -1) << run.name << " " << Layer().GetError();
    ASSERT_NE(ps, -1) << run.name << " " << Layer().GetError();
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(Layer().Draw(vs, ps, TextureInputs(), pixels)) << Layer().GetError();
    EXPECT_TRUE(SaveTestPNG(TestPicturePath("gcx_conversion", run.name), CGcxGLTestLayer::kSize,
                            CGcxGLTestLayer::kSize, pixels));
    ExpectTexels(pixels);
  }
}

// An incomplete conversion never reaches the host: the family gets -1 and nothing is created.
TEST_F(CGcxConversionGLTest, IncompleteTextsCreateNothing) {
  CGcxTestManager manager(Layer(), 0);
  manager.SetFlags(0x400);
  // 'tex t0' has no GLSL translation, so the text stays incomplete although its other lines
  // convert.
  CGcxTestPixelShader pixel(manager, {{0x00, kGcxShaderModel20, "ps_2_0\ntex t0\nmov oC0, r0\n", {}}});
  EXPECT_EQ(pixel.GetShader(0x00), -1);
  GcxStatistics statistics;
  manager.GetStatistics(&statistics);
  EXPECT_EQ(statistics.pixelShaders, 0);
}

// Every stored variant of the library's classes under flag 0x400 (alone, and with the pixel model 3.0 bit
// 0x40, so that the stored model 3.0 pixel texts are converted) gives a program Mesa compiled, or -1
// with nothing created; a text reaches the layer only when it converted whole.
template <typename Family>
void ExpectEveryStoredVariantCreatedOrRefused(uint32_t flags, const char* name, int& handles, int& refused) {
  // A fresh manager for each family and flag word, so no shader of an earlier run is found again.
  // The layer is shared, however, so its counters are read before and after each request.
  CGcxTestManager manager(Layer(), 0);
  manager.SetFlags(flags);
  Family family(manager);
  for (uint32_t i = 0; i < Family::kDescriptorCount; ++i) {
    const uint32_t mask = Family::kVariants[i].mask;
    GcxStatistics before, after;
    manager.GetStatistics(&before);
    const int calls = Layer().GetCreateCalls(), created = Layer().GetCreated();
    uint32_t count = 0;
    const GcxShaderConstant* constants = nullptr;
    const int32_t handle = family.GetShaderWithConstants(mask, count, constants);
    manager.GetStatistics(&after);
    const int shaders = after.pixelShaders + after.vertexShaders - before.pixelShaders - before.vertexShaders;
    // A refused variant may still have reached the layer and failed to compile there, so the
    // number of calls is not checked in this branch, just that nothing was created. A successful
    // one must have taken exactly one call: zero would mean a handle from somewhere else, two a
    // failed first attempt.
    if (handle == -1) {
      EXPECT_EQ(shaders, 0) << name << " mask " << mask;
      EXPECT_EQ(Layer().GetCreated(), created) << name << " mask " << mask;
      ++refused;
    } else {
      EXPECT_EQ(Layer().GetCreateCalls(), calls + 1) << name << " mask " << mask;
      EXPECT_EQ(Layer().GetCreated(), created + 1) << name << " mask " << mask;
      ++handles;
    }
  }
}

TEST_F(CGcxConversionGLTest, StoredVariantsUnderGlslConversionGiveAProgramOrNothing) {
  // The counts start again for each flag word, and the eight families together must account for
  // 1500 variants. A variant added to a family or taken from it changes this number. How many are
  // programs and how many are refused is printed, not checked.
  for (uint32_t flags : {0x400u, 0x440u}) {
    int handles = 0, refused = 0;
    const int calls = Layer().GetCreateCalls();
    ExpectEveryStoredVariantCreatedOrRefused<CShdPS_PtlStandard>(flags, "standard", handles, refused);
    ExpectEveryStoredVariantCreatedOrRefused<CShdPS_PtlAdd>(flags, "add", handles, refused);
    ExpectEveryStoredVariantCreatedOrRefused<CShdPS_PtlMultiply>(flags, "multiply", handles, refused);
    ExpectEveryStoredVariantCreatedOrRefused<CShdVS_Emitter>(flags, "emitter", handles, refused);
    ExpectEveryStoredVariantCreatedOrRefused<CShdVS_Orbiter>(flags, "orbiter", handles, refused);
    ExpectEveryStoredVariantCreatedOrRefused<CShdVS_EmitterCluster>(flags, "cluster", handles, refused);
    ExpectEveryStoredVariantCreatedOrRefused<CShdVS_Trail>(flags, "trail", handles, refused);
    ExpectEveryStoredVariantCreatedOrRefused<CShdVS_Lightning>(flags, "lightning", handles, refused);
    EXPECT_EQ(handles + refused, 1500);
    std::printf("stored variants under %#x: %d programs, %d -1, %d texts reached the layer\n", flags, handles,
                refused, Layer().GetCreateCalls() - calls);
  }
}

// Vertex program 1.1 text, which no host here loads, checked line by line against its language.
::testing::AssertionResult IsVertexProgram11(const std::string& program, std::vector<std::string>& opcodes) {
  static const std::regex line(
      R"(^(MOV|MUL|ADD|MAD|RCP|RSQ|DP3|DP4|DST|MIN|MAX|SLT|SGE|EXP|LOG|FRC|ABS|DEF|ARL) ([^;]*);$)");
  // The limits of the language are part of the pattern: R0 to R11, c[0] to c[95], A0.x as the one
  // address register, and inputs and outputs by their bracketed names. A register name left in its
  // assembly form, such as v0, does not match. The offset of a relative read is not limited.
  static const std::regex operand(
      R"(^-?(R([0-9]|1[01])|A0\.x|c\[([0-9]|[1-8][0-9]|9[0-5])\]|c\[A0\.x\+[0-9]+\]|v\[(OPOS|NRML|COL[01]|TEX[0-7])\]|o\[(HPOS|COL[01]|TEX[0-7]|FOGC)\])(\.[xyzw]{1,4})?$)");
  std::vector<std::string> lines;
  for (size_t start = 0, end; start < program.size(); start = end + 1) {
    end = program.find('\n', start);
    if (end == std::string::npos) return ::testing::AssertionFailure() << "unterminated line";
    lines.push_back(program.substr(start, end - start));
  }
  // The size is tested first, since front() and back() need a line to look at. The blank at the
  // end of the version line belongs to the text.
  if (lines.size() < 2 || lines.front() != "!!VP1.1 " || lines.back() != "END")
    return ::testing::AssertionFailure() << "no version line or END";
  opcodes.clear();
  for (size_t i = 1; i + 1 < lines.size(); ++i) {
    std::smatch match;
    if (!std::regex_match(lines[i], match, line)) return ::testing::AssertionFailure() << "line " << lines[i];
    opcodes.push_back(match[1]);
    const std::string operands = match[2];
    // Steps over the comma and the blank between operands. The last operand sets end to the size,
    // so the next start lies past it and the loop ends. The <= lets an empty operand after a
    // trailing comma be seen and refused.
    for (size_t start = 0, end; start <= operands.size(); start = end + 2) {
      end = operands.find(", ", start);
      if (end == std::string::npos) end = operands.size();
      if (!std::regex_match(operands.substr(start, end - start), operand))
        return ::testing::AssertionFailure()
               << "operand " << operands.substr(start, end - start) << " of " << lines[i];
    }
  }
  return ::testing::AssertionSuccess();
}

std::vector<std::string> ArbOpcodes(const std::string& program) {
  std::vector<std::string> opcodes;
  // The version text of an ARB vertex program ends with an empty line, so the instructions start
  // two characters after the first double line break. From 'ARL A0.x, R1.x;' the part before the
  // first blank is kept.
  const size_t body = program.find("\n\n");
  for (size_t start = body + 2, end; start < program.size(); start = end + 1) {
    end = program.find('\n', start);
    const std::string text = program.substr(start, end - start);
    if (text != "END") opcodes.push_back(text.substr(0, text.find(' ')));
  }
  return opcodes;
}

TEST(CGcxConversionVP11Test, CasesOneAndThreeAreVertexProgram11Text) {
  // The two languages spell their registers differently but share the opcodes, so the same
  // assembly must give the same sequence in both. The ARB side is the one that the drawing tests
  // above load and run, which lends this text some support without a host for it.
  for (const std::string& text :
       {kVertex11, "vs_1_1\n" + kPosition + "mov a0.x, c4.x\nmov oD0, c5[a0.x]\n"}) {
    const std::string program = Complete<CGcxAssemblerConversionOGL_VP11>(text);
    std::vector<std::string> opcodes;
    EXPECT_TRUE(IsVertexProgram11(program, opcodes)) << program;
    EXPECT_EQ(opcodes, ArbOpcodes(Complete<CGcxAssemblerConversionOGL_ARB_VP10>(text))) << program;
  }
  // The checker has teeth.
  std::vector<std::string> opcodes;
  // One fault in each: a temporary past R11, a constant past c[95], an opcode the language lacks,
  // a register name left as it was, and no version line.
  for (const char* bad :
       {"!!VP1.1 \nMOV R12, c[0];\nEND\n", "!!VP1.1 \nMOV R0, c[96];\nEND\n",
        "!!VP1.1 \nTEX R0, v[OPOS];\nEND\n", "!!VP1.1 \nMOV R0, v0;\nEND\n", "MOV R0, R1;\nEND\n"})
    EXPECT_FALSE(IsVertexProgram11(bad, opcodes)) << bad;
}

}  // namespace
}  // namespace glowcraft

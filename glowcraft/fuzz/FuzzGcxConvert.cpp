// Fuzz target of the shader assembly converters: the input's first byte picks a set of constant records,
// the rest is the text, converted to all five forms. Every output stays within the header, the footer and
// 64 bytes an input byte, and when a display is there every complete output goes to the GL test layer,
// which must load or refuse it without harm. Each input gets a time budget.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "cmake/FuzzTarget.h"
#include "glowcraft/conversion/CGcxAssemblerConversionOGL_ARB_FP10.h"
#include "glowcraft/conversion/CGcxAssemblerConversionOGL_ARB_VP10.h"
#include "glowcraft/conversion/CGcxAssemblerConversionOGL_GLSL.h"
#include "glowcraft/conversion/CGcxAssemblerConversionOGL_VP11.h"
#include "glowcraft/conversion/tests/CGcxGLTestLayer.h"

// The GL drivers keep allocations until the process ends and unload before the leak check runs, so their
// blocks cannot be told apart from the target's own.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

using namespace glowcraft;

const std::vector<GcxShaderConstant> kConstantSets[] = {
    {},
    {{10, -1.5500992e-6f, -2.1701389e-5f, 0.0026041667f, 0.00026041668f},
     {11, -0.020833334f, -0.125f, 1.0f, 0.5f}},
    {{0, -0.020833334f, -0.125f, 1.0f, 0.5f},
     {0, 1, 2, 3, 4},
     {255, -1.5500992e-6f, -2.1701389e-5f, 0.0026041667f, 0.00026041668f}},
    {{1, 0, 0, 0, 0}, {200, 1e30f, -1e30f, 0, 0}},
};

// The GL test layer once for the run, when a display is there.
CGcxGLTestLayer* Layer() {
  static std::unique_ptr<CGcxGLTestLayer> layer = [] {
    auto opened = std::make_unique<CGcxGLTestLayer>();
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display || !opened->Open()) opened.reset();
    std::fprintf(stderr, opened ? "GL test layer open: complete outputs are loaded\n" : "no GL test layer\n");
    return opened;
  }();
  return layer.get();
}

void Check(const CGcxAssemblerConversion& conversion, size_t inputSize, bool vertex) {
  // The longest header and footer of the forms, with room to spare.
  if (conversion.output.size() > 512 + 64 * inputSize) std::abort();
  for (const std::string& statement : conversion.GetUntranslated())
    if (statement.size() > inputSize + 64) std::abort();
  if (!conversion.IsComplete() || !Layer()) return;
  const std::string& text = conversion.output;
  const int32_t length = static_cast<int32_t>(text.size() + 1);
  const int32_t handle = vertex ? Layer()->CreateVertexShader(0, text.c_str(), length)
                                : Layer()->CreatePixelShader(0, text.c_str(), length);
  if (vertex)
    Layer()->ReleaseVertexShader(handle);
  else
    Layer()->ReleasePixelShader(handle);
}

}  // namespace

void EfFuzzSeeds(std::vector<std::string>& seeds) {
  // Every mnemonic with its operands, the texts whose conversions are known, and model 3.0 texts.
  const char* texts[] = {
      "vs_1_1\ndcl_position v0\ndp4 oPos.x, v0, c0\nmov a0.x, r1.x\nmov r0, c0[a0.x]\nmad r0, -r1, c2, v3\n",
      "ps_1_1\ntex t0\nmul r0, t0, v0\ndef c0, 1.0, 0.5, 0, 1\n+mov r0.a, c0\n",
      "ps_2_0\ndcl_2d s0\ntexld r0, t0, s0\nmul r0, r0, v0\nmov oC0, r0\n",
      "vs_2_0\ndcl_position v0\ndcl_color v5\nmov r0.xyz, c4\nmov r0.w, r1\nslt r0, r1, r2\nsge r0.x, r1, "
      "r2\n"
      "mova a0.x, r1.x\nmov oD0, c5[a0.x]\nsincos r1.xy, c8.x, c10, c11\nlrp r0, c0.x, c1, c2\nnrm r0, r1\n"
      "log r0.x, r1.y\ndst r0, r1, r2\nrcp r0, r1.x\nrsq r0.x, r1\nexpp r0.x, r1.y\nexp r0.x, r1.y\nfrc r0, "
      "r1\n"
      "abs r0, r1\nmin r0, r1, r2\nmax r0, r1, r2\ndp3 r0.x, r1, r2\ndp4 r0, r1, r2\nadd r0, r1, r2\nmov "
      "oFog, r0.x\n",
      "ps_2_0\ndcl t0\ndcl_3d s1\ndcl_cube s2\ntexld r0, t0, s1\ntexld r1, r0, s2\nmov oC0, r1\n",
      "vs_3_0\ndcl_position v0\ndcl_texcoord v1.xy\ndcl_position o0\nmov o0, v0 // x\n; y\nmul_sat r0, r1, "
      "r2\n",
      "ps_3_0\ndef c1, 1e-5, -2, .5, 3.\nsincos r0.xy, r1.x\nmov_pp oC0, c1\n",
  };
  for (char set = 0; set < 4; ++set)
    for (const char* text : texts) seeds.push_back(std::string(1, set) + text);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > (1u << 16)) return 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  const std::vector<GcxShaderConstant>& records = kConstantSets[data[0] % 4];
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  Check(CGcxAssemblerConversionOGL_ARB_FP10(text), text.size(), false);
  Check(CGcxAssemblerConversionOGL_ARB_VP10(text), text.size(), true);
  Check(CGcxAssemblerConversionOGL_VP11(text), text.size(), true);
  for (bool vertex : {true, false})
    Check(CGcxAssemblerConversionOGL_GLSL(text, vertex, records.empty() ? nullptr : records.data(),
                                          static_cast<uint32_t>(records.size())),
          text.size(), vertex);
  // A single forward pass: anything slower is a hang.
  if (std::chrono::steady_clock::now() > deadline) std::abort();
  return 0;
}

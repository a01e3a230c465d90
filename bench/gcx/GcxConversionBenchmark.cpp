// A 300-statement vertex shader 2.0 text and its pixel shader 2.0 partner (96 statements, the most that
// model runs: 64 arithmetic and 32 texture instructions) converted to GLSL, against a budget of 0.5 ms (a
// thirtieth of a 60 Hz frame) for the pair; the share printed last meets it below 1.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/BenchRatioReporter.h"
#include "glowcraft/conversion/CGcxAssemblerConversionOGL_GLSL.h"

namespace {

using glowcraft::CGcxAssemblerConversionOGL_GLSL;
using glowcraft::GcxShaderConstant;

// In seconds, so the reported time is converted to seconds before the division in main.
constexpr double kBudgetSeconds = 0.0005;

// Statements of every kind in turn, over rotating registers, after the declarations.
std::string MakeText(bool vertex, int statements) {
  // The pixel text defines c20 itself, and the rotating constants stop at c18, so no statement's
  // number runs into it.
  std::string text = vertex ? "vs_2_0\ndcl_position v0\ndcl_normal v1\ndcl_color v5\ndcl_texcoord v7\n"
                            : "ps_2_0\ndcl t0\ndcl_2d s0\ndef c20, 1.0, 0.5, 0.25, 0\n";
  const char* vertexForms[] = {"mul r%d, v0, c%d",   "mad r%d.xyz, r1, c%d.x, r2", "dp4 oPos.x, v0, c%d",
                               "dp3 r%d.x, v1, c%d", "add r%d, r3, -c%d",          "mova a0.x, c%d.x",
                               "mov r%d, c%d[a0.x]", "slt r%d, r4, c%d",           "max r%d.w, r5, c%d",
                               "rsq r%d.x, c%d.w",   "lrp r%d, c%d.x, r6, r7",     "nrm r%d, c%d"};
  const char* pixelForms[] = {"texld r%d, t0, s0", "mul r%d, r0, c%d",       "mad r%d.xyz, r1, c%d.x, v0",
                              "add r%d, r2, c20",  "lrp r%d, c%d.w, r3, r4", "max r%d.w, r5, c%d",
                              "sge r%d, r1, c%d",  "mov r%d.xy, c%d.zw",     "rcp r%d.x, c%d.x",
                              "frc r%d, c%d"};
  // These counts must equal the lengths of the two tables above: a larger one would read past the
  // end, a smaller one would leave forms unused.
  const int formCount = vertex ? 12 : 10;
  char line[96];
  for (int i = 0; i < statements; ++i) {
    const char* form = vertex ? vertexForms[i % formCount] : pixelForms[i % formCount];
    // Temporaries run r0 to r8 for the vertex text and r0 to r5 for the pixel text. As the cycles
    // differ in length from the form tables, a form meets different registers each time round.
    const int temporary = i % (vertex ? 9 : 6), constant = i % 19;
    const std::string pattern = form;
    // True when the form has a single placeholder, which is a constant if it follows a c and a
    // temporary otherwise. Statement 2 of the vertex text gives "dp4 oPos.x, v0, c2", and
    // statement 10 of the pixel text gives "texld r4, t0, s0". Forms with two placeholders must
    // name the temporary first: vertex statement 12 is "mul r3, v0, c12".
    if (pattern.find("%d") == pattern.rfind("%d"))
      std::snprintf(line, sizeof line, form, pattern.find("c%d") != std::string::npos ? constant : temporary);
    else
      std::snprintf(line, sizeof line, form, temporary, constant);
    text += line;
    text += '\n';
  }
  // A pixel shader of this model has to write oC0, and none of the rotating forms does.
  if (!vertex) text += "mov oC0, r0\n";
  return text;
}

void BM_GcxConvertGlslPair(benchmark::State& state) {
  const std::string vertexText = MakeText(true, 300), pixelText = MakeText(false, 96);
  const GcxShaderConstant records[] = {{10, 0, 0, 0, 0}, {11, 0, 0, 0, 0}};
  {
    // An untimed trial run: a text that is only partly translated would give a misleading time, so
    // the benchmark stops with the first untranslated statement.
    const CGcxAssemblerConversionOGL_GLSL vertex(vertexText, true, records, 2),
        pixel(pixelText, false, nullptr, 0);
    for (const CGcxAssemblerConversionOGL_GLSL* conversion : {&vertex, &pixel})
      if (!conversion->IsComplete()) {
        // Static, so that the text passed on as a plain pointer outlives this return.
        static std::string error;
        error = "untranslated: " + conversion->GetUntranslated()[0];
        state.SkipWithError(error.c_str());
        return;
      }
  }
  for (auto _ : state) {
    // The constructor does the conversion, so building the two objects is the work measured, along
    // with their destruction at the end of each iteration.
    const CGcxAssemblerConversionOGL_GLSL vertex(vertexText, true, records, 2);
    const CGcxAssemblerConversionOGL_GLSL pixel(pixelText, false, nullptr, 0);
    benchmark::DoNotOptimize(vertex.output.data());
    benchmark::DoNotOptimize(pixel.output.data());
  }
}
// The factor 1e-6 in main depends on this unit, so the two must change together.
BENCHMARK(BM_GcxConvertGlslPair)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  BenchRatioReporter reporter(true);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Looked up instead of assumed, since a filter on the command line can leave the benchmark out.
  // A time of 250 microseconds would print 0.500.
  const auto pair = reporter.times.find("BM_GcxConvertGlslPair");
  // The reporter keeps times in the benchmark's unit, microseconds.
  if (pair != reporter.times.end())
    std::printf("BM_GcxConvertGlslPair / 0.5 ms budget: %.3f (goal at most 1)\n",
                pair->second * 1e-6 / kBudgetSeconds);
  return 0;
}

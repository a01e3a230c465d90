// The platform's shader assembler on the effects library's 1,500 generated texts: translating them into
// GLSL against compiling and linking that GLSL on Mesa (the GL face under Xvfb), in one run. Goal: the
// translation takes at most a tenth of what the driver takes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/display/BenchDisplayStart.h"
#include "glowcraft/base/CBaseInflatedBuffer.h"
#include "glowcraft/base/CBaseMemoryStreamIn.h"
#include "glowcraft/shaders/CShdPS_PtlAdd.h"
#include "glowcraft/shaders/CShdPS_PtlMultiply.h"
#include "glowcraft/shaders/CShdPS_PtlStandard.h"
#include "glowcraft/shaders/CShdVS_Emitter.h"
#include "glowcraft/shaders/CShdVS_EmitterCluster.h"
#include "glowcraft/shaders/CShdVS_Lightning.h"
#include "glowcraft/shaders/CShdVS_Orbiter.h"
#include "glowcraft/shaders/CShdVS_Trail.h"
#include "platform/d3d9/d3dx/D3DXShaderAsm.h"

namespace {

using namespace glowcraft;

std::string Text(const GcxShaderVariant& v) {
  CBaseMemoryStreamIn in(v.compressedText, v.compressedSize, false, false);
  const CBaseInflatedBuffer inflated(in);
  return std::string(reinterpret_cast<const char*>(inflated.GetData()));
}

struct Pair {
  std::string vertex, pixel;  // assembly texts drawn together
};

// Every variant once: each vertex variant with the standard pixel variant of its stage values, each pixel
// variant with the plain emitter variant that writes what it reads.
std::vector<Pair> Pairs() {
  std::vector<Pair> pairs;
  const auto pixelText = [](uint32_t mask) {
    for (const GcxShaderVariant& v : CShdPS_PtlStandard::kVariants)
      if (v.mask == mask) return Text(v);
    return std::string();
  };
  const auto vertexText = [](uint32_t mask) {
    for (const GcxShaderVariant& v : CShdVS_Emitter::kVariants)
      if (v.mask == mask) return Text(v);
    return std::string();
  };
  const auto addVertex = [&](const GcxShaderVariant* variants, uint32_t count, bool particle) {
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t m = variants[i].mask;
      uint32_t p = 0;
      if (particle) p = ((m & 0x04) ? 0x01 : 0) | ((m & 0x03) == 0x03 ? 0x3A : 0) | ((m & 0x400) ? 0x04 : 0);
      pairs.push_back({Text(variants[i]), pixelText(p)});
    }
  };
  addVertex(CShdVS_Emitter::kVariants, 288, true);
  addVertex(CShdVS_Orbiter::kVariants, 288, true);
  addVertex(CShdVS_EmitterCluster::kVariants, 288, true);
  addVertex(CShdVS_Trail::kVariants, 288, false);
  addVertex(CShdVS_Lightning::kVariants, 288, false);
  for (const GcxShaderVariant* family :
       {CShdPS_PtlStandard::kVariants, CShdPS_PtlAdd::kVariants, CShdPS_PtlMultiply::kVariants})
    for (uint32_t i = 0; i < 20; ++i) {
      const uint32_t m = family[i].mask;
      const uint32_t v = 0x008 | ((m & 0x01) ? 0x04 : 0) | ((m & 0x02) ? 0x03 : 0) | ((m & 0x04) ? 0x400 : 0);
      pairs.push_back({vertexText(v), Text(family[i])});
    }
  return pairs;
}

std::string Translate(const std::string& text) {
  D3DXShaderAsm::Program program;
  std::string error;
  if (!D3DXShaderAsm::Parse(text.c_str(), text.size() + 1, program, error)) return std::string();
  return D3DXShaderAsm::WriteGlsl(program);
}

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_TranslateAgainstCompileAndLink(benchmark::State& state) {
  // The driver compiles every time: no cached programs from an earlier run or iteration.
  setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
  CDspMainDX9* display = StartBenchDisplay(state, true, 64, 64);
  if (!display) return;
  const std::vector<Pair> pairs = Pairs();
  double translate = 1e30, driver = 0;
  int failures = 0;
  for (auto _ : state) {
    std::vector<Pair> glsl(pairs.size());
    auto start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < pairs.size(); ++i)
      glsl[i] = {Translate(pairs[i].vertex), Translate(pairs[i].pixel)};
    translate = std::min(translate, Seconds(start));
    start = std::chrono::steady_clock::now();
    for (const Pair& p : glsl) failures += D3D9GL::BuildProgram(p.vertex, p.pixel, nullptr) ? 0 : 1;
    driver += Seconds(start);
  }
  display->Release();
  D3D9GL::Uninstall();
  if (failures) state.SkipWithError("a pair did not compile or link");
  state.counters["pairs"] = double(pairs.size());
  state.counters["translate_ms"] = translate * 1e3;
  driver /= double(state.iterations());
  state.counters["compile_link_ms"] = driver * 1e3;
  state.counters["ratio"] = translate / driver;  // goal: at most 0.1
}

}  // namespace

BENCHMARK(BM_TranslateAgainstCompileAndLink)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();

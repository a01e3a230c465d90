// 10,000 mesh draws a frame of eight mixed MP materials read from streams through the registered
// material factory (a directional and a point light in the context, logging off), on the recording
// device; compare with the plain batches of BenchDisplay.cpp in the same run (goal: at most 2x).
// Argument 0 draws each material's share in one run, as a list sorted by material does; argument 1
// changes the material on every draw, the worst case.
#include <benchmark/benchmark.h>

#include "bench/display/BenchDisplayStart.h"

#include <memory>
#include <vector>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CMatMatrix43.h"
#include "engine/display/CDspContext.h"
#include "engine/display/CDspIndices.h"
#include "engine/display/CDspLight.h"
#include "engine/display/CDspMaterial.h"
#include "engine/display/CDspMesh.h"
#include "engine/display/CDspVertices.h"
#include "engine/display/CDspView.h"
#include "engine/display/mtl/CMtlMaterialCallbacks.h"
#include "tools/materialwriter/CMaterialStreamWriter.h"

namespace {

constexpr int kMPDraws = 10000;

void BM_MPMaterialDrawsRecordingDevice(benchmark::State& state) {
  const bool interleaved = state.range(0) != 0;
  CDspMainDX9* display = StartBenchDisplay(state, false);
  if (!display) return;
  CMtlMaterialCallbacks factory;
  display->AddMaterialCallbacks(&factory);
  {
    // Eight members, each with its textures (missing files: the placeholder) and parameters.
    std::vector<std::unique_ptr<CDspMaterial>> materials;
    for (uint16_t code : {0x6D64, 0x6D62, 0x6D73, 0x6D66, 0x6D61, 0x6D75, 0x6D6C, 0x6D78}) {
      CMaterialStreamWriter writer(code);
      writer.AddTexture(kDspCodeDiffuse, "diffuse.dds").AddTexture(kDspCodeConstant1, "layer.dds");
      writer.AddTexture(kDspCodeSpecular, "specular.dds").AddTexture(kDspCodeConstant2, "alpha.dds");
      writer.AddColor(kDspCodeSpecular, 1, 1, 1).AddScalar(kDspCodeSpecular, 16);
      const std::vector<uint8_t> bytes = writer.Write();
      CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
      materials.emplace_back(CDspMaterial::Read(in));
      if (!materials.back()) {
        state.SkipWithError("a material did not read");
        return;
      }
    }
    CDspContext context;
    AddBenchLights(context, 1);
    RunBenchQuadFrames(state, display, context, kMPDraws, [&](int draw) {
      return materials[interleaved ? size_t(draw) & 7 : size_t(draw) * 8 / kMPDraws].get();
    });
  }
  display->RemoveMaterialCallbacks(&factory);
  display->Release();
}

BENCHMARK(BM_MPMaterialDrawsRecordingDevice)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

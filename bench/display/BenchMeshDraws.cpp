// 10,000 standard-material mesh draws a frame (five point lights and a directional light in the
// context, logging off) through the full mesh draw sequence, on the recording device and on the GL face;
// compare with the plain batches of BenchDisplay.cpp in the same run.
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
#include "engine/display/dx9/CDspMainDX9.h"
#include "platform/d3d9/gl/D3D9GL.h"
#include "platform/d3d9/recording/D3D9Recording.h"
#include "platform/win32/WinMessageBox.h"

namespace {

constexpr int kMeshDraws = 10000;

void RunMeshFrames(benchmark::State& state, bool gl) {
  CDspMainDX9* display = StartBenchDisplay(state, gl);
  if (!display) return;
  {
    // A standard material of a stream: type code, no flags, no parameters.
    const uint8_t stream[22] = {0x64, 0x73};
    CBaseMemoryStreamIn in(stream, sizeof(stream), false, false);
    std::unique_ptr<CDspMaterial> material(CDspMaterial::Read(in));
    CDspContext context;
    AddBenchLights(context, 5);
    RunBenchQuadFrames(state, display, context, kMeshDraws, [&](int) { return material.get(); });
  }
  display->Release();
  if (gl) D3D9GL::Uninstall();
}

void BM_MeshDrawsRecordingDevice(benchmark::State& state) { RunMeshFrames(state, false); }
void BM_MeshDrawsGLFace(benchmark::State& state) { RunMeshFrames(state, true); }

BENCHMARK(BM_MeshDrawsRecordingDevice)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeshDrawsGLFace)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

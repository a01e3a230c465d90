// Starts the display for a benchmark on the recording device or, with gl, on the GL face; null (and the
// benchmark marked skipped) when it cannot start. The mesh benchmarks' small quad and their frame loop come
// with it.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>

#include "code_shared/base/CMatMatrix43.h"
#include "engine/display/CDspContext.h"
#include "engine/display/CDspIndices.h"
#include "engine/display/CDspLight.h"
#include "engine/display/CDspMesh.h"
#include "engine/display/CDspVertices.h"
#include "engine/display/CDspView.h"
#include "engine/display/dx9/CDspMainDX9.h"
#include "platform/d3d9/gl/D3D9GL.h"
#include "platform/d3d9/recording/D3D9Recording.h"
#include "platform/win32/WinMessageBox.h"

inline CDspMainDX9* StartBenchDisplay(benchmark::State& state, bool gl, int width = 256, int height = 256) {
  D3D9Rec::ResetScript();
  D3D9Rec::CurrentScript().logEnabled = false;
  D3D9Rec::CurrentScript().clientWidth = width;
  D3D9Rec::CurrentScript().clientHeight = height;
  Win32::SetMessageEcho(false);
  if (gl) {
    D3D9GL::Options options;
    options.hiddenWindow = true;
    if (!D3D9GL::Install(options)) {
      state.SkipWithError("no display for the GL face (run under Xvfb)");
      return nullptr;
    }
  }
  CDspMain::Create(nullptr, nullptr, false);
  auto* display = static_cast<CDspMainDX9*>(CDspMain::Get());
  if (!display->Initialize(CDspDisplaySettings())) {
    state.SkipWithError("display did not start");
    display->Release();
    return nullptr;
  }
  return display;
}

// A standard-format quad of 0.02 by 0.02 at depth 0.5, normal towards the viewer.
class BenchQuadMesh : public CDspMesh {
 public:
  BenchQuadMesh() : CDspMesh(4, 1, 2), m_v(4, 0), m_i(6, 0) {
    const float rows[4][8] = {{0, 0, 0.5f, 0, 0, -1, 0, 0},
                              {0.02f, 0, 0.5f, 0, 0, -1, 1, 0},
                              {0, 0.02f, 0.5f, 0, 0, -1, 0, 1},
                              {0.02f, 0.02f, 0.5f, 0, 0, -1, 1, 1}};
    void* data = nullptr;
    if (m_v.Lock(&data)) {
      std::memcpy(data, rows, sizeof(rows));
      m_v.Unlock();
    }
    const uint16_t quad[6] = {0, 1, 2, 2, 1, 3};
    if (m_i.Lock(&data)) {
      std::memcpy(data, quad, sizeof(quad));
      m_i.Unlock();
    }
  }
  CDspVertices* GetVertices(uint32_t) const override { return const_cast<CDspStdVertices*>(&m_v); }
  CDspIndices* GetIndices() const override { return const_cast<CDspStdIndices*>(&m_i); }

 private:
  CDspStdVertices m_v;
  CDspStdIndices m_i;
};

// The draw benchmarks' lights: `points` point lights of range 10 along x at height 1 and the sun straight
// down.
inline void AddBenchLights(CDspContext& context, int points) {
  for (int i = 0; i < points; ++i) {
    CDspLight light;
    light.position = CMatVector3(float(i), 1, 0);
    light.range = 10;
    context.AddPointLight(light);
  }
  CDspDirectionalLight sun;
  sun.SetDirection(CMatVector3(0, -1, 0));
  context.SetDirectionalLight(sun);
}

// Frames of `draws` quads in rows of 100 over a screen view, draw n with materialOf(n); counts the draws a
// second.
template <class MaterialOf>
void RunBenchQuadFrames(benchmark::State& state, CDspMainDX9* display, const CDspContext& context, int draws,
                        MaterialOf materialOf) {
  BenchQuadMesh mesh;
  CDspView* view = display->CreateScreenView(4, 1);
  for (auto _ : state) {
    display->BeginFrame();
    view->Begin(1, true, true);
    view->Clear(3, 0xFF000000);
    CMatMatrix43 world;
    for (int draw = 0; draw < draws; ++draw) {
      world.translation = CMatVector3(float(draw % 100) / 50.0f - 1.0f, float(draw / 100) / 50.0f - 1.0f, 0);
      CDspMesh::Draw(materialOf(draw), view, &mesh, &context, world, nullptr);
    }
    view->End(nullptr, true);
    display->EndFrame();
  }
  state.counters["draws/s"] =
      benchmark::Counter(double(draws) * double(state.iterations()), benchmark::Counter::kIsRate);
  view->Release();
}

// One frame's render contexts and view constants: 1,000 contexts (a directional light, four point and
// four spot lights, a fog volume), each built and copied, and four views given a camera and their
// constants uploaded, on the recording device. Goal: at most 0.25 ms a frame on one core.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/display/CDspContext.h"
#include "engine/display/CDspLight.h"
#include "engine/display/CDspView.h"
#include "engine/display/FogVolume.h"
#include "engine/display/dx9/CDspMainDX9.h"
#include "platform/d3d9/recording/D3D9Recording.h"
#include "platform/win32/WinMessageBox.h"

namespace {

void BM_ContextsAndViewConstants(benchmark::State& state) {
  D3D9Rec::ResetScript();
  D3D9Rec::CurrentScript().logEnabled = false;
  Win32::SetMessageEcho(false);
  CDspMain::Create(nullptr, nullptr, false);
  auto* display = static_cast<CDspMainDX9*>(CDspMain::Get());
  if (!display->Initialize(CDspDisplaySettings()) || !display->BeginFrame()) {
    state.SkipWithError("display did not start");
    display->Release();
    return;
  }
  CDspView* views[4];
  for (CDspView*& v : views) {
    v = display->CreateScreenView(0, 1);
    v->Begin(1, true, true);
  }
  const float white[3] = {1, 1, 1};
  CDspDirectionalLight sun;
  sun.Set({0.3f, -1, 0.2f}, white);
  CDspLight points[4];
  CDspSpotLight spots[4];
  for (int i = 0; i < 4; ++i) {
    InitPointLight({float(i), 2, 3}, white, points[i], 10.0f + float(i), 1.0f, 0);
    spots[i].Set(white, {0, float(i), 5}, {0, -1, 0.2f}, 20.0f, 1.0f, 1.0f, 0.1f, 1.0f);
  }
  FogVolume fog;
  fog.Reset();
  std::vector<CDspContext> copies(1000);
  float angle = 0.0f;
  for (auto _ : state) {
    for (size_t n = 0; n < copies.size(); ++n) {
      CDspContext context;
      context.SetDirectionalLight(sun);
      for (int i = 0; i < 4; ++i) {
        context.AddPointLight(points[i]);
        context.AddLight(spots[i]);
      }
      context.AddFogVolume(fog);
      copies[n] = context;
    }
    benchmark::DoNotOptimize(copies.data());
    angle += 0.01f;
    for (CDspView* v : views) {
      CMatMatrix43 camera;
      camera.SetLookAt({0, 0, 0}, {10.0f * std::cos(angle), 5, 10.0f * std::sin(angle)}, {0, 1, 0});
      v->SetCamera(camera, 1.0471976f);
      v->UploadConstants();
    }
  }
  for (CDspView* v : views) {
    v->End(nullptr, true);
    v->Release();
  }
  display->EndFrame();
  display->Release();
}

BENCHMARK(BM_ContextsAndViewConstants)->Unit(benchmark::kMillisecond);

}  // namespace

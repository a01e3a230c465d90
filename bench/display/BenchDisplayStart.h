// Starts the display for a benchmark on the recording device or, with gl, on the GL face; null (and the
// benchmark marked skipped) when it cannot start.
#pragma once

#include <benchmark/benchmark.h>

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

// Starts the display on the recording device with its log off for an interface benchmark; false (and the
// benchmark marked skipped) when it cannot start.
#pragma once

#include <benchmark/benchmark.h>

#include "engine/display/dx9/CDspMainDX9.h"
#include "platform/d3d9/recording/D3D9Recording.h"
#include "platform/win32/WinMessageBox.h"

inline bool StartUIBenchDisplay(benchmark::State& state) {
  D3D9Rec::ResetScript();
  D3D9Rec::CurrentScript().logEnabled = false;
  Win32::SetMessageEcho(false);
  if (!CDspMain::Get()) CDspMain::Create(nullptr, nullptr, false);
  if (!CDspMain::Get() || !CDspMain::Get()->Initialize(CDspDisplaySettings())) {
    state.SkipWithError("display did not start");
    return false;
  }
  return true;
}

// The platform layer as a fresh program start finds it: an empty registry in memory, no windows, message
// sinks or scripted failures, and no echo of debug messages; for tests that run the program several times.
#pragma once

#include "platform/d3d9/recording/D3D9Recording.h"
#include "platform/physx/NxPhysics.h"
#include "platform/steam/SteamClient.h"
#include "platform/win32/WinKernel.h"
#include "platform/win32/WinMessageBox.h"
#include "platform/win32/WinRegistry.h"
#include "platform/win32/WinWindow.h"

namespace ProgramTesting {

inline void ResetPlatformForProgram() {
  Win32::SetRegistryStore(nullptr);
  Win32::GetMemoryRegistry().Clear();
  Win32::WindowScript::Reset();
  Win32::ClearMessageSinks();
  Win32::SetMessageEcho(false);
  Steam::SetInitFailure(false);
  NxScriptCreateFailure(NXCE_NO_ERROR);
  D3D9Rec::ResetScript();
}

// The start's and a level's fades wait on the clock, drawing a frame each time round: a test of the
// program gives them a clock of its own that moves a sixtieth of a second a frame, so that they pass in
// their frames, not in the machine's seconds. A test that needs other time hooks the counter, which comes
// first. UseMachineClock gives the real clock back.
inline void UseFrameClock() { Win32::UseFixedClock(Win32::QueryPerformanceFrequency() / 60); }
inline void UseMachineClock() { Win32::UseFixedClock(0); }

}  // namespace ProgramTesting

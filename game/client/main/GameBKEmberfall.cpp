// The game program: its one application object and its WinMain.
#include "game/client/CApplication.h"
#include "platform/d3d9/recording/D3D9Recording.h"
#include "platform/win32/WinEntry.h"

namespace {

// Constructed with the other statics, before main: it reads the display settings from the registry, which
// the shared entry keeps in files (platform/win32/WinRegistry.h).
Client::CApplication g_application;

}  // namespace

int WinMain(Win32::HINSTANCE instance, Win32::HINSTANCE, const char* commandLine, int) {
  // The device's call log is for tests that read what a frame sent; nothing in the program reads it, and
  // kept it grows with every frame drawn, headless or in a window.
  D3D9Rec::CurrentScript().logEnabled = false;
  return Client::GameWinMain(CGameApplication::Get(), instance, commandLine);
}

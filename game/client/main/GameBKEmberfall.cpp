// The game program: its one application object and its WinMain.
#include "game/client/CApplication.h"
#include "platform/d3d9/gl/D3D9GL.h"
#include "platform/dshow/DShowVideo.h"
#include "platform/win32/WinEntry.h"
#include "platform/win32/WinRegistry.h"

namespace {

// The program keeps its registry in files under $XDG_CONFIG_HOME; chosen before the application object
// reads its display settings.
Win32::CRegistryFileStore g_registryFiles;
struct UseRegistryFiles {
  UseRegistryFiles() { Win32::SetRegistryStore(&g_registryFiles); }
} g_useRegistryFiles;

// Constructed with the other statics, before main: it reads the display settings from the registry.
Client::CApplication g_application;

}  // namespace

int WinMain(Win32::HINSTANCE instance, Win32::HINSTANCE, const char* commandLine, int) {
  // With a display the videos are decoded; headless they are generated on the platform clock.
  DShow::UseRealFace(D3D9GL::Installed());
  return Client::GameWinMain(CGameApplication::Get(), instance, commandLine);
}

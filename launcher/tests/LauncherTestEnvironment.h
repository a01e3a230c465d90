// What every launcher test starts from: the given settings store, a 1280 x 1024 screen, quiet message
// boxes, recorded process starts from "/opt/game folder", the platform client up in English, an English
// system and the recording display with one adapter "Ember adapter" of the given modes (X8R8G8B8).
#pragma once

#include <cstdlib>
#include <vector>

#include "code_shared/base/CBaseSystemInfo.h"
#include "platform/d3d9/recording/D3D9Recording.h"
#include "platform/steam/SteamClient.h"
#include "platform/win32/WinMessageBox.h"
#include "platform/win32/WinProcess.h"
#include "platform/win32/WinRegistry.h"
#include "platform/win32/WinWindow.h"

inline D3DDISPLAYMODE LauncherMode(UINT width, UINT height) {
  D3DDISPLAYMODE mode;
  mode.Width = width;
  mode.Height = height;
  mode.RefreshRate = 60;
  mode.Format = D3DFMT_X8R8G8B8;
  return mode;
}

inline void PrepareLauncherEnvironment(Win32::CRegistryStore* store,
                                       const std::vector<D3DDISPLAYMODE>& modes) {
  Win32::SetRegistryStore(store);
  Win32::WindowScript::SetScreenSize(1280, 1024);
  Win32::SetMessageEcho(false);
  Win32::ClearMessageSinks();
  Win32::ClearProcessStarts();
  Win32::SetProcessFace(Win32::ProcessFace::kHeadless);
  Win32::SetModuleFileNameForTest("/opt/game folder/BrennockEF");
  Steam::SetInitFailure(false);
  Steam::SetGameLanguage("english");
  CBaseSystemInfo::Destroy();
  setenv("LANG", "en_US.UTF-8", 1);
  unsetenv("LC_ALL");
  unsetenv("LC_MESSAGES");
  D3D9Rec::ResetScript();
  D3D9Rec::AdapterScript& adapter = D3D9Rec::CurrentScript().adapters[0];
  adapter.description = "Ember adapter";
  adapter.modes[D3DFMT_X8R8G8B8] = modes;
}

inline void RestoreLauncherEnvironment() {
  Win32::SetRegistryStore(nullptr);
  Win32::SetModuleFileNameForTest("");
  Win32::WindowScript::SetScreenSize(1920, 1080);
  CBaseSystemInfo::Destroy();
  unsetenv("LANG");
}

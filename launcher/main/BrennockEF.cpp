// The settings launcher program: its one application object, run by the framework's entry, which puts the
// dialog in a window on screen when there is a display and no dialog script; otherwise the script drives it.
#include "launcher/CWinSetupApp.h"
#include "platform/win32/WinEntry.h"

#include <cstdio>

namespace {
CWinSetupApp theApp("display");
}  // namespace

int WinMain(Win32::HINSTANCE, Win32::HINSTANCE, const char*, int) {
  const std::string& script = Win32::GetDialogScriptPath();
  if (!script.empty() && !LoadDialogScript(script)) {
    std::fprintf(stderr, "cannot read the dialog script %s\n", script.c_str());
    return 1;
  }
  return AfxWinMain();
}

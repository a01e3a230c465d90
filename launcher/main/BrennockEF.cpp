// The settings launcher program: its one application object, run by the framework's entry. With a display
// the dialog is a window on screen; headless, or given a script, the script drives it.
#include "launcher/CWinSetupApp.h"
#include "platform/mfc/gtk/MfcGtk.h"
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
  if (script.empty() && Win32::IsWindowedRun() && !MfcGtk::Install())
    std::fprintf(stderr, "the dialog cannot open a window here; it runs headless\n");
  return AfxWinMain();
}

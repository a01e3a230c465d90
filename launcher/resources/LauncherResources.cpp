// The launcher's dialog template and icon.
#include <cstdint>
#include <vector>

#include "launcher/CWinSetupApp.h"
#include "platform/win32/WinResource.h"

namespace {

using K = ControlKind;

const DialogTemplate kSetupDialog = {
    102, 357, 189, "Brennock: Emberfall", "MS Shell Dlg", 8, false,
    {
        {1, K::kDefPushButton, 260, 163, 90, 19, "Start game"},
        {2, K::kPushButton, 165, 163, 90, 19, "Cancel"},
        {-1, K::kPicture, 7, 7, 343, 98, "", false, false, false, 145},
        {1000, K::kCheckBox, 266, 119, 84, 10, "Fullscreen"},
        {1001, K::kComboBox, 7, 143, 65, 209, ""},
        {1007, K::kStatic, 8, 133, 70, 8, "Screen resolution"},
        {1002, K::kComboBox, 74, 143, 81, 165, ""},
        {1008, K::kStatic, 76, 133, 85, 8, "Multisampling"},
        {1003, K::kComboBox, 157, 143, 105, 151, ""},
        {1009, K::kStatic, 158, 133, 104, 8, "Anisotropic filtering"},
        {1004, K::kComboBox, 7, 118, 255, 97, "", true},
        {1006, K::kStatic, 7, 108, 223, 8, "Available 3D Adapter"},
        {1005, K::kCheckBox, 266, 135, 84, 17, "Vertical Sync", false, false, true},
        {1012, K::kEdit, 7, 168, 40, 14, "", false, true},
        {1010, K::kStatic, 7, 158, 144, 8, "Max. Refresh rate"},
        {-1, K::kStatic, 50, 170, 9, 8, "Hz"},
    }};

// Icon 1: square images of 16, 32, 48 and 64 pixels, RGBA, one after the other, each after its size
// byte. A dark ember with a bright core.
std::vector<uint8_t> MakeIcon() {
  std::vector<uint8_t> bytes;
  for (int size : {16, 32, 48, 64}) {
    bytes.push_back(static_cast<uint8_t>(size));
    const int centre = size / 2;
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        const int d = (x - centre) * (x - centre) + (y - centre) * (y - centre);
        const int r = centre * centre;
        const int glow = d >= r ? 0 : 255 - 255 * d / r;
        bytes.push_back(static_cast<uint8_t>(96 + glow * 159 / 255));
        bytes.push_back(static_cast<uint8_t>(glow * 3 / 4));
        bytes.push_back(static_cast<uint8_t>(glow / 5));
        bytes.push_back(static_cast<uint8_t>(d >= r ? 0 : 255));
      }
    }
  }
  return bytes;
}

}  // namespace

void RegisterLauncherResources() {
  static const std::vector<uint8_t> icon = MakeIcon();
  RegisterLauncherTexts();
  AddDialogTemplate(&kSetupDialog);
  Win32::AddResource("ICON", 1, icon.data(), icon.size());
}

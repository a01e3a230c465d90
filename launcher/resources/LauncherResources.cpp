// The launcher's dialog template; its texts and images come from generated sources.
#include "launcher/CWinSetupApp.h"

namespace {

using K = ControlKind;

// Holds the layout of the settings dialog as a constant table and registers it together with the
// generated texts and images. Positions and sizes are in dialog units, which the dialog scales by
// its font: with base units of 6 by 13 pixels, the width 357 gives 357 * 6 / 4 = 535 pixels.
const DialogTemplate kSetupDialog = {
    102,
    357,
    189,
    "Brennock: Emberfall",
    "MS Shell Dlg",
    8,
    false,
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

}  // namespace

void RegisterLauncherResources() {
  RegisterLauncherTexts();
  RegisterLauncherImages();
  // Only the address is handed over, which works because the table is a namespace-scope constant
  // and lives as long as the program.
  AddDialogTemplate(&kSetupDialog);
}

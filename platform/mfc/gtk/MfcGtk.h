// The windowed face of the application framework: a running dialog becomes a GTK 3 window whose controls
// are widgets at their template rectangles, converted to pixels with base units measured from the dialog
// font as the framework does; the widgets' signals reach the dialog as its notifications.
#pragma once

#include <functional>
#include <map>

#include "platform/mfc/Mfc.h"

typedef struct _GtkWidget GtkWidget;

namespace MfcGtk {

// Opens GTK on the display and makes dialogs run in windows; false, with the headless face kept, when no
// display can be opened.
bool Install();
// Back to the headless face.
void Uninstall();

// A dialog on screen: its window, the fixed area that holds the controls and the widget of each control
// (the picture under its template's bitmap id, negated, as it has no control id).
struct DialogWindow {
  CDialog* dialog = nullptr;
  GtkWidget* window = nullptr;
  GtkWidget* client = nullptr;
  std::map<int, GtkWidget*> widgets;
};
// Called once a dialog's window is mapped and drawn; tests look at it and drive it through GTK signals.
using ShownHook = std::function<void(DialogWindow& window)>;
void SetShownHook(ShownHook hook);

// The base units of a template's font at the display's resolution: the average width of the 52 Latin
// letters (rounded as the framework rounds) and the font's line height, in pixels.
void MeasureBaseUnits(const DialogTemplate& dialog, int* x, int* y);
// The rectangle of a control in pixels. A drop-down list's template height is that of its open list: its
// field is 12 dialog units high.
void ControlRect(const CDialog& dialog, const DialogItemTemplate& item, int* x, int* y, int* cx, int* cy);

}  // namespace MfcGtk

/*
 * Runs a dialog in a GTK window by pumping the GTK main loop until the dialog ends. The dialog's
 * control models hold the truth: a signal handler writes what the user did into the model, button,
 * check and combo handlers then send the dialog a command, and the models are copied back to the
 * widgets. A flag in the per-window view mutes the handlers during that copy. The view lives on
 * the stack of the running function and the handlers hold its address, so they are disconnected
 * before it returns. Install has to succeed before dialogs come here.
 */
#include "platform/mfc/gtk/MfcGtk.h"

#include <gtk/gtk.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/WinMessageBox.h"
#include "platform/win32/WinResource.h"

namespace MfcGtk {

namespace {

// State for the whole process. The installed flag records that GTK was initialised and stays set
// after Uninstall, as does the hook.
struct GtkFaceState {
  bool installed = false;
  ShownHook shown;
};

GtkFaceState& Face() {
  // Built on first use, so it is ready however early a caller reaches it.
  static GtkFaceState state;
  return state;
}

// The families of the framework's dialog fonts on this system.
std::string FontFamily(const char* face) {
  const std::string name = face ? face : "";
  // The stock Windows dialog faces become the generic Sans alias, as does a null or empty name;
  // another name goes to the font system unchanged.
  if (name == "MS Shell Dlg" || name == "MS Shell Dlg 2" || name == "MS Sans Serif" || name == "Tahoma" ||
      name.empty())
    return "Sans";
  return name;
}

// Zero or a negative size in the template falls back to 8 points.
int PointSize(const DialogTemplate& dialog) { return dialog.pointSize > 0 ? dialog.pointSize : 8; }

// One control of the window and what it shows of its model.
struct ShownControl {
  // Its address is the data of the widget's signals, so it has to stay put until they are
  // disconnected. The view and model are borrowed, not owned.
  struct DialogView* view = nullptr;
  ControlModel* model = nullptr;
  GtkWidget* widget = nullptr;
  // Compared with the model's entries to decide whether the list needs rebuilding.
  std::vector<std::u16string> items;  // a combo box's entries as shown
};

struct DialogView {
  DialogWindow window;
  std::vector<std::unique_ptr<ShownControl>> controls;
  // True while SyncWidgets writes; the click, toggle and change handlers return at once then.
  bool syncing = false;
  // Set by the first draw signal; the shown hook waits for it.
  bool drawn = false;
  // IDOK unless the template has a default push button.
  int defaultButton = IDOK;
};

std::string Utf8(const std::u16string& text) { return Win32::Utf16ToUtf8(text); }

// The models as the dialog left them, into the widgets; signals raised meanwhile are the face's own.
void SyncWidgets(DialogView& view) {
  // GTK setters raise "toggled" and "changed" before they return. Without the flag, a half-copied
  // state would be written back to the models and commands would be sent that no user caused.
  view.syncing = true;
  for (auto& shown : view.controls) {
    ControlModel* model = shown->model;
    GtkWidget* widget = shown->widget;
    gtk_widget_set_sensitive(widget, model->enabled);
    const std::string text = Utf8(model->text);
    switch (model->item->kind) {
      case ControlKind::kPushButton:
      case ControlKind::kDefPushButton:
        if (text != gtk_button_get_label(GTK_BUTTON(widget)))
          gtk_button_set_label(GTK_BUTTON(widget), text.c_str());
        break;
      case ControlKind::kCheckBox: {
        GtkWidget* label = gtk_bin_get_child(GTK_BIN(widget));
        if (GTK_IS_LABEL(label) && text != gtk_label_get_text(GTK_LABEL(label)))
          gtk_label_set_text(GTK_LABEL(label), text.c_str());
        // Just BST_CHECKED shows a tick; another value shows an empty box.
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(widget), model->check == BST_CHECKED);
        break;
      }
      case ControlKind::kComboBox: {
        std::vector<std::u16string> items;
        for (const ComboItem& item : model->items) items.push_back(item.text);
        // Rebuilding drops the active entry, so it happens on a real difference alone and comes
        // before the selection is set below.
        if (items != shown->items) {
          gtk_combo_box_text_remove_all(GTK_COMBO_BOX_TEXT(widget));
          for (const std::u16string& item : items)
            gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(widget), Utf8(item).c_str());
          shown->items = std::move(items);
        }
        // CB_ERR is -1, which GTK also reads as no active entry.
        gtk_combo_box_set_active(GTK_COMBO_BOX(widget), model->selection);
        break;
      }
      case ControlKind::kEdit:
        // Writing the text again would disturb the cursor and selection while the user types, so
        // an unchanged field is left alone.
        if (text != gtk_entry_get_text(GTK_ENTRY(widget)))
          gtk_entry_set_text(GTK_ENTRY(widget), text.c_str());
        break;
      case ControlKind::kStatic:
        if (text != gtk_label_get_text(GTK_LABEL(widget)))
          gtk_label_set_text(GTK_LABEL(widget), text.c_str());
        break;
      case ControlKind::kPicture:
        break;
    }
  }
  view.syncing = false;
}

void Notify(ShownControl* shown, int code) {
  DialogView& view = *shown->view;
  // The dialog's own handler runs inside this call and may change several models or end the
  // dialog. That is why the widgets are synchronised afterwards as a whole, not just the one that
  // raised the signal.
  view.window.dialog->SendCommand(shown->model->id, code);
  if (!view.window.dialog->HasEnded()) SyncWidgets(view);
}

void OnButtonClicked(GtkButton*, gpointer data) {
  auto* shown = static_cast<ShownControl*>(data);
  if (!shown->view->syncing) Notify(shown, BN_CLICKED);
}

void OnCheckToggled(GtkToggleButton* button, gpointer data) {
  auto* shown = static_cast<ShownControl*>(data);
  if (shown->view->syncing) return;
  // The model is updated before the command goes out, so the dialog's handler already reads the
  // new state. The same order holds for the combo box.
  shown->model->check = gtk_toggle_button_get_active(button) ? BST_CHECKED : BST_UNCHECKED;
  Notify(shown, BN_CLICKED);
}

void OnComboChanged(GtkComboBox* combo, gpointer data) {
  auto* shown = static_cast<ShownControl*>(data);
  if (shown->view->syncing) return;
  const int active = gtk_combo_box_get_active(combo);
  // The index is checked against the model's entries: with three entries 0 to 2 pass, while -1 or
  // 3 is stored as CB_ERR.
  shown->model->selection =
      active >= 0 && active < static_cast<int>(shown->model->items.size()) ? active : CB_ERR;
  Notify(shown, CBN_SELCHANGE);
}

void OnEntryChanged(GtkEditable* editable, gpointer data) {
  auto* shown = static_cast<ShownControl*>(data);
  if (shown->view->syncing) return;
  // Typing only updates the model. No command is sent, so no synchronisation runs between
  // keystrokes.
  shown->model->text = Utf8ToUtf16(gtk_entry_get_text(GTK_ENTRY(editable)));
}

// A digits-only field refuses any insertion that holds another character.
void OnDigitsInserted(GtkEditable* editable, const gchar* text, gint length, gint*, gpointer) {
  // A negative length means the text ends at its NUL. One bad character refuses the whole
  // insertion: pasting "12a" inserts nothing, not "12". Bytes of multi-byte UTF-8 characters fall
  // outside the digits too.
  for (gint i = 0; text && (length < 0 ? text[i] != '\0' : i < length); ++i) {
    if (text[i] < '0' || text[i] > '9') {
      // This handler runs before GTK's default one, which does the inserting, so stopping the
      // emission keeps the text out of the entry.
      g_signal_stop_emission_by_name(editable, "insert-text");
      gtk_widget_error_bell(GTK_WIDGET(editable));
      return;
    }
  }
}

// Sits on the window and sees a key before the focused widget does. TRUE consumes the key; FALSE
// lets the rest, such as Tab, reach GTK's own handling.
gboolean OnKeyPress(GtkWidget* window, GdkEventKey* event, gpointer data) {
  auto* view = static_cast<DialogView*>(data);
  CDialog* dialog = view->window.dialog;
  if (event->keyval == GDK_KEY_Escape) {
    dialog->PressEscape();
    return TRUE;
  }
  if (event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter) {
    // Enter presses the focused push button, else the default one.
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(window));
    // Check boxes and the button inside a combo box are toggle buttons, which GTK derives from its
    // button class. They are excluded so that Enter on them presses the default button instead of
    // flipping them.
    if (focus && GTK_IS_BUTTON(focus) && !GTK_IS_TOGGLE_BUTTON(focus)) {
      gtk_button_clicked(GTK_BUTTON(focus));
    } else {
      for (auto& shown : view->controls) {
        // A disabled default button is not pressed; Enter is then consumed without effect.
        if (shown->model->id == view->defaultButton && shown->model->enabled) {
          gtk_button_clicked(GTK_BUTTON(shown->widget));
          break;
        }
      }
    }
    return TRUE;
  }
  return FALSE;
}

gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data) {
  // Closing the window is cancelling the dialog; the face destroys the window itself.
  static_cast<DialogView*>(data)->window.dialog->PressEscape();
  // TRUE stops GTK from destroying the window, which the running loop still uses until it sees
  // that the dialog has ended.
  return TRUE;
}

gboolean OnWindowState(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  static_cast<DialogView*>(data)->window.dialog->SetMinimised(
      (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0);
  return FALSE;
}

gboolean OnDraw(GtkWidget*, cairo_t*, gpointer data) {
  auto* view = static_cast<DialogView*>(data);
  // Tells the loop in RunInWindow that the window has been on screen once.
  view->drawn = true;
  view->window.dialog->Paint();
  // FALSE lets GTK go on and draw the child widgets.
  return FALSE;
}

// The PNG images of a resource: one PNG, or byte counts each followed by a PNG (icons).
std::vector<GdkPixbuf*> LoadImages(const char* type, int id, bool counted) {
  // The caller owns one reference to each image returned and must release it. A missing resource
  // gives an empty list.
  std::vector<GdkPixbuf*> images;
  Win32::Resource resource;
  if (!Win32::FindResource(type, id, &resource)) return images;
  size_t at = 0;
  while (at < resource.size) {
    // Without counts the image is all that remains, so the loop runs once.
    size_t size = resource.size - at;
    if (counted) {
      if (size < 4) break;
      const uint8_t* p = resource.data + at;
      // The count is little-endian: bytes 2C 01 00 00 give 300, so the next 300 bytes are one PNG
      // and the position moves on by 304 in all. A zero count still advances by four, so the loop
      // ends.
      size = size_t(p[0]) | size_t(p[1]) << 8 | size_t(p[2]) << 16 | size_t(p[3]) << 24;
      at += 4;
      // A count larger than what is left would read past the resource. Comparing with the
      // remainder avoids the overflow that adding position and count could cause; the images read
      // so far are kept.
      if (size > resource.size - at) break;
    }
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    if (!loader) break;
    GdkPixbuf* image = nullptr;
    // Closing finishes the decoding, so an image counts only if the write and the close both
    // succeed.
    if (gdk_pixbuf_loader_write(loader, resource.data + at, size, nullptr) &&
        gdk_pixbuf_loader_close(loader, nullptr)) {
      image = gdk_pixbuf_loader_get_pixbuf(loader);
      // The loader owns the image; this reference keeps it alive once the loader is released.
      if (image) g_object_ref(image);
    } else {
      // A loader has to be closed before its last reference goes, on failure too. Closing it a
      // second time does nothing.
      gdk_pixbuf_loader_close(loader, nullptr);
    }
    g_object_unref(loader);
    if (image) images.push_back(image);
    at += size;
  }
  return images;
}

// Widgets keep their template sizes: the theme's minimum sizes and paddings would otherwise outgrow
// rectangles measured in dialog units.
void ApplyStyle(const DialogTemplate& dialog) {
  // One provider serves the screen. Loading new rules into it replaces the old ones, so providers
  // do not pile up with each dialog.
  static GtkCssProvider* provider = nullptr;
  if (!provider) {
    provider = gtk_css_provider_new();
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(provider),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  }
  // Family and size come from the same helpers that MeasureBaseUnits uses, so the text drawn
  // matches the units the rectangles were computed with. "MS Shell Dlg" at 8 gives "Sans" and 8pt.
  // The later rules have more specific selectors and so win over the zero minimum sizes.
  const std::string css =
      "window.mfc-dialog, window.mfc-dialog * { font-family: \"" + FontFamily(dialog.font) +
      "\"; font-size: " + std::to_string(PointSize(dialog)) +
      "pt; min-height: 0; min-width: 0; }\n"
      "window.mfc-dialog button { padding: 0 4px; }\n"
      "window.mfc-dialog combobox button { padding: 0 2px; }\n"
      "window.mfc-dialog combobox arrow { min-width: 12px; min-height: 12px; }\n"
      "window.mfc-dialog entry { padding: 0 3px; }\n"
      "window.mfc-dialog checkbutton { padding: 0; }\n"
      "window.mfc-dialog check { margin: 0 4px 0 0; min-width: 12px; min-height: 12px; }\n";
  gtk_css_provider_load_from_data(provider, css.c_str(), -1, nullptr);
}

// The widget has a floating reference that the container takes over. The picture list is filled
// for picture controls alone, and its references pass to the caller.
GtkWidget* MakeWidget(const DialogItemTemplate& item, ControlModel* model, std::vector<GdkPixbuf*>* picture) {
  switch (item.kind) {
    case ControlKind::kPushButton:
    case ControlKind::kDefPushButton:
      return gtk_button_new_with_label(Utf8(model->text).c_str());
    case ControlKind::kCheckBox: {
      GtkWidget* box = gtk_check_button_new_with_label(Utf8(model->text).c_str());
      GtkWidget* label = gtk_bin_get_child(GTK_BIN(box));
      if (item.multiline && GTK_IS_LABEL(label)) gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
      return box;
    }
    case ControlKind::kComboBox: {
      GtkWidget* combo = gtk_combo_box_text_new();
      // Long entries are cut rather than widening the list beyond its rectangle.
      GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(combo));
      for (GList* cell = cells; cell; cell = cell->next)
        g_object_set(cell->data, "ellipsize", PANGO_ELLIPSIZE_END, nullptr);
      // The list is ours to free, but the renderers in it belong to the combo box.
      g_list_free(cells);
      return combo;
    }
    case ControlKind::kEdit: {
      GtkWidget* entry = gtk_entry_new();
      // A size request is only a minimum, and an entry's natural default width would exceed a
      // narrow template rectangle.
      gtk_entry_set_width_chars(GTK_ENTRY(entry), 1);
      // This is a hint for input methods; OnDigitsInserted does the actual refusing.
      if (item.digitsOnly) gtk_entry_set_input_purpose(GTK_ENTRY(entry), GTK_INPUT_PURPOSE_DIGITS);
      return entry;
    }
    case ControlKind::kStatic: {
      GtkWidget* label = gtk_label_new(Utf8(model->text).c_str());
      gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
      gtk_label_set_yalign(GTK_LABEL(label), 0.0f);
      return label;
    }
    case ControlKind::kPicture: {
      *picture = LoadImages("BITMAP", item.bitmap, false);
      // A bitmap that cannot be loaded still yields an empty image widget, so the control keeps
      // its place.
      return picture->empty() ? gtk_image_new() : gtk_image_new_from_pixbuf(picture->front());
    }
  }
  return gtk_label_new("");
}

void RunInWindow(CDialog& dialog) {
  const DialogTemplate* dialogTemplate = dialog.Template();
  if (!dialogTemplate) return;
  int baseX = 0, baseY = 0;
  MeasureBaseUnits(*dialogTemplate, &baseX, &baseY);
  // The pixel sizes requested below depend on these units, so they are set first.
  dialog.SetBaseUnits(baseX, baseY);
  ApplyStyle(*dialogTemplate);

  DialogView view;
  view.window.dialog = &dialog;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  view.window.window = window;
  gtk_style_context_add_class(gtk_widget_get_style_context(window), "mfc-dialog");
  gtk_window_set_title(GTK_WINDOW(window), dialogTemplate->caption ? dialogTemplate->caption : "");
  // With resizing off, GTK fits the window to its content, here the size requested for the fixed
  // area.
  gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
  gtk_window_set_deletable(GTK_WINDOW(window), dialogTemplate->systemMenu);
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  std::vector<GdkPixbuf*> icons = LoadImages("ICON", IconResourceId(dialog.Icon(true)), true);
  GList* iconList = nullptr;
  for (GdkPixbuf* icon : icons) iconList = g_list_append(iconList, icon);
  // GTK takes its own references to the icons, so the list can go now and ours are dropped at the
  // end.
  if (iconList) gtk_window_set_icon_list(GTK_WINDOW(window), iconList);
  g_list_free(iconList);

  int clientWidth = 0, clientHeight = 0;
  dialog.GetClientRect(&clientWidth, &clientHeight);
  GtkWidget* fixed = gtk_fixed_new();
  view.window.client = fixed;
  gtk_widget_set_size_request(fixed, clientWidth, clientHeight);
  gtk_container_add(GTK_CONTAINER(window), fixed);

  std::vector<GdkPixbuf*> pictures;
  for (const auto& control : dialog.Controls()) {
    const DialogItemTemplate& item = *control->item;
    std::vector<GdkPixbuf*> picture;
    GtkWidget* widget = MakeWidget(item, control.get(), &picture);
    pictures.insert(pictures.end(), picture.begin(), picture.end());
    int x = 0, y = 0, cx = 0, cy = 0;
    ControlRect(dialog, item, &x, &y, &cx, &cy);
    // A picture control takes its bitmap's size, as the framework sizes one.
    if (item.kind == ControlKind::kPicture && !picture.empty()) {
      cx = gdk_pixbuf_get_width(picture.front());
      cy = gdk_pixbuf_get_height(picture.front());
    }
    gtk_widget_set_size_request(widget, cx, cy);
    gtk_fixed_put(GTK_FIXED(fixed), widget, x, y);
    auto shown = std::make_unique<ShownControl>();
    shown->view = &view;
    // Borrowed from the dialog, whose control list must keep these objects until the loop is left.
    shown->model = control.get();
    shown->widget = widget;
    switch (item.kind) {
      case ControlKind::kDefPushButton:
        // With several default buttons in a template the last one wins. It then falls through to
        // be connected like any push button.
        view.defaultButton = control->id;
        [[fallthrough]];
      case ControlKind::kPushButton:
        g_signal_connect(widget, "clicked", G_CALLBACK(OnButtonClicked), shown.get());
        break;
      case ControlKind::kCheckBox:
        g_signal_connect(widget, "toggled", G_CALLBACK(OnCheckToggled), shown.get());
        break;
      case ControlKind::kComboBox:
        g_signal_connect(widget, "changed", G_CALLBACK(OnComboChanged), shown.get());
        break;
      case ControlKind::kEdit:
        // The filter takes no data, so the disconnecting by data below leaves it in place; it
        // touches nothing but the entry.
        if (item.digitsOnly) g_signal_connect(widget, "insert-text", G_CALLBACK(OnDigitsInserted), nullptr);
        g_signal_connect(widget, "changed", G_CALLBACK(OnEntryChanged), shown.get());
        break;
      case ControlKind::kStatic:
      case ControlKind::kPicture:
        break;
    }
    // Negative ids are left out, which keeps the negative keys for pictures: bitmap 130 is found
    // under -130.
    if (control->id >= 0) view.window.widgets[control->id] = widget;
    if (item.kind == ControlKind::kPicture) view.window.widgets[-item.bitmap] = widget;
    // Moving the pointer leaves the object where it is, so the address given to the signals stays
    // valid as the vector grows.
    view.controls.push_back(std::move(shown));
  }
  // The handlers are already connected, but the flag mutes them. This also fills the combo boxes,
  // which are created empty.
  SyncWidgets(view);

  g_signal_connect(window, "key-press-event", G_CALLBACK(OnKeyPress), &view);
  g_signal_connect(window, "delete-event", G_CALLBACK(OnDelete), &view);
  g_signal_connect(window, "window-state-event", G_CALLBACK(OnWindowState), &view);
  g_signal_connect(window, "draw", G_CALLBACK(OnDraw), &view);
  gtk_widget_show_all(window);

  bool announced = false;
  while (!dialog.HasEnded()) {
    // The hook runs once, after a draw and with the event queue empty, so it meets a settled
    // window. The display sync makes the server finish the requests already sent.
    if (!announced && view.drawn && !gtk_events_pending()) {
      announced = true;
      gdk_display_sync(gtk_widget_get_display(window));
      if (Face().shown) Face().shown(view.window);
      // The hook may have ended the dialog, so that is checked again before the blocking call
      // below, which might otherwise wait for an event that never comes.
      continue;
    }
    gtk_main_iteration_do(TRUE);
  }

  // Handlers must not reach the view once the loop is left.
  g_signal_handlers_disconnect_by_data(window, &view);
  for (auto& shown : view.controls) g_signal_handlers_disconnect_by_data(shown->widget, shown.get());
  // Takes the child widgets with it. The events still queued are then handled, so the window is
  // gone from the screen when the caller goes on.
  gtk_widget_destroy(window);
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
  // Drops the references LoadImages handed over; the widgets held their own.
  for (GdkPixbuf* image : icons) g_object_unref(image);
  for (GdkPixbuf* image : pictures) g_object_unref(image);
}

}  // namespace

bool Install() {
  // GTK is initialised once, so installing again after Uninstall only sets the face.
  if (!Face().installed) {
    // Unlike gtk_init, this reports a missing display instead of ending the process.
    if (!gtk_init_check(nullptr, nullptr)) return false;
    Face().installed = true;
  }
  SetDialogFace(&RunInWindow);
  return true;
}

void Uninstall() { SetDialogFace(nullptr); }

// The hook serves each later dialog until it is replaced; an empty function turns it off.
void SetShownHook(ShownHook hook) { Face().shown = std::move(hook); }

void MeasureBaseUnits(const DialogTemplate& dialog, int* x, int* y) {
  PangoFontMap* fonts = pango_cairo_font_map_get_default();
  PangoContext* context = pango_font_map_create_context(fonts);
  GdkScreen* screen = gdk_screen_get_default();
  // GDK gives -1 when no resolution is set; that, like having no screen, falls back to 96.
  const double dpi = screen ? gdk_screen_get_resolution(screen) : -1.0;
  pango_cairo_context_set_resolution(context, dpi > 0 ? dpi : 96.0);
  PangoLayout* layout = pango_layout_new(context);
  PangoFontDescription* font = pango_font_description_new();
  pango_font_description_set_family(font, FontFamily(dialog.font).c_str());
  // Pango counts sizes in 1/1024 of a point, so 8 points become 8192.
  pango_font_description_set_size(font, PointSize(dialog) * PANGO_SCALE);
  pango_layout_set_font_description(layout, font);
  pango_layout_set_text(layout, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", -1);
  int width = 0, height = 0;
  pango_layout_get_pixel_size(layout, &width, &height);
  pango_font_description_free(font);
  g_object_unref(layout);
  g_object_unref(context);
  // Dividing by 26 gives twice the average of the 52 letters; adding one and halving rounds it. A
  // width of 320 gives 12, then 13 / 2 = 6; 338 gives 13, then 14 / 2 = 7. If nothing could be
  // measured, 6 and 13 are used.
  if (x) *x = width > 0 ? (width / 26 + 1) / 2 : 6;
  if (y) *y = height > 0 ? height : 13;
}

void ControlRect(const CDialog& dialog, const DialogItemTemplate& item, int* x, int* y, int* cx, int* cy) {
  // A combo box whose template height is 60 is mapped with 12. The copies are then converted in
  // place, leaving the template untouched.
  int left = item.x, top = item.y, width = item.cx,
      height = item.kind == ControlKind::kComboBox ? 12 : item.cy;
  dialog.MapDialogRect(&left, &top, &width, &height);
  if (x) *x = left;
  if (y) *y = top;
  if (cx) *cx = width;
  if (cy) *cy = height;
}

}  // namespace MfcGtk

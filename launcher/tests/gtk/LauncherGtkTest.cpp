// The launcher's dialog in a real GTK window on the X server: a screenshot of the window, the controls at
// their rectangles with their texts, and the window driven through GTK signals down to the stored values.
#include <gtk/gtk.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "cmake/GLTestHarness.h"
#include "code_shared/base/CBaseSystemInfo.h"
#include "engine/display/dx9/CDspMainDX9.h"
#include "launcher/CWinSetupApp.h"
#include "launcher/tests/LauncherTestEnvironment.h"
#include "platform/d3d9/gl/D3D9GL.h"
#include "platform/d3d9/recording/D3D9Recording.h"
#include "platform/mfc/gtk/MfcGtk.h"
#include "platform/steam/SteamClient.h"
#include "platform/win32/WinMessageBox.h"
#include "platform/win32/WinProcess.h"
#include "platform/win32/WinRegistry.h"
#include "platform/win32/WinResource.h"
#include "platform/win32/WinWindow.h"

// Opens the launcher's dialog as a GTK window, compares its pixels, positions and texts with the
// template and the program's resources, and then operates the widgets and checks what was stored
// and started. Run installs a hook that gets the window once it is shown; the function passed in
// must end the dialog, or a timer does so and the test fails. The hook, the GTK face and the
// launcher's environment are global, so SetUp installs them and TearDown takes them away again.
// The hook function at the top turns leak reports off for a build with the address sanitizer.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

constexpr const char* kKey = "Software\\Tessmark\\BrennockEF\\display";

// The window's pixels as 0xAARRGGBB, read back from the X server.
std::vector<uint32_t> Screenshot(GtkWidget* window, int* width, int* height) {
  GdkWindow* gdkWindow = gtk_widget_get_window(window);
  *width = gdk_window_get_width(gdkWindow);
  *height = gdk_window_get_height(gdkWindow);
  std::vector<uint32_t> pixels;
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(gdkWindow, 0, 0, *width, *height);
  if (!shot) return pixels;
  // Rows may be padded, so the start of a row is found with the stride and not with width times
  // channels.
  const int stride = gdk_pixbuf_get_rowstride(shot), channels = gdk_pixbuf_get_n_channels(shot);
  const guchar* bytes = gdk_pixbuf_get_pixels(shot);
  for (int y = 0; y < *height; ++y)
    for (int x = 0; x < *width; ++x) {
      const guchar* p = bytes + y * stride + x * channels;
      // A fourth channel, if there is one, is ignored and the alpha byte is set to FF.
      pixels.push_back(0xFF000000u | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
    }
  g_object_unref(shot);
  return pixels;
}

// Picture 145 as the program carries it.
GdkPixbuf* LoadPicture() {
  Win32::Resource resource;
  if (!Win32::FindResource("BITMAP", 145, &resource)) return nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  GdkPixbuf* picture = nullptr;
  // The loader owns the picture it returns, so an extra reference is taken before the loader is
  // released below.
  if (gdk_pixbuf_loader_write(loader, resource.data, resource.size, nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr))
    picture = GDK_PIXBUF(g_object_ref(gdk_pixbuf_loader_get_pixbuf(loader)));
  g_object_unref(loader);
  return picture;
}

// Gives 0x00RRGGBB, without the FF that Screenshot puts in the top byte. The position is not
// checked and must lie inside the image.
uint32_t PixelOf(GdkPixbuf* image, int x, int y) {
  const guchar* p = gdk_pixbuf_get_pixels(image) + y * gdk_pixbuf_get_rowstride(image) +
                    x * gdk_pixbuf_get_n_channels(image);
  return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

// A key pressed in the window, as the window system would deliver it.
void PressKey(GtkWidget* window, guint keyval) {
  GdkEvent* key = gdk_event_new(GDK_KEY_PRESS);
  // The event owns its window reference and drops it when it is freed. Without the added reference
  // the window would lose one of its own.
  key->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window)));
  key->key.keyval = keyval;
  gboolean handled = FALSE;
  // The emission is synchronous, so the key has been dealt with when this call returns.
  g_signal_emit_by_name(window, "key-press-event", key, &handled);
  gdk_event_free(key);
}

std::string WidgetText(GtkWidget* widget) {
  if (GTK_IS_LABEL(widget)) return gtk_label_get_text(GTK_LABEL(widget));
  // Must stand before the test for plain buttons, because a check button is a button too and would
  // be caught there.
  if (GTK_IS_CHECK_BUTTON(widget)) return gtk_label_get_text(GTK_LABEL(gtk_bin_get_child(GTK_BIN(widget))));
  if (GTK_IS_BUTTON(widget)) return gtk_button_get_label(GTK_BUTTON(widget));
  if (GTK_IS_ENTRY(widget)) return gtk_entry_get_text(GTK_ENTRY(widget));
  if (GTK_IS_COMBO_BOX_TEXT(widget)) {
    // GTK returns a new string that has to be freed, or null if no entry is active.
    gchar* text = gtk_combo_box_text_get_active_text(GTK_COMBO_BOX_TEXT(widget));
    std::string out = text ? text : "";
    g_free(text);
    return out;
  }
  return "";
}

class LauncherWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The X display and the GTK face have to be there before a dialog is created.
    EF_REQUIRE_GL_DRAWING(DisplayServer::Ensure("1024x768x24") && MfcGtk::Install(), "the launcher's window");
    PrepareLauncherEnvironment(&store,
                               {LauncherMode(800, 600), LauncherMode(1024, 768), LauncherMode(1280, 1024)});
  }
  void TearDown() override {
    // The hook holds a pointer to this fixture and must not outlive it.
    MfcGtk::SetShownHook(nullptr);
    MfcGtk::Uninstall();
    // Done for all tests, although just one of them installs the GL face.
    D3D9GL::Uninstall();
    RestoreLauncherEnvironment();
  }
  // Runs the launcher; drive gets the window once it is on screen. A window left open is closed after a
  // while, so a face that misses an ending fails instead of hanging.
  int Run(std::function<void(MfcGtk::DialogWindow&)> drive) {
    shown = false;
    timedOut = false;
    MfcGtk::SetShownHook([this, drive](MfcGtk::DialogWindow& window) {
      shown = true;
      current = window.dialog;
      // Started before drive runs, so the dialog is also closed if drive returns early.
      timer = g_timeout_add_seconds(30, &LauncherWindowTest::Expire, this);
      drive(window);
    });
    CWinSetupApp app("display");
    app.InitInstance();
    // A timer that has fired is already removed by its own return value, and removing it again
    // would make GLib complain. If no window was shown, there is no timer.
    if (shown && !timedOut) g_source_remove(timer);
    EXPECT_FALSE(timedOut) << "the dialog did not end";
    return app.ExitInstance();
  }
  // Called by the main loop while the dialog is open. It notes the timeout first and then ends the
  // dialog as Escape would, so that InitInstance returns.
  static gboolean Expire(gpointer data) {
    auto* self = static_cast<LauncherWindowTest*>(data);
    self->timedOut = true;
    self->current->PressEscape();
    return G_SOURCE_REMOVE;
  }
  // An absent key gives an empty map, which is how the tests recognise that nothing was stored.
  // Data of any other length than four bytes appears as 0.
  std::map<std::string, int32_t> Stored() {
    std::map<std::string, int32_t> out;
    Win32::RegistryValues values;
    store.Load(kKey, &values);
    for (const auto& [name, value] : values) {
      int32_t v = 0;
      if (value.data.size() == 4) std::memcpy(&v, value.data.data(), 4);
      out[name] = v;
    }
    return out;
  }

  Win32::CRegistryMemoryStore store;
  bool shown = false, timedOut = false;
  guint timer = 0;
  // Set by the hook for Expire, and meant for use only while the dialog is running.
  CDialog* current = nullptr;
};

TEST_F(LauncherWindowTest, TheDialogOnScreenAndStartGameThroughItsSignals) {
  // A failing ASSERT in here leaves only the lambda. The window then stays open until the timer
  // closes it, which adds the timeout to the reported failures.
  const int status = Run([](MfcGtk::DialogWindow& window) {
    CDialog& dialog = *window.dialog;
    int width = 0, height = 0;
    const std::vector<uint32_t> pixels = Screenshot(window.window, &width, &height);
    ASSERT_FALSE(pixels.empty());
    EXPECT_TRUE(SaveTestPNG(TestPicturePath("launcher", "dialog"), width, height, pixels));

    // The client area in pixels of the measured base units.
    int bx = 0, by = 0;
    MfcGtk::MeasureBaseUnits(*dialog.Template(), &bx, &by);
    EXPECT_EQ(dialog.BaseUnitX(), bx);
    EXPECT_EQ(dialog.BaseUnitY(), by);
    // One dialog unit is bx / 4 pixels wide and by / 8 pixels high, so these limits mean at least
    // one pixel for each unit.
    EXPECT_GE(bx, 4);
    EXPECT_GE(by, 8);
    GtkAllocation client;
    gtk_widget_get_allocation(window.client, &client);
    EXPECT_EQ(client.width, 357 * bx / 4);
    EXPECT_EQ(client.height, 189 * by / 8);
    EXPECT_EQ(width, client.width);
    EXPECT_EQ(height, client.height);

    // The window carries icon 1 in its four sizes.
    std::vector<int> iconSizes;
    GList* icons = gtk_window_get_icon_list(GTK_WINDOW(window.window));
    for (GList* icon = icons; icon; icon = icon->next)
      iconSizes.push_back(gdk_pixbuf_get_width(GDK_PIXBUF(icon->data)));
    // Only the list cells belong to the caller. The icons remain the window's and are not
    // released.
    g_list_free(icons);
    EXPECT_EQ(iconSizes, (std::vector<int>{16, 32, 48, 64}));

    // The picture on screen is the program's bitmap.
    GdkPixbuf* picture = LoadPicture();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(gdk_pixbuf_get_width(picture), 514);
    EXPECT_EQ(gdk_pixbuf_get_height(picture), 160);
    // The picture's own id is -1, which the "Hz" label has as well, so its widget is filed under
    // the negative number of its bitmap.
    ASSERT_TRUE(window.widgets.count(-145));
    int px = 0, py = 0;
    gtk_widget_translate_coordinates(window.widgets[-145], window.window, 0, 0, &px, &py);
    EXPECT_EQ(px, 7 * bx / 4);
    EXPECT_EQ(py, 7 * by / 8);
    // Two points are compared without tolerance. The check below that their colours differ makes
    // sure that a plain area of one colour could not pass.
    for (const auto& [x, y] : {std::pair{10, 10}, std::pair{257, 80}})
      EXPECT_TRUE(PixelNear(pixels, width, px + x, py + y, PixelOf(picture, x, y), 0)) << x << "," << y;
    EXPECT_NE(PixelOf(picture, 10, 10), PixelOf(picture, 257, 80));
    g_object_unref(picture);

    // Every control at its rectangle with its English text.
    const std::map<int, std::string> texts = {{1, "Start game"},
                                              {2, "Cancel"},
                                              {1000, "Fullscreen"},
                                              {1001, "1280 x 1024"},
                                              {1002, "2x2 Samples"},
                                              {1003, "x 2 "},
                                              {1004, "Ember adapter"},
                                              {1005, "Vertical Sync"},
                                              {1006, "Available 3D Adapter"},
                                              {1007, "Screen resolution"},
                                              {1008, "Multisampling"},
                                              {1009, "Anisoptropic Filtering"},
                                              {1010, "Max. Refresh rate"},
                                              {1012, "100"}};
    for (const auto& control : dialog.Controls()) {
      // Skips the picture and the "Hz" label, which have no id of their own.
      if (control->id < 0) continue;
      ASSERT_TRUE(window.widgets.count(control->id)) << control->id;
      GtkWidget* widget = window.widgets[control->id];
      // Dialog units of the template in pixels; a drop-down list's field is 12 units high.
      const DialogItemTemplate& item = *control->item;
      // The divisions round down, hence the tolerance of one pixel below. With base units of 6 and
      // 13, button 1 at 260, 163 is expected at 390, 264.
      const int x = item.x * bx / 4, y = item.y * by / 8, cx = item.cx * bx / 4;
      // The template's height for a combo box includes the open list: 1001 has 209 units there,
      // but its closed field takes 12.
      const int cy = (item.kind == ControlKind::kComboBox ? 12 : item.cy) * by / 8;
      int wx = 0, wy = 0;
      gtk_widget_translate_coordinates(widget, window.window, 0, 0, &wx, &wy);
      GtkAllocation box;
      gtk_widget_get_allocation(widget, &box);
      EXPECT_NEAR(wx, x, 1) << control->id;
      EXPECT_NEAR(wy, y, 1) << control->id;
      EXPECT_NEAR(box.width, cx, 1) << control->id;
      EXPECT_NEAR(box.height, cy, 1) << control->id;
      // The lookup throws for an id without an entry, so a control added to the template needs its
      // text in the table above.
      EXPECT_EQ(WidgetText(widget), texts.at(control->id)) << control->id;
      EXPECT_EQ(gtk_widget_get_sensitive(widget), control->id != 1004) << control->id;
    }
    EXPECT_TRUE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(window.widgets[1000])));

    // The player picks 1024 x 768 in a window at 75 Hz and starts the game.
    gtk_combo_box_set_active(GTK_COMBO_BOX(window.widgets[1001]), 0);
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(window.widgets[1000]), FALSE);
    gtk_entry_set_text(GTK_ENTRY(window.widgets[1012]), "75");
    gtk_button_clicked(GTK_BUTTON(window.widgets[1]));
    // The click is handled before the call returns, so the dialog must already have ended here.
    EXPECT_TRUE(dialog.HasEnded());
  });
  EXPECT_TRUE(shown);
  EXPECT_EQ(status, 0);
  // The last four values except the rate were not touched and show the defaults.
  const std::map<std::string, int32_t> expected = {
      {"adapter", 0}, {"resolution_w", 1024}, {"resolution_h", 768}, {"fullscreen", 0},
      {"vsynch", 1},  {"anisotropy", 2},      {"multisampling", 1},  {"refreshrate", 75}};
  EXPECT_EQ(Stored(), expected);
  ASSERT_EQ(Win32::GetProcessStarts().size(), 1u);
  EXPECT_EQ(Win32::GetProcessStarts()[0].path, "/opt/game folder/GameBKEmberfall");
}

TEST_F(LauncherWindowTest, KeysAndTheWindowsCloseEndTheDialog) {
  struct Case {
    const char* what;
    std::function<void(MfcGtk::DialogWindow&)> act;
    bool started;
    int32_t refresh;  // stored when started
  } cases[] = {
      {"Escape cancels", [](MfcGtk::DialogWindow& w) { PressKey(w.window, GDK_KEY_Escape); }, false, 0},
      {"button 2 cancels", [](MfcGtk::DialogWindow& w) { gtk_button_clicked(GTK_BUTTON(w.widgets[2])); },
       false, 0},
      {"closing the window cancels", [](MfcGtk::DialogWindow& w) { gtk_window_close(GTK_WINDOW(w.window)); },
       false, 0},
      {"Enter in the field starts, the field takes digits only",
       [](MfcGtk::DialogWindow& w) {
         GtkWidget* field = w.widgets[1012];
         gtk_entry_set_text(GTK_ENTRY(field), "");
         gint at = 0;
         gtk_editable_insert_text(GTK_EDITABLE(field), "7x", -1, &at);
         // The result tells how the field filters: "7x" is refused as a whole. If only the x were
         // dropped, the stored rate would be 785 and not 85.
         gtk_editable_insert_text(GTK_EDITABLE(field), "85", -1, &at);
         // Return is pressed with the focus in the field, to show that it starts the game from
         // there and not only from the button.
         gtk_window_set_focus(GTK_WINDOW(w.window), field);
         PressKey(w.window, GDK_KEY_Return);
       },
       true, 85},
  };
  for (const Case& c : cases) {
    SetUp();
    // SetUp does not empty the store, so without this a cancelled case could find values from an
    // earlier one.
    store.Clear();
    Run(c.act);
    EXPECT_TRUE(shown) << c.what;
    EXPECT_EQ(Win32::GetProcessStarts().size(), c.started ? 1u : 0u) << c.what;
    if (c.started) {
      EXPECT_EQ(Stored()["refreshrate"], c.refresh) << c.what;
    } else {
      EXPECT_TRUE(Stored().empty()) << c.what;
    }
  }
}

TEST_F(LauncherWindowTest, OnTheGLFaceTheAdaptersAreTheDisplays) {
  D3D9GL::Options options;
  options.hiddenWindow = true;
  options.adaptersFromDisplays = true;
  // Follows SetUp, whose scripted adapter must not be the one listed here. The adapters now come
  // from the real displays.
  ASSERT_TRUE(D3D9GL::Install(options));
  const std::vector<D3D9Rec::AdapterScript> displays = D3D9GL::DisplayAdapters();
  ASSERT_FALSE(displays.empty());
  const D3D9Rec::AdapterScript& first = displays[0];
  ASSERT_TRUE(first.modes.count(D3DFMT_X8R8G8B8));
  ASSERT_TRUE(first.modes.count(D3DFMT_R5G6B5));
  ASSERT_EQ(first.modes.at(D3DFMT_X8R8G8B8).size(), first.modes.at(D3DFMT_R5G6B5).size());
  // The test's X screen is 1024 x 768: the display offers that mode, and the dialog lists it.
  std::vector<std::string> expected;
  // Builds the list the dialog should show: sizes of at least 1024 by 768, in the display's order,
  // each once. Modes that differ only in refresh rate give the same text and count as one.
  for (const D3DDISPLAYMODE& mode : first.modes.at(D3DFMT_X8R8G8B8)) {
    const std::string text = std::to_string(mode.Width) + " x " + std::to_string(mode.Height);
    if (mode.Width >= 1024 && mode.Height >= 768 &&
        std::find(expected.begin(), expected.end(), text) == expected.end())
      expected.push_back(text);
  }
  ASSERT_NE(std::find(expected.begin(), expected.end(), "1024 x 768"), expected.end());
  std::vector<std::string> adapters, modes;
  Run([&](MfcGtk::DialogWindow& w) {
    for (const auto& control : w.dialog->Controls()) {
      for (const ComboItem& item : control->items) {
        if (control->id == 1004) adapters.push_back(Win32::Utf16ToUtf8(item.text));
        if (control->id == 1001) modes.push_back(Win32::Utf16ToUtf8(item.text));
      }
    }
    // Cancels, since only the lists matter here; they were copied before the dialog ended.
    gtk_button_clicked(GTK_BUTTON(w.widgets[2]));
  });
  ASSERT_FALSE(adapters.empty());
  EXPECT_EQ(adapters[0], first.description);
  EXPECT_EQ(modes, expected);
}

}  // namespace

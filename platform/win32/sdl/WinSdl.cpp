/*
 * Connects the platform layer to SDL2 through three hooks: a window face, an input device factory
 * and a message box presenter, which Install sets and Uninstall clears. SDL events enter through
 * PollEvents and go to Handle, which posts them as window messages and also records keys, buttons
 * and motion in one shared input state. The keyboard and mouse devices own no data; they read that
 * state and clear the part that counts since the last read. So events have to be polled before a
 * device read can see them, and polling and reading belong on one thread, because nothing locks
 * the state.
 */
#include "platform/win32/sdl/WinSdl.h"

#include <SDL2/SDL.h>

#include <cstring>
#include <map>
#include <string>

#include "platform/dinput/DInput.h"
#include "platform/win32/WinMessageBox.h"
#include "platform/win32/WinResource.h"
#include "platform/win32/WinWindow.h"

namespace Win32Sdl {
namespace {

using Win32::HWND;

// Device key codes of the SDL scancodes the game reads.
struct KeyRow {
  // A scancode names a key's position, not its letter, so the device codes stay the same under
  // every keyboard layout.
  SDL_Scancode scancode;
  uint8_t code;
};
// Codes run from 1 to 221, so they fit the 256-entry key arrays, and 0 stays free to mean "no
// code". Several keys with a twin elsewhere on the board have the twin's code plus 128: Return is
// 28 and keypad Enter 156, left Ctrl 29 and right Ctrl 157.
const KeyRow kKeys[] = {
    {SDL_SCANCODE_ESCAPE, 1},
    {SDL_SCANCODE_1, 2},
    {SDL_SCANCODE_2, 3},
    {SDL_SCANCODE_3, 4},
    {SDL_SCANCODE_4, 5},
    {SDL_SCANCODE_5, 6},
    {SDL_SCANCODE_6, 7},
    {SDL_SCANCODE_7, 8},
    {SDL_SCANCODE_8, 9},
    {SDL_SCANCODE_9, 10},
    {SDL_SCANCODE_0, 11},
    {SDL_SCANCODE_MINUS, 12},
    {SDL_SCANCODE_EQUALS, 13},
    {SDL_SCANCODE_BACKSPACE, 14},
    {SDL_SCANCODE_TAB, 15},
    {SDL_SCANCODE_Q, 16},
    {SDL_SCANCODE_W, 17},
    {SDL_SCANCODE_E, 18},
    {SDL_SCANCODE_R, 19},
    {SDL_SCANCODE_T, 20},
    {SDL_SCANCODE_Y, 21},
    {SDL_SCANCODE_U, 22},
    {SDL_SCANCODE_I, 23},
    {SDL_SCANCODE_O, 24},
    {SDL_SCANCODE_P, 25},
    {SDL_SCANCODE_LEFTBRACKET, 26},
    {SDL_SCANCODE_RIGHTBRACKET, 27},
    {SDL_SCANCODE_RETURN, 28},
    {SDL_SCANCODE_LCTRL, 29},
    {SDL_SCANCODE_A, 30},
    {SDL_SCANCODE_S, 31},
    {SDL_SCANCODE_D, 32},
    {SDL_SCANCODE_F, 33},
    {SDL_SCANCODE_G, 34},
    {SDL_SCANCODE_H, 35},
    {SDL_SCANCODE_J, 36},
    {SDL_SCANCODE_K, 37},
    {SDL_SCANCODE_L, 38},
    {SDL_SCANCODE_SEMICOLON, 39},
    {SDL_SCANCODE_APOSTROPHE, 40},
    {SDL_SCANCODE_GRAVE, 41},
    {SDL_SCANCODE_LSHIFT, 42},
    {SDL_SCANCODE_BACKSLASH, 43},
    {SDL_SCANCODE_Z, 44},
    {SDL_SCANCODE_X, 45},
    {SDL_SCANCODE_C, 46},
    {SDL_SCANCODE_V, 47},
    {SDL_SCANCODE_B, 48},
    {SDL_SCANCODE_N, 49},
    {SDL_SCANCODE_M, 50},
    {SDL_SCANCODE_COMMA, 51},
    {SDL_SCANCODE_PERIOD, 52},
    {SDL_SCANCODE_SLASH, 53},
    {SDL_SCANCODE_RSHIFT, 54},
    {SDL_SCANCODE_KP_MULTIPLY, 55},
    {SDL_SCANCODE_LALT, 56},
    {SDL_SCANCODE_SPACE, 57},
    {SDL_SCANCODE_F1, 59},
    {SDL_SCANCODE_F2, 60},
    {SDL_SCANCODE_F3, 61},
    {SDL_SCANCODE_F4, 62},
    {SDL_SCANCODE_F5, 63},
    {SDL_SCANCODE_F6, 64},
    {SDL_SCANCODE_F7, 65},
    {SDL_SCANCODE_F8, 66},
    {SDL_SCANCODE_F9, 67},
    {SDL_SCANCODE_F10, 68},
    {SDL_SCANCODE_NUMLOCKCLEAR, 69},
    {SDL_SCANCODE_KP_7, 71},
    {SDL_SCANCODE_KP_8, 72},
    {SDL_SCANCODE_KP_9, 73},
    {SDL_SCANCODE_KP_MINUS, 74},
    {SDL_SCANCODE_KP_4, 75},
    {SDL_SCANCODE_KP_5, 76},
    {SDL_SCANCODE_KP_6, 77},
    {SDL_SCANCODE_KP_PLUS, 78},
    {SDL_SCANCODE_KP_1, 79},
    {SDL_SCANCODE_KP_2, 80},
    {SDL_SCANCODE_KP_3, 81},
    {SDL_SCANCODE_KP_0, 82},
    {SDL_SCANCODE_NONUSBACKSLASH, 86},
    {SDL_SCANCODE_F11, 87},
    {SDL_SCANCODE_F12, 88},
    {SDL_SCANCODE_KP_ENTER, 156},
    {SDL_SCANCODE_RCTRL, 157},
    {SDL_SCANCODE_KP_COMMA, 179},
    {SDL_SCANCODE_KP_DIVIDE, 181},
    {SDL_SCANCODE_RALT, 184},
    {SDL_SCANCODE_PAUSE, 197},
    {SDL_SCANCODE_HOME, 199},
    {SDL_SCANCODE_UP, 200},
    {SDL_SCANCODE_PAGEUP, 201},
    {SDL_SCANCODE_LEFT, 203},
    {SDL_SCANCODE_RIGHT, 205},
    {SDL_SCANCODE_END, 207},
    {SDL_SCANCODE_DOWN, 208},
    {SDL_SCANCODE_PAGEDOWN, 209},
    {SDL_SCANCODE_INSERT, 210},
    {SDL_SCANCODE_DELETE, 211},
    {SDL_SCANCODE_APPLICATION, 221},
};

// Virtual keys the text input reads.
uint32_t VirtualKeyOf(SDL_Keycode key) {
  // Works on the keycode, which follows the layout, unlike the device codes. On a French layout
  // the key in the Q position gives device code 16 but virtual key 'A'. Letters map to their
  // capitals, so SDLK_c gives 'A' + 2 = 67; digits already equal their virtual keys. 0 means that
  // Handle posts no WM_KEYDOWN.
  switch (key) {
    case SDLK_BACKSPACE:
      return Win32::VK_BACK;
    case SDLK_TAB:
      return Win32::VK_TAB;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return Win32::VK_RETURN;
    case SDLK_ESCAPE:
      return Win32::VK_ESCAPE;
    case SDLK_END:
      return Win32::VK_END;
    case SDLK_HOME:
      return Win32::VK_HOME;
    case SDLK_LEFT:
      return Win32::VK_LEFT;
    case SDLK_UP:
      return Win32::VK_UP;
    case SDLK_RIGHT:
      return Win32::VK_RIGHT;
    case SDLK_DOWN:
      return Win32::VK_DOWN;
    case SDLK_INSERT:
      return Win32::VK_INSERT;
    case SDLK_DELETE:
      return Win32::VK_DELETE;
    default:
      if (key >= SDLK_a && key <= SDLK_z) return static_cast<uint32_t>('A' + (key - SDLK_a));
      if (key >= SDLK_0 && key <= SDLK_9) return static_cast<uint32_t>(key);
      return 0;
  }
}

// What the devices read: the state now, plus presses since the last read, so a key pressed and released
// inside one frame still counts as down for that frame.
struct InputState {
  // Indexed by device key code. Events set and clear keyDown, while keyPressed is only set by
  // events and stays set until the keyboard is read.
  uint8_t keyDown[256] = {};
  uint8_t keyPressed[256] = {};
  // Indexed by the result of ButtonIndex, 0 to 4; the remaining entries stay 0.
  uint8_t buttonDown[8] = {};
  uint8_t buttonPressed[8] = {};
  // Sums of all movement since the last mouse read, not positions.
  int32_t dx = 0, dy = 0, wheel = 0;
  // Where the last pointer event inside a window of the program put the pointer: the window and the
  // place in it. The server's global pointer state is only re-read by SDL after some events (a button,
  // not every motion), so the cursor a frame reads follows the events instead; 0 when the pointer has
  // left the windows.
  uint32_t pointerWindow = 0;
  // Relative to the client area of pointerWindow, so they mean nothing while pointerWindow is 0.
  int32_t pointerX = 0, pointerY = 0;
};
// Written by the window face as it handles events and read by the devices. All devices share it,
// so a second keyboard or mouse object would find the presses already taken by the first one's
// read.
InputState g_input;
// Device code by SDL scancode, filled from kKeys in Install. Scancodes outside the table keep 0,
// which Handle takes as a key the devices do not report.
uint8_t g_codeOf[SDL_NUM_SCANCODES] = {};

// Reading consumes: GetState reports each press at least once and then forgets it. Acquire and
// Unacquire have nothing to do, since the state is gathered whether or not a device is acquired.
class CSdlKeyboard : public DInput::CKeyboard {
 public:
  int32_t Acquire() override { return DInput::kOk; }
  int32_t Unacquire() override { return DInput::kOk; }
  int32_t GetState(uint8_t keys[256]) override {
    // A key tapped between two reads has keyDown 0 and keyPressed 1, so this read gives 0x80 and
    // the next gives 0. A held key keeps keyDown 1 and gives 0x80 on every read.
    for (int i = 0; i < 256; ++i) keys[i] = (g_input.keyDown[i] | g_input.keyPressed[i]) ? 0x80 : 0;
    std::memset(g_input.keyPressed, 0, sizeof g_input.keyPressed);
    return DInput::kOk;
  }
};

// Works like the keyboard, with movement added: x, y and z are the distances since the previous
// read, so reading twice in one frame gives zeros the second time.
class CSdlMouse : public DInput::CMouse {
 public:
  int32_t Acquire() override { return DInput::kOk; }
  int32_t Unacquire() override { return DInput::kOk; }
  int32_t GetState(DInput::MouseState* state) override {
    state->x = g_input.dx;
    state->y = g_input.dy;
    state->z = g_input.wheel;
    for (int i = 0; i < 8; ++i)
      state->buttons[i] = (g_input.buttonDown[i] | g_input.buttonPressed[i]) ? 0x80 : 0;
    // Without this reset the next read would report the same movement again. buttonDown is left
    // alone because only a release or a loss of focus ends a hold.
    g_input.dx = g_input.dy = g_input.wheel = 0;
    std::memset(g_input.buttonPressed, 0, sizeof g_input.buttonPressed);
    return DInput::kOk;
  }
};

// Each call makes a new object, which the caller has to delete.
class CSdlInput : public DInput::CInput {
 public:
  DInput::CKeyboard* CreateKeyboard() override { return new CSdlKeyboard(); }
  DInput::CMouse* CreateMouse() override { return new CSdlMouse(); }
};

DInput::CInput* CreateSdlInput() { return new CSdlInput(); }

// SDL buttons 1..5 are left, middle, right, x1, x2; the device order is left, right, middle, x1, x2.
int ButtonIndex(uint8_t sdlButton) {
  // SDL numbers middle 2 and right 3, while the device has right at 1 and middle at 2, so the two
  // cannot be converted by subtracting one. Other buttons give -1, and Handle then drops the
  // event.
  switch (sdlButton) {
    case SDL_BUTTON_LEFT:
      return 0;
    case SDL_BUTTON_RIGHT:
      return 1;
    case SDL_BUTTON_MIDDLE:
      return 2;
    case SDL_BUTTON_X1:
      return 3;
    case SDL_BUTTON_X2:
      return 4;
    default:
      return -1;
  }
}

// SDL positions and sizes windows by their client area, while the window layer's rectangle
// includes the caption. The top therefore moves down by the caption height; RefreshRect does the
// reverse.
Win32::RECT ClientOf(const Win32::RECT& windowRect, uint32_t style) {
  Win32::RECT client = windowRect;
  // WS_CAPTION is made of more than one bit, so the whole mask is compared; a plain border alone
  // shares a bit with it and must not count as a caption.
  if ((style & Win32::WS_CAPTION) == Win32::WS_CAPTION) client.top += Win32::kCaptionHeight;
  return client;
}

// Keeps the SDL window and the last style for each HWND, and translates calls one way and events
// the other. Calls for an HWND it does not know do nothing or give null.
class CSdlWindowFace : public Win32::CWindowFace {
 public:
  bool OpenWindow(HWND window, const std::string& title, const Win32::RECT& windowRect,
                  uint32_t style) override {
    Win32::RECT client = ClientOf(windowRect, style);
    // OpenGL support has to be asked for when the window is created. The window stays hidden until
    // ShowWindow.
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    if ((style & Win32::WS_POPUP) != 0) flags |= SDL_WINDOW_BORDERLESS;
    SDL_Window* native = SDL_CreateWindow(title.c_str(), client.left, client.top, client.right - client.left,
                                          client.bottom - client.top, flags);
    // Nothing is recorded on failure, so the maps never hold a null window.
    if (native == nullptr) return false;
    m_windows[window] = native;
    m_styles[window] = style;
    return true;
  }
  void CloseWindow(HWND window) override {
    auto it = m_windows.find(window);
    if (it == m_windows.end()) return;
    SDL_DestroyWindow(it->second);
    m_windows.erase(it);
  }
  void ShowWindow(HWND window) override {
    if (SDL_Window* native = Find(window)) {
      SDL_ShowWindow(native);
      SDL_RaiseWindow(native);
      // Turns on the SDL_TEXTINPUT events that become WM_CHAR messages.
      SDL_StartTextInput();
    }
  }
  void PlaceWindow(HWND window, const Win32::RECT& windowRect, uint32_t style) override {
    SDL_Window* native = Find(window);
    if (native == nullptr) return;
    // Stored before the window changes, so that the move and size events this causes are converted
    // with the new style's caption.
    m_styles[window] = style;
    Win32::RECT client = ClientOf(windowRect, style);
    SDL_SetWindowBordered(native, (style & Win32::WS_POPUP) != 0 ? SDL_FALSE : SDL_TRUE);
    SDL_SetWindowPosition(native, client.left, client.top);
    SDL_SetWindowSize(native, client.right - client.left, client.bottom - client.top);
  }
  void PollEvents(bool wait) override {
    SDL_Event event;
    // Waits at most 100 ms for a first event, then the loop takes whatever else is queued without
    // waiting. A timeout is not an error; the call simply returns with nothing handled.
    if (wait && SDL_WaitEventTimeout(&event, 100) == 1) Handle(event);
    while (SDL_PollEvent(&event) == 1) Handle(event);
  }
  void ShowCursor(bool visible) override { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }
  void ClipCursor(const Win32::RECT* rect) override {
    // Only whether rect is null matters here: any rectangle turns the grab on for the windows, and
    // null turns it off.
    for (auto& [window, native] : m_windows)
      SDL_SetWindowGrab(native, rect != nullptr ? SDL_TRUE : SDL_FALSE);
  }
  bool GetCursorPos(Win32::POINT* point) override {
    int x = 0, y = 0;
    // Adds the window's position to the place in it: a window at (40, 30) with the pointer at
    // (180, 118) gives (220, 148). If the window has since been destroyed, SDL finds none for the
    // id and the global state below is used.
    if (SDL_Window* native =
            g_input.pointerWindow != 0 ? SDL_GetWindowFromID(g_input.pointerWindow) : nullptr) {
      SDL_GetWindowPosition(native, &x, &y);
      point->x = x + g_input.pointerX;
      point->y = y + g_input.pointerY;
      return true;
    }
    SDL_GetGlobalMouseState(&x, &y);
    point->x = x;
    point->y = y;
    return true;
  }
  void SetCursorShape(int resourceId) override {
    Win32::Resource resource;
    std::string shape = "arrow";
    if (Win32::FindResource("CURSOR", resourceId, &resource) && resource.size > 0) {
      // The resource data is text naming a shape. It may fill the resource without a terminating
      // zero, so the length is bounded by the size. A missing resource or an unknown name leaves
      // the arrow.
      shape.assign(reinterpret_cast<const char*>(resource.data),
                   strnlen(reinterpret_cast<const char*>(resource.data), resource.size));
    }
    SDL_SystemCursor id = SDL_SYSTEM_CURSOR_ARROW;
    if (shape == "hand")
      id = SDL_SYSTEM_CURSOR_HAND;
    else if (shape == "crosshair")
      id = SDL_SYSTEM_CURSOR_CROSSHAIR;
    else if (shape == "wait")
      id = SDL_SYSTEM_CURSOR_WAIT;
    else if (shape == "ibeam")
      id = SDL_SYSTEM_CURSOR_IBEAM;
    else if (shape == "no")
      id = SDL_SYSTEM_CURSOR_NO;
    else if (shape == "sizeall")
      id = SDL_SYSTEM_CURSOR_SIZEALL;
    // Cursors are made on first use and kept, because SDL goes on using the one that is set. A
    // failed creation leaves a null entry, so the next call tries again and the current cursor
    // stays.
    SDL_Cursor*& cursor = m_cursors[id];
    if (cursor == nullptr) cursor = SDL_CreateSystemCursor(id);
    if (cursor != nullptr) SDL_SetCursor(cursor);
  }
  int ScreenWidth() override {
    SDL_DisplayMode mode;
    // Uses the first display, with a fixed size to fall back on if SDL cannot report its mode.
    return SDL_GetDesktopDisplayMode(0, &mode) == 0 ? mode.w : 1920;
  }
  int ScreenHeight() override {
    SDL_DisplayMode mode;
    return SDL_GetDesktopDisplayMode(0, &mode) == 0 ? mode.h : 1080;
  }
  void* NativeHandle(HWND window) override { return Find(window); }

  ~CSdlWindowFace() override {
    // Runs before SDL_Quit in Uninstall, while SDL can still free cursors.
    for (auto& [id, cursor] : m_cursors) SDL_FreeCursor(cursor);
  }

 private:
  SDL_Window* Find(HWND window) {
    auto it = m_windows.find(window);
    return it == m_windows.end() ? nullptr : it->second;
  }
  // An event whose window id is unknown, such as 0, goes to the first window in the map, so the
  // message still has a receiver; null only when there are no windows.
  HWND Owner(uint32_t windowId) {
    for (auto& [window, native] : m_windows) {
      if (SDL_GetWindowID(native) == windowId) return window;
    }
    return m_windows.empty() ? nullptr : m_windows.begin()->first;
  }
  void RefreshRect(HWND window) {
    SDL_Window* native = Find(window);
    if (native == nullptr) return;
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(native, &x, &y);
    SDL_GetWindowSize(native, &w, &h);
    const bool caption = (m_styles[window] & Win32::WS_CAPTION) == Win32::WS_CAPTION;
    // Reverse of ClientOf. With caption height H, a 640x480 client area at (40, 30 + H) gives the
    // rectangle 40, 30, 680, 510 + H.
    Win32::SetWindowRectFromFace(window,
                                 Win32::RECT{x, y - (caption ? Win32::kCaptionHeight : 0), x + w, y + h});
  }
  void Handle(const SDL_Event& event) {
    switch (event.type) {
      case SDL_QUIT:
        for (auto& [window, native] : m_windows) Win32::PostMessageA(window, Win32::WM_CLOSE, 0, 0);
        break;
      case SDL_WINDOWEVENT: {
        HWND window = Owner(event.window.windowID);
        if (window == nullptr) break;
        switch (event.window.event) {
          case SDL_WINDOWEVENT_CLOSE:
            Win32::PostMessageA(window, Win32::WM_CLOSE, 0, 0);
            break;
          case SDL_WINDOWEVENT_FOCUS_GAINED:
            Win32::PostMessageA(window, Win32::WM_ACTIVATEAPP, 1, 0);
            break;
          // The id check matters when the pointer crosses between windows: a leave that arrives
          // after the other window's motion must not discard the newer position.
          case SDL_WINDOWEVENT_LEAVE:
            // Outside the windows only the server knows where the pointer is.
            if (g_input.pointerWindow == event.window.windowID) g_input.pointerWindow = 0;
            break;
          case SDL_WINDOWEVENT_FOCUS_LOST:
            // Losing focus ends every hold, but the pressed flags stay, so a press made just
            // before is still reported once.
            std::memset(g_input.keyDown, 0, sizeof g_input.keyDown);
            std::memset(g_input.buttonDown, 0, sizeof g_input.buttonDown);
            Win32::PostMessageA(window, Win32::WM_ACTIVATEAPP, 0, 0);
            break;
          case SDL_WINDOWEVENT_MOVED:
            RefreshRect(window);
            Win32::PostMessageA(window, Win32::WM_MOVE, 0, 0);
            break;
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            // The stored rectangle is updated before the message is posted, so whoever handles
            // WM_SIZE finds the new one. data1 and data2 are the new width and height.
            RefreshRect(window);
            Win32::PostMessageA(window, Win32::WM_SIZE, 0,
                                Win32::MAKELPARAM(event.window.data1, event.window.data2));
            break;
          default:
            break;
        }
        break;
      }
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        const uint8_t code = g_codeOf[event.key.keysym.scancode];
        const bool down = event.type == SDL_KEYDOWN;
        if (code != 0) {
          g_input.keyDown[code] = down;
          if (down) g_input.keyPressed[code] = 1;
        }
        // Only presses post a message. SDL repeats key-down events while a key is held, so
        // WM_KEYDOWN repeats too.
        if (down) {
          const uint32_t vk = VirtualKeyOf(event.key.keysym.sym);
          if (vk != 0) Win32::PostMessageA(Owner(event.key.windowID), Win32::WM_KEYDOWN, vk, 0);
        }
        break;
      }
      case SDL_TEXTINPUT:
        PostText(Owner(event.text.windowID), event.text.text);
        break;
      case SDL_MOUSEMOTION:
        g_input.dx += event.motion.xrel;
        g_input.dy += event.motion.yrel;
        g_input.pointerWindow = event.motion.windowID;
        g_input.pointerX = event.motion.x;
        g_input.pointerY = event.motion.y;
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        const int index = ButtonIndex(event.button.button);
        if (index < 0) break;
        const bool down = event.type == SDL_MOUSEBUTTONDOWN;
        g_input.pointerWindow = event.button.windowID;
        g_input.pointerX = event.button.x;
        g_input.pointerY = event.button.y;
        g_input.buttonDown[index] = down;
        if (down) g_input.buttonPressed[index] = 1;
        break;
      }
      case SDL_MOUSEWHEEL:
        // One wheel step counts as 120 units, so y = 2 adds 240; scrolling the other way
        // subtracts.
        g_input.wheel += event.wheel.y * 120;
        break;
      default:
        break;
    }
  }
  // UTF-8 text to WM_CHAR messages of UTF-16 units.
  static void PostText(HWND window, const char* text) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p != 0) {
      uint32_t c = *p++;
      int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
      // Keeps the payload bits of the lead byte: 5, 4 or 3 of them for 1, 2 or 3 following bytes.
      // For C3 A9, C3 leaves 3, and 3 << 6 | 0x29 gives 0xE9.
      if (extra > 0) c &= (0x3F >> extra);
      // Stops at the first byte that is not a continuation. The terminating zero is not one, so a
      // cut-off sequence never reads past the end of the text.
      for (int i = 0; i < extra && (*p & 0xC0) == 0x80; ++i) c = (c << 6) | (*p++ & 0x3F);
      if (c >= 0x10000) {
        // Characters above 0xFFFF need two units, high one first. For U+1F600 the rest is 0xF600,
        // which gives 0xD83D and then 0xDE00.
        c -= 0x10000;
        Win32::PostMessageA(window, Win32::WM_CHAR, 0xD800 + (c >> 10), 0);
        Win32::PostMessageA(window, Win32::WM_CHAR, 0xDC00 + (c & 0x3FF), 0);
      } else {
        Win32::PostMessageA(window, Win32::WM_CHAR, c, 0);
      }
    }
  }

  std::map<HWND, SDL_Window*> m_windows;
  std::map<HWND, uint32_t> m_styles;
  std::map<int, SDL_Cursor*> m_cursors;
};

// Null while not installed; both Install and Uninstall use this to make repeated calls harmless.
CSdlWindowFace* g_face = nullptr;

void PresentBox(const std::string& text, const std::string& caption, uint32_t flags) {
  // Everything without the error flag is shown as information, warnings and questions included.
  const Uint32 kind = (flags & Win32::MB_ICONERROR) != 0 ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
  SDL_ShowSimpleMessageBox(kind, caption.c_str(), text.c_str(), nullptr);
}

}  // namespace

bool Install() {
  if (g_face != nullptr) return true;
  // Comes first, so a failure returns before any hook is set.
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return false;
  for (const KeyRow& row : kKeys) g_codeOf[row.scancode] = row.code;
  g_face = new CSdlWindowFace();
  Win32::SetWindowFace(g_face);
  DInput::SetInputFactory(&CreateSdlInput);
  Win32::SetMessageBoxPresenter(&PresentBox);
  return true;
}

void Uninstall() {
  if (g_face == nullptr) return;
  // The hooks are cleared before the face is deleted, so the layer is not left pointing at a dead
  // object. Resetting the input state keeps held keys from leaking into a later Install, and
  // SDL_Quit comes last because deleting the face still calls SDL.
  Win32::SetMessageBoxPresenter(nullptr);
  DInput::SetInputFactory(nullptr);
  Win32::SetWindowFace(nullptr);
  g_input = InputState{};
  delete g_face;
  g_face = nullptr;
  SDL_Quit();
}

}  // namespace Win32Sdl

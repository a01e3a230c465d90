// The window system of the game: window classes, windows, the message queue and pump, and the cursor
// (shape, visibility, clip). Messages keep the Windows numbering, so the game's window procedure handles
// the same set on every face. Without a face installed it runs headless: a scripted queue, a virtual
// screen and a recorded cursor; the SDL layer installs the windowed face.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace Win32 {

struct Window;
using HWND = Window*;
using HINSTANCE = void*;
using HICON = void*;
using HBRUSH = void*;
using HCURSOR = void*;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using WNDPROC = LRESULT (*)(HWND, uint32_t, WPARAM, LPARAM);

struct POINT {
  int32_t x = 0;
  int32_t y = 0;
};
struct RECT {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};
struct MSG {
  HWND hwnd = nullptr;
  uint32_t message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

struct WNDCLASSA {
  uint32_t style = 0;
  WNDPROC lpfnWndProc = nullptr;
  int32_t cbClsExtra = 0;
  int32_t cbWndExtra = 0;
  HINSTANCE hInstance = nullptr;
  HICON hIcon = nullptr;
  HCURSOR hCursor = nullptr;
  HBRUSH hbrBackground = nullptr;
  const char* lpszMenuName = nullptr;
  const char* lpszClassName = nullptr;
};

// Messages.
constexpr uint32_t WM_NULL = 0x0000;
constexpr uint32_t WM_CREATE = 0x0001;
constexpr uint32_t WM_DESTROY = 0x0002;
constexpr uint32_t WM_MOVE = 0x0003;
constexpr uint32_t WM_SIZE = 0x0005;
constexpr uint32_t WM_CLOSE = 0x0010;
constexpr uint32_t WM_QUERYENDSESSION = 0x0011;
constexpr uint32_t WM_QUIT = 0x0012;
constexpr uint32_t WM_ENDSESSION = 0x0016;
constexpr uint32_t WM_ACTIVATEAPP = 0x001C;
constexpr uint32_t WM_SETCURSOR = 0x0020;
constexpr uint32_t WM_WINDOWPOSCHANGED = 0x0047;
constexpr uint32_t WM_NCHITTEST = 0x0084;
constexpr uint32_t WM_KEYDOWN = 0x0100;
constexpr uint32_t WM_KEYUP = 0x0101;
constexpr uint32_t WM_CHAR = 0x0102;

// Styles and flags.
constexpr uint32_t CS_CLASSDC = 0x0040;
constexpr uint32_t WS_POPUP = 0x80000000u;
constexpr uint32_t WS_VISIBLE = 0x10000000u;
constexpr uint32_t WS_CAPTION = 0x00C00000u;
constexpr int SW_SHOWDEFAULT = 10;
constexpr uint32_t SWP_SHOWWINDOW = 0x0040;
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXICON = 11;
constexpr int SM_CYICON = 12;
constexpr LRESULT HTCLIENT = 1;
// Height of the caption a WS_CAPTION window adds above its client area.
constexpr int32_t kCaptionHeight = 23;

// Virtual keys.
constexpr uint32_t VK_BACK = 8, VK_TAB = 9, VK_RETURN = 13, VK_ESCAPE = 27, VK_END = 35, VK_HOME = 36,
                   VK_LEFT = 37, VK_UP = 38, VK_RIGHT = 39, VK_DOWN = 40, VK_INSERT = 45, VK_DELETE = 46;

inline uint16_t LOWORD(LPARAM v) { return static_cast<uint16_t>(static_cast<uintptr_t>(v) & 0xFFFF); }
inline uint16_t HIWORD(LPARAM v) { return static_cast<uint16_t>((static_cast<uintptr_t>(v) >> 16) & 0xFFFF); }
inline LPARAM MAKELPARAM(int32_t lo, int32_t hi) {
  return static_cast<LPARAM>((static_cast<uint32_t>(lo) & 0xFFFF) |
                             ((static_cast<uint32_t>(hi) & 0xFFFF) << 16));
}

bool RegisterClassA(const WNDCLASSA& windowClass);
bool UnregisterClassA(const char* className);
// The registered class of that name, or null.
const WNDCLASSA* FindClassA(const char* className);

// The window is created with the class's procedure, which receives WM_CREATE before this returns.
// Null when the class is unknown or the face cannot open a window.
HWND CreateWindowExA(uint32_t exStyle, const char* className, const char* title, uint32_t style, int32_t x,
                     int32_t y, int32_t width, int32_t height, HWND parent, void* menu, HINSTANCE instance,
                     void* param);
bool DestroyWindow(HWND window);
// Showing a window activates the application: WM_ACTIVATEAPP (1) is queued the first time.
bool ShowWindow(HWND window, int command);
bool SetWindowPos(HWND window, HWND insertAfter, int32_t x, int32_t y, int32_t width, int32_t height,
                  uint32_t flags);
uint32_t SetWindowStyle(HWND window, uint32_t style);
uint32_t GetWindowStyle(HWND window);
bool GetWindowRect(HWND window, RECT* rect);
bool GetClientRect(HWND window, RECT* rect);
bool ClientToScreen(HWND window, POINT* point);
bool ScreenToClient(HWND window, POINT* point);
// Grows the client rectangle by the frame of the style (a caption above a WS_CAPTION window).
bool AdjustWindowRect(RECT* rect, uint32_t style, bool menu);
int GetSystemMetrics(int index);
HWND GetDesktopWindow();
HWND GetParent(HWND window);
const std::string& GetWindowTitle(HWND window);

bool PeekMessageA(MSG* msg, bool remove);
// Waits for a message; false for WM_QUIT. Headless, an empty queue gives a WM_NULL message instead of
// waiting, so a scripted run can never hang.
bool GetMessageA(MSG* msg);
bool TranslateMessage(const MSG* msg);
LRESULT DispatchMessageA(const MSG* msg);
bool PostMessageA(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
LRESULT SendMessageA(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProcA(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam);
bool InvalidateRect(HWND window, const RECT* rect, bool erase);

// The cursor. ShowCursor keeps the display counter of the window system (shown while >= 0).
int ShowCursor(bool show);
// Null removes the clip.
bool ClipCursor(const RECT* rect);
bool GetCursorPos(POINT* point);
bool SetCursorPos(int32_t x, int32_t y);
// Cursor resources of the program by id; null for an id the program does not carry.
HCURSOR LoadCursorA(HINSTANCE instance, int id);
HCURSOR SetCursor(HCURSOR cursor);
int GetCursorResourceId(HCURSOR cursor);
HICON LoadIconA(HINSTANCE instance, int id);
HBRUSH GetBlackBrush();
bool DeleteObject(void* object);

// A windowed face below the window system. Every call is made on the main thread.
class CWindowFace {
 public:
  virtual ~CWindowFace() = default;
  virtual bool OpenWindow(HWND window, const std::string& title, const RECT& windowRect, uint32_t style) = 0;
  virtual void CloseWindow(HWND window) = 0;
  virtual void ShowWindow(HWND window) = 0;
  virtual void PlaceWindow(HWND window, const RECT& windowRect, uint32_t style) = 0;
  // Turns waiting native events into posted messages; with wait, blocks until at least one arrives.
  virtual void PollEvents(bool wait) = 0;
  virtual void ShowCursor(bool visible) = 0;
  virtual void ClipCursor(const RECT* rect) = 0;
  virtual bool GetCursorPos(POINT* point) = 0;
  virtual void SetCursorShape(int resourceId) = 0;
  virtual int ScreenWidth() = 0;
  virtual int ScreenHeight() = 0;
  // The face's own handle of the window (an SDL window), for the display that draws into it.
  virtual void* NativeHandle(HWND window) = 0;
};
// Installs the face (not owned); null returns to headless.
void SetWindowFace(CWindowFace* face);
CWindowFace* GetWindowFace();
// The face's handle of the window; null headless.
void* GetNativeWindow(HWND window);
// The face reports where the window now is (moved or resized by the user), in screen coordinates.
void SetWindowRectFromFace(HWND window, const RECT& windowRect);

// Headless controls and observations for tests and scripted runs.
namespace WindowScript {
// Called whenever a pump finds the queue empty, before it answers; scripts post messages from here.
void SetIdleHook(std::function<void()> hook);
void SetScreenSize(int width, int height);
void SetCursorScreenPos(int32_t x, int32_t y);
// While set, the cursor is the one SetCursorScreenPos places even under a windowed face (scripted input).
void SetScriptedCursor(bool scripted);
int GetShowCursorCount();
bool IsCursorClipped();
RECT GetCursorClip();
int GetCurrentCursorId();
// The live window of that class, or null.
HWND FindWindowOfClass(const char* className);
// The oldest live window, or null.
HWND GetFirstWindow();
int GetWindowCount();
// Number of WM_ACTIVATEAPP, WM_SIZE ... seen by dispatch, for tests.
int GetDispatchCount(uint32_t message);
// Forgets windows, classes, queue, cursor and hook.
void Reset();
}  // namespace WindowScript

}  // namespace Win32

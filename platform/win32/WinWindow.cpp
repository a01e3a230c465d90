/*
 * Holds the window classes, windows, message queue and cursor in one process-wide state and
 * answers the window calls from it, passing changes on to a face when one is installed. A class is
 * registered first, then windows are made from it. Posted messages wait in the queue until
 * PeekMessageA or GetMessageA takes them, and DispatchMessageA hands them to the window's
 * procedure; SendMessageA, creation and destruction call the procedure directly. A handle is the
 * address of an owned window, so it is checked against the live list before use. Nothing here
 * locks, so the calls belong on one thread.
 */
#include "platform/win32/WinWindow.h"

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "platform/win32/WinResource.h"

namespace Win32 {

struct Window {
  // Copied from the class at creation, so a window keeps working after its class is unregistered.
  WNDPROC proc = nullptr;
  std::string className;
  std::string title;
  uint32_t style = 0;
  RECT rect;  // window rectangle in screen coordinates
  HWND parent = nullptr;
  bool shown = false;
};

namespace {

struct State {
  std::map<std::string, WNDCLASSA> classes;
  std::map<std::string, std::string> classNames;  // keeps the name text alive
  // Oldest first. The pointers keep each window's address, and so its handle, unchanged while the
  // vector grows or shrinks.
  std::vector<std::unique_ptr<Window>> windows;
  std::deque<MSG> queue;
  std::function<void()> idleHook;
  bool scriptedCursor = false;
  CWindowFace* face = nullptr;
  int screenWidth = 1920;
  int screenHeight = 1080;
  int showCount = 0;
  bool clipped = false;
  RECT clip;
  // The middle of the default screen: 1920 / 2 and 1080 / 2.
  POINT cursor{960, 540};
  int cursorId = 0;
  bool activated = false;
  std::map<uint32_t, int> dispatched;
  // Not in the windows list, so IsLive is false for its handle and calls given it answer as for a
  // dead window.
  Window desktop;
};

// Built on the first call, so objects constructed before main can already use the window system.
State& S() {
  static State state;
  return state;
}

// Compares addresses without reading through the handle, so null or the handle of a destroyed
// window can be asked about.
bool IsLive(HWND window) {
  for (auto& w : S().windows) {
    if (w.get() == window) return true;
  }
  return false;
}

// The caption is taken off the top of the window rectangle. WS_CAPTION is two bits and both must
// be set, hence the comparison with the whole mask. A captioned window from (100,100) to (740,603)
// has its client area from (100,123) to (740,603), which is 640 by 480.
RECT ClientRectOf(const Window& w) {
  RECT client = w.rect;
  if ((w.style & WS_CAPTION) == WS_CAPTION) client.top += kCaptionHeight;
  return client;
}

// Gives the face and the script a chance to add messages to an empty queue.
void Refill(bool wait) {
  State& s = S();
  if (!s.queue.empty()) return;
  // The face is first polled without blocking, so that the idle hook gets its turn before the pump
  // goes to sleep.
  if (s.face != nullptr) s.face->PollEvents(false);
  if (s.queue.empty() && s.idleHook) s.idleHook();
  // Blocks only if both left the queue empty. Without a face there is nothing to wait on, and the
  // queue stays empty.
  if (s.queue.empty() && wait && s.face != nullptr) s.face->PollEvents(true);
}

}  // namespace

bool RegisterClassA(const WNDCLASSA& windowClass) {
  if (windowClass.lpszClassName == nullptr || windowClass.lpfnWndProc == nullptr) return false;
  State& s = S();
  std::string name = windowClass.lpszClassName;
  // A second registration under the same name is refused and the first one stands.
  if (s.classes.count(name) != 0) return false;
  s.classNames[name] = name;
  WNDCLASSA stored = windowClass;
  // The stored class points at our own copy of the name, as the caller's text may not last. Map
  // entries do not move, so the pointer holds while other classes are added.
  stored.lpszClassName = s.classNames[name].c_str();
  s.classes[name] = stored;
  return true;
}

bool UnregisterClassA(const char* className) {
  if (className == nullptr) return false;
  return S().classes.erase(className) != 0;
}

// The pointer leads into the class map and is good until that class is unregistered or Reset runs.
const WNDCLASSA* FindClassA(const char* className) {
  if (className == nullptr) return nullptr;
  auto it = S().classes.find(className);
  return it == S().classes.end() ? nullptr : &it->second;
}

HWND CreateWindowExA(uint32_t, const char* className, const char* title, uint32_t style, int32_t x, int32_t y,
                     int32_t width, int32_t height, HWND parent, void*, HINSTANCE, void*) {
  const WNDCLASSA* windowClass = FindClassA(className);
  if (windowClass == nullptr || width < 0 || height < 0) return nullptr;
  State& s = S();
  auto window = std::make_unique<Window>();
  window->proc = windowClass->lpfnWndProc;
  window->className = className;
  window->title = title != nullptr ? title : "";
  window->style = style;
  window->rect = RECT{x, y, x + width, y + height};
  // The desktop as parent is stored as null, so GetParent answers null for a top-level window.
  window->parent = parent == &s.desktop ? nullptr : parent;
  HWND handle = window.get();
  // The window is not listed yet, so when the face refuses it, returning frees it and leaves no
  // trace.
  if (s.face != nullptr && !s.face->OpenWindow(handle, window->title, window->rect, style)) return nullptr;
  // Listed before WM_CREATE, because the procedure may already call functions that accept only
  // live handles.
  s.windows.push_back(std::move(window));
  handle->proc(handle, WM_CREATE, 0, 0);
  return handle;
}

bool DestroyWindow(HWND window) {
  State& s = S();
  if (!IsLive(window)) return false;
  // Sent while the window is still live, so the procedure can query it one last time.
  window->proc(window, WM_DESTROY, 0, 0);
  if (s.face != nullptr) s.face->CloseWindow(window);
  // Messages still queued for the window go with it. A WM_QUIT posted during WM_DESTROY carries no
  // window and so survives.
  s.queue.erase(
      std::remove_if(s.queue.begin(), s.queue.end(), [&](const MSG& m) { return m.hwnd == window; }),
      s.queue.end());
  s.windows.erase(std::remove_if(s.windows.begin(), s.windows.end(),
                                 [&](const std::unique_ptr<Window>& w) { return w.get() == window; }),
                  s.windows.end());
  return true;
}

bool ShowWindow(HWND window, int) {
  State& s = S();
  if (!IsLive(window)) return false;
  bool wasShown = window->shown;
  window->shown = true;
  if (s.face != nullptr) s.face->ShowWindow(window);
  // Only the first showing reports the size; showing the window again posts nothing.
  if (!wasShown) {
    RECT client = ClientRectOf(*window);
    // Width goes in the low 16 bits and height in the high 16: 640 by 480 gives 0x01E00280.
    PostMessageA(window, WM_SIZE, 0, MAKELPARAM(client.right - client.left, client.bottom - client.top));
    // Headless there is no focus to wait for: the shown window is the active one.
    if (s.face == nullptr && !s.activated) {
      s.activated = true;
      PostMessageA(window, WM_ACTIVATEAPP, 1, 0);
    }
  }
  return true;
}

// Position and size are those of the whole window, caption included, and are taken whatever the
// flags say. The messages are posted, so the procedure hears of the change when the queue is next
// pumped.
bool SetWindowPos(HWND window, HWND, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t flags) {
  if (!IsLive(window)) return false;
  window->rect = RECT{x, y, x + width, y + height};
  if ((flags & SWP_SHOWWINDOW) != 0) window->shown = true;
  if (S().face != nullptr) S().face->PlaceWindow(window, window->rect, window->style);
  RECT client = ClientRectOf(*window);
  PostMessageA(window, WM_WINDOWPOSCHANGED, 0, 0);
  PostMessageA(window, WM_SIZE, 0, MAKELPARAM(client.right - client.left, client.bottom - client.top));
  return true;
}

// The window rectangle stays as it is, so a change of caption changes the client area: a window
// 503 high goes from 480 client rows to 503 when it loses its caption. No WM_SIZE is posted for
// this.
uint32_t SetWindowStyle(HWND window, uint32_t style) {
  if (!IsLive(window)) return 0;
  uint32_t old = window->style;
  window->style = style;
  if (S().face != nullptr) S().face->PlaceWindow(window, window->rect, style);
  return old;
}

uint32_t GetWindowStyle(HWND window) { return IsLive(window) ? window->style : 0; }

bool GetWindowRect(HWND window, RECT* rect) {
  if (!IsLive(window) || rect == nullptr) return false;
  *rect = window->rect;
  return true;
}

bool GetClientRect(HWND window, RECT* rect) {
  if (!IsLive(window) || rect == nullptr) return false;
  RECT client = ClientRectOf(*window);
  *rect = RECT{0, 0, client.right - client.left, client.bottom - client.top};
  return true;
}

bool ClientToScreen(HWND window, POINT* point) {
  if (!IsLive(window) || point == nullptr) return false;
  RECT client = ClientRectOf(*window);
  point->x += client.left;
  point->y += client.top;
  return true;
}

bool ScreenToClient(HWND window, POINT* point) {
  if (!IsLive(window) || point == nullptr) return false;
  RECT client = ClientRectOf(*window);
  point->x -= client.left;
  point->y -= client.top;
  return true;
}

// The reverse of ClientRectOf: only the top moves, so (0,0)-(640,480) with a caption becomes
// (0,-23)-(640,480), 503 high.
bool AdjustWindowRect(RECT* rect, uint32_t style, bool) {
  if (rect == nullptr) return false;
  if ((style & WS_CAPTION) == WS_CAPTION) rect->top -= kCaptionHeight;
  return true;
}

int GetSystemMetrics(int index) {
  State& s = S();
  if (index == SM_CXSCREEN) return s.face != nullptr ? s.face->ScreenWidth() : s.screenWidth;
  if (index == SM_CYSCREEN) return s.face != nullptr ? s.face->ScreenHeight() : s.screenHeight;
  if (index == SM_CXICON || index == SM_CYICON) return 32;
  return 0;
}

HWND GetDesktopWindow() { return &S().desktop; }

HWND GetParent(HWND window) { return IsLive(window) ? window->parent : nullptr; }

const std::string& GetWindowTitle(HWND window) {
  // Gives the returned reference something lasting to point at when the handle is not live.
  static const std::string empty;
  return IsLive(window) ? window->title : empty;
}

// Without remove the message stays at the front, and the next call gives the same one. WM_QUIT
// also answers true here, so a peeking loop must look for it itself.
bool PeekMessageA(MSG* msg, bool remove) {
  State& s = S();
  Refill(false);
  if (s.queue.empty()) return false;
  if (msg != nullptr) *msg = s.queue.front();
  if (remove) s.queue.pop_front();
  return true;
}

bool GetMessageA(MSG* msg) {
  State& s = S();
  Refill(true);
  // Starts as WM_NULL for no window; if the queue stays empty this is what the caller gets, with
  // true, and dispatching it reaches no procedure.
  MSG taken;
  if (!s.queue.empty()) {
    taken = s.queue.front();
    s.queue.pop_front();
  }
  if (msg != nullptr) *msg = taken;
  return taken.message != WM_QUIT;
}

bool TranslateMessage(const MSG*) { return false; }

LRESULT DispatchMessageA(const MSG* msg) {
  if (msg == nullptr) return 0;
  // Counted before the window is checked, so messages for no window or a dead one count too.
  ++S().dispatched[msg->message];
  if (msg->hwnd == nullptr || !IsLive(msg->hwnd)) return 0;
  return msg->hwnd->proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

bool PostMessageA(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam) {
  // Null is allowed and means a message for no window; a dead handle is refused.
  if (window != nullptr && !IsLive(window)) return false;
  S().queue.push_back(MSG{window, message, wParam, lParam});
  return true;
}

void PostQuitMessage(int exitCode) {
  // Joins the end of the queue, so messages already waiting are handled before the loop ends.
  S().queue.push_back(MSG{nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0});
}

// Runs the procedure at once, ahead of anything queued, and does not add to the dispatch counts.
LRESULT SendMessageA(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam) {
  if (!IsLive(window)) return 0;
  return window->proc(window, message, wParam, lParam);
}

LRESULT DefWindowProcA(HWND window, uint32_t message, WPARAM, LPARAM) {
  if (message == WM_NCHITTEST) return HTCLIENT;
  // The window is freed inside this call, so a procedure that passes WM_CLOSE on must not touch it
  // afterwards.
  if (message == WM_CLOSE) DestroyWindow(window);
  return 0;
}

bool InvalidateRect(HWND, const RECT*, bool) { return true; }

int ShowCursor(bool show) {
  State& s = S();
  // Calls must balance: from 0, two hides give -2, and the cursor is visible again only after two
  // shows.
  s.showCount += show ? 1 : -1;
  if (s.face != nullptr) s.face->ShowCursor(s.showCount >= 0);
  return s.showCount;
}

bool ClipCursor(const RECT* rect) {
  State& s = S();
  s.clipped = rect != nullptr;
  if (rect != nullptr) {
    s.clip = *rect;
    // Right and bottom lie outside the clip, so a clip from 0 to 640 lets x reach 639. The max
    // keeps the upper bound from falling below the lower for an empty rectangle, which std::clamp
    // does not allow.
    s.cursor.x = std::clamp(s.cursor.x, rect->left, std::max(rect->left, rect->right - 1));
    s.cursor.y = std::clamp(s.cursor.y, rect->top, std::max(rect->top, rect->bottom - 1));
  }
  if (s.face != nullptr) s.face->ClipCursor(rect);
  return true;
}

bool GetCursorPos(POINT* point) {
  if (point == nullptr) return false;
  State& s = S();
  // A scripted cursor takes precedence over the face, so a script's position holds in a window
  // too.
  if (s.face != nullptr && !s.scriptedCursor) return s.face->GetCursorPos(point);
  *point = s.cursor;
  return true;
}

bool SetCursorPos(int32_t x, int32_t y) {
  S().cursor = POINT{x, y};
  return true;
}

HCURSOR LoadCursorA(HINSTANCE, int id) {
  if (id <= 0 || !FindResource("CURSOR", id, nullptr)) return nullptr;
  // The handle is the id itself cast to a pointer, which GetCursorResourceId turns back; it must
  // never be dereferenced.
  return reinterpret_cast<HCURSOR>(static_cast<uintptr_t>(id));
}

HCURSOR SetCursor(HCURSOR cursor) {
  State& s = S();
  // The cursor set before, for the caller to restore; null stands for id 0, no cursor.
  HCURSOR previous = reinterpret_cast<HCURSOR>(static_cast<uintptr_t>(s.cursorId));
  s.cursorId = GetCursorResourceId(cursor);
  if (s.face != nullptr) s.face->SetCursorShape(s.cursorId);
  return previous;
}

int GetCursorResourceId(HCURSOR cursor) { return static_cast<int>(reinterpret_cast<uintptr_t>(cursor)); }

HICON LoadIconA(HINSTANCE, int id) {
  if (id <= 0 || !FindResource("ICON", id, nullptr)) return nullptr;
  return reinterpret_cast<HICON>(static_cast<uintptr_t>(id));
}

HBRUSH GetBlackBrush() {
  // Only its address matters, as a handle that is not null.
  static int brush;
  return &brush;
}

// Frees nothing, since the handles given out here are ids or the address of a static.
bool DeleteObject(void* object) { return object != nullptr; }

// Windows that already exist are not opened on the new face, so install it before creating any.
void SetWindowFace(CWindowFace* face) { S().face = face; }
CWindowFace* GetWindowFace() { return S().face; }

void* GetNativeWindow(HWND window) {
  if (S().face == nullptr || !IsLive(window)) return nullptr;
  return S().face->NativeHandle(window);
}

void SetWindowRectFromFace(HWND window, const RECT& windowRect) {
  // Only records the rectangle: it neither calls the face back nor posts WM_SIZE, so a face that
  // wants the procedure told must post that itself.
  if (IsLive(window)) window->rect = windowRect;
}

namespace WindowScript {

void SetIdleHook(std::function<void()> hook) { S().idleHook = std::move(hook); }
// Counts only without a face, as GetSystemMetrics otherwise asks the face for its screen.
void SetScreenSize(int width, int height) {
  S().screenWidth = width;
  S().screenHeight = height;
}
void SetCursorScreenPos(int32_t x, int32_t y) { S().cursor = POINT{x, y}; }
void SetScriptedCursor(bool scripted) { S().scriptedCursor = scripted; }
int GetShowCursorCount() { return S().showCount; }
bool IsCursorClipped() { return S().clipped; }
RECT GetCursorClip() { return S().clip; }
int GetCurrentCursorId() { return S().cursorId; }

HWND FindWindowOfClass(const char* className) {
  for (auto& w : S().windows) {
    if (w->className == className) return w.get();
  }
  return nullptr;
}

HWND GetFirstWindow() { return S().windows.empty() ? nullptr : S().windows.front().get(); }

int GetWindowCount() { return static_cast<int>(S().windows.size()); }

int GetDispatchCount(uint32_t message) {
  // Looked up with find, so that asking about a message never seen adds no entry.
  auto it = S().dispatched.find(message);
  return it == S().dispatched.end() ? 0 : it->second;
}

void Reset() {
  State& s = S();
  // The windows are freed without WM_DESTROY and without a call to the face, which stays
  // installed; handles held from before are dead.
  s.windows.clear();
  s.classes.clear();
  s.classNames.clear();
  s.queue.clear();
  s.idleHook = nullptr;
  s.scriptedCursor = false;
  s.screenWidth = 1920;
  s.screenHeight = 1080;
  s.showCount = 0;
  s.clipped = false;
  s.cursor = POINT{960, 540};
  s.cursorId = 0;
  s.activated = false;
  s.dispatched.clear();
}

}  // namespace WindowScript
}  // namespace Win32

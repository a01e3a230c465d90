// The state of mouse and keyboard for one frame: key and button counters, double clicks, wheel steps,
// cursor position and the left-button event. Updated once per main-loop pass, read in place afterwards.
#pragma once

#include <cstdint>

#include "code_shared/base/CBaseSingleton.h"
#include "engine/input/CCntrlSystemCursor.h"

// Owned listeners that receive a per-frame state block when key-listener dispatch is on.
class CCntrlKeyListener {
 public:
  virtual ~CCntrlKeyListener() = default;
  virtual void OnKeyState(const int32_t state[24]) = 0;
};

struct CCntrlEvent {
  int32_t kind;  // 1 left pressed, 2 left released, 3 held and moved, 4 held still
  int32_t x;
  int32_t y;
  int32_t pressId;
};

// Counter indices of the keys (see kCntrlKeyCodes).
enum ECntrlKey : int {
  kCntrlKey0 = 0,
  kCntrlKeyA = 10,
  kCntrlKeyF1 = 36,
  kCntrlKeyEscape = 48,
  kCntrlKeyTab = 49,
  kCntrlKeySpace = 50,
  kCntrlKeyBackspace = 51,
  kCntrlKeyReturn = 56,
  kCntrlKeyDelete = 58,
  kCntrlKeyUp = 78,
  kCntrlKeyCount = 101
};
// The device key code read for each counter index.
extern const uint8_t kCntrlKeyCodes[kCntrlKeyCount];

constexpr int kCntrlButtonCount = 6;
constexpr int kCntrlPadButtonCount = 16;

class CCntrlMain : public CBaseSingleton {
 public:
  CCntrlMain();
  ~CCntrlMain() override;

  static CCntrlMain* Get() { return s_instance; }
  // Whether the controller of that index (0..3) is connected; false without a device.
  static bool IsControllerConnected(int32_t index) {
    return s_instance != nullptr && index >= 0 && index < 4 && s_instance->m_connected[index];
  }

  void DestroyInstance() override;
  virtual void Update() = 0;
  virtual void SetMouseSensitivity(float sensitivity) = 0;
  virtual void SetActive(bool /*active*/) {}
  virtual void SetClientSize(int32_t width, int32_t height) = 0;
  virtual void SetCursorOffset(int32_t x, int32_t y) = 0;
  virtual void SetFullscreen(bool fullscreen) = 0;
  virtual bool IsCursorInside() = 0;
  virtual void SetDoubleClickTime(float seconds) = 0;
  virtual void SetDragThreshold(int32_t pixels) = 0;

  void SetSystemCursor(CCntrlSystemCursor* owner) { m_systemCursor = owner; }
  CCntrlSystemCursor* GetSystemCursor() const { return m_systemCursor; }
  // Advances a counter from a down state: 0 up, 1, 2, 3... while held, -1 on the first frame up.
  static int32_t AdvanceCounter(int32_t counter, bool down);
  // The counter of a key code: 0..100 keys, 102..107 mouse buttons, 129..144 the first pad's buttons;
  // 0 for any other code.
  int32_t GetCounter(int code) const;

  CCntrlEvent m_events[16] = {};
  int32_t m_eventCount = 0;
  int32_t m_pressId = 1;
  CCntrlKeyListener* m_listeners[4] = {};
  int32_t m_keys[kCntrlKeyCount] = {};
  int32_t m_buttons[kCntrlButtonCount] = {};
  int32_t m_doubleClicks[kCntrlButtonCount] = {};
  int32_t m_wheelSteps = 0;
  int32_t m_wheelDownRun = 0;
  int32_t m_wheelUpRun = 0;
  int32_t m_cursorX = 0;
  int32_t m_cursorY = 0;
  int32_t m_dx = 0;
  int32_t m_dy = 0;
  int32_t m_listenerStates[4][24] = {};
  // No pad is read on this platform: its counters stay 0 unless a test sets them.
  int32_t m_padButtons[kCntrlPadButtonCount] = {};
  // Controller 0 is the keyboard and mouse, connected while the device exists; tests set the others.
  bool m_connected[4] = {true, false, false, false};

 protected:
  CCntrlSystemCursor* m_systemCursor = nullptr;

 private:
  static CCntrlMain* s_instance;
};

// Flags of CreateInputMain.
enum : uint32_t { kCntrlMouse = 1, kCntrlKeyboard = 2, kCntrlKeyListeners = 4, kCntrlFullscreen = 8 };

// Creates the input singleton once; later calls do nothing. window: the main window.
void CreateInputMain(void* instance, void* window, int32_t width, int32_t height, uint32_t flags);

// The keyboard and mouse devices the input layer reads once per frame, with immediate states in the
// device layout of the game (256 key bytes, relative mouse axes, 8 button bytes; bit 7 means down).
// Two faces: a headless one whose states tests inject, and the windowed one that the SDL layer installs.
#pragma once

#include <cstdint>

namespace DInput {

// Results of the device calls.
constexpr int32_t kOk = 0;
constexpr int32_t kErrInputLost = static_cast<int32_t>(0x8007001E);
constexpr int32_t kErrNotAcquired = static_cast<int32_t>(0x8007000C);
constexpr int32_t kErrFailed = static_cast<int32_t>(0x80004005);

struct MouseState {
  int32_t x = 0;  // motion since the last read
  int32_t y = 0;
  int32_t z = 0;  // wheel, in steps of 120
  uint8_t buttons[8] = {};
};

class CKeyboard {
 public:
  virtual ~CKeyboard() = default;
  virtual int32_t Acquire() = 0;
  virtual int32_t Unacquire() = 0;
  // Fills the 256 key bytes, indexed by key code.
  virtual int32_t GetState(uint8_t keys[256]) = 0;
};

class CMouse {
 public:
  virtual ~CMouse() = default;
  virtual int32_t Acquire() = 0;
  virtual int32_t Unacquire() = 0;
  virtual int32_t GetState(MouseState* state) = 0;
};

// The device factory of the face in use.
class CInput {
 public:
  virtual ~CInput() = default;
  virtual CKeyboard* CreateKeyboard() = 0;
  virtual CMouse* CreateMouse() = 0;
};

// A new device factory of the installed face (the headless one unless another was installed).
CInput* CreateInput();
using InputFactory = CInput* (*)();
void SetInputFactory(InputFactory factory);

// The headless face: what the next reads answer. Key and button bytes stay as set; motion and wheel are
// consumed by the mouse read. Failure counters make that many next calls answer the given result.
// A key or button set down is read down at least once, even when it is set up again before the next read:
// a scripted key posts a message, and the pump that delivers it lets the script step on within the same
// frame, so a press of one pump would otherwise be released before any frame saw it (the windowed face
// keeps such presses in the same way).
struct HeadlessDevices {
  uint8_t keys[256] = {};
  MouseState mouse;
  uint8_t keysPressed[256] = {};   // down since the last keyboard read
  uint8_t buttonsPressed[8] = {};  // down since the last mouse read
  int keyboardReadFailures = 0;    // reads answering keyboardReadResult
  int32_t keyboardReadResult = kErrInputLost;
  int keyboardAcquireFailures = 0;  // acquires answering kErrInputLost
  int mouseAcquireFailures = 0;
  int keyboardAcquires = 0;  // observed
  int keyboardUnacquires = 0;
  int mouseAcquires = 0;

  void SetKey(uint8_t code, bool down) {
    keys[code] = down ? 0x80 : 0;
    if (down) keysPressed[code] = 0x80;
  }
  void SetButton(int index, bool down) {
    mouse.buttons[index] = down ? 0x80 : 0;
    if (down) buttonsPressed[index] = 0x80;
  }
  void Reset() { *this = HeadlessDevices(); }
};
HeadlessDevices& Headless();

}  // namespace DInput

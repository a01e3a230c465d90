/*
 * Answers keyboard and mouse calls from a single shared HeadlessDevices record, which tests and
 * scripts fill through Headless(). The device objects hold no state of their own, so two keyboards
 * would share the same keys, counters and failures. CreateInput goes through the installed
 * factory, and the caller owns what it returns.
 */
#include "platform/dinput/DInput.h"

#include <cstring>

namespace DInput {
namespace {

class CHeadlessKeyboard : public CKeyboard {
 public:
  int32_t Acquire() override {
    HeadlessDevices& devices = Headless();
    if (devices.keyboardAcquireFailures > 0) {
      --devices.keyboardAcquireFailures;
      return kErrInputLost;
    }
    ++devices.keyboardAcquires;
    return kOk;
  }
  int32_t Unacquire() override {
    ++Headless().keyboardUnacquires;
    return kOk;
  }
  int32_t GetState(uint8_t keys[256]) override {
    HeadlessDevices& devices = Headless();
    // A failing read leaves the caller's array and the remembered presses untouched, so a short
    // press is still seen by the next read that succeeds.
    if (devices.keyboardReadFailures > 0) {
      --devices.keyboardReadFailures;
      return devices.keyboardReadResult;
    }
    // A key set down and up before this read gives 0x80 once, and 0 on the read after.
    for (int i = 0; i < 256; ++i) keys[i] = devices.keys[i] | devices.keysPressed[i];
    std::memset(devices.keysPressed, 0, sizeof devices.keysPressed);
    return kOk;
  }
};

class CHeadlessMouse : public CMouse {
 public:
  int32_t Acquire() override {
    HeadlessDevices& devices = Headless();
    if (devices.mouseAcquireFailures > 0) {
      --devices.mouseAcquireFailures;
      return kErrInputLost;
    }
    ++devices.mouseAcquires;
    return kOk;
  }
  int32_t Unacquire() override { return kOk; }
  int32_t GetState(MouseState* state) override {
    HeadlessDevices& devices = Headless();
    *state = devices.mouse;
    for (int i = 0; i < 8; ++i) state->buttons[i] |= devices.buttonsPressed[i];
    std::memset(devices.buttonsPressed, 0, sizeof devices.buttonsPressed);
    devices.mouse.x = devices.mouse.y = devices.mouse.z = 0;
    return kOk;
  }
};

class CHeadlessInput : public CInput {
 public:
  CKeyboard* CreateKeyboard() override { return new CHeadlessKeyboard(); }
  CMouse* CreateMouse() override { return new CHeadlessMouse(); }
};

CInput* CreateHeadless() { return new CHeadlessInput(); }

InputFactory g_factory = &CreateHeadless;

}  // namespace

HeadlessDevices& Headless() {
  static HeadlessDevices devices;
  return devices;
}

CInput* CreateInput() { return g_factory(); }

// Null brings the headless devices back.
void SetInputFactory(InputFactory factory) { g_factory = factory != nullptr ? factory : &CreateHeadless; }

}  // namespace DInput

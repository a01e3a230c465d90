// The input back-end: reads keyboard and mouse through the platform's device layer once per frame.
#pragma once

#include "engine/input/CCntrlMain.h"
#include "platform/dinput/DInput.h"

class CCntrlDirectXMain : public CCntrlMain {
 public:
  CCntrlDirectXMain(void* instance, void* window, int32_t width, int32_t height, uint32_t flags);
  ~CCntrlDirectXMain() override;

  void Update() override;
  void SetMouseSensitivity(float sensitivity) override { m_sensitivity = sensitivity; }
  void SetActive(bool active) override;
  void SetClientSize(int32_t width, int32_t height) override {
    m_clientWidth = width;
    m_clientHeight = height;
  }
  void SetCursorOffset(int32_t x, int32_t y) override {
    m_offsetX = x;
    m_offsetY = y;
  }
  void SetFullscreen(bool fullscreen) override;
  bool IsCursorInside() override { return m_cursorInside; }
  void SetDoubleClickTime(float seconds) override { m_doubleClickTime = seconds; }
  void SetDragThreshold(int32_t pixels) override { m_dragThreshold = pixels; }

  int32_t GetKeyboardAcquireCount() const { return m_keyboardAcquires; }
  int32_t GetClientWidth() const { return m_clientWidth; }
  int32_t GetClientHeight() const { return m_clientHeight; }
  float GetDoubleClickTime() const { return m_doubleClickTime; }
  int32_t GetDragThreshold() const { return m_dragThreshold; }

  // One try to acquire the keyboard. A lost device is not retried in a loop (it may stay lost for as
  // long as another program holds it): the next frame's update tries again.
  void AcquireKeyboard();
  void ReleaseKeyboard();

 private:
  void AcquireMouse();

  uint32_t m_flags;
  void* m_window;
  void* m_instance;
  float m_sensitivity = 1.0f;
  uint8_t m_keyState[256] = {};
  DInput::CInput* m_input = nullptr;
  DInput::CMouse* m_mouse = nullptr;
  DInput::CKeyboard* m_keyboard = nullptr;
  int32_t m_keyboardAcquires = 0;
  bool m_pendingClicks[kCntrlButtonCount] = {};
  double m_releaseTimes[kCntrlButtonCount] = {};
  bool m_fullscreen;
  bool m_cursorInside = true;
  float m_doubleClickTime = 0.3f;
  int32_t m_dragThreshold = 20;
  int32_t m_clientWidth;
  int32_t m_clientHeight;
  int32_t m_offsetX = 0;
  int32_t m_offsetY = 0;
};

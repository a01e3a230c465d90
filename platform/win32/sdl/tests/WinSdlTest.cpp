#include "platform/win32/sdl/WinSdl.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "cmake/GLTestHarness.h"
#include "engine/input/CCntrlMain.h"
#include "engine/ui/CUIControls.h"
#include "engine/ui/CUIWindow.h"
#include "engine/ui/CUIWindowButtonElement.h"
#include "platform/dinput/DInput.h"
#include "platform/win32/WinWindow.h"

// The X and GL libraries a real window loads keep allocations until the process ends and unload before the
// leak check runs, so their blocks cannot be told apart: this program checks memory errors but not leaks.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

// SDL's dummy video driver: real event handling without any display.
class SdlFaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (!Win32Sdl::Install()) GTEST_SKIP() << "SDL video cannot start here";
    input_ = DInput::CreateInput();
    keyboard_ = input_->CreateKeyboard();
    mouse_ = input_->CreateMouse();
  }
  void TearDown() override {
    delete keyboard_;
    delete mouse_;
    delete input_;
    Win32Sdl::Uninstall();
    unsetenv("SDL_VIDEODRIVER");
  }
  static void PushKey(Uint32 type, SDL_Scancode scancode) {
    SDL_Event event{};
    event.type = type;
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
    SDL_PushEvent(&event);
  }
  static void Pump() {
    Win32::MSG msg;
    while (Win32::PeekMessageA(&msg, true)) {
    }
  }
  DInput::CInput* input_ = nullptr;
  DInput::CKeyboard* keyboard_ = nullptr;
  DInput::CMouse* mouse_ = nullptr;
};

TEST_F(SdlFaceTest, PressAndReleaseInsideOneFrameIsSeenOnce) {
  uint8_t keys[256];
  PushKey(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE);
  PushKey(SDL_KEYUP, SDL_SCANCODE_ESCAPE);
  Pump();
  ASSERT_EQ(keyboard_->GetState(keys), DInput::kOk);
  EXPECT_EQ(keys[1], 0x80);  // the device code of Escape
  ASSERT_EQ(keyboard_->GetState(keys), DInput::kOk);
  EXPECT_EQ(keys[1], 0);
  PushKey(SDL_KEYDOWN, SDL_SCANCODE_Z);
  Pump();
  keyboard_->GetState(keys);
  keyboard_->GetState(keys);
  EXPECT_EQ(keys[44], 0x80);  // held stays down
}

TEST_F(SdlFaceTest, WheelAndClicksInsideOneFrame) {
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.y = 2;
  SDL_PushEvent(&wheel);
  SDL_Event button{};
  button.type = SDL_MOUSEBUTTONDOWN;
  button.button.button = SDL_BUTTON_RIGHT;
  SDL_PushEvent(&button);
  button.type = SDL_MOUSEBUTTONUP;
  SDL_PushEvent(&button);
  Pump();
  DInput::MouseState state;
  ASSERT_EQ(mouse_->GetState(&state), DInput::kOk);
  EXPECT_EQ(state.z, 240);
  EXPECT_EQ(state.buttons[1], 0x80);
  mouse_->GetState(&state);
  EXPECT_EQ(state.z, 0);
  EXPECT_EQ(state.buttons[1], 0);
}

// The interface root of the one-click test: it keeps the commands its buttons send.
class CClickRoot : public CUIWindow {
 public:
  CClickRoot() : CUIWindow(0, 0, 640, 480, 0) {}
  bool OnCommand(bool, int32_t command, int32_t) override {
    commands.push_back(command);
    return true;
  }
  std::vector<int32_t> commands;
};

// A window of an X server: DISPLAY's, or one started for this test process (the dummy driver has no
// windows the display can draw in).
class SdlWindowTest : public SdlFaceTest {
 protected:
  void SetUp() override {
    if (!DisplayServer::Ensure("640x480x24")) GTEST_SKIP() << "no X server";
    if (!Win32Sdl::Install()) GTEST_SKIP() << "SDL video cannot start here";
  }
  void TearDown() override { Win32Sdl::Uninstall(); }
};

// One click presses a button in a real window: the pointer moves onto the button (motion events only,
// no button held), rests there a few frames and is pressed and released once. The cursor the input
// device reads each frame follows the motion events, so the button is hovered before the press and the
// first press counts.
TEST_F(SdlWindowTest, OneClickAfterThePointerMovedOntoAButtonPressesIt) {
  Win32::WNDCLASSA windowClass;
  windowClass.lpszClassName = "ClickTest";
  windowClass.lpfnWndProc = &Win32::DefWindowProcA;
  Win32::RegisterClassA(windowClass);
  Win32::HWND window = Win32::CreateWindowExA(0, "ClickTest", "click", Win32::WS_POPUP, 40, 30, 640, 480,
                                              nullptr, nullptr, nullptr, nullptr);
  if (window == nullptr) GTEST_SKIP() << "no window the display can draw in";
  Win32::ShowWindow(window, Win32::SW_SHOWDEFAULT);
  auto* native = static_cast<SDL_Window*>(Win32::GetNativeWindow(window));
  ASSERT_NE(native, nullptr);
  const Uint32 id = SDL_GetWindowID(native);
  CreateInputMain(nullptr, window, 640, 480, kCntrlMouse | kCntrlKeyboard);
  ASSERT_NE(CCntrlMain::Get(), nullptr);
  CUIControls controls(CCntrlMain::Get());
  CClickRoot root;
  auto* button = new CUIWindowButtonElement(CUIRect{100, 100, 260, 136}, nullptr, 77);
  root.AddChild(button);
  auto frame = [&] {
    Pump();
    CCntrlMain::Get()->Update();
    controls.Update();
    root.Update(controls, 1.0f / 60.0f);
  };
  auto motion = [&](int x, int y) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = id;
    event.motion.x = x;
    event.motion.y = y;
    SDL_PushEvent(&event);
  };
  auto click = [&](Uint32 type, int x, int y) {
    SDL_Event event{};
    event.type = type;
    event.button.windowID = id;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.x = x;
    event.button.y = y;
    SDL_PushEvent(&event);
  };
  // The server's own pointer rests at (20, 20) of the window; the events its arrival makes are taken
  // first, so that only the test's events follow.
  SDL_WarpMouseInWindow(native, 20, 20);
  for (int i = 0; i < 20; ++i) {
    Pump();
    SDL_Delay(10);
  }
  motion(20, 20);
  frame();
  EXPECT_EQ(CCntrlMain::Get()->m_cursorX, 20);
  EXPECT_EQ(CCntrlMain::Get()->m_cursorY, 20);
  motion(180, 118);
  for (int i = 0; i < 3; ++i) frame();
  EXPECT_EQ(CCntrlMain::Get()->m_cursorX, 180);
  EXPECT_EQ(CCntrlMain::Get()->m_cursorY, 118);
  EXPECT_NE(button->GetFlags() & kUIHover, 0u);
  click(SDL_MOUSEBUTTONDOWN, 180, 118);
  frame();
  ASSERT_EQ(CCntrlMain::Get()->m_eventCount, 1);
  EXPECT_EQ(CCntrlMain::Get()->m_events[0].kind, 1);
  click(SDL_MOUSEBUTTONUP, 180, 118);
  frame();
  EXPECT_EQ(root.commands, std::vector<int32_t>{77});
  root.RemoveChild(button);
  delete button;
  CCntrlMain::Get()->DestroyInstance();
  Win32::DestroyWindow(window);
}

}  // namespace

#include "platform/win32/sdl/WinSdl.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/dinput/DInput.h"
#include "platform/win32/WinWindow.h"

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

}  // namespace

// A scripted run: the steps reach the devices, the cursor and the window one pump at a time.
#include "platform/dinput/DInputScript.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "platform/dinput/DInput.h"
#include "platform/win32/WinEntry.h"
#include "platform/win32/WinWindow.h"

namespace {

using DInput::CInputScript;

TEST(InputScriptTest, ReadsTheStepsAndNamesTheFirstBadLine) {
  CInputScript script;
  std::string error;
  ASSERT_TRUE(
      script.Parse("# a tour\r\nmove 640 360\n\ndown L\nPUMP\nup R\nkey ESCAPE down\nkey F1 up\n", &error))
      << error;
  ASSERT_EQ(script.Steps().size(), 6u);
  EXPECT_EQ(script.Steps()[0].op, CInputScript::EOp::kMove);
  EXPECT_EQ(script.Steps()[0].y, 360);
  EXPECT_EQ(script.Steps()[2].op, CInputScript::EOp::kPump);
  EXPECT_EQ(script.Steps()[3].x, 1);  // right
  EXPECT_FALSE(script.Steps()[3].down);
  EXPECT_EQ(script.Steps()[4].x, 1);  // the escape key's code
  EXPECT_EQ(script.Steps()[5].x, 59);

  const struct {
    const char* text;
    const char* line;
  } bad[] = {
      {"PUMP\nPUMP 2\n", "line 2"},
      {"move 1\n", "line 1"},
      {"move x 2\n", "line 1"},
      {"move 1 99999999999\n", "line 1"},
      {"down X\n", "line 1"},
      {"key NOSUCHKEY down\n", "line 1"},
      {"wheel\n", "line 1"},
      {"wheel 0\n", "line 1"},
      {"wheel 2 3\n", "line 1"},
      {"wheel 99999\n", "line 1"},
      {"key A pressed\n", "line 1"},
      {"pump\n", "line 1"},
      {"PUMP\n\n# x\nclick 3 4\n", "line 4"},
      {"wait\n", "line 1"},
      {"wait 0\n", "line 1"},
      {"wait -3\n", "line 1"},
      {"wait 1000001\n", "line 1"},
      {"wait 2 3\n", "line 1"},
  };
  for (const auto& c : bad) {
    EXPECT_FALSE(script.Parse(c.text, &error)) << c.text;
    EXPECT_NE(error.find(c.line), std::string::npos) << error;
    EXPECT_TRUE(script.Steps().empty());
  }
  EXPECT_FALSE(script.Parse(std::string(CInputScript::kMaxBytes + 1, '#'), &error));
  EXPECT_FALSE(script.Load("/nonexistent/tour.txt", &error));
}

TEST(InputScriptTest, TheWheelAndTheMiddleButtonReachTheMouse) {
  DInput::Headless().Reset();
  CInputScript script;
  std::string error;
  ASSERT_TRUE(script.Parse("down M\nwheel 2\nwheel -3\nPUMP\nup M\n", &error)) << error;
  ASSERT_EQ(script.Steps().size(), 5u);
  EXPECT_EQ(script.Steps()[0].op, CInputScript::EOp::kButton);
  EXPECT_EQ(script.Steps()[0].x, 2);
  EXPECT_EQ(script.Steps()[2].op, CInputScript::EOp::kWheel);
  EXPECT_EQ(script.Steps()[2].x, -3);
  script.OnIdlePump();
  // Notches add up until the mouse is read, in the device's steps of 120.
  EXPECT_EQ(DInput::Headless().mouse.z, -120);
  EXPECT_EQ(DInput::Headless().mouse.buttons[2], 0x80);
  script.OnIdlePump();
  EXPECT_EQ(DInput::Headless().mouse.buttons[2], 0);
  DInput::Headless().Reset();
}

// A press is told once, with its line and the cursor's point; a release is none.
TEST(InputScriptTest, APressIsToldWithItsLineAndPoint) {
  DInput::Headless().Reset();
  CInputScript script;
  std::string error;
  ASSERT_TRUE(script.Parse("move 5 6\nPUMP\n# the press\ndown R\nPUMP\nup R\nPUMP\n", &error)) << error;
  CInputScript::Press press;
  script.OnIdlePump();
  EXPECT_FALSE(script.TakePress(&press));
  script.OnIdlePump();
  ASSERT_TRUE(script.TakePress(&press));
  EXPECT_EQ(press.line, 4);
  EXPECT_EQ(press.x, 5);
  EXPECT_EQ(press.y, 6);
  EXPECT_FALSE(script.TakePress(&press));
  script.OnIdlePump();
  EXPECT_FALSE(script.TakePress(&press));
  DInput::Headless().Reset();
}

TEST(InputScriptTest, KeyNamesAndTheirWindowKeys) {
  EXPECT_EQ(DInput::KeyCodeOfName("A"), 30);
  EXPECT_EQ(DInput::KeyCodeOfName("1"), 2);
  EXPECT_EQ(DInput::KeyCodeOfName("RETURN"), 28);
  EXPECT_EQ(DInput::KeyCodeOfName("a"), -1);  // names are the layout's, in capitals
  EXPECT_EQ(DInput::VirtualKeyOfCode(30), uint32_t('A'));
  EXPECT_EQ(DInput::VirtualKeyOfCode(2), uint32_t('1'));
  EXPECT_EQ(DInput::VirtualKeyOfCode(1), Win32::VK_ESCAPE);
  EXPECT_EQ(DInput::VirtualKeyOfCode(42), 0u);  // shift sends no key message
}

Win32::LRESULT Proc(Win32::HWND window, uint32_t message, Win32::WPARAM wParam, Win32::LPARAM lParam) {
  return Win32::DefWindowProcA(window, message, wParam, lParam);
}

// The program's own pump with the frame limit and the script on its idle hook, as the entry installs them.
TEST(InputScriptTest, EachPumpAppliesTheStepsUpToTheNextPumpThenTheFrameLimitCloses) {
  Win32::WindowScript::Reset();
  DInput::Headless().Reset();
  Win32::WNDCLASSA wc;
  wc.lpfnWndProc = &Proc;
  wc.lpszClassName = "ScriptClass";
  ASSERT_TRUE(Win32::RegisterClassA(wc));
  Win32::HWND window =
      Win32::CreateWindowExA(0, "ScriptClass", "", 0, 100, 50, 640, 480, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  Win32::POINT origin{0, 0};
  Win32::ClientToScreen(window, &origin);

  auto script = std::make_shared<CInputScript>();
  std::string error;
  ASSERT_TRUE(script->Parse(
      "move 10 20\ndown L\nPUMP\nmove 15 18\nup L\nkey ESCAPE down\nPUMP\nkey ESCAPE up\n", &error));
  struct Seen {
    Win32::POINT cursor;
    bool left;
    bool escape;
    int32_t dx, dy;
  };
  std::vector<Seen> seen;
  std::vector<uint32_t> keys;
  Win32::InstallFrameLimit(3, [script, &seen] {
    script->OnIdlePump();
    Win32::POINT p;
    Win32::GetCursorPos(&p);
    DInput::HeadlessDevices& d = DInput::Headless();
    seen.push_back({p, d.mouse.buttons[0] != 0, d.keys[1] != 0, d.mouse.x, d.mouse.y});
  });
  Win32::MSG msg;
  bool closed = false;
  for (int guard = 0; guard < 100 && !closed; ++guard) {
    if (!Win32::PeekMessageA(&msg, true)) continue;
    if (msg.message == Win32::WM_KEYDOWN) keys.push_back(uint32_t(msg.wParam));
    if (msg.message == Win32::WM_CLOSE) closed = true;
    Win32::DispatchMessageA(&msg);
  }
  EXPECT_TRUE(closed);
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(seen[0].cursor.x, origin.x + 10);
  EXPECT_EQ(seen[0].cursor.y, origin.y + 20);
  EXPECT_TRUE(seen[0].left);
  EXPECT_EQ(seen[0].dx, 0);  // the first move only places the cursor
  EXPECT_EQ(seen[1].cursor.x, origin.x + 15);
  EXPECT_FALSE(seen[1].left);
  EXPECT_TRUE(seen[1].escape);
  EXPECT_EQ(seen[1].dx, 5);
  EXPECT_EQ(seen[1].dy, -2);
  EXPECT_FALSE(seen[2].escape);
  EXPECT_TRUE(script->Finished());
  EXPECT_EQ(keys, std::vector<uint32_t>{Win32::VK_ESCAPE});
  Win32::WindowScript::Reset();
  DInput::Headless().Reset();
}

// The program's frame: its pump takes messages until none is left, then the devices are read once. A key
// posts a message, so the pump that delivers it runs the script once more in the same frame; a press of one
// pump is still read down by one frame, and a button pressed and released within one pump too.
TEST(InputScriptTest, AShortPressIsReadDownByOneFrame) {
  struct Case {
    const char* script;
    const char* escape;  // per frame: 'x' read down, '.' up
    const char* left;
  };
  const Case cases[] = {
      {"key ESCAPE down\nwait 1\nkey ESCAPE up\nwait 4\n", "x...", "...."},
      {"key ESCAPE down\nwait 2\nkey ESCAPE up\nwait 4\n", "x...", "...."},
      {"key ESCAPE down\nwait 3\nkey ESCAPE up\nwait 4\n", "xx..", "...."},
      {"down L\nup L\nwait 4\n", "....", "x..."},
      {"down L\nPUMP\nup L\nwait 4\n", "....", "x..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    Win32::WindowScript::Reset();
    DInput::Headless().Reset();
    Win32::WNDCLASSA wc;
    wc.lpfnWndProc = &Proc;
    wc.lpszClassName = "FrameClass";
    ASSERT_TRUE(Win32::RegisterClassA(wc));
    ASSERT_NE(
        Win32::CreateWindowExA(0, "FrameClass", "", 0, 0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr),
        nullptr);
    CInputScript script;
    std::string error;
    ASSERT_TRUE(script.Parse(c.script, &error)) << error;
    Win32::WindowScript::SetIdleHook([&script] { script.OnIdlePump(); });
    std::unique_ptr<DInput::CInput> input(DInput::CreateInput());
    std::unique_ptr<DInput::CKeyboard> keyboard(input->CreateKeyboard());
    std::unique_ptr<DInput::CMouse> mouse(input->CreateMouse());
    std::string escape, left;
    for (int frame = 0; frame < 4; ++frame) {
      Win32::MSG msg;
      while (Win32::PeekMessageA(&msg, true)) Win32::DispatchMessageA(&msg);
      uint8_t keys[256];
      DInput::MouseState state;
      ASSERT_EQ(keyboard->GetState(keys), DInput::kOk);
      ASSERT_EQ(mouse->GetState(&state), DInput::kOk);
      escape += keys[1] & 0x80 ? 'x' : '.';
      left += state.buttons[0] & 0x80 ? 'x' : '.';
    }
    EXPECT_EQ(escape, c.escape);
    EXPECT_EQ(left, c.left);
  }
  Win32::WindowScript::Reset();
  DInput::Headless().Reset();
}

// A wait holds the next steps back for as many pumps as it says, and the script is finished only after it.
TEST(InputScriptTest, AWaitHoldsTheNextStepsForItsPumps) {
  DInput::Headless().Reset();
  CInputScript script;
  std::string error;
  ASSERT_TRUE(script.Parse("# press, hold three pumps, release\ndown L\nwait 3\nup L\nwait 2\n", &error))
      << error;
  std::vector<bool> held;
  for (int pump = 0; pump < 7; ++pump) {
    script.OnIdlePump();
    held.push_back(DInput::Headless().mouse.buttons[0] != 0);
    if (pump == 3) EXPECT_FALSE(script.Finished());
  }
  EXPECT_EQ(held, (std::vector<bool>{true, true, true, false, false, false, false}));
  EXPECT_TRUE(script.Finished());
  DInput::Headless().Reset();
}

}  // namespace

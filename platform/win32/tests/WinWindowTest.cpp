/*
 * Drives the window, message, cursor and message box calls without a display. WindowScript stands
 * in for the desktop: it counts dispatched messages, runs a hook when the queue is empty and is
 * reset around each window test. A window procedure records the messages it gets and passes them
 * on to the default one, so a test can check both delivery and default behaviour.
 */
#include "platform/win32/WinWindow.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/win32/WinMessageBox.h"
#include "platform/win32/WinResource.h"

namespace {

// Messages in order of arrival; SetUp empties it for each test.
std::vector<uint32_t> g_seen;

Win32::LRESULT Proc(Win32::HWND window, uint32_t message, Win32::WPARAM wParam, Win32::LPARAM lParam) {
  g_seen.push_back(message);
  return Win32::DefWindowProcA(window, message, wParam, lParam);
}

class WindowTest : public ::testing::Test {
 protected:
  // Reset comes before the registration, because registering a class name twice fails.
  void SetUp() override {
    Win32::WindowScript::Reset();
    g_seen.clear();
    Win32::WNDCLASSA wc;
    wc.style = Win32::CS_CLASSDC;
    wc.lpfnWndProc = &Proc;
    wc.lpszClassName = "TestClass";
    ASSERT_TRUE(Win32::RegisterClassA(wc));
  }
  void TearDown() override { Win32::WindowScript::Reset(); }
};

TEST_F(WindowTest, CreateShowAndPump) {
  EXPECT_FALSE(Win32::RegisterClassA(*Win32::FindClassA("TestClass")));  // twice
  EXPECT_EQ(Win32::CreateWindowExA(0, "Other", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
            nullptr);
  Win32::RECT rect{0, 0, 1280, 720};
  // Grows the wanted client area to the outer size. Creating the window with that size must give a
  // client area of exactly 1280 by 720 again.
  Win32::AdjustWindowRect(&rect, Win32::WS_CAPTION, false);
  Win32::HWND window =
      Win32::CreateWindowExA(0, "TestClass", "Title", Win32::WS_CAPTION, 320, 180, rect.right - rect.left,
                             rect.bottom - rect.top, Win32::GetDesktopWindow(), nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(g_seen, std::vector<uint32_t>{Win32::WM_CREATE});
  // The desktop as parent counts as no parent.
  EXPECT_EQ(Win32::GetParent(window), nullptr);
  Win32::RECT client;
  ASSERT_TRUE(Win32::GetClientRect(window, &client));
  EXPECT_EQ(client.right, 1280);
  EXPECT_EQ(client.bottom, 720);
  Win32::POINT origin;
  Win32::ClientToScreen(window, &origin);
  EXPECT_EQ(origin.x, 320);
  // The client area starts below the caption, while x stays at 320.
  EXPECT_EQ(origin.y, 180 + Win32::kCaptionHeight);

  Win32::ShowWindow(window, Win32::SW_SHOWDEFAULT);
  int idle = 0;
  // The hook runs each time the queue is found empty. The first time ends the peek loop with idle
  // at 1; the second comes from GetMessageA, where the hook posts WM_CLOSE and gives that call
  // something to return.
  Win32::WindowScript::SetIdleHook([&] {
    if (++idle == 2) Win32::PostMessageA(window, Win32::WM_CLOSE, 0, 0);
  });
  Win32::MSG msg;
  while (Win32::PeekMessageA(&msg, true)) Win32::DispatchMessageA(&msg);
  EXPECT_EQ(idle, 1);
  EXPECT_EQ(Win32::WindowScript::GetDispatchCount(Win32::WM_ACTIVATEAPP), 1);
  EXPECT_EQ(Win32::WindowScript::GetDispatchCount(Win32::WM_SIZE), 1);
  ASSERT_TRUE(Win32::GetMessageA(&msg));
  EXPECT_EQ(msg.message, Win32::WM_CLOSE);
  Win32::DispatchMessageA(&msg);  // the default procedure destroys the window
  EXPECT_EQ(Win32::WindowScript::GetWindowCount(), 0);
  Win32::PostQuitMessage(0);
  // The quit message makes GetMessageA return false once; it is used up by that, so the next call
  // returns true.
  EXPECT_FALSE(Win32::GetMessageA(&msg));
  ASSERT_TRUE(Win32::GetMessageA(&msg));  // headless: an empty queue never blocks
  EXPECT_EQ(msg.message, Win32::WM_NULL);
}

TEST_F(WindowTest, CursorCounterClipAndShapes) {
  EXPECT_EQ(Win32::ShowCursor(false), -1);
  EXPECT_EQ(Win32::ShowCursor(true), 0);
  // One pixel wide and high, as right and bottom are exclusive: the cursor can only be at 10, 10.
  Win32::RECT clip{10, 10, 11, 11};
  Win32::ClipCursor(&clip);
  Win32::POINT p;
  Win32::GetCursorPos(&p);
  EXPECT_EQ(p.x, 10);
  EXPECT_TRUE(Win32::WindowScript::IsCursorClipped());
  Win32::ClipCursor(nullptr);
  EXPECT_FALSE(Win32::WindowScript::IsCursorClipped());

  EXPECT_EQ(Win32::LoadCursorA(nullptr, 9999), nullptr);
  static const char shape[] = "arrow";
  Win32::AddResource("CURSOR", 9999, shape, sizeof shape);
  Win32::HCURSOR cursor = Win32::LoadCursorA(nullptr, 9999);
  ASSERT_NE(cursor, nullptr);
  Win32::SetCursor(cursor);
  EXPECT_EQ(Win32::WindowScript::GetCurrentCursorId(), 9999);
  Win32::RemoveResource("CURSOR", 9999);
}

TEST(MessageBoxTest, SinksRecordTextsInUtf8) {
  // Echo is switched off for this test and on again at its end; the sinks are shared, so they are
  // cleared on both sides.
  Win32::SetMessageEcho(false);
  Win32::ClearMessageSinks();
  Win32::MessageBoxW(nullptr, u"Gr\u00fc\u00dfe \U0001F600", u"Error", Win32::MB_OK | Win32::MB_ICONERROR);
  Win32::OutputDebugStringA("Application activated\n");
  ASSERT_EQ(Win32::GetMessageBoxes().size(), 1u);
  // The literal is split so that the letter e is not read as one more hex digit of \x9f. The
  // surrogate pair of the emoji must become one 4-byte sequence.
  EXPECT_EQ(Win32::GetMessageBoxes()[0].text,
            "Gr\xc3\xbc\xc3\x9f"
            "e \xf0\x9f\x98\x80");
  EXPECT_EQ(Win32::GetMessageBoxes()[0].caption, "Error");
  EXPECT_EQ(Win32::GetMessageBoxes()[0].flags, Win32::MB_ICONERROR);
  ASSERT_EQ(Win32::GetDebugOutput().size(), 1u);
  // Half a surrogate pair has no character of its own and becomes U+FFFD, which is EF BF BD in
  // UTF-8.
  EXPECT_EQ(Win32::Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xef\xbf\xbd");
  Win32::ClearMessageSinks();
  Win32::SetMessageEcho(true);
}

}  // namespace

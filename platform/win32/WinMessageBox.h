// Message boxes and debugger output. Both go to stderr and to a sink that tests read; a windowed face
// may also show the box on screen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Win32 {

constexpr uint32_t MB_OK = 0x0;
constexpr uint32_t MB_ICONERROR = 0x10;
constexpr uint32_t MB_ICONWARNING = 0x30;
constexpr int IDOK = 1;

// Shows a modal box with an OK button; answers IDOK. window may be null.
int MessageBoxA(void* window, const char* text, const char* caption, uint32_t flags);
// The same with UTF-16 texts.
int MessageBoxW(void* window, const char16_t* text, const char16_t* caption, uint32_t flags);

void OutputDebugStringA(const char* text);

struct MessageBoxRecord {
  std::string text;  // UTF-8
  std::string caption;
  uint32_t flags = 0;
  void* owner = nullptr;  // the window given, or null
};

// The boxes and debugger texts so far, oldest first.
const std::vector<MessageBoxRecord>& GetMessageBoxes();
const std::vector<std::string>& GetDebugOutput();
void ClearMessageSinks();
// Keeps stderr quiet (tests that expect many boxes).
void SetMessageEcho(bool echo);

// A face that shows boxes on screen (installed by the SDL layer when a display is present).
using MessageBoxPresenter = void (*)(const std::string& text, const std::string& caption, uint32_t flags);
void SetMessageBoxPresenter(MessageBoxPresenter presenter);

// UTF-16 to UTF-8, unpaired surrogates becoming U+FFFD.
std::string Utf16ToUtf8(const std::u16string& text);

}  // namespace Win32

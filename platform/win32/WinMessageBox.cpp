/*
 * Records message boxes and debugger texts in one shared set of lists, echoes them to stderr and
 * passes boxes on to a presenter when one is installed. The wide entry point converts its texts to
 * UTF-8 and goes through the narrow one, so both kinds end up in the same list. The lists are
 * appended to and cleared under one lock.
 */
#include "platform/win32/WinMessageBox.h"

#include <cstdio>
#include <mutex>

namespace Win32 {
namespace {

struct Sinks {
  std::mutex lock;
  std::vector<MessageBoxRecord> boxes;
  std::vector<std::string> debug;
  bool echo = true;
  MessageBoxPresenter presenter = nullptr;
};

// Built on first use, so a box raised by a static constructor before main finds it ready.
Sinks& GetSinks() {
  static Sinks sinks;
  return sinks;
}

// Expects c to be at most 0x10FFFF and not a surrogate, which Utf16ToUtf8 ensures. U+20AC, for
// instance, becomes E2 82 AC.
void AppendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::string Utf16ToUtf8(const std::u16string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // Each half carries ten bits above the base 0x10000: D83D DE00 gives 0x10000 + 0xF400 +
      // 0x200 = 0x1F600. The second half is then skipped.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    AppendUtf8(out, c);
  }
  return out;
}

int MessageBoxA(void* window, const char* text, const char* caption, uint32_t flags) {
  Sinks& sinks = GetSinks();
  MessageBoxRecord record{text != nullptr ? text : "", caption != nullptr ? caption : "", flags, window};
  MessageBoxPresenter presenter;
  {
    std::lock_guard<std::mutex> guard(sinks.lock);
    sinks.boxes.push_back(record);
    if (sinks.echo) std::fprintf(stderr, "[%s] %s\n", record.caption.c_str(), record.text.c_str());
    // Copied under the lock but called after its release: the mutex is not recursive, so a
    // presenter that reports a message itself would otherwise deadlock.
    presenter = sinks.presenter;
  }
  if (presenter != nullptr) presenter(record.text, record.caption, flags);
  return IDOK;
}

int MessageBoxW(void* window, const char16_t* text, const char16_t* caption, uint32_t flags) {
  std::string utf8Text = Utf16ToUtf8(text != nullptr ? std::u16string(text) : std::u16string());
  std::string utf8Caption = Utf16ToUtf8(caption != nullptr ? std::u16string(caption) : std::u16string());
  return MessageBoxA(window, utf8Text.c_str(), utf8Caption.c_str(), flags);
}

void OutputDebugStringA(const char* text) {
  Sinks& sinks = GetSinks();
  std::lock_guard<std::mutex> guard(sinks.lock);
  sinks.debug.emplace_back(text != nullptr ? text : "");
  if (sinks.echo) std::fputs(sinks.debug.back().c_str(), stderr);
}

// The reference is to the live list, so later boxes and ClearMessageSinks change what the caller
// sees.
const std::vector<MessageBoxRecord>& GetMessageBoxes() { return GetSinks().boxes; }
const std::vector<std::string>& GetDebugOutput() { return GetSinks().debug; }

void ClearMessageSinks() {
  Sinks& sinks = GetSinks();
  std::lock_guard<std::mutex> guard(sinks.lock);
  sinks.boxes.clear();
  sinks.debug.clear();
}

void SetMessageEcho(bool echo) { GetSinks().echo = echo; }

void SetMessageBoxPresenter(MessageBoxPresenter presenter) { GetSinks().presenter = presenter; }

}  // namespace Win32

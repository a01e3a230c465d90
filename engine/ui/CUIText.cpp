#include "engine/ui/CUIText.h"

#include <vector>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "engine/ui/UIDataFile.h"
#include "platform/win32/WinMessageBox.h"

CUIText::CUIText(const std::string& path, const std::string& languageCode) {
  // Read whole first, so that a malformed table is an empty table rather than a fatal short read.
  std::vector<uint8_t> bytes;
  bool swap = false;
  if (!UIReadDataFile(path, bytes, swap)) return;
  CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, swap);
  // Every text then reads as the placeholder; the log says which table is bad and why.
  if (!Load(in, languageCode))
    Win32::OutputDebugStringA(("Text table \"" + path + "\" is damaged: " + GetLoadError() + "\n").c_str());
}

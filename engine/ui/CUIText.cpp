#include "engine/ui/CUIText.h"

#include <vector>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/fs/CFsFileInput.h"

CUIText::CUIText(const std::string& path, const std::string& languageCode) {
  CFsFileInput file(path, 0);
  if (!file.IsOpen()) return;
  // Read whole first, so that a malformed table is an empty table rather than a fatal short read.
  const uint64_t size = file.Remaining();
  if (size > UINT32_MAX) return;
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  if (size != 0 && !file.Read(bytes.data(), uint32_t(size))) return;
  CBaseMemoryStreamIn in(bytes.data(), uint32_t(size), false, file.GetSwap());
  Load(in, languageCode);
}

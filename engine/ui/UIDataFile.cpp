/*
 * Reads a file into memory in a single call; the size is checked against 32 bits before the buffer
 * grows, and an empty file succeeds unread.
 */
#include "engine/ui/UIDataFile.h"

#include "code_shared/fs/CFsFileInput.h"

bool UIReadDataFile(const std::string& path, std::vector<uint8_t>& bytes, bool& swap, bool* opened) {
  bytes.clear();
  CFsFileInput file(path, 0);
  if (opened) *opened = file.IsOpen();
  if (!file.IsOpen()) return false;
  swap = file.GetSwap();
  const uint64_t size = file.Remaining();
  if (size > UINT32_MAX) return false;
  bytes.resize(static_cast<size_t>(size));
  return size == 0 || file.Read(bytes.data(), uint32_t(size));
}

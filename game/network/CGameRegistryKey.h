// A registry key of the game under HKEY_CURRENT_USER\Software\Tessmark\, opened or created on
// construction, with 32-bit value reads that fall back to a default.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win32/WinRegistry.h"

class CGameRegistryKey {
 public:
  // subPath: for example "BrennockEF\display".
  explicit CGameRegistryKey(const std::string& subPath);
  ~CGameRegistryKey() { Close(); }
  CGameRegistryKey(const CGameRegistryKey&) = delete;
  CGameRegistryKey& operator=(const CGameRegistryKey&) = delete;

  // The 4-byte value, or the default when it is missing, larger than 4 bytes or the key is not open.
  uint32_t ReadDword(const std::string& name, uint32_t fallback);
  // Stores a REG_DWORD of 4 bytes; false when the key is not open or the store refuses.
  bool WriteDword(const std::string& name, uint32_t value);
  void Close();
  bool IsOpen() const { return m_key != nullptr; }
  const std::string& GetPath() const { return m_path; }

 private:
  std::string m_path;
  Win32::HKEY m_key = nullptr;
};

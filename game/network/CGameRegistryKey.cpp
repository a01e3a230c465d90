/*
 * Opens or creates a key under the game's path for the current user and stores 32-bit values in
 * it. While the handle is null, reads give the fallback and writes fail.
 */
#include "game/network/CGameRegistryKey.h"

CGameRegistryKey::CGameRegistryKey(const std::string& subPath) : m_path("Software\\Tessmark\\" + subPath) {
  Win32::RegCreateKeyExA(Win32::HKeyCurrentUser(), m_path.c_str(),
                         Win32::KEY_READ | Win32::KEY_CREATE_SUB_KEY | Win32::KEY_SET_VALUE, &m_key);
}

uint32_t CGameRegistryKey::ReadDword(const std::string& name, uint32_t fallback) {
  if (m_key == nullptr) return fallback;
  uint32_t value = 0;
  // The size goes in as the room available and comes back as the bytes stored, so a 2-byte value
  // gives the fallback.
  uint32_t size = sizeof value;
  if (Win32::RegQueryValueExA(m_key, name.c_str(), nullptr, &value, &size) != Win32::ERROR_SUCCESS) {
    return fallback;
  }
  return size == sizeof value ? value : fallback;
}

bool CGameRegistryKey::WriteDword(const std::string& name, uint32_t value) {
  if (m_key == nullptr) return false;
  return Win32::RegSetValueExA(m_key, name.c_str(), Win32::REG_DWORD, &value, sizeof value) ==
         Win32::ERROR_SUCCESS;
}

void CGameRegistryKey::Close() {
  if (m_key != nullptr) {
    Win32::RegCloseKey(m_key);
    m_key = nullptr;
  }
}

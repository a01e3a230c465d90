/*
 * Copies the settings record member by member and handles its content key, which is overwritten
 * with zeros on destruction.
 */
#include "game/network/CSettings.h"

#include <cstring>

namespace Network {

void WipeBytes(void* data, size_t size) {
  // Without volatile the compiler could drop these writes, since nothing reads the bytes before
  // the record is gone.
  volatile uint8_t* bytes = static_cast<volatile uint8_t*>(data);
  for (size_t i = 0; i < size; ++i) bytes[i] = 0;
}

CSettings& CSettings::operator=(const CSettings& other) {
  if (this == &other) return *this;
  m_dataFolder = other.m_dataFolder;
  m_reserved = other.m_reserved;
  m_appId = other.m_appId;
  m_appIdHigh = other.m_appIdHigh;
  m_product = other.m_product;
  for (int i = 0; i < 4; ++i) m_wide[i] = other.m_wide[i];
  m_spare = other.m_spare;
  // The key travels with its terminator: 17 bytes.
  std::memcpy(m_contentKey, other.m_contentKey, kKeyBytes);
  m_keyTerminator = other.m_keyTerminator;
  m_clientFlag = other.m_clientFlag;
  m_spareFlag = other.m_spareFlag;
  m_channels = other.m_channels;
  return *this;
}

CSettings::~CSettings() { WipeBytes(m_contentKey, kKeyBytes); }

// Reads exactly 16 bytes from key, so a shorter buffer would be overrun.
void CSettings::SetContentKey(const uint8_t* key) {
  std::memcpy(m_contentKey, key, kKeyBytes);
  m_keyTerminator = 0;
}

}  // namespace Network

// The network settings record: filled by the game's network client and copied into the main object.
// Every copy of the content key is wiped when the record is freed.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Network {

class CSettings {
 public:
  static constexpr size_t kKeyBytes = 16;

  // The key starts as the placeholder: 16 zero bytes.
  CSettings() = default;
  CSettings(const CSettings& other) = default;
  CSettings& operator=(const CSettings& other);
  ~CSettings();

  // key: kKeyBytes bytes.
  void SetContentKey(const uint8_t* key);
  // The 64-bit game id the platform's callbacks carry.
  uint64_t GetGameId() const { return (static_cast<uint64_t>(m_appIdHigh) << 32) | m_appId; }

  std::string m_dataFolder;
  std::vector<int32_t> m_reserved;
  uint32_t m_appId = 0;
  uint32_t m_appIdHigh = 0;
  std::string m_product;
  std::wstring m_wide[4];
  std::string m_spare;
  uint8_t m_contentKey[kKeyBytes] = {};
  uint8_t m_keyTerminator = 0;
  uint8_t m_clientFlag = 0;
  uint8_t m_spareFlag = 0;
  std::map<int32_t, uint8_t> m_channels;
};

// Overwrites the bytes in a way the compiler keeps.
void WipeBytes(void* data, size_t size);

}  // namespace Network

/*
 * Gives endpoints their text form and compares them; two are equal only when both type and value
 * match.
 */
#include "game/network/CEndpoint.h"

#include <cstdio>
#include <cstring>

namespace Network {

CEndpointIp CEndpointIp::FromBytes(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  const uint8_t bytes[4] = {a, b, c, d};
  uint32_t address = 0;
  std::memcpy(&address, bytes, sizeof(address));
  return CEndpointIp(address);
}

std::string& CEndpointIp::ToString(std::string& out) const {
  uint8_t bytes[4];
  std::memcpy(bytes, &m_address, sizeof(bytes));
  char text[256];
  std::snprintf(text, sizeof(text), "%u.%u.%u.%u", bytes[0], bytes[1], bytes[2], bytes[3]);
  out = text;
  return out;
}

bool CEndpointIp::Equals(const CEndpoint& other) const {
  // The type is tested first because the cast is valid only for that class.
  return other.GetType() == kTypeIp && static_cast<const CEndpointIp&>(other).m_address == m_address;
}

std::string& CEndpointUserId::ToString(std::string& out) const {
  char text[32];
  std::snprintf(text, sizeof(text), "%u", static_cast<unsigned>(m_userId & 0xFFFFFFFFu));
  out = text;
  return out;
}

bool CEndpointUserId::Equals(const CEndpoint& other) const {
  return other.GetType() == kTypeUserId && static_cast<const CEndpointUserId&>(other).m_userId == m_userId;
}

}  // namespace Network

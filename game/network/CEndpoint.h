// Endpoints name a remote party of the peer-to-peer layer: an IPv4 address or a platform user id.
// Pooled small objects; Clone gives a pooled copy the caller deletes.
#pragma once

#include <cstdint>
#include <string>

#include "code_shared/base/CBaseSmallObject.h"

namespace Network {

class CEndpoint : public CBaseSmallObject {
 public:
  static constexpr int kTypeIp = 0;
  static constexpr int kTypeUserId = 3;

  ~CEndpoint() override = default;
  // Writes the text form into out and answers it.
  virtual std::string& ToString(std::string& out) const = 0;
  virtual int GetType() const = 0;
  virtual CEndpoint* Clone() const = 0;
  virtual bool Equals(const CEndpoint& other) const = 0;
};

class CEndpointIp : public CEndpoint {
 public:
  // address: the four bytes as they lie in memory (first byte first in the text).
  explicit CEndpointIp(uint32_t address) : m_address(address) {}
  // From the four bytes in memory order.
  static CEndpointIp FromBytes(uint8_t a, uint8_t b, uint8_t c, uint8_t d);
  std::string& ToString(std::string& out) const override;
  int GetType() const override { return kTypeIp; }
  CEndpoint* Clone() const override { return new CEndpointIp(m_address); }
  bool Equals(const CEndpoint& other) const override;
  uint32_t GetAddress() const { return m_address; }

 private:
  uint32_t m_address;
};

class CEndpointUserId : public CEndpoint {
 public:
  explicit CEndpointUserId(uint64_t userId) : m_userId(userId) {}
  // The low 32 bits in decimal.
  std::string& ToString(std::string& out) const override;
  int GetType() const override { return kTypeUserId; }
  CEndpoint* Clone() const override { return new CEndpointUserId(m_userId); }
  bool Equals(const CEndpoint& other) const override;
  uint64_t GetUserId() const { return m_userId; }

 private:
  uint64_t m_userId;
};

}  // namespace Network

// A tagged value of the online services: statistics, variables and profile properties. Kinds 4 (wide
// string) and 5 (byte array) own their payload and copy it in full.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Network::Statistic {

class CValue {
 public:
  enum EKind : int32_t {
    kInt32 = 0,
    kTwoWords = 1,
    kFloat = 2,
    kInt64 = 3,
    kWideString = 4,
    kBytes = 5,
    kBool = 6,
    kEmpty = 7,
  };

  CValue() = default;
  static CValue Int(int32_t value);
  static CValue Float(float value);
  static CValue TwoWords(uint32_t low, uint32_t high);
  static CValue Int64(int64_t value);
  static CValue WideString(std::wstring value);
  static CValue Bytes(std::vector<uint8_t> value);
  static CValue Bool(bool value);

  EKind GetKind() const { return m_kind; }
  int32_t GetInt() const { return m_int; }
  float GetFloat() const { return m_float; }
  uint32_t GetLow() const { return m_low; }
  uint32_t GetHigh() const { return m_high; }
  int64_t GetInt64() const { return m_int64; }
  bool GetBool() const { return m_bool; }
  const std::wstring& GetWideString() const { return m_wide; }
  const std::vector<uint8_t>& GetBytes() const { return m_bytes; }
  bool operator==(const CValue& other) const;

 private:
  EKind m_kind = kEmpty;
  int32_t m_int = 0;
  float m_float = 0.0f;
  uint32_t m_low = 0;
  uint32_t m_high = 0;
  int64_t m_int64 = 0;
  bool m_bool = false;
  std::wstring m_wide;
  std::vector<uint8_t> m_bytes;
};

}  // namespace Network::Statistic

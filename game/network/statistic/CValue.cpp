/*
 * Builds and compares tagged values: each factory starts from an empty value, sets the kind and
 * fills just the fields of that kind, so the other fields keep their zero or empty defaults.
 */
#include "game/network/statistic/CValue.h"

namespace Network::Statistic {

CValue CValue::Int(int32_t value) {
  CValue v;
  v.m_kind = kInt32;
  v.m_int = value;
  return v;
}

CValue CValue::Float(float value) {
  CValue v;
  v.m_kind = kFloat;
  v.m_float = value;
  return v;
}

CValue CValue::TwoWords(uint32_t low, uint32_t high) {
  CValue v;
  v.m_kind = kTwoWords;
  v.m_low = low;
  v.m_high = high;
  return v;
}

CValue CValue::Int64(int64_t value) {
  CValue v;
  v.m_kind = kInt64;
  v.m_int64 = value;
  return v;
}

CValue CValue::WideString(std::wstring value) {
  CValue v;
  v.m_kind = kWideString;
  v.m_wide = std::move(value);
  return v;
}

CValue CValue::Bytes(std::vector<uint8_t> value) {
  CValue v;
  v.m_kind = kBytes;
  v.m_bytes = std::move(value);
  return v;
}

CValue CValue::Bool(bool value) {
  CValue v;
  v.m_kind = kBool;
  v.m_bool = value;
  return v;
}

// Compares the kind first and then only that kind's payload, so Int(0) and Float(0) differ while
// two empty values are equal. Floats compare exactly, so a NaN value does not equal itself.
bool CValue::operator==(const CValue& other) const {
  if (m_kind != other.m_kind) return false;
  switch (m_kind) {
    case kInt32:
      return m_int == other.m_int;
    case kTwoWords:
      return m_low == other.m_low && m_high == other.m_high;
    case kFloat:
      return m_float == other.m_float;
    case kInt64:
      return m_int64 == other.m_int64;
    case kWideString:
      return m_wide == other.m_wide;
    case kBytes:
      return m_bytes == other.m_bytes;
    case kBool:
      return m_bool == other.m_bool;
    case kEmpty:
      return true;
  }
  return false;
}

}  // namespace Network::Statistic

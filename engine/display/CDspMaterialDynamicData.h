// Per-node material data handed to the mesh draw and the material: a few vectors, a primitive count
// that overrides the mesh's own when it is not 0, two integers, a number of 12-byte records and a
// spare array of 32-bit values. The water node keeps its texture layout here, effect elements their
// vectors and records.
#pragma once

#include <cstdint>
#include <memory>

#include "code_shared/base/CBaseSmallObject.h"
#include "code_shared/base/CMatVector4.h"

class CDspMaterialDynamicData : public CBaseSmallObject {
 public:
  struct Record {
    uint32_t words[3];
  };
  static_assert(sizeof(Record) == 12);
  static constexpr uint8_t kIntegerCount = 2;

  // Vectors and records start zeroed, the integers at 0.
  explicit CDspMaterialDynamicData(uint8_t vectorCount, uint8_t recordCount = 0)
      : m_vectorCount(vectorCount),
        m_vectors(vectorCount ? new CMatVector4[vectorCount] : nullptr),
        m_recordCount(recordCount),
        m_records(recordCount ? new Record[recordCount]() : nullptr) {}
  virtual ~CDspMaterialDynamicData() = default;

  uint8_t GetVectorCount() const { return m_vectorCount; }
  CMatVector4* GetVectors() { return m_vectors.get(); }
  const CMatVector4* GetVectors() const { return m_vectors.get(); }
  uint32_t GetPrimitiveCount() const { return m_primitiveCount; }
  void SetPrimitiveCount(uint32_t count) { m_primitiveCount = count; }
  uint8_t GetIntegerCount() const { return m_integerCount; }
  int32_t* GetIntegers() { return m_integers; }
  const int32_t* GetIntegers() const { return m_integers; }
  uint8_t GetRecordCount() const { return m_recordCount; }
  Record* GetRecords() { return m_records.get(); }
  const Record* GetRecords() const { return m_records.get(); }
  uint8_t GetSpareCount() const { return m_spareCount; }

 private:
  uint8_t m_vectorCount;
  std::unique_ptr<CMatVector4[]> m_vectors;
  uint32_t m_primitiveCount = 0;
  uint8_t m_integerCount = kIntegerCount;
  int32_t m_integers[kIntegerCount] = {0, 0};
  uint8_t m_recordCount;
  std::unique_ptr<Record[]> m_records;
  uint8_t m_spareCount = 0;
  std::unique_ptr<uint32_t[]> m_spare;
};

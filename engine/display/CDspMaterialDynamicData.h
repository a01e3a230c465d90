// Per-node material data handed to the mesh draw and the material: a few vectors and a primitive count
// that overrides the mesh's own when it is not 0.
#pragma once

#include <cstdint>
#include <memory>

#include "code_shared/base/CBaseSmallObject.h"
#include "code_shared/base/CMatVector4.h"

class CDspMaterialDynamicData : public CBaseSmallObject {
 public:
  explicit CDspMaterialDynamicData(uint8_t vectorCount)
      : m_vectorCount(vectorCount), m_vectors(vectorCount ? new CMatVector4[vectorCount] : nullptr) {}
  virtual ~CDspMaterialDynamicData() = default;

  uint8_t GetVectorCount() const { return m_vectorCount; }
  CMatVector4* GetVectors() { return m_vectors.get(); }
  const CMatVector4* GetVectors() const { return m_vectors.get(); }
  uint32_t GetPrimitiveCount() const { return m_primitiveCount; }
  void SetPrimitiveCount(uint32_t count) { m_primitiveCount = count; }

 private:
  uint8_t m_vectorCount;
  std::unique_ptr<CMatVector4[]> m_vectors;
  uint32_t m_primitiveCount = 0;
};

// The report object of the filtered ray casts: judges every hit along the ray and keeps the nearest one
// whose material passes the flag test and whose body the filter accepts.
#pragma once

#include <cstdint>

#include "platform/physx/NxPhysics.h"

class CPskRayFilter;

class CPskNxRayCallback : public NxUserRaycastReport {
 public:
  // bits are compared under mask; length is the farthest distance a hit may have.
  CPskNxRayCallback(bool expectedMatch, const NxScene* scene, float length, uint32_t bits, uint32_t mask,
                    CPskRayFilter* filter);
  // The query stops at the first hit kept: enough to know whether the ray is blocked.
  void StopAtFirst() { m_stopAtFirst = true; }

  bool onHit(const NxRaycastHit& hit) override;
  // Only a hit nearer than the kept one is taken.
  float reach() const override { return m_best.distance; }

  // The kept hit; its shape is null when none was kept.
  const NxRaycastHit& GetBest() const { return m_best; }
  int32_t GetMaterialId() const { return m_materialId; }

 private:
  bool m_expectedMatch;
  const NxScene* m_scene;
  NxRaycastHit m_best;
  uint32_t m_bits;
  uint32_t m_mask;
  int32_t m_materialId = 0;
  CPskRayFilter* m_filter;
  bool m_stopAtFirst = false;
};

// A running trail: a ring of nodes, each ageing from its starting age to 1 over the template's node
// lifetime; every visible frame the live nodes, newest first, go to the vertex program two registers each.
// A new trail holds a seed trail, so that it shows a ribbon before the game adds points.
#pragma once

#include <cstdint>
#include <memory>

#include "glowcraft/Gcx.h"
#include "glowcraft/math/CMatVector4.h"
#include "glowcraft/runtime/render/CGcxEffectRenderElement.h"

namespace glowcraft {

class CGcxPtlTrailTemplate;

// Position, age, tangent and width factor: two registers.
struct GcxTrailNode {
  float x, y, z, age;
  float tx, ty, tz, width;
};
static_assert(sizeof(GcxTrailNode) == 32);

class CGcxPtlTrailElement : public CGcxEffectRenderElement, public GcxEffectTrailElement {
 public:
  static constexpr int kConstantRegisters = 8;
  static constexpr unsigned kSeed = 122;

  CGcxPtlTrailElement(CGcxEffect* effect, CGcxPtlTrailTemplate* trailTemplate);

  // The width draws from the library's shared generator.
  void AddPoint(const float point[3], float age) override;
  void Reserved() override {}
  void SetCurrentPoint(const float point[3]) override;

  void UpdateBounds() override;
  bool IsVisible(float totalTime, float cycleFraction, float fade) override;
  void SetColorModulation(const float* scale, const float* offset) override {
    CGcxEffectRenderElement::SetColorModulation(scale, offset);
  }
  void SaveState(CBaseStreamOut& out) override;
  void LoadState(CBaseStreamIn& in) override;

  uint32_t GetCapacity() const { return m_capacity; }
  uint32_t GetHead() const { return m_head; }
  const GcxTrailNode* GetRing() const { return m_ring.get(); }
  const GcxTrailNode* GetLiveNodes() const { return m_live.get(); }
  const CMatVector4& GetCurrentPoint() const { return m_currentPoint; }
  const CMatVector4* GetConstants() const { return m_constants; }

 private:
  void PushNode(const float point[3], float age, float random01);

  CGcxPtlTrailTemplate* m_trailTemplate;
  alignas(16) CMatVector4 m_constants[kConstantRegisters] = {};
  std::unique_ptr<GcxTrailNode[]> m_live;
  uint32_t m_capacity;
  uint32_t m_head = 0;
  std::unique_ptr<GcxTrailNode[]> m_ring;
  CMatVector4 m_currentPoint;
  float m_previousTime = 0.0f;
};

}  // namespace glowcraft

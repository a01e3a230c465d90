/*
 * Keeps a trail's nodes in a ring, ages them and hands the living ones to the vertex program as
 * one continuous table. PushNode writes over the oldest node, while UpdateBounds and IsVisible
 * walk from the newest backwards and stop at the first node older than 1. Ages therefore have to
 * rise from newest to oldest, or living nodes behind a dead one are passed over. Node age is a
 * fraction of the node lifetime, not seconds.
 */
#include "glowcraft/kinds/CGcxPtlTrailElement.h"

#include <algorithm>
#include <cmath>

#include "glowcraft/base/CBaseStream.h"
#include "glowcraft/base/CrtRand.h"
#include "glowcraft/kinds/CGcxPtlTrailTemplate.h"
#include "glowcraft/kinds/GcxParticleKindShared.h"
#include "glowcraft/runtime/CGcxEffect.h"
#include "glowcraft/runtime/CGcxManager.h"

namespace glowcraft {

namespace {

// For values from 0 up, the result runs from 0 to 0.999 in steps of 0.001: 2345 gives 0.345.
float Draw01(int value) { return float(value % 1000) * 0.001f; }

}  // namespace

CGcxPtlTrailElement::CGcxPtlTrailElement(CGcxEffect* effect, CGcxPtlTrailTemplate* trailTemplate)
    : CGcxEffectRenderElement(effect, trailTemplate),
      m_trailTemplate(trailTemplate),
      m_capacity(uint32_t(trailTemplate->GetNodeCount())),
      m_ring(new GcxTrailNode[m_capacity]()),
      m_currentPoint(trailTemplate->GetBlocks().trail.startPoint) {
  m_live.reset(new GcxTrailNode[m_capacity]());
  // The seed trail: a walk of unit steps times 4 from the origin, the oldest node at age 1. Its draws come
  // from a generator of its own, so every trail shows the same seed and the shared sequence goes on as it
  // was.
  CCrtRandGenerator seed;
  seed.state = kSeed;
  const float origin[3] = {0, 0, 0};
  PushNode(origin, 1.0f, 1.0f);
  CMatVector3 position(0, 0, 0);
  // With the first node already pushed, this fills the ring exactly once. For a capacity of 10 the
  // ages fall from 1 to 0.1 at the newest node.
  for (uint32_t i = 1; i < m_capacity; ++i) {
    CMatVector3 step(float(seed.Next() % 2000) * 0.001f - 1.0f, 0, 1.0f);
    step.y = float(seed.Next() % 2000) * 0.001f - 1.0f;
    const float squared = step.x * step.x + step.y * step.y + step.z * step.z;
    if (squared != 0.0f) step = step / std::sqrt(squared);
    position = position + step * 4.0f;
    PushNode(&position.x, 1.0f - float(i) / float(m_capacity), Draw01(seed.Next()));
  }
  RefreshBounds();
}

void CGcxPtlTrailElement::PushNode(const float point[3], float age, float random01) {
  const GcxTrailNode& newest = m_ring[m_head];
  const float width = 1.0f - m_trailTemplate->GetBlocks().trail.widthVariation * (1.0f - random01);
  const GcxTrailNode node{point[0],
                          point[1],
                          point[2],
                          age,
                          0.5f * (newest.x - point[0]),
                          0.5f * (newest.y - point[1]),
                          0.5f * (newest.z - point[2]),
                          width};
  m_head = (m_head + 1) % m_capacity;
  m_ring[m_head] = node;
}

// The given age is where the node starts; one above 1 would hide the whole trail behind it.
void CGcxPtlTrailElement::AddPoint(const float point[3], float age) {
  if (!point) return;
  PushNode(point, age, Draw01(glowcraft::rand()));
  RefreshBounds();
}

void CGcxPtlTrailElement::SetCurrentPoint(const float point[3]) {
  if (!point) return;
  m_currentPoint.x = point[0];
  m_currentPoint.y = point[1];
  m_currentPoint.z = point[2];
  RefreshBounds();
}

void CGcxPtlTrailElement::UpdateBounds() {
  CMatVector3 low(0, 0, 0), high(0, 0, 0);
  bool any = false;
  // The slot wraps by hand because it is unsigned: with a capacity of 4 and the head at 1 the
  // order is 1, 0, 3, 2.
  for (uint32_t i = 0, slot = m_head; i < m_capacity; ++i, slot = slot == 0 ? m_capacity - 1 : slot - 1) {
    const GcxTrailNode& node = m_ring[slot];
    if (node.age > 1.0f) break;
    if (!any) {
      low = high = CMatVector3(node.x, node.y, node.z);
      any = true;
      continue;
    }
    low = {std::min(low.x, node.x), std::min(low.y, node.y), std::min(low.z, node.z)};
    high = {std::max(high.x, node.x), std::max(high.y, node.y), std::max(high.z, node.z)};
  }
  // If no node is alive, low and high are still zero and the box is just this margin around the
  // origin.
  const float h = m_trailTemplate->GetBlocks().curves.maxSize;
  const CMatVector3 grow(h, h, h);
  SetLocalBox(CMatBox(low - grow, high + grow));
}

bool CGcxPtlTrailElement::IsVisible(float totalTime, float cycleFraction, float fade) {
  if (!CGcxEffectRenderElement::IsVisible(totalTime, cycleFraction, fade)) return false;
  const auto& blocks = m_trailTemplate->GetBlocks();
  // A step of 0.5 with a node lifetime of 2 adds 0.25 to each age. The previous time moves only on
  // updates that get this far, so time spent hidden is added in one piece at the next visible one.
  const float delta = (totalTime - m_previousTime) / blocks.trail.nodeLifetime;
  m_previousTime = totalTime;
  uint32_t live = 0;
  for (uint32_t slot = m_head; live < m_capacity; ++live, slot = slot == 0 ? m_capacity - 1 : slot - 1) {
    GcxTrailNode& node = m_ring[slot];
    node.age += delta;
    if (node.age > 1.0f) break;
    // Copied newest first into a flat array, since the ring may wrap while the shader reads
    // consecutive registers.
    m_live[live] = node;
  }
  const CGcxManager* manager = GetManager();
  const CMatVector4 fog = manager ? manager->GetFogFactors() : CMatVector4(0, 0, 0, 0);
  m_constants[0] = {blocks.curves.alphaRange.x, blocks.curves.alphaRange.y, fog.x, fog.y};
  // A single node has no segment to draw. The ages have already been advanced by now, so the trail
  // goes on fading.
  if (live < 2) return false;
  GcxRenderData& data = RenderData();
  // Each segment between two living nodes takes 20 primitives, so 5 nodes give 80.
  data.primitiveCount = int32_t(live - 1) * 20;
  const CMatMatrix34 camera = manager ? manager->GetCamera() : CMatMatrix34::Identity;
  CMatMatrix34 view;
  camera.Multiply(view, GetTransform());
  PutTransposedRows(&m_constants[1], view);
  if (manager) {
    const CMatMatrix44& projection = manager->GetProjection();
    for (int r = 0; r < 4; ++r)
      m_constants[4 + r] = {projection.m[r][0], projection.m[r][1], projection.m[r][2], projection.m[r][3]};
  }
  static constexpr int kRegisterOf[3] = {0, 1, 4};
  const int first = data.templateBindingCount;
  for (int i = 0; i < 3 && first + i < data.bindingCount; ++i)
    data.bindings[first + i].data = &m_constants[kRegisterOf[i]].x;
  if (first + 3 < data.bindingCount) {
    // The node table is the fourth element binding, at two registers per node: 5 living nodes bind
    // 10.
    data.bindings[first + 3].data = &m_live[0].x;
    data.bindings[first + 3].count = uint8_t(2 * live);
  }
  return true;
}

// Writes 21 bytes: four floats of the point, the previous time and one flag byte. The nodes
// themselves are not saved. LoadState must read the same sequence.
void CGcxPtlTrailElement::SaveState(CBaseStreamOut& out) {
  out.WriteSwapped(&m_currentPoint.x, 4);
  out.WriteSwapped(&m_currentPoint.y, 4);
  out.WriteSwapped(&m_currentPoint.z, 4);
  out.WriteSwapped(&m_currentPoint.w, 4);
  out.WriteSwapped(&m_previousTime, 4);
  const uint8_t flag = m_trailTemplate->HasFlag(CGcxEffectElementTemplate::kFlagLocalBox) ? 0 : 1;
  out.Write(&flag, 1);
}

void CGcxPtlTrailElement::LoadState(CBaseStreamIn& in) {
  CMatVector4 point = m_currentPoint;
  uint8_t ignored = 0;
  in >> point.x >> point.y >> point.z >> point.w >> m_previousTime >> ignored;
  // SetCurrentPoint takes only x, y and z, so w is stored separately. The flag byte is read merely
  // to keep the stream in step.
  m_currentPoint.w = point.w;
  SetCurrentPoint(&point.x);
}

}  // namespace glowcraft

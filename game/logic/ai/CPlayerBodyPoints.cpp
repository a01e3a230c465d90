/*
 * Places a soldier's sample points from one of three sources: the bodies of a bound ragdoll,
 * points set directly, or the standard offsets of its stance. A bound ragdoll wins over placed
 * points, and placed points win over the standard ones. Bind caches the body indices that later
 * updates read, and a new transform or stance shows in the points only after the next Update.
 */
#include "game/logic/ai/CPlayerBodyPoints.h"

#include <cmath>

#include "engine/physics/CPskActor.h"
#include "engine/physics/CPskRagdoll.h"
#include "engine/physics/CPskRagdollLayout.h"
#include "game/logic/tactical/CPlayerPose.h"

namespace Logic::BK {

namespace {

// Which ragdoll body carries each point.
const char* const kBodyPointBodies[CPlayerBodyPoints::kPointCount] = {
    "head",  "head",  "head",  "torso", "torso",    "torso",
    "torso", "torso", "torso", "torso", "upLeg_Lf", "upLeg_Rt",
};

// Body type 0, and the slimmer types 1 and 2 (points 4, 6, 7 and 8 differ).
const CMatVector3 kBodyPointOffsets[2][CPlayerBodyPoints::kPointCount] = {
    {{0, 0.5f, 0},
     {0, 0, 0},
     {0, -0.6f, 0},
     {0, 1.5f, 0.3f},
     {1.3f, -0.6f, 0},
     {0, -1.5f, 0},
     {-1.3f, -0.6f, 0},
     {1.4f, 2.6f, 0},
     {-1.4f, 2.6f, 0},
     {0, -2.9f, -0.3f},
     {0, -1.15f, 0},
     {0, -1.15f, 0}},
    {{0, 0.5f, 0},
     {0, 0, 0},
     {0, -0.6f, 0},
     {0, 1.5f, 0.3f},
     {1.15f, -0.6f, 0},
     {0, -1.5f, 0},
     {-1.15f, -0.6f, 0},
     {1.2f, 2.3f, 0},
     {-1.2f, 2.3f, 0},
     {0, -2.9f, -0.3f},
     {0, -1.15f, 0},
     {0, -1.15f, 0}},
};

}  // namespace

CPlayerBodyPoints::CPlayerBodyPoints(int32_t bodyType, const CMatMatrix43& transform)
    : m_bodyType(bodyType), m_transform(transform) {
  for (CMatVector3& p : m_points) p = transform.translation;
}

// Types 0 and below use the first table, higher ones the second; index is not checked and must lie
// in 0 to 11.
const CMatVector3& CPlayerBodyPoints::GetOffset(int32_t bodyType, int index) {
  return kBodyPointOffsets[bodyType <= 0 ? 0 : 1][index];
}

// The ragdoll is only borrowed and must outlive the binding; null unbinds it.
void CPlayerBodyPoints::Bind(const CPskRagdoll* ragdoll) {
  m_ragdoll = ragdoll;
  for (int i = 0; i < kPointCount; ++i)
    m_bodyIndices[i] = ragdoll ? ragdoll->GetLayout().FindBodyIndex(kBodyPointBodies[i]) : -1;
  Update();
}

void CPlayerBodyPoints::Update() {
  if (m_placed && !m_ragdoll) return;
  if (!m_ragdoll) {
    const CMatVector3 forward(std::cos(m_heading), 0.0f, std::sin(m_heading));
    for (int i = 0; i < kPointCount; ++i) {
      float ahead = 0.0f, height = 0.0f;
      CPlayerPose::GetStandardOffset(i, m_stance, ahead, height);
      m_points[i] = m_transform.translation + CMatVector3(0.0f, height, 0.0f) + forward * ahead;
    }
    return;
  }
  const std::vector<CPskActor*>& bodies = m_ragdoll->GetBodies();
  for (int i = 0; i < kPointCount; ++i) {
    const int index = m_bodyIndices[i];
    // A layout without the body, or a body that could not be made, leaves the point where it was.
    if (index < 0 || static_cast<size_t>(index) >= bodies.size() || !bodies[index]) continue;
    const CMatMatrix43& pose = bodies[index]->m_pose;
    const CMatVector3& o = GetOffset(m_bodyType, i);
    // The rotation's rows serve as the body's axes: point 4 of type 0, offset (1.3, -0.6, 0),
    // lands at the translation plus 1.3 times row 0 minus 0.6 times row 1.
    m_points[i] = pose.translation + pose.rotation.row[0] * o.x + pose.rotation.row[1] * o.y +
                  pose.rotation.row[2] * o.z;
  }
}

// The flag stays set, so once a later ragdoll is unbound the points keep its last pose instead of
// returning to the standard ones.
void CPlayerBodyPoints::SetPoints(const CMatVector3 (&points)[kPointCount]) {
  m_placed = true;
  for (int i = 0; i < kPointCount; ++i) m_points[i] = points[i];
}

}  // namespace Logic::BK

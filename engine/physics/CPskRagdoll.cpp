/*
 * Moves a skinned character between its animation and a set of jointed physics bodies. While
 * animated, weighted bone transforms pose the bodies; otherwise the body poses are read into
 * records, weighted per bone and mixed with the animated transforms. Init has to succeed first,
 * since without a ragdoll the blend's other calls return at once. Bodies, records and the bone map
 * share the layout's numbering, so a body or joint that was not made keeps a null slot.
 */
#include "engine/physics/CPskRagdoll.h"

#include <cmath>

#include "code_shared/fs/CFsFileSystem.h"
#include "engine/physics/CPskActor.h"
#include "engine/physics/CPskJoint.h"
#include "engine/physics/CPskMain.h"
#include "engine/physics/CPskRagdollBoneMap.h"
#include "engine/physics/CPskRagdollJointController.h"
#include "engine/physics/CPskRagdollLayout.h"

namespace {

CMatMatrix43 PskRagdollScaled(const CMatMatrix43& m, float w) {
  return CMatMatrix43({m.rotation.row[0] * w, m.rotation.row[1] * w, m.rotation.row[2] * w},
                      m.translation * w);
}

void PskRagdollAdd(CMatMatrix43& sum, const CMatMatrix43& m) {
  for (int r = 0; r < 3; ++r) sum.rotation.row[r] += m.rotation.row[r];
  sum.translation += m.translation;
}

CMatMatrix43 PskRagdollZero() {
  return CMatMatrix43({CMatVector3(), CMatVector3(), CMatVector3()}, CMatVector3());
}

bool PskRagdollFinite(const CMatMatrix43& m) {
  for (const CMatVector3& v : {m.rotation.row[0], m.rotation.row[1], m.rotation.row[2], m.translation})
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return false;
  return true;
}

}  // namespace

// --- Ragdoll --------------------------------------------------------------------------------------

CPskRagdoll::CPskRagdoll(const CPskRagdollLayout& layout, const CMatMatrix43& rootPose) : m_layout(layout) {
  CPskMain& main = layout.GetMain();
  // A body that cannot be created stays in the list as null, so index i still means the layout's
  // body i for the joints, the records and the bone map.
  for (const CPskRagdollLayout::Body& body : layout.GetBodies())
    m_bodies.push_back(main.CreateActor(body.layout, rootPose * body.pose));
  const int bodyCount = int(m_bodies.size());
  for (const CPskRagdollLayout::Joint& j : layout.GetJoints()) {
    CPskJoint* made = nullptr;
    const bool named = j.bodyA >= 0 && j.bodyA < bodyCount && j.bodyB >= 0 && j.bodyB < bodyCount;
    if (j.description.templateJoint && named && m_bodies[size_t(j.bodyA)] && m_bodies[size_t(j.bodyB)]) {
      // The clone is not live yet. Its actors come first because the global anchor and axis are
      // turned into each body's local frame with the bodies' current poses; Recreate then builds
      // the simulated joint from the finished description.
      made = j.description.templateJoint->Clone();
      made->SetActors(m_bodies[size_t(j.bodyA)], m_bodies[size_t(j.bodyB)]);
      made->SetGlobalAnchor(rootPose.TransformPoint(j.description.anchor));
      made->SetGlobalAxis(rootPose.rotation.Transform(j.description.axis));
      made->Recreate();
      m_joints.push_back(made);
    }
    m_layoutJoints.push_back(made);
  }
}

CPskRagdoll::~CPskRagdoll() {
  // Joints go before the bodies they tie. m_layoutJoints holds the same pointers, so releasing
  // through it as well would release a joint twice.
  for (CPskJoint* joint : m_joints) joint->Release();
  for (CPskActor* body : m_bodies)
    if (body) body->Release();
}

CPskJoint* CPskRagdoll::GetLayoutJoint(int index) const {
  return index >= 0 && size_t(index) < m_layoutJoints.size() ? m_layoutJoints[size_t(index)] : nullptr;
}

bool CPskRagdoll::AreBodiesSleeping(int count) const {
  int sleeping = 0;
  for (CPskActor* body : m_bodies)
    if (body && body->IsSleeping()) ++sleeping;
  return sleeping >= count;
}

void CPskRagdoll::SetSleepEnergyThreshold(float value) {
  for (CPskActor* body : m_bodies)
    if (body) body->SetSleepEnergyThreshold(value);
}

// --- Skeleton binding -----------------------------------------------------------------------------

CPskRagdollAniSkeleton::CPskRagdollAniSkeleton(const CPskRagdoll& ragdoll,
                                               const CPskRagdollAniSkeletonLayout& layout)
    : m_ragdoll(ragdoll) {
  // Each key below the entry count gets a record, with default bind values where the layout has no
  // entry. The INT32_MAX limit keeps the cast to the signed key in range.
  for (uint32_t key = 0; key < layout.m_entryCount && key <= uint32_t(INT32_MAX); ++key) {
    Record record;
    if (const CPskRagdollAniSkeletonLayout::Entry* e = layout.Find(int32_t(key))) {
      record.bindPosition = e->position;
      record.bindRotation = e->rotation;
      record.pairs = e->pairs;
    }
    m_records.emplace(int32_t(key), std::move(record));
  }
}

// Inverts by cofactors: the rows (2, 0, 0), (0, 1, 0), (0, 0, 1) have determinant 2 and give a
// first row of (0.5, 0, 0). A determinant that is nearly zero or not finite yields the identity
// instead of a division.
CMatMatrix33 CPskRagdollAniSkeleton::InverseOrIdentity(const CMatMatrix33& m) {
  const CMatVector3& a = m.row[0];
  const CMatVector3& b = m.row[1];
  const CMatVector3& c = m.row[2];
  const CMatVector3 c0 = CMatVector3::Cross(b, c), c1 = CMatVector3::Cross(c, a),
                    c2 = CMatVector3::Cross(a, b);
  const float det = a.Dot(c0);
  if (!std::isfinite(det) || std::fabs(det) < 1e-12f) return CMatMatrix33();
  const float k = 1.0f / det;
  // The adjugate's columns are the cross products of the rows.
  const CMatMatrix33 inverse({c0.x * k, c1.x * k, c2.x * k}, {c0.y * k, c1.y * k, c2.y * k},
                             {c0.z * k, c1.z * k, c2.z * k});
  for (const CMatVector3& r : inverse.row)
    if (!std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.z)) return CMatMatrix33();
  return inverse;
}

void CPskRagdollAniSkeleton::Update() {
  const int bodyCount = int(m_ragdoll.GetBodies().size());
  for (auto& [key, record] : m_records) {
    CMatMatrix43 current;
    // Keys below the body count are bodies and the rest are joints: with 15 bodies, key 17 is
    // layout joint 2. A record whose body or joint is missing keeps its earlier values.
    if (key < bodyCount) {
      const CPskActor* body = m_ragdoll.GetBodies()[size_t(key)];
      if (!body) continue;
      current = body->m_pose;
    } else {
      CPskJoint* joint = m_ragdoll.GetLayoutJoint(key - bodyCount);
      if (!joint) continue;  // names a joint that was not created
      current = joint->GetFrame();
    }
    record.currentRotation = current.rotation;
    record.currentPosition = current.translation;
    record.relativeRotation = InverseOrIdentity(record.bindRotation) * current.rotation;
  }
}

bool CPskRagdollAniSkeleton::GetRecord(int32_t key, Record& out) const {
  auto it = m_records.find(key);
  if (it == m_records.end()) return false;
  out = it->second;
  return true;
}

// The translation is chosen so that the bind position lands on the current one: with no rotation,
// bind (0, 1, 0) and current (0, 3, 0) give (0, 2, 0).
CMatMatrix43 CPskRagdollAniSkeleton::BindToCurrent(const Record& r) {
  return CMatMatrix43(r.relativeRotation, r.currentPosition - r.relativeRotation.Transform(r.bindPosition));
}

// --- Blend ----------------------------------------------------------------------------------------

CPskRagdollBlend::~CPskRagdollBlend() {
  m_skeleton.reset();
  m_ragdoll.reset();
}

bool CPskRagdollBlend::Init(CAniSkeletonPose* pose, const CPskRagdollLayout& layout,
                            const CPskRagdollAniSkeletonLayout& binding, const CPskRagdollBoneMap& boneMap,
                            const CMatMatrix43& rootPose, float blendTime, bool startAsRagdoll) {
  // The skeleton reads the ragdoll, so it goes first. Dropping both before the validity check
  // means a failed Init leaves no ragdoll, and Update, Activate and Deactivate then do nothing.
  m_skeleton.reset();
  m_ragdoll.reset();
  if (!binding.IsValid() || !boneMap.IsValid()) {
    // A cut or damaged binding file: the soldier gets no ragdoll, and the modder a (non-fatal) report.
    CFsFileSystem::Instance().ReportError(CPskRagdollLayout::kPskScriptLossCode,
                                          CPskRagdollLayout::kPskScriptLossSeverity,
                                          layout.GetName() + ".bom");
    return false;
  }
  // Neither animated nor ragdoll, so the Activate or Deactivate at the end does not return early
  // and really switches the bodies and joints.
  m_state = kStateCreating;
  m_controller.reset(new CPskRagdollJointControllerAni(pose));
  // Only the addresses of the layout and the bone map are kept, so both must live as long as this
  // object uses them.
  m_layout = &layout;
  m_boneMap = &boneMap;
  m_rootPose = rootPose;
  m_ragdoll.reset(new CPskRagdoll(layout, CMatMatrix43()));
  m_skeleton.reset(new CPskRagdollAniSkeleton(*m_ragdoll, binding));
  m_blendTime = blendTime;
  m_blendFactor = blendTime != 0 ? 0.0f : 1.0f;
  m_followAnimation = true;
  m_secondFlag = true;
  PoseBodiesFromSkeleton(rootPose);
  if (startAsRagdoll)
    Activate();
  else
    Deactivate();
  return true;
}

void CPskRagdollBlend::Activate() {
  if (m_state == kStateRagdoll || !m_ragdoll) return;
  for (CPskActor* body : m_ragdoll->GetBodies())
    if (body) body->SetKinematic(false);
  for (CPskJoint* joint : m_ragdoll->GetJoints()) joint->SetEnabled(true);
  m_state = kStateRagdoll;
}

void CPskRagdollBlend::Deactivate() {
  if (m_state == kStateAnimated || !m_ragdoll) return;
  // Kinematic bodies follow the poses given to them instead of the simulation's forces, so Update
  // can place them from the animation.
  for (CPskActor* body : m_ragdoll->GetBodies())
    if (body) body->SetKinematic(true);
  for (CPskJoint* joint : m_ragdoll->GetJoints()) joint->SetEnabled(false);
  m_state = kStateAnimated;
}

void CPskRagdollBlend::Update(const CMatMatrix43& rootPose, float dt, bool updatePose, bool writeModel) {
  if (!m_ragdoll) return;
  if (m_state != kStateAnimated) {
    // Without a blend time the physical pose is taken whole; dividing would give 0 / 0 for dt 0.
    m_blendFactor = m_blendTime > 0 ? std::fmin(m_blendFactor + dt / m_blendTime, 1.0f) : 1.0f;
    // With a blend time of 0.5 and dt 0.1 the factor grows by 0.2 per call and stays at 1 after
    // about five. A negative dt that takes it below 0 puts it back to 0.
    if (!std::isfinite(m_blendFactor) || m_blendFactor < 0) m_blendFactor = m_blendTime > 0 ? 0.0f : 1.0f;
    m_skeleton->Update();
    DriveSkeletonFromBodies(updatePose, writeModel);
  } else if (m_followAnimation) {
    PoseBodiesFromSkeleton(rootPose);
  }
}

void CPskRagdollBlend::PoseBodiesFromSkeleton(const CMatMatrix43& rootPose) {
  if (!m_ragdoll || !m_controller || !m_boneMap) return;
  const std::vector<CPskActor*>& bodies = m_ragdoll->GetBodies();
  const int boneCount = m_controller->GetBoneCount();
  for (size_t i = 0; i < bodies.size() && i < m_boneMap->m_bodies.size(); ++i) {
    CPskActor* body = bodies[i];
    if (!body) continue;
    // Rotation and translation are both scaled by the weights and not divided by their total, so
    // the weights are expected to add up to 1: 0.25 and 0.75 give a full transform, while a total
    // of 0.8 would shrink it.
    CMatMatrix43 weighted = PskRagdollZero();
    float total = 0;
    for (const CPskRagdollBoneMap::BodyItem& item : m_boneMap->m_bodies[i].items) {
      if (item.bone < 0 || item.bone >= boneCount || !std::isfinite(item.weight)) continue;
      PskRagdollAdd(weighted, PskRagdollScaled(m_controller->GetModelTransform(item.bone), item.weight));
      total += item.weight;
    }
    // No bone, or weights that sum to nothing, would collapse the body: it is left as it is.
    if (total == 0 || !PskRagdollFinite(weighted)) continue;
    const CMatMatrix43 world = rootPose * (weighted * m_layout->GetBodies()[i].pose);
    // A rotation that flattens space has no orientation to give the body.
    const CMatMatrix33& r = world.rotation;
    // The triple product of the rows is the determinant, 1 for a pure rotation. Equal halves of
    // the identity and a half turn about z cancel the x and y rows, which gives 0, and the body
    // keeps its pose.
    if (!PskRagdollFinite(world) || std::fabs(r.row[0].Dot(CMatVector3::Cross(r.row[1], r.row[2]))) < 1e-6f)
      continue;
    // A kinematic move leaves the cached m_pose untouched; other bodies are placed directly.
    if (body->IsKinematic()) {
      body->MovePosition(world.translation);
      body->MoveOrientation(world.rotation);
    } else {
      body->SetPosition(world.translation);
      body->SetOrientation(world.rotation);
    }
  }
}

void CPskRagdollBlend::DriveSkeletonFromBodies(bool updatePose, bool writeModel) {
  if (!m_ragdoll || !m_controller || !m_boneMap || !m_skeleton) return;
  const int boneCount = m_controller->GetBoneCount();
  const int bodyCount = int(m_ragdoll->GetBodies().size());
  for (int b = 0; b < boneCount && size_t(b) < m_boneMap->m_bones.size(); ++b) {
    CMatMatrix43 sum = PskRagdollZero();
    float total = 0;
    for (const CPskRagdollBoneMap::BoneItem& item : m_boneMap->m_bones[size_t(b)].items) {
      CPskRagdollAniSkeleton::Record record;
      if (item.body < 0 || item.body >= bodyCount || !std::isfinite(item.weight) ||
          !m_skeleton->GetRecord(item.body, record))
        continue;
      PskRagdollAdd(sum, PskRagdollScaled(CPskRagdollAniSkeleton::BindToCurrent(record), item.weight));
      total += item.weight;
    }
    // A bone no body moves would be collapsed by the zero matrix: it keeps its animated pose.
    if (total == 0 || !PskRagdollFinite(sum)) continue;
    // Brings the summed world transform into the model space of the animated one, since the mix
    // below needs both in the same space.
    const CMatMatrix43 r = m_rootPose.Relative(sum);
    const CMatMatrix43 a = m_controller->GetModelTransform(b);
    // A straight mix of the matrix elements: at factor 0.25, an animated x of 0 and a physical x
    // of 4 give 1.
    CMatMatrix43 blended = PskRagdollScaled(a, 1.0f - m_blendFactor);
    PskRagdollAdd(blended, PskRagdollScaled(r, m_blendFactor));
    if (!PskRagdollFinite(blended)) continue;
    // writeModel wins when both are set: model transforms are stored here and the pose is updated
    // once, after the last bone. updatePose alone writes skin matrices, which take the rotation
    // transposed; with neither, nothing is written.
    if (writeModel)
      m_controller->SetModelTransform(b, blended);
    else if (updatePose)
      m_controller->SetSkinMatrix(b, CMatMatrix43(blended.rotation.Transposed(), blended.translation));
  }
  if (updatePose && writeModel) m_controller->UpdatePose();
}

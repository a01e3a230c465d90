/*
 * Keeps a game joint as an editable platform description and, while it is live, the platform joint
 * built from it. Setters for bodies, anchor, axis, projection, springs and angle limits write only
 * the description, so the simulation feels them after the next Recreate; the limit point and
 * planes go straight to the live joint instead. The main object lists the joints and through that
 * list reports a released body or a lost scene. The usual order is SetActors, anchor and axis,
 * Recreate, then limit point and planes.
 */
#include "engine/physics/nx/CPskJointNX.h"

#include "engine/physics/nx/CPskActorNX.h"
#include "engine/physics/nx/CPskMainNX.h"

CPskJointNX::CPskJointNX(CPskMainNX* main, int type, NxJointDesc* desc)
    : m_main(main), m_type(type), m_desc(desc) {
  if (m_main) m_main->RegisterJoint(this);
}

// The derived kind's m_kind is already destroyed when this runs, so m_desc dangles and nothing on
// this path may read it.
CPskJointNX::~CPskJointNX() {
  ReleaseNx();
  if (m_main) m_main->ForgetJoint(this);
}

void CPskJointNX::ReleaseNx() {
  if (m_joint) m_joint->getScene().releaseJoint(*m_joint);
  m_joint = nullptr;
}

// The pointer is dropped without a release because the scene takes its joints along; its bodies go
// too, so the description must not keep them.
void CPskJointNX::Detach() {
  m_joint = nullptr;
  m_desc->actor[0] = m_desc->actor[1] = nullptr;
}

void CPskJointNX::ForgetActor(NxActor* actor) {
  for (NxActor*& a : m_desc->actor)
    if (a && a == actor) {
      a = nullptr;
      // An empty slot means the world to the platform, so without this flag the next Recreate
      // would tie the remaining body to the world.
      m_lostBody = true;
    }
}

CMatVector3 CPskJointNX::GetGlobalAnchor() {
  return m_joint ? PskFromNx(m_joint->getGlobalAnchor()) : CMatVector3();
}

CMatVector3 CPskJointNX::GetGlobalAxis() {
  return m_joint ? PskFromNx(m_joint->getGlobalAxis()) : CMatVector3();
}

void CPskJointNX::SetGlobalAnchor(const CMatVector3& anchor) {
  NxGetUtilLib()->NxJointDesc_SetGlobalAnchor(*m_desc, PskToNx(anchor));
}

void CPskJointNX::SetGlobalAxis(const CMatVector3& axis) {
  NxGetUtilLib()->NxJointDesc_SetGlobalAxis(*m_desc, PskToNx(axis));
}

void CPskJointNX::SetActors(CPskActor* actor1, CPskActor* actor2) {
  auto* a = dynamic_cast<CPskActorNX*>(actor1);
  auto* b = dynamic_cast<CPskActorNX*>(actor2);
  m_desc->actor[0] = a ? a->GetNxActor() : nullptr;
  m_desc->actor[1] = b ? b->GetNxActor() : nullptr;
  // A null argument is a wanted tie to the world, while an actor without a platform body counts as
  // lost and blocks Recreate until SetActors is called with usable bodies.
  m_lostBody = (actor1 && !m_desc->actor[0]) || (actor2 && !m_desc->actor[1]);
}

void CPskJointNX::Recreate() {
  ReleaseNx();
  // Leaving after the release is how a disabled joint stays without a platform object.
  if (!m_enabled || m_lostBody || !m_main || !m_main->GetScene()) return;
  m_joint = m_main->GetScene()->createJoint(*m_desc);
}

void CPskJointNX::SetLimitPoint(const CMatVector3& point) {
  if (m_joint) m_joint->setLimitPoint(PskToNx(point), true);
}

void CPskJointNX::AddLimitPlane(const CMatVector3& normal, const CMatVector3& pointInPlane) {
  if (m_joint) m_joint->addLimitPlane(PskToNx(normal), PskToNx(pointInPlane), 0.0f);
}

void CPskJointNX::SetProjection(bool linear, float distance) {
  const NxJointProjectionMode mode = linear ? NX_JPM_LINEAR_MINDIST : NX_JPM_POINT_MINDIST;
  if (m_type == kTypeSpherical) {
    auto* d = static_cast<NxSphericalJointDesc*>(m_desc);
    d->projectionDistance = distance;
    d->projectionMode = mode;
  } else if (m_type == kTypeRevolute) {
    auto* d = static_cast<NxRevoluteJointDesc*>(m_desc);
    d->projectionDistance = distance;
    d->projectionMode = mode;
  }
}

CMatMatrix43 CPskJointNX::GetFrame() {
  CMatMatrix43 frame;
  if (!m_joint) return frame;
  NxActor* second = nullptr;
  m_joint->getActors(nullptr, &second);
  if (second) frame.rotation = PskFromNx(second->getGlobalOrientation());
  frame.translation = PskFromNx(m_joint->getGlobalAnchor());
  return frame;
}

void CPskJointNX::SetEnabled(bool enabled) {
  if (enabled == m_enabled) return;
  m_enabled = enabled;
  if (enabled)
    Recreate();
  else
    ReleaseNx();
}

// --- Kinds ----------------------------------------------------------------------------------------

CPskJoint* CPskSphericalJointNX::Clone() { return CloneKind(*this); }

void CPskSphericalJointNX::SetJointSpring(float spring, float damper, float target) {
  m_kind.jointSpring = NxSpringDesc{spring, damper, target};
  m_kind.flags |= NX_SJF_JOINT_SPRING_ENABLED;
}

void CPskSphericalJointNX::SetTwistLimits(float lowAngle, float lowHardness, float lowRestitution,
                                          float highAngle, float highHardness, float highRestitution) {
  // Arguments come as angle, hardness, restitution, but the platform struct takes restitution
  // before hardness: (0.5, 1, 0) is stored as {0.5, 0, 1}.
  m_kind.twistLimit.low = NxJointLimitDesc{lowAngle, lowRestitution, lowHardness};
  m_kind.twistLimit.high = NxJointLimitDesc{highAngle, highRestitution, highHardness};
  m_kind.flags |= NX_SJF_TWIST_LIMIT_ENABLED;
}

void CPskSphericalJointNX::SetTwistSpring(float spring, float damper) {
  m_kind.twistSpring.spring = spring;
  m_kind.twistSpring.damper = damper;
  m_kind.flags |= NX_SJF_TWIST_SPRING_ENABLED;
}

void CPskSphericalJointNX::SetSwingLimit(float angle, float hardness, float restitution) {
  m_kind.swingLimit = NxJointLimitDesc{angle, restitution, hardness};
  m_kind.flags |= NX_SJF_SWING_LIMIT_ENABLED;
}

void CPskSphericalJointNX::SetSwingSpring(float spring, float damper) {
  m_kind.swingSpring.spring = spring;
  m_kind.swingSpring.damper = damper;
  m_kind.flags |= NX_SJF_SWING_SPRING_ENABLED;
}

CPskJoint* CPskRevoluteJointNX::Clone() { return CloneKind(*this); }

void CPskRevoluteJointNX::SetLimits(float low, float high) {
  m_kind.limit.low.value = low;
  m_kind.limit.high.value = high;
  // Both ends at zero mean no limit, not a locked hinge; (0, 1) still switches the limit on.
  if (low != 0 || high != 0)
    m_kind.flags |= NX_RJF_LIMIT_ENABLED;
  else
    m_kind.flags &= ~uint32_t(NX_RJF_LIMIT_ENABLED);
}

CPskJoint* CPskPrismaticJointNX::Clone() { return CloneKind(*this); }

CPskJoint* CPskPointOnLineJointNX::Clone() { return CloneKind(*this); }

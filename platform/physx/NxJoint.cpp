// Joints of the physics platform over Bullet constraints: spherical joints with a swing limit as cone-twist
// constraints (a true cone, asymmetric twist kept by turning frame B), without one as 6-DOF springs; revolute
// joints as hinges, prismatic joints as sliders and point-on-line joints as 6-DOF constraints free along the
// axis. Jointed bodies never collide with each other.
#include <algorithm>
#include <cmath>

#include "platform/physx/NxBullet.h"

namespace {

btTransform NxJointActorPose(const NxActor* actor) {
  return actor ? ToBt(actor->getGlobalPose()) : btTransform::getIdentity();
}

// A unit vector along v, or fallback when v is too short to have a direction.
btVector3 NxJointUnit(const btVector3& v, const btVector3& fallback) {
  const btScalar len = v.length();
  return len > btScalar(1e-6) ? v / len : fallback;
}

// A right-handed frame at anchor whose column `axisColumn` is the axis and whose next column is the
// normal, made perpendicular to it.
btTransform NxJointFrame(const NxVec3& anchor, const NxVec3& axis, const NxVec3& normal, int axisColumn) {
  const btVector3 a = NxJointUnit(ToBt(axis), btVector3(0, 0, 1));
  btVector3 n = ToBt(normal) - a * a.dot(ToBt(normal));
  if (n.length() <= btScalar(1e-6)) {
    btVector3 other;
    btPlaneSpace1(a, n, other);
  }
  n.normalize();
  const btVector3 third = a.cross(n);
  btVector3 c[3];
  c[axisColumn % 3] = a;
  c[(axisColumn + 1) % 3] = n;
  c[(axisColumn + 2) % 3] = third;
  btMatrix3x3 basis(c[0].x(), c[1].x(), c[2].x(), c[0].y(), c[1].y(), c[2].y(), c[0].z(), c[1].z(), c[2].z());
  return btTransform(basis, ToBt(anchor));
}

// The Bullet body a joint end is attached to, and the frame that takes actor-local values into it.
btRigidBody& NxJointBody(const NxActor* actor, btTransform& actorToBody) {
  actorToBody.setIdentity();
  if (!actor) return btTypedConstraint::getFixedBody();
  if (!actor->isDynamic()) {
    // Static actors have one fixed body per shape: the joint end is held in world space instead.
    actorToBody = NxJointActorPose(actor);
    return btTypedConstraint::getFixedBody();
  }
  actorToBody = actor->impl()->comOffset.inverse();
  return *actor->impl()->body;
}

void NxJointSetAngularSpring(btGeneric6DofSpring2Constraint& c, int axis, const NxSpringDesc& s) {
  c.enableSpring(axis, true);
  c.setStiffness(axis, s.spring);
  c.setDamping(axis, s.damper);
}

}  // namespace

// --- Utility --------------------------------------------------------------------------------------

void NxUtilLib::NxJointDesc_SetGlobalAnchor(NxJointDesc& desc, const NxVec3& anchor) {
  for (int i = 0; i < 2; ++i)
    desc.localAnchor[i] = ToNx(NxJointActorPose(desc.actor[i]).invXform(ToBt(anchor)));
}

void NxUtilLib::NxJointDesc_SetGlobalAxis(NxJointDesc& desc, const NxVec3& axis) {
  const btVector3 a = NxJointUnit(ToBt(axis), btVector3(0, 0, 1));
  btVector3 n, other;
  btPlaneSpace1(a, n, other);
  for (int i = 0; i < 2; ++i) {
    const btMatrix3x3 toLocal = NxJointActorPose(desc.actor[i]).getBasis().transpose();
    desc.localAxis[i] = ToNx(toLocal * a);
    desc.localNormal[i] = ToNx(toLocal * n);
  }
}

NxUtilLib* NxGetUtilLib() {
  static NxUtilLib lib;
  return &lib;
}

// --- Joint ----------------------------------------------------------------------------------------

NxJoint::NxJoint(NxScene* scene, const NxJointDesc& desc)
    : m_scene(scene), m_type(desc.type), m_impl(new Impl) {
  userData = desc.userData;
  switch (m_type) {
    case NX_JOINT_SPHERICAL:
      m_spherical = static_cast<const NxSphericalJointDesc&>(desc);
      break;
    case NX_JOINT_REVOLUTE:
      m_revolute = static_cast<const NxRevoluteJointDesc&>(desc);
      break;
    case NX_JOINT_PRISMATIC:
      m_prismatic = static_cast<const NxPrismaticJointDesc&>(desc);
      break;
    case NX_JOINT_POINT_ON_LINE:
      m_pointOnLine = static_cast<const NxPointOnLineJointDesc&>(desc);
      break;
  }
  const NxJointDesc& d = base();
  btTransform toBody[2];
  btRigidBody& a = NxJointBody(d.actor[0], toBody[0]);
  btRigidBody& b = NxJointBody(d.actor[1], toBody[1]);
  const int axisColumn = m_type == NX_JOINT_REVOLUTE ? 2 : 0;
  const btTransform frameA =
      toBody[0] * NxJointFrame(d.localAnchor[0], d.localAxis[0], d.localNormal[0], axisColumn);
  const btTransform frameB =
      toBody[1] * NxJointFrame(d.localAnchor[1], d.localAxis[1], d.localNormal[1], axisColumn);
  btTypedConstraint* made = nullptr;
  switch (m_type) {
    case NX_JOINT_SPHERICAL: {
      const NxSphericalJointDesc& s = m_spherical;
      if (s.flags & NX_SJF_SWING_LIMIT_ENABLED) {
        // A swing limit is a cone about the joint axis, the same in every direction (limiting two angles
        // would let a diagonal swing a third further). An asymmetric twist range [low, high] becomes a
        // symmetric span about its middle, frame B turned by the middle about the twist axis.
        btScalar twistSpan = SIMD_PI;
        btTransform turnedB = frameB;
        if (s.flags & NX_SJF_TWIST_LIMIT_ENABLED) {
          const btScalar low = std::min(s.twistLimit.low.value, s.twistLimit.high.value);
          const btScalar high = std::max(s.twistLimit.low.value, s.twistLimit.high.value);
          twistSpan = std::min((high - low) * btScalar(0.5), SIMD_PI);
          // The cone measures the twist the other way round from the 6-DOF joint: turning frame B forwards by
          // the middle keeps the range where the 6-DOF joint has it.
          turnedB = frameB * btTransform(btQuaternion(btVector3(1, 0, 0), (low + high) * btScalar(0.5)));
        }
        const btScalar swing = std::min(std::fabs(btScalar(s.swingLimit.value)), btScalar(SIMD_PI * 0.95));
        auto* c = new btConeTwistConstraint(a, b, frameA, turnedB);
        c->setLimit(swing, swing, twistSpan, 1.0f, 0.3f, 1.0f);
        // The cone has no springs; a sprung joint keeps its limits and is stiff about them.
        made = c;
        break;
      }
      auto* c = new btGeneric6DofSpring2Constraint(a, b, frameA, frameB, RO_XYZ);
      c->setLinearLowerLimit(btVector3(0, 0, 0));
      c->setLinearUpperLimit(btVector3(0, 0, 0));
      for (int axis = 0; axis < 3; ++axis) c->setParam(BT_CONSTRAINT_STOP_ERP, 0.9f, axis);  // a stiff socket
      // Lower above upper leaves an axis free: without a swing limit only the twist can be held.
      btVector3 lo(1, 1, 1), hi(-1, -1, -1);
      if (s.flags & NX_SJF_TWIST_LIMIT_ENABLED) {
        lo.setX(std::min(s.twistLimit.low.value, s.twistLimit.high.value));
        hi.setX(std::max(s.twistLimit.low.value, s.twistLimit.high.value));
      }
      c->setAngularLowerLimit(lo);
      c->setAngularUpperLimit(hi);
      if (s.flags & NX_SJF_JOINT_SPRING_ENABLED)
        for (int axis = 3; axis < 6; ++axis) NxJointSetAngularSpring(*c, axis, s.jointSpring);
      if (s.flags & NX_SJF_TWIST_SPRING_ENABLED) NxJointSetAngularSpring(*c, 3, s.twistSpring);
      if (s.flags & NX_SJF_SWING_SPRING_ENABLED) {
        NxJointSetAngularSpring(*c, 4, s.swingSpring);
        NxJointSetAngularSpring(*c, 5, s.swingSpring);
      }
      made = c;
      break;
    }
    case NX_JOINT_REVOLUTE: {
      auto* c = new btHingeConstraint(a, b, frameA, frameB, false);
      if (m_revolute.flags & NX_RJF_LIMIT_ENABLED)
        c->setLimit(m_revolute.limit.low.value, m_revolute.limit.high.value, 0.9f, 0.3f, 1.0f);
      made = c;
      break;
    }
    case NX_JOINT_PRISMATIC: {
      auto* c = new btSliderConstraint(a, b, frameA, frameB, true);
      c->setLowerLinLimit(1);  // free along the axis
      c->setUpperLinLimit(-1);
      c->setLowerAngLimit(0);  // no turning about it
      c->setUpperAngLimit(0);
      made = c;
      break;
    }
    case NX_JOINT_POINT_ON_LINE: {
      auto* c = new btGeneric6DofSpring2Constraint(a, b, frameA, frameB, RO_XYZ);
      c->setLinearLowerLimit(btVector3(1, 0, 0));  // free along the axis, held on the line
      c->setLinearUpperLimit(btVector3(-1, 0, 0));
      c->setAngularLowerLimit(btVector3(1, 1, 1));
      c->setAngularUpperLimit(btVector3(-1, -1, -1));
      made = c;
      break;
    }
  }
  if (d.maxForce < FLT_MAX || d.maxTorque < FLT_MAX)
    made->setBreakingImpulseThreshold(std::min(d.maxForce, d.maxTorque) * scene->m_maxTimestep);
  m_impl->constraint.reset(made);
  scene->impl()->world.addConstraint(made, true);
  if (&a != &btTypedConstraint::getFixedBody()) a.activate(true);
  if (&b != &btTypedConstraint::getFixedBody()) b.activate(true);
}

NxJoint::~NxJoint() { detach(); }

const NxJointDesc& NxJoint::base() const {
  switch (m_type) {
    case NX_JOINT_SPHERICAL:
      return m_spherical;
    case NX_JOINT_REVOLUTE:
      return m_revolute;
    case NX_JOINT_PRISMATIC:
      return m_prismatic;
    case NX_JOINT_POINT_ON_LINE:
      break;
  }
  return m_pointOnLine;
}

void NxJoint::detach() {
  if (m_impl->constraint) m_scene->impl()->world.removeConstraint(m_impl->constraint.get());
  m_impl->constraint.reset();
  m_attached = false;
  NxJointDesc& d = const_cast<NxJointDesc&>(base());
  d.actor[0] = d.actor[1] = nullptr;
}

void NxJoint::getActors(NxActor** actor1, NxActor** actor2) const {
  if (actor1) *actor1 = base().actor[0];
  if (actor2) *actor2 = base().actor[1];
}

NxVec3 NxJoint::getGlobalAnchor() const {
  const NxJointDesc& d = base();
  const int i = d.actor[0] || !d.actor[1] ? 0 : 1;
  return ToNx(NxJointActorPose(d.actor[i]) * ToBt(d.localAnchor[i]));
}

NxVec3 NxJoint::getGlobalAxis() const {
  const NxJointDesc& d = base();
  const int i = d.actor[0] || !d.actor[1] ? 0 : 1;
  return ToNx(NxJointActorPose(d.actor[i]).getBasis() * ToBt(d.localAxis[i]));
}

void NxJoint::setLimitPoint(const NxVec3& point, bool pointIsOnActor2) {
  m_limitPoint = point;
  m_limitPointOnActor2 = pointIsOnActor2;
  m_hasLimitPoint = true;
}

bool NxJoint::getLimitPoint(NxVec3& point) const {
  point = m_limitPoint;
  return m_hasLimitPoint;
}

bool NxJoint::addLimitPlane(const NxVec3& normal, const NxVec3& pointInPlane, float restitution) {
  m_planes.push_back(LimitPlane{normal, pointInPlane, restitution});
  return true;
}

// --- Scene ----------------------------------------------------------------------------------------

NxJoint* NxScene::createJoint(const NxJointDesc& desc) {
  for (int i = 0; i < 2; ++i)
    for (const NxVec3* v : {&desc.localAnchor[i], &desc.localAxis[i], &desc.localNormal[i]})
      if (!std::isfinite(v->x) || !std::isfinite(v->y) || !std::isfinite(v->z) || std::fabs(v->x) > 1e12f ||
          std::fabs(v->y) > 1e12f || std::fabs(v->z) > 1e12f)
        return nullptr;
  for (NxActor* actor : desc.actor)
    if (actor && &actor->getScene() != this) return nullptr;
  const bool movingA = desc.actor[0] && desc.actor[0]->isDynamic();
  const bool movingB = desc.actor[1] && desc.actor[1]->isDynamic();
  if (!movingA && !movingB) return nullptr;
  if (desc.actor[0] && desc.actor[0] == desc.actor[1]) return nullptr;
  auto* joint = new NxJoint(this, desc);
  m_joints.push_back(joint);
  return joint;
}

void NxScene::releaseJoint(NxJoint& joint) {
  auto it = std::find(m_joints.begin(), m_joints.end(), &joint);
  if (it == m_joints.end()) return;
  m_joints.erase(it);
  delete &joint;
}

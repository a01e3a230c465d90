// Walking capsules of the physics platform over Bullet's kinematic character controller. The stock
// controller slides the capsule along the world; this class adds what it lacks: no gravity of its own,
// the last stretch up to contact, collision flags up/down/sides, hit reports for shapes and for other
// capsules, and pushing touched bodies when the report asks for it.
#include <BulletDynamics/Character/btKinematicCharacterController.h>

#include <algorithm>
#include <cmath>

#include "platform/physx/NxBullet.h"
#include "platform/physx/NxController.h"

namespace {

// The time of one controller step, also used for the push when the caller gives no usable frame
// time.
constexpr float kNxControllerStep = 1.0f / 60.0f;
// Contacts within the skin width plus this much count as touching.
constexpr float kNxControllerContactSlack = 0.01f;

bool NxControllerIsGhost(const btCollisionObject* o) { return o->getUserIndex2() == kNxControllerGhost; }

bool NxControllerInGroups(const btCollisionObject* o, uint32_t groups) {
  const int g = o->getUserIndex();
  // Other capsules pass whatever the mask says. With groups 0x5, groups 0 and 2 pass and group 1
  // does not. An index outside 0 to 31 never passes, and the range test also keeps the shift
  // within the width of the mask.
  return NxControllerIsGhost(o) || (g >= 0 && g < 32 && ((groups >> g) & 1u));
}

class NxBulletCharacter : public btKinematicCharacterController {
 public:
  using btKinematicCharacterController::btKinematicCharacterController;
  // The base class keeps a bare pointer to the shape, so it has to be changed together with the
  // ghost's shape.
  void SetShape(btConvexShape* shape) { m_convexShape = shape; }
  // Set by move before each step, since the filter below reads it during the sweeps.
  uint32_t m_groups = 0xFFFFFFFFu;  // the groups of the move in progress

 protected:
  // Shapes of groups the move leaves out do not stop the capsule.
  bool needsCollision(const btCollisionObject* body0, const btCollisionObject* body1) override {
    // The capsule may arrive as either argument, so the other object is picked by comparison.
    const btCollisionObject* other = body0 == m_ghostObject ? body1 : body0;
    return NxControllerInGroups(other, m_groups) &&
           btKinematicCharacterController::needsCollision(body0, body1);
  }
};

// The caller owns the result. Height is the straight part between the centres of the two round
// ends: radius 0.5 and height 1 make a capsule 2 long. An axis other than X or Y gives Z.
btConvexShape* NxControllerCapsule(NxHeightFieldAxis up, float radius, float height) {
  if (up == NX_X) return new btCapsuleShapeX(radius, height);
  if (up == NX_Y) return new btCapsuleShape(radius, height);
  return new btCapsuleShapeZ(radius, height);
}

// The nearest object a capsule sweep meets, other than the sweeping capsule and objects without contact
// response, among the allowed groups.
class NxControllerSweep : public btCollisionWorld::ClosestConvexResultCallback {
 public:
  // The end points passed to the base are placeholders, because move reads only the hit fraction.
  NxControllerSweep(const btCollisionObject* me, uint32_t groups)
      : ClosestConvexResultCallback(btVector3(0, 0, 0), btVector3(0, 0, 0)), m_me(me), m_groups(groups) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    // Without the first test the sweep would meet the capsule itself at its starting point.
    return o != m_me && o->hasContactResponse() && NxControllerInGroups(o, m_groups);
  }

 private:
  const btCollisionObject* m_me;
  uint32_t m_groups;
};

struct NxControllerContact {
  const btCollisionObject* object;
  btVector3 point;
  btVector3 normal;  // from the object towards the capsule
};

// Gathers what a slightly enlarged copy of the capsule touches, with one entry for each object, so
// that move raises one report per object however many points touch.
class NxControllerContacts : public btCollisionWorld::ContactResultCallback {
 public:
  NxControllerContacts(const btCollisionObject* probe, const btCollisionObject* me, uint32_t groups)
      : m_probe(probe), m_me(me), m_groups(groups) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    return o != m_me && o != m_probe && o->hasContactResponse() && NxControllerInGroups(o, m_groups);
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int,
                           const btCollisionObjectWrapper* b, int, int) override {
    // A positive distance means the two are near each other but do not touch.
    if (cp.getDistance() > 0) return 0;
    // Bullet may pass the probe on either side, and its normal points from B towards A. It is
    // negated when the probe is B, so a floor under the capsule gives an upward normal both ways.
    const bool probeIsA = a->getCollisionObject() == m_probe;
    const btCollisionObject* other = probeIsA ? b->getCollisionObject() : a->getCollisionObject();
    const btVector3 normal = probeIsA ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
    // Two points on a flat floor, each with normal (0, 1, 0), sum to (0, 2, 0); move normalises
    // that. The position stays that of the first point.
    for (NxControllerContact& c : contacts)
      if (c.object == other) {
        c.normal += normal;  // one entry per object, its normals summed
        return 0;
      }
    contacts.push_back(
        NxControllerContact{other, probeIsA ? cp.getPositionWorldOnB() : cp.getPositionWorldOnA(), normal});
    return 0;
  }
  std::vector<NxControllerContact> contacts;

 private:
  const btCollisionObject* m_probe;
  const btCollisionObject* m_me;
  uint32_t m_groups;
};

}  // namespace

// The shape is declared before the ghost and the character that point to it, so it is destroyed
// after them.
struct NxCapsuleController::Impl {
  NxScene* scene = nullptr;
  NxHeightFieldAxis up = NX_Y;
  btVector3 upVector{0, 1, 0};
  // The slope limit is the cosine of the steepest angle, kept here as the caller gave it.
  float radius = 0, height = 0, skin = 0, stepOffset = 0, slopeLimit = 0;
  NxUserControllerHitReport* report = nullptr;
  std::unique_ptr<btConvexShape> shape;
  btPairCachingGhostObject ghost;
  std::unique_ptr<NxBulletCharacter> character;
  // Collision is what the caller asked for; the next flag tracks whether the ghost is registered,
  // so that it is neither added nor removed twice.
  bool collision = true;
  bool inWorld = false;

  btCollisionWorld& world() const { return scene->impl()->world; }
  void rebuildShape() {
    btConvexShape* next = NxControllerCapsule(up, radius, height);
    // Both users of the old shape are switched to the new one before the reset deletes it.
    ghost.setCollisionShape(next);
    character->SetShape(next);
    shape.reset(next);
    // The broadphase would otherwise keep the box of the old size. Outside the world the ghost has
    // no box to update.
    if (inWorld) world().updateSingleAabb(&ghost);
  }
  void enterWorld() {
    if (inWorld) return;
    world().addCollisionObject(&ghost, btBroadphaseProxy::CharacterFilter, btBroadphaseProxy::AllFilter);
    inWorld = true;
  }
  void leaveWorld() {
    if (!inWorld) return;
    world().removeCollisionObject(&ghost);
    inWorld = false;
  }
  // Moves the capsule without any sweep and keeps its orientation. The box is refreshed so that
  // other queries find it at the new place.
  void place(const btVector3& centre) {
    btTransform t = ghost.getWorldTransform();
    t.setOrigin(centre);
    ghost.setWorldTransform(t);
    if (inWorld) world().updateSingleAabb(&ghost);
  }
};

NxCapsuleController::NxCapsuleController(NxScene* scene, const NxCapsuleControllerDesc& desc)
    : m_impl(new Impl) {
  m_userData = desc.userData;
  Impl& c = *m_impl;
  c.scene = scene;
  // An axis other than X or Y is treated as Z, as in NxControllerCapsule.
  c.up = desc.upDirection == NX_X ? NX_X : (desc.upDirection == NX_Y ? NX_Y : NX_Z);
  c.upVector = c.up == NX_X ? btVector3(1, 0, 0) : (c.up == NX_Y ? btVector3(0, 1, 0) : btVector3(0, 0, 1));
  c.radius = desc.radius;
  c.height = desc.height;
  // A negative or non-finite skin becomes zero, since the sweeps and the contact probe add it to
  // lengths.
  c.skin = std::isfinite(desc.skinWidth) ? std::max(desc.skinWidth, 0.0f) : 0.0f;
  c.stepOffset = desc.stepOffset;
  c.slopeLimit = desc.slopeLimit;
  c.report = desc.callback;
  c.shape.reset(NxControllerCapsule(c.up, c.radius, c.height));
  c.ghost.setCollisionShape(c.shape.get());
  // Replaces the flags as a whole and leaves contact response on, so sweeps of other capsules stop
  // at this one.
  c.ghost.setCollisionFlags(btCollisionObject::CF_CHARACTER_OBJECT);
  // Cast to the base first, because move turns the void pointer back into that same type.
  c.ghost.setUserPointer(static_cast<NxController*>(this));
  c.ghost.setUserIndex(0);
  c.ghost.setUserIndex2(kNxControllerGhost);
  c.character.reset(new NxBulletCharacter(&c.ghost, c.shape.get(), desc.stepOffset, c.upVector));
  c.character->setUp(c.upVector);
  // Setting the up axis turns the object; our capsule shapes are already built along it.
  c.ghost.setWorldTransform(btTransform(
      btMatrix3x3::getIdentity(),
      btVector3(btScalar(desc.position.x), btScalar(desc.position.y), btScalar(desc.position.z))));
  // Falling has to come in through the displacement given to move.
  c.character->setGravity(btVector3(0, 0, 0));
  c.character->setUseGhostSweepTest(false);  // sweep the whole world, not only last step's overlaps
  const float slope = std::clamp(desc.slopeLimit, 0.0f, 1.0f);
  // Bullet wants an angle: a limit of 0.707 gives about 45 degrees, and zero gives 90 degrees,
  // which means no limit.
  c.character->setMaxSlope(slope > 0 ? std::acos(slope) : SIMD_HALF_PI);
  // Comes last because the broadphase computes the box from the shape and position set above.
  c.enterWorld();
}

// The world holds a pointer to the ghost, so it is removed before the members are destroyed. The
// scene must still exist at this point.
NxCapsuleController::~NxCapsuleController() { m_impl->leaveWorld(); }

// Works in three stages: Bullet's controller steps and slides, a sweep closes the gap it leaves,
// and an enlarged probe then finds the contacts at the final position. Flags and reports come from
// the probe, so they are produced even when the capsule did not move.
void NxCapsuleController::move(const NxVec3& disp, uint32_t activeGroups, float minDist,
                               uint32_t& collisionFlags, float, float elapsed) {
  Impl& c = *m_impl;
  collisionFlags = 0;
  btVector3 d = ToBt(disp);
  // A non-finite displacement counts as standing still; contacts are still gathered.
  if (!std::isfinite(d.x()) || !std::isfinite(d.y()) || !std::isfinite(d.z())) d.setZero();
  const btVector3 start = c.ghost.getWorldTransform().getOrigin();
  if (!c.collision) {
    // With collision off the capsule jumps the full way, with no flags and no reports.
    c.place(start + d);
    return;
  }
  const btScalar length = d.length();
  const btVector3 dir = length > btScalar(0) ? d / length : btVector3(0, 0, 0);
  // A shorter displacement than the minimum is dropped, not saved up for the next call.
  if (length >= minDist && length > btScalar(0)) {
    c.character->m_groups = activeGroups;
    c.character->setWalkDirection(d);
    // Takes up the ghost's current position, so a placement made since the last move is respected.
    // The walk direction is a displacement for the whole step, not a speed.
    c.character->preStep(&c.world());
    c.character->playerStep(&c.world(), kNxControllerStep);
    c.character->setWalkDirection(btVector3(0, 0, 0));
    // The stock controller stops short of what it runs into: close the rest of the gap.
    const btScalar rest = d.dot(dir) - (c.ghost.getWorldTransform().getOrigin() - start).dot(dir);
    // The rest is measured along the wanted direction, so sliding sideways does not count: of 0.10
    // wanted and 0.06 covered, 0.04 remains.
    if (rest > minDist) {
      const btVector3 from = c.ghost.getWorldTransform().getOrigin();
      const btVector3 to = from + dir * (rest + c.skin);
      NxControllerSweep sweep(&c.ghost, activeGroups);
      c.world().convexSweepTest(c.shape.get(), btTransform(btMatrix3x3::getIdentity(), from),
                                btTransform(btMatrix3x3::getIdentity(), to), sweep);
      // The sweep runs a skin width further so that the skin can be kept free. With a rest of 0.04
      // and a skin of 0.02 it covers 0.06; a hit at half of that leaves 0.03 - 0.02 = 0.01 to
      // travel.
      const btScalar travel = sweep.hasHit() ? sweep.m_closestHitFraction * (rest + c.skin) - c.skin : rest;
      // An obstacle already closer than the skin gives zero or less, and the capsule then stays
      // where it is instead of backing off.
      if (travel > 0) c.place(from + dir * std::min(travel, rest));
    }
    // The controller changes only the ghost's transform; placing it at its own position refreshes
    // the broadphase box.
    c.place(c.ghost.getWorldTransform().getOrigin());
  }

  // What the capsule touches now, within its skin.
  const btScalar reach = c.skin + kNxControllerContactSlack;
  // Enlarging the radius also lengthens the capsule at both ends, so floor and ceiling are reached
  // as well as walls.
  std::unique_ptr<btConvexShape> probeShape(NxControllerCapsule(c.up, c.radius + float(reach), c.height));
  btCollisionObject probe;
  probe.setCollisionShape(probeShape.get());
  probe.setWorldTransform(c.ghost.getWorldTransform());
  NxControllerContacts touched(&probe, &c.ghost, activeGroups);
  touched.m_closestDistanceThreshold = 0;
  c.world().contactTest(&probe, touched);
  // The entries are bare pointers gathered before the first report, so a report must leave the
  // objects listed here alive.
  for (const NxControllerContact& contact : touched.contacts) {
    // Opposite normals can cancel out, as between two walls with (1, 0, 0) and (-1, 0, 0) on one
    // object. The up vector stands in then, which counts as contact below.
    const btVector3 n = contact.normal.length() > btScalar(1e-9) ? contact.normal.normalized() : c.upVector;
    const btScalar vertical = n.dot(c.upVector);
    // 0.5 is the cosine of 60 degrees: a 45 degree slope gives about 0.71 and counts as down, an
    // upright wall gives 0 and counts as a side. Different objects may set several flags in one
    // move.
    if (vertical > btScalar(0.5))
      collisionFlags |= NXCC_COLLISION_DOWN;
    else if (vertical < btScalar(-0.5))
      collisionFlags |= NXCC_COLLISION_UP;
    else
      collisionFlags |= NXCC_COLLISION_SIDES;
    if (!c.report) continue;
    if (NxControllerIsGhost(contact.object)) {
      NxControllersHit hit;
      hit.controller = this;
      hit.other = static_cast<NxController*>(contact.object->getUserPointer());
      c.report->onControllerHit(hit);
      continue;
    }
    NxControllerShapeHit hit;
    hit.controller = this;
    NxActor* actor = nullptr;
    // Fixed bodies carry their shape. The body of a dynamic actor carries the actor, and its first
    // shape stands for all of them in the report.
    if (contact.object->getUserIndex2() == kNxStaticShapeBody) {
      hit.shape = static_cast<NxShape*>(contact.object->getUserPointer());
    } else {
      actor = static_cast<NxActor*>(contact.object->getUserPointer());
      hit.shape = actor && actor->getNbShapes() > 0 ? actor->getShapes()[0] : nullptr;
    }
    hit.worldPos = NxExtendedVec3{contact.point.x(), contact.point.y(), contact.point.z()};
    hit.worldNormal = ToNx(n);
    // Direction and length describe the motion asked for, not the distance covered.
    hit.dir = ToNx(dir);
    hit.length = float(length);
    const NxControllerAction action = c.report->onShapeHit(hit);
    // Only a body the capsule moves into is pushed, along the motion: its speed that way is raised to the
    // walking speed, never beyond, whatever the frame time and however many frames the contact lasts.
    if (action == NX_ACTION_PUSH && actor && actor->isDynamic() && !actor->readBodyFlag(NX_BF_KINEMATIC) &&
        dir.dot(n) < btScalar(-0.1)) {
      btRigidBody& body = *actor->impl()->body;
      const btScalar seconds = elapsed > 0 && std::isfinite(elapsed) ? btScalar(elapsed) : kNxControllerStep;
      // A length of 0.1 in 0.05 seconds is a speed of 2. A body already moving at 0.5 that way
      // gains 1.5, and once at 2 it gains nothing more.
      const btScalar walking = length / seconds;
      const btScalar along = body.getLinearVelocity().dot(dir);
      if (along < walking) {
        // Bullet does not move a sleeping body, so it is woken before it gets its speed.
        body.activate(true);
        // Only the part along the motion changes; sideways speed is kept.
        body.setLinearVelocity(body.getLinearVelocity() + dir * (walking - along));
      }
    }
  }
}

bool NxCapsuleController::setPosition(const NxExtendedVec3& p) {
  if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
  // A teleport: nothing is swept and no hits are reported. A non-finite position is refused above
  // and changes nothing.
  m_impl->place(btVector3(btScalar(p.x), btScalar(p.y), btScalar(p.z)));
  return true;
}

NxExtendedVec3 NxCapsuleController::getPosition() const {
  const btVector3& o = m_impl->ghost.getWorldTransform().getOrigin();
  return NxExtendedVec3{o.x(), o.y(), o.z()};
}

// Leaving the world also lets other capsules pass through this one. Moves made meanwhile still
// update the ghost, so it comes back at its latest position.
void NxCapsuleController::setCollision(bool enabled) {
  m_impl->collision = enabled;
  if (enabled)
    m_impl->enterWorld();
  else
    m_impl->leaveWorld();
}

bool NxCapsuleController::getCollision() const { return m_impl->collision; }

void NxCapsuleController::setStepOffset(float offset) {
  m_impl->stepOffset = offset;
  // The controller has its own copy of the value, so both are set.
  m_impl->character->setStepHeight(offset);
}

float NxCapsuleController::getStepOffset() const { return m_impl->stepOffset; }

bool NxCapsuleController::setRadius(float radius) {
  // The negated comparison covers zero and negative values. A refused radius leaves the capsule as
  // it was.
  if (!std::isfinite(radius) || !(radius > 0)) return false;
  m_impl->radius = radius;
  // The centre stays where it is, so going from 0.5 to 0.6 lowers the bottom by 0.1.
  m_impl->rebuildShape();
  return true;
}

float NxCapsuleController::getRadius() const { return m_impl->radius; }

bool NxCapsuleController::setHeight(float height) {
  if (!std::isfinite(height) || !(height > 0)) return false;
  m_impl->height = height;
  // Here too the centre stays: going from 1 to 2 lowers the bottom by 0.5, so a caller who wants
  // the feet kept in place has to move the capsule.
  m_impl->rebuildShape();
  return true;
}

float NxCapsuleController::getHeight() const { return m_impl->height; }
NxHeightFieldAxis NxCapsuleController::getUpDirection() const { return m_impl->up; }
// The value as given at construction, before it was clamped for Bullet.
float NxCapsuleController::getSlopeLimit() const { return m_impl->slopeLimit; }
NxScene& NxCapsuleController::getScene() const { return *m_impl->scene; }

// Bullet keeps no cache of the static scene: nothing to refresh.
void NxCapsuleController::reportSceneChanged() {}

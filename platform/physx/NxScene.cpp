// Scenes, actors and shapes of the physics platform over Bullet. Each actor is one Bullet body in the
// dynamics world (static actors: one fixed body per shape); each shape also has a query object of its own
// in a second collision world, so ray casts and overlaps see shapes one by one with their own group,
// ray-cast flag and material.
#include <algorithm>
#include <cmath>

#include "platform/physx/NxBullet.h"

namespace {

bool IsFinite(const NxVec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Values the rigid-body library can square without overflowing: poses and sizes beyond this are refused.
constexpr float kNxLargestCoordinate = 1e12f;

// Stricter than IsFinite: a huge but finite coordinate is refused too, because its square would
// overflow a float. 1e12 squared is 1e24, well inside the range; 1e20 squared is not.
bool IsUsable(const NxVec3& v) {
  return IsFinite(v) && std::fabs(v.x) < kNxLargestCoordinate && std::fabs(v.y) < kNxLargestCoordinate &&
         std::fabs(v.z) < kNxLargestCoordinate;
}

// Limits the nine matrix entries to a magnitude of 1e6 and leaves the translation to the vector
// test. It does not check that the matrix is a rotation.
bool IsUsable(const NxMat34& pose) {
  for (const auto& row : pose.M.m)
    for (float v : row)
      if (!std::isfinite(v) || std::fabs(v) > 1e6f) return false;
  return IsUsable(pose.t);
}

// Gives the mass of an actor described by density. Box dimensions are half extents, hence the 8:
// halves of 0.5 give 8 * 0.125 = 1. A capsule's height is the cylinder part alone, with the two
// half spheres added. Shapes without a volume count as 0.
float ShapeVolume(const NxShapeDesc& s) {
  constexpr float kPi = 3.14159265358979f;
  switch (s.type) {
    case NX_SHAPE_BOX:
      return 8.0f * s.dimensions.x * s.dimensions.y * s.dimensions.z;
    case NX_SHAPE_SPHERE:
      return 4.0f / 3.0f * kPi * s.radius * s.radius * s.radius;
    case NX_SHAPE_CAPSULE:
      return kPi * s.radius * s.radius * s.height + 4.0f / 3.0f * kPi * s.radius * s.radius * s.radius;
    default:
      return 0;
  }
}

// The source of ray revisions, shared by every scene so that a new scene's never repeat an old one's.
std::atomic<uint64_t> g_rayRevisionSource{0};

// Gives one group a fresh revision, which getRayRevision reports to callers. A tree of -1, meaning
// the shape is in no ray tree, is ignored.
void TouchRays(NxScene::Impl& scene, int tree) {
  if (tree >= 0 && tree < 32) scene.rayRevisions[tree] = ++g_rayRevisionSource;
}

void TouchAllRays(NxScene::Impl& scene) {
  const uint64_t revision = ++g_rayRevisionSource;
  std::fill(std::begin(scene.rayRevisions), std::end(scene.rayRevisions), revision);
}

// Puts the shape's query object into the ray tree of its group at its present box, or takes it out when
// it has left the query world or its group lies beyond the ray masks.
void PlaceInRayTree(NxScene::Impl& scene, NxShape& shape) {
  // Callers must set the query object's transform and inQueryWorld first, because both are read
  // here to choose the tree and the box.
  NxShape::Impl& s = *shape.impl();
  const uint16_t group = shape.getGroup();
  const int tree = s.inQueryWorld && group < 32 ? int(group) : -1;
  // A shape changing its group leaves the old tree before it enters the new one. The old flat copy
  // is marked stale too: it holds a plain pointer to the query object, which may be about to be
  // destroyed.
  if (s.rayLeaf && s.rayTree != tree) {
    scene.rayTrees[s.rayTree].remove(s.rayLeaf);
    scene.flatRayTrees[s.rayTree].stale.store(true, std::memory_order_release);
    TouchRays(scene, s.rayTree);
    s.rayLeaf = nullptr;
  }
  s.rayTree = tree;
  if (tree < 0) return;
  // Marked even when the leaf merely moves, as the flat copy stores the boxes by value. The
  // release store pairs with the acquire load in FlatRayTree.
  scene.flatRayTrees[tree].stale.store(true, std::memory_order_release);
  TouchRays(scene, tree);
  btVector3 lo, hi;
  s.shape->getAabb(s.query.getWorldTransform(), lo, hi);
  // Widened like the query world's own boxes, so a ray meets the same objects as there.
  const btVector3 pad(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
  btDbvtVolume box = btDbvtVolume::FromMM(lo - pad, hi + pad);
  if (s.rayLeaf)
    scene.rayTrees[tree].update(s.rayLeaf, box);
  else
    s.rayLeaf = scene.rayTrees[tree].insert(box, &s.query);
}

NxVec3 Normalised(const btVector3& v) {
  const btScalar len = v.length();
  // A zero normal cannot be divided by its length, so up stands in for it.
  if (len <= btScalar(0)) return NxVec3{0, 1, 0};
  return ToNx(v / len);
}

}  // namespace

bool NxShapeDesc::isValid() const {
  if (!IsUsable(localPose)) return false;
  switch (type) {
    case NX_SHAPE_PLANE:
      // The NxShape constructor normalises the normal, which needs a length other than zero.
      return IsFinite(planeNormal) && (planeNormal.x != 0 || planeNormal.y != 0 || planeNormal.z != 0);
    case NX_SHAPE_BOX:
      return IsUsable(dimensions) && dimensions.x >= 0 && dimensions.y >= 0 && dimensions.z >= 0;
    case NX_SHAPE_SPHERE:
      return std::isfinite(radius) && radius >= 0 && radius < kNxLargestCoordinate;
    case NX_SHAPE_CAPSULE:
      return std::isfinite(radius) && std::isfinite(height) && radius >= 0 && height >= 0 &&
             radius < kNxLargestCoordinate && height < kNxLargestCoordinate;
    case NX_SHAPE_MESH:
      return meshData != nullptr && meshData->impl() != nullptr;
    case NX_SHAPE_HEIGHTFIELD:
      // The row and column scales must be above zero because HeightFieldMaterial divides by them.
      // The height scale may be negative; the constructor orders the bounds itself.
      return heightField != nullptr && std::isfinite(heightScale) && std::isfinite(rowScale) &&
             std::isfinite(columnScale) && rowScale > 0 && columnScale > 0;
  }
  return false;
}

// A description without a body makes a static actor and needs at least one shape. With a body, the
// rules depend on whether it is kinematic or moved by forces.
bool NxActorDesc::isValid() const {
  if (shapes.empty() && !body) return false;
  if (!IsUsable(globalPose)) return false;
  if (body && (!IsUsable(body->massLocalPose) || !std::isfinite(body->mass) || !std::isfinite(density)))
    return false;
  bool concave = false;
  for (const NxShapeDesc& s : shapes) {
    if (!s.isValid()) return false;
    if (s.type == NX_SHAPE_MESH || s.type == NX_SHAPE_HEIGHTFIELD || s.type == NX_SHAPE_PLANE) concave = true;
  }
  if (!body) return true;
  // A kinematic body may have no mass and may carry meshes, height fields or planes, as it is not
  // pushed about by contacts.
  if (body->flags & NX_BF_KINEMATIC) return body->mass >= 0;
  if (concave) return false;  // a moving body needs convex shapes
  // Without an explicit mass the constructor works it out as density times volume, so there must
  // be shapes to measure.
  return body->mass > 0 || (density > 0 && !shapes.empty());
}

// --- Filter ---------------------------------------------------------------------------------------

bool NxGroupFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
  // Installing a filter callback replaces Bullet's own mask test, so that test is repeated here
  // before the group table is asked.
  if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
      !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
    return false;
  const auto* o0 = static_cast<const btCollisionObject*>(p0->m_clientObject);
  const auto* o1 = static_cast<const btCollisionObject*>(p1->m_clientObject);
  // Bodies carry their collision group in the user index. Groups from 32 up are outside the table,
  // and getGroupCollisionFlag lets them collide.
  return m_scene->getGroupCollisionFlag(uint16_t(o0->getUserIndex()), uint16_t(o1->getUserIndex()));
}

NxScene::Impl::Impl(const NxScene* scene) : filter(scene) {
  // Several contact points per pair from the first frame, so boxes settle flat on planes.
  config.setPlaneConvexMultipointIterations();
  config.setConvexConvexMultipointIterations();
  world.getPairCache()->setOverlapFilterCallback(&filter);
  world.getPairCache()->setInternalGhostPairCallback(&ghostPairs);
}

// --- Shape ----------------------------------------------------------------------------------------

NxShape::NxShape(NxActor* actor, const NxShapeDesc& desc) : m_actor(actor), m_desc(desc), m_impl(new Impl) {
  userData = desc.userData;
  Impl& s = *m_impl;
  switch (desc.type) {
    case NX_SHAPE_PLANE: {
      const btVector3 n = ToBt(desc.planeNormal).normalized();
      s.own.reset(new btStaticPlaneShape(n, desc.planeD));
      break;
    }
    case NX_SHAPE_BOX:
      s.own.reset(new btBoxShape(ToBt(desc.dimensions)));
      break;
    case NX_SHAPE_SPHERE:
      s.own.reset(new btSphereShape(desc.radius));
      break;
    case NX_SHAPE_CAPSULE:
      s.own.reset(new btCapsuleShape(desc.radius, desc.height));
      break;
    case NX_SHAPE_MESH:
      // Borrowed, so many shapes can share one bounding tree. The reference counted below keeps
      // the mesh alive for as long.
      s.shape = desc.meshData->impl()->shape.get();
      break;
    case NX_SHAPE_HEIGHTFIELD: {
      const NxHeightField& hf = *desc.heightField;
      const NxHeightField::Impl& h = *hf.impl();
      // A negative height scale turns the range round, which is why the constructor gets the min
      // and max of the two. Heights -10 to 30 at a scale of -0.5 give lo = 5 and hi = -15.
      const float lo = float(h.minHeight) * desc.heightScale, hi = float(h.maxHeight) * desc.heightScale;
      auto* shape =
          new btHeightfieldTerrainShape(int(hf.getNbRows()), int(hf.getNbColumns()), h.heights.data(),
                                        desc.heightScale, std::min(lo, hi), std::max(lo, hi), 1, false);
      // Cells alternate their diagonal like a chequerboard: cell (i, j) with (i + j) even is cut from
      // corner (i + 1, j) to (i, j + 1), the others from (i, j) to (i + 1, j + 1).
      shape->setUseDiamondSubdivision(true);
      shape->setLocalScaling(btVector3(desc.rowScale, 1, desc.columnScale));
      shape->buildAccelerator();
      s.own.reset(shape);
      // Bullet centres a height field on its bounds; ours starts at sample (0, 0).
      s.offset.setOrigin(btVector3(0.5f * float(hf.getNbRows() - 1) * desc.rowScale, 0.5f * (lo + hi),
                                   0.5f * float(hf.getNbColumns() - 1) * desc.columnScale));
      break;
    }
  }
  if (s.own) s.shape = s.own.get();
  // Pairs with the decrement in the destructor. Without it, releaseTriangleMesh could delete data
  // that the Bullet shape still reads.
  if (desc.type == NX_SHAPE_MESH) ++desc.meshData->m_references;
  if (desc.type == NX_SHAPE_HEIGHTFIELD) ++desc.heightField->m_references;
  s.query.setCollisionShape(s.shape);
  // This pointer is how the ray and overlap callbacks get from a Bullet object back to the shape.
  s.query.setUserPointer(this);
  s.query.setUserIndex(desc.group);
}

NxShape::~NxShape() {
  m_impl.reset();  // the Bullet shapes refer to the mesh and height-field data
  if (m_desc.type == NX_SHAPE_MESH) {
    NxTriangleMesh* mesh = m_desc.meshData;
    // The last user finishes a release that was put off while shapes still referred to the mesh.
    // If nobody has released the mesh, it stays alive without users.
    if (--mesh->m_references == 0 && mesh->m_released) delete mesh;
  } else if (m_desc.type == NX_SHAPE_HEIGHTFIELD) {
    NxHeightField* hf = m_desc.heightField;
    if (--hf->m_references == 0 && hf->m_released) delete hf;
  }
}

// The group is kept in several places: the description, the query object, the static body if there
// is one, and the choice of ray tree. They have to change together, or rays and collisions would
// disagree.
void NxShape::setGroup(uint16_t group) {
  m_desc.group = group;
  m_impl->query.setUserIndex(group);
  if (m_impl->staticBody) m_impl->staticBody->setUserIndex(group);
  PlaceInRayTree(*m_actor->getScene().impl(), *this);
}

void NxShape::setFlag(NxShapeFlag flag, bool value) {
  if (value)
    m_desc.shapeFlags |= flag;
  else
    m_desc.shapeFlags &= ~uint32_t(flag);
  // Flags can decide whether a ray sees the shape, so the answers of its group count as changed
  // although nothing moved.
  TouchRays(*m_actor->getScene().impl(), m_impl->rayTree);
}

// --- Actor ----------------------------------------------------------------------------------------

NxActor::NxActor(NxScene* scene, const NxActorDesc& desc)
    : m_scene(scene), m_dynamic(desc.body != nullptr), m_group(desc.group), m_impl(new Impl) {
  userData = desc.userData;
  m_actorFlags = desc.flags;
  Impl& a = *m_impl;
  for (const NxShapeDesc& sd : desc.shapes) m_shapes.push_back(new NxShape(this, sd));
  btDiscreteDynamicsWorld& world = scene->impl()->world;
  const btTransform pose = ToBt(desc.globalPose);
  if (!m_dynamic) {
    a.pose = pose;
    for (NxShape* shape : m_shapes) {
      NxShape::Impl& s = *shape->impl();
      // The shape's own pose is applied inside the actor's, and the Bullet centring offset
      // innermost. syncActor uses the same product.
      const btTransform t = pose * ToBt(shape->getLocalPose()) * s.offset;
      btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, s.shape);
      info.m_startWorldTransform = t;
      s.staticBody.reset(new btRigidBody(info));
      s.staticBody->setUserIndex(m_group);
      // The user pointer means different things: a shape on these bodies, the actor on a dynamic
      // body. This mark tells them apart.
      s.staticBody->setUserIndex2(kNxStaticShapeBody);
      s.staticBody->setUserPointer(shape);
      if (m_actorFlags & NX_AF_DISABLE_COLLISION)
        s.staticBody->setCollisionFlags(s.staticBody->getCollisionFlags() |
                                        btCollisionObject::CF_NO_CONTACT_RESPONSE);
      world.addRigidBody(s.staticBody.get());
      s.query.setWorldTransform(t);
    }
  } else {
    const NxBodyDesc& b = *desc.body;
    m_bodyFlags = b.flags;
    a.comOffset = ToBt(b.massLocalPose);
    a.compound.reset(new btCompoundShape(true, int(m_shapes.size())));
    // Bullet puts a body's origin at its centre of mass, so children are expressed relative to
    // that. If the mass pose is 1 up along y, a shape at the actor's origin becomes a child at y =
    // -1 while the body stands at y = +1, and the shape lands where it should.
    const btTransform toBody = a.comOffset.inverse();
    float volume = 0;
    for (NxShape* shape : m_shapes) {
      a.compound->addChildShape(toBody * ToBt(shape->getLocalPose()) * shape->impl()->offset,
                                shape->impl()->shape);
      volume += ShapeVolume(shape->getDesc());
    }
    // An explicit mass wins. Otherwise a box with half extents of 0.5 and a density of 10 weighs
    // 10 * 1 = 10.
    a.mass = b.mass > 0 ? b.mass : desc.density * volume;
    if (b.massSpaceInertia.x > 0 || b.massSpaceInertia.y > 0 || b.massSpaceInertia.z > 0) {
      // Inertia is stored per unit of mass so that setMass can rescale it. An inertia of 4 at mass
      // 2 is kept as 2, and a later mass of 3 gives 6. The divisor 1 covers a kinematic body
      // without mass.
      a.unitInertia = ToBt(b.massSpaceInertia) / btScalar(a.mass > 0 ? a.mass : 1);
    } else if (!m_shapes.empty()) {
      a.compound->calculateLocalInertia(1, a.unitInertia);
    }
    btRigidBody::btRigidBodyConstructionInfo info(a.mass, nullptr, a.compound.get(), a.unitInertia * a.mass);
    info.m_startWorldTransform = pose * a.comOffset;
    info.m_linearDamping = b.linearDamping;
    info.m_angularDamping = b.angularDamping;
    a.body.reset(new btRigidBody(info));
    a.body->setUserIndex(m_group);
    a.body->setUserPointer(this);
    a.body->setLinearVelocity(ToBt(b.linearVelocity));
    a.body->setAngularVelocity(ToBt(b.angularVelocity));
    a.maxAngularVelocity = b.maxAngularVelocity;
    // A negative threshold means not given and leaves Bullet's defaults in place.
    if (b.sleepEnergyThreshold >= 0) setSleepEnergyThreshold(b.sleepEnergyThreshold);
    // Must come before addRigidBody, which chooses the collision filter by whether the body is
    // static or kinematic at that moment. As inWorld is set later, this call does not try to
    // remove the body first.
    applyBodyFlags();
    if (m_actorFlags & NX_AF_DISABLE_COLLISION)
      a.body->setCollisionFlags(a.body->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    world.addRigidBody(a.body.get());
    a.inWorld = true;
    for (NxShape* shape : m_shapes)
      shape->impl()->query.setWorldTransform(pose * ToBt(shape->getLocalPose()) * shape->impl()->offset);
  }
  for (NxShape* shape : m_shapes) {
    // Dynamic and static actors meet again here: whatever bodies they have, their shapes are
    // queried one by one.
    scene->impl()->queryWorld.addCollisionObject(&shape->impl()->query);
    shape->impl()->inQueryWorld = true;
    PlaceInRayTree(*scene->impl(), *shape);
  }
}

NxActor::~NxActor() {
  NxScene::Impl& sc = *m_scene->impl();
  // Everything leaves the worlds before it is freed, since the worlds hold plain pointers to
  // bodies and query objects.
  if (m_impl->body && m_impl->inWorld) sc.world.removeRigidBody(m_impl->body.get());
  for (NxShape* shape : m_shapes) {
    NxShape::Impl& s = *shape->impl();
    if (s.inQueryWorld) sc.queryWorld.removeCollisionObject(&s.query);
    // Clearing the flag makes PlaceInRayTree choose no tree, which takes the leaf out and marks
    // the flat copy stale.
    s.inQueryWorld = false;
    PlaceInRayTree(sc, *shape);
    if (s.staticBody) sc.world.removeRigidBody(s.staticBody.get());
    delete shape;
  }
}

// Bullet state that follows from the body flags and the mass: kinematic, gravity, frozen axes.
void NxActor::applyBodyFlags() {
  Impl& a = *m_impl;
  btRigidBody& body = *a.body;
  btDiscreteDynamicsWorld& world = m_scene->impl()->world;
  // The body is taken out and added again because the world picks filter group and bookkeeping
  // when a body is added; changing the kinematic flag in place would leave the old choice.
  if (a.inWorld) world.removeRigidBody(&body);
  const bool kinematic = (m_bodyFlags & NX_BF_KINEMATIC) != 0;
  int flags = body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
  if (kinematic) {
    flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    // A mass of zero makes forces and contacts unable to move the body. The real mass stays in
    // a.mass and returns when the flag is cleared.
    body.setMassProps(0, btVector3(0, 0, 0));
    body.setActivationState(DISABLE_DEACTIVATION);
  } else {
    body.setMassProps(a.mass, a.unitInertia * a.mass);
    // DISABLE_DEACTIVATION resists setActivationState, so the state has to be forced for the body
    // to be able to sleep again.
    if (body.getActivationState() == DISABLE_DEACTIVATION) body.forceActivationState(ACTIVE_TAG);
  }
  body.setCollisionFlags(flags);
  // A factor of 0 on a world axis removes the angular response about it; 1 leaves it free.
  body.setAngularFactor(btVector3((m_bodyFlags & NX_BF_FROZEN_ROT_X) ? 0 : 1,
                                  (m_bodyFlags & NX_BF_FROZEN_ROT_Y) ? 0 : 1,
                                  (m_bodyFlags & NX_BF_FROZEN_ROT_Z) ? 0 : 1));
  if (m_bodyFlags & NX_BF_DISABLE_GRAVITY)
    body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
  else
    body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
  // setMassProps changes the local inertia only; the world tensor used by the solver has to be
  // derived anew.
  body.updateInertiaTensor();
  if (a.inWorld) world.addRigidBody(&body);
  // addRigidBody hands non-static bodies the world's gravity unless they opt out.
  body.setGravity((m_bodyFlags & NX_BF_DISABLE_GRAVITY) ? btVector3(0, 0, 0) : world.getGravity());
}

void NxActor::setGroup(uint16_t group) {
  m_group = group;
  btDiscreteDynamicsWorld& world = m_scene->impl()->world;
  auto refresh = [&](btCollisionObject* o) {
    o->setUserIndex(group);
    if (o->getBroadphaseHandle())
      world.getPairCache()->cleanProxyFromPairs(o->getBroadphaseHandle(), world.getDispatcher());
  };
  if (m_impl->body) refresh(m_impl->body.get());
  for (NxShape* shape : m_shapes)
    if (shape->impl()->staticBody) refresh(shape->impl()->staticBody.get());
}

NxMat34 NxActor::getGlobalPose() const {
  if (!m_dynamic) return ToNx(m_impl->pose);
  // Undoes the centre-of-mass offset that was multiplied in when the body was placed, giving the
  // actor's pose and not the body's.
  return ToNx(m_impl->body->getWorldTransform() * m_impl->comOffset.inverse());
}
NxVec3 NxActor::getGlobalPosition() const { return getGlobalPose().t; }
NxMat33 NxActor::getGlobalOrientation() const { return getGlobalPose().M; }

// Places the actor at once, without sweeping it there.
void NxActor::teleport(const NxMat34& pose) {
  if (!IsUsable(pose)) return;  // the library would spread the bad values through the world
  const btTransform t = ToBt(pose);
  if (m_dynamic) {
    m_impl->body->setWorldTransform(t * m_impl->comOffset);
    // Both transforms are set because Bullet takes a kinematic body's velocity from the gap
    // between them. Left behind, the old one would turn the jump into a very fast movement.
    m_impl->body->setInterpolationWorldTransform(t * m_impl->comOffset);
  } else {
    m_impl->pose = t;
  }
  // Brings the query objects, static bodies and their boxes to the new pose at once, so a ray cast
  // straight afterwards sees it.
  m_scene->syncActor(*this, true);
}

void NxActor::setGlobalPosition(const NxVec3& p) {
  NxMat34 pose = getGlobalPose();
  pose.t = p;
  teleport(pose);
}

void NxActor::setGlobalOrientation(const NxMat33& m) {
  NxMat34 pose = getGlobalPose();
  pose.M = m;
  teleport(pose);
}

// Moves a kinematic actor during the next step; other actors ignore the call. Only the world
// transform is set, so Bullet finds a velocity from the old pose to the new one and pushes what is
// in the way. Query objects follow when syncActor next runs.
void NxActor::moveGlobalPosition(const NxVec3& p) {
  if (!m_dynamic || !(m_bodyFlags & NX_BF_KINEMATIC)) return;
  NxMat34 pose = getGlobalPose();
  pose.t = p;
  if (IsUsable(pose)) m_impl->body->setWorldTransform(ToBt(pose) * m_impl->comOffset);
}

void NxActor::moveGlobalOrientation(const NxMat33& m) {
  if (!m_dynamic || !(m_bodyFlags & NX_BF_KINEMATIC)) return;
  // Reads the pose back from the body, so a position set by moveGlobalPosition before the same
  // step is kept and the two calls combine.
  NxMat34 pose = getGlobalPose();
  pose.M = m;
  if (IsUsable(pose)) m_impl->body->setWorldTransform(ToBt(pose) * m_impl->comOffset);
}

void NxActor::setLinearVelocity(const NxVec3& v) {
  if (m_dynamic) m_impl->body->setLinearVelocity(ToBt(v));
}
NxVec3 NxActor::getLinearVelocity() const {
  return m_dynamic ? ToNx(m_impl->body->getLinearVelocity()) : NxVec3{};
}
void NxActor::setAngularVelocity(const NxVec3& v) {
  if (m_dynamic) m_impl->body->setAngularVelocity(ToBt(v));
}
NxVec3 NxActor::getAngularVelocity() const {
  return m_dynamic ? ToNx(m_impl->body->getAngularVelocity()) : NxVec3{};
}
NxVec3 NxActor::getLinearMomentum() const {
  return m_dynamic ? ToNx(m_impl->body->getLinearVelocity() * m_impl->mass) : NxVec3{};
}
void NxActor::setAngularMomentum(const NxVec3& l) {
  // Angular velocity is the inverse world inertia times the momentum, so the result depends on the
  // present orientation.
  if (m_dynamic) m_impl->body->setAngularVelocity(m_impl->body->getInvInertiaTensorWorld() * ToBt(l));
}
void NxActor::addForce(const NxVec3& f, NxForceMode mode, bool wakeup) {
  if (!m_dynamic) return;
  // An impulse changes the velocity at once: 10 on a mass of 2 adds 5. A force is gathered on the
  // body and takes effect over the next step.
  if (mode == NX_IMPULSE)
    m_impl->body->applyCentralImpulse(ToBt(f));
  else
    m_impl->body->applyCentralForce(ToBt(f));
  if (wakeup) m_impl->body->activate(true);
}
void NxActor::addTorque(const NxVec3& t, NxForceMode mode, bool wakeup) {
  if (!m_dynamic) return;
  if (mode == NX_IMPULSE)
    m_impl->body->applyTorqueImpulse(ToBt(t));
  else
    m_impl->body->applyTorque(ToBt(t));
  if (wakeup) m_impl->body->activate(true);
}
// Just stored here; NxScene::step applies the limit after each simulation step, and a value of
// zero or less means no limit.
void NxActor::setMaxAngularVelocity(float w) { m_impl->maxAngularVelocity = w; }
void NxActor::setLinearDamping(float d) {
  if (m_dynamic) m_impl->body->setDamping(d, m_impl->body->getAngularDamping());
}
void NxActor::setAngularDamping(float d) {
  if (m_dynamic) m_impl->body->setDamping(m_impl->body->getLinearDamping(), d);
}
// The velocities are cleared first, so that the body does not resume its old motion when it wakes.
// Kinematic bodies are left out because they must stay active.
void NxActor::putToSleep() {
  if (m_dynamic && !(m_bodyFlags & NX_BF_KINEMATIC)) {
    m_impl->body->setLinearVelocity(btVector3(0, 0, 0));
    m_impl->body->setAngularVelocity(btVector3(0, 0, 0));
    m_impl->body->forceActivationState(ISLAND_SLEEPING);
  }
}
void NxActor::wakeUp(float wakeCounter) {
  if (!m_dynamic || (m_bodyFlags & NX_BF_KINEMATIC)) return;
  m_impl->body->forceActivationState(ACTIVE_TAG);
  // Bullet counts this timer up while the body is slow and lets it sleep past a threshold.
  // Starting below zero adds the wake counter to that wait: 0.4 starts it at -0.4.
  m_impl->body->setDeactivationTime(-wakeCounter);
}
bool NxActor::isSleeping() const {
  return m_dynamic && m_impl->body->getActivationState() == ISLAND_SLEEPING;
}
void NxActor::setSleepEnergyThreshold(float e) {
  if (!m_dynamic) return;
  // From e = v * v / 2 follows v = sqrt(2e): 0.005 gives sqrt(0.01) = 0.1. Negative energies count
  // as 0. The same number serves as linear and angular limit.
  const float v = std::sqrt(std::max(0.0f, 2.0f * e));  // energy per unit mass to a speed
  m_impl->body->setSleepingThresholds(v, v);
}
void NxActor::setMass(float mass) {
  if (!m_dynamic || !(mass > 0)) return;
  // The inertia follows through unitInertia in applyBodyFlags. On a kinematic body the new mass is
  // kept and takes effect once the flag is cleared.
  m_impl->mass = mass;
  applyBodyFlags();
}
float NxActor::getMass() const { return m_dynamic ? m_impl->mass : 0; }
void NxActor::raiseBodyFlag(NxBodyFlag flag) {
  if (!m_dynamic) return;
  m_bodyFlags |= flag;
  applyBodyFlags();
}
void NxActor::clearBodyFlag(NxBodyFlag flag) {
  if (!m_dynamic) return;
  m_bodyFlags &= ~uint32_t(flag);
  applyBodyFlags();
}
void NxActor::raiseActorFlag(NxActorFlag flag) {
  m_actorFlags |= flag;
  auto set = [](btCollisionObject* o) {
    // Bullet still finds the contacts of such an object but does not push anything apart because
    // of them. Ray casts and overlaps use the separate query objects and are not affected.
    o->setCollisionFlags(o->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
  };
  if (flag & NX_AF_DISABLE_COLLISION) {
    if (m_impl->body) set(m_impl->body.get());
    for (NxShape* s : m_shapes)
      if (s->impl()->staticBody) set(s->impl()->staticBody.get());
  }
}
void NxActor::clearActorFlag(NxActorFlag flag) {
  m_actorFlags &= ~uint32_t(flag);
  auto clear = [](btCollisionObject* o) {
    o->setCollisionFlags(o->getCollisionFlags() & ~btCollisionObject::CF_NO_CONTACT_RESPONSE);
  };
  if (flag & NX_AF_DISABLE_COLLISION) {
    if (m_impl->body) clear(m_impl->body.get());
    for (NxShape* s : m_shapes)
      if (s->impl()->staticBody) clear(s->impl()->staticBody.get());
  }
}

// --- Scene ----------------------------------------------------------------------------------------

NxScene::NxScene(const NxSceneDesc& desc, NxPhysicsSDK* sdk) : m_sdk(sdk), m_gravity(desc.gravity) {
  // All bits set: at the start every group collides with every other.
  std::fill(std::begin(m_groupFlags), std::end(m_groupFlags), 0xFFFFFFFFu);
  m_impl.reset(new Impl(this));
  // A new scene begins with a revision not handed out before, so results remembered from an
  // earlier scene do not look current.
  TouchAllRays(*m_impl);
  m_impl->world.setGravity(ToBt(desc.gravity));
  m_materials.emplace_back(new NxMaterial(0, NxMaterialDesc{}));  // the default material
}

// Joints go first as they refer to actors. Both lists are emptied here in the body, while m_impl
// still exists, because the actors' destructor takes their objects out of its worlds.
NxScene::~NxScene() {
  while (!m_joints.empty()) releaseJoint(*m_joints.back());
  while (!m_actors.empty()) releaseActor(*m_actors.back());
}

void NxScene::setGravity(const NxVec3& g) {
  m_gravity = g;
  m_impl->world.setGravity(ToBt(g));
}

void NxScene::setTiming(float maxTimestep, uint32_t maxIter, NxTimeStepMethod method) {
  // A step of zero or less keeps the former value; simulate subtracts it in a loop and divides by
  // it in fmod.
  if (maxTimestep > 0) m_maxTimestep = maxTimestep;
  m_maxIter = maxIter;
  m_method = method;
}

// Copies an actor's pose to its query objects and static bodies. Called after each step and after
// a teleport. Without updateAabbs the transforms change but boxes and ray trees keep their old
// extent.
void NxScene::syncActor(NxActor& actor, bool updateAabbs) {
  for (uint32_t i = 0; i < actor.getNbShapes(); ++i) {
    NxShape& shape = *actor.getShapes()[i];
    NxShape::Impl& s = *shape.impl();
    const btTransform t = ToBt(actor.getGlobalPose()) * ToBt(shape.getLocalPose()) * s.offset;
    s.query.setWorldTransform(t);
    TouchRays(*m_impl, s.rayTree);
    if (s.staticBody) {
      s.staticBody->setWorldTransform(t);
      if (updateAabbs) m_impl->world.updateSingleAabb(s.staticBody.get());
    }
    if (updateAabbs) {
      // Must follow setWorldTransform above, since the new box is computed from that transform;
      // the same holds for PlaceInRayTree.
      m_impl->queryWorld.updateSingleAabb(&s.query);
      PlaceInRayTree(*m_impl, shape);
    }
  }
}

void NxScene::step(float dt) {
  // Zero substeps tells Bullet to advance by exactly dt in one go, without its own accumulator;
  // simulate does the dividing.
  m_impl->world.stepSimulation(dt, 0);
  ++m_steps;
  for (NxActor* actor : m_actors) {
    if (!actor->isDynamic()) continue;
    NxActor::Impl& a = *actor->impl();
    // The spin is limited after the step by shortening the vector and keeping its axis: (0, 10, 0)
    // with a limit of 5 becomes (0, 5, 0).
    if (a.maxAngularVelocity > 0) {
      const btVector3 w = a.body->getAngularVelocity();
      if (w.length() > a.maxAngularVelocity)
        a.body->setAngularVelocity(w * (a.maxAngularVelocity / w.length()));
    }
    syncActor(*actor, true);
  }
}

// In variable mode the whole time is one step. Otherwise time is saved up and spent in steps of
// m_maxTimestep. With a step of 0.02, an elapsed time of 0.05 runs two steps and carries about
// 0.01 over to the next call.
void NxScene::simulate(float elapsedTime) {
  ++m_simulateCalls;
  if (!(elapsedTime > 0)) return;
  if (m_method == NX_TIMESTEP_VARIABLE) {
    step(elapsedTime);
    return;
  }
  m_accumulator += elapsedTime;
  for (uint32_t n = 0; n < m_maxIter && m_accumulator >= m_maxTimestep; ++n) {
    step(m_maxTimestep);
    m_accumulator -= m_maxTimestep;
  }
  // Time beyond the step budget is dropped rather than piled up.
  if (m_accumulator >= m_maxTimestep) m_accumulator = std::fmod(m_accumulator, m_maxTimestep);
}

// simulate has finished its steps before it returns, so there is nothing to wait for.
bool NxScene::fetchResults(bool) { return true; }

NxActor* NxScene::createActor(const NxActorDesc& desc) {
  if (!desc.isValid()) return nullptr;
  // An unknown material refuses the actor. Height fields and meshes are exempt, as their hits can
  // take a material from the triangle.
  for (const NxShapeDesc& s : desc.shapes)
    if (s.materialIndex != 0 && !getMaterialFromIndex(s.materialIndex) && s.type != NX_SHAPE_HEIGHTFIELD &&
        s.type != NX_SHAPE_MESH)
      return nullptr;
  NxActor* actor = new NxActor(this, desc);
  m_actors.push_back(actor);
  return actor;
}

void NxScene::releaseActor(NxActor& actor) {
  auto it = std::find(m_actors.begin(), m_actors.end(), &actor);
  if (it == m_actors.end()) return;
  // Off the list first, then the joints are detached, then the actor is deleted: a constraint left
  // in the world would point at a freed body.
  m_actors.erase(it);
  // Constraints refer to the body: they leave the world with it, so a later joint release is safe.
  for (NxJoint* joint : m_joints)
    if (joint->base().actor[0] == &actor || joint->base().actor[1] == &actor) joint->detach();
  delete &actor;
}

NxMaterial* NxScene::createMaterial(const NxMaterialDesc& desc) {
  // A reused index can give an old hit's material number a new meaning, so remembered ray results
  // of all groups are made out of date.
  TouchAllRays(*m_impl);
  // Freed indices are handed out again before new ones.
  for (size_t i = 1; i < m_materials.size(); ++i) {
    if (!m_materials[i]) {
      m_materials[i].reset(new NxMaterial(uint16_t(i), desc));
      return m_materials[i].get();
    }
  }
  // Indices are 16 bits wide; this limit makes 0xFFFE the highest one handed out.
  if (m_materials.size() >= 0xFFFF) return nullptr;
  m_materials.emplace_back(new NxMaterial(uint16_t(m_materials.size()), desc));
  return m_materials.back().get();
}

void NxScene::releaseMaterial(NxMaterial& material) {
  const uint16_t index = material.getMaterialIndex();
  // The default material stays for the life of the scene. Comparing the address also turns away a
  // material of another scene that happens to have the same index.
  if (index == 0 || index >= m_materials.size() || m_materials[index].get() != &material) return;
  // The slot is emptied and not erased, because the indices of the materials behind it are stored
  // in shapes.
  m_materials[index].reset();
  TouchAllRays(*m_impl);
}

uint64_t NxScene::getRayRevision(uint32_t groups) const {
  // Each change gives its group the newest revision of all, so the highest of the groups grows with any.
  uint64_t revision = 0;
  for (int g = 0; g < 32; ++g)
    if ((groups >> g) & 1u) revision = std::max(revision, m_impl->rayRevisions[g]);
  return revision;
}

NxMaterial* NxScene::getMaterialFromIndex(uint16_t index) const {
  return index < m_materials.size() ? m_materials[index].get() : nullptr;
}

void NxScene::setGroupCollisionFlag(uint16_t group1, uint16_t group2, bool enable) {
  if (group1 >= 32 || group2 >= 32) return;
  if (enable) {
    // Both directions are written, so the answer does not depend on which body of a pair the
    // filter sees first.
    m_groupFlags[group1] |= 1u << group2;
    m_groupFlags[group2] |= 1u << group1;
  } else {
    m_groupFlags[group1] &= ~(1u << group2);
    m_groupFlags[group2] &= ~(1u << group1);
  }
}

bool NxScene::getGroupCollisionFlag(uint16_t group1, uint16_t group2) const {
  if (group1 >= 32 || group2 >= 32) return true;
  return (m_groupFlags[group1] >> group2) & 1u;
}

// --- Queries --------------------------------------------------------------------------------------

namespace {

// Shared test of rays and overlaps; the ray-cast flag is looked at for rays alone. Groups from 32
// up cannot be named in the mask and so do not pass.
bool ShapePasses(const NxShape& shape, NxShapesType types, uint32_t groups, bool forRays) {
  if (forRays && shape.getFlag(NX_SF_DISABLE_RAYCASTING)) return false;
  const uint16_t g = shape.getGroup();
  if (g >= 32 || !((groups >> g) & 1u)) return false;
  return shape.getActor().isDynamic() ? (types & NX_DYNAMIC_SHAPES) != 0 : (types & NX_STATIC_SHAPES) != 0;
}

// Material of a height-field triangle under a point given in the shape's local frame, or -1 for a hole.
int HeightFieldMaterial(const NxShape& shape, const btVector3& local) {
  const NxShapeDesc& d = shape.getDesc();
  const NxHeightField& hf = *d.heightField;
  // Turns the local point into sample units: the whole part names the cell and the rest the place
  // inside it. At scales of 2, the point (2.5, 1.5) gives u = 1.25 and v = 0.75, which is cell (1,
  // 0) with fu = 0.25 and fv = 0.75.
  const float u = float(local.x()) / d.rowScale, v = float(local.z()) / d.columnScale;
  const int rows = int(hf.getNbRows()), cols = int(hf.getNbColumns());
  // Clamped so that a point on the far edge, or just past it through rounding, belongs to the last
  // cell. With 5 rows, u = 4 gives cell 3 and fu = 1.
  const int i = std::clamp(int(std::floor(u)), 0, std::max(rows - 2, 0));
  const int j = std::clamp(int(std::floor(v)), 0, std::max(cols - 2, 0));
  const float fu = u - float(i), fv = v - float(j);
  // The first triangle holds corner (i, j) in even cells and corner (i, j + 1) in odd ones.
  const bool first = ((i + j) & 1) == 0 ? fu + fv <= 1.0f : fv >= fu;
  const NxHeightFieldSample& s = hf.getSample(uint32_t(i), uint32_t(j));
  const uint16_t m =
      uint16_t(((first ? s.materialIndex0 : s.materialIndex1) & 0x7F) | (d.materialIndexHighBits << 7));
  if (d.holeMaterial != 0 && m == d.holeMaterial) return -1;
  return m;
}

// Works in two modes. Without a report it keeps the nearest hit of the whole ray in m_best. With
// one it keeps the nearest hit of the current object in m_pending, and Flush hands it over when
// that object is done.
class NxRayCallback : public btCollisionWorld::RayResultCallback {
 public:
  NxRayCallback(const NxRay& ray, float maxDist, NxShapesType types, uint32_t groups, uint32_t hintFlags,
                NxUserRaycastReport* report)
      : m_from(ToBt(ray.orig)),
        m_to(ToBt(ray.orig) + ToBt(ray.dir) * maxDist),
        m_length(float((m_to - m_from).length())),
        m_types(types),
        m_groups(groups),
        m_hints(hintFlags),
        m_report(report) {}

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    const auto* shape = static_cast<const NxShape*>(object->getUserPointer());
    return shape && ShapePasses(*shape, m_types, m_groups, true);
  }

  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    const btCollisionObject* object = r.m_collisionObject;
    auto* shape = static_cast<NxShape*>(object->getUserPointer());
    // What Bullet gets back limits the hits it still looks for. With a report that stays 1, so
    // that one shape's hit does not hide another shape behind it.
    const btScalar keep = m_report ? btScalar(1) : m_closestHitFraction;
    const btVector3 point = m_from.lerp(m_to, r.m_hitFraction);
    uint16_t material = shape->getMaterial();
    uint32_t face = 0;
    if (shape->getType() == NX_SHAPE_HEIGHTFIELD) {
      // The query transform contains the centring offset. Taking it out gives the frame that
      // starts at sample (0, 0), as HeightFieldMaterial expects.
      const btTransform frame = object->getWorldTransform() * shape->impl()->offset.inverse();
      const int m = HeightFieldMaterial(*shape, frame.invXform(point));
      // Returned before any state changes, so a surface behind the hole can still be hit by the
      // same ray.
      if (m < 0) return keep;  // holes let the ray through
      material = uint16_t(m);
    } else if (shape->getType() == NX_SHAPE_MESH && r.m_localShapeInfo) {
      face = uint32_t(std::max(r.m_localShapeInfo->m_triangleIndex, 0));
      const NxTriangleMesh& mesh = *shape->getDesc().meshData;
      if (mesh.getTriangleMaterials() && face < mesh.getTriangleCount())
        material = mesh.getTriangleMaterials()[face];
    }
    if (m_report && object != m_current) Flush();
    // Triangles of one object may arrive in any order; one that is not nearer is dropped. Both
    // limits start at 1, so a hit exactly at the end of the ray does not count.
    if (r.m_hitFraction >= (m_report ? m_currentFraction : m_closestHitFraction)) return keep;
    const btVector3 normal =
        normalInWorldSpace ? r.m_hitNormalLocal : object->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    NxRaycastHit& hit = m_report ? m_pending : m_best;
    hit.shape = shape;
    hit.worldImpact = ToNx(point);
    hit.worldNormal = Normalised(normal);
    // The fraction is relative to the real length of the segment: 0.25 on a ray 40 long is a
    // distance of 10.
    hit.distance = float(r.m_hitFraction) * m_length;
    hit.faceID = face;
    hit.materialIndex = material;
    hit.flags = NX_RAYCAST_SHAPE | (m_hints & (NX_RAYCAST_IMPACT | NX_RAYCAST_NORMAL | NX_RAYCAST_DISTANCE |
                                               NX_RAYCAST_MATERIAL | NX_RAYCAST_FACE_INDEX));
    if (m_report) {
      m_current = object;
      m_currentFraction = r.m_hitFraction;
      return 1;
    }
    // Setting the object is what makes hasHit true for raycastClosestShape.
    m_collisionObject = object;
    m_closestHitFraction = r.m_hitFraction;
    return r.m_hitFraction;
  }

  // Hands the pending nearest hit of the last shape to the report (with one).
  void Flush() {
    if (!m_report) return;
    if (m_current && !m_stopped) {
      ++m_reported;
      if (!m_report->onHit(m_pending)) {
        // The refused hit has already been counted. After this no more hits are handed over, and
        // CastRay sees the fraction of 0 and returns.
        m_stopped = true;
        m_closestHitFraction = 0;  // ends the traversal
      }
    }
    m_current = nullptr;
    m_currentFraction = 1;
  }

  bool AnyHit() const { return (m_hints & NX_RAYCAST_ANY_HIT) != 0; }
  // The distance along the ray at and beyond which a hit changes nothing any more.
  btScalar Reach() const {
    return m_report ? btScalar(m_report->reach()) : m_closestHitFraction * btScalar(m_length);
  }

  const btVector3 m_from, m_to;
  const float m_length;
  NxRaycastHit m_best;
  uint32_t m_reported = 0;

 private:
  const NxShapesType m_types;
  const uint32_t m_groups;
  const uint32_t m_hints;
  NxUserRaycastReport* const m_report;
  const btCollisionObject* m_current = nullptr;
  btScalar m_currentFraction = 1;
  NxRaycastHit m_pending;
  bool m_stopped = false;
};

class NxOverlapCallback : public btCollisionWorld::ContactResultCallback {
 public:
  NxOverlapCallback(NxShapesType types, uint32_t groups) : m_types(types), m_groups(groups) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    // One touching shape settles the question, so the remaining candidates are passed over.
    if (m_found) return false;
    const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    const auto* shape = static_cast<const NxShape*>(object->getUserPointer());
    return shape && ShapePasses(*shape, m_types, m_groups, false);
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                           const btCollisionObjectWrapper*, int, int) override {
    // Bullet may also offer points with a gap between the shapes; a distance of zero, a bare
    // touch, still counts as overlap.
    if (cp.getDistance() <= 0) m_found = true;
    return 0;
  }
  bool m_found = false;

 private:
  const NxShapesType m_types;
  const uint32_t m_groups;
};

// How far inside and outside a box a ray must pass for the general ray test, which ends within 0.01 of the
// surface, to be sure to find a hit.
constexpr btScalar kSureCrossing = 0.05f;

// Whether the segment from..to surely enters the box: its start lies more than kSureCrossing outside, and a
// point of it more than kSureCrossing inside. If so, fraction and normal (in the world) of its entry.
bool SurelyCrossesBox(const btCollisionObject& object, const btBoxShape& box, const btVector3& from,
                      const btVector3& to, btScalar& fraction, btVector3& normal) {
  const btTransform& frame = object.getWorldTransform();
  const btVector3 start = frame.invXform(from), end = frame.invXform(to);
  const btVector3 half = box.getHalfExtentsWithMargin();
  bool outside = false;
  for (int i = 0; i < 3; ++i) {
    // A box this thin has nothing left after shrinking, so the general test has to decide.
    if (!(half[i] > kSureCrossing)) return false;
    outside = outside || std::fabs(start[i]) > half[i] + kSureCrossing;
  }
  if (!outside) return false;
  // Slabs: where the segment lies within the box shrunk by kSureCrossing, and where it enters the box.
  const btVector3 d = end - start;
  btScalar inner0 = 0, inner1 = 1, enter = -BT_LARGE_FLOAT;
  int axis = -1;
  for (int i = 0; i < 3; ++i) {
    const btScalar lo = -half[i], hi = half[i];
    if (d[i] == btScalar(0)) {
      // A segment parallel to this pair of faces has no crossing to compute: it is either between
      // them all along or misses.
      if (!(std::fabs(start[i]) < hi - kSureCrossing)) return false;
      continue;
    }
    const btScalar a = (lo + kSureCrossing - start[i]) / d[i], b = (hi - kSureCrossing - start[i]) / d[i];
    inner0 = std::max(inner0, std::min(a, b));
    inner1 = std::min(inner1, std::max(a, b));
    const btScalar e = std::min((lo - start[i]) / d[i], (hi - start[i]) / d[i]);
    // The segment is inside once it has entered all three slabs, so the latest entry is the entry
    // to the box, and its axis gives the face that was hit.
    if (e > enter) enter = e, axis = i;
  }
  if (!(inner0 < inner1) || axis < 0 || !(enter > 0)) return false;
  btVector3 local(0, 0, 0);
  local[axis] = d[axis] > 0 ? -1 : 1;
  fraction = enter;
  normal = frame.getBasis() * local;
  return true;
}

// How far beyond the reach of a ray's report a shape's box must begin before the shape is left out.
constexpr btScalar kReachMargin = 0.05f;

// Lays the tree out flat in the order of a depth-first walk that takes the second child first.
void LayOut(const btDbvt& tree, NxFlatRayTree& flat) {
  flat.nodes.clear();
  if (!tree.m_root) return;
  // A binary tree with n leaves has 2n - 1 nodes, so this avoids growing the array on the way.
  flat.nodes.reserve(size_t(std::max(tree.m_leaves, 1)) * 2);
  // Each entry: a node still to lay out, or (node null) the index whose subtree is complete.
  std::vector<std::pair<const btDbvtNode*, int>> pending{{tree.m_root, -1}};
  while (!pending.empty()) {
    // Taken as a copy, since pop_back destroys the entry on the next line.
    const auto [node, done] = pending.back();
    pending.pop_back();
    if (!node) {
      flat.nodes[size_t(done)].next = int(flat.nodes.size());
      continue;
    }
    NxFlatRayNode out;
    out.bounds[0] = node->volume.Mins();
    out.bounds[1] = node->volume.Maxs();
    const int index = int(flat.nodes.size());
    out.next = index + 1;
    if (node->isleaf()) out.object = static_cast<const btCollisionObject*>(node->data);
    flat.nodes.push_back(out);
    if (node->isleaf()) continue;
    // Pushed below the children, the marker comes up again when both subtrees are laid out. The
    // array size at that moment is the index just past them, which becomes next.
    pending.push_back({nullptr, index});
    pending.push_back({node->childs[0], -1});
    pending.push_back({node->childs[1], -1});
  }
}

// Rebuilds the flat copy at the first ray after a change. Several rays may arrive together: one
// lays it out under the lock while the others wait, and the second check stops them from repeating
// it. PlaceInRayTree does not take this lock, so the scene must not change while rays are being
// cast.
const NxFlatRayTree& FlatRayTree(const NxScene::Impl& scene, int group) {
  NxFlatRayTree& flat = scene.flatRayTrees[group];
  if (flat.stale.load(std::memory_order_acquire)) {
    std::lock_guard<std::mutex> lock(scene.flatRayLayout);
    if (flat.stale.load(std::memory_order_relaxed)) {
      LayOut(scene.rayTrees[group], flat);
      flat.stale.store(false, std::memory_order_release);
    }
  }
  return flat;
}

// Casts a ray through the ray trees of the groups it tests, in the order of the groups, and on to each
// object whose box it crosses, in the order of a depth-first walk of its tree.
void CastRay(const NxScene::Impl& scene, uint32_t groups, const btVector3& from, const btVector3& to,
             NxRayCallback& result) {
  const btTransform rayFrom(btMatrix3x3::getIdentity(), from), rayTo(btMatrix3x3::getIdentity(), to);
  const btVector3 direction = (to - from).normalized();
  btVector3 inverse;
  unsigned int signs[3];
  for (int i = 0; i < 3; ++i) {
    // A direction component of zero gets a very large inverse in place of a division by zero, as
    // btRayAabb2 expects.
    inverse[i] = direction[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : 1 / direction[i];
    signs[i] = inverse[i] < 0;
  }
  const btScalar lambdaMax = direction.dot(to - from);
  // The small factor and the margin leave room for rounding: a reach of 100 becomes about 100.051.
  btScalar reach = result.Reach() * btScalar(1 + 1e-5) + kReachMargin;
  // Clears the lowest set bit each round, so a mask with bits 1 and 3 visits group 1, then group
  // 3, and empty groups cost nothing.
  for (uint32_t left = groups; left != 0; left &= left - 1) {
    const int g = __builtin_ctz(left);
    if (!scene.rayTrees[g].m_root) continue;
    const std::vector<NxFlatRayNode>& nodes = FlatRayTree(scene, g).nodes;
    const int count = int(nodes.size());
    for (int i = 0; i < count;) {
      const NxFlatRayNode& node = nodes[size_t(i)];
      btScalar tmin = 1;
      if (!btRayAabb2(from, inverse, signs, node.bounds, tmin, 0, lambdaMax)) {
        // The box encloses the whole subtree, so a miss skips all of it. For a leaf, next is
        // simply the following node.
        i = node.next;
        continue;
      }
      // Moves on before the tests below, so that their continue goes to the next node; after an
      // inner node that is its first laid-out child.
      ++i;
      if (!node.object) continue;
      // A shape whose box the ray enters only beyond the reach holds no hit that counts (its hits lie in
      // its box; the margin covers the rounding of both distances).
      if (tmin > reach) continue;
      auto* object = const_cast<btCollisionObject*>(node.object);
      if (!result.needsCollision(object->getBroadphaseHandle())) continue;
      const btCollisionShape* shape = object->getCollisionShape();
      btScalar fraction = 1;
      btVector3 normal;
      // Someone who asks for any hit does not need the exact surface point, so a clear crossing of
      // a box is answered by arithmetic. Doubtful cases, such as a ray grazing an edge, go to the
      // general test.
      if (result.AnyHit() && shape->getShapeType() == BOX_SHAPE_PROXYTYPE &&
          SurelyCrossesBox(*object, *static_cast<const btBoxShape*>(shape), from, to, fraction, normal)) {
        btCollisionWorld::LocalRayResult hit(object, nullptr, normal, fraction);
        result.addSingleResult(hit, true);
      } else {
        btCollisionWorld::rayTestSingle(rayFrom, rayTo, object, object->getCollisionShape(),
                                        object->getWorldTransform(), result);
      }
      // The object's nearest hit goes to the report now, so a report that has seen enough ends the walk.
      result.Flush();
      if (result.m_closestHitFraction == btScalar(0)) return;
      // Each nearer hit can shorten the reach, which lets the rest of the walk leave out more
      // boxes.
      reach = result.Reach() * btScalar(1 + 1e-5) + kReachMargin;
    }
  }
}

// The probe object is temporary and is not added to the world; contactTest only compares it with
// the objects there.
bool Overlap(btCollisionWorld& world, btCollisionShape& probe, const btTransform& at, NxShapesType types,
             uint32_t groups) {
  btCollisionObject object;
  object.setCollisionShape(&probe);
  object.setWorldTransform(at);
  NxOverlapCallback callback(types, groups);
  world.contactTest(&object, callback);
  return callback.m_found;
}

}  // namespace

NxShape* NxScene::raycastClosestShape(const NxRay& ray, NxShapesType shapeTypes, NxRaycastHit& hit,
                                      uint32_t groups, float maxDist, uint32_t hintFlags) const {
  // !(maxDist > 0) refuses NaN too. When null is returned, here or further down, hit is left
  // untouched.
  if (!(maxDist > 0) || !IsFinite(ray.orig) || !IsFinite(ray.dir) || !std::isfinite(maxDist)) return nullptr;
  NxRayCallback callback(ray, maxDist, shapeTypes, groups, hintFlags, nullptr);
  // Catches a zero direction, whose segment has no length and could not be normalised in CastRay.
  if (!(callback.m_length > 0)) return nullptr;
  CastRay(*m_impl, groups, callback.m_from, callback.m_to, callback);
  if (!callback.hasHit()) return nullptr;
  hit = callback.m_best;
  return hit.shape;
}

// Reports at most one hit per shape, its nearest, in the order of the tree walk and not by
// distance. The result counts the hits handed over, including one at which the report asked to
// stop.
uint32_t NxScene::raycastAllShapes(const NxRay& ray, NxUserRaycastReport& report, NxShapesType shapeTypes,
                                   uint32_t groups, float maxDist, uint32_t hintFlags) const {
  if (!(maxDist > 0) || !IsFinite(ray.orig) || !IsFinite(ray.dir) || !std::isfinite(maxDist)) return 0;
  NxRayCallback callback(ray, maxDist, shapeTypes, groups, hintFlags, &report);
  if (!(callback.m_length > 0)) return 0;
  CastRay(*m_impl, groups, callback.m_from, callback.m_to, callback);
  callback.Flush();
  return callback.m_reported;
}

bool NxScene::checkOverlapSphere(const NxVec3& centre, float radius, NxShapesType shapeTypes,
                                 uint32_t groups) const {
  if (!IsFinite(centre) || !std::isfinite(radius) || radius < 0) return false;
  btSphereShape sphere(radius);
  return Overlap(m_impl->queryWorld, sphere, btTransform(btMatrix3x3::getIdentity(), ToBt(centre)),
                 shapeTypes, groups);
}

bool NxScene::checkOverlapCapsule(const NxVec3& p0, const NxVec3& p1, float radius, NxShapesType shapeTypes,
                                  uint32_t groups) const {
  if (!IsFinite(p0) || !IsFinite(p1) || !std::isfinite(radius) || radius < 0) return false;
  const btVector3 a = ToBt(p0), b = ToBt(p1);
  const btVector3 axis = b - a;
  const btScalar len = axis.length();
  // Two ends this close leave no direction to divide out, and the capsule is practically a sphere.
  if (len <= btScalar(1e-6)) return checkOverlapSphere(p0, radius, shapeTypes, groups);
  // The capsule shape runs along its local y: turn y onto the axis.
  const btVector3 up(0, 1, 0);
  const btVector3 dir = axis / len;
  btQuaternion q;
  const btVector3 c = up.cross(dir);
  // With the axis along y the cross product vanishes and gives no rotation axis. Pointing up needs
  // no turn, and pointing down takes half a turn about x.
  if (c.length2() < btScalar(1e-12))
    q = dir.y() > 0 ? btQuaternion::getIdentity() : btQuaternion(btVector3(1, 0, 0), SIMD_PI);
  else
    q = btQuaternion(c.normalized(), btAcos(btClamped(up.dot(dir), btScalar(-1), btScalar(1))));
  // Bullet's height is the distance between the centres of the two end spheres, which is len here.
  // The shape is centred on its origin, hence the midpoint in the transform below.
  btCapsuleShape capsule(radius, len);
  return Overlap(m_impl->queryWorld, capsule, btTransform(q, (a + b) * 0.5f), shapeTypes, groups);
}

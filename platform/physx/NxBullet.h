// What the physics platform keeps on the Bullet side of each object: worlds, bodies, collision shapes and
// the query objects that ray casts and overlaps run against. Internal to platform/physx.
#pragma once

#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/physx/NxPhysics.h"

// User index 2 of a Bullet object in the dynamics world tells what its user pointer is: an NxActor for
// bodies of dynamic actors, an NxShape for the fixed bodies of static actors, an NxCapsuleController for
// the walking capsules.
constexpr int kNxActorBody = 0;
constexpr int kNxStaticShapeBody = 1;
constexpr int kNxControllerGhost = 2;

inline btVector3 ToBt(const NxVec3& v) { return btVector3(v.x, v.y, v.z); }
inline NxVec3 ToNx(const btVector3& v) { return NxVec3{float(v.x()), float(v.y()), float(v.z())}; }
inline btMatrix3x3 ToBt(const NxMat33& m) {
  return btMatrix3x3(m.m[0][0], m.m[0][1], m.m[0][2], m.m[1][0], m.m[1][1], m.m[1][2], m.m[2][0], m.m[2][1],
                     m.m[2][2]);
}
inline NxMat33 ToNx(const btMatrix3x3& b) {
  NxMat33 m;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) m.m[r][c] = float(b[r][c]);
  return m;
}
inline btTransform ToBt(const NxMat34& p) { return btTransform(ToBt(p.M), ToBt(p.t)); }
inline NxMat34 ToNx(const btTransform& t) { return NxMat34{ToNx(t.getBasis()), ToNx(t.getOrigin())}; }

struct NxTriangleMesh::Impl {
  std::unique_ptr<btTriangleIndexVertexArray> array;
  std::unique_ptr<btBvhTriangleMeshShape> shape;
};

struct NxHeightField::Impl {
  std::vector<int16_t> heights;  // Bullet order: x (rows) fastest, then z (columns)
  int16_t minHeight = 0, maxHeight = 0;
};

struct NxShape::Impl {
  std::unique_ptr<btCollisionShape> own;  // null when the shape is shared (meshes)
  btCollisionShape* shape = nullptr;
  btTransform offset = btTransform::getIdentity();  // Bullet shape frame inside the shape's local frame
  btCollisionObject query;                          // in the scene's query world
  std::unique_ptr<btRigidBody> staticBody;          // static actors: one fixed body per shape
  bool inQueryWorld = false;
  btDbvtNode* rayLeaf = nullptr;  // the query object's leaf in the ray tree of its group, if any
  int rayTree = -1;
};

struct NxActor::Impl {
  std::unique_ptr<btCompoundShape> compound;           // dynamic actors
  std::unique_ptr<btRigidBody> body;                   // dynamic actors
  btTransform comOffset = btTransform::getIdentity();  // body frame in the actor frame
  btTransform pose = btTransform::getIdentity();       // static actors: the actor frame
  btVector3 unitInertia{1, 1, 1};                      // inertia for a mass of 1
  float mass = 0;
  float maxAngularVelocity = -1;
  bool inWorld = false;
};

class NxGroupFilter : public btOverlapFilterCallback {
 public:
  explicit NxGroupFilter(const NxScene* scene) : m_scene(scene) {}
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;

 private:
  const NxScene* m_scene;
};

struct NxJoint::Impl {
  std::unique_ptr<btTypedConstraint> constraint;  // null once detached
};

// A ray tree laid out flat in the order a depth-first walk visits it (second child first), each node with
// the index past its subtree, so a ray that misses a node's box skips the subtree without a stack.
struct NxFlatRayNode {
  btVector3 bounds[2];                        // the node's box: lowest and highest corner
  int next = 0;                               // the first node after this one's subtree
  const btCollisionObject* object = nullptr;  // leaves: the shape's query object
};

struct NxFlatRayTree {
  std::vector<NxFlatRayNode> nodes;
  std::atomic<bool> stale{true};  // the tree has changed since it was laid out
};

// The pools a scene's contacts come from. The harbour's fights keep at most about sixty pairs of shapes in
// touch; a pair past a pool's end is allocated from the heap, as Bullet does. Its default of 4096 of each
// made every scene 4 MB that a level never fills, written through when the scene is made.
inline btDefaultCollisionConstructionInfo NxCollisionPools() {
  btDefaultCollisionConstructionInfo info;
  info.m_defaultMaxPersistentManifoldPoolSize = 512;
  info.m_defaultMaxCollisionAlgorithmPoolSize = 512;
  return info;
}

struct NxScene::Impl {
  explicit Impl(const NxScene* scene);
  btDefaultCollisionConfiguration config{NxCollisionPools()};
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btGhostPairCallback ghostPairs;  // keeps the walking capsules' overlap lists
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  btCollisionDispatcher queryDispatcher{&config};
  btDbvtBroadphase queryBroadphase;
  btCollisionWorld queryWorld{&queryDispatcher, &queryBroadphase, &config};
  // The query objects once more, one tree per collision group: a ray walks only the groups it tests, so a
  // sight ray does not wade through the boxes of the bodies it ignores.
  btDbvt rayTrees[32];
  // The same trees laid out flat for the walk, laid out again by the first ray after a change; rays cast
  // from several threads at once take turns at that.
  mutable NxFlatRayTree flatRayTrees[32];
  mutable std::mutex flatRayLayout;
  // Per group: changes whenever what a ray of that group could meet changes (see NxScene::getRayRevision).
  uint64_t rayRevisions[32] = {};
  NxGroupFilter filter;
};

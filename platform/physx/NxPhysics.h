// The rigid-body physics platform interface, written over Bullet: an SDK object that owns scenes, meshes
// and height fields; scenes with actors, shapes, materials, group collision flags, ray casts and overlaps.
// One implementation serves tests and play: Bullet runs in-process and is deterministic.
#pragma once

#include <cfloat>
#include <cstdint>
#include <memory>
#include <vector>

constexpr uint32_t NX_PHYSICS_SDK_VERSION = 0x02080400;

struct NxVec3 {
  float x = 0, y = 0, z = 0;
};

// Rotation as three rows: row r holds (m[r][0], m[r][1], m[r][2]); a column vector v maps to M v.
struct NxMat33 {
  float m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
};

// Rigid pose: world = M * local + t.
struct NxMat34 {
  NxMat33 M;
  NxVec3 t;
};

struct NxRay {
  NxVec3 orig;
  NxVec3 dir;  // expected to be of unit length
};

enum NxParameter : int {
  NX_SKIN_WIDTH = 1,
  NX_BOUNCE_THRESHOLD = 4,
  NX_DEFAULT_SLEEP_ENERGY = 77,
  NX_PARAMS_NUM_VALUES = 128,
};

enum NxSDKCreateError : int {
  NXCE_NO_ERROR = 0,
  NXCE_RUNTIME_NOT_FOUND = 1,
  NXCE_WRONG_VERSION = 2,
  NXCE_DESCRIPTOR_INVALID = 3,
};

struct NxPhysicsSDKDesc {
  uint32_t hwPageSize = 65536;
  uint32_t hwPageMax = 256;
  uint32_t hwConvexMax = 2048;
  uint32_t cookerThreadMask = 0;
  uint32_t flags = 3;
  uint32_t gpuHeapSize = 32;
  uint32_t meshCacheSize = 0xFFFFFFFF;
};

enum NxTimeStepMethod : int { NX_TIMESTEP_FIXED = 0, NX_TIMESTEP_VARIABLE = 1 };

struct NxSceneDesc {
  NxVec3 gravity;
};

enum NxShapeType : int {
  NX_SHAPE_PLANE = 0,
  NX_SHAPE_SPHERE = 1,
  NX_SHAPE_BOX = 2,
  NX_SHAPE_CAPSULE = 3,
  NX_SHAPE_MESH = 5,
  NX_SHAPE_HEIGHTFIELD = 8,
};

// Which bodies a query tests.
enum NxShapesType : int { NX_STATIC_SHAPES = 1, NX_DYNAMIC_SHAPES = 2, NX_ALL_SHAPES = 3 };

enum NxShapeFlag : uint32_t {
  NX_SF_FEATURE_INDICES = 0x20,
  NX_SF_DISABLE_RAYCASTING = 0x80000,
};

enum NxBodyFlag : uint32_t {
  NX_BF_DISABLE_GRAVITY = 0x01,
  NX_BF_FROZEN_ROT_X = 0x10,
  NX_BF_FROZEN_ROT_Y = 0x20,
  NX_BF_FROZEN_ROT_Z = 0x40,
  NX_BF_KINEMATIC = 0x80,
  NX_BF_ENERGY_SLEEP_TEST = 0x800,
};

enum NxActorFlag : uint32_t { NX_AF_DISABLE_COLLISION = 0x01 };

enum NxMaterialFlag : uint32_t {
  NX_MF_ANISOTROPIC = 0x01,
  NX_MF_SPRING_CONTACT = 0x02,
  NX_MF_DISABLE_FRICTION = 0x10,
};

// What a ray-cast hit record holds.
enum NxRaycastBit : uint32_t {
  NX_RAYCAST_SHAPE = 0x01,
  NX_RAYCAST_IMPACT = 0x02,
  NX_RAYCAST_NORMAL = 0x04,
  NX_RAYCAST_FACE_INDEX = 0x08,
  NX_RAYCAST_DISTANCE = 0x10,
  NX_RAYCAST_MATERIAL = 0x80,
  // A hint, not a field: the caller asks only whether a shape is hit. A box the ray surely crosses (its start
  // well outside, a stretch of it well inside) is then reported at the ray's exact entry into the box
  // without the general ray test, whose point may lie up to its tolerance before that.
  NX_RAYCAST_ANY_HIT = 0x1000,
};

enum NxForceMode : int { NX_FORCE = 0, NX_IMPULSE = 1 };

class NxShape;
class NxActor;
class NxScene;
class NxMaterial;
class NxTriangleMesh;
class NxHeightField;
class NxJoint;

struct NxMaterialDesc {
  float dynamicFriction = 0;
  float staticFriction = 0;
  float restitution = 0;
  float dynamicFrictionV = 0;
  float staticFrictionV = 0;
  NxVec3 dirOfAnisotropy{1, 0, 0};
  uint32_t flags = 0;
};

// One shape of an actor description. Fields not used by the shape's type are ignored.
struct NxShapeDesc {
  NxShapeType type = NX_SHAPE_BOX;
  NxMat34 localPose;
  uint16_t group = 0;
  uint16_t materialIndex = 0;
  uint32_t shapeFlags = 0;
  NxVec3 dimensions;  // box: half extents
  float radius = 0;   // sphere, capsule
  float height = 0;   // capsule: distance between the centres of its end spheres, along local y
  NxVec3 planeNormal{0, 1, 0};
  float planeD = 0;
  NxTriangleMesh* meshData = nullptr;
  NxHeightField* heightField = nullptr;
  float heightScale = 1, rowScale = 1, columnScale = 1;
  uint16_t materialIndexHighBits = 0;
  uint16_t holeMaterial = 0;
  void* userData = nullptr;

  bool isValid() const;
};

struct NxBodyDesc {
  NxMat34 massLocalPose;
  NxVec3 massSpaceInertia;
  float mass = 0;
  NxVec3 linearVelocity;
  NxVec3 angularVelocity;
  float linearDamping = 0;
  float angularDamping = 0.05f;
  float maxAngularVelocity = -1;
  float sleepEnergyThreshold = -1;
  uint32_t flags = 0;
  uint32_t solverIterationCount = 4;
};

struct NxActorDesc {
  NxMat34 globalPose;
  float density = 0;
  uint32_t flags = 0;
  uint16_t group = 0;
  std::vector<NxShapeDesc> shapes;
  const NxBodyDesc* body = nullptr;  // null: a static actor
  void* userData = nullptr;

  // A dynamic actor needs a mass or a density and no mesh or height field unless it is kinematic.
  bool isValid() const;
};

struct NxRaycastHit {
  NxShape* shape = nullptr;
  NxVec3 worldImpact;
  NxVec3 worldNormal;
  uint32_t faceID = 0;
  float distance = 0;
  uint16_t materialIndex = 0;
  uint32_t flags = 0;  // NxRaycastBit: which fields are filled
};

class NxUserRaycastReport {
 public:
  virtual ~NxUserRaycastReport() = default;
  // Called once per shape the ray touches, with that shape's nearest hit; false stops the query.
  virtual bool onHit(const NxRaycastHit& hit) = 0;
  // A report that ignores every hit at or beyond some distance (one that keeps the nearest) says so: shapes
  // that lie wholly beyond it need not be tested.
  virtual float reach() const { return 3.4028235e38f; }
};

// Sequential source of cooked data. Reads past the end give zeros and mark the stream failed.
class NxStream {
 public:
  virtual ~NxStream() = default;
  virtual uint8_t readByte() const = 0;
  virtual uint16_t readWord() const = 0;
  virtual uint32_t readDword() const = 0;
  virtual float readFloat() const = 0;
  virtual double readDouble() const = 0;
  virtual void readBuffer(void* buffer, uint32_t size) const = 0;
  virtual NxStream& storeByte(uint8_t b) = 0;
  virtual NxStream& storeWord(uint16_t w) = 0;
  virtual NxStream& storeDword(uint32_t d) = 0;
  virtual NxStream& storeFloat(float f) = 0;
  virtual NxStream& storeDouble(double f) = 0;
  virtual NxStream& storeBuffer(const void* buffer, uint32_t size) = 0;
  // Bytes left to read, or UINT64_MAX when unknown. Readers check counts against it before allocating.
  virtual uint64_t remaining() const { return UINT64_MAX; }
  virtual bool hasFailed() const { return false; }
};

// The allocator handed to the controller manager.
class NxUserAllocator {
 public:
  virtual ~NxUserAllocator() = default;
  virtual void* malloc(size_t size) = 0;
  virtual void* realloc(void* memory, size_t size) = 0;
  virtual void free(void* memory) = 0;
};

struct NxBounds3 {
  NxVec3 min, max;
};

// A triangle mesh read from the cooked format of tools/cookedmesh.
class NxTriangleMesh {
 public:
  uint32_t getVertexCount() const { return uint32_t(m_vertices.size() / 3); }
  uint32_t getTriangleCount() const { return uint32_t(m_indices.size() / 3); }
  const float* getVertices() const { return m_vertices.data(); }
  uint32_t getVertexStride() const { return 12; }
  // The index data as stored: 2 or 4 bytes per index.
  const void* getIndices() const;
  uint32_t getIndexWidth() const { return m_index16.empty() ? 4 : 2; }
  uint32_t getTriangleStride() const { return 3 * getIndexWidth(); }
  // Per-triangle material indices, or null when the mesh has none.
  const uint16_t* getTriangleMaterials() const { return m_materials.empty() ? nullptr : m_materials.data(); }
  uint32_t getPageCount() const { return uint32_t(m_pages.size()); }
  const NxBounds3& getPageBounds(uint32_t page) const { return m_pages[page]; }

  // Shapes that use the mesh; a released mesh lives on until the last of them is gone.
  uint32_t getReferenceCount() const { return m_references; }

  struct Impl;
  Impl* impl() const { return m_impl.get(); }
  ~NxTriangleMesh();

 private:
  friend class NxPhysicsSDK;
  friend class NxShape;
  NxTriangleMesh();
  uint32_t m_references = 0;
  bool m_released = false;
  std::vector<float> m_vertices;
  std::vector<uint32_t> m_indices;  // always 32-bit for the collision shape
  std::vector<uint16_t> m_index16;  // the stored form when the data had 16-bit indices
  std::vector<uint16_t> m_materials;
  std::vector<NxBounds3> m_pages;
  std::unique_ptr<Impl> m_impl;
};

// One height-field sample: the height, two 7-bit triangle materials, the tessellation flag.
struct NxHeightFieldSample {
  int16_t height = 0;
  uint8_t materialIndex0 = 0;  // bits 0-6; bit 7 is the tessellation flag
  uint8_t materialIndex1 = 0;  // bits 0-6
  uint8_t tessFlag() const { return materialIndex0 >> 7; }
};

struct NxHeightFieldDesc {
  uint32_t nbRows = 0;                           // along local x
  uint32_t nbColumns = 0;                        // along local z
  const NxHeightFieldSample* samples = nullptr;  // row-major: row i, column j at i * nbColumns + j
  uint32_t sampleStride = 4;
  float thickness = 0;
  float verticalExtent = 0;
};

class NxHeightField {
 public:
  uint32_t getNbRows() const { return m_rows; }
  uint32_t getNbColumns() const { return m_columns; }
  const NxHeightFieldSample& getSample(uint32_t row, uint32_t column) const {
    return m_samples[size_t(row) * m_columns + column];
  }
  // Heights (unscaled) of every sample, row by row, into out.
  void saveCells(std::vector<float>& out) const;
  float getVerticalExtent() const { return m_verticalExtent; }
  // Shapes that use the height field; a released one lives on until the last of them is gone.
  uint32_t getReferenceCount() const { return m_references; }
  ~NxHeightField();

  struct Impl;
  Impl* impl() const { return m_impl.get(); }

 private:
  friend class NxPhysicsSDK;
  friend class NxShape;
  NxHeightField();
  uint32_t m_references = 0;
  bool m_released = false;
  uint32_t m_rows = 0, m_columns = 0;
  float m_verticalExtent = 0;
  std::vector<NxHeightFieldSample> m_samples;
  std::unique_ptr<Impl> m_impl;
};

class NxMaterial {
 public:
  uint16_t getMaterialIndex() const { return m_index; }
  void setRestitution(float r) { m_desc.restitution = r; }
  void setStaticFriction(float f) { m_desc.staticFriction = f; }
  void setDynamicFriction(float f) { m_desc.dynamicFriction = f; }
  void setDirOfAnisotropy(const NxVec3& d) { m_desc.dirOfAnisotropy = d; }
  void setFlags(uint32_t flags) { m_desc.flags = flags; }
  float getRestitution() const { return m_desc.restitution; }
  float getStaticFriction() const { return m_desc.staticFriction; }
  float getDynamicFriction() const { return m_desc.dynamicFriction; }
  uint32_t getFlags() const { return m_desc.flags; }
  void saveToDesc(NxMaterialDesc& desc) const { desc = m_desc; }
  void* userData = nullptr;

 private:
  friend class NxScene;
  NxMaterial(uint16_t index, const NxMaterialDesc& desc) : m_index(index), m_desc(desc) {}
  uint16_t m_index;
  NxMaterialDesc m_desc;
};

class NxShape {
 public:
  NxShapeType getType() const { return m_desc.type; }
  NxActor& getActor() const { return *m_actor; }
  uint16_t getGroup() const { return m_desc.group; }
  void setGroup(uint16_t group);
  uint16_t getMaterial() const { return m_desc.materialIndex; }
  void setFlag(NxShapeFlag flag, bool value);
  bool getFlag(NxShapeFlag flag) const { return (m_desc.shapeFlags & flag) != 0; }
  NxMat34 getLocalPose() const { return m_desc.localPose; }
  const NxShapeDesc& getDesc() const { return m_desc; }
  void* userData = nullptr;

  struct Impl;
  Impl* impl() const { return m_impl.get(); }
  ~NxShape();

 private:
  friend class NxActor;
  NxShape(NxActor* actor, const NxShapeDesc& desc);
  NxActor* m_actor;
  NxShapeDesc m_desc;
  std::unique_ptr<Impl> m_impl;
};

class NxActor {
 public:
  bool isDynamic() const { return m_dynamic; }
  NxScene& getScene() const { return *m_scene; }
  uint32_t getNbShapes() const { return uint32_t(m_shapes.size()); }
  NxShape* const* getShapes() const { return reinterpret_cast<NxShape* const*>(m_shapes.data()); }
  uint16_t getGroup() const { return m_group; }
  void setGroup(uint16_t group);

  void setGlobalPosition(const NxVec3& p);
  void setGlobalOrientation(const NxMat33& m);
  NxVec3 getGlobalPosition() const;
  NxMat33 getGlobalOrientation() const;
  NxMat34 getGlobalPose() const;
  void moveGlobalPosition(const NxVec3& p);
  void moveGlobalOrientation(const NxMat33& m);

  void setLinearVelocity(const NxVec3& v);
  NxVec3 getLinearVelocity() const;
  void setAngularVelocity(const NxVec3& v);
  NxVec3 getAngularVelocity() const;
  NxVec3 getLinearMomentum() const;
  void setAngularMomentum(const NxVec3& l);
  void addForce(const NxVec3& f, NxForceMode mode = NX_FORCE, bool wakeup = true);
  void addTorque(const NxVec3& t, NxForceMode mode = NX_FORCE, bool wakeup = true);
  void setMaxAngularVelocity(float w);
  void setLinearDamping(float d);
  void setAngularDamping(float d);
  void putToSleep();
  void wakeUp(float wakeCounter);
  bool isSleeping() const;
  void setSleepEnergyThreshold(float e);
  void setMass(float mass);
  float getMass() const;
  void raiseBodyFlag(NxBodyFlag flag);
  void clearBodyFlag(NxBodyFlag flag);
  bool readBodyFlag(NxBodyFlag flag) const { return (m_bodyFlags & flag) != 0; }
  void raiseActorFlag(NxActorFlag flag);
  void clearActorFlag(NxActorFlag flag);
  bool readActorFlag(NxActorFlag flag) const { return (m_actorFlags & flag) != 0; }

  void* userData = nullptr;

  struct Impl;
  Impl* impl() const { return m_impl.get(); }
  ~NxActor();

 private:
  friend class NxScene;
  NxActor(NxScene* scene, const NxActorDesc& desc);
  void applyBodyFlags();
  void teleport(const NxMat34& pose);
  NxScene* m_scene;
  bool m_dynamic;
  uint16_t m_group;
  uint32_t m_bodyFlags = 0;
  uint32_t m_actorFlags = 0;
  std::vector<NxShape*> m_shapes;
  std::unique_ptr<Impl> m_impl;
};

// --- Joints ---------------------------------------------------------------------------------------

enum NxJointType : int {
  NX_JOINT_PRISMATIC = 0,
  NX_JOINT_REVOLUTE = 1,
  NX_JOINT_SPHERICAL = 3,
  NX_JOINT_POINT_ON_LINE = 4,
};

enum NxJointFlag : uint32_t { NX_JF_COLLISION_ENABLED = 0x1, NX_JF_VISUALIZATION = 0x2 };

enum NxSphericalJointFlag : uint32_t {
  NX_SJF_TWIST_LIMIT_ENABLED = 0x01,
  NX_SJF_SWING_LIMIT_ENABLED = 0x02,
  NX_SJF_TWIST_SPRING_ENABLED = 0x04,
  NX_SJF_SWING_SPRING_ENABLED = 0x08,
  NX_SJF_JOINT_SPRING_ENABLED = 0x10,
};

enum NxRevoluteJointFlag : uint32_t { NX_RJF_LIMIT_ENABLED = 0x01 };

enum NxJointProjectionMode : int { NX_JPM_NONE = 0, NX_JPM_POINT_MINDIST = 1, NX_JPM_LINEAR_MINDIST = 2 };

struct NxJointLimitDesc {
  float value = 0;
  float restitution = 0;
  float hardness = 1;
};

struct NxJointLimitPairDesc {
  NxJointLimitDesc low, high;
};

struct NxSpringDesc {
  float spring = 0;
  float damper = 0;
  float targetValue = 0;
};

// The common part of every joint description. Anchors, axes and normals are given in each actor's frame;
// a null actor is the world, and its values are global.
struct NxJointDesc {
  NxJointType type;
  NxActor* actor[2] = {nullptr, nullptr};
  NxVec3 localNormal[2] = {{1, 0, 0}, {1, 0, 0}};
  NxVec3 localAxis[2] = {{0, 0, 1}, {0, 0, 1}};
  NxVec3 localAnchor[2];
  float maxForce = FLT_MAX;   // FLT_MAX: unbreakable
  float maxTorque = FLT_MAX;  // FLT_MAX: unbreakable
  float solverExtrapolationFactor = 1;
  uint32_t jointFlags = NX_JF_VISUALIZATION;
  void* userData = nullptr;

 protected:
  explicit NxJointDesc(NxJointType t) : type(t) {}
};

struct NxSphericalJointDesc : NxJointDesc {
  NxSphericalJointDesc() : NxJointDesc(NX_JOINT_SPHERICAL) {}
  NxVec3 swingAxis{0, 0, 1};
  float projectionDistance = 1;
  NxJointLimitPairDesc twistLimit;  // about the joint axis
  NxJointLimitDesc swingLimit;      // cone about the joint axis
  NxSpringDesc twistSpring, swingSpring, jointSpring;
  uint32_t flags = 0;
  NxJointProjectionMode projectionMode = NX_JPM_NONE;
};

struct NxRevoluteJointDesc : NxJointDesc {
  NxRevoluteJointDesc() : NxJointDesc(NX_JOINT_REVOLUTE) {}
  NxJointLimitPairDesc limit;
  NxSpringDesc spring;
  float projectionDistance = 1;
  float projectionAngle = 0.0872f;
  uint32_t flags = 0;
  NxJointProjectionMode projectionMode = NX_JPM_NONE;
};

struct NxPrismaticJointDesc : NxJointDesc {
  NxPrismaticJointDesc() : NxJointDesc(NX_JOINT_PRISMATIC) {}
};

struct NxPointOnLineJointDesc : NxJointDesc {
  NxPointOnLineJointDesc() : NxJointDesc(NX_JOINT_POINT_ON_LINE) {}
};

// The utility routines that fill a description from world-space values, using the actors' current poses.
class NxUtilLib {
 public:
  void NxJointDesc_SetGlobalAnchor(NxJointDesc& desc, const NxVec3& anchor);
  // Sets both actors' axis and a normal perpendicular to it, the same world directions for both.
  void NxJointDesc_SetGlobalAxis(NxJointDesc& desc, const NxVec3& axis);
};
NxUtilLib* NxGetUtilLib();

// A live joint. Limit planes and the limit point are kept readable; the rigid-body library has no
// counterpart for them, so they do not act on the bodies. Projection settings are kept in the description
// for the same reason.
class NxJoint {
 public:
  NxJointType getType() const { return m_type; }
  NxScene& getScene() const { return *m_scene; }
  void getActors(NxActor** actor1, NxActor** actor2) const;
  NxVec3 getGlobalAnchor() const;
  NxVec3 getGlobalAxis() const;
  void setLimitPoint(const NxVec3& point, bool pointIsOnActor2 = true);
  bool getLimitPoint(NxVec3& point) const;
  bool addLimitPlane(const NxVec3& normal, const NxVec3& pointInPlane, float restitution = 0);
  uint32_t getNbLimitPlanes() const { return uint32_t(m_planes.size()); }
  // The description the joint was made from (kind fields included for spherical and revolute joints).
  const NxSphericalJointDesc* getSphericalDesc() const {
    return m_type == NX_JOINT_SPHERICAL ? &m_spherical : nullptr;
  }
  const NxRevoluteJointDesc* getRevoluteDesc() const {
    return m_type == NX_JOINT_REVOLUTE ? &m_revolute : nullptr;
  }
  // False once one of its actors was released: the joint then no longer acts.
  bool isAttached() const { return m_attached; }
  void* userData = nullptr;

  struct LimitPlane {
    NxVec3 normal, point;
    float restitution;
  };
  const std::vector<LimitPlane>& getLimitPlanes() const { return m_planes; }

  struct Impl;
  Impl* impl() const { return m_impl.get(); }
  ~NxJoint();

 private:
  friend class NxScene;
  NxJoint(NxScene* scene, const NxJointDesc& desc);
  const NxJointDesc& base() const;
  void detach();
  NxScene* m_scene;
  NxJointType m_type;
  NxSphericalJointDesc m_spherical;
  NxRevoluteJointDesc m_revolute;
  NxPrismaticJointDesc m_prismatic;
  NxPointOnLineJointDesc m_pointOnLine;
  bool m_attached = true;
  bool m_hasLimitPoint = false;
  bool m_limitPointOnActor2 = true;
  NxVec3 m_limitPoint;
  std::vector<LimitPlane> m_planes;
  std::unique_ptr<Impl> m_impl;
};

class NxScene {
 public:
  void setTiming(float maxTimestep, uint32_t maxIter, NxTimeStepMethod method);
  // Advances the accumulated time in fixed steps of the maximum time step, at most maxIter of them.
  void simulate(float elapsedTime);
  bool flushStream() { return true; }
  bool fetchResults(bool block);
  // Fixed steps taken since the scene was created (for observers and tests).
  uint64_t getStepCount() const { return m_steps; }
  uint64_t getSimulateCount() const { return m_simulateCalls; }

  NxActor* createActor(const NxActorDesc& desc);
  // Removes the actor's joints from the simulation first; the joint objects stay until released.
  void releaseActor(NxActor& actor);
  uint32_t getNbActors() const { return uint32_t(m_actors.size()); }

  // Null when the description names an actor of another scene, or two static actors.
  NxJoint* createJoint(const NxJointDesc& desc);
  void releaseJoint(NxJoint& joint);
  uint32_t getNbJoints() const { return uint32_t(m_joints.size()); }

  NxMaterial* createMaterial(const NxMaterialDesc& desc);
  void releaseMaterial(NxMaterial& material);
  // The material of that index; index 0 is the scene's default material. Null when unknown.
  NxMaterial* getMaterialFromIndex(uint16_t index) const;
  uint16_t getHighestMaterialIndex() const { return uint16_t(m_materials.size() - 1); }

  void setGroupCollisionFlag(uint16_t group1, uint16_t group2, bool enable);
  bool getGroupCollisionFlag(uint16_t group1, uint16_t group2) const;

  // The nearest hit among shapes of the given kinds whose group bit is set in groups.
  NxShape* raycastClosestShape(const NxRay& ray, NxShapesType shapeTypes, NxRaycastHit& hit, uint32_t groups,
                               float maxDist, uint32_t hintFlags) const;
  // Reports each shape the ray touches once, with its nearest hit. Answers the number of reports.
  uint32_t raycastAllShapes(const NxRay& ray, NxUserRaycastReport& report, NxShapesType shapeTypes,
                            uint32_t groups, float maxDist, uint32_t hintFlags) const;
  // A number that differs from every earlier answer, of any scene, once a shape of the groups has been
  // added, moved, regrouped, removed or had its ray-cast flag changed, or a material created or released:
  // while it stays, every ray of those groups meets what it met before.
  uint64_t getRayRevision(uint32_t groups) const;
  bool checkOverlapSphere(const NxVec3& centre, float radius, NxShapesType shapeTypes, uint32_t groups) const;
  // Capsule between the centres p0 and p1.
  bool checkOverlapCapsule(const NxVec3& p0, const NxVec3& p1, float radius, NxShapesType shapeTypes,
                           uint32_t groups) const;

  void setGravity(const NxVec3& g);
  NxVec3 getGravity() const { return m_gravity; }

  struct Impl;
  Impl* impl() const { return m_impl.get(); }
  ~NxScene();

 private:
  friend class NxPhysicsSDK;
  friend class NxActor;
  friend class NxShape;
  friend class NxJoint;
  NxScene(const NxSceneDesc& desc, class NxPhysicsSDK* sdk);
  void step(float dt);
  // Moves the query objects (and fixed bodies) of an actor to its current pose.
  void syncActor(NxActor& actor, bool updateAabbs);
  NxPhysicsSDK* m_sdk;
  NxVec3 m_gravity;
  float m_maxTimestep = 1.0f / 60.0f;
  uint32_t m_maxIter = 8;
  NxTimeStepMethod m_method = NX_TIMESTEP_FIXED;
  float m_accumulator = 0;
  uint64_t m_steps = 0;
  uint64_t m_simulateCalls = 0;
  std::vector<std::unique_ptr<NxMaterial>> m_materials;  // index = material index; null for freed slots
  std::vector<NxActor*> m_actors;
  std::vector<NxJoint*> m_joints;
  uint32_t m_groupFlags[32];
  std::unique_ptr<Impl> m_impl;
};

class NxPhysicsSDK {
 public:
  void setParameter(NxParameter p, float value);
  float getParameter(NxParameter p) const;
  NxScene* createScene(const NxSceneDesc& desc);
  void releaseScene(NxScene& scene);
  void release();
  // Reads a cooked mesh; null when the data is malformed or truncated.
  NxTriangleMesh* createTriangleMesh(const NxStream& stream);
  void releaseTriangleMesh(NxTriangleMesh& mesh);
  // Null when the description is invalid.
  NxHeightField* createHeightField(const NxHeightFieldDesc& desc);
  void releaseHeightField(NxHeightField& heightField);
  uint32_t getNbScenes() const { return uint32_t(m_scenes.size()); }

 private:
  friend NxPhysicsSDK* NxCreatePhysicsSDK(uint32_t, NxUserAllocator*, void*, const NxPhysicsSDKDesc&,
                                          NxSDKCreateError*, const char*);
  NxPhysicsSDK() = default;
  ~NxPhysicsSDK();
  float m_params[NX_PARAMS_NUM_VALUES] = {};
  std::vector<NxScene*> m_scenes;
};

// Creates the SDK. Null with *errorCode set when the version is not this interface's or a start-up
// failure has been scripted.
NxPhysicsSDK* NxCreatePhysicsSDK(uint32_t sdkVersion, NxUserAllocator* allocator, void* outputStream,
                                 const NxPhysicsSDKDesc& desc, NxSDKCreateError* errorCode,
                                 const char* applicationId);

// Headless hook: the next SDK creations fail with this code (NXCE_NO_ERROR restores normal start-up).
void NxScriptCreateFailure(NxSDKCreateError code);

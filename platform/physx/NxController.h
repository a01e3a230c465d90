// The character-controller manager of the physics platform: it owns the walking capsules of a scene and
// moves them once per frame.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/physx/NxPhysics.h"

struct NxExtendedVec3 {
  double x = 0, y = 0, z = 0;
};

enum NxHeightFieldAxis : int { NX_X = 0, NX_Y = 1, NX_Z = 2 };

// What a move touched.
enum NxControllerFlag : uint32_t {
  NXCC_COLLISION_SIDES = 1 << 0,
  NXCC_COLLISION_UP = 1 << 1,
  NXCC_COLLISION_DOWN = 1 << 2,
};

enum NxControllerAction : int { NX_ACTION_NONE = 0, NX_ACTION_PUSH = 1 };
enum NxCCTInteractionFlag : int { NXIF_INTERACTION_INCLUDE = 0, NXIF_INTERACTION_EXCLUDE = 1 };
enum NxCapsuleClimbingMode : int { CLIMB_EASY = 0, CLIMB_CONSTRAINED = 1 };

class NxController;

struct NxControllerShapeHit {
  NxController* controller = nullptr;
  NxShape* shape = nullptr;
  NxExtendedVec3 worldPos;
  NxVec3 worldNormal;
  NxVec3 dir;  // the motion direction
  float length = 0;
};

struct NxControllersHit {
  NxController* controller = nullptr;
  NxController* other = nullptr;
};

class NxUserControllerHitReport {
 public:
  virtual ~NxUserControllerHitReport() = default;
  // NX_ACTION_PUSH pushes a touched dynamic body along the motion.
  virtual NxControllerAction onShapeHit(const NxControllerShapeHit& hit) = 0;
  virtual NxControllerAction onControllerHit(const NxControllersHit& hit) = 0;
};

struct NxCapsuleControllerDesc {
  NxExtendedVec3 position;  // the capsule's centre
  NxHeightFieldAxis upDirection = NX_Y;
  float slopeLimit = 0.707f;  // cosine of the steepest walkable slope; 0 for none
  float skinWidth = 0.1f;
  float stepOffset = 0.5f;
  NxUserControllerHitReport* callback = nullptr;
  NxCCTInteractionFlag interactionFlag = NXIF_INTERACTION_INCLUDE;
  void* userData = nullptr;
  float radius = 0;
  float height = 0;  // between the centres of the end spheres
  NxCapsuleClimbingMode climbingMode = CLIMB_EASY;
};

class NxController {
 public:
  virtual ~NxController() = default;
  // Called by the manager's update, after the scene stepped.
  virtual void update() {}
  virtual void reportSceneChanged() {}
  void* getUserData() const { return m_userData; }

 protected:
  void* m_userData = nullptr;
};

// A walking capsule. It has no gravity of its own: it moves by the displacements it is given, slides
// along what it touches and reports those contacts.
class NxCapsuleController : public NxController {
 public:
  ~NxCapsuleController() override;
  // collisionFlags receives NxControllerFlag bits. activeGroups: bit g lets shapes of group g stop and
  // touch the capsule; other capsules always do. elapsed: the seconds disp is walked in (0: one 1/60 s step);
  // a body the capsule walks into is raised to at most the walking speed along the motion.
  void move(const NxVec3& disp, uint32_t activeGroups, float minDist, uint32_t& collisionFlags,
            float sharpness = 1.0f, float elapsed = 0.0f);
  bool setPosition(const NxExtendedVec3& position);
  NxExtendedVec3 getPosition() const;
  void setCollision(bool enabled);
  bool getCollision() const;
  void setStepOffset(float offset);
  float getStepOffset() const;
  bool setRadius(float radius);
  float getRadius() const;
  bool setHeight(float height);
  float getHeight() const;
  NxHeightFieldAxis getUpDirection() const;
  float getSlopeLimit() const;
  NxScene& getScene() const;
  void reportSceneChanged() override;

  struct Impl;
  Impl* impl() const { return m_impl.get(); }

 private:
  friend class NxControllerManager;
  NxCapsuleController(NxScene* scene, const NxCapsuleControllerDesc& desc);
  std::unique_ptr<Impl> m_impl;
};

class NxControllerManager {
 public:
  uint32_t getNbControllers() const { return uint32_t(m_controllers.size()); }
  NxController* getController(uint32_t index) const {
    return index < m_controllers.size() ? m_controllers[index] : nullptr;
  }
  // Null when the description is invalid (radius or height not positive and finite).
  NxController* createController(NxScene* scene, const NxCapsuleControllerDesc& desc);
  void releaseController(NxController& controller);
  // Controllers made elsewhere are not owned; each removes itself before it is destroyed.
  void addController(NxController* controller) { m_controllers.push_back(controller); }
  void removeController(NxController* controller);
  void updateControllers();
  NxUserAllocator* getAllocator() const { return m_allocator; }
  ~NxControllerManager();

 private:
  friend NxControllerManager* NxCreateControllerManager(NxUserAllocator* allocator);
  explicit NxControllerManager(NxUserAllocator* allocator) : m_allocator(allocator) {}
  NxUserAllocator* m_allocator;
  std::vector<NxController*> m_controllers;
  std::vector<NxController*> m_owned;
};

NxControllerManager* NxCreateControllerManager(NxUserAllocator* allocator);
// Releases the manager and every controller it made.
void NxReleaseControllerManager(NxControllerManager* manager);

// The physics service over the rigid-body platform interface: one scene, the material registry, the
// actor table and the fixed-step simulation.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <shared_mutex>
#include <string>
#include <vector>

#include "code_shared/base/CBaseText.h"
#include "engine/physics/CPskMain.h"
#include "platform/physx/NxController.h"
#include "platform/physx/NxPhysics.h"

class CPskActorNX;
class CPskMaterialNX;
class CPskJointNX;
class CPskCharacterControllerNX;

// The user allocator of the controller manager: the C runtime's heap.
class CPskAllocatorNX : public NxUserAllocator {
 public:
  void* malloc(size_t size) override;
  void* realloc(void* memory, size_t size) override;
  void free(void* memory) override;
};

// Ray casts may run on worker threads. They hold the scene lock shared; stepping, a new scene and every
// change of what a ray sees (bodies made, moved, regrouped or released) hold it exclusively. A thread that
// holds it exclusively may take either guard again.
class CPskSceneWriteGuard {
 public:
  explicit CPskSceneWriteGuard(std::shared_mutex& lock);
  ~CPskSceneWriteGuard();
  CPskSceneWriteGuard(const CPskSceneWriteGuard&) = delete;
  CPskSceneWriteGuard& operator=(const CPskSceneWriteGuard&) = delete;

 private:
  std::shared_mutex& m_lock;
};

class CPskSceneReadGuard {
 public:
  explicit CPskSceneReadGuard(std::shared_mutex& lock);
  ~CPskSceneReadGuard();
  CPskSceneReadGuard(const CPskSceneReadGuard&) = delete;
  CPskSceneReadGuard& operator=(const CPskSceneReadGuard&) = delete;

 private:
  std::shared_mutex* m_lock;  // null when this thread already holds it exclusively
};

class CPskMainNX : public CPskMain {
 public:
  static constexpr float kStep = 1.0f / 60.0f;

  // languageCode picks the block of the start-up texts ("eng", "ger", ...; others fall back to "eng").
  CPskMainNX(const CMatVector3& gravity, const std::string& languageCode);

  void Release() override;
  void Simulate(float dt) override;
  void SetParameter(float value) override;
  void ResetScene() override;
  CPskMaterial* CreateMaterial(const std::string& name) override;
  CPskMaterial* GetMaterialByIndex(uint16_t index) override;
  CPskMaterial* GetMaterial(const std::string& name) override;
  CPskActorLayout* CreateActorLayout(const std::string& name, bool isStatic, bool kinematic,
                                     int group) override;
  CPskActor* CreateActor(CPskActorLayout* layout, const CMatMatrix43& pose) override;
  CPskTriangleMesh* CreateTriangleMesh(const void* data, uint32_t size) override;
  void CreateStaticActor(float d, float nx, float ny, float nz, CPskMaterial* material) override;
  CPskSphericalJoint* CreateSphericalJoint() override;
  CPskRevoluteJoint* CreateRevoluteJoint() override;
  CPskPrismaticJoint* CreatePrismaticJoint() override;
  CPskPointOnLineJoint* CreatePointOnLineJoint() override;
  CPskCharacterController* CreateCharacterController(const CPskControllerDesc& desc,
                                                     const CMatVector3& position, int heightIndex) override;
  bool IsRayBlockedFiltered(const CMatVector3& origin, const CMatVector3& direction, uint32_t groupMask,
                            float length, bool staticOnly, uint32_t bits, uint32_t mask, bool expectedMatch,
                            CPskRayFilter* filter) override;
  uint64_t GetRayRevision(uint32_t groupMask) override;
  CPskRaycastHit RaycastFiltered(const CMatVector3& origin, const CMatVector3& direction, uint32_t groupMask,
                                 float length, bool staticOnly, uint32_t bits, uint32_t mask,
                                 bool expectedMatch, CPskRayFilter* filter) override;
  CPskRaycastHit Raycast(const CMatVector3& origin, const CMatVector3& direction, uint32_t groupMask,
                         float length, bool staticOnly) override;
  CPskSurfaceHit RaycastSurfaceFiltered(const CMatVector3& origin, const CMatVector3& direction,
                                        uint32_t groupMask, float length, bool staticOnly, uint32_t bits,
                                        uint32_t mask, bool expectedMatch) override;
  CPskSurfaceHit RaycastSurface(const CMatVector3& origin, const CMatVector3& direction, uint32_t groupMask,
                                float length, bool staticOnly) override;
  bool OverlapSphere(const CMatVector3& centre, float radius, int shapeKinds) override;
  void SetGroupCollision(int group1, int group2, bool enable) override;
  bool GetGroupCollision(int group1, int group2) override;
  void ConnectRemoteDebugger(const std::string& host) override;

  std::shared_mutex& GetSceneLock() const { return m_sceneLock; }
  // For the back end's own objects.
  NxPhysicsSDK* GetSDK() const { return m_sdk; }
  NxScene* GetScene() const { return m_scene; }
  NxControllerManager* GetControllerManager() const { return m_controllerManager; }
  float GetTotalTime() const { return m_totalTime; }
  float GetAccumulator() const { return m_accumulator; }
  uint32_t GetActorTableSize() const { return uint32_t(m_actors.size()); }
  CPskActorNX* GetActorEntry(uint32_t index) const {
    return index < m_actors.size() ? m_actors[index] : nullptr;
  }
  const std::vector<CPskActorNX*>& GetDynamicActors() const { return m_dynamicActors; }
  // Called by CPskActorNX::Release: empties the entries of the actor.
  void ForgetActor(CPskActorNX* actor);
  // Called by CPskMaterialNX::Release at its last reference.
  void ForgetMaterial(CPskMaterialNX* material);
  // Every character controller re-reads the static scene.
  void ReportSceneChanged();
  // Joints and controllers of this back end, so they can be detached when the scene goes away.
  void RegisterJoint(CPskJointNX* joint) { m_joints.push_back(joint); }
  void ForgetJoint(CPskJointNX* joint);
  void RegisterController(CPskCharacterControllerNX* controller) { m_controllers.push_back(controller); }
  void ForgetController(CPskCharacterControllerNX* controller);
  // Called before a body is released: joints that use it can no longer be made.
  void ForgetJointBody(NxActor* actor);
  const std::vector<CPskJointNX*>& GetJoints() const { return m_joints; }

 protected:
  // Only Release deletes; a derived layer (a test's scripted rays) may wrap it.
  ~CPskMainNX() override;

 private:
  // Joints and controllers lose their platform objects, which belong to the scene.
  void DetachJointsAndControllers();

  mutable std::shared_mutex m_sceneLock;
  std::unique_ptr<CBaseText> m_texts;
  float m_totalTime = 0;
  float m_accumulator = 0;
  NxPhysicsSDK* m_sdk = nullptr;
  NxScene* m_scene = nullptr;
  CMatVector3 m_gravity;
  NxControllerManager* m_controllerManager = nullptr;
  CPskAllocatorNX* m_allocator = nullptr;
  std::vector<CPskActorNX*> m_actors;                  // creation order; null for released actors
  std::vector<CPskActorNX*> m_dynamicActors;           // null entries are reused
  std::map<std::string, CPskMaterialNX*> m_materials;  // by lower-cased name
  std::vector<CPskJointNX*> m_joints;
  std::vector<CPskCharacterControllerNX*> m_controllers;
};

// The back end's module pointer: set when start-up succeeded, cleared at destruction.
extern CPskMainNX* g_pPskMainNX;

// The embedded start-up texts as a text table: caption (id 0) and message (id 1) in seven languages.
std::vector<uint8_t> PskBuildStartupTexts();

// Conversions between the game's row-vector poses and the platform's column form.
NxMat33 PskToNx(const CMatMatrix33& rows);
CMatMatrix33 PskFromNx(const NxMat33& m);
NxMat34 PskToNx(const CMatMatrix43& pose);
CMatMatrix43 PskFromNx(const NxMat34& pose);
inline NxVec3 PskToNx(const CMatVector3& v) { return NxVec3{v.x, v.y, v.z}; }
inline CMatVector3 PskFromNx(const NxVec3& v) { return CMatVector3(v.x, v.y, v.z); }

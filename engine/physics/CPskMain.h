// The one physics service of the game: materials, bodies, joints, triangle meshes and walking capsules in
// a single scene, stepped once per frame, and the ray casts for line of sight and line of fire.
#pragma once

#include <cstdint>
#include <string>

#include "code_shared/base/CMatMatrix43.h"
#include "code_shared/base/CMatVector3.h"

class CPskMaterial;
class CPskActorLayout;
class CPskActor;
class CPskTriangleMesh;
class CPskSphericalJoint;
class CPskRevoluteJoint;
class CPskPrismaticJoint;
class CPskPointOnLineJoint;
class CPskCharacterController;
class CPskRayFilter;
struct CPskControllerDesc;
struct CPskRaycastHit;
struct CPskSurfaceHit;

class CPskMain {
 public:
  // Creates the back end with the gravity vector (world units per second squared). The result is never
  // null: check IsInitialized, and on failure show GetErrorMessage under GetErrorCaption and call Release.
  // Safe to call on the pre-loader thread; storing the result in g_pPskMain is the caller's.
  static CPskMain* Create(const CMatVector3& gravity);

  // Destroys the object (the deleting destructor of the design).
  virtual void Release() = 0;
  // Advances the world by dt seconds in fixed steps of 1/60 s; the remainder carries to the next call.
  virtual void Simulate(float dt) = 0;
  // Sets the bounce threshold (relative speed below which contacts do not bounce).
  virtual void SetParameter(float value) = 0;
  // Throws the scene away and builds an empty one; materials survive with their indices.
  virtual void ResetScene() = 0;

  // The registered material of that name (any letter case) with one more reference, or a new one.
  virtual CPskMaterial* CreateMaterial(const std::string& name) = 0;
  virtual CPskMaterial* GetMaterialByIndex(uint16_t index) = 0;
  // No reference is taken. Null when no material of that name is registered.
  virtual CPskMaterial* GetMaterial(const std::string& name) = 0;

  // group 10 means group 1 for a dynamic layout and group 0 for a static one.
  virtual CPskActorLayout* CreateActorLayout(const std::string& name, bool isStatic, bool kinematic,
                                             int group) = 0;
  // Null when the layout cannot be turned into a body.
  virtual CPskActor* CreateActor(CPskActorLayout* layout, const CMatMatrix43& pose) = 0;
  // Reads a cooked mesh of size bytes. The wrapper is returned even when the data is refused.
  virtual CPskTriangleMesh* CreateTriangleMesh(const void* data, uint32_t size) = 0;
  // An infinite static plane {p : dot(n, p) = d} in group 0; no handle is kept.
  virtual void CreateStaticActor(float d, float nx, float ny, float nz, CPskMaterial* material) = 0;

  virtual CPskSphericalJoint* CreateSphericalJoint() = 0;
  virtual CPskRevoluteJoint* CreateRevoluteJoint() = 0;
  virtual CPskPrismaticJoint* CreatePrismaticJoint() = 0;
  virtual CPskPointOnLineJoint* CreatePointOnLineJoint() = 0;
  virtual CPskCharacterController* CreateCharacterController(const CPskControllerDesc& desc,
                                                             const CMatVector3& position,
                                                             int heightIndex) = 0;

  // Rays (see CPskRaycastHit.h for the results): origin, unit direction, bit g of groupMask tests shapes of
  // collision group g, length is the maximum hit distance, staticOnly leaves dynamic bodies out. The filtered
  // forms see every hit and keep the closest whose material flags match: ((flags & mask) == (bits & mask)) ==
  // expectedMatch.
  virtual CPskRaycastHit RaycastFiltered(const CMatVector3& origin, const CMatVector3& direction,
                                         uint32_t groupMask, float length, bool staticOnly, uint32_t bits,
                                         uint32_t mask, bool expectedMatch, CPskRayFilter* filter) = 0;
  virtual CPskRaycastHit Raycast(const CMatVector3& origin, const CMatVector3& direction, uint32_t groupMask,
                                 float length, bool staticOnly) = 0;
  // Whether RaycastFiltered would find a hit; may stop at the first hit it keeps.
  virtual bool IsRayBlockedFiltered(const CMatVector3& origin, const CMatVector3& direction,
                                    uint32_t groupMask, float length, bool staticOnly, uint32_t bits,
                                    uint32_t mask, bool expectedMatch, CPskRayFilter* filter);
  // Stays the same for as long as every ray of the groups meets what it met before (no shape of theirs added,
  // moved or removed, no material created or released), and never comes back once it has changed. Without
  // a way to know, a new number each time.
  virtual uint64_t GetRayRevision(uint32_t groupMask);
  virtual CPskSurfaceHit RaycastSurfaceFiltered(const CMatVector3& origin, const CMatVector3& direction,
                                                uint32_t groupMask, float length, bool staticOnly,
                                                uint32_t bits, uint32_t mask, bool expectedMatch) = 0;
  virtual CPskSurfaceHit RaycastSurface(const CMatVector3& origin, const CMatVector3& direction,
                                        uint32_t groupMask, float length, bool staticOnly) = 0;
  // shapeKinds: 1 static, 2 dynamic, 3 both. Any collision group.
  virtual bool OverlapSphere(const CMatVector3& centre, float radius, int shapeKinds) = 0;

  virtual void SetGroupCollision(int group1, int group2, bool enable) = 0;
  virtual bool GetGroupCollision(int group1, int group2) = 0;
  // Not available in this build: remote debugging would connect to any host named to it. Does nothing.
  virtual void ConnectRemoteDebugger(const std::string& host) = 0;

  bool IsInitialized() const { return m_initialized; }
  const std::u16string& GetErrorMessage() const { return m_errorMessage; }
  const std::u16string& GetErrorCaption() const { return m_errorCaption; }

 protected:
  CPskMain() = default;
  virtual ~CPskMain() = default;
  CPskMain(const CPskMain&) = delete;
  CPskMain& operator=(const CPskMain&) = delete;

  bool m_initialized = false;
  std::u16string m_errorMessage;
  std::u16string m_errorCaption = u"Error";
};

// The engine-wide physics pointer: null before the pre-loader has stored the object and after Release.
extern CPskMain* g_pPskMain;

// When start-up failed, shows the object's message under its caption in a message box and answers true.
bool PskReportStartupFailure(const CPskMain& physics);

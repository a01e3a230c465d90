/*
 * Runs the physics world on the PhysX SDK: it starts the SDK, owns the scene, the materials and
 * the controller manager, steps time and answers ray and overlap queries. The wrapper objects made
 * for actors, joints and walking capsules are kept on lists, so that a scene reset or shutdown can
 * cut them off from platform objects about to vanish. Stepping, resetting and creating bodies,
 * materials or capsules hold the scene lock for writing, while ray and overlap queries share it
 * for reading. If the SDK does not start, there is no scene, the error texts are filled in and
 * queries find nothing.
 */
#include "engine/physics/nx/CPskMainNX.h"

#include <algorithm>
#include <cstdlib>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseMemoryStreamOut.h"
#include "code_shared/base/CBaseString.h"
#include "engine/physics/CPskRaycastHit.h"
#include "engine/physics/nx/CPskActorLayoutNX.h"
#include "engine/physics/nx/CPskActorNX.h"
#include "engine/physics/nx/CPskCharacterControllerNX.h"
#include "engine/physics/nx/CPskJointNX.h"
#include "engine/physics/nx/CPskMaterialNX.h"
#include "engine/physics/nx/CPskMemoryReadBufferNX.h"
#include "engine/physics/nx/CPskNxRayCallback.h"
#include "engine/physics/nx/CPskTriangleMeshNX.h"

namespace {
// Counts the write guards this thread holds, whichever mutex they were given, so the scheme relies
// on a thread using one scene lock at a time.
thread_local int t_sceneWriteDepth = 0;
}  // namespace

// A std::shared_mutex must not be locked twice by one thread, so only the outermost guard locks
// it. A nested guard takes the depth from 1 to 2 and leaves the mutex alone; the destructors count
// back, and the step from 1 to 0 unlocks.
CPskSceneWriteGuard::CPskSceneWriteGuard(std::shared_mutex& lock) : m_lock(lock) {
  if (t_sceneWriteDepth++ == 0) m_lock.lock();
}

CPskSceneWriteGuard::~CPskSceneWriteGuard() {
  if (--t_sceneWriteDepth == 0) m_lock.unlock();
}

// A thread holding the write lock would block on itself if it asked for the shared one. In that
// case m_lock stays null, and the destructor has nothing to unlock.
CPskSceneReadGuard::CPskSceneReadGuard(std::shared_mutex& lock)
    : m_lock(t_sceneWriteDepth > 0 ? nullptr : &lock) {
  if (m_lock) m_lock->lock_shared();
}

CPskSceneReadGuard::~CPskSceneReadGuard() {
  if (m_lock) m_lock->unlock_shared();
}

// Set at the end of a successful start only, and cleared by the destructor of the object it points
// to.
CPskMainNX* g_pPskMainNX = nullptr;

namespace {

// A build setting of ours, in the 36-character form the interface expects.
constexpr const char* kApplicationId = "6e1f3a2c-9b47-4d15-8c0e-7a52d94be310";

// Hints ask the platform which fields to fill; the flags of a hit tell which ones it did fill, and
// the full queries check them before reading.
constexpr uint32_t kRayFullHints =
    NX_RAYCAST_SHAPE | NX_RAYCAST_IMPACT | NX_RAYCAST_NORMAL | NX_RAYCAST_DISTANCE | NX_RAYCAST_MATERIAL;
// The impact point is not asked for, since a surface hit is filled without a position.
constexpr uint32_t kRaySurfaceFilteredHints =
    NX_RAYCAST_SHAPE | NX_RAYCAST_NORMAL | NX_RAYCAST_DISTANCE | NX_RAYCAST_MATERIAL;
constexpr uint32_t kRaySurfaceHints =
    NX_RAYCAST_SHAPE | NX_RAYCAST_NORMAL | NX_RAYCAST_DISTANCE | NX_RAYCAST_MATERIAL;

// One language of the table built by PskBuildStartupTexts, where the caption becomes text 0 and
// the message text 1.
struct StartupText {
  const char* code;
  const char16_t* caption;
  const char16_t* message;
};

// Spanish and Russian keep their no-break spaces; the Russian caption starts and ends with Latin letters.
const StartupText kStartupTexts[] = {
    {"eng", u"Error",
     u"Failed to initialize NVIDIA PhysX SDK. Please ensure that you've installed the latest NVIDIA PhysX "
     u"driver."},
    {"ger", u"Fehler",
     u"NVIDIA PhysX SDK konnte nicht initialisiert werden. Bitte installieren sie die aktuellen NVIDIA PhysX "
     u"Systemtreiber."},
    {"fra", u"Erreur",
     u"L'initialisation du SDK PhysX de NVIDIA a échoué. Veuillez vérifier que le pilote NVIDIA PhysX le "
     u"plus "
     u"récent est installé."},
    {"spa", u"Error",
     u"Fallo al inicializar\u00A0NVIDIA PhysX SDK.\u00A0Asegúrate de que tienes instalado el controlador más "
     u"reciente de\u00A0NVIDIA PhysX."},
    {"ita", u"Errore",
     u"Impossibile inizializzare SDK NVIDIA PhysX. Assicurarsi che i driver NVIDIA PhysX più aggiornati "
     u"siano "
     u"installati."},
    {"rus", u"O\u0448\u0438\u0431\u043Aa",
     u"Ошибка инициализации\u00A0NVIDIA PhysX SDK. Проверьте, установили ли вы последнюю версию драйвера для "
     u"NVIDIA PhysX."},
    {"cze", u"Závada",
     u"Inicializace NVIDIA PhysX SDK selhala. Zajistěte, že máte nainstalovaný nejnovější ovladač NVIDIA "
     u"PhysX."},
};

// userData is a bare void pointer, so the cast is valid only if it was stored as a CPskMaterial
// pointer and not as one to a derived type. The result is null when the scene has no material at
// the index or the material has no user data.
CPskMaterial* MaterialOf(const NxScene& scene, uint16_t index) {
  const NxMaterial* m = scene.getMaterialFromIndex(index);
  return m ? static_cast<CPskMaterial*>(m->userData) : nullptr;
}

NxShapesType ShapeKinds(bool staticOnly) { return staticOnly ? NX_STATIC_SHAPES : NX_ALL_SHAPES; }

NxRay MakeRay(const CMatVector3& origin, const CMatVector3& direction) {
  return NxRay{PskToNx(origin), PskToNx(direction)};
}

}  // namespace

// --- Poses ----------------------------------------------------------------------------------------

NxMat33 PskToNx(const CMatMatrix33& rows) {
  // Row r of the game's matrix is the image of axis r, which is column r of the platform's.
  NxMat33 m;
  // Row 0 = (1, 2, 3) lands in m[0][0], m[1][0] and m[2][0]. Copying row to row instead would give
  // the transpose, which for a rotation is its inverse.
  for (int r = 0; r < 3; ++r) {
    m.m[0][r] = rows.row[r].x;
    m.m[1][r] = rows.row[r].y;
    m.m[2][r] = rows.row[r].z;
  }
  return m;
}

// The exact reverse: column r becomes row r again, so a matrix converted there and back is
// unchanged.
CMatMatrix33 PskFromNx(const NxMat33& m) {
  CMatMatrix33 rows;
  for (int r = 0; r < 3; ++r) rows.row[r] = CMatVector3(m.m[0][r], m.m[1][r], m.m[2][r]);
  return rows;
}

NxMat34 PskToNx(const CMatMatrix43& pose) {
  return NxMat34{PskToNx(pose.rotation), PskToNx(pose.translation)};
}
CMatMatrix43 PskFromNx(const NxMat34& pose) { return CMatMatrix43(PskFromNx(pose.M), PskFromNx(pose.t)); }

// --- Start-up texts -------------------------------------------------------------------------------

std::vector<uint8_t> PskBuildStartupTexts() {
  CBaseMemoryStreamOut blocks;
  std::vector<uint32_t> offsets;
  for (const StartupText& t : kStartupTexts) {
    // Read before the block is written, so it marks where the block starts. It counts from the
    // first block, not from the start of the table, so the first language has offset 0.
    offsets.push_back(blocks.Tell());
    blocks << uint32_t(0) << std::u16string(t.caption) << uint32_t(1) << std::u16string(t.message);
  }
  CBaseMemoryStreamOut table;
  // The third number is the count of languages, 7 here. A code and an offset for each follow, then
  // the blocks in the same order, so a new language needs only its entry in kStartupTexts.
  table << uint32_t(2) << uint32_t(1) << uint32_t(std::size(kStartupTexts));
  for (size_t i = 0; i < std::size(kStartupTexts); ++i)
    table << std::string(kStartupTexts[i].code) << offsets[i];
  table.Write(blocks.GetBuffer(), blocks.GetPosition());
  return std::vector<uint8_t>(table.GetBuffer(), table.GetBuffer() + table.GetPosition());
}

// --- Allocator ------------------------------------------------------------------------------------

void* CPskAllocatorNX::malloc(size_t size) { return std::malloc(size); }
void* CPskAllocatorNX::realloc(void* memory, size_t size) { return std::realloc(memory, size); }
void CPskAllocatorNX::free(void* memory) { std::free(memory); }

// --- Life -----------------------------------------------------------------------------------------

CPskMainNX::CPskMainNX(const CMatVector3& gravity, const std::string& languageCode) : m_gravity(gravity) {
  // The texts are prepared before the SDK is started because a failed start already needs them for
  // its message.
  const std::vector<uint8_t> block = PskBuildStartupTexts();
  CBaseMemoryStreamIn in(block.data(), uint32_t(block.size()), true, false);
  m_texts.reset(new CBaseText(in, languageCode));
  m_errorCaption = m_texts->GetText(0);

  NxPhysicsSDKDesc desc;
  desc.hwPageSize = 65536;
  desc.hwPageMax = 256;
  desc.hwConvexMax = 2048;
  desc.cookerThreadMask = 0;
  desc.flags = 3;
  desc.gpuHeapSize = 32;
  desc.meshCacheSize = 0xFFFFFFFF;
  NxSDKCreateError error = NXCE_NO_ERROR;
  m_sdk = NxCreatePhysicsSDK(NX_PHYSICS_SDK_VERSION, nullptr, nullptr, desc, &error, kApplicationId);
  m_initialized = m_sdk != nullptr;
  if (!m_sdk) {
    std::u16string line = u"\r\nCode: ";
    // A number in decimal is plain ASCII, so widening each char gives correct UTF-16; error 2 adds
    // the line "Code: 2" below the message.
    for (char c : std::to_string(int(error))) line += char16_t(c);
    m_errorMessage = m_texts->GetText(1) + line;
    return;
  }
  m_sdk->setParameter(NX_SKIN_WIDTH, 0.1f);
  m_sdk->setParameter(NX_DEFAULT_SLEEP_ENERGY, 0.2f);
  m_sdk->setParameter(NX_BOUNCE_THRESHOLD, -3.0f);
  m_scene = m_sdk->createScene(NxSceneDesc{PskToNx(m_gravity)});
  // Allows one substep of kStep per simulate call, which matches Simulate, where each call in the
  // loop passes exactly kStep.
  m_scene->setTiming(kStep, 1, NX_TIMESTEP_FIXED);
  m_allocator = new CPskAllocatorNX;
  m_controllerManager = NxCreateControllerManager(m_allocator);
  g_pPskMainNX = this;
}

CPskMainNX::~CPskMainNX() {
  CPskSceneWriteGuard guard(m_sceneLock);
  DetachJointsAndControllers();
  // Joints and capsules are not deleted here and may outlive this object; with m_main null, a
  // joint's destructor no longer calls back into it.
  for (CPskJointNX* joint : m_joints) joint->m_main = nullptr;
  for (CPskCharacterControllerNX* controller : m_controllers) controller->m_main = nullptr;
  m_joints.clear();
  m_controllers.clear();
  m_texts.reset();
  if (m_controllerManager) NxReleaseControllerManager(m_controllerManager);
  m_controllerManager = nullptr;
  delete m_allocator;
  m_allocator = nullptr;
  // Each release empties its own entry; copy first.
  const std::vector<CPskActorNX*> actors = m_actors;
  for (CPskActorNX* actor : actors)
    if (actor) actor->Release();
  m_actors.clear();
  // Deleted whatever references are still held, so a material pointer handed out earlier is dead
  // from here on. Bodies go before the materials, and the scene after them.
  for (auto& [name, material] : m_materials) delete material;
  m_materials.clear();
  if (m_sdk) {
    // The scene was created by the SDK and has to be released before it.
    if (m_scene) m_sdk->releaseScene(*m_scene);
    m_sdk->release();
  }
  m_scene = nullptr;
  m_sdk = nullptr;
  // Cleared only while it still points here, so that another back end put in its place stays
  // installed.
  if (g_pPskMain == this) g_pPskMain = nullptr;
  if (g_pPskMainNX == this) g_pPskMainNX = nullptr;
}

void CPskMainNX::Release() { delete this; }

// Capsules first move by the whole frame time, then the bodies advance in fixed steps and the
// cached poses are read back. Time that does not fill a step waits in m_accumulator: with 0.4 of a
// step left over and a frame of 2.3 steps, the sum is 2.7, so two steps run and 0.7 is carried on.
void CPskMainNX::Simulate(float dt) {
  CPskSceneWriteGuard guard(m_sceneLock);
  if (!m_scene) return;
  m_totalTime += dt;
  if (m_controllerManager)
    for (uint32_t i = 0; i < m_controllerManager->getNbControllers(); ++i)
      if (auto* c =
              static_cast<CPskCharacterControllerNX*>(m_controllerManager->getController(i)->getUserData()))
        c->Move(dt);
  m_accumulator += dt;
  // A frame of practically no time still makes one pass of zero length, and any waiting time stays
  // in the accumulator for a later frame.
  if (dt <= 0.000001f) {
    m_scene->simulate(0);
    m_scene->flushStream();
    m_scene->fetchResults(true);
  } else {
    while (m_accumulator >= kStep) {
      m_scene->simulate(kStep);
      m_scene->flushStream();
      // Waits for the step to finish; the results must be fetched before the next simulate call on
      // the same scene.
      m_scene->fetchResults(true);
      m_accumulator -= kStep;
    }
  }
  // Only after the last step, so that the cached poses are those of the end of this frame. Null
  // entries are slots left by released actors.
  for (CPskActorNX* actor : m_dynamicActors)
    if (actor) actor->RefreshPose();
  if (m_controllerManager) {
    // Must come before the positions are read back, otherwise the cached ones would lag behind the
    // platform's.
    m_controllerManager->updateControllers();
    for (uint32_t i = 0; i < m_controllerManager->getNbControllers(); ++i)
      if (auto* c =
              static_cast<CPskCharacterControllerNX*>(m_controllerManager->getController(i)->getUserData()))
        c->RefreshPosition();
  }
}

// Whatever its general name, this sets the bounce threshold, replacing the -3 of the start. The
// value belongs to the SDK, which a scene reset leaves in place.
void CPskMainNX::SetParameter(float value) {
  if (m_sdk) m_sdk->setParameter(NX_BOUNCE_THRESHOLD, value);
}

// Replaces the scene while the wrapper objects live on. Everything that points into the old scene
// is saved or detached before it is released, and only the materials are then built again;
// detached actors stay in m_actors, so the slot numbers still hold.
void CPskMainNX::ResetScene() {
  CPskSceneWriteGuard guard(m_sceneLock);
  if (!m_sdk) return;
  // The descriptions must be saved while the old platform materials still exist, since the new
  // ones are made from them.
  for (auto& [name, material] : m_materials) material->SaveAndDetach();
  m_accumulator = 0;
  // The old scene takes its bodies with it; actors their owners did not release no longer act.
  for (CPskActorNX* actor : m_actors)
    if (actor) actor->Detach();
  DetachJointsAndControllers();
  m_sdk->releaseScene(*m_scene);
  m_scene = m_sdk->createScene(NxSceneDesc{PskToNx(m_gravity)});
  uint32_t highest = 0;
  for (auto& [name, material] : m_materials) highest = std::max<uint32_t>(highest, material->GetIndex());
  // Sorts the materials by their old index, because shapes and hits refer to materials by number
  // and the order of creation therefore matters. Indices 1, 3 and 3 give four slots, of which 0
  // and 2 are empty and 3 holds two materials. With no materials there is a single empty slot.
  std::vector<std::vector<CPskMaterialNX*>> byIndex(highest + 1);
  for (auto& [name, material] : m_materials) byIndex[material->GetIndex()].push_back(material);
  for (auto& slot : byIndex)
    for (CPskMaterialNX* material : slot) material->Attach(m_scene->createMaterial(material->GetSavedDesc()));
}

// --- Materials ------------------------------------------------------------------------------------

CPskMaterial* CPskMainNX::CreateMaterial(const std::string& name) {
  CPskSceneWriteGuard guard(m_sceneLock);
  if (!m_scene) return nullptr;
  // Names are matched without regard to case: "Metal" and "metal" share one material, which keeps
  // the spelling it was first created with.
  std::string key = name;
  ToLower(key);
  auto it = m_materials.find(key);
  if (it != m_materials.end()) {
    // Each repeated creation adds a reference.
    it->second->AddReference();
    return it->second;
  }
  NxMaterial* nx = m_scene->createMaterial(NxMaterialDesc{});
  if (!nx) return nullptr;
  auto* material = new CPskMaterialNX(*this, name, nx);
  m_materials.emplace(key, material);
  return material;
}

CPskMaterial* CPskMainNX::GetMaterialByIndex(uint16_t index) {
  for (auto& [name, material] : m_materials)
    if (material->GetIndex() == index) return material;
  return nullptr;
}

// Unlike CreateMaterial, a lookup adds no reference and makes nothing, so an unknown name gives
// null.
CPskMaterial* CPskMainNX::GetMaterial(const std::string& name) {
  std::string key = name;
  ToLower(key);
  auto it = m_materials.find(key);
  return it == m_materials.end() ? nullptr : it->second;
}

void CPskMainNX::ForgetMaterial(CPskMaterialNX* material) {
  CPskSceneWriteGuard guard(m_sceneLock);
  for (auto it = m_materials.begin(); it != m_materials.end(); ++it) {
    // Searched by pointer, as the keys are lower-cased names. The loop has to stop after the
    // erase, which invalidates the iterator.
    if (it->second == material) {
      m_materials.erase(it);
      break;
    }
  }
  if (m_scene && material->GetNxMaterial()) m_scene->releaseMaterial(*material->GetNxMaterial());
}

// --- Bodies ---------------------------------------------------------------------------------------

CPskActorLayout* CPskMainNX::CreateActorLayout(const std::string& name, bool isStatic, bool kinematic,
                                               int group) {
  // Group 10 asks for the default: 0 for a static body and 1 for any other, kinematic ones
  // included.
  if (group == 10) group = isStatic ? 0 : 1;
  return new CPskActorLayoutNX(m_sdk, name, isStatic, kinematic, uint16_t(group));
}

CPskActor* CPskMainNX::CreateActor(CPskActorLayout* layout, const CMatMatrix43& pose) {
  CPskSceneWriteGuard guard(m_sceneLock);
  // A layout that does not come from this back end fails the cast and gives no actor.
  auto* nxLayout = dynamic_cast<CPskActorLayoutNX*>(layout);
  if (!nxLayout || !m_scene) return nullptr;
  NxActor* nx = m_scene->createActor(nxLayout->BuildDesc(pose));
  if (!nx) return nullptr;
  const uint16_t group = nxLayout->GetShapes().group;
  nx->setGroup(group);
  // Ray hits report the group of the shape, not of the body, so it has to be set on every shape as
  // well.
  for (uint32_t i = 0; i < nx->getNbShapes(); ++i) nx->getShapes()[i]->setGroup(group);
  // The size before the push_back below is the slot the actor will get, so nothing in between may
  // add to m_actors.
  auto* actor =
      new CPskActorNX(nx, this, uint32_t(m_actors.size()), nxLayout->IsStatic(), nxLayout->IsKinematicBody());
  actor->SetPosition(pose.translation);
  actor->SetOrientation(pose.rotation);
  if (nxLayout->IsStatic()) {
    // The capsule controllers keep a cache of nearby geometry and would not notice a new static
    // body without being told.
    ReportSceneChanged();
  } else {
    // Reuses the slot of a released actor, so this list grows only when no gap is left. m_actors
    // has no such reuse, as its slot numbers are stored in the actors.
    auto free = std::find(m_dynamicActors.begin(), m_dynamicActors.end(), nullptr);
    if (free != m_dynamicActors.end())
      *free = actor;
    else
      m_dynamicActors.push_back(actor);
  }
  m_actors.push_back(actor);
  return actor;
}

// Entries are set to null and not erased, because erasing one would shift the others away from
// their stored index. It also lets a loop over the list go on when an actor is released.
void CPskMainNX::ForgetActor(CPskActorNX* actor) {
  if (actor->m_index < m_actors.size() && m_actors[actor->m_index] == actor)
    m_actors[actor->m_index] = nullptr;
  for (CPskActorNX*& entry : m_dynamicActors)
    if (entry == actor) entry = nullptr;
}

void CPskMainNX::ReportSceneChanged() {
  if (!m_controllerManager) return;
  for (uint32_t i = 0; i < m_controllerManager->getNbControllers(); ++i)
    m_controllerManager->getController(i)->reportSceneChanged();
}

CPskTriangleMesh* CPskMainNX::CreateTriangleMesh(const void* data, uint32_t size) {
  if (!m_sdk) return nullptr;
  // Unlike a bare pointer walk, the buffer knows the size: a short or malformed block gives no mesh.
  CPskMemoryReadBufferNX in(data, size);
  return new CPskTriangleMeshNX(m_sdk, m_sdk->createTriangleMesh(in));
}

// Adds an endless plane straight to the scene; normal (0, 1, 0) with d = 0 is the ground at height
// zero. No wrapper or list entry is made, so the plane lasts as long as the scene and has to be
// added again after ResetScene.
void CPskMainNX::CreateStaticActor(float d, float nx, float ny, float nz, CPskMaterial* material) {
  CPskSceneWriteGuard guard(m_sceneLock);
  if (!m_scene) return;
  NxShapeDesc plane;
  plane.type = NX_SHAPE_PLANE;
  plane.planeNormal = NxVec3{nx, ny, nz};
  plane.planeD = d;
  plane.group = 0;
  // Without a material of this back end, the description keeps its default index.
  if (auto* m = dynamic_cast<CPskMaterialNX*>(material)) plane.materialIndex = m->GetIndex();
  NxActorDesc desc;
  desc.group = 0;
  desc.shapes.push_back(plane);
  m_scene->createActor(desc);
}

// --- Joints and walking capsules ------------------------------------------------------------------

CPskSphericalJoint* CPskMainNX::CreateSphericalJoint() {
  // The new joint has only a description and registers itself with this object; it becomes live
  // with the first Recreate that succeeds.
  return m_scene ? new CPskSphericalJointNX(this) : nullptr;
}
CPskRevoluteJoint* CPskMainNX::CreateRevoluteJoint() {
  return m_scene ? new CPskRevoluteJointNX(this) : nullptr;
}
CPskPrismaticJoint* CPskMainNX::CreatePrismaticJoint() {
  return m_scene ? new CPskPrismaticJointNX(this) : nullptr;
}
CPskPointOnLineJoint* CPskMainNX::CreatePointOnLineJoint() {
  return m_scene ? new CPskPointOnLineJointNX(this) : nullptr;
}

// A constructor cannot return a failure, so the controller is built first and then asked whether
// it is live; the caller gets either a working one or null.
CPskCharacterController* CPskMainNX::CreateCharacterController(const CPskControllerDesc& desc,
                                                               const CMatVector3& position, int heightIndex) {
  CPskSceneWriteGuard guard(m_sceneLock);
  auto* controller = new CPskCharacterControllerNX(this, desc, position, heightIndex);
  if (controller->IsLive()) return controller;
  delete controller;
  return nullptr;
}

// Called from the joint's destructor, so m_joints must not be walked while joints are being
// deleted. A joint that is not listed changes nothing.
void CPskMainNX::ForgetJoint(CPskJointNX* joint) {
  m_joints.erase(std::remove(m_joints.begin(), m_joints.end(), joint), m_joints.end());
}

void CPskMainNX::ForgetController(CPskCharacterControllerNX* controller) {
  m_controllers.erase(std::remove(m_controllers.begin(), m_controllers.end(), controller),
                      m_controllers.end());
}

// Each joint using this body drops it and can no longer be recreated with it; the others are left
// as they are.
void CPskMainNX::ForgetJointBody(NxActor* actor) {
  for (CPskJointNX* joint : m_joints) joint->ForgetActor(actor);
}

// The lists themselves are kept, so after a reset the same joints and capsules still hear of later
// changes.
void CPskMainNX::DetachJointsAndControllers() {
  for (CPskJointNX* joint : m_joints) joint->Detach();
  for (CPskCharacterControllerNX* controller : m_controllers) controller->Detach();
}

// --- Queries --------------------------------------------------------------------------------------

CPskRaycastHit CPskMainNX::RaycastFiltered(const CMatVector3& origin, const CMatVector3& direction,
                                           uint32_t groupMask, float length, bool staticOnly, uint32_t bits,
                                           uint32_t mask, bool expectedMatch, CPskRayFilter* filter) {
  CPskSceneReadGuard guard(m_sceneLock);
  if (!m_scene) return CPskRaycastHit(false);
  // The callback is shown every shape along the ray and keeps the best one that passes the filter.
  // A closest-shape query would not do, since the nearest shape may be one the filter rejects.
  CPskNxRayCallback report(expectedMatch, m_scene, length, bits, mask, filter);
  m_scene->raycastAllShapes(MakeRay(origin, direction), report, ShapeKinds(staticOnly), groupMask, length,
                            kRayFullHints);
  const NxRaycastHit& best = report.GetBest();
  if (!best.shape) return CPskRaycastHit(false);
  CPskRaycastHit hit(true);
  hit.m_distance = (best.flags & NX_RAYCAST_DISTANCE) ? best.distance : 0.0f;
  if (best.flags & NX_RAYCAST_IMPACT) hit.m_position = PskFromNx(best.worldImpact);
  hit.m_normal = (best.flags & NX_RAYCAST_NORMAL) ? PskFromNx(best.worldNormal) : CMatVector3(0, 1, 0);
  hit.m_shapeGroup = best.shape->getGroup();
  hit.m_materialId = report.GetMaterialId();
  hit.m_materialIndex = best.materialIndex;
  // As with materials, the pointer must have been stored as a CPskActor pointer for this cast to
  // hold.
  hit.m_userObject = static_cast<CPskActor*>(best.shape->getActor().userData);
  return hit;
}

bool CPskMainNX::IsRayBlockedFiltered(const CMatVector3& origin, const CMatVector3& direction,
                                      uint32_t groupMask, float length, bool staticOnly, uint32_t bits,
                                      uint32_t mask, bool expectedMatch, CPskRayFilter* filter) {
  CPskSceneReadGuard guard(m_sceneLock);
  if (!m_scene) return false;
  CPskNxRayCallback report(expectedMatch, m_scene, length, bits, mask, filter);
  // One accepted hit settles the answer, so the search need not go on to find the nearest.
  report.StopAtFirst();
  // Only whether some hit is kept is read: a shape surely crossed need not be tested for its exact point.
  m_scene->raycastAllShapes(MakeRay(origin, direction), report, ShapeKinds(staticOnly), groupMask, length,
                            kRayFullHints | NX_RAYCAST_ANY_HIT);
  return report.GetBest().shape != nullptr;
}

uint64_t CPskMainNX::GetRayRevision(uint32_t groupMask) {
  CPskSceneReadGuard guard(m_sceneLock);
  // Without a scene the answer is 0.
  return m_scene ? m_scene->getRayRevision(groupMask) : 0;
}

CPskRaycastHit CPskMainNX::Raycast(const CMatVector3& origin, const CMatVector3& direction,
                                   uint32_t groupMask, float length, bool staticOnly) {
  CPskSceneReadGuard guard(m_sceneLock);
  if (!m_scene) return CPskRaycastHit(false);
  NxRaycastHit nx;
  // With no filter to ask, the platform can pick the nearest shape itself, and no callback is
  // needed.
  NxShape* shape = m_scene->raycastClosestShape(MakeRay(origin, direction), ShapeKinds(staticOnly), nx,
                                                groupMask, length, kRayFullHints);
  if (!shape) return CPskRaycastHit(false);
  CPskRaycastHit hit(true);
  hit.m_distance = (nx.flags & NX_RAYCAST_DISTANCE) ? nx.distance : 0.0f;
  if (nx.flags & NX_RAYCAST_IMPACT) hit.m_position = PskFromNx(nx.worldImpact);
  hit.m_normal = (nx.flags & NX_RAYCAST_NORMAL) ? PskFromNx(nx.worldNormal) : CMatVector3(0, 1, 0);
  hit.m_shapeGroup = shape->getGroup();
  // A shape whose material has no wrapper leaves m_materialId at the value the hit was constructed
  // with.
  if (const CPskMaterial* material = MaterialOf(*m_scene, nx.materialIndex))
    hit.m_materialId = material->m_userId;
  hit.m_materialIndex = nx.materialIndex;
  hit.m_userObject = static_cast<CPskActor*>(shape->getActor().userData);
  return hit;
}

CPskSurfaceHit CPskMainNX::RaycastSurfaceFiltered(const CMatVector3& origin, const CMatVector3& direction,
                                                  uint32_t groupMask, float length, bool staticOnly,
                                                  uint32_t bits, uint32_t mask, bool expectedMatch) {
  CPskSceneReadGuard guard(m_sceneLock);
  if (!m_scene) return CPskSurfaceHit(false);
  // The same search as RaycastFiltered but without a caller's filter object; only the bit test
  // decides what is kept.
  CPskNxRayCallback report(expectedMatch, m_scene, length, bits, mask, nullptr);
  m_scene->raycastAllShapes(MakeRay(origin, direction), report, ShapeKinds(staticOnly), groupMask, length,
                            kRaySurfaceFilteredHints);
  const NxRaycastHit& best = report.GetBest();
  if (!best.shape) return CPskSurfaceHit(false);
  CPskSurfaceHit hit(true);
  hit.m_distance = (best.flags & NX_RAYCAST_DISTANCE) ? best.distance : 0.0f;
  hit.m_normal = (best.flags & NX_RAYCAST_NORMAL) ? PskFromNx(best.worldNormal) : CMatVector3(0, 1, 0);
  hit.m_shapeGroup = best.shape->getGroup();
  hit.m_materialId = report.GetMaterialId();
  return hit;
}

CPskSurfaceHit CPskMainNX::RaycastSurface(const CMatVector3& origin, const CMatVector3& direction,
                                          uint32_t groupMask, float length, bool staticOnly) {
  CPskSceneReadGuard guard(m_sceneLock);
  if (!m_scene) return CPskSurfaceHit(false);
  NxRaycastHit nx;
  NxShape* shape = m_scene->raycastClosestShape(MakeRay(origin, direction), ShapeKinds(staticOnly), nx,
                                                groupMask, length, kRaySurfaceHints);
  if (!shape) return CPskSurfaceHit(false);
  CPskSurfaceHit hit(true);
  // Distance and normal are read without a look at the flags, so kRaySurfaceHints has to go on
  // asking for both.
  hit.m_distance = nx.distance;
  hit.m_normal = PskFromNx(nx.worldNormal);
  hit.m_shapeGroup = shape->getGroup();
  if (const CPskMaterial* material = MaterialOf(*m_scene, nx.materialIndex))
    hit.m_materialId = material->m_userId;
  return hit;
}

bool CPskMainNX::OverlapSphere(const CMatVector3& centre, float radius, int shapeKinds) {
  CPskSceneReadGuard guard(m_sceneLock);
  // The number is cast to the platform's bit set, in which 1 is static, 2 dynamic and 3 both;
  // other values are turned away before the cast.
  if (!m_scene || shapeKinds < 1 || shapeKinds > 3) return false;
  // All 32 group bits are set, so no group is left out.
  return m_scene->checkOverlapSphere(PskToNx(centre), radius, NxShapesType(shapeKinds), 0xFFFFFFFFu);
}

void CPskMainNX::SetGroupCollision(int group1, int group2, bool enable) {
  // The range is checked before the numbers are narrowed to 16 bits, where 65536 would turn into
  // group 0 and -1 into 65535. Valid groups are 0 to 31; a call with any other changes nothing.
  if (!m_scene || group1 < 0 || group1 >= 32 || group2 < 0 || group2 >= 32) return;
  m_scene->setGroupCollisionFlag(uint16_t(group1), uint16_t(group2), enable);
}

// False can mean that the pair does not collide, that a group is out of range or that there is no
// scene.
bool CPskMainNX::GetGroupCollision(int group1, int group2) {
  if (!m_scene || group1 < 0 || group1 >= 32 || group2 < 0 || group2 >= 32) return false;
  return m_scene->getGroupCollisionFlag(uint16_t(group1), uint16_t(group2));
}

// Remote debugging would open a connection to whatever host is named; this build has none.
void CPskMainNX::ConnectRemoteDebugger(const std::string&) {}

// The render list of one view: once per frame it culls scene nodes against the camera, gives each visible
// node an object record with its own render context, lets the node add one render item per sub-mesh and
// material, gathers the frame's point and spot lights and fog volumes, picks for every record its eight
// best lights and its nearest fog volume, sorts the items into five lists and draws them pass by pass.
//
// Lists: 0 opaque (sorted), 1 opaque and not shadowed (insertion order), 2 blend mode 1, 3 every other
// blended item, 4 glow (blend mode 5). A list draws as one without a shadow renderer.
#pragma once

#include <cstdint>
#include <vector>

#include "code_shared/base/CMatBox.h"
#include "code_shared/base/CMatMatrix43.h"
#include "code_shared/base/CMatPlane.h"
#include "code_shared/base/CMatVector3.h"
#include "engine/display/CDspContext.h"
#include "engine/display/CDspLight.h"
#include "engine/display/CDspViewFrustum.h"
#include "engine/display/FogVolume.h"
#include "engine/scene/CScnShadowVolumeGenerator.h"

struct CDspLayerRecord;
class CDspMaterial;
class CDspMaterialDynamicData;
class CDspMesh;
class CDspView;
class CScnNode;
class CScnShadowVolumeRenderer;
class CScnStencilShadows;
struct CDspSkinningPalette;

// Record flag bits.
enum : uint32_t {
  kScnRecordSelectLights = 0x1,
  kScnRecordNotShadowed = 0x2,
  kScnRecordSelectFog = 0x4,  // also what pass 4 draws
  kScnRecordBlended = 0x8,    // what pass 7 draws
};

struct CScnObjectRecord {
  CMatMatrix43 transform;
  CMatBox box{{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}};
  CDspContext context;
  float distance;
  uint32_t flags;
  CScnNode* node;
};

// The three words copied into a record's context before its item draws: the skinning palette entry, a
// reserved word and the sub-mesh parameters.
struct CScnItemData {
  const CDspSkinningPalette* palette = nullptr;
  uint32_t reserved = 0;
  const CDspLayerRecord* subMeshParameters = nullptr;
};

struct CScnRenderItem {
  CMatMatrix43 transform;
  CDspMesh* mesh = nullptr;
  const CDspSkinningPalette* firstData = nullptr;
  CDspMaterial* material = nullptr;
  CDspMaterialDynamicData* dynamicData = nullptr;
  uint32_t key = 0;
  float depth = 0.0f;
  CScnItemData data;
  CScnObjectRecord* record = nullptr;
};

class CScnList {
 public:
  static constexpr int kListCount = 5;
  static constexpr int kMaxLightsPerObject = CDspContext::kMaxLights;
  static constexpr uint32_t kModeNoWater = 0x1;
  static constexpr uint32_t kModeDirectionalShadowsOnly = 0x2;

  static constexpr uint32_t kMaxWorkers = 4;

  // With a renderer, min(workers, 4) stencil-shadow workers, worker i on ideal processor
  // idealProcessors[i] (-1 for none; no table: none for every worker).
  explicit CScnList(uint32_t capacity, CScnShadowVolumeRenderer* renderer = nullptr,
                    const int* idealProcessors = nullptr, uint32_t workerCount = 1);
  // The workers the world view asks for on a machine with this many processors: 4 from 6, 1 below 3, else 2.
  static uint32_t WorkersFor(int processorCount);
  ~CScnList();
  CScnList(const CScnList&) = delete;
  CScnList& operator=(const CScnList&) = delete;

  void SetModeFlag(uint32_t bits, bool on) { m_mode = on ? m_mode | bits : m_mode & ~bits; }
  uint32_t GetMode() const { return m_mode; }
  void SetMaxDistance(float distance) { m_maxDistance = distance; }
  float GetMaxDistance() const { return m_maxDistance; }

  void BeginFrame(const CDspView& view, float time1, float time2);
  // The default context of records given none; its three per-item words are cleared.
  void SetContext(const CDspContext& context);
  // True when the node was recorded. A hidden node, one beyond the drawing distance or outside the
  // frustum, a water node while water is left out, and any node once every record is used, are not.
  bool AddNode(CScnNode* node, CDspContext* context);
  void AddRenderItem(CDspMaterial* material, CScnObjectRecord* record, CDspMesh* mesh,
                     CDspMaterialDynamicData* dynamicData, const CScnItemData* data);
  void AddPointLight(const CDspLight& light);
  void AddSpotLight(const CDspSpotLight& light);
  void AddFogVolume(const FogVolume& volume);
  // A ready-made volume for this frame, unless its mesh's box is outside the camera frustum.
  bool AddPreparedItem(const CScnShadowVolumeRecord& record);
  void EndCollect();
  // Called at the end of every collection, before any pass draws; the effects bridge, while it exists,
  // unlocks its per-frame vertex buffer there (a hook, so that programs without the bridge need not link it).
  static void SetEndCollectHook(void (*hook)());

  // Appends the first count lights that reach the box, in rank order.
  void GetLights(std::vector<CDspSpotLight>& out, const CMatBox& box, uint32_t count);
  void SelectLights(CDspContext& context, const CMatBox& box);
  void SelectFogVolumes(CDspContext& context, const CMatBox& box);

  // Draws what belongs to the view's pass number.
  void RenderPass(CDspView& view);

  // Whether the stored light reaches the box (sphere against box, then its cone planes).
  bool LightReaches(uint32_t light, const CMatBox& box) const;

  uint32_t GetCapacity() const { return m_capacity; }
  int GetRecordCount() const { return m_recordCount; }
  const CScnObjectRecord& GetRecord(int i) const { return m_records[i]; }
  const std::vector<CScnRenderItem>& GetList(int i) const { return m_lists[i]; }
  const std::vector<CDspSpotLight>& GetLights() const { return m_lights; }
  const std::vector<FogVolume>& GetFogVolumes() const { return m_fogVolumes; }
  const CMatPlane* GetLightPlanes(uint32_t light) const { return m_lightPlanes[light].planes; }
  const CDspContext& GetDefaultContext() const { return m_defaultContext; }
  float GetTime1() const { return m_time1; }
  float GetTime2() const { return m_time2; }
  const CMatVector3& GetCameraPosition() const { return m_cameraPosition; }
  uint32_t GetWorkerCount() const { return m_workerCount; }
  CScnStencilShadows* GetWorker(uint32_t i) const { return i < m_workerCount ? m_workers[i] : nullptr; }
  const std::vector<CScnNode*>& GetCasters(uint32_t worker) const { return m_casters[worker % kMaxWorkers]; }
  const std::vector<CScnShadowVolumeRecord>& GetVolumes() const { return m_volumes; }
  // The sun the workers are given: the default context's light direction with y = -2, normalised.
  CDspDirectionalLight MakeShadowLight() const;

 private:
  struct LightPlanes {
    CMatPlane planes[9];
  };
  struct Candidate {
    float key;
    uint32_t index;
  };

  // The reaching lights ranked, at most count of them, in m_lightCandidates.
  void RankLights(const CMatBox& box, uint32_t count);
  void DrawItems(CDspView& view, const std::vector<CScnRenderItem>& items, int filter);
  void ShadowStep(CDspView& view);

  CScnObjectRecord* m_records;
  uint32_t m_capacity;
  std::vector<CScnRenderItem> m_lists[kListCount];
  std::vector<CDspSpotLight> m_lights;
  std::vector<LightPlanes> m_lightPlanes;
  std::vector<FogVolume> m_fogVolumes;
  std::vector<CMatBox> m_fogBoxes;  // each volume's world box, made once when it is added
  std::vector<Candidate> m_lightCandidates;
  std::vector<Candidate> m_fogCandidates;
  CDspViewFrustum m_frustum;
  CMatVector3 m_cameraPosition;
  float m_time1 = 0.0f;
  float m_time2 = 0.0f;
  uint32_t m_mode = 0;
  int m_recordCount = 0;
  CDspContext m_defaultContext;
  float m_maxDistance = 10000.0f;
  CScnStencilShadows* m_workers[kMaxWorkers] = {};
  uint32_t m_workerCount = 0;
  CScnShadowVolumeRenderer* m_shadowRenderer = nullptr;
  std::vector<CScnNode*> m_casters[kMaxWorkers];
  uint32_t m_nextWorker = 0;
  std::vector<CScnShadowVolumeRecord> m_volumes;
  static void (*s_endCollectHook)();
};

// A stencil-shadow worker: keeps a record for every shadow-casting node the render list hands it, skins
// animated casters on the processor, finds the lights that touch each caster, bends the sun per caster
// towards nearby point lights and hands the resulting jobs to its own generator thread. The main thread
// and the two threads meet only through the auto-reset events.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "code_shared/base/CBaseAlignedArray.h"
#include "code_shared/base/CBaseEvent.h"
#include "code_shared/base/CBaseThread.h"
#include "code_shared/base/CMatBox.h"
#include "code_shared/base/CMatMatrix43.h"
#include "code_shared/base/CMatMatrix44.h"
#include "code_shared/base/CMatVector3.h"
#include "code_shared/base/CMatVector4.h"
#include "engine/display/CDspLight.h"
#include "engine/display/CDspShadowEdgeList.h"
#include "engine/display/CDspViewFrustum.h"
#include "engine/scene/CScnShadowVolumeGenerator.h"

class CDspGeometryMesh;
class CScnNode;
class CScnResource;
class CScnSkinInfo;

struct CScnShadowCaster {
  CBaseAlignedArray<CMatVector4, 16> positions;  // skinned; empty for a static caster
  const CDspShadowTriangles* triangles = nullptr;
  std::unique_ptr<CDspShadowTriangles> ownTriangles;
  CScnResource* resource = nullptr;
  bool skinned = false;
  CBaseAlignedArray<CMatMatrix44, 16> joints;
  int32_t life = 0;
  bool mask = false;
  bool seen = false;
  bool processed = false;
  const CScnSkinInfo* skin = nullptr;
  const CDspGeometryMesh* shadowMesh = nullptr;
  // What the record was sized for: a record is reused only while the resource still gives these.
  uint32_t meshVertexCount = 0;
  uint32_t meshIndexCount = 0;
  const CDspShadowEdgeList* edges = nullptr;
  CMatMatrix43 transform;
  CMatBox worldBox;
  float shadowLength = 0.0f;
  std::vector<uint16_t> lightIndices;
};

class CScnStencilShadows : public CBaseThread {
 public:
  static constexpr float kSunDistance = 500000.0f;
  static constexpr float kSunRange = 1000000.0f;
  static constexpr float kFullCone = 6.2831855f;
  static constexpr float kSunShadowLength = 20.0f;
  static constexpr float kPointShadowLength = 40.0f;
  static constexpr int32_t kMaxLife = 200;
  static constexpr int32_t kDropLife = -240;

  explicit CScnStencilShadows(int idealProcessor);
  ~CScnStencilShadows() override;

  // Blocks until the generator finished the last hand-over; the records stay valid until the next call.
  std::vector<CScnShadowVolumeRecord>& WaitForVolumes();
  void PrepareLight(const CDspViewFrustum& frustum);
  // The candidate casters of this frame, set between PrepareLight and StartLight.
  std::vector<CScnNode*>& GetNodes() { return m_nodes; }
  void StartLight(const std::vector<CDspSpotLight>& pointLights, const CDspDirectionalLight* directional);
  void Run() override;
  // StartLight's records: the sun (index 0, when given) and the point lights, without jobs.
  static std::vector<CScnShadowLight> BuildLightRecords(const std::vector<CDspSpotLight>& pointLights,
                                                        const CDspDirectionalLight* directional);

  const std::map<CScnNode*, std::unique_ptr<CScnShadowCaster>>& GetCasters() const { return m_casters; }
  const std::vector<CScnShadowLight>& GetLights() const { return m_lights; }
  const CMatVector3& GetLightSphereCentre() const { return m_sphereCentre; }
  float GetLightSphereRadius() const { return m_sphereRadius; }
  CScnShadowVolumeGenerator& GetGenerator() { return m_generator; }

  // The thread's per-frame pass without the events, for tests and benchmarks: skinning, lights per
  // caster, the sun records and the hand-over.
  void ProcessCasters();
  // The sun bent towards the point lights of the caster's light indices.
  static CDspSpotLight BendSun(const CDspSpotLight& sun, const CScnShadowCaster& caster,
                               const std::vector<CScnShadowLight>& lights);
  // Axis by axis: true when the sphere misses the box.
  static bool SphereRejects(const CMatVector3& centre, float radius, const CMatBox& box);

 private:
  void GatherCaster(CScnNode* node);
  void BuildCasterLights();
  CScnShadowJob MakeJob(const CScnShadowCaster& caster) const;
  void HandOver();

  CBaseEvent m_firstStart;
  CBaseEvent m_secondStart;
  CBaseEvent m_finished;
  bool m_hasDirectional = false;
  CDspViewFrustum m_frustum;
  std::vector<CScnNode*> m_nodes;
  std::map<CScnNode*, std::unique_ptr<CScnShadowCaster>> m_casters;
  // The casters seen this frame in the order of m_nodes, each once (the pass's work list).
  std::vector<CScnShadowCaster*> m_order;
  std::vector<CScnShadowLight> m_lights;
  CScnShadowVolumeGenerator m_generator;
  std::vector<CScnShadowVolumeRecord> m_volumes;
  CMatVector3 m_sphereCentre;
  float m_sphereRadius = 0.0f;
  bool m_started = false;
};

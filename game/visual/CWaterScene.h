// The level's water: placed water grids read from the visual section, culled against the main camera,
// added to the render list, averaged into the reflection plane's heights and asked where water is.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "code_shared/base/CMatBox.h"
#include "code_shared/base/CMatFrustumPlane.h"
#include "code_shared/base/CMatMatrix43.h"
#include "code_shared/base/CMatSphere.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/CDspViewFrustum.h"
#include "engine/scene/CScnTrie.h"
#include "game/visual/CWaterInstance.h"

class CBaseStreamIn;
class CDspContext;
class CDspMeshGrids;
class CScnList;

namespace Visual {

class CWaterTemplates;

// What QueryWater found: all zero when it answers false.
struct CWaterHit {
  float point[3] = {0, 0, 0};
  float normal[3] = {0, 0, 0};
  uint32_t templateId = 0;
  float submerged = 0.0f;  // 0 to 1
};

class CWaterScene {
 public:
  // Reads the water part of the visual section (versions 1 to 3 and later). Instances of an unknown water
  // template, or of 0 columns or rows, are read and dropped; a cut section keeps the instances read whole.
  CWaterScene(CWaterTemplates* templates, CDspMeshGrids* meshGrids, CBaseStreamIn& in, uint32_t variant);
  virtual ~CWaterScene();
  CWaterScene(const CWaterScene&) = delete;
  CWaterScene& operator=(const CWaterScene&) = delete;

  // seconds: frame time; cameras: the main view first. Without cameras nothing changes but the visible
  // list, which empties.
  void Update(float seconds, const std::vector<CDspViewFrustum>& cameras, uint32_t stamp);
  // Nothing in the reflection pass; else the visible water, at the time of the list's default context.
  void AddToRenderList(bool reflection, CScnList& list, CDspContext* context);
  bool FindWaterAt(const CMatSphere& sphere, CWaterInstance** out);
  // box in entity space, placed by transform.
  bool IsBoxInWater(const CMatBox& box, const CMatMatrix43& transform, CWaterInstance** out);
  virtual bool QueryWater(const CMatBox& box, const CMatMatrix43& transform, CWaterHit& hit);
  // skip: answers 0 and writes nothing. Else the three averaged heights of the last Update and the number
  // of visible instances.
  uint32_t GetReflectionPlane(bool skip, float* surface, float* trough, float* base) const;

  const std::map<uint32_t, std::unique_ptr<CWaterInstance>>& GetInstances() const { return m_instances; }
  const std::vector<CWaterInstance*>& GetVisibleWater() const { return m_visibleWater; }
  CDspStdTexture* GetTexture() const { return m_texture.get(); }
  float GetTime() const { return m_time; }
  void SetTime(float time) { m_time = time; }

 private:
  // The instances whose node box is not outside the world box (the box placed by transform) nor the six
  // planes of the placed box.
  void FindCandidates(const CMatBox& box, const CMatMatrix43& transform, const CMatBox& world,
                      std::vector<CWaterInstance*>& out);

  CWaterTemplates* m_waterTemplates;
  CDspMeshGrids* m_meshGrids;
  std::unique_ptr<CDspStdTexture> m_texture;
  std::map<uint32_t, std::unique_ptr<CWaterInstance>> m_instances;
  float m_time = 0.0f;
  float m_surfaceHeight = 0.0f;
  float m_baseHeight = 0.0f;
  float m_troughHeight = 0.0f;
  std::unique_ptr<CScnTrie<CWaterInstance>> m_waterTrie;
  std::vector<CWaterInstance*> m_visibleWater;
  std::vector<CMatFrustumPlane> m_queryPlanes;
  // Scratch of the box queries: what the trie found, and what passed the box tests.
  std::vector<CWaterInstance*> m_found;
  std::vector<CWaterInstance*> m_candidates;
  // The trie's marks only grow: its own count, whatever stamps the callers pass.
  uint32_t m_queryStamp = 0;
};

}  // namespace Visual

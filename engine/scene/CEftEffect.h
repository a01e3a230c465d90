// One running effect in the scene: the library's effect and a scene node per element, made as the
// library reports the elements, updated and handed to the render list while the effect plays.
#pragma once

#include <cstdint>
#include <vector>

#include "code_shared/base/CMatMatrix43.h"
#include "glowcraft/Gcx.h"

class CDspContext;
class CEftEffectElementNode;
class CEftEffectTemplate;
class CScnList;

class CEftEffect : public GcxEffectResponder {
 public:
  // The effect was not playing at the last update (and is new).
  static constexpr uint32_t kStateNotPlaying = 0x4;

  CEftEffect(CEftEffectTemplate* effectTemplate, const CMatMatrix43& transform);
  // The element nodes go first, then the library's effect.
  ~CEftEffect() override;
  CEftEffect(const CEftEffect&) = delete;
  CEftEffect& operator=(const CEftEffect&) = delete;

  // A null element, or a render element whose template index names no render template, makes no node.
  void OnLightElement(GcxEffectLightElement* element, int32_t index) override;
  void OnSoundElement(GcxEffectSoundElement* element, int32_t index) override;
  void OnLightningElement(GcxEffectLightningElement* element, int32_t index) override;
  void OnTrailElement(GcxEffectTrailElement* element, int32_t index) override;
  void OnOrbiterElement(GcxEffectOrbiterElement* element, int32_t index) override;
  void OnEmitterClusterElement(GcxEffectEmitterClusterElement* element, int32_t index) override;
  void OnEmitterElement(GcxEffectEmitterElement* element, int32_t index) override;

  // The first update, and the first after the effect stopped, advances it by 0 seconds.
  void Update(float seconds);
  void AddToRenderList(CScnList& list);
  // Velocity, emission volume and up to the library's point-light count of the context's lights.
  void ApplyContext(const CDspContext& context);
  void SetNodeFlags(uint32_t bits, bool on);
  // Moves the library effect; the kept transform follows.
  void SetTransform(const CMatMatrix43& transform);
  // Appends a node at the point (in the effect's own frame) to every trail of the effect.
  void AddTrailPoint(const CMatVector3& point, float age);
  size_t GetTrailCount() const { return m_trails.size(); }

  CEftEffectTemplate* GetTemplate() const { return m_effectTemplate; }
  GcxEffect* GetEffect() const { return m_effect; }
  const std::vector<CEftEffectElementNode*>& GetElementNodes() const { return m_elementNodes; }
  const CMatMatrix43& GetTransform() const { return m_transform; }
  uint32_t GetStateFlags() const { return m_stateFlags; }

 private:
  void AddRenderNode(GcxEffectRenderElement* element, int32_t index);

  CEftEffectTemplate* m_effectTemplate;
  GcxEffect* m_effect = nullptr;
  std::vector<CEftEffectElementNode*> m_elementNodes;
  std::vector<GcxEffectTrailElement*> m_trails;  // the library's, alive with the effect
  CMatMatrix43 m_transform;
  uint32_t m_stateFlags = kStateNotPlaying;
};

// Library vectors and rotation rows to and from the game's transform.
void EftToFloats(const CMatMatrix43& transform, float position[3], float rotation[9]);
CMatMatrix43 EftFromFloats(const float* position, const float* rotation);

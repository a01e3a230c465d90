// The instance of a mesh resource template: its parts made into static or animated mesh nodes, shown and
// hidden by name, drawn with one of three material variants (default, modifier, override), with static
// shadow volumes prebuilt for a fixed light and a saved per-node layer state.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "code_shared/base/CMatBox.h"
#include "code_shared/base/CMatMatrix43.h"
#include "game/visual/CTemplateInstance.h"

class CAniBlendNode;
class CBaseStreamIn;
class CDspMaterial;
class CDspMaterialOverrides;
class CMtlMaterialModifier;
class CScnAnimatedMeshNode;
class CScnNode;
class CScnResource;
class CScnStaticMeshNode;
struct CDspLight;
struct CMtlMaterialModifierParams;
struct CScnShadowVolumeRecord;

namespace Visual {

class CResourceTemplate;

class CResource : public CTemplateInstance {
 public:
  // One created node of a part with its local transform.
  struct CPartNode {
    CScnNode* node = nullptr;  // owned by the instance
    CMatMatrix43 local;
  };
  // The three material variants of one node; null until first needed.
  struct CNodeMaterialSets {
    CScnResource* resource = nullptr;
    CDspMaterialOverrides* modifier = nullptr;
    CDspMaterialOverrides* defaults = nullptr;
    CDspMaterialOverrides* override = nullptr;
  };
  enum : uint8_t { kModifierSelected = 1, kOverrideSelected = 2 };

  // ownerValue picks among the alternative resources of parts in modes 1 and 2.
  CResource(CResourceTemplate* resourceTemplate, uint32_t ownerValue);
  ~CResource() override;

  void SetPartVisible(const std::string& part, bool visible) override;
  // With a name the template lacks, every node is hidden.
  void ShowOnlyPart(const std::string& part) override;
  // Makes every part not made yet (hidden), then shows the named one.
  void ActivatePart(const char* part) override;
  void SetTransform(const CMatMatrix43& transform) override;
  void AddToRenderList(CScnList& list, bool reflectionPass, CDspContext* context) override;
  void AddShadowCasters(CScnList& list, bool reflectionPass) override;

  virtual CScnStaticMeshNode* CreateStaticNode(CScnResource* resource);
  virtual CScnAnimatedMeshNode* CreateAnimatedNode(CScnResource* resource);

  void CreatePart(uint16_t part);
  // A visible static node with a prepared shadow goes in as that record, every other node as itself.
  void AddNodes(CScnList& list, CDspContext* context);
  void SetNodeFlags(uint32_t bits, bool set) override;
  int CountPartNodes(const std::string& part) const;
  // The local boxes of every node merged; -1..1 without nodes.
  CMatBox GetBounds() const override;

  void ApplyMaterialSets();
  void UseMaterialModifier(bool on);
  // The first material stays until the override is cleared with null.
  void SetMaterialOverride(CDspMaterial* material);
  // Null removes the modifier materials; the selection is left to UseMaterialModifier.
  void SetMaterialModifier(const CMtlMaterialModifierParams* params);

  // extrusion: the volumes' length in world units; bias: the near cap's push. A volume that would not fit
  // 16-bit indices gets no record and its node draws itself.
  void BuildShadowVolumes(bool enable, uint8_t mask, const CDspLight& light, float extrusion, float bias);
  void ApplyBlendTree(const CAniBlendNode* root);
  // The per-node layer records of the part "default", copied to an equal "damaged". False when the
  // stream ended inside a record; what was read whole is kept.
  bool ReadState(CBaseStreamIn& in);

  uint32_t GetOwnerValue() const { return m_ownerValue; }
  uint8_t GetMaterialFlags() const { return m_materialFlags; }
  const std::map<uint16_t, std::vector<CPartNode>>& GetParts() const { return m_parts; }
  const std::vector<CScnNode*>& GetAllNodes() const { return m_allNodes; }
  const std::vector<CScnStaticMeshNode*>& GetStaticNodes() const { return m_staticNodes; }
  const std::vector<CScnAnimatedMeshNode*>& GetAnimatedNodes() const { return m_animatedNodes; }
  const std::vector<CScnShadowVolumeRecord*>& GetPreparedShadows() const { return m_prepared; }
  const std::vector<CPartNode>* FindPart(const std::string& part) const;

 private:
  static void EnsureVariants(CNodeMaterialSets& sets);
  template <typename F>
  void ForEachNode(F&& f) const {
    for (const auto& [index, nodes] : m_parts)
      for (const CPartNode& n : nodes) f(*n.node);
  }

  uint32_t m_ownerValue;
  CResourceTemplate* m_resourceTemplate;
  uint8_t m_materialFlags = 0;
  std::vector<CMtlMaterialModifier*> m_modifiers;
  std::map<uint16_t, std::vector<CPartNode>> m_parts;
  std::vector<CScnAnimatedMeshNode*> m_animatedNodes;
  std::vector<CScnStaticMeshNode*> m_staticNodes;
  std::vector<CNodeMaterialSets> m_animatedSets;
  std::vector<CNodeMaterialSets> m_staticSets;
  std::vector<CScnNode*> m_allNodes;
  std::vector<CScnShadowVolumeRecord*> m_prepared;
};

}  // namespace Visual

// The effect instance: the parts of an effect template turned into scene effect nodes, shown, hidden,
// started, stopped, moved and drawn together.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "code_shared/base/CMatBox.h"
#include "game/visual/CTemplateInstance.h"

class CScnEffectNode;

namespace Visual {

class CEffectTemplate;

class CEffect : public CTemplateInstance {
 public:
  // selector: the owner's choice (an entity id, say); picks the effect of parts in modes 1 and 2.
  CEffect(CEffectTemplate* effectTemplate, uint32_t selector);
  // The maker template sets use (CTemplateSet::SetEffectMaker) where the effects bridge is linked.
  static CTemplateInstance* Make(CEffectTemplate* effectTemplate, uint32_t selector);
  ~CEffect() override;

  void SetPartVisible(const std::string& part, bool visible) override;
  // With a name the template lacks, every part is hidden.
  void ShowOnlyPart(const std::string& part) override;
  // Visible nodes whose effect plays (fading out counts) advance by the frame time.
  void Update(float seconds) override;
  void ActivatePart(const char* part) override;
  void SetTransform(const CMatMatrix43& transform) override;
  // Effects are not drawn in the water reflection.
  void AddToRenderList(CScnList& list, bool reflectionPass, CDspContext* context) override;
  void AddShadowCasters(CScnList& list, bool reflectionPass) override;

  // Makes the part's nodes once, from the part's loaded effects; while none is loaded nothing is made
  // and a later call tries again.
  void CreatePart(const std::string& part);
  // Starts the visible nodes.
  void Play(bool loop) override;
  // Stops every node at once, hidden ones too.
  void Stop();
  // True when any node's effect plays, hidden ones included.
  bool IsPlaying() const;
  // Feeds every trail of the effect a node at the point, in the effect's own frame (age 0 new, above 1
  // gone: a node past 1 ends the ribbon drawn behind the later ones).
  void AddTrailPoint(const CMatVector3& point, float age);
  // Sets or clears the bits on the element nodes of every node; the nodes' own flags stay.
  void SetNodeFlags(uint32_t bits, bool on) override;
  // The union of the nodes' boxes; -1..1 without nodes.
  CMatBox GetBounds() const override;
  void AddNodes(CScnList& list, CDspContext* context);

  uint32_t GetSelector() const { return m_selector; }
  const std::map<int16_t, std::vector<CScnEffectNode*>>& GetPartNodes() const { return m_partNodes; }

 private:
  template <typename F>
  void ForEachNode(F&& f) const {
    for (const auto& [index, nodes] : m_partNodes)
      for (CScnEffectNode* node : nodes) f(*node);
  }

  uint32_t m_selector;
  CEffectTemplate* m_effectTemplate;
  std::map<int16_t, std::vector<CScnEffectNode*>> m_partNodes;  // nodes owned
};

}  // namespace Visual

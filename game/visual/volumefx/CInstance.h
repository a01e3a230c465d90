// A placed volume: a self-drawing scene node with a box from its origin to its size, on a template.
//
// Record (the stream's byte order), after the template name the scene reads: u32 id; string name;
// translation (3 f32); rotation (3 rows of 3 f32); size (3 f32).
#pragma once

#include <cstdint>
#include <string>

#include "code_shared/base/CBaseReferenceable.h"
#include "engine/scene/CScnNode.h"
#include "game/visual/volumefx/CRef.h"
#include "game/visual/volumefx/CTemplate.h"
#include "game/visual/volumefx/CVolumeRecord.h"

namespace Visual::VolumeFX {

class CInstance : public CScnNode, public CBaseReferenceable {
 public:
  // templ may be null (the stream named a template not read before). A record cut short or holding a
  // value that is not finite leaves the instance not valid.
  CInstance(CBaseStreamIn& in, const CRef<CTemplate>& templ);
  CInstance(const CRef<CTemplate>& templ, uint32_t id, const CMatMatrix43& transform,
            const CMatVector3& size);

  bool IsValid() const { return m_valid; }
  bool GetDistance(const CMatVector3& point, float scale, float& distance) override;
  void Update(float time) override;
  void UpdateBounds() override;
  void AddToRenderList(CScnList& list, CDspContext* context, CScnObjectRecord* record) override;
  void Render(CDspView& view, CDspContext* context) override;
  void OnTransformChanged() override;
  CScnNode* Clone() override;

  CTemplate* GetTemplate() const { return m_template.Get(); }
  const CMatVector3& GetSize() const { return m_size; }
  const std::string& GetName() const { return m_name; }
  uint32_t GetId() const { return m_id; }
  const CVolumeRecord& GetVolumeRecord() const { return m_record; }

 private:
  CMatVector3 m_size;
  CRef<CTemplate> m_template;
  std::string m_name;
  uint32_t m_id = 0;
  CVolumeRecord m_record;
  bool m_valid = true;
};

}  // namespace Visual::VolumeFX

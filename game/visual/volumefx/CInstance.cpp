/*
 * Places a template's volume in the scene and leaves the drawing to that template, which other
 * instances may share. UpdateBounds turns the node's transform and size into the local box and the
 * volume record. That record is what the template and its material get, both while the render list
 * collects and in Render, so the constructors set the size before they refresh the bounds.
 */
#include "game/visual/volumefx/CInstance.h"

#include <cmath>

#include "code_shared/base/CBaseStream.h"
#include "engine/scene/CScnList.h"

namespace Visual::VolumeFX {

namespace {
bool InstanceFinite(const CMatVector3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
}  // namespace

CInstance::CInstance(CBaseStreamIn& in, const CRef<CTemplate>& templ)
    : CBaseReferenceable(1), m_template(templ) {
  m_flags |= kScnNodeDrawable | kScnNodeDrawsItself;
  CMatMatrix43 transform;
  CMatVector3 size;
  in >> m_id >> m_name;
  in >> transform.translation.x >> transform.translation.y >> transform.translation.z;
  for (CMatVector3& row : transform.rotation.row) in >> row.x >> row.y >> row.z;
  in >> size.x >> size.y >> size.z;
  bool finite = InstanceFinite(transform.translation) && InstanceFinite(size);
  for (const CMatVector3& row : transform.rotation.row) finite = finite && InstanceFinite(row);
  m_valid = !in.HasFailed() && finite;
  // Size and transform keep their defaults here; CScene::Read empties the whole scene on such an
  // instance.
  if (!m_valid) return;
  m_size = size;
  SetTransform(transform, false);
  RefreshBounds();
}

CInstance::CInstance(const CRef<CTemplate>& templ, uint32_t id, const CMatMatrix43& transform,
                     const CMatVector3& size)
    : CBaseReferenceable(1), m_size(size), m_template(templ), m_id(id) {
  m_flags |= kScnNodeDrawable | kScnNodeDrawsItself;
  SetTransform(transform, false);
  RefreshBounds();
}

bool CInstance::GetDistance(const CMatVector3& point, float, float& distance) {
  // The box is aligned to the axes in the local frame, so the point goes there first.
  distance = m_localBox.Distance(m_transform.InverseTransformPoint(point));
  return true;
}

// Copies the transform again on each call, so the record follows even a change that did not pass
// through OnTransformChanged.
void CInstance::Update(float) { OnTransformChanged(); }

void CInstance::UpdateBounds() {
  m_localBox = CMatBox(CMatVector3(), m_size);
  m_record.transform = m_transform;
  m_record.size = m_size;
}

void CInstance::AddToRenderList(CScnList& list, CDspContext* context, CScnObjectRecord* record) {
  if (!m_template) return;
  AddRenderItem(list, record, nullptr, m_template->GetDspMaterial(), nullptr, nullptr);
  m_template->AddMaterialToRenderList(list, context, m_record);
}

void CInstance::Render(CDspView& view, CDspContext* context) {
  if (m_template) m_template->Render(view, context, m_record);
}

void CInstance::OnTransformChanged() { UpdateBounds(); }

CScnNode* CInstance::Clone() {
  // The copy takes its own reference to the template, keeps the id and starts with one reference,
  // the caller's.
  auto* copy = new CInstance(m_template, m_id, m_transform, m_size);
  copy->CopyFrom(*this);
  return copy;
}

}  // namespace Visual::VolumeFX
